/*
 * Supplies the answers a process gives when no real DURarorirEruvez01 library is installed, and
 * the access point to the current one. The default class accepts every database version and holds
 * the context and connection between AtualizaTAplicacaoFuncoesGerais01 and
 * FinalizaFuncoesGerais01. The optional services are answered by the base class, so an
 * implementation overrides just those it offers.
 */
#include "platform/siblings/DURarorirEruvez01.h"

#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"

namespace siblings {

bool DefaultDURarorirEruvez01::InicializaFuncoesGerais01(const QString &, int) { return true; }
QString DefaultDURarorirEruvez01::VersaoFuncoesGerais01() { return BuiltInLibraryVersion(); }
// Drops both borrowed pointers without deleting them; Contexto() and Conexao() then return null
// until the next hand-over.
void DefaultDURarorirEruvez01::FinalizaFuncoesGerais01(int) {
  contexto_ = nullptr;
  conexao_ = nullptr;
}
void DefaultDURarorirEruvez01::AtualizaTAplicacaoFuncoesGerais01(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}

QString DURarorirEruvez01::EnviaSMS(int, int, int, const QString &, remote::Callback *, int) {
  return QStringLiteral("Envio de SMS não disponível nesta instalação.");
}
QString DURarorirEruvez01::EnviaSMSProvidencia(int, int, int, int, const QString &, remote::Callback *, int) {
  return QStringLiteral("Envio de SMS não disponível nesta instalação.");
}
int DURarorirEruvez01::BuscaFrequenciaSMS(int, int, int) { return 0; }
// Raises rather than returning quietly, since a void call has no other way to say that the
// evaluation was not handed on.
void DURarorirEruvez01::AtualizaBrusqel(int, int, const QString &, int) {
  throw runtime::Exception(QStringLiteral("Integração Brusqel não disponível nesta instalação."));
}
void DURarorirEruvez01::VerificaVersao(const QString &, const QString &, int) {}
void DURarorirEruvez01::VerificaCertificados(int) {}
QString DURarorirEruvez01::BuscaClienteDataLake(const QString &, const QString &, const QString &, const QString &,
                                                int) {
  throw runtime::Exception(QStringLiteral("Consulta de cliente no data lake não disponível nesta instalação."));
}

DURarorirEruvez01 &CurrentDURarorirEruvez01() { return *CurrentLibrary<DURarorirEruvez01, DefaultDURarorirEruvez01>(); }
void SetDURarorirEruvez01(std::unique_ptr<DURarorirEruvez01> library) { InstallLibrary<DURarorirEruvez01, DefaultDURarorirEruvez01>(std::move(library)); }

}  // namespace siblings
