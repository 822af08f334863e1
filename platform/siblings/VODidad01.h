#pragma once
// The sibling library VODidad01 (general routines of the dealership system): its life cycle, the
// hand-over of the current context, numbering, the database clock and internal messages. The
// process holds one current implementation (the default below unless a test or the start-up
// installs another), which must outlive its callers. Every call but the life cycle is meant to
// follow a hand-over: the default works on the connection it was last handed.

#include <QString>
#include <functional>
#include <memory>

class QObject;
namespace remote {
class Callback;
}
namespace data {
class Connection;
}

namespace siblings {

class VODidad01 {
 public:
  virtual ~VODidad01() = default;
  // False: the library refuses to work with this database version.
  virtual bool InicializaGeral01(const QString &versaoBD, int sessao) = 0;
  virtual QString VersaoGeral01() = 0;
  virtual void FinalizaGeral01(int sessao) = 0;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int sessao) = 0;

  // The next number of (table, column) for the company and dealership, on the handed connection
  // or, for the Tran form, inside the transaction of the caller's connection. The message
  // callback lets the library talk to the user.
  virtual qint64 BuscaProximoNumero(int empresa, int revenda, const QString &tabela, const QString &campo,
                                    remote::Callback *callbackMensagem, int incremento, const QString &bancoDados,
                                    int versaoSQLServer, int sessao) = 0;
  virtual qint64 BuscaProximoNumeroTran(data::Connection &conexao, int empresa, int revenda, const QString &tabela,
                                        const QString &campo, int incremento, const QString &bancoDados,
                                        int versaoSQLServer, int sessao) = 0;
  // The date-time (days since 30/12/1899): the database server's clock when dataBanco, the
  // dealership's hour difference applied when fusoHorario.
  virtual double DataHoraBD(bool dataBanco, bool fusoHorario, int sessao) = 0;
  // One unread GER_MENSAGEM row from one user to another.
  virtual void GravaMensagem(int usuarioOrigem, int usuarioDestino, const QString &assunto, const QString &mensagem,
                             int sessao) = 0;
  // Opens the post-sale contact of a customer's contact. How the library does it is its own: an
  // installation without it raises runtime::Exception ("Contato pós-venda não disponível nesta
  // instalação.") instead of answering as if it had been done.
  virtual void GravaContatoPosVenda(int empresa, int revenda, int cliente, int contato, int usuario,
                                    const QString &tipo, const QString &banco, const QString &tipoServicoOS,
                                    const QString &tipoVeiculo, const QString &chassi, int sessao);

  // Fiscal rules of a sale line: the operation code (CFOP), the tax code that applies with its
  // tax-benefit code, a part's tax code with its PIS/COFINS base percentages, and the taxes of an
  // adjustment invoice's line (the last fourteen arguments are written). An installation without
  // them raises runtime::Exception ("Regras fiscais não disponíveis nesta instalação.").
  virtual int RetornaCFO(int empresa, int revenda, const QString &uf, const QString &tipoTransacao, int cliente,
                         int tributacao, const QString &tipoItem, const QString &ufForaMunicipio, const QString &ncm,
                         int indicadorPresenca, double endClienteEmissaoNF, int sessao);
  virtual int RetornaCodTributacao(int empresa, int revenda, const QString &tipoTransacao, int codTributacao,
                                   QString &codigoBeneficioFiscal, int codCliente, const QString &ncm,
                                   int indicadorPresenca, int sessao);
  virtual int PegaCodTributacaoPeca(const QString &itemEstoque, const QString &entradaSaida, double &basePis,
                                    double &baseCofins, int sessao);
  virtual void CalculaImpostoNFAjuste(int codTributacao, int codFiscalOperacao, double margemLucro, double valorItem,
                                      bool estPecasSt, const QString &entradaSaida, const QString &calculaPisCofins,
                                      double pctPis, double pctCofins, double percentPis, double percentCofins,
                                      double &baseICMS, double &aliqICMS, double &valorICMS, double &isento,
                                      double &outros, double &baseICMSRet, double &valorICMSRet,
                                      double &baseICMSOutros, double &aliqICMSOutros, double &valorICMSOutros,
                                      double &basePis, double &valorPis, double &baseCofins, double &valorCofins,
                                      int sessao);
  // The replacement cost of a part at a dealership; reservado is always 0 here. An installation
  // without it raises runtime::Exception.
  virtual double CalculaCustoReposicao(int empresa, int revenda, int item, int reservado);
};

// The database clock the default library answers DataHoraBD with, installed by whoever owns the
// connection (the connection module); without one the default refuses.
using DatabaseClock = std::function<double(bool dataBanco, bool fusoHorario)>;
void SetDatabaseClock(DatabaseClock clock);

// Numbering over GER_NUMERADOR: one row per company, dealership, table and numerator holds the
// next number; the stored one advances by `increment`, and a numerator without a row starts at 1.
// Taking a number locks the row in the connection's transaction (the caller's when one is open,
// else one of its own), so two writers never take the same number. Failures raise.
qint64 NextNumber(data::Connection &connection, int company, int dealership, const QString &table,
                  const QString &column, int increment);

// Accepts every database version and keeps the context it is handed; numbers over GER_NUMERADOR,
// reads the installed database clock and writes messages into GER_MENSAGEM, stamped with that
// clock (fractions of a second kept; a time already taken by the same sender and addressee moves
// on by a millisecond). The replacement cost of a part is PEC_ITEM_ESTOQUE.PRECO_CUSTO of the
// company when above 0, else the dealership's average cost (VAL_ESTOQUE / QTD_CONTABIL of
// PEC_ITEM_REVENDA, when the quantity is above 0), else 0. The fiscal rules are the tax
// subsystem's: it installs a library derived from this one.
class DefaultVODidad01 : public VODidad01 {
 public:
  bool InicializaGeral01(const QString &versaoBD, int sessao) override;
  QString VersaoGeral01() override;
  void FinalizaGeral01(int sessao) override;
  void AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int sessao) override;
  qint64 BuscaProximoNumero(int empresa, int revenda, const QString &tabela, const QString &campo,
                            remote::Callback *callbackMensagem, int incremento, const QString &bancoDados, int versaoSQLServer,
                            int sessao) override;
  qint64 BuscaProximoNumeroTran(data::Connection &conexao, int empresa, int revenda, const QString &tabela,
                                const QString &campo, int incremento, const QString &bancoDados, int versaoSQLServer,
                                int sessao) override;
  double DataHoraBD(bool dataBanco, bool fusoHorario, int sessao) override;
  void GravaMensagem(int usuarioOrigem, int usuarioDestino, const QString &assunto, const QString &mensagem,
                     int sessao) override;
  double CalculaCustoReposicao(int empresa, int revenda, int item, int reservado) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 protected:
  data::Connection &Handed() const;  // raises when nothing was handed over

 private:
  QObject *contexto_ = nullptr;
  data::Connection *conexao_ = nullptr;
};

// The process's current library (a DefaultVODidad01 until replaced).
VODidad01 &CurrentVODidad01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetVODidad01(std::unique_ptr<VODidad01> library);

}  // namespace siblings
