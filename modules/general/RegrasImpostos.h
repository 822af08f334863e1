#pragma once
// What the general modules call on the tax rules, as one replaceable object. The tax-rules
// subsystem installs its own; until then the default finds no operation code (-1, so no ICMS
// sharing surcharge is added to a part's price), asks the web API for the movement taxes and
// refuses every other rule with "Regras de impostos não disponíveis nesta instalação.".
// Whoever installs one keeps nothing else alive: the object is owned here.

#include <QString>
#include <memory>

#include "platform/runtime/DateTime.h"

namespace RegrasImpostos {

inline const QString kNaoDisponivel = QStringLiteral("Regras de impostos não disponíveis nesta instalação.");

class TRegrasImpostos {
 public:
  virtual ~TRegrasImpostos() = default;

  // The operation code (CFOP) that applies to the sale of an item, -1 when none.
  virtual int RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente,
                         const QString &Tributacao, const QString &TipoItem, const QString &UFForaMunicipio,
                         const QString &NCM, int PIndicadorPresenca, double EndClienteEmissaoNF);
  // The answer of the movement-tax calculation (CBS/IBS/IS) for the request, or the failure text
  // of FalhaMovimentoImpostos(PArquivoLog).
  virtual QString BuscaMovimentoImpostos(const QString &PRequisicao, const QString &PArquivoLog);
  // Income-tax withholding rate by item kind and customer.
  virtual double BuscaAliquotaIR(int PCliente, const QString &PTipo);
  // The public price of the item by valuation ("G" warranty, "M"/"R" cost, else public or mark-up).
  virtual double RetornaPrecoPublico(const QString &pValorizacao, bool pUsaPrecoMarkUp, int CodItem);
};

// The installed rules, or the default.
TRegrasImpostos &Regras();
void Instala(std::unique_ptr<TRegrasImpostos> pRegras);  // null: back to the default

// The tax-reform log of the day: the dealership's file folder, "LogMovImposto-", ddmmyyyy, ".txt".
QString RetornaFileLogImpostos(TDateTime Data);
QString RetornaFileLogImpostos();  // today's
// What BuscaMovimentoImpostos answers when the calculation gave nothing usable.
QString FalhaMovimentoImpostos(const QString &PArquivoLog);

}  // namespace RegrasImpostos
