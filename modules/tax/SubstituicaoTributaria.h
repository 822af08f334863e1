#pragma once
// What the ICMS substitution of an outgoing line needs: the added-value margin, the FCP-ST rate of
// the customer's state, the state's DIFAL switches and the two retained-ICMS entries, whose
// arithmetic is the utility unit's. Reads only, on the context's connection; statement failures
// reach the caller.

#include <QString>

struct TContextoUnidade;

namespace SubstituicaoTributaria {

// The MVA: NCM reference over CFOP reference, the parallel margin for parts that are not
// genuine, the national NCM table last; 0 or null never replaces a margin found before. An NCM
// other than digits (dots allowed) raises runtime::Exception.
double BuscaPercMargemLucro(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                            const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                            const QString &PItemOriginal);

double RetornaAliqFCPST(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                        const QString &pUFRevenda);

bool RetornaICMSSTPelaDIFAL(const TContextoUnidade &Ctx, const QString &pUFCliente);

bool CalculaStVeiculoNovoPorDIFAL(const TContextoUnidade &Ctx, const QString &pUFCliente);

bool RetornaFCPCompoeICMSSTDIFAL(const TContextoUnidade &Ctx, const QString &pUFCliente);

// The item, its rates and the answers (by reference) of CalculaValorICMSRetido, in the order of the general
// functions' operation.
struct TICMSRetido {
  const QString &PPara_ICMS_Retido;
  double Quantidade, Valor_IPI, Pct_Margem_Lucro, Base_ICMS_Retido, Valor_Total_Item, Aliquota_ICMS, Aliq_ICMS_Retido,
      ICMS_Interestadual;
  double &BaseF_ICMS_Retido, &Valor_ICMS_Retido, &Valor_ICMS_Operacao_Propria, &PValFCP;
  const QString &PSuframa;
  double ValorTotalItemICMSNormal, PPctCargaTribMedia;
  bool PUtilizaSuframaNordeste;
  const QString &PSomaIPIICMSCalcST;
  double PctBaseICMSRetido;
  const QString &PUFCliente;
  double PPctFECP, PAliqFCPST;
  bool PbFCPCompoeICMSSTDIFAL;
  const QString &PEhOrgaoPublico;
  bool PbSomaICMSSTBasePCC;
  double PValICMSComoDesconto;
  int PNroOS;
  const QString &PConsumidorFinal;
};

// ZynUtils::CalculaValorICMSRetido with the dealership's state of the context.
void CalculaValorICMSRetido(const TContextoUnidade &Ctx, const TICMSRetido &P);

void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                              double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                              double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria);

}  // namespace SubstituicaoTributaria
