#include "platform/siblings/VODidad01.h"

#include "platform/siblings/Current.h"

namespace siblings {

bool DefaultVODidad01::InicializaGeral01(const QString &, int) { return true; }
QString DefaultVODidad01::VersaoGeral01() { return BuiltInLibraryVersion(); }
void DefaultVODidad01::FinalizaGeral01(int) {
  contexto_ = nullptr;
  conexao_ = nullptr;
}
void DefaultVODidad01::AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}

VODidad01 &vodidad01() { return *CurrentLibrary<VODidad01, DefaultVODidad01>(); }
void SetVODidad01(std::unique_ptr<VODidad01> library) { InstallLibrary<VODidad01, DefaultVODidad01>(std::move(library)); }

}  // namespace siblings
