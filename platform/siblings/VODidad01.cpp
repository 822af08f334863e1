/*
 * Hands out numbers from a counter table, stores user messages and works out a part's replacement
 * cost, on a connection handed over beforehand or passed in by the caller. Numbering and message
 * writing each run in a transaction, because both look at rows and then write depending on what
 * they found. The date-time comes from a replaceable function shared by the whole process, not
 * from the connection. The base class bodies at the end raise, so a library that does not override
 * them refuses the call.
 */
#include "platform/siblings/VODidad01.h"

#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/siblings/Current.h"
#include "platform/runtime/Exceptions.h"

namespace siblings {

namespace {

// Being local to the function, the clock is built on first use, so it can be installed even while
// other static objects are still being initialised. It starts empty, which DataHoraBD checks for.
DatabaseClock &Clock() {
  static DatabaseClock clock;
  return clock;
}

void NumeratorKey(data::Statement &st, int company, int dealership, const QString &table, const QString &column) {
  st.SetParam(QStringLiteral("EMPRESA"), company);
  st.SetParam(QStringLiteral("REVENDA"), dealership);
  st.SetParam(QStringLiteral("TABELA"), table);
  st.SetParam(QStringLiteral("NUMERADOR"), column);
}

const QString kNumeratorWhere = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TABELA = :TABELA and NUMERADOR = :NUMERADOR");

// Returns the first number of the block taken, not the stored one. With PROXIMO_NUMERO at 10 and
// an increment of 5, the update stores 15, the read gives 15 and the result is 10, leaving 10 to
// 14 to the caller.
qint64 TakeNumber(data::Connection &connection, int company, int dealership, const QString &table,
                  const QString &column, int increment) {
  // The update comes first so the row is locked before it is read.
  auto advance = connection.Prepare(
      QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = PROXIMO_NUMERO + :INCREMENTO") + kNumeratorWhere);
  advance->SetParam(QStringLiteral("INCREMENTO"), increment);
  NumeratorKey(*advance, company, dealership, table, column);
  advance->Execute();
  // No row updated means the numerator is new: 1 is given out and the row must already point past
  // the block, so an increment of 5 stores 6.
  if (advance->RowsAffected() == 0) {
    auto create = connection.Prepare(QStringLiteral(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, TABELA, NUMERADOR, PROXIMO_NUMERO) "
        "values (:EMPRESA, :REVENDA, :TABELA, :NUMERADOR, :PROXIMO)"));
    NumeratorKey(*create, company, dealership, table, column);
    create->SetParam(QStringLiteral("PROXIMO"), qint64(1) + increment);
    create->Execute();
    return 1;
  }
  auto read = connection.Prepare(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR") + kNumeratorWhere);
  NumeratorKey(*read, company, dealership, table, column);
  read->Execute();
  if (!read->Fetch()) throw data::DataError(QStringLiteral("Numerador não encontrado: ") + table + u'.' + column);
  const qint64 next = read->GetInt64(0);
  read->CloseCursor();
  return next - increment;
}

void MessageKey(data::Statement &st, double when, int from, int to) {
  st.SetParam(QStringLiteral("DTA"), when, data::FieldType::DateTime);
  st.SetParam(QStringLiteral("ORIGEM"), from);
  st.SetParam(QStringLiteral("DESTINO"), to);
}

// The three values compared here are the ones the insert binds through MessageKey, so a time found
// free is free for that very row.
bool MessageTimeTaken(data::Connection &connection, double when, int from, int to) {
  auto st = connection.Prepare(QStringLiteral(
      "select count(*) from GER_MENSAGEM where DTA_MENSAGEM = :DTA and USUARIO_ORIGEM = :ORIGEM and "
      "USUARIO_DESTINO = :DESTINO"));
  MessageKey(*st, when, from, to);
  st->Execute();
  const bool taken = st->Fetch() && st->GetInt64(0) > 0;
  st->CloseCursor();
  return taken;
}

}  // namespace

void SetDatabaseClock(DatabaseClock clock) { Clock() = std::move(clock); }

// Update and read must share one transaction. If each stood alone, two writers starting from 10
// could advance the row to 12 before either read it, and both would return 11.
qint64 NextNumber(data::Connection &connection, int company, int dealership, const QString &table,
                  const QString &column, int increment) {
  return data::InTransaction(connection, [&] { return TakeNumber(connection, company, dealership, table, column, increment); });
}

bool DefaultVODidad01::InicializaGeral01(const QString &, int) { return true; }
QString DefaultVODidad01::VersaoGeral01() { return BuiltInLibraryVersion(); }
// Forgets the handed pointers without deleting them; calls that go through Handed() raise until
// the next hand-over.
void DefaultVODidad01::FinalizaGeral01(int) {
  contexto_ = nullptr;
  conexao_ = nullptr;
}
void DefaultVODidad01::AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}

data::Connection &DefaultVODidad01::Handed() const {
  if (!conexao_) throw data::DataError(QStringLiteral("VODidad01: nenhuma conexão foi entregue à biblioteca"));
  return *conexao_;
}

qint64 DefaultVODidad01::BuscaProximoNumero(int empresa, int revenda, const QString &tabela, const QString &campo,
                                            remote::Callback *, int incremento, const QString &, int, int) {
  // Taking the next number over GER_NUMERADOR never needs to ask the user anything.
  return NextNumber(Handed(), empresa, revenda, tabela, campo, incremento);
}

// Works on the connection passed in, so it needs no earlier hand-over and leaves the stored
// connection alone.
qint64 DefaultVODidad01::BuscaProximoNumeroTran(data::Connection &conexao, int empresa, int revenda,
                                                const QString &tabela, const QString &campo, int incremento,
                                                const QString &, int, int) {
  return NextNumber(conexao, empresa, revenda, tabela, campo, incremento);
}

// The check turns a missing clock into a DataError with a readable message; calling an empty
// std::function would raise std::bad_function_call instead.
double DefaultVODidad01::DataHoraBD(bool dataBanco, bool fusoHorario, int) {
  if (!Clock()) throw data::DataError(QStringLiteral("Data e hora do banco não disponível nesta instalação"));
  return Clock()(dataBanco, fusoHorario);
}

void DefaultVODidad01::GravaMensagem(int usuarioOrigem, int usuarioDestino, const QString &assunto,
                                     const QString &mensagem, int sessao) {
  data::Connection &connection = Handed();
  // DataHoraBD is virtual, so a derived library that overrides it also decides the stamp of its
  // messages.
  double when = DataHoraBD(true, true, sessao);
  // Date-times count in days, so a millisecond is 1 / 86,400,000 of one.
  constexpr double kMillisecond = 1.0 / (24.0 * 60 * 60 * 1000);
  // The lambda captures the time by reference, so the insert gets the value the search stopped at.
  // Search and insert stay in one transaction.
  data::InTransaction(connection, [&] {
    // The key is the time with the sender and the addressee: messages sent within one
    // millisecond take the next free one.
    while (MessageTimeTaken(connection, when, usuarioOrigem, usuarioDestino)) when += kMillisecond;
    auto st = connection.Prepare(QStringLiteral(
        "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO) "
        "values (:DTA, :ORIGEM, :DESTINO, :ASSUNTO, :MENSAGEM, 'N')"));
    MessageKey(*st, when, usuarioOrigem, usuarioDestino);
    st->SetParam(QStringLiteral("ASSUNTO"), assunto);
    st->SetParam(QStringLiteral("MENSAGEM"), mensagem);
    st->Execute();
    return 0;
  });
}

VODidad01 &CurrentVODidad01() { return *CurrentLibrary<VODidad01, DefaultVODidad01>(); }
void SetVODidad01(std::unique_ptr<VODidad01> library) { InstallLibrary<VODidad01, DefaultVODidad01>(std::move(library)); }

// Tries two sources in order: the company-wide cost price, then the dealership's own average. The
// second query runs only when the first gives nothing above 0.
double DefaultVODidad01::CalculaCustoReposicao(int empresa, int revenda, int item, int) {
  data::Connection &connection = Handed();
  auto cost = connection.Prepare(
      QStringLiteral("select PRECO_CUSTO from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"));
  cost->SetParam(QStringLiteral("EMPRESA"), empresa);
  cost->SetParam(QStringLiteral("ITEM"), item);
  cost->Execute();
  // A missing row and a null price both become 0, and so fall through to the average.
  const double price = cost->Fetch() && !cost->IsNull(0) ? cost->GetDouble(0) : 0;
  cost->CloseCursor();
  if (price > 0) return price;
  // The quantity condition keeps the division away from zero, and the null condition keeps a null
  // out of GetDouble. A stock worth 50 with 10 units gives 5.
  auto average = connection.Prepare(QStringLiteral(
      "select VAL_ESTOQUE / QTD_CONTABIL from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
      "ITEM_ESTOQUE = :ITEM and QTD_CONTABIL > 0 and VAL_ESTOQUE is not null"));
  average->SetParam(QStringLiteral("EMPRESA"), empresa);
  average->SetParam(QStringLiteral("REVENDA"), revenda);
  average->SetParam(QStringLiteral("ITEM"), item);
  average->Execute();
  const double result = average->Fetch() ? average->GetDouble(0) : 0;
  average->CloseCursor();
  return result;
}

void VODidad01::GravaContatoPosVenda(int, int, int, int, int, const QString &, const QString &, const QString &,
                                     const QString &, const QString &, int) {
  throw runtime::Exception(QStringLiteral("Contato pós-venda não disponível nesta instalação."));
}

}  // namespace siblings

namespace siblings {

namespace {
const QString kRegrasFiscais = QStringLiteral("Regras fiscais não disponíveis nesta instalação.");
}

// The fiscal methods have bodies here instead of being pure virtual, so a library can leave them
// out and still be created.
int VODidad01::RetornaCFO(int, int, const QString &, const QString &, int, int, const QString &, const QString &,
                          const QString &, int, double, int) {
  throw runtime::Exception(kRegrasFiscais);
}

int VODidad01::RetornaCodTributacao(int, int, const QString &, int, QString &, int, const QString &, int, int) {
  throw runtime::Exception(kRegrasFiscais);
}

int VODidad01::PegaCodTributacaoPeca(const QString &, const QString &, double &, double &, int) {
  throw runtime::Exception(kRegrasFiscais);
}

// Raises before any of the output arguments is written, so the caller's variables keep their
// earlier values.
void VODidad01::CalculaImpostoNFAjuste(int, int, double, double, bool, const QString &, const QString &, double, double,
                                       double, double, double &, double &, double &, double &, double &, double &,
                                       double &, double &, double &, double &, double &, double &, double &, double &,
                                       int) {
  throw runtime::Exception(kRegrasFiscais);
}

// DefaultVODidad01 overrides this one; a library derived straight from VODidad01 without its own
// version ends up here.
double VODidad01::CalculaCustoReposicao(int, int, int, int) {
  throw runtime::Exception(QStringLiteral("Custo de reposição não disponível nesta instalação."));
}

}  // namespace siblings
