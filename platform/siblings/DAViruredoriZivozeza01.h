#pragma once
// The sibling library DAViruredoriZivozeza01 (accounting postings of financial movements): the
// hand-over of the current context, the cross reference under which a movement will be posted and
// the posting itself. Arguments come in the library's order. The process holds one current
// implementation (the default below unless a test or the start-up installs another), which must
// outlive its callers.

#include <QString>
#include <memory>

#include "platform/runtime/DateTime.h"

class QObject;
namespace data {
class Connection;
}
namespace remote {
class Callback;
}

namespace siblings {

class DAViruredoriZivozeza01 {
 public:
  virtual ~DAViruredoriZivozeza01() = default;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoIntegracaoContabil01(QObject *contexto, data::Connection *conexao, int sessao) = 0;
  // Posts the entries of one movement on conexao; true when posted.
  virtual bool LancaContabilidade(const QString &tipo, data::Connection *conexao, int empresa, int revenda,
                                  int operacao, int operacaoMovimento, int usuario, remote::Callback *callback,
                                  const QString &nulo, TDateTime dataMovimento, int reservado,
                                  const QString &duplicata, int refCruzada, const QString &titulo, int sessao) = 0;
  // The cross reference of a movement, -1 for none; revendaRefCruzada and texto come back.
  virtual int BuscaRefCruzada(int empresa, int revenda, int caixa, int banco, int origem, const QString &tipoTitulo,
                              const QString &movimento, const QString &codigo, int &revendaRefCruzada,
                              QString &texto, remote::Callback *callback, bool flag, const QString &pagarReceber,
                              int sessao) = 0;
};

// Neither fakes nor loses a posting. Cross references are numbered over GER_NUMERADOR (table
// "CTB_LANCAMENTO", numerator "REFCRUZADA") per company and dealership on the connection last
// handed over, in its transaction when one is open; without a connection there is none (-1).
// Each posting request is kept with all its values in CTB_FILA_LANCAMENTO, numbered per company
// and dealership ("CTB_FILA_LANCAMENTO", "LANCAMENTO"), in the transaction of the connection it
// names, for the accounting to take up; a request that cannot be stored answers false.
class DefaultDAViruredoriZivozeza01 : public DAViruredoriZivozeza01 {
 public:
  void AtualizaTAplicacaoIntegracaoContabil01(QObject *contexto, data::Connection *conexao, int sessao) override;
  bool LancaContabilidade(const QString &tipo, data::Connection *conexao, int empresa, int revenda, int operacao,
                          int operacaoMovimento, int usuario, remote::Callback *callback, const QString &nulo,
                          TDateTime dataMovimento, int reservado, const QString &duplicata, int refCruzada,
                          const QString &titulo, int sessao) override;
  int BuscaRefCruzada(int empresa, int revenda, int caixa, int banco, int origem, const QString &tipoTitulo,
                      const QString &movimento, const QString &codigo, int &revendaRefCruzada, QString &texto,
                      remote::Callback *callback, bool flag, const QString &pagarReceber, int sessao) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 private:
  QObject *contexto_ = nullptr;
  data::Connection *conexao_ = nullptr;
};

// The process's current library (a DefaultDAViruredoriZivozeza01 until replaced).
DAViruredoriZivozeza01 &CurrentDAViruredoriZivozeza01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetDAViruredoriZivozeza01(std::unique_ptr<DAViruredoriZivozeza01> library);

}  // namespace siblings
