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

// ZynUtils::CalculaValorICMSRetido with the dealership's state of the context.
void CalculaValorICMSRetido(const TContextoUnidade &Ctx, const QString &PPara_ICMS_Retido, double Quantidade,
                            double Valor_IPI, double Pct_Margem_Lucro, double Base_ICMS_Retido, double Valor_Total_Item,
                            double Aliquota_ICMS, double Aliq_ICMS_Retido, double ICMS_Interestadual,
                            double &BaseF_ICMS_Retido, double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria,
                            double &PValFCP, const QString &PSuframa, double ValorTotalItemICMSNormal,
                            double PPctCargaTribMedia, bool PUtilizaSuframaNordeste, const QString &PSomaIPIICMSCalcST,
                            double PctBaseICMSRetido, const QString &PUFCliente, double PPctFECP, double PAliqFCPST,
                            bool PbFCPCompoeICMSSTDIFAL, const QString &, bool, double PValICMSComoDesconto, int,
                            const QString &);

void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                              double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                              double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria);

}  // namespace SubstituicaoTributaria
