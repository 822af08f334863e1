#include "common/zynutils/SqlBuilders.h"

#include <gtest/gtest.h>

#include <QDate>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/zynutils/QDUtils01.h"
#include "platform/runtime/DateTime.h"

using namespace ZynUtils;

namespace {

struct CasoInLista {
  const char *lista;
  int tamanho;
  bool aspas;
  const char *esperado;
};

TEST(MontaSQLInListas, TextoExatoPorCaso) {
  const CasoInLista casos[] = {
      {"1,2,3", 2, false, "( (X in (1, 2)) \nor (X in (3))  )"},
      {"7", 900, false, "(  (X = 7)  )"},
      {"1,2", 2, false, "(  (X in (1, 2))  )"},
      {"1,2,3,4,5", 2, false, "( (X in (1, 2)) \nor (X in (3, 4)) \nor (X in (5))  )"},
      {"a, b", 900, true, "(  (X in ('a', 'b'))  )"},
      {"o'brien", 900, true, "(  (X = 'obrien')  )"},
      {"'A','B''C'", 900, false, "(  (X in ('A', 'B''C'))  )"},
      {"-1, 2.5", 900, false, "(  (X in (-1,  2.5))  )"},
      {"", 900, false, ""},
  };
  for (const auto &c : casos)
    EXPECT_EQ(MontaSQLInListas("X", c.lista, c.tamanho, c.aspas), QString(c.esperado)) << c.lista;
}

TEST(MontaSQLInListas, OperadorNegadoJuntaGruposComAnd) {
  EXPECT_EQ(MontaSQLInListasOperador("X", "1,2,3", "not in", false, 2),
            "( (X not in (1, 2)) \nand (X not in (3))  )");
  EXPECT_EQ(MontaSQLInListasOperador("X", "1,2,3", "in", false, 2),
            "( (X in (1, 2)) \nor (X in (3))  )");
  EXPECT_EQ(MontaSQLInListasOperador("MARCA", "fiat", "in", true, 995), "(  (MARCA in ('fiat'))  )");
}

TEST(MontaSQLInListas, ItemQueNaoELiteralNuncaViraSQL) {
  for (const char *lista : {"1,2) or (1=1", "1,,2", "abc", "1;drop table x", "'a'b'", "1,"})
    EXPECT_THROW(MontaSQLInListas("X", lista, 900, false), ESQLValorInvalido) << lista;
}

TEST(MontaSQLEmpresaRevenda, TresOpcoes) {
  struct {
    const char *lista;
    int opcao;
    const char *esperado;
  } casos[] = {
      {"", 0, "(E = 0 and R = 0)"},
      {"  ", 2, "(E = 0 and R = 0)"},
      {"1.1, 1.2, 2.5", 0, "(E = 1 and R = 1) or (E =  1 and R = 2) or (E =  2 and R = 5)"},
      {"1.1,1.2,1.1", 1, "E in (1,1,1)"},
      {"1.1, 1.2, 2.5", 2, "((E = 1 and R in (1,2)) or (E =  2 and R in (5)))"},
      {"1.1", 2, "(E = 1 and R = 1)"},
      {"1.'A'", 0, "(E = 1 and R = 'A')"},
      {"5,.3", 0, "(E = -1 and R = 5) or (E = -1 and R = 3)"},
  };
  for (const auto &c : casos)
    EXPECT_EQ(MontaSQLEmpresaRevenda(c.lista, "E", "R", c.opcao), QString(c.esperado)) << c.lista;
}

TEST(MontaSQLEmpresaRevenda, GrupoFechaA900Revendas) {
  QStringList itens;
  for (int r = 1; r <= 901; ++r) itens << QStringLiteral("1.%1").arg(r);
  const QString sql = MontaSQLEmpresaRevenda(itens.join(','), "E", "R", 2);
  EXPECT_TRUE(sql.contains(",900)) or (E = 1 and R in (901)))")) << qPrintable(sql.right(60));
  EXPECT_EQ(sql.count(" in ("), 2);
}

TEST(MontaSQLEmpresaRevenda, ParInvalidoNuncaViraSQL) {
  for (const char *lista : {"1.1 or 1=1", "1 or 1=1.2", "x.1"})
    EXPECT_THROW(MontaSQLEmpresaRevenda(lista, "E", "R", 0), ESQLValorInvalido) << lista;
}

TEST(MontaSQLChaves, UmGrupoPorChave) {
  EXPECT_EQ(MontaSQLChaves({"F1", "F2"}, "1.2, 3.4"), "((F1 = 1 and F2 = 2 ) or ( F1 = 3 and F2 = 4))");
  EXPECT_EQ(MontaSQLChaves({"F1", "F2"}, "1.2"), "((F1 = 1 and F2 = 2))");
  EXPECT_EQ(MontaSQLChaves({"F1"}, "\"7\" 8"), "((F1 = 7 ) or ( F1 = 8))");
  EXPECT_THROW(MontaSQLChaves({"F1", "F2"}, "1.x"), ESQLValorInvalido);
  EXPECT_THROW(MontaSQLChaves({"F1"}, ""), ESQLValorInvalido);
}

TEST(MontaSQLChaveComposta, ComEsemFormatos) {
  struct {
    const char *lista, *campos, *formato, *esperado;
  } casos[] = {
      {"1;2,3;4", "A;B", "N;S", "(A = 1 and B = '2' or A = 3 and B = '4')"},
      {"1;o'k", "A;\"B\"", "N;S", "(A = 1 and B = 'ok')"},
      {"1;;2", "A;B;C", "N;N;N", "(A = 1 and B = -1 and C = 2)"},
      {"1;2;3", "A;B;C", "", "(A = 1 and B = 2 and C = 3)"},
      {"1;x", "A;\"B\";C", "", "(A = 1 and B = 'x' and C = -1)"},
      {"1;'x'y", "A;B;C", "", "(A = 1 and B = 'xy' and C = -1)"},
      {"1;2, 1;3, 2;4", "A;B", "", "(A = 1 and B in (2,3) or A = 2 and B in (4))"},
      {"1;2;9", "A;B", "", "(A = 1 and B in (2;9))"},
  };
  for (const auto &c : casos) {
    if (QString(c.esperado).contains("2;9")) {
      EXPECT_THROW(MontaSQLChaveComposta(c.lista, c.campos, ";", ",", c.formato),
                   ESQLValorInvalido);
      continue;
    }
    EXPECT_EQ(MontaSQLChaveComposta(c.lista, c.campos, ";", ",", c.formato), QString(c.esperado))
        << c.lista;
  }
}

TEST(MontaSQLChaveComposta, ListaDoSegundoCampoFechaA951Valores) {
  QStringList registros;
  for (int i = 1; i <= 952; ++i) registros << QStringLiteral("1;%1").arg(i);
  const QString sql = MontaSQLChaveComposta(registros.join(','), "A;B", ";", ",", "");
  EXPECT_TRUE(sql.endsWith(",951) or A = 1 and B in (952))")) << qPrintable(sql.right(60));
}

TEST(MontaSQLChaveComposta, ValorSemAspasQueNaoENumeroERecusado) {
  EXPECT_THROW(MontaSQLChaveComposta("1;2 or 1=1", "A;B", ";", ",", "N;N"), ESQLValorInvalido);
  EXPECT_THROW(MontaSQLChaveComposta("x;2", "A;B;C", ";", ",", ""), ESQLValorInvalido);
}

}  // namespace

namespace {

using uClassesCompartilhadas::TInsert;

TEST(MontaSQLInsert, ValoresPorTipo) {
  const TDateTime comHora = runtime::EncodeDateTime(2020, 12, 31, 23, 30, 0);
  const TDateTime semHora = runtime::EncodeDate(2021, 1, 2);
  TInsert ins("GER_LOG", "ORACLE");
  ins.AddCampo("A", "O'Brien");
  ins.AddCampo("B", "");
  ins.AddCampo("C", 5);
  ins.AddCampo("D", 1234.5);
  ins.AddCampoData("E", comHora);
  ins.AddCampoData("F", semHora);
  ins.AddCampo("G", -0.25);
  EXPECT_EQ(MontaSQLInsert(ins),
            "INSERT INTO GER_LOG(A, B, C, D, E, F, G)VALUES('O''Brien',null,5,1234.5," +
                DataHoraPSql("ORACLE", comHora) + "," + DataPSql("ORACLE", semHora) + ",-0.25)");
  EXPECT_EQ(MontaSQLInsert(TInsert("T", "SQLSERVER")), "INSERT INTO T()VALUES()");

  TInsert infinito("T", "ORACLE");
  infinito.AddCampo("X", std::numeric_limits<double>::infinity());
  EXPECT_THROW(MontaSQLInsert(infinito), ESQLValorInvalido);
}

TEST(MontaSQLInsert, CamposDeValoresVariantes) {
  TInsert ins("T", "INTERBASE");
  ins.AddCampo("NULO", QVariant());
  ins.AddCampo("ID", QVariant(45.0));  // a whole number read from JSON: an integer field
  // Numbers with decimals (prices read from JSON) keep them: a floating field, never rounded.
  ins.AddCampo("PRECO", QVariant(45.90));
  ins.AddCampo("PARCELA", QVariant(45.90 / 3));
  ins.AddCampo("MEIO", QVariant(2.5));
  ins.AddCampo("TEXTO", QVariant(QString("x")));
  ins.AddCampo("INT64", QVariant(qlonglong(7)));  // a type the statement does not take
  ins.AddCampo("DATA", QVariant(QDate(2020, 5, 17)));
  std::vector<std::string> tipos;
  for (const auto &c : ins.GetCampos()) tipos.push_back(c.Tipo.toStdString());
  EXPECT_EQ(tipos, (std::vector<std::string>{"S", "I", "F", "F", "F", "S", "D"}));
  EXPECT_EQ(MontaSQLInsert(ins),
            "INSERT INTO T(NULO, ID, PRECO, PARCELA, MEIO, TEXTO, DATA)VALUES(null,45,45.9,15.3,2.5,'x'," +
                DataPSql("INTERBASE", runtime::EncodeDate(2020, 5, 17)) + ")");
  EXPECT_THROW(ins.AddCampo("GRANDE", QVariant(1e12)), runtime::EConvertError);
  EXPECT_THROW(ins.AddCampo("NAN", QVariant(std::numeric_limits<double>::quiet_NaN())), runtime::EConvertError);
}

TEST(FormataValorSQL, UmValorDaListaVALUES) {
  struct {
    const char *valor, *tipo, *esperado;
  } casos[] = {
      {"", "A", "NULL,"},          {"", "Z", "NULL,"},         {"O'Brien", "A", "'OBrien',"},
      {"1.234,56", "F", "1234.56,"}, {"12", "N", "12,"},         {"-3.5", "Numero", "-3.5,"},
      {"x", "Z", ""},               {"x", "", ""},
  };
  for (const auto &c : casos)
    EXPECT_EQ(FormataValorSQL(c.valor, c.tipo, "ORACLE"), QString(c.esperado)) << c.valor << c.tipo;
  EXPECT_EQ(FormataValorSQL("31/12/2020", "D", "SQLSERVER"),
            DataPSql("SQLSERVER", runtime::EncodeDate(2020, 12, 31)) + ",");
  EXPECT_THROW(FormataValorSQL("12 or 1=1", "N", "ORACLE"), ESQLValorInvalido);
  EXPECT_THROW(FormataValorSQL("1,2,3", "F", "ORACLE"), ESQLValorInvalido);
  EXPECT_THROW(FormataValorSQL("31/02/2020", "D", "ORACLE"), runtime::EConvertError);
}

// Lists, numbers and dates that screens hand to the statement builders.
TEST(ValoresParaSQL, ListasNumerosEDatas) {
  for (const char *boa : {"1", " 1, 2 ,3 ", "'A','B'", "'O''B', 'x,y'", "-1.5,'a'"})
    EXPECT_EQ(ListaLiteraisSQL(QString::fromUtf8(boa)), QString::fromUtf8(boa)) << boa;
  for (const char *ruim : {"", " ", "1,", ",1", "1;drop table T", "'a", "a", "1 2", "'a' or 1=1", "(1)", "1,,2"})
    EXPECT_THROW(ListaLiteraisSQL(QString::fromUtf8(ruim)), ESQLValorInvalido) << ruim;
  EXPECT_THROW(ListaLiteraisSQL(QStringLiteral("1,") + QChar(0)), ESQLValorInvalido);

  for (const char *bom : {"12", " 5 ", "-1.5"}) EXPECT_EQ(NumeroSQL(QString::fromUtf8(bom)), QString::fromUtf8(bom));
  for (const char *ruim : {"", "1a", "1,5", "5 or 1=1", "1 2"})
    EXPECT_THROW(NumeroSQL(QString::fromUtf8(ruim)), ESQLValorInvalido) << ruim;

  // Every form the date builders write, for each database kind, reads back.
  const TDateTime dia = runtime::EncodeDate(2025, 6, 2);
  QStringList formas{"02/06/2025", "'02/06/2025'", "'2025-06-02'", "date '2025-06-02'",
                     "CAST('2025-06-02' AS TIMESTAMP)"};
  for (const char *banco : {"ORACLE", "SQLSERVER", "INTERBASE", "DB2"}) formas << DataPSql(banco, dia);
  for (const QString &f : formas) {
    TDateTime lida = 0;
    EXPECT_TRUE(LeDataSQL(f, lida)) << f.toStdString();
    EXPECT_EQ(lida, dia) << f.toStdString();
  }
  EXPECT_THROW(DataLiteralSQL(QStringLiteral("02/06/2025")), ESQLValorInvalido);  // no literal as it stands
  EXPECT_EQ(DataLiteralSQL(DataPSql("ORACLE", dia)), DataPSql("ORACLE", dia));
  for (const char *ruim : {"2025/06/02", "'02/06/2025' or 1=1", "CAST('2025-02-30' AS DATE)", "", "0"}) {
    TDateTime lida = 7;
    EXPECT_FALSE(LeDataSQL(QString::fromUtf8(ruim), lida)) << ruim;
    EXPECT_EQ(lida, 7);
    EXPECT_THROW(DataLiteralSQL(QString::fromUtf8(ruim)), ESQLValorInvalido) << ruim;
  }
}

}  // namespace

// A NUL character would end the statement early for some client libraries, hiding what follows
// it: no builder lets one through, quoted or not.
TEST(SqlBuilders, CaractereNuloNuncaEntraNoComando) {
  const QString nulo = QStringLiteral("a") + QChar(0) + QStringLiteral(" or 1=1");
  TInsert ins("T", "ORACLE");
  ins.AddCampo("A", nulo);
  const std::function<void()> chamadas[] = {
      [&] { MontaSQLInListas("X", nulo, 900, true); },
      [&] { MontaSQLInListasOperador("X", "1," + nulo, "not in", true, 900); },
      [&] { MontaSQLEmpresaRevenda("1." + nulo, "E", "R", 0); },
      [&] { MontaSQLChaves({"F1"}, nulo); },
      [&] { MontaSQLChaveComposta(nulo, "\"A\"", ";", ",", ""); },
      [&] { FormataValorSQL(nulo, "A", "ORACLE"); },
      [&] { MontaSQLInsert(ins); },
  };
  for (size_t i = 0; i < std::size(chamadas); ++i) EXPECT_THROW(chamadas[i](), ESQLValorInvalido) << i;
}

TEST(FloatSQL, PontoSemAgrupamentoNemExpoente) {
  struct Caso {
    double valor;
    const char *texto;
  } casos[] = {{0, "0"},           {-0.0, "0"},         {1234567.5, "1234567.5"}, {0.1, "0.1"},
               {-2.6, "-2.6"},     {0.00001, "0.00001"}, {1e16, "10000000000000000"}, {0.01, "0.01"}};
  for (const Caso &c : casos) EXPECT_EQ(FloatSQL(c.valor), QString::fromLatin1(c.texto)) << c.valor;
  EXPECT_THROW(FloatSQL(std::numeric_limits<double>::quiet_NaN()), ESQLValorInvalido);
  EXPECT_THROW(FloatSQL(std::numeric_limits<double>::infinity()), ESQLValorInvalido);
  EXPECT_THROW(FloatSQL(std::numeric_limits<double>::infinity(), 2), ESQLValorInvalido);
}

// Computed values: the decimal they stand for, never the double's binary tail, which the server
// would read as an exact number of 15 or 16 decimals and overflow on the first product. With a
// scale, halves go away from zero as typed (1.005 is a half, though the double lies below it).
TEST(FloatSQL, QuocientesSemRaboBinarioEEscala) {
  struct Caso {
    double valor;
    int casas;  // -1: no scale
    const char *texto;
  } casos[] = {
      {45.90 / 3, -1, "15.3"},
      {100.0 / 3, -1, "33.3333333333333"},
      {0.1 + 0.2, -1, "0.3"},
      {1e7 / 7, -1, "1428571.42857143"},
      {-45.90 / 3, -1, "-15.3"},
      {123456789012345.0, -1, "123456789012345"},
      {45.90 / 3, 4, "15.3"},
      {100.0 / 3, 4, "33.3333"},
      {200.0 / 3, 4, "66.6667"},
      {0.1 + 0.2, 2, "0.3"},
      {1e7 / 7, 4, "1428571.4286"},
      {1e7 / 7, 0, "1428571"},
      {1.005, 2, "1.01"},
      {-1.005, 2, "-1.01"},
      {2.675, 2, "2.68"},
      {0.994999, 2, "0.99"},
      {0.995, 2, "1"},
      {99.995, 2, "100"},
      {9.5, 0, "10"},
      {0.004, 2, "0"},
      {-0.004, 2, "0"},
      {0.005, 2, "0.01"},
      {0.0004, 2, "0"},
      {120, 2, "120"},
      {1000, 0, "1000"},
      {0, 4, "0"},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(c.casas < 0 ? FloatSQL(c.valor) : FloatSQL(c.valor, c.casas), QString::fromLatin1(c.texto))
        << c.valor << " " << c.casas;
}

// A selection of constants gets one row on each kind; the rewriter adapts neither table, so the
// text of each kind is what goes.
TEST(DeUmaLinhaSQL, FromDeCadaBanco) {
  const struct {
    const char *banco, *esperado;
  } casos[] = {{"INTERBASE", " from RDB$DATABASE"}, {"ORACLE", " from DUAL"}, {" oracle ", " from DUAL"},
               {"SQLSERVER", ""}, {"sqlserver", ""}};
  for (const auto &c : casos) EXPECT_EQ(DeUmaLinhaSQL(QString::fromLatin1(c.banco)), c.esperado) << c.banco;
}
