#pragma once
// What the parts lookup and the users-and-groups modules call on other parts of the system, as
// points a test or a later subsystem can replace: the audit-trigger generator (by default the
// system's TLogSistema), the XML signer and the marketplace methods (until the fiscal documents
// and the marketplace install theirs, defaults that answer plainly that the service is not
// there), the personal-data log of the general module and the record-change log (by default the
// system's ULogAlteracao). Whoever installs one keeps it alive while the modules run.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TSQLConnection;
namespace data {
class ClientDataSet;
}

namespace ServicosGerais {

// The audit-trigger generator: triggers that write GER_LOG_SISTEMA rows.
class TGeradorGatilho {
 public:
  virtual ~TGeradorGatilho() = default;
  // False when the generator cannot use the connection.
  virtual bool SetaConexao(TSQLConnection &pConexao) = 0;
  // Creates trigger pGatilho on pTabela for the change kind pTipo ("A", "E" or "I") and the
  // fields pCampos, in the dialect of pBancoDados; "" on success, else the refusal or the
  // database's message. Raises when the database catalogue cannot be read.
  virtual QString CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo,
                              const QString &pCampos, const QString &pBancoDados) = 0;
};
// Makes a generator for one call; none installed (or it makes none): the system's TLogSistema.
inline std::function<std::unique_ptr<TGeradorGatilho>()> CriaLogSistema;
std::unique_ptr<TGeradorGatilho> NovoGeradorGatilho();  // the installed or the default

// Signs an XML document at an element with a certificate (from the file when a path is given,
// else from the store by serial). False with the reason in FMsg when it cannot.
class TAssinadorXml {
 public:
  virtual ~TAssinadorXml() = default;
  virtual bool AssinaXml(const QString &pTagAssinatura, const QString &XML, const QString &pSerialCertif,
                         QString &XMLAssinado, QString &FMsg, const QString &pPathCertificado,
                         const QString &pPasswordCertificado) = 0;
};
// The installed signer; until the fiscal documents install theirs, one that refuses every
// document with "Assinatura digital de XML não disponível nesta instalação.".
TAssinadorXml &AssinadorXml();
void InstalaAssinadorXml(std::unique_ptr<TAssinadorXml> Assinador);  // null: back to the default

// The marketplace's methods (credit analysis, financing services). Services 60, 61, 62 and the
// simulation answer through their var parameters, MensagemErro empty on success.
class TICarrosMetodosClass {
 public:
  virtual ~TICarrosMetodosClass() = default;
  virtual void SetaConexao(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) = 0;
  virtual bool AnaliseCreditoCPF(double CPF, int Empresa, int Revenda, bool &AnaliseAprovada, QString &MensagemErro,
                                 const QString &pLocal) = 0;
  virtual bool AnaliseCreditoRealizada(double CPF, double Cliente, int Empresa, int Revenda, bool &AnaliseAprovada,
                                       const QString &pLocal) = 0;
  virtual QString ICarrosServico30(TSQLConnection &Conexao, int pEmpresa, int pRevenda, const QString &pCNPJ,
                                   const QString &pSistema, const QString &pOperacao, bool pFuncionalidadesItau,
                                   bool pUsaCross_Sell) = 0;
  virtual void ICarrosServico60(TSQLConnection &Conexao, int pEmpresa, int pRevenda, int pProposta, int pSequencia,
                                const QString &pOrigem, double pValVeiculo, double pValAcessorios, double pValEntrada,
                                int pPrazo) = 0;
  virtual void ICarrosServico61(TSQLConnection &Conexao, int pEmpresa, int pRevenda, int pProposta, int pSequencia,
                                const QString &pOrigem, double pValVeiculo, double pValAcessorios, double pValEntrada,
                                data::ClientDataSet &pcdsPrazo, QString &MensagemErro) = 0;
  virtual void ICarrosSimulacao61(TSQLConnection &Conexao, int pEmpresa, int pRevenda, int pCliente,
                                  int pAnoFabricacao, int pAnoModelo, int pPrazo, const QString &pCodModelo,
                                  const QString &pNovoUsado, double pValVeiculo, double pValAcessorios,
                                  double pValEntrada, data::ClientDataSet &pcdsPrazo, QString &MensagemErro) = 0;
  // True when the transaction's credit analysis was read.
  virtual bool ICarrosServico62(TSQLConnection &Conexao, int pEmpresa, int pRevenda, const QString &pTransacaoID,
                                double &pValVeiculo, double &pValAcessorios, double &pValEntrada, double &pValParcela,
                                double &pValRetFinanceiro, int &pPrazo, bool &pContratoEmitido, QString &pTabRetorno,
                                QString &pPropostaItau, QString &pSituacao, QString &MensagemErro) = 0;
  virtual QString ICarrosServico76(TSQLConnection &Conexao, int pEmpresa, int pRevenda, const QString &pPlaca) = 0;
};
// Makes the methods object for one call; none installed: raises runtime::Exception with
// "Integração com o iCarros não disponível nesta instalação.", as the missing service library does.
inline std::function<std::unique_ptr<TICarrosMetodosClass>(bool UtilizaiCarros)> CriaICarrosMetodos;
std::unique_ptr<TICarrosMetodosClass> NovoICarrosMetodos(bool UtilizaiCarros);  // the installed or the default

// The personal-data (LGPD) log of the general module: containers of entries by key, sent whole.
class TLogLgpd {
 public:
  virtual ~TLogLgpd() = default;
  virtual void CriaLogLgpd(int Key) = 0;
  virtual void AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente,
                               const QString &PProcesso, const QString &PTipoDeInformacao,
                               const QString &PInstituicao, const QString &PCnpj,
                               const QString &PJSONDadosEnviados) = 0;
  virtual QString MontaDadosEnviadosLgpd(const QString &PNome, const QString &PEndereco, const QString &PCidade,
                                         const QString &PBairro, const QString &PUF, const QString &PCep,
                                         const QString &PTelefone) = 0;
  virtual bool EnviaLogLgpd(int Key) = 0;
  virtual int BuscaCodCliente(const QString &CPF) = 0;
};
// Set by the general module while it lives; null: nothing is collected, sending answers false,
// a customer lookup 0.
inline TLogLgpd *LogLgpd = nullptr;

// The record-change log (GER_LOG_CADASTROS): DataSet posting or a copy of it, table, key values
// joined by "-", kind "I", "A" or "E", company and dealership (-1: the current ones).
using TGravaLogAlteracao = std::function<void(data::ClientDataSet &DataSet, const QString &sPfTabela,
                                              const QString &sPfChave, const QString &sPfTipo, int pEmpresa,
                                              int pRevenda)>;
// The general functions module installs its own while it lives; none installed: the system's
// change log (ULogAlteracao::GravaLogAlteracao), written on the shared connection.
inline TGravaLogAlteracao GravaLogAlteracao;
void RegistraAlteracao(data::ClientDataSet &DataSet, const QString &sPfTabela, const QString &sPfChave,
                       const QString &sPfTipo, int pEmpresa, int pRevenda);  // through the installed or the default

// The destination companies of a master company, in the order its setting lists them (0 for a
// piece that is not a number); the replication of a dealership's settings goes to each. The
// general functions module installs its own while it lives; none installed: nobody.
inline std::function<QList<int>(int EmpresaOrigem)> EmpresasDuplicacao;

// What the registration datasets do around the change log. The key text is the values of the
// key fields the dataset has, joined by "-" (Antigos: as they were before the pending changes).
// A logged change and its record are written together: the entry goes in the transaction that
// applies the record, so a refused record leaves no entry behind.
QString ChaveLog(data::ClientDataSet &DataSet, const QStringList &Chave, bool Antigos = false);
// Before post: kind "A" for a changed record, "I" for a new one, nothing in other states. When the
// dataset's after-post is AplicaGravacaoComLog the entry waits for it; otherwise (a record the
// screen applies later) it is written now.
void LogAntesDeGravar(data::ClientDataSet &DataSet, const QString &Tabela, const QStringList &Chave);
// The same entry, always kept for the after-post of its dataset (one that calls AplicaComLog).
void AdiaLog(data::ClientDataSet &DataSet, const QString &Tabela, const QStringList &Chave);
// After post: in one transaction (the caller's when one is open), the waiting entry, the record
// and then DepoisDeAplicar; a refused record takes back the entry and whatever ran with it (a
// transaction of its own is rolled back, the caller's goes back to a savepoint taken first; a
// database kind without savepoints keeps there what ran) and returns the dataset to edit.
// DepoisDeAplicar raising goes back too. Answers whether the record was applied.
bool AplicaComLog(data::ClientDataSet &DataSet, const std::function<void()> &DepoisDeAplicar = {});
void AplicaGravacaoComLog(data::ClientDataSet &DataSet);  // AplicaComLog as an after-post handler
// Before delete: Copia becomes a copy of the dataset's rows positioned on the record going away.
void CopiaAntesDeExcluir(data::ClientDataSet &DataSet, std::unique_ptr<data::ClientDataSet> &Copia);
// After delete: applies at once; a refusal brings the record back and logs nothing, else kind
// "E" is logged with the copy, in the transaction of the delete.
void AplicaExclusaoComLog(data::ClientDataSet &DataSet, data::ClientDataSet *Copia, const QString &Tabela,
                          const QStringList &Chave);

}  // namespace ServicosGerais
