// The record-change audit log on a real database: which fields are logged for a change, an insert
// and a deletion, the key text of the ready-made handlers, and the numbering behind the header.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/siblings/VODidad01.h"
#include "core/logs/LogAlteracao.h"
#include "tests/core/ConexaoFixture.h"

namespace {

class LogAlteracao : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    auto &defs = cds.FieldDefs();
    defs.Add(QStringLiteral("EMPRESA"), data::FieldType::Integer);
    defs.Add(QStringLiteral("CODIGO"), data::FieldType::String, 10);
    defs.Add(QStringLiteral("DEPARTAMENTO"), data::FieldType::Integer);
    defs.Add(QStringLiteral("DESCRICAO"), data::FieldType::String, 5000);
    defs.Add(QStringLiteral("VALOR"), data::FieldType::Float);
    cds.AddCalculatedField(QStringLiteral("CALCULADO"), data::FieldType::String, 10);
    cds.OnCalcFields = [](data::ClientDataSet &d) {
      d.FieldByName(QStringLiteral("CALCULADO")).SetAsString(QStringLiteral("x"));
    };
    cds.CreateDataSet();
    cds.AppendRecord({1, QStringLiteral("A1"), 10, QStringLiteral("Filtro"), 2.5});
    cds.MergeChangeLog();
  }
  int Cabecalhos() { return Le(QStringLiteral("select count(*) from GER_LOG_CADASTROS")).toInt(); }
  int Itens() { return Le(QStringLiteral("select count(*) from GER_LOG_CADASTROS_ITENS")).toInt(); }
  QString ItensTexto() {
    return Le(QStringLiteral("select list(LOG_CADASTROS || ':' || CAMPO || '=' || coalesce(VALOR_ANTERIOR, '') || "
                             "'>' || coalesce(VALOR_ATUAL, '') || '@' || coalesce(CONTEUDO_CHAVE, ''), ' | ') from "
                             "(select * from GER_LOG_CADASTROS_ITENS order by LOG_CADASTROS, CAMPO)"))
        .toString();
  }
  void Grava(const char *tabela, const char *tipo) {
    ULogAlteracao::GravaLogAlteracao(cds, QString::fromUtf8(tabela), QStringLiteral("1-A1"),
                                     QString::fromUtf8(tipo), -1, -1);
  }

  data::ClientDataSet cds;
};

}  // namespace

TEST_F(LogAlteracao, AlteracaoGravaUmCabecalhoEUmItemPorCampoAlterado) {
  cds.Edit();
  Grava("GER_CUSTO_RENTABILIDADE", "A");  // nothing changed yet
  EXPECT_EQ(Cabecalhos(), 0);
  EXPECT_EQ(Itens(), 0);

  cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Filtro d'óleo"));
  cds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(3.75);
  Grava("GER_CUSTO_RENTABILIDADE", "A");
  ASSERT_EQ(Cabecalhos(), 1);
  EXPECT_EQ(Le(QStringLiteral("select LOG_CADASTROS || '|' || EMPRESA || '|' || REVENDA || '|' || USUARIO || '|' || "
                              "TIPO_ALTERACAO || '|' || TABELA from GER_LOG_CADASTROS"))
                .toString(),
            "1|1|2|7|A|GER_CUSTO_RENTABILIDADE");
  EXPECT_EQ(ItensTexto(), "1:DESCRICAO=Filtro>Filtro d'óleo@1-A1 | 1:VALOR=2,5>3,75@1-A1");
  const double quando = Le(QStringLiteral("select DTA_ALTERACAO from GER_LOG_CADASTROS")).toDouble();
  EXPECT_EQ(std::floor(quando), std::floor(apl.DataProcessamento()));

  // Explicit company and dealership; the next header takes the next number.
  ULogAlteracao::GravaLogAlteracao(cds, QStringLiteral("GER_CUSTO_RENTABILIDADE"), {}, QStringLiteral("A"), 4, 9);
  EXPECT_EQ(Le(QStringLiteral("select EMPRESA || '/' || REVENDA from GER_LOG_CADASTROS where LOG_CADASTROS = 2"))
                .toString(),
            "4/9");
}

// A decimal column's value as the log stores it: every digit of a NUMERIC(18,4) the double holds,
// a half cent of four places, an amount that divides unevenly; a Float column keeps its 15.
TEST(LogAlteracaoTexto, DecimaisComTodosOsDigitos) {
  data::ClientDataSet d;
  d.FieldDefs().Add(QStringLiteral("DECIMAL"), data::FieldType::BCD, 4);
  d.FieldDefs().Add(QStringLiteral("REAL"), data::FieldType::Float);
  d.CreateDataSet();
  const struct {
    const char *decimal, *esperado;
  } casos[] = {{"123456789012,3456", "123456789012,3456"},  // 16 digits
               {"-900719925474,0991", "-900719925474,0991"},  // 16 digits, the last the double holds
               {"0,0050", "0,005"},  // a half cent
               {"15,3", "15,3"},
               {"0", "0"}};
  for (const auto &c : casos) {
    d.Append();
    d.FieldByName(QStringLiteral("DECIMAL")).SetAsString(QString::fromLatin1(c.decimal));
    d.Post();
    const data::Field &f = d.FieldByName(QStringLiteral("DECIMAL"));
    EXPECT_EQ(ULogAlteracao::TextoValor(f, f.Value()), QString::fromLatin1(c.esperado)) << c.decimal;
  }
  EXPECT_EQ(ULogAlteracao::TextoValor(d.FieldByName(QStringLiteral("REAL")), 123456789012.3456),
            QStringLiteral("123456789012,346"));
}

// A NUMERIC(18,4) change as the log stores it: 18 digits and a half cent whole, so a change in
// the last place is logged (through a double, 99999999999999,9999 and ...9998 read the same and
// the change went unlogged).
TEST_F(LogAlteracao, DecimalDeDezoitoDigitosGravadoExato) {
  const struct {
    const char *antes, *depois;
  } casos[] = {
      {"99999999999999,9999", "99999999999999,9998"},    // 18 digits
      {"-12345678901234,5678", "-12345678901234,5679"},  // 18 digits, negative
      {"123456789012,3456", "123456789012,3457"},        // 16 digits
      {"0,0050", "0,0049"},                              // a half cent
      {"15,3", ""},                                      // to null
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.antes);
    Executa(QStringLiteral("delete from GER_LOG_CADASTROS_ITENS"));
    data::ClientDataSet d;
    d.FieldDefs().Add(QStringLiteral("PRECO"), data::FieldType::BCD, 4);
    d.CreateDataSet();
    d.Append();
    d.FieldByName(QStringLiteral("PRECO")).SetAsString(QString::fromLatin1(c.antes));
    d.Post();
    d.MergeChangeLog();
    d.Edit();
    if (*c.depois) d.FieldByName(QStringLiteral("PRECO")).SetAsString(QString::fromLatin1(c.depois));
    else d.FieldByName(QStringLiteral("PRECO")).Clear();
    ULogAlteracao::GravaLogAlteracao(d, QStringLiteral("GER_CUSTO_RENTABILIDADE"), QStringLiteral("1"),
                                     QStringLiteral("A"), -1, -1);
    const QString esperado = QString::fromLatin1(c.antes).replace(QStringLiteral("0,0050"), QStringLiteral("0,005")) +
                             u'>' + QString::fromLatin1(c.depois);
    EXPECT_EQ(Le(QStringLiteral("select list(coalesce(VALOR_ANTERIOR, '') || '>' || coalesce(VALOR_ATUAL, '')) from "
                                "GER_LOG_CADASTROS_ITENS where CAMPO = 'PRECO'"))
                  .toString(),
              esperado);
  }
}

TEST_F(LogAlteracao, InclusaoGravaSoOPrimeiroCampoPreenchido) {
  cds.Append();
  Grava("GER_CUSTO_RENTABILIDADE", "I");  // every field empty: nothing
  EXPECT_EQ(Cabecalhos(), 0);
  cds.FieldByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("B2"));
  cds.FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(3);
  Grava("GER_CUSTO_RENTABILIDADE", "I");
  EXPECT_EQ(ItensTexto(), "1:CODIGO=>B2@1-A1");

  // A service reception logs its department only.
  Grava("OFI_ATENDIMENTO", "I");
  EXPECT_EQ(Le(QStringLiteral("select list(CAMPO || '=' || VALOR_ATUAL) from GER_LOG_CADASTROS_ITENS where "
                              "LOG_CADASTROS = 2"))
                .toString(),
            "DEPARTAMENTO=3");
  cds.FieldByName(QStringLiteral("DEPARTAMENTO")).Clear();
  Grava("OFI_ATENDIMENTO", "I");
  EXPECT_EQ(Cabecalhos(), 2);
}

// Every change of a text is logged; a text longer than the 4000 characters of the log's columns
// is cut to them, and two texts equal in their first 4000 characters are still a change. A
// character the cut would split in two (an emoji at the edge) is left out whole, not stored
// as a broken half.
TEST_F(LogAlteracao, TextosLongosGravadosCortadosNaLarguraDaColuna) {
  const QString a4000(4000, u'a');
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct Caso {
    QString de, para;
    int tamanhoDe, tamanhoPara;
  } casos[] = {
      {QString(400, u'a'), QString(399, u'b'), 400, 399},
      {QString(400, u'a'), QString(401, u'b'), 400, 401},
      {QString(401, u'a'), QString(5, u'b'), 401, 5},
      {QString(4001, u'a'), QString(10, u'b'), 4000, 10},
      {QString(4000, u'a'), QString(4500, u'b'), 4000, 4000},
      {a4000 + u'x', a4000 + u'y', 4000, 4000},
      {QString(3999, u'a') + emoji + u'z', u'b' + QString(3997, u'c') + emoji, 3999, 3999},
  };
  int n = 0;
  for (const Caso &c : casos) {
    cds.Edit();
    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(c.de);
    cds.Post();
    cds.MergeChangeLog();
    cds.Edit();
    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(c.para);
    Grava("GER_CUSTO_RENTABILIDADE", "A");
    cds.Cancel();
    ++n;
    ASSERT_EQ(Itens(), n) << c.de.size() << " -> " << c.para.size();
    EXPECT_EQ(Le(QStringLiteral("select char_length(VALOR_ANTERIOR) || '/' || char_length(VALOR_ATUAL) || '/' || "
                                "substring(VALOR_ANTERIOR from 1 for 1) || substring(VALOR_ATUAL from 1 for 1) "
                                "from GER_LOG_CADASTROS_ITENS where LOG_CADASTROS = %1")
                     .arg(n))
                  .toString(),
              QStringLiteral("%1/%2/a%3").arg(c.tamanhoDe).arg(c.tamanhoPara).arg(c.para.at(0)))
        << c.de.size() << " -> " << c.para.size();
  }
}

// A picture is not text: its change is logged only while it is short, as before; the text
// fields changed with it are logged all the same.
TEST_F(LogAlteracao, BinarioLongoFicaDeFora) {
  data::ClientDataSet fotos;
  fotos.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 20);
  fotos.FieldDefs().Add(QStringLiteral("FOTO"), data::FieldType::Blob);
  fotos.CreateDataSet();
  fotos.AppendRecord({QStringLiteral("a"), QByteArray(10, 'x')});
  fotos.MergeChangeLog();
  fotos.Edit();
  fotos.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("b"));
  fotos.FieldByName(QStringLiteral("FOTO")).SetAsBytes(QByteArray(401, 'y'));
  ULogAlteracao::GravaLogAlteracao(fotos, QStringLiteral("GER_FOTO"), QStringLiteral("1"), QStringLiteral("A"), -1, -1);
  EXPECT_EQ(ItensTexto(), "1:NOME=a>b@1");
}

TEST_F(LogAlteracao, ManipuladoresProntosLeemTabelaEChaveDosAgregados) {
  cds.BeforePost = ULogAlteracao::GravaLogAlteracaoBeforePost;
  cds.AfterDelete = ULogAlteracao::GravaLogAlteracaoAfterDelete;

  // No aggregates: nothing is logged.
  cds.Edit();
  cds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(9);
  cds.Post();
  cds.MergeChangeLog();  // as the module's apply after post does
  EXPECT_EQ(Cabecalhos(), 0);

  cds.AggregateNames = {QStringLiteral("GER_CUSTO_RENTABILIDADE"), QStringLiteral("agrChave CHAVE:CODIGO; EMPRESA:x"),
                        QStringLiteral("outro CHAVE:DEPARTAMENTO;;VALOR:")};
  EXPECT_EQ(ULogAlteracao::ChaveAgregados(cds), "A1-1-10");
  cds.Edit();
  cds.FieldByName(QStringLiteral("CODIGO")).Clear();  // an empty first key value: no leading "-"
  EXPECT_EQ(ULogAlteracao::ChaveAgregados(cds), "1-10");
  cds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(10);
  cds.Post();
  EXPECT_EQ(ItensTexto(), "1:CODIGO=A1>@1-10 | 1:VALOR=9>10@1-10");
  EXPECT_EQ(Le(QStringLiteral("select TIPO_ALTERACAO from GER_LOG_CADASTROS")).toString(), "A");

  cds.Append();
  cds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(2);
  cds.Post();
  cds.MergeChangeLog();
  EXPECT_EQ(Le(QStringLiteral("select TIPO_ALTERACAO from GER_LOG_CADASTROS where LOG_CADASTROS = 2")).toString(),
            "I");

  // A deletion logs the record it removed, with empty new values.
  cds.First();
  cds.Delete();
  EXPECT_EQ(Le(QStringLiteral("select TIPO_ALTERACAO from GER_LOG_CADASTROS where LOG_CADASTROS = 3")).toString(),
            "E");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_CADASTROS_ITENS where LOG_CADASTROS = 3 and "
                              "VALOR_ATUAL is not null and VALOR_ATUAL <> ''"))
                .toInt(),
            0);

  // A key field the dataset lacks stops the post.
  cds.AggregateNames = {QStringLiteral("GER_CUSTO_RENTABILIDADE"), QStringLiteral("k CHAVE:NAO_EXISTE:")};
  cds.First();
  cds.Edit();
  EXPECT_THROW(cds.Post(), data::DataError);
}

// The after-delete handler runs with the cursor already past the deleted record: on the next one,
// on the one before when the last was deleted, on none when it was the only one. The log names
// the record removed, with its values and key, whichever record the cursor stands on; the record
// kept is not reported deleted, and the only record's deletion is not lost from the log.
TEST_F(LogAlteracao, ExclusaoRegistraORegistroRemovido) {
  cds.AppendRecord({2, QStringLiteral("B2"), 20, QStringLiteral("Correia"), 45.9});
  cds.AppendRecord({3, QStringLiteral("C3"), 30, QStringLiteral("Vela"), 15.3});
  cds.MergeChangeLog();
  cds.AggregateNames = {QStringLiteral("GER_CUSTO_RENTABILIDADE"), QStringLiteral("k CHAVE:EMPRESA;CODIGO:")};
  cds.AfterDelete = ULogAlteracao::GravaLogAlteracaoAfterDelete;
  struct {
    int registro;  // from 1, among those left
    bool semLog;   // changes not logged: the row goes at once
    const char *esperado;
  } casos[] = {
      {1, false, "CODIGO=A1>@1-A1 | DEPARTAMENTO=10>@1-A1 | DESCRICAO=Filtro>@1-A1 | EMPRESA=1>@1-A1 | VALOR=2,5>@1-A1"},
      {2, true, "CODIGO=C3>@3-C3 | DEPARTAMENTO=30>@3-C3 | DESCRICAO=Vela>@3-C3 | EMPRESA=3>@3-C3 | VALOR=15,3>@3-C3"},
      {1, false, "CODIGO=B2>@2-B2 | DEPARTAMENTO=20>@2-B2 | DESCRICAO=Correia>@2-B2 | EMPRESA=2>@2-B2 | VALOR=45,9>@2-B2"},
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("delete from GER_LOG_CADASTROS_ITENS"));
    cds.SetLogChanges(!c.semLog);
    cds.SetRecNo(c.registro);
    cds.Delete();
    EXPECT_EQ(Le(QStringLiteral("select list(CAMPO || '=' || coalesce(VALOR_ANTERIOR, '') || '>' || "
                                "coalesce(VALOR_ATUAL, '') || '@' || CONTEUDO_CHAVE, ' | ') from (select * from "
                                "GER_LOG_CADASTROS_ITENS order by CAMPO)"))
                  .toString(),
              c.esperado);
  }
  EXPECT_TRUE(cds.IsEmpty());
  // The handler reads the removed record only while it runs: the fields read as the cursor says again.
  cds.SetLogChanges(true);
  cds.AppendRecord({4, QStringLiteral("D4"), 40, QStringLiteral("Pneu"), 1});
  EXPECT_EQ(ULogAlteracao::ChaveAgregados(cds), "4-D4");
}

TEST_F(LogAlteracao, NumeradorAvancaEReservaNaTransacaoDoChamador) {
  data::Connection &con = dm.SQLConnection;
  EXPECT_EQ(siblings::NextNumber(con, 1, 1, "OFI_PECA_OS", "123", 1), 1);
  EXPECT_EQ(siblings::NextNumber(con, 1, 1, "OFI_PECA_OS", "123", 5), 2);
  EXPECT_EQ(siblings::NextNumber(con, 1, 1, "OFI_PECA_OS", "123", 1), 7);
  EXPECT_EQ(siblings::NextNumber(con, 1, 2, "OFI_PECA_OS", "123", 1), 1);  // per dealership
  con.StartTransaction();
  EXPECT_EQ(siblings::NextNumber(con, 1, 1, "OFI_PECA_OS", "123", 1), 8);
  con.Rollback();
  EXPECT_EQ(siblings::NextNumber(con, 1, 1, "OFI_PECA_OS", "123", 1), 8);
}

TEST_F(LogAlteracao, ItemRecusadoFicaDeForaEOsOutrosSaoGravados) {
  Executa(QStringLiteral("create exception E_LOG 'log recusado'"));
  Executa(QStringLiteral("create trigger T_LOG_ITEM for GER_LOG_CADASTROS_ITENS before insert as begin "
                         "if (new.CAMPO = 'VALOR') then exception E_LOG; end"));
  // A field whose name does not fit CAMPO (100 characters), between two that do: the database
  // refuses its item for a value too long, the trigger the last one.
  const QString longo = QStringLiteral("OBS_") + QString(97, u'X');
  data::ClientDataSet d;
  d.FieldDefs().Add(QStringLiteral("DESCRICAO"), data::FieldType::String, 50);
  d.FieldDefs().Add(longo, data::FieldType::String, 10);
  d.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  d.CreateDataSet();
  d.AppendRecord({QStringLiteral("Filtro"), QStringLiteral("a"), 2.5});
  d.MergeChangeLog();

  struct Caso {
    bool doChamador;  // inside a transaction the caller opened and writes in before and after
  } casos[] = {{false}, {true}};
  int numero = 0;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.doChamador ? "na transação do chamador" : "em transação própria");
    ++numero;
    d.Edit();
    d.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Outro %1").arg(numero));
    d.FieldByName(longo).SetAsString(QStringLiteral("b%1").arg(numero));
    d.FieldByName(QStringLiteral("VALOR")).SetAsFloat(9 + numero);
    if (c.doChamador) {
      ASSERT_TRUE(dm.IniciaTransacao());
      ASSERT_TRUE(dm.ExecutaDML(QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR) values (1, 1)")));
    }
    ULogAlteracao::GravaLogAlteracao(d, QStringLiteral("GER_CUSTO_RENTABILIDADE"), QStringLiteral("1-A1"),
                                     QStringLiteral("A"), -1, -1);
    if (c.doChamador) {
      EXPECT_TRUE(dm.EmTransacao());
      EXPECT_TRUE(dm.ExecutaDML(QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR) values (2, 1)")));
      ASSERT_TRUE(dm.ComitaTransacao());
      EXPECT_EQ(Le(QStringLiteral("select list(MENU, ',') from (select MENU from GER_AGENDAMENTO order by MENU)"))
                    .toString(),
                "1,2");
    }
    EXPECT_FALSE(dm.EmTransacao());
    d.Post();
    d.MergeChangeLog();

    EXPECT_EQ(Cabecalhos(), numero);
    EXPECT_EQ(Le(QStringLiteral("select list(CAMPO || '=' || VALOR_ANTERIOR || '>' || VALOR_ATUAL) from "
                                "GER_LOG_CADASTROS_ITENS where LOG_CADASTROS = %1")
                     .arg(numero))
                  .toString(),
              numero == 1 ? "DESCRICAO=Filtro>Outro 1" : "DESCRICAO=Outro 1>Outro 2");
    // Each refusal has its row in the error log.
    EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO where EMESSAGE containing 'log recusado'")).toInt(),
              numero);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO where EMESSAGE containing 'truncation'")).toInt(),
              numero);
  }
}

TEST_F(LogAlteracao, CabecalhoRecusadoNaoDeixaItens) {
  Executa(QStringLiteral("create exception E_LOG 'log recusado'"));
  Executa(QStringLiteral("create trigger T_LOG_CAB for GER_LOG_CADASTROS before insert as begin exception E_LOG; end"));
  cds.Edit();
  cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Outro"));
  cds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(9);
  // On its own: nothing is written, the caller hears nothing, the error log keeps the reason.
  Grava("GER_CUSTO_RENTABILIDADE", "A");
  EXPECT_EQ(Cabecalhos(), 0);
  EXPECT_EQ(Itens(), 0);
  EXPECT_FALSE(dm.EmTransacao());
  EXPECT_TRUE(dm.GetMensagemErro().contains(QStringLiteral("log recusado"))) << dm.GetMensagemErro().toStdString();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO where EMESSAGE containing 'log recusado'")).toInt(), 1);

  // In the caller's transaction: a header that fails leaves no item behind, and the transaction
  // stays the caller's to end.
  ASSERT_TRUE(dm.IniciaTransacao());
  Grava("GER_CUSTO_RENTABILIDADE", "A");
  EXPECT_TRUE(dm.EmTransacao());
  ASSERT_TRUE(dm.ComitaTransacao());
  EXPECT_EQ(Cabecalhos(), 0);
  EXPECT_EQ(Itens(), 0);

  Executa(QStringLiteral("drop trigger T_LOG_CAB"));
  ASSERT_TRUE(dm.IniciaTransacao());
  Grava("GER_CUSTO_RENTABILIDADE", "A");
  EXPECT_EQ(Itens(), 0);  // not before the caller commits
  ASSERT_TRUE(dm.ComitaTransacao());
  EXPECT_EQ(Cabecalhos(), 1);
  EXPECT_EQ(Itens(), 2);
}
