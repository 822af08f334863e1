/*
 * Answers for the shared-vehicle library when none is installed: each of its three operations
 * raises runtime::Exception through one helper, so a caller never mistakes a made-up vehicle,
 * price or bonus for a real answer. Installing another implementation replaces this behaviour for
 * the whole process.
 */
#include "platform/siblings/QDVeiculoCompartilhado01.h"

#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"

namespace siblings {

namespace {
// Being noreturn lets the methods with a result end in this call without a return statement.
[[noreturn]] void Indisponivel() {
  throw runtime::Exception(QStringLiteral("Veículo compartilhado não disponível nesta instalação."));
}
}  // namespace

int DefaultQDVeiculoCompartilhado01::LerVeiculo(int, const QString &, bool, int) { Indisponivel(); }
double DefaultQDVeiculoCompartilhado01::BuscaReferencia(const QString &, const QString &, int, int, TDateTime, int) {
  Indisponivel();
}
// Raises before touching the first argument, the only one it could write to.
void DefaultQDVeiculoCompartilhado01::BuscaDadosBonus(QString &, const QString &, const QString &, const QString &,
                                                      const QString &, const QString &, const QString &,
                                                      const QString &, int, int, int, int, const QString &, int, int) {
  Indisponivel();
}

QDVeiculoCompartilhado01 &CurrentQDVeiculoCompartilhado01() {
  return *CurrentLibrary<QDVeiculoCompartilhado01, DefaultQDVeiculoCompartilhado01>();
}
void SetQDVeiculoCompartilhado01(std::unique_ptr<QDVeiculoCompartilhado01> library) {
  InstallLibrary<QDVeiculoCompartilhado01, DefaultQDVeiculoCompartilhado01>(std::move(library));
}

}  // namespace siblings
