#pragma once
// TdmGeralBD / TdmGeralBDServer: the parts lookup module pair (part selection, dealership stock,
// alternative parts, kit components, availability texts), with the users' internal messages and
// the monthly planning registrations per department. One client module per process
// (udmGeralBD::dmGeralBD) owns its server module; the connection module and the application
// context must outlive both. PreparaCampos builds the persistent fields once, when the first of
// its datasets opens (or earlier, by a caller that wants them).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/conexao/ModuloDados.h"

class TdmGeralBDServer : public TModuloServidor {
 public:
  explicit TdmGeralBDServer(QObject *Owner = nullptr);

  TSQLDataSet &sdsRevenda, &sdsDetPeca, &sdsAlternativa, &sdsSelPeca, &sdsKitCon;
  TSQLDataSet &sdsMensagemRec, &sdsMensagemEnv, &sdsObjetivoDepartamento, &sdscustoRentabilidade,
      &sdsCustoRentabilidadeLote, &sdsMensagemRec2, &sdsSelPeca2, &sdsItensPromo, &sdsAux;
  TSQLDataSet &sdsConsultaLoc, &sdsConsultaLoc1;  // free statements of the server operations

  void SetaConexao(TSQLConnection &Conexao) override;
  void FechaSds(const QString &pNomeSds);  // the dataset must exist
  void CriadmServer() {}
  int ShowModalQuor();  // the web host's modal form of this module (core/ponte/PonteWeb.h)

  // The row of a part selection for the current company and dealership: class, turnover and
  // delivery time of the item (or of its substitute); unless pPreco, the real price after the
  // price policy (origin, department/ABC, current policy), the first promotion holding the item
  // and the average stock cost, and the availability and cost price. pPromocoes: one code a line.
  void AtualizaSelPeca(double &pGiroIdeal, double &pPrecoReal, double &pPrecoCusto, double &pDisponivel,
                       int &pPrazoEntrega, QString &pClABC123, QString &pTemPromocao, int pItemEstoque,
                       int pItemEstoqueSubstituto, bool pPreco, const QString &pValorizacao, const QString &pPromocoes,
                       double pPctPolitica1Gar, double pPctPolitica2Gar, double pPctPolitica3Gar,
                       double pPctPolitica4Gar, double pValPreco, bool pUtilizaPoliticaItem, int pDepartamento,
                       double dLcPctPoliticaOrigem);
  // The ICMS sharing surcharge of the operation code for the customer's state; unchanged when
  // none applies.
  void RetornaPercAcrePartilha(int pCFOP, const QString &pUFCliente, double &pPercAcrescimoPartilha);

 private:
  bool UtilizaPoliticaDeptoABC();
  // Any failure of the lookup means no policy.
  bool RetornaPoliticaDeptoABC(int pDepartamento, const QString &pCurva, const QString &pValorizacao,
                               double &pPolitica);
};

class TdmGeralBD : public TModuloCliente {
 public:
  explicit TdmGeralBD(QObject *Owner = nullptr);
  ~TdmGeralBD() override;

  data::ClientDataSet &cdsRevenda, &cdsDetPeca, &cdsAlternativa, &cdsSelPeca, &cdsKitCon;
  data::ClientDataSet &cdsMensagemRec, &cdsMensagemEnv, &cdsObjetivoDepartamento, &cdscustoRentabilidade,
      &cdsCustoRentabilidadeLote;
  TSQLDataSetQuor &sdsMensagemRec2, &sdsSelPeca2, &sdsItensPromo, &sdsAux;
  data::ClientDataSet cdsPrecoRegiao;  // in memory, no provider

  bool dtsspreparados = false;
  int iPvItemEstoque = 0;  // item whose availability the last row calculation left in dPvDisponivel
  double dPvDisponivel = 0;
  double dPvPrecoCusto = 0;
  QStringList Promocoes;
  QStringList Validades;
  QString Origem;
  QString sPbDeptoPromo, sPbValorizacao, sPbUFCLiente, sPbTipoTransacao;
  double dPbPctPolitica1Gar = 0, dPbPctPolitica2Gar = 0, dPbPctPolitica3Gar = 0, dPbPctPolitica4Gar = 0;
  bool bPbUtilizaPoliticaItem = false;
  int iPbDepartamento = 0;
  std::unique_ptr<data::ClientDataSet> cdsLcDelete;
  int iPbIndicadorPresenca = 0;

  void SetaConexao();
  TdmGeralBDServer &Servidor() const;
  int ShowModalQuor();  // the web host's modal form of this module (core/ponte/PonteWeb.h)
  // Creates the persistent and calculated fields of the lookup datasets; later calls do nothing.
  void PreparaCampos();
  void cdsPadraoBeforeOpen(data::ClientDataSet &DataSet);

  // After open: the availability texts of the dealership, alternative and kit datasets; the
  // display formats of the item detail and of the part selection.
  void cdsRevendaAfterOpen(data::ClientDataSet &DataSet);
  void cdsAlternativaAfterOpen(data::ClientDataSet &DataSet);
  void cdsKitConAfterOpen(data::ClientDataSet &DataSet);
  static void cdsDetPecaAfterOpen(data::ClientDataSet &DataSet);
  static void cdsSelPecaAfterOpen(data::ClientDataSet &DataSet);

  // The displayed availability and cost texts.
  QString cdsRevendaDISPONIVELGetText(const data::Field &Sender);
  QString cdsAlternativaDISPONIVELGetText(const data::Field &Sender);
  QString cdsKitConDISPONIVELGetText(const data::Field &Sender);
  QString cdsSelPecaDISPONIVELGetText(const data::Field &Sender);
  static QString cdsSelPecaPRC_CUSTOGetText(const data::Field &Sender);

  // The part selection's real price: the promotions of the processing date read before the
  // open, then each row computed from the sale context set above (sPb*, dPb*, bPb*, iPb*).
  void cdsSelPecaBeforeOpen(data::ClientDataSet &DataSet);
  void cdsSelPecaCalcFields(data::ClientDataSet &DataSet);
  void AtualizaSelPeca(double &pGiroIdeal, double &pPrecoReal, double &pPrecoCusto, double &pDisponivel,
                       int &pPrazoEntrega, QString &pClABC123, QString &pTemPromocao, int pItemEstoque,
                       int pItemEstoqueSubstituto, bool pPreco, const QString &pValorizacao, const QString &pPromocoes,
                       double pPctPolitica1Gar, double pPctPolitica2Gar, double pPctPolitica3Gar,
                       double pPctPolitica4Gar, double pValPreco, bool pUtilizaPoliticaItem, int pDepartamento,
                       double dLcPctPoliticaOrigem);
  void RetornaPercAcrePartilha(int pCFOP, const QString &pUFCliente, double &pPercAcrescimoPartilha);

 private:
  QString TemPromocaoDepto(const QString &pDepartamentos);  // "S" when sPbDeptoPromo is in the list
  // The messages and the planning registrations: posted at once (planning) and written to the
  // change log of the system.
  void InstalaRegistro(data::ClientDataSet &DataSet, const QString &Tabela, const QStringList &Chave,
                       bool Planejamento);
  void CamposMensagem();
  bool preparando_ = false;
};

namespace udmGeralBD {
inline TdmGeralBD *dmGeralBD = nullptr;

// The available quantity of an item (the stock posting subsystem's MovimentaItem with field
// "DISPONIVEL" and quantity 0): company, dealership, item, option "BALCAO" or "OFICINA".
// Until that subsystem installs it, availability texts are empty.
using TDisponivel = std::function<double(int PEmpresa, int PRevenda, int Codigo_Interno, const QString &Opcao)>;
inline TDisponivel Disponivel;

// The cost price of an item (the stock subsystem's CalculaPrecoCusto; an empty TipoTransacao and
// pCliente 0: no customer-specific tax treatment). Until that subsystem installs it, 0.
using TCalculaPrecoCusto =
    std::function<double(int Empresa, int Revenda, int ItemEstoque, const QString &TipoTransacao, int pCliente)>;
inline TCalculaPrecoCusto CalculaPrecoCusto;

// The origin policy of the parts: true when PEC_PARAMETRO.UTILIZA_POLITICA_ORIGEM_PC_IT is "S",
// with the imported (origin "I") or national percentage; false leaves pPercentual 0.
bool BuscaPoliticaOrigemPecas(int Empresa, int Revenda, double &pPercentual, const QString &Origem);

// The part-selection statement: any text later sent to cdsSelPeca must give these columns.
QString ComandoSelPeca(const QString &Condicao);
}  // namespace udmGeralBD
