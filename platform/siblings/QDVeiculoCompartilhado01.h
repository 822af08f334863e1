#pragma once
// The sibling library QDVeiculoCompartilhado01 (vehicles shared with the financial integration):
// reading a vehicle, its reference value by costing formula and its bonus data. The process holds
// one current implementation (the default below unless a test or the start-up installs another),
// which must outlive its callers.

#include <QString>
#include <memory>

#include "platform/runtime/DateTime.h"

namespace siblings {

class QDVeiculoCompartilhado01 {
 public:
  virtual ~QDVeiculoCompartilhado01() = default;
  virtual int LerVeiculo(int empresa, const QString &veiculo, bool flag, int sessao) = 0;
  // The reference value of the vehicle by the formula's line at the date.
  virtual double BuscaReferencia(const QString &veiculo, const QString &formula, int empresa, int linhaFormula,
                                 TDateTime data, int sessao) = 0;
  // Writes the bonus data into retorno: records separated by "§", fields by ";".
  virtual void BuscaDadosBonus(QString &retorno, const QString &veiculo, const QString &chassi, const QString &modelo,
                               const QString &edicao, const QString &pacote, const QString &dtaFatFabrica,
                               const QString &dtaVenda, int empresa, int anoFabricacao, int anoModelo, int portas,
                               const QString &grupoBonus, int tipo, int sessao) = 0;
};

// This installation has no shared-vehicle library: every call raises runtime::Exception, since a
// zero would read as a real reference value.
class DefaultQDVeiculoCompartilhado01 : public QDVeiculoCompartilhado01 {
 public:
  int LerVeiculo(int empresa, const QString &veiculo, bool flag, int sessao) override;
  double BuscaReferencia(const QString &veiculo, const QString &formula, int empresa, int linhaFormula, TDateTime data,
                         int sessao) override;
  void BuscaDadosBonus(QString &retorno, const QString &veiculo, const QString &chassi, const QString &modelo,
                       const QString &edicao, const QString &pacote, const QString &dtaFatFabrica,
                       const QString &dtaVenda, int empresa, int anoFabricacao, int anoModelo, int portas,
                       const QString &grupoBonus, int tipo, int sessao) override;
};

// The process's current library (a DefaultQDVeiculoCompartilhado01 until replaced).
QDVeiculoCompartilhado01 &CurrentQDVeiculoCompartilhado01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetQDVeiculoCompartilhado01(std::unique_ptr<QDVeiculoCompartilhado01> library);

}  // namespace siblings
