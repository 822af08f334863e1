/*
 * Supports the tests of the finance integration: it seeds the database, runs the server module and
 * turns the resulting tables into text for golden files. SetUp creates the module and hooks its
 * datasets, so that the SQL they open is collected; TearDown converts those statements for SQL
 * Server and Oracle and fails on forms only Firebird accepts. A scripted callback answers the
 * module's confirmations, and an accounting double records its calls in a state shared with the
 * test. The base SetUp must run before the module and the seeder are created, and the module must
 * go before the base TearDown.
 */
#include "tests/modules/finance/BancadaFinanceira.h"

#include <QDateTime>
#include <QRegularExpression>

#include "common/rewriter/ConverteSQL.h"
#include "platform/runtime/DateFormat.h"
#include "tests/support/Golden.h"

namespace bancada {

// Returns the first matching fragment, or an empty string when there is none, so the caller can
// test it and also show it. For example, "select first 10 NOME" gives "first 10". The numbers must
// be literal digits, and case is ignored.
QString FormaSoDoFirebird(const QString &Sql) {
  static const QRegularExpression formas(
      QStringLiteral(R"(\b(?:first|skip|rows)\s+\d+\b|\bsubstring\s*\([^()]*\bfrom\b)"),
      QRegularExpression::CaseInsensitiveOption);
  return formas.match(Sql).captured();
}

// A JSON string is taken by its content, without quotes; any other value is kept as its JSON dump.
// The text is recorded before the answer is chosen, so Mensagens also holds the confirmations that
// had no answer.
nlohmann::ordered_json CallbackRoteiro::Execute(const nlohmann::ordered_json &Arg) {
  const QString texto = Arg.is_string() ? QString::fromStdString(Arg.get<std::string>()) : QString::fromStdString(Arg.dump());
  Mensagens << texto;
  // Only confirmations use up an answer from the script; other messages get true and leave
  // Respostas as it was.
  if (!texto.startsWith(u"mtConfirmation#$#")) return true;
  // An unplanned question marks the test as failed but still answers false, so the module can go
  // on to its own end.
  if (Respostas.empty()) {
    ADD_FAILURE() << "confirmação sem resposta no roteiro: " << texto.toStdString();
    return false;
  }
  // Answers are used from the front, so a test must queue them in the order in which the module
  // asks.
  const bool r = Respostas.front();
  Respostas.pop_front();
  return r;
}

// Gives the routine names in call order with repetitions kept, for tests that check the sequence
// and not the arguments.
QStringList ContabilidadeDupla::Estado::Rotinas() const {
  QStringList r;
  for (const ChamadaContabil &c : Chamadas) r << c.Rotina;
  return r;
}

void ContabilidadeDupla::AtualizaTAplicacaoIntegracaoContabil01(QObject *, data::Connection *conexao, int sessao) {
  estado_->Chamadas.push_back({QStringLiteral("AtualizaTAplicacao"), {QString::number(sessao)}, conexao});
}

bool ContabilidadeDupla::LancaContabilidade(const QString &tipo, data::Connection *conexao, int empresa, int revenda,
                                            int operacao, int operacaoMovimento, int usuario, remote::Callback *,
                                            const QString &nulo, TDateTime dataMovimento, int reservado,
                                            const QString &duplicata, int refCruzada, const QString &titulo,
                                            int sessao) {
  // The arguments are stored as text in the order of the signature. The connection is kept apart
  // as a pointer, so a test can check which one was passed, and the callback is not recorded.
  estado_->Chamadas.push_back(
      {QStringLiteral("LancaContabilidade"),
       {tipo, QString::number(empresa), QString::number(revenda), QString::number(operacao),
        QString::number(operacaoMovimento), QString::number(usuario), nulo, runtime::DateTimeToStr(dataMovimento),
        QString::number(reservado), duplicata, QString::number(refCruzada), titulo, QString::number(sessao)},
       conexao});
  return estado_->Lanca;
}

int ContabilidadeDupla::BuscaRefCruzada(int empresa, int revenda, int caixa, int banco, int origem,
                                        const QString &tipoTitulo, const QString &movimento, const QString &codigo,
                                        int &revendaRefCruzada, QString &, remote::Callback *, bool flag,
                                        const QString &pagarReceber, int sessao) {
  // This routine receives no connection, hence the null pointer in the record.
  estado_->Chamadas.push_back(
      {QStringLiteral("BuscaRefCruzada"),
       {QString::number(empresa), QString::number(revenda), QString::number(caixa), QString::number(banco),
        QString::number(origem), tipoTitulo, movimento, codigo, flag ? QStringLiteral("true") : QStringLiteral("false"),
        pagarReceber, QString::number(sessao)},
       nullptr});
  // A result of -1 leaves the caller's revendaRefCruzada untouched; any other value also hands
  // back the dealership set in the state.
  if (estado_->RefCruzada != -1) revendaRefCruzada = estado_->RevendaRefCruzada;
  return estado_->RefCruzada;
}

// Builds one insert from column and value pairs, with each parameter named after its column. An
// ORIGEM pair for FIN_ORIGEM gives "insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM) values
// (:EMPRESA, :REVENDA, :ORIGEM)". With ComEmpresaRevenda set, Valores must not contain those two
// columns, or the statement would name them twice.
void Semente::Linha(const QString &Tabela, Colunas Valores, bool ComEmpresaRevenda) {
  QStringList colunas, marcas;
  std::vector<std::pair<QString, QVariant>> valores;
  if (ComEmpresaRevenda) {
    valores.push_back({QStringLiteral("EMPRESA"), empresa_});
    valores.push_back({QStringLiteral("REVENDA"), revenda_});
  }
  for (const auto &[coluna, valor] : Valores) valores.push_back({QString::fromLatin1(coluna), valor});
  for (const auto &[coluna, valor] : valores) {
    colunas << coluna;
    marcas << QStringLiteral(":") + coluna;
  }
  // The row goes in through another connection, so it is not part of a transaction the module may
  // have open.
  auto outra = banco_.OpenAnother();
  auto st = outra->Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(Tabela, colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
  for (const auto &[coluna, valor] : valores) st->SetParam(coluna, valor);
  st->Execute();
}

void Semente::Calendario(TDateTime Dia, const QString &Tipo) {
  Linha(QStringLiteral("GER_CALENDARIO"), {{"DTA_CALENDARIO", runtime::ToQDateTime(Dia)}, {"TIPO_DA_DATA", Tipo}});
}

// Writes the payment condition and then one row for each instalment, as days and percentage: {{30,
// 50}, {60, 50}} gives two rows. Both tables take the company but not the dealership, which
// neither setting of Linha's flag provides. An empty list leaves a condition without instalments.
void Semente::Condicao(int Condicao, const QString &TipoPagto,
                       std::initializer_list<std::pair<int, double>> Parcelas) {
  auto outra = banco_.OpenAnother();
  auto st = outra->Prepare(QStringLiteral(
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (:E, :C, :D, :T)"));
  st->SetParam(QStringLiteral("E"), empresa_);
  st->SetParam(QStringLiteral("C"), Condicao);
  st->SetParam(QStringLiteral("D"), QStringLiteral("CONDICAO %1").arg(Condicao));
  st->SetParam(QStringLiteral("T"), TipoPagto);
  st->Execute();
  for (const auto &[dias, percentual] : Parcelas) {
    auto p = outra->Prepare(QStringLiteral(
        "insert into FAT_CONDICAO_DIAS (EMPRESA, CONDICAO, QUANTIDADE_DIAS, PERAMORTIZA) values (:E, :C, :Q, :P)"));
    p->SetParam(QStringLiteral("E"), empresa_);
    p->SetParam(QStringLiteral("C"), Condicao);
    p->SetParam(QStringLiteral("Q"), dias);
    p->SetParam(QStringLiteral("P"), percentual);
    p->Execute();
  }
}

void Semente::Parametro(Colunas Valores) { Linha(QStringLiteral("FIN_PARAMETRO"), Valores); }

// The false arguments mark tables that are filled without company and dealership; the others get
// both from the seeder.
void Semente::Basica() {
  Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "S1"}, {"TIPO", "S"}, {"SUBTIPO_TRANSACAO", "N"}}, false);
  Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "E1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "N"}}, false);
  Linha(QStringLiteral("GER_DEPARTAMENTO"), {{"DEPARTAMENTO", 3}, {"IDENTIFICACAO", "V"}});
  Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 40}, {"NOME", "Cliente d'Ávila"}, {"FISJUR", "F"}}, false);
  Parametro({{"TITULO_PECA_SERVICO_SEPARADO", "N"}});
}

// Runs one update for each column, so an empty list changes nothing. Rows are chosen by the single
// column Chave, without company or dealership, so every row with that value is changed.
void Semente::Atualiza(const QString &Tabela, const char *Chave, const QVariant &Valor, Colunas Valores) {
  auto outra = banco_.OpenAnother();
  for (const auto &[coluna, valor] : Valores) {
    auto st = outra->Prepare(
        QStringLiteral("update %1 set %2 = :V where %3 = :C").arg(Tabela, QLatin1String(coluna), QLatin1String(Chave)));
    st->SetParam(QStringLiteral("V"), valor);
    st->SetParam(QStringLiteral("C"), Valor);
    st->Execute();
  }
}

// Inserts the key first and then sets the other columns one at a time, so a test names only the
// columns it needs. Valores should not change a key column: after a new BANCO, the following
// updates would no longer find the row.
void Semente::Banco(int Banco, Colunas Valores) {
  auto outra = banco_.OpenAnother();
  auto st = outra->Prepare(QStringLiteral("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO) values (:E, :R, :B)"));
  st->SetParam(QStringLiteral("E"), empresa_);
  st->SetParam(QStringLiteral("R"), revenda_);
  st->SetParam(QStringLiteral("B"), Banco);
  st->Execute();
  for (const auto &[coluna, valor] : Valores) {
    auto u = outra->Prepare(
        QStringLiteral("update FIN_BANCO set %1 = :V where EMPRESA = :E and REVENDA = :R and BANCO = :B")
            .arg(QLatin1String(coluna)));
    u->SetParam(QStringLiteral("V"), valor);
    u->SetParam(QStringLiteral("E"), empresa_);
    u->SetParam(QStringLiteral("R"), revenda_);
    u->SetParam(QStringLiteral("B"), Banco);
    u->Execute();
  }
}

void Semente::Origem(int Origem, const QString &GerarPrevisaoPagar) {
  Linha(QStringLiteral("FIN_ORIGEM"), {{"ORIGEM", Origem}, {"GERAR_PREVISAO_PAGAR", GerarPrevisaoPagar}});
}

namespace {

// Catalog names come padded with blanks, so they are trimmed before being joined into SQL. The
// table name must be written as the catalog stores it, which is upper case for names created
// without quotes.
QStringList Nomes(data::Connection &Conexao, const QString &sql, const QString &Tabela) {
  auto st = Conexao.Prepare(sql);
  st->SetParam(QStringLiteral("T"), Tabela);
  st->Execute();
  QStringList r;
  while (st->Fetch()) r << st->GetValue(0).toString().trimmed();
  st->CloseCursor();
  return r;
}

}  // namespace

// Writes each table's name and then one indented line for each row, such as "  EMPRESA=1;
// REVENDA=2". A table without rows leaves only its name, so the text also shows that nothing was
// written there.
QString DespejaTabelas(data::Connection &Conexao, const QStringList &Tabelas) {
  QString saida;
  for (const QString &tabela : Tabelas) {
    const QStringList colunas = Nomes(
        Conexao,
        QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T "
                       "order by RDB$FIELD_POSITION"),
        tabela);
    // The primary key columns, in key order, fix the order of the rows. Without them the server
    // may return rows in any order and the text would not be repeatable.
    const QStringList chave = Nomes(Conexao,
                                    QStringLiteral("select S.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS C join "
                                                   "RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                                   "where C.RDB$RELATION_NAME = :T and C.RDB$CONSTRAINT_TYPE = "
                                                   "'PRIMARY KEY' order by S.RDB$FIELD_POSITION"),
                                    tabela);
    QStringList textos;
    // The cast lets the server turn dates and numbers into text, so the dump has one format for
    // each type whatever the driver returns.
    for (const QString &c : colunas) textos << QStringLiteral("cast(%1 as varchar(4000))").arg(c);
    QString sql = QStringLiteral("select %1 from %2").arg(textos.join(QStringLiteral(", ")), tabela);
    if (!chave.isEmpty()) sql += QStringLiteral(" order by ") + chave.join(QStringLiteral(", "));
    saida += tabela + u'\n';
    auto st = Conexao.Prepare(sql);
    st->Execute();
    while (st->Fetch()) {
      QStringList campos;
      // The select lists the columns in the same order, so i serves both the name and the value.
      // Nulls are left out, which keeps the lines short and means that a column added without a
      // value does not change the text.
      for (int i = 0; i < colunas.size(); ++i)
        if (!st->IsNull(i)) campos << colunas[i] + u'=' + st->GetValue(i).toString();
      saida += QStringLiteral("  ") + campos.join(QStringLiteral("; ")) + u'\n';
    }
    st->CloseCursor();
  }
  return saida;
}

// The order of this list is the order of the text, so moving or adding a table changes each golden
// file made from this dump.
QString DespejaFinanceiro(data::Connection &Conexao) {
  return DespejaTabelas(Conexao, {QStringLiteral("FIN_TITULO"), QStringLiteral("FIN_TITULO_PAGAMENTO"),
                                  QStringLiteral("FIN_DEVOLUCAO"), QStringLiteral("GER_OPERACAO"),
                                  QStringLiteral("GER_PORTARIA"), QStringLiteral("GER_MENSAGEM"),
                                  QStringLiteral("CTB_LANCAMENTO"), QStringLiteral("CTB_FILA_LANCAMENTO")});
}

// An empty result means the text matches; otherwise the differences themselves become the failure
// message.
void ComparaGolden(const QString &Nome, const QString &Texto) {
  const QString diferencas =
      testsupport::ConfereGolden(Texto, QStringLiteral("tests/modules/finance/golden/%1.txt").arg(Nome));
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.toStdString();
}

}  // namespace bancada

void BancadaFinanceira::SetUp() {
  ConexaoBanco::SetUp();
  // A fixed processing date keeps the dates in the results the same from run to run; Integra and
  // Carrega use the same day.
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 3, 10));
  fin = std::make_unique<TdmIntegracaoFinanceiraServer>();
  for (const auto &ds : fin->SQLDataSets()) {
    // The earlier hook is copied into the lambda before it is replaced and is still called, so the
    // module keeps its own preparation of the query. The command is recorded before that call. The
    // lambda holds this fixture's pointer, so the datasets must not outlive it.
    ds->BeforeOpen = [this, antes = ds->BeforeOpen](TSQLDataSet &d) {
      abertos << d.ComandoEscrito();
      if (antes) antes(d);
    };
  }
  semente = std::make_unique<bancada::Semente>(db);
}

void BancadaFinanceira::TearDown() {
  // The module goes first: its datasets carry hooks that write to abertos, and it works on the
  // connection the base class tears down at the end.
  fin.reset();
  // A statement opened several times is converted and reported only once for each target database.
  abertos.removeDuplicates();
  for (const QString &sql : std::as_const(abertos))
    for (const char *banco : {"SQLSERVER", "ORACLE"}) {
      const QString enviado = ZynUtils::ConverteSQLBancoDados(sql, QString::fromLatin1(banco), 2, false);
      const QString forma = bancada::FormaSoDoFirebird(enviado);
      EXPECT_TRUE(forma.isEmpty()) << banco << ": \"" << forma.toStdString() << "\" em " << enviado.toStdString();
    }
  // The accounting object is installed outside the fixture, so it is removed here; otherwise the
  // next test would still call this test's double.
  siblings::SetDAViruredoriZivozeza01(nullptr);
  ConexaoBanco::TearDown();
}

// To be called before the operation that should reach the accounting. The double is handed over,
// but its state is shared, so the test can set the results and read the calls through contabil.
void BancadaFinanceira::UsaContabilidadeDupla() {
  contabil = std::make_shared<bancada::ContabilidadeDupla::Estado>();
  siblings::SetDAViruredoriZivozeza01(std::make_unique<bancada::ContabilidadeDupla>(contabil));
}

// Runs on the module's own connection, so unlike the seeder's rows the statement belongs to
// whatever transaction is open there.
void BancadaFinanceira::ExecutaNaConexao(const QString &sql) { fin->Conexao()->ExecuteDirect(sql); }

// Runs the whole integration for company 1 and dealership 2 inside a transaction opened here. A
// false result is rolled back, so a dump taken afterwards shows none of its partial writes.
bool BancadaFinanceira::Integra(int FatOperacao, const QString &NotaFatura, const QString &TestaCaixa) {
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  const bool ok = fin->IntegraFinanceiro(c, 1, 2, FatOperacao, QStringLiteral("INTERBASE"), NotaFatura,
                                         QStringLiteral("N"), QStringLiteral("10/03/2026 08:00:00"), &callback, 7,
                                         QString(), TestaCaixa, -1);
  if (ok)
    c.Commit();
  else
    c.Rollback();
  return ok;
}

void BancadaFinanceira::Carrega(int FatOperacao) {
  // Set by hand because the loading steps are called directly here, without going through
  // IntegraFinanceiro.
  fin->DataAtual = runtime::EncodeDateTime(2026, 3, 10, 8, 0, 0);
  // The note is loaded before its conditions, and a failure stops here so the second step does not
  // run on a note that was not loaded. The ASSERT leaves only this method; a test that must stop
  // too has to check for a fatal failure after the call.
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, FatOperacao, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, FatOperacao, QString()));
}
