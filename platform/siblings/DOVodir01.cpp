#include "platform/siblings/DOVodir01.h"

#include "platform/siblings/Current.h"

namespace siblings {

bool DefaultDOVodir01::InicializaPecas01(const QString &, int) { return true; }
QString DefaultDOVodir01::VersaoPecas01() { return BuiltInLibraryVersion(); }
void DefaultDOVodir01::FinalizaPecas01(int) {
  contexto_ = nullptr;
  conexao_ = nullptr;
}
void DefaultDOVodir01::AtualizaTAplicacaoPecas01(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}

DOVodir01 &CurrentDOVodir01() { return *CurrentLibrary<DOVodir01, DefaultDOVodir01>(); }
void SetDOVodir01(std::unique_ptr<DOVodir01> library) { InstallLibrary<DOVodir01, DefaultDOVodir01>(std::move(library)); }

}  // namespace siblings
