#include "platform/siblings/DURarorirEruvez01.h"

#include "platform/siblings/Current.h"

namespace siblings {

bool DefaultDURarorirEruvez01::InicializaFuncoesGerais01(const QString &, int) { return true; }
QString DefaultDURarorirEruvez01::VersaoFuncoesGerais01() { return BuiltInLibraryVersion(); }
void DefaultDURarorirEruvez01::FinalizaFuncoesGerais01(int) {
  contexto_ = nullptr;
  conexao_ = nullptr;
}
void DefaultDURarorirEruvez01::AtualizaTAplicacaoFuncoesGerais01(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}

DURarorirEruvez01 &CurrentDURarorirEruvez01() { return *CurrentLibrary<DURarorirEruvez01, DefaultDURarorirEruvez01>(); }
void SetDURarorirEruvez01(std::unique_ptr<DURarorirEruvez01> library) { InstallLibrary<DURarorirEruvez01, DefaultDURarorirEruvez01>(std::move(library)); }

}  // namespace siblings
