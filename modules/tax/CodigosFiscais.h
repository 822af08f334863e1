#pragma once
// The fiscal codes of the general module pair. Lookups of their own: CST and substitution flag
// of a tax code, PIS/COFINS rates of an NCM rule, IPI of a part, the ICMS rate of an operation
// code, the NF-e presence indicator and final-consumer flag behind a CRM contact, ISSQN rounding
// and the transaction type mapped between dealerships; they read through the connection module
// and a missing row answers a default, never an error. The operation code, the tax codes and the
// adjustment taxes are the general sibling library's: each hands it the context, the connection
// module's connection and the thread's session first, every time, and passes the session last.
// One instance serves one caller at a time (RetornaIndPresEConsFinal keeps the dealership's
// sharing switch); the connection module and the application context of its unit context must
// outlive it.

#include <QString>

#include "core/conexao/ContextoUnidade.h"

class TdmGeralFiscalServer {
 public:
  explicit TdmGeralFiscalServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  int RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente, int Tributacao,
                 const QString &TipoItem, const QString &UFForaMunicipio, const QString &NCM, int PIndicadorPresenca,
                 double EndClienteEmissaoNF);
  // The benefit code the library writes is dropped.
  int RetornaCodTributacao(int Empresa, int Revenda, const QString &TipoTransacao, int CodTributacao, int pCodCliente,
                           const QString &NCM, int PIndicadorPresenca);
  int RetornaCodTributacaoBenef(int Empresa, int Revenda, const QString &TipoTransacao, int CodTributacao,
                                QString &vCodigoBeneficioFiscal, int pCodCliente, const QString &NCM,
                                int PIndicadorPresenca);
  int PegaCodTributacaoPeca(const QString &ItemEstoque, const QString &EntradaSaida, double &PBasePis,
                            double &PBaseCofins);
  void CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro, double PValor_Item,
                              bool PEstPecas_St, const QString &PEntradaSaida, const QString &PCalculaPisCofins,
                              double PPctPis, double PPctCofins, double PPercentPis, double PPercentCofins,
                              double &PBaseICMS, double &PAliqICMS, double &PValorICMS, double &PIsento,
                              double &POutros, double &PBaseICMSRet, double &PValorICMSRet, double &PBaseICMS_Outros,
                              double &PAliqICMS_Outros, double &PValorICMS_Outros, double &PBasePis,
                              double &PValorPis, double &PBaseCofins, double &PValorCofins);

  QString RetornaCodigoCST(int PEmpresa, int PCodTributacao);
  QString RetornaSubstituicao(int PEmpresa, int PCodTributacao);
  // The four out-values keep what the caller put in when the customer is unknown, no state
  // results, the NCM is empty or the item is a service ("S"); no matching NCM rule zeroes all four.
  // An NCM other than digits (dots allowed) raises.
  void RetornaPctPisPctCofins(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente,
                              int Tributacao, const QString &TipoItem, const QString &UFForaMunicipio,
                              const QString &NCM, double &PctPISRefNCM, double &PctCOFINSRefNCM,
                              double &PBasePISNCM, double &PBaseCOFINSNCM);
  bool ItemTributaIPI(int PEmpresa, int CodigoInterno);
  // -1 for the company or dealership means the application context's.
  double BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda);
  // Nothing changes for PContato <= 0.
  void RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int &PIndPres, QString &PConsFinal,
                                const QString &PUFRevenda, bool &PEhZonaFrancaManaus);
  bool ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato);
  bool UtilizaNovaRefCTCFOP() const { return true; }
  // Base x rate / 100: "S" rounds halves up to cents, "C" to the even cent, anything else cuts.
  double ArredondamentoISSQN(const QString &PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN);

  bool bPvUsarPctAcrescPartilha = false;

 private:
  TContextoUnidade ctx_;
};

// Client twins: each calls the operation of the same name on its server module and returns
// its result; none takes a message callback.
class TdmGeralFiscal {
 public:
  explicit TdmGeralFiscal(const TContextoUnidade &Ctx) : servidor_(Ctx), ctx_(Ctx) {}

  // TipoItem is one character, passed on as a one-character text.
  int RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente, int Tributacao,
                 QChar TipoItem, const QString &UFForaMunicipio, const QString &NCM, int PIndicadorPresenca,
                 double EndClienteEmissaoNF);
  int RetornaCodTributacao(int Empresa, int Revenda, const QString &TipoTransacao, int CodTributacao, int pCodCliente,
                           const QString &NCM, int PIndicadorPresenca);
  // RetornaCodTributacaoBenef of the server.
  int RetornaCodTributacao(int Empresa, int Revenda, const QString &TipoTransacao, int CodTributacao,
                           QString &vCodBeneficioFiscal, int pCodCliente, const QString &NCM, int PIndicadorPresenca);
  int PegaCodTributacaoPeca(const QString &ItemEstoque, const QString &EntradaSaida, double &PBasePis,
                            double &PBaseCofins);
  QString RetornaCodigoCST(int PEmpresa, int PCodTributacao);
  QString RetornaSubstituicao(int PEmpresa, int PCodTributacao);
  void RetornaPctPisPctCofins(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente,
                              int Tributacao, const QString &TipoItem, const QString &UFForaMunicipio,
                              const QString &NCM, double &PctPISRefNCM, double &PctCOFINSRefNCM,
                              double &PBasePISNCM, double &PBaseCOFINSNCM);
  bool ItemTributaIPI(int PEmpresa, int CodigoInterno);
  double BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda);
  void RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int &PIndPres, QString &PConsFinal,
                                const QString &PUFRevenda, bool &PEhZonaFrancaManaus);
  bool ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato);
  bool UtilizaNovaRefCTCFOP() const;
  double ArredondamentoISSQN(const QString &PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN);
  void CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro, double PValor_Item,
                              bool PEstPecas_St, const QString &PEntradaSaida, const QString &PCalculaPisCofins,
                              double PPctPis, double PPctCofins, double PPercentPis, double PPercentCofins,
                              double &PBaseICMS, double &PAliqICMS, double &PValorICMS, double &PIsento,
                              double &POutros, double &PBaseICMSRet, double &PValorICMSRet, double &PBaseICMS_Outros,
                              double &PAliqICMS_Outros, double &PValorICMS_Outros, double &PBasePis,
                              double &PValorPis, double &PBaseCofins, double &PValorCofins);
  // No server operation: runs its statement itself (the free function below).
  QString RetornaTipoTransacao(int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                               const QString &pfTipoTransacaoOrigem);

  TdmGeralFiscalServer &Servidor() { return servidor_; }

 private:
  TdmGeralFiscalServer servidor_;
  TContextoUnidade ctx_;
};

// The NCM as the number the range rules compare, dots stripped; raises runtime::Exception
// ("NCM inválido: " and the text) for anything else but digits.
qint64 NCMNumerico(const QString &NCM);
// The range test of the NCM rules on the parameter :NCM, bound as a LargeInt of NCMNumerico (the
// bounds are text, compared as numbers). NUMERIC(18) because Oracle has no BIGINT.
inline const QString kCondicaoFaixaNCM = QStringLiteral(
    "CAST(:NCM AS NUMERIC(18)) between CAST(NCM_INICIAL AS NUMERIC(18)) and CAST(NCM_FINAL AS NUMERIC(18))");

// The destination dealership's transaction type for the origin's (empty when unmapped), read
// through the context's connection module.
QString RetornaTipoTransacao(const TContextoUnidade &Ctx, int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                             const QString &pfTipoTransacaoOrigem);
