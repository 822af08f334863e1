#include "modules/ModulosServidor.h"

#include "modules/stock/parts/udmEscPecasServer.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/runtime/Exceptions.h"

namespace {
std::unique_ptr<TdmPecaServer> peca;
std::unique_ptr<TdmEscPecasServer> escPecas;
}

namespace ModulosServidor {

void Cria(data::Connection &Conexao) {
  peca = std::make_unique<TdmPecaServer>(Conexao);
  escPecas = std::make_unique<TdmEscPecasServer>(Conexao);
}

void Libera() {
  peca.reset();
  escPecas.reset();
}

void InstalaPeca(std::unique_ptr<TdmPecaServer> Modulo) { peca = std::move(Modulo); }

TdmPecaServer &Peca() {
  if (!peca) throw runtime::Exception(QStringLiteral("Módulo de peças não criado."));
  return *peca;
}

TdmEscPecasServer &EscPecas() {
  if (!escPecas) throw runtime::Exception(QStringLiteral("Módulo de balcão de peças não criado."));
  return *escPecas;
}

}  // namespace ModulosServidor
