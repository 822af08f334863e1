/*
 * Stands in for the financial library where none is installed, and gives access to the current
 * one. Sessions are accepted and the context is remembered until FinalizaFinanceiro01, but each
 * operation that would create a title or a movement returns false. The reason travels by whichever
 * channel the call has, an output argument or the callback.
 */
#include "platform/siblings/QDFinanceiro01.h"

#include "platform/remote/Callback.h"
#include "platform/siblings/Current.h"

namespace siblings {

const QString DefaultQDFinanceiro01::MensagemIndisponivel =
    QStringLiteral("Biblioteca financeira não disponível nesta instalação.");

bool DefaultQDFinanceiro01::InicializaFinanceiro01(const QString &, int) { return true; }
QString DefaultQDFinanceiro01::VersaoFinanceiro01() { return BuiltInLibraryVersion(); }
void DefaultQDFinanceiro01::AtualizaTAplicacaoFinanceiro01(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}
// Forgets the borrowed context and connection; their owner still has to release them.
void DefaultQDFinanceiro01::FinalizaFinanceiro01(int) {
  contexto_ = nullptr;
  conexao_ = nullptr;
}

// Writes mensagemErro alone: titulo keeps the value the caller passed in, so it means nothing
// unless the result is true.
bool DefaultQDFinanceiro01::CriaAdiantamentoTEF(data::Connection *, int, int, int, int, int, int, const QString &, int,
                                                int, int, double, const QString &, const QString &, const QString &,
                                                int &, QString &mensagemErro, remote::Callback *, int, int, bool, int,
                                                int, int, double) {
  mensagemErro = MensagemIndisponivel;
  return false;
}

// Both titulo and duplicata stay as the caller left them; only mensagemErro is set.
bool DefaultQDFinanceiro01::CriaAdiantamentoTitulo(data::Connection *, int, int, int, int, const QString &,
                                                   const QString &, const QString &, int &, QString &,
                                                   QString &mensagemErro, remote::Callback *, int) {
  mensagemErro = MensagemIndisponivel;
  return false;
}

bool DefaultQDFinanceiro01::LancaCaixaBancos(data::Connection *, int, int, int, int, int, int, const QString &,
                                             const QString &, const QString &, remote::Callback *callback, int,
                                             double, const QString &, const QString &, int) {
  // No message argument here: the user learns why through the callback, when there is one.
  if (callback) callback->Execute(QStringLiteral("mtError#$#%1").arg(MensagemIndisponivel).toStdString());
  // With a null callback this false is the caller's only sign that nothing was posted.
  return false;
}

QDFinanceiro01 &CurrentQDFinanceiro01() { return *CurrentLibrary<QDFinanceiro01, DefaultQDFinanceiro01>(); }
void SetQDFinanceiro01(std::unique_ptr<QDFinanceiro01> library) {
  InstallLibrary<QDFinanceiro01, DefaultQDFinanceiro01>(std::move(library));
}

}  // namespace siblings
