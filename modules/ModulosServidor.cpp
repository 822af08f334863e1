#include "modules/ModulosServidor.h"

#include "modules/stock/posting/udmPecaServer.h"
#include "platform/runtime/Exceptions.h"

namespace {
std::unique_ptr<TdmPecaServer> peca;
}

namespace ModulosServidor {

void Cria(data::Connection &Conexao) { peca = std::make_unique<TdmPecaServer>(Conexao); }

void Libera() { peca.reset(); }

void InstalaPeca(std::unique_ptr<TdmPecaServer> Modulo) { peca = std::move(Modulo); }

TdmPecaServer &Peca() {
  if (!peca) throw runtime::Exception(QStringLiteral("Módulo de peças não criado."));
  return *peca;
}

}  // namespace ModulosServidor
