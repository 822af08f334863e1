#pragma once
// The sibling library QDFinanceiro01 (financial titles outside the invoice integration): its
// session, the hand-over of the current context, the advance titles of an electronic-funds
// payment and of a payment, and the cash and bank posting of a payment. Arguments come in the
// library's order. The process holds one current implementation (the default below unless a test
// or the start-up installs another), which must outlive its callers.

#include <QString>
#include <memory>

class QObject;
namespace data {
class Connection;
}
namespace remote {
class Callback;
}

namespace siblings {

class QDFinanceiro01 {
 public:
  virtual ~QDFinanceiro01() = default;
  // False: the library refuses to work with this database version.
  virtual bool InicializaFinanceiro01(const QString &versaoBD, int sessao) = 0;
  virtual QString VersaoFinanceiro01() = 0;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoFinanceiro01(QObject *contexto, data::Connection *conexao, int sessao) = 0;
  virtual void FinalizaFinanceiro01(int sessao) = 0;

  // The advance title of an electronic-funds payment; titulo and mensagemErro come back. The
  // date of the operation travels as text. callback receives the library's messages to the user.
  virtual bool CriaAdiantamentoTEF(data::Connection *conexao, int empresa, int revenda, int operacao, int cliente,
                                   int banco, int usuario, const QString &nroLote, int parcelas, int origem,
                                   int departamento, double valor, const QString &bancoDados,
                                   const QString &historico, const QString &dataOperacao, int &titulo,
                                   QString &mensagemErro, remote::Callback *callback, int sessao,
                                   int origemCartao, bool pixStoneBanking, int grupo, int transacao, int condPag,
                                   double taxaAdmin) = 0;
  // The advance title of a payment; titulo, duplicata and mensagemErro come back.
  virtual bool CriaAdiantamentoTitulo(data::Connection *conexao, int empresa, int revenda, int operacaoPagto,
                                      int nroPagamento, const QString &bancoDados, const QString &historico,
                                      const QString &tipo, int &titulo, QString &duplicata, QString &mensagemErro,
                                      remote::Callback *callback, int sessao) = 0;
  // The cash or bank movement of a payment; the last argument is the library's own (0).
  virtual bool LancaCaixaBancos(data::Connection *conexao, int empresa, int revenda, int revendaTitulo,
                                int operacao, int operacaoPagamento, int nrPagamento, const QString &bancoDados,
                                const QString &tipoIntegracao, const QString &dataLancamento,
                                remote::Callback *callback, int usuario, double titulo, const QString &duplicata,
                                const QString &tipo, int reservado) = 0;
};

// Accepts every session and keeps the context it is handed. This installation has no financial
// library: the advances and the cash posting write nothing and answer false with
// MensagemIndisponivel (in mensagemErro, or as an error message through the callback where the
// call has no message of its own).
class DefaultQDFinanceiro01 : public QDFinanceiro01 {
 public:
  static const QString MensagemIndisponivel;  // "Biblioteca financeira não disponível nesta instalação."

  bool InicializaFinanceiro01(const QString &versaoBD, int sessao) override;
  QString VersaoFinanceiro01() override;
  void AtualizaTAplicacaoFinanceiro01(QObject *contexto, data::Connection *conexao, int sessao) override;
  void FinalizaFinanceiro01(int sessao) override;
  bool CriaAdiantamentoTEF(data::Connection *conexao, int empresa, int revenda, int operacao, int cliente, int banco,
                           int usuario, const QString &nroLote, int parcelas, int origem, int departamento,
                           double valor, const QString &bancoDados, const QString &historico,
                           const QString &dataOperacao, int &titulo, QString &mensagemErro,
                           remote::Callback *callback, int sessao, int origemCartao, bool pixStoneBanking, int grupo,
                           int transacao, int condPag, double taxaAdmin) override;
  bool CriaAdiantamentoTitulo(data::Connection *conexao, int empresa, int revenda, int operacaoPagto,
                              int nroPagamento, const QString &bancoDados, const QString &historico,
                              const QString &tipo, int &titulo, QString &duplicata, QString &mensagemErro,
                              remote::Callback *callback, int sessao) override;
  bool LancaCaixaBancos(data::Connection *conexao, int empresa, int revenda, int revendaTitulo, int operacao,
                        int operacaoPagamento, int nrPagamento, const QString &bancoDados,
                        const QString &tipoIntegracao, const QString &dataLancamento, remote::Callback *callback,
                        int usuario, double titulo, const QString &duplicata, const QString &tipo,
                        int reservado) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 private:
  QObject *contexto_ = nullptr;
  data::Connection *conexao_ = nullptr;
};

// The process's current library (a DefaultQDFinanceiro01 until replaced).
QDFinanceiro01 &CurrentQDFinanceiro01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetQDFinanceiro01(std::unique_ptr<QDFinanceiro01> library);

}  // namespace siblings
