/*
 * Queues accounting postings as rows of CTB_FILA_LANCAMENTO and hands out cross-reference numbers,
 * both numbered through NextNumber. LancaContabilidade works on the connection it is passed, while
 * BuscaRefCruzada uses the one stored by AtualizaTAplicacaoIntegracaoContabil01, which must
 * therefore be called first. Database errors come back as false or -1 instead of as exceptions.
 * The last two functions reach and replace the process's one current library.
 */
#include "platform/siblings/DAViruredoriZivozeza01.h"

#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/VODidad01.h"

namespace siblings {

void DefaultDAViruredoriZivozeza01::AtualizaTAplicacaoIntegracaoContabil01(QObject *contexto,
                                                                         data::Connection *conexao, int) {
  // Only stores the pointers. A null connection is accepted here and makes BuscaRefCruzada answer
  // -1 later.
  contexto_ = contexto;
  conexao_ = conexao;
}

// Writes the request to the queue and posts nothing itself. The callback and the last number are
// ignored, and nulo is stored as PARAMETRO.
bool DefaultDAViruredoriZivozeza01::LancaContabilidade(const QString &tipo, data::Connection *conexao, int empresa,
                                                       int revenda, int operacao, int operacaoMovimento,
                                                       int usuario, remote::Callback *, const QString &nulo,
                                                       TDateTime dataMovimento, int reservado,
                                                       const QString &duplicata, int refCruzada,
                                                       const QString &titulo, int) {
  if (!conexao) return false;
  try {
    // Number and row in one transaction (the caller's when open): a rollback takes both back.
    data::InTransaction(*conexao, [&] {
      const qint64 lancamento =
          NextNumber(*conexao, empresa, revenda, QStringLiteral("CTB_FILA_LANCAMENTO"), QStringLiteral("LANCAMENTO"), 1);
      auto st = conexao->Prepare(QStringLiteral(
          "insert into CTB_FILA_LANCAMENTO (EMPRESA, REVENDA, LANCAMENTO, TIPO_MOVIMENTO, OPERACAO, "
          "OPERACAO_MOVIMENTO, USUARIO, PARAMETRO, DTA_MOVIMENTO, RESERVADO, DUPLICATA, REFCRUZADA, TITULO, SITUACAO) "
          "values (:EMPRESA, :REVENDA, :LANCAMENTO, :TIPO, :OPERACAO, :OPERACAO_MOVIMENTO, :USUARIO, :PARAMETRO, "
          ":DTA, :RESERVADO, :DUPLICATA, :REFCRUZADA, :TITULO, 'P')"));
      st->SetParam(QStringLiteral("EMPRESA"), empresa);
      st->SetParam(QStringLiteral("REVENDA"), revenda);
      st->SetParam(QStringLiteral("LANCAMENTO"), lancamento);
      st->SetParam(QStringLiteral("TIPO"), tipo);
      st->SetParam(QStringLiteral("OPERACAO"), operacao);
      st->SetParam(QStringLiteral("OPERACAO_MOVIMENTO"), operacaoMovimento);
      st->SetParam(QStringLiteral("USUARIO"), usuario);
      st->SetParam(QStringLiteral("PARAMETRO"), nulo);
      st->SetParam(QStringLiteral("DTA"), dataMovimento, data::FieldType::DateTime);
      st->SetParam(QStringLiteral("RESERVADO"), reservado);
      st->SetParam(QStringLiteral("DUPLICATA"), duplicata);
      st->SetParam(QStringLiteral("REFCRUZADA"), refCruzada);
      st->SetParam(QStringLiteral("TITULO"), titulo);
      st->Execute();
    });
    // Inside a transaction the caller had open, true means only that the row was inserted: a later
    // rollback there still removes it.
    return true;
  } catch (const data::DataError &) {
    return false;  // not stored: the caller must not take it as posted
  }
}

int DefaultDAViruredoriZivozeza01::BuscaRefCruzada(int empresa, int revenda, int, int, int, const QString &,
                                                   const QString &, const QString &, int &revendaRefCruzada,
                                                   QString &, remote::Callback *, bool, const QString &, int) {
  if (!conexao_) return -1;
  try {
    const qint64 ref =
        NextNumber(*conexao_, empresa, revenda, QStringLiteral("CTB_LANCAMENTO"), QStringLiteral("REFCRUZADA"), 1);
    // Set only once a number has been obtained, so after -1 the caller's variable is as it was.
    // The unnamed text output is never written.
    revendaRefCruzada = revenda;
    return int(ref);
  } catch (const data::DataError &) {
    return -1;
  }
}

// The reference is good only until SetDAViruredoriZivozeza01 replaces the library, which destroys
// the old one; fetch it for each use.
DAViruredoriZivozeza01 &CurrentDAViruredoriZivozeza01() {
  return *CurrentLibrary<DAViruredoriZivozeza01, DefaultDAViruredoriZivozeza01>();
}
void SetDAViruredoriZivozeza01(std::unique_ptr<DAViruredoriZivozeza01> library) {
  // The template pair must match the one above: CurrentLibrary keeps a separate static for each
  // pair, so another default type here would install into a holder nobody reads.
  InstallLibrary<DAViruredoriZivozeza01, DefaultDAViruredoriZivozeza01>(std::move(library));
}

}  // namespace siblings
