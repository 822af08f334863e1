/*
 * Routes requests through one process-wide slot: Instala fills it, and Integracoes reads it on
 * each call, falling back to a plain base-class object while it is empty. An installed subclass
 * inherits the base answers for whatever it does not override.
 */
#include "modules/functions/IntegracoesExternas.h"

#include "platform/runtime/Exceptions.h"

namespace IntegracoesExternas {

namespace {

std::unique_ptr<TIntegracoesExternas> &Instaladas() {
  // Built on first use, so the slot exists even when called during another source file's static
  // initialization.
  static std::unique_ptr<TIntegracoesExternas> i;
  return i;
}

// The noreturn mark lets the QString methods below end without a return statement.
[[noreturn]] void Recusa() { throw runtime::Exception(kNaoDisponivel); }

}  // namespace

bool TIntegracoesExternas::UtilizaZelmor(int, int) { return false; }
bool TIntegracoesExternas::UtilizaPagarme(int, int) { return false; }
QString TIntegracoesExternas::AutenticacaoZelmor(int, int) { Recusa(); }
QString TIntegracoesExternas::PreCheckoutZelmor(int, int, int, const QString &, const QString &, double, double,
                                                QVariant &, QVariant &, const QString &) {
  Recusa();
}
QString TIntegracoesExternas::BuscaPagamentoZelMor(int, int, int, const QString &, const QString &) { Recusa(); }
QString TIntegracoesExternas::BuscaPagamentoMundipagg(const QString &) { Recusa(); }
QString TIntegracoesExternas::EnviaCancelZelMor(int, int, const QString &, const QString &, const QString &,
                                                const QString &) {
  Recusa();
}
QString TIntegracoesExternas::EnviaEmailZelmor(const QString &, const QString &, const QString &, const QString &,
                                               const QByteArray &, const QString &, const QString &) {
  Recusa();
}

TIntegracoesExternas &Integracoes() {
  static TIntegracoesExternas padrao;
  return Instaladas() ? *Instaladas() : padrao;
}

// The move destroys the previously installed object, so a reference obtained earlier from
// Integracoes must not be kept across this call.
void Instala(std::unique_ptr<TIntegracoesExternas> pIntegracoes) { Instaladas() = std::move(pIntegracoes); }

}  // namespace IntegracoesExternas
