// The SQL routines of the connection pair on a real database: values and failure values, the
// error-log row, transactions, cloned connections, datasets that write back, JSON rows and the
// database clock.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// The tests drive the routines through dm and check the outcome through Le, which does not share
// dm's transaction: an insert that dm has not committed yet is invisible to it.
class Rotinas : public ConexaoBanco {
 protected:
  int LinhasDeLog() { return Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt(); }
};

}  // namespace

// The numeric routines answer -1 both for a failure and for a query without rows, so a stored -1
// cannot be told apart by the value alone. GetMensagemErro and the log row show a real failure.
TEST_F(Rotinas, ValoresEValoresDeFalha) {
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
  EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("select EMPRESA from GER_EMPRESA")), 1);
  EXPECT_EQ(dm.ExecutaSQLString(QStringLiteral("select NOME from GER_EMPRESA")), "Matriz");
  EXPECT_DOUBLE_EQ(dm.ExecutaSQLFloat(QStringLiteral("select 2.5 from DUAL")), 2.5);
  // No row: the failure value; a null first column: empty or zero.
  EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("select EMPRESA from GER_EMPRESA where EMPRESA = 9")), -1);
  EXPECT_EQ(dm.ExecutaSQLFloat(QStringLiteral("select 1.0 from GER_EMPRESA where EMPRESA = 9")), -1);
  EXPECT_EQ(dm.ExecutaSQLString(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 9")), "");
  // A row whose first column is null is an answer, not a failure: it gives 0, while the missing
  // row above gives -1.
  EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("select cast(null as integer) from DUAL")), 0);
  EXPECT_EQ(dm.ExecutaSQLString(QStringLiteral("select cast(null as varchar(5)) from DUAL")), "");
  // The lowest Integer still passes although the column is a bigint. It is written as a
  // subtraction because the literal 2147483648 does not fit an int.
  EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("select cast(-2147483648 as bigint) from DUAL")), -2147483647 - 1);
  // Missing rows and nulls are ordinary results, so nothing has been logged up to here.
  EXPECT_EQ(LinhasDeLog(), 0);
  // A value past an Integer's range is a failure with its reason, never the number wrapped.
  for (const char *sql : {"select cast(3000000000 as bigint) from DUAL", "select cast(-2147483649 as bigint) from DUAL"}) {
    // Wrapped to 32 bits, 3000000000 would come out as -1294967296, and -2147483649, one below the
    // lowest Integer, as 2147483647. Both would look like real answers.
    EXPECT_EQ(dm.ExecutaSQLInteger(QString::fromLatin1(sql)), -1) << sql;
    EXPECT_TRUE(dm.GetMensagemErro().contains(QStringLiteral("não cabe em um número inteiro"))) << sql;
  }
  EXPECT_EQ(LinhasDeLog(), 2);
  // Emptied so that the count after the two ExecutaDireto calls starts from zero.
  Executa(QStringLiteral("delete from GER_LOG_ERRO"));
  EXPECT_TRUE(dm.ExecutaDireto(QStringLiteral("update GER_EMPRESA set NOME = 'Sede'")));
  EXPECT_FALSE(dm.ExecutaDireto(QStringLiteral("update NAO_EXISTE set A = 1")));
  EXPECT_EQ(LinhasDeLog(), 0);  // ExecutaDireto writes no log row
}

TEST_F(Rotinas, FalhaGravaUmaLinhaDeLogComAsColunasCertas) {
  EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("selec EMPRESA from GER_EMPRESA")), -1);
  // Copied before the other calls, to be compared with the EMESSAGE column further down.
  const QString erro = dm.GetMensagemErro();
  EXPECT_FALSE(erro.isEmpty());
  ASSERT_EQ(LinhasDeLog(), 1);
  // In SQL a null makes a whole || chain null, so this one comparison also proves that none of the
  // five columns was left empty.
  EXPECT_EQ(Le(QStringLiteral("select USUARIO || '|' || FORMULARIO || '|' || EMPRESA || '|' || REVENDA || '|' || "
                              "QUOR_DMS from GER_LOG_ERRO"))
                .toString(),
            "7|udmConexaoServer|1|2|N");
  EXPECT_EQ(Le(QStringLiteral("select MENSAGEM from GER_LOG_ERRO")).toString(),
            "Erro ao executar a rotina [ExecutaSQLInteger]");
  EXPECT_EQ(Le(QStringLiteral("select SQL from GER_LOG_ERRO")).toString(), "selec EMPRESA from GER_EMPRESA");
  EXPECT_EQ(Le(QStringLiteral("select EMESSAGE from GER_LOG_ERRO")).toString(), erro);
  // DTA_ERRO: the processing date with the server's time of day.
  const double dta = Le(QStringLiteral("select DTA_ERRO from GER_LOG_ERRO")).toDouble();
  // The whole part of the value is the day and the fraction is the time, so floor compares the
  // dates alone.
  EXPECT_EQ(std::floor(dta), std::floor(apl.DataProcessamento()));

  // Three more failures, one from each of the other routines that log, bring the log to four rows.
  EXPECT_FALSE(dm.ExecutaDML(QStringLiteral("delete from NAO_EXISTE")));
  EXPECT_EQ(dm.ExecutaSQLString(QStringLiteral("select X from NAO_EXISTE")), "");
  EXPECT_EQ(dm.ExecutaSQLFloat(QStringLiteral("select X from NAO_EXISTE")), -1);
  // Firebird's list() joins the messages into one text. Each message names its routine in square
  // brackets, so four opening brackets stand for four log rows.
  EXPECT_EQ(Le(QStringLiteral("select list(MENSAGEM, ',') from (select MENSAGEM from GER_LOG_ERRO order by "
                              "DTA_ERRO)"))
                .toString()
                .count(u'['),
            4);
}

TEST_F(Rotinas, ComandoLongoVaiCompactadoECortado) {
  // The 5000 letters alone exceed the 4000 characters kept in the SQL column, and the runs of
  // blanks at the front give the compaction something to remove.
  const QString comando = QStringLiteral("select   1    from    NAO_EXISTE   where X = '") + QString(5000, u'a') +
                          QStringLiteral("'");
  EXPECT_FALSE(dm.ExecutaDML(comando));
  const QString sql = Le(QStringLiteral("select SQL from GER_LOG_ERRO")).toString();
  // The exact size also proves the order of the steps. The command has 10 surplus blanks near its
  // start, so cutting first and compacting afterwards would leave only 3990 characters.
  EXPECT_EQ(sql.size(), 4000);
  EXPECT_TRUE(sql.startsWith(QStringLiteral("select 1 from NAO_EXISTE where X = 'aaa")));
}

TEST_F(Rotinas, FalhaDoLogNaoEscondeOErroOriginal) {
  Executa(QStringLiteral("delete from GER_DBVERSAO"));  // the clock of the log row now fails
  EXPECT_FALSE(dm.ExecutaDML(QStringLiteral("delete from NAO_EXISTE")));
  // Two things fail here, the deletion and then the writing of its log row. The caller must still
  // read the first reason, the one that names the missing table.
  EXPECT_TRUE(dm.GetMensagemErro().contains(QStringLiteral("NAO_EXISTE"))) << dm.GetMensagemErro().toStdString();
  // The log row itself is lost in this case, so the message is the only trace of the failure.
  EXPECT_EQ(LinhasDeLog(), 0);
}

TEST_F(Rotinas, Transacoes) {
  EXPECT_FALSE(dm.EmTransacao());
  ASSERT_TRUE(dm.IniciaTransacao());
  EXPECT_TRUE(dm.EmTransacao());
  EXPECT_TRUE(dm.ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)")));
  // No row is visible from outside until the commit, which shows that the insert ran inside the
  // transaction and was not committed on its own.
  EXPECT_FALSE(Le(QStringLiteral("select EMPRESA from GER_EMPRESA")).isValid());
  ASSERT_TRUE(dm.ComitaTransacao());
  EXPECT_EQ(Le(QStringLiteral("select EMPRESA from GER_EMPRESA")).toInt(), 1);

  dm.TratarTransacao(QStringLiteral("I"), false);
  EXPECT_TRUE(dm.ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (2)")));
  dm.TratarTransacao(QStringLiteral("C"), true);   // the caller's transaction: left alone
  dm.TratarTransacao(QStringLiteral("c"), false);  // not a known kind
  EXPECT_TRUE(dm.EmTransacao());
  dm.TratarTransacao(QStringLiteral("R"), false);
  EXPECT_FALSE(dm.EmTransacao());
  // Only company 1, committed earlier, is left. Company 2 went away with the rollback, so neither
  // of the two C calls had committed it.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_EMPRESA")).toInt(), 1);
  // Without an open transaction the commit answers false instead of raising.
  EXPECT_FALSE(dm.ComitaTransacao());  // nothing to commit
}

TEST_F(Rotinas, ConexaoClonadaFicaForaDaTransacao) {
  ASSERT_TRUE(dm.IniciaTransacao());
  // The second argument sends the command through a cloned connection, which commits by itself.
  // The row therefore survives the rollback of dm's own transaction on the next line.
  EXPECT_TRUE(dm.ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (3)"), true));
  EXPECT_TRUE(dm.RollbackTransacao());
  EXPECT_EQ(Le(QStringLiteral("select EMPRESA from GER_EMPRESA")).toInt(), 3);

  QTemporaryDir dir;
  // Taken by reference, so the loop changes the parameters the next clone is built from. The path
  // points into a new, empty directory where no database exists, while the connection already open
  // keeps working.
  QStringList &params = dm.SQLConnection.DriverParams;
  for (QString &p : params)
    if (p.startsWith(QStringLiteral("DataBase="))) p = QStringLiteral("DataBase=") + dir.filePath(QStringLiteral("x.fdb"));
  EXPECT_FALSE(dm.ExecutaDML(QStringLiteral("delete from GER_EMPRESA"), true));
  EXPECT_TRUE(dm.GetMensagemErro().startsWith(QStringLiteral("Erro ao buscar/clonar a conexão - ")));
  // A clone that cannot be opened is reported through the message only; no log row is written.
  EXPECT_EQ(LinhasDeLog(), 0);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_EMPRESA")).toInt(), 1);
}

TEST_F(Rotinas, RetornaDatasetGravaNaTabelaPelaChave) {
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Filial')"));
  std::unique_ptr<data::ClientDataSet> cds;
  // With a table and a key given, each Post or Delete on the dataset is written to the database at
  // once, without a separate apply.
  ASSERT_TRUE(dm.RetornaDataset(cds, QStringLiteral("select EMPRESA, NOME from GER_EMPRESA order by EMPRESA"),
                                QStringLiteral("GER_EMPRESA"), QStringLiteral("EMPRESA")));
  ASSERT_EQ(cds->RecordCount(), 2);
  // Someone else renames the row: by key only, our change still lands.
  Executa(QStringLiteral("update GER_EMPRESA set NOME = 'Outra' where EMPRESA = 1"));
  cds->First();
  cds->Edit();
  cds->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Sede"));
  cds->Post();
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 1")).toString(), "Sede");
  // A change that was written is no longer pending, so a later apply would not send it twice.
  EXPECT_EQ(cds->ChangeCount(), 0);
  cds->Last();
  cds->Delete();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_EMPRESA")).toInt(), 1);

  // Without a table the copy only lives in memory.
  std::unique_ptr<data::ClientDataSet> memoria;
  // The key list names REVENDA, which the query does not return, and the dataset is still
  // delivered.
  ASSERT_TRUE(dm.RetornaDataset(memoria, QStringLiteral("select EMPRESA, NOME from GER_EMPRESA"), {},
                                QStringLiteral("EMPRESA;REVENDA")));
  memoria->Edit();
  memoria->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Nada"));
  memoria->Post();
  // With no table to write to, the edit stays pending in the dataset, and the database keeps the
  // old name.
  EXPECT_EQ(memoria->ChangeCount(), 1);
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA")).toString(), "Sede");
  EXPECT_TRUE(dm.ApplyUpdatesMem(*cds, QStringLiteral("GER_EMPRESA"), 0, {}));  // nothing pending

  std::unique_ptr<data::ClientDataSet> falha;
  EXPECT_FALSE(dm.RetornaDataset(falha, QStringLiteral("select X from NAO_EXISTE")));
  // On failure the pointer stays null, so a caller has to check the result before using the
  // dataset.
  EXPECT_EQ(falha, nullptr);
  EXPECT_TRUE(dm.GetMensagemErro().contains(QStringLiteral("NAO_EXISTE")));
}

// The platform's "no error limit" (-1) must not turn a clean apply into a failure: the record
// hooks would put a written record back into edit mode or cancel a deletion that was made.
TEST_F(Rotinas, ApplyUpdatesMemSemLimiteDeErros) {
  // Each case applies two changed rows, of which the second may be refused, under a given error
  // limit.
  struct Caso {
    const char *nome;
    // How many refused rows are tolerated. One refusal is over a limit of 0 but within a limit of
    // 1; -1 sets no limit.
    int maxErro;
    bool apagaOutraAntes;  // the second row is gone from the database before the apply
    bool esperado;
    // This tells a rollback from a partial write. With limit 0 one refusal also undoes row 1,
    // which is "Matriz" again. With -1 the call answers false as well, yet row 1 keeps its new
    // name "Matriz*".
    const char *primeira;  // NOME of row 1 in the database afterwards
  };
  const Caso casos[] = {
      {"sem limite, tudo gravado", -1, false, true, "Matriz*"},
      {"sem limite, uma linha recusada", -1, true, false, "Matriz*"},
      {"limite zero, tudo gravado", 0, false, true, "Matriz*"},
      {"limite zero, uma linha recusada", 0, true, false, "Matriz"},
      {"limite um, uma linha recusada", 1, true, true, "Matriz*"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from GER_EMPRESA"));
    Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
    Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Filial')"));
    std::unique_ptr<data::ClientDataSet> cds;
    // No table is given, so the posts in the loop below stay pending until ApplyUpdatesMem sends
    // them together.
    ASSERT_TRUE(dm.RetornaDataset(cds, QStringLiteral("select EMPRESA, NOME from GER_EMPRESA order by EMPRESA"), {},
                                  QStringLiteral("EMPRESA")));
    for (cds->First(); !cds->Eof(); cds->Next()) {
      cds->Edit();
      cds->FieldByName(QStringLiteral("NOME")).SetAsString(cds->FieldByName(QStringLiteral("NOME")).AsString() + "*");
      cds->Post();
    }
    ASSERT_EQ(cds->ChangeCount(), 2) << c.nome;
    // The deletion goes past the dataset, which still holds its change to row 2. The update then
    // finds no row with that key and is refused.
    if (c.apagaOutraAntes) Executa(QStringLiteral("delete from GER_EMPRESA where EMPRESA = 2"));
    EXPECT_EQ(dm.ApplyUpdatesMem(*cds, QStringLiteral("GER_EMPRESA"), c.maxErro, QStringLiteral("EMPRESA")),
              c.esperado)
        << c.nome;
    // With limit 1 this covers the refused row too: once the call succeeds, its change is not left
    // pending either.
    if (c.esperado) EXPECT_EQ(cds->ChangeCount(), 0) << c.nome;
    EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 1")).toString(),
              QString::fromLatin1(c.primeira))
        << c.nome;
  }
}

TEST_F(Rotinas, PovoaColunaDeCadaLinha) {
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Filial')"));
  // Sorted by the column being filled, every post moves its row to the end of the view; each row
  // is still filled.
  for (const char *indice : {"", "LISTA"}) {
    std::unique_ptr<data::ClientDataSet> cds;
    // The cast of null gives the dataset an empty text column, wide enough to be filled
    // afterwards.
    ASSERT_TRUE(dm.RetornaDataset(
        cds, QStringLiteral("select EMPRESA, cast(null as varchar(100)) LISTA from GER_EMPRESA order by EMPRESA")));
    cds->SetIndexFieldNames(QString::fromUtf8(indice));
    // The parameter :EMPRESA takes its value from the field of the same name in each row, and the
    // names found are joined with the separator. Row 1 asks for EMPRESA >= 1 and gets both names;
    // row 2 gets only its own.
    ASSERT_TRUE(dm.PovoaColunaDataset(*cds, QStringLiteral("LISTA"),
                                      QStringLiteral("select NOME from GER_EMPRESA where EMPRESA >= :EMPRESA order by EMPRESA"),
                                      QStringLiteral(", ")));
    // The rows are looked up by key because the view sorted by LISTA no longer has them in the
    // order they were read.
    ASSERT_TRUE(cds->Locate(QStringLiteral("EMPRESA"), 1));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("LISTA")).AsString(), "Matriz, Filial") << indice;
    ASSERT_TRUE(cds->Locate(QStringLiteral("EMPRESA"), 2));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("LISTA")).AsString(), "Filial") << indice;
  }
}

// A parameter filled from a NUMERIC(18,4) field reaches the database with every digit: each row
// finds itself by its own value, and a null finds nothing.
TEST_F(Rotinas, PovoaColunaComParametroDecimalExato) {
  Executa(QStringLiteral("create table T_DEC (ID integer not null, VALOR numeric(18,4))"));
  // A double cannot carry these values. Near 100000000000000 its steps are about 0.0156, so the
  // first two, which differ by 0.0001, would become the same number and each row would find both.
  const char *const valores[] = {"99999999999999.9999", "99999999999999.9998", "-12345678901234.5678",
                                 "123456789012.3456", "123456789012.3457", "0.005", "45.90 / 3", "null"};
  // The values go into the statement without quotes, so the database itself works out 45.90 / 3
  // and takes null as a real null.
  for (int i = 0; i < 8; ++i)
    Executa(QStringLiteral("insert into T_DEC (ID, VALOR) values (%1, %2)").arg(i + 1).arg(QString::fromLatin1(valores[i])));
  std::unique_ptr<data::ClientDataSet> cds;
  ASSERT_TRUE(dm.RetornaDataset(cds, QStringLiteral("select ID, VALOR, cast(null as varchar(100)) LISTA from T_DEC")));
  ASSERT_TRUE(dm.PovoaColunaDataset(*cds, QStringLiteral("LISTA"),
                                    QStringLiteral("select ID from T_DEC where VALOR = :VALOR order by ID"),
                                    QStringLiteral(", ")));
  // Each row finds just its own ID. The last one stays empty because in SQL a comparison with null
  // is never true, not even against another null.
  const char *const achados[] = {"1", "2", "3", "4", "5", "6", "7", ""};
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(cds->Locate(QStringLiteral("ID"), i + 1));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("LISTA")).AsString(), QString::fromLatin1(achados[i])) << valores[i];
  }
  ASSERT_TRUE(cds->Locate(QStringLiteral("ID"), 7));
  // As text the field has a decimal comma and no trailing zeros, although the column stores
  // 15.3000.
  EXPECT_EQ(cds->FieldByName(QStringLiteral("VALOR")).AsString(), QStringLiteral("15,3"));
}

// A request names the table, optionally its key fields in "where", and the rows. A row whose key
// exists is updated and any other is inserted; with "acao" set to "E" the rows are deleted
// instead.
TEST_F(Rotinas, GravaBancoInsereAlteraEExcluiPelaChave) {
  Executa(QStringLiteral("create table T_GRAVA (DATA DATE not null, COD integer not null, NOME varchar(20), "
                         "constraint PK_T_GRAVA primary key (DATA, COD))"));
  auto conta = [&] { return Le(QStringLiteral("select count(*) from T_GRAVA")).toInt(); };
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_GRAVA","where":"DATA,COD","dataset":[
      {"DATA":"2024-03-01","COD":7,"NOME":"Sétimo"},{"DATA":"2024-03-02","COD":7,"NOME":"Outro"}]})"));
  EXPECT_EQ(conta(), 2);
  // Without "where" the primary key of the table is used.
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_GRAVA","dataset":[{"DATA":"2024-03-01","COD":7,"NOME":"Alterado"}]})"));
  EXPECT_EQ(conta(), 2);
  EXPECT_EQ(Le(QStringLiteral("select NOME from T_GRAVA where DATA = '2024-03-01'")).toString(), "Alterado");
  // Deleting a key that does not exist is no error and leaves the other rows alone.
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_GRAVA","acao":"E","dataset":[{"DATA":"2024-05-05","COD":7}]})"));
  EXPECT_EQ(conta(), 2);
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_GRAVA","acao":"E","dataset":[{"DATA":"2024-03-02","COD":7}]})"));
  EXPECT_EQ(conta(), 1);

  // Names from outside never reach the statement.
  EXPECT_THROW(dm.GravaBanco(QStringLiteral(R"({"tabela":"T_GRAVA; delete from GER_EMPRESA","dataset":[]})")),
               runtime::Exception);
  EXPECT_THROW(dm.GravaBanco(QStringLiteral(R"({"tabela":"NAO_EXISTE","dataset":[{"A":1}]})")), runtime::Exception);
  EXPECT_THROW(dm.GravaBanco(QStringLiteral(R"({"dataset":[]})")), runtime::Exception);
  // The odd name appears in the key list and as a member of the row, so it cannot be refused
  // merely as a missing key field. It fails because it is not a plain field name of the table.
  EXPECT_THROW(dm.GravaBanco(QStringLiteral(
                   R"({"tabela":"T_GRAVA","where":"COD = 1 or 1 = 1 --","acao":"E","dataset":[{"COD = 1 or 1 = 1 --":1}]})")),
               runtime::Exception);
  EXPECT_EQ(conta(), 1);
}

// A key field the rows do not bring is refused, not dropped from the key: COD alone of DATA,COD found
// another date's row, changed it or deleted it. A deletion without any key is refused too.
TEST_F(Rotinas, GravaBancoRecusaChaveIncompleta) {
  Executa(QStringLiteral("create table T_CHAVE (DATA DATE not null, COD integer not null, NOME varchar(20), "
                         "constraint PK_T_CHAVE primary key (DATA, COD))"));
  Executa(QStringLiteral("create table T_SEM_CHAVE (COD integer, NOME varchar(20))"));
  // Both rows share COD 7 and differ only in the date, so a key cut down to COD would match the
  // wrong month or both.
  Executa(QStringLiteral("insert into T_CHAVE values ('2024-03-01', 7, 'Marco')"));
  Executa(QStringLiteral("insert into T_CHAVE values ('2024-04-01', 7, 'Abril')"));
  Executa(QStringLiteral("insert into T_SEM_CHAVE values (7, 'Sete')"));
  // Lists the names of the rows that still exist, in date order. A changed name and a deleted row
  // both alter the text, so one comparison covers either kind of damage.
  auto nomes = [&] {
    QStringList r;
    for (const char *data : {"2024-03-01", "2024-04-01"}) {
      const QVariant v = Le(QStringLiteral("select NOME from T_CHAVE where DATA = '%1'").arg(QLatin1String(data)));
      if (v.isValid() && !v.isNull()) r << v.toString();
    }
    return r.join(u',');
  };
  // Writing and deleting, each with the key named in the request and with the key taken from the
  // table. DATA is missing in all four.
  for (const char *pedido : {R"({"tabela":"T_CHAVE","where":"DATA,COD","dataset":[{"COD":7,"NOME":"Trocado"}]})",
                             R"({"tabela":"T_CHAVE","dataset":[{"COD":7,"NOME":"Trocado"}]})",
                             R"({"tabela":"T_CHAVE","where":"DATA,COD","acao":"E","dataset":[{"COD":7}]})",
                             R"({"tabela":"T_CHAVE","acao":"E","dataset":[{"COD":7}]})"}) {
    EXPECT_THROW(dm.GravaBanco(QString::fromUtf8(pedido)), runtime::Exception) << pedido;
    EXPECT_EQ(nomes(), "Marco,Abril") << pedido;
  }
  // A second row without a field of the key is refused too, and the first row is not written.
  for (const char *pedido : {R"({"tabela":"T_CHAVE","acao":"E","dataset":[{"DATA":"2024-03-01","COD":7},{"COD":7}]})",
                             R"({"tabela":"T_SEM_CHAVE","where":"COD","dataset":[{"COD":7,"NOME":"Sete!"},{"NOME":"Oito"}]})"}) {
    // Keys are checked for the whole batch before anything is written: the complete first row
    // would otherwise delete "Marco" or turn "Sete" into "Sete!".
    EXPECT_THROW(dm.GravaBanco(QString::fromUtf8(pedido)), runtime::Exception) << pedido;
    EXPECT_EQ(nomes(), "Marco,Abril") << pedido;
    EXPECT_EQ(Le(QStringLiteral("select count(*) from T_SEM_CHAVE")).toInt(), 1) << pedido;
    EXPECT_EQ(Le(QStringLiteral("select NOME from T_SEM_CHAVE")).toString(), "Sete") << pedido;
  }
  // The table has no primary key and the request names none, so nothing says which row to delete.
  EXPECT_THROW(dm.GravaBanco(QStringLiteral(R"({"tabela":"T_SEM_CHAVE","acao":"E","dataset":[{"COD":7}]})")),
               runtime::Exception);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from T_SEM_CHAVE")).toInt(), 1);
  // The whole key still writes and deletes its own row only; a table without a key takes inserts.
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_CHAVE","dataset":[{"DATA":"2024-04-01","COD":7,"NOME":"Abr"}]})"));
  EXPECT_EQ(nomes(), "Marco,Abr");
  // The members come in a different order from the key and are matched by name.
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_CHAVE","acao":"E","dataset":[{"COD":7,"DATA":"2024-03-01"}]})"));
  EXPECT_EQ(nomes(), "Abr");
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_SEM_CHAVE","dataset":[{"COD":8,"NOME":"Oito"}]})"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from T_SEM_CHAVE")).toInt(), 2);
}

TEST_F(Rotinas, GravaBancoGravaTudoOuNada) {
  Executa(QStringLiteral("create table T_LOTE (COD integer not null primary key, NOME varchar(20) not null)"));
  auto conta = [&] { return Le(QStringLiteral("select count(*) from T_LOTE")).toInt(); };
  // The second row is refused by the database: the first is rolled back and the failure raised.
  const QString lote = QStringLiteral(
      R"({"tabela":"T_LOTE","dataset":[{"COD":1,"NOME":"Um"},{"COD":2,"NOME":null},{"COD":3,"NOME":"Tres"}]})");
  // Row 1 is valid, row 2 breaks the not null rule and row 3 is valid again. None of them may stay
  // in the table.
  EXPECT_THROW(dm.GravaBanco(lote), runtime::Exception);
  EXPECT_EQ(conta(), 0);
  // A transaction that GravaBanco opened itself must be closed even when it raises, or later
  // commands would run inside it unnoticed.
  EXPECT_FALSE(dm.EmTransacao());
  // Changes left pending here would mix with those of the next batch.
  EXPECT_EQ(dm.Servidor().cdsAux1.ChangeCount(), 0);
  // The same on the caller's dataset.
  data::ClientDataSet &cds = dm.cdsAux;
  // Both tests that pass their own dataset to GravaBanco install the standard events on it first.
  UModuloDados::InstalaEventosPadrao(cds);
  EXPECT_THROW(dm.GravaBanco(lote, cds), runtime::Exception);
  EXPECT_EQ(conta(), 0);
  EXPECT_FALSE(dm.EmTransacao());

  // Inside the caller's transaction the caller decides: nothing is committed behind its back.
  ASSERT_TRUE(dm.IniciaTransacao());
  // GravaBanco joins the transaction already open, so the caller's rollback below removes both
  // rows.
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_LOTE","dataset":[{"COD":1,"NOME":"Um"},{"COD":2,"NOME":"Dois"}]})"));
  EXPECT_TRUE(dm.EmTransacao());
  ASSERT_TRUE(dm.RollbackTransacao());
  EXPECT_EQ(conta(), 0);
  // The same batch without an outer transaction is committed by GravaBanco itself, which is why Le
  // sees the two rows.
  dm.GravaBanco(QStringLiteral(R"({"tabela":"T_LOTE","dataset":[{"COD":1,"NOME":"Um"},{"COD":2,"NOME":"Dois"}]})"));
  EXPECT_EQ(conta(), 2);

  // A deeply nested request is refused, not a stack overflow.
  EXPECT_THROW(dm.GravaBanco(QStringLiteral(R"({"tabela":"T_LOTE","dataset":)") + QString(100000, u'[')),
               runtime::Exception);
}

TEST_F(Rotinas, GravaBancoNoDatasetDoChamadorCopiaPorPosicao) {
  data::ClientDataSet &cds = dm.cdsAux;
  UModuloDados::InstalaEventosPadrao(cds);
  // Members go to the fields in order, whatever their names.
  dm.GravaBanco(QStringLiteral(R"({"tabela":"GER_EMPRESA","where":"EMPRESA","dataset":[{"EMPRESA":4,"X":"Quarta"}]})"),
                cds);
  // X is no column of the table. The value lands in NOME because it is the second member and NOME
  // the second field.
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 4")).toString(), "Quarta");
  // The key field named in "where" is left behind as a parameter of the caller's dataset.
  ASSERT_EQ(cds.Params().Count(), 1);
  EXPECT_EQ(cds.Params()[0].Name(), "EMPRESA");
}

TEST_F(Rotinas, RelogioDoBancoFirebird) {
  const TDateTime agora = runtime::Now();
  const TDateTime banco = apl.DataHora(true, false);
  // Date values count in days of 1440 minutes, so the tolerance is two minutes.
  EXPECT_NEAR(banco, agora, 2.0 / 1440);
  EXPECT_EQ(dm.DataServidor(), std::floor(agora));

  apl.SetDataProcessamento(45000);  // a past processing date
  apl.SetQtdHorasDifServidor(-3);
  // Here the result takes its day from the processing date and its time from the server's clock,
  // moved by the hour difference.
  const TDateTime deslocada = apl.DataHora(false, true);
  EXPECT_EQ(std::floor(deslocada), 45000);
  const double hora = banco - std::floor(banco) - 3.0 / 24;
  // Only the time wraps around midnight; the date stays at 45000. At 01:00 on the server, three
  // hours less gives -2/24, and adding a whole day makes it 22/24, which is 22:00.
  EXPECT_NEAR(deslocada - 45000, hora < 0 ? hora + 1 : hora, 2.0 / 1440);
}

TEST_F(Rotinas, RelogioDosOutrosTiposComoTexto) {
  QTemporaryDir dir;
  dm.ArquivoMonitor = dir.filePath(QStringLiteral("monitor.txt"));
  dm.HabilitaMonitor(true);
  // Changes only the kind the statements are written for. The connection is still Firebird, so the
  // test reads their text from the monitor trace and not from a result.
  apl.SetBancoDados(QStringLiteral("ORACLE"));
  EXPECT_ANY_THROW(dm.DataHora(true, false));  // no TO_CHAR here: the statement fails, as it would show
  EXPECT_ANY_THROW(dm.DataServidor());
  const QStringList trace = dm.TraceList();
  ASSERT_GE(trace.size(), 2);
  // Only the end of the trace line is compared, so anything written before the statement does not
  // matter.
  EXPECT_TRUE(trace[0].endsWith(QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL")));
  EXPECT_TRUE(trace[1].endsWith(QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL")));
}

TEST_F(Rotinas, ChavePrimariaPeloCatalogo) {
  EXPECT_EQ(dm.Servidor().RetornaChavePrimaria(QStringLiteral("GER_SESSAO_USUARIO")), "ID");
  // A table without a primary key gives an empty text, not an exception.
  EXPECT_EQ(dm.Servidor().RetornaChavePrimaria(QStringLiteral("GER_LOG_ERRO")), "");
}
