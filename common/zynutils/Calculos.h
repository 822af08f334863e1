#pragma once
// Business calculations of the utility unit: retained ICMS (tax substitution) of an item in its
// variants, the own-operation retained ICMS, average kilometres per month and the brand group
// test. Pure functions of their arguments; amounts are rounded to cents as the tax rules ask.

#include <QString>
#include <stdexcept>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace ZynUtils {

// A rate combination that leaves nothing to divide by (interstate rate 0 in the average-burden
// case, rates that add up to 100 in the difference case): no amount can be computed.
class ECalculoInvalido : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
};

struct TEntradaICMSRetido {
  QString PPara_ICMS_Retido;            // "V" value added, "P" own-operation difference, "B" base
  double Quantidade = 0;
  double Valor_IPI = 0;
  double Pct_Margem_Lucro = 0;          // margin of value added, percent
  double Base_ICMS_Retido = 0;          // unit base of the retained tax
  double Valor_Total_Item = 0;
  double Aliquota_ICMS = 0;
  double Aliq_ICMS_Retido = 0;
  double ICMS_Interestadual = 0;        // interstate rate
  QString UFRevenda;                    // the dealership's state
  QString PSuframa;                     // empty when the customer has no SUFRAMA registration
  double ValorTotalItemICMSNormal = 0;
  double PPctCargaTribMedia = 0;        // average tax burden, percent
  bool PUtilizaSuframaNordeste = false;
  QString PSomaIPIICMSCalcST;           // "S": IPI joins the own ICMS deducted
  double PctBaseICMSRetido = 0;         // share of the IPI that enters the base, percent
  QString PUFCliente;                   // the customer's state
  double PPctFECP = 0;                  // poverty fund, percent
  double PAliqFCPST = 0;
  bool PbFCPCompoeICMSSTDIFAL = false;
  double PValICMSComoDesconto = 0;      // own ICMS given as a discount, when above 0
  double PValFCP = 0;                   // the caller's FCP value, answered back unless one is computed
};

struct TResultadoICMSRetido {
  double BaseF_ICMS_Retido = 0;
  double Valor_ICMS_Retido = 0;
  double Valor_ICMS_Operacao_Propria = 0;
  double PValFCP = 0;
};

// Raises ECalculoInvalido where the rates leave a division by zero.
TResultadoICMSRetido CalculaValorICMSRetido(const TEntradaICMSRetido &E);

// A negative Valor_ICMS_Retido means the item has no retained ICMS.
void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                              double Valor_Total_Item, double Pct_Margem_Lucro,
                              double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                              double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria);

// Kilometres per 30-day month since the sale (at least one month); 0 without kilometres.
int CalculaKmMedia(int KmAtual, TDateTime DtaVenda, TDateTime DataReferencia);

bool MarcaFiat(const QString &Marca, bool IncluiFiat);

}  // namespace ZynUtils
