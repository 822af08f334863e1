#pragma once
// The fiscal lookups of the general module pair that need no sibling library: CST and
// substitution flag of a tax code, PIS/COFINS rates of an NCM rule, IPI of a part, the ICMS rate
// of an operation code, the NF-e presence indicator and final-consumer flag behind a CRM contact,
// ISSQN rounding and the transaction type mapped between dealerships. Every lookup reads through
// the connection module; a missing row answers a default, never an error. One instance serves one
// caller at a time (RetornaIndPresEConsFinal keeps the dealership's sharing switch).

#include <QString>

class TdmGeralFiscalServer {
 public:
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
};

// The NCM as the number the range rules compare, dots stripped; raises runtime::Exception
// ("NCM inválido: " and the text) for anything else but digits.
qint64 NCMNumerico(const QString &NCM);

// The destination dealership's transaction type for the origin's (empty when unmapped).
QString RetornaTipoTransacao(int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                             const QString &pfTipoTransacaoOrigem);
