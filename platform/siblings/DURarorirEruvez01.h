#pragma once
// The sibling library DURarorirEruvez01 (general functions of the dealership system): its life
// cycle and the hand-over of the current context. The process holds one current implementation
// (the default below unless a test or the start-up installs another), which must outlive its
// callers.

#include <QString>
#include <atomic>
#include <memory>

class QObject;
namespace data {
class Connection;
}
namespace remote {
class Callback;
}

namespace siblings {

class DURarorirEruvez01 {
 public:
  virtual ~DURarorirEruvez01() = default;
  // False: the library refuses to work with this database version.
  virtual bool InicializaFuncoesGerais01(const QString &versaoBD, int sessao) = 0;
  virtual QString VersaoFuncoesGerais01() = 0;
  virtual void FinalizaFuncoesGerais01(int sessao) = 0;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoFuncoesGerais01(QObject *contexto, data::Connection *conexao, int sessao) = 0;

  // SMS sending of one contact or one providence through the named provider; the text is the
  // library's result, handed back unchanged. callback receives the library's messages to the user.
  // Without a sending library nothing is sent and the answer says so.
  virtual QString EnviaSMS(int empresa, int revenda, int contato, const QString &provedor, remote::Callback *callback,
                           int sessao);
  virtual QString EnviaSMSProvidencia(int empresa, int revenda, int contato, int providencia,
                                      const QString &provedor, remote::Callback *callback, int sessao);
  // The sending frequency kept for a dealership (0 without a sending library).
  virtual int BuscaFrequenciaSMS(int empresa, int revenda, int sessao);
  // Hands an evaluation's data (JSON) to the Brusqel integration; without that integration it
  // raises runtime::Exception.
  virtual void AtualizaBrusqel(int avaliacao, int idBrusqel, const QString &json, int sessao);
  // Checks the program's version; a refusal raises. Without a checking library it accepts.
  virtual void VerificaVersao(const QString &programa, const QString &versao, int sessao);
  // The data lake's record of a customer, as the library gives it; without the data-lake lookup
  // it raises runtime::Exception.
  virtual QString BuscaClienteDataLake(const QString &cpf, const QString &usuario, const QString &cgcEmpresa,
                                       const QString &enderecoWeb, int sessao);
  // Examines the installation's digital certificates and tells their state its own way; called from
  // a thread of its own, nobody waits for it or reads a result. Without a checking library nothing
  // is examined.
  virtual void VerificaCertificados(int sessao);
};

// Accepts every database version and keeps the context it is handed (from any thread: the
// certificate check hands it over from its own).
class DefaultDURarorirEruvez01 : public DURarorirEruvez01 {
 public:
  bool InicializaFuncoesGerais01(const QString &versaoBD, int sessao) override;
  QString VersaoFuncoesGerais01() override;
  void FinalizaFuncoesGerais01(int sessao) override;
  void AtualizaTAplicacaoFuncoesGerais01(QObject *contexto, data::Connection *conexao, int sessao) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 private:
  std::atomic<QObject *> contexto_ = nullptr;
  std::atomic<data::Connection *> conexao_ = nullptr;
};

// The process's current library (a DefaultDURarorirEruvez01 until replaced).
DURarorirEruvez01 &CurrentDURarorirEruvez01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetDURarorirEruvez01(std::unique_ptr<DURarorirEruvez01> library);

}  // namespace siblings
