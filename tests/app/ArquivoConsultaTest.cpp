// The query file's unit on its own: line breaks, header rules the form's test does not reach, the
// refused words and the date text each database kind gets.
#include <gtest/gtest.h>

#include "app/ArquivoConsulta.h"
#include "platform/runtime/DateTime.h"

namespace {

using namespace ArquivoConsulta;

TEST(ArquivoConsulta, LinhasDoArquivo) {
  EXPECT_EQ(SeparaLinhas("\xEF\xBB\xBF[USA_DATA]=S\r\nselect\n1\rfrom X\r\n"),
            QStringList({"[USA_DATA]=S", "select", "1", "from X"}));
  EXPECT_EQ(SeparaLinhas("select 1\r\n\r\nfrom X"), QStringList({"select 1", "", "from X"}));
  EXPECT_EQ(SeparaLinhas("select '\xc3\xa1'"), QStringList({QString::fromUtf8("select '\xc3\xa1'")}));
  // Saved in the Windows code page: the accents and the euro sign are what the user typed.
  EXPECT_EQ(SeparaLinhas("[ALIAS_DATA]= (emiss\xe3o)\r\nselect 'A\xe7\xe3o' -- \x80 100"),
            QStringList({QString::fromUtf8("[ALIAS_DATA]= (emiss\xc3\xa3o)"),
                         QString::fromUtf8("select 'A\xc3\xa7\xc3\xa3o' -- \xe2\x82\xac 100")}));
  // A file that holds both (a line added in another editor): each line is read as it was saved,
  // so a UTF-8 literal still finds its rows when a comment elsewhere is in the code page.
  EXPECT_EQ(SeparaLinhas("-- rela\xe7\xe3o\r\nselect 1 from X where NOME = 'Jo\xc3\xa3o'\n-- \x80 100\rfrom Y"),
            QStringList({QString::fromUtf8("-- rela\xc3\xa7\xc3\xa3o"),
                         QString::fromUtf8("select 1 from X where NOME = 'Jo\xc3\xa3o'"),
                         QString::fromUtf8("-- \xe2\x82\xac 100"), "from Y"}));
  // With the UTF-8 mark the file is UTF-8, a stray byte included.
  EXPECT_EQ(SeparaLinhas("\xEF\xBB\xBFselect '\xc3\xa1\xe1'"),
            QStringList({QString::fromUtf8("select '\xc3\xa1\xef\xbf\xbd'")}));
  QStringList linhas{"antes"};
  EXPECT_FALSE(LeArquivo(QStringLiteral("/nao/existe.sql"), linhas));
  EXPECT_FALSE(LeArquivo(QStringLiteral("/tmp"), linhas)) << "a folder is not a query file";
  EXPECT_EQ(linhas, QStringList({"antes"}));
}

TEST(ArquivoConsulta, Cabecalho) {
  struct Caso {
    QStringList linhas;
    TCabecalho esperado;
  };
  const TCabecalho anterior{"ANT", "N", "(anterior)", 7};
  const Caso casos[] = {
      // Two keys on one line both take the text after its first "=".
      {{"[USA_DATA][ALIAS_DATA]=Sim, por emissão", "select 1"}, {"ANT", "S", "Sim, por emissão", 1}},
      // No "=": the value is the line's own first characters.
      {{"[ALIAS_EMP_REV] sem igual", "select 1"}, {"[ALIAS_EMP_REV] sem ", "N", "(anterior)", 1}},
      // A header line with no known key is ignored; an empty line starts the SQL.
      {{"[OUTRA]=X", "[USA_DATA]=S", "", "[ALIAS_DATA]=Y"}, {"ANT", "S", "(anterior)", 2}},
      // Only header lines: the SQL line index keeps its value.
      {{"[USA_DATA]=S"}, {"ANT", "S", "(anterior)", 7}},
      {{"select 1", "[USA_DATA]=S"}, {"ANT", "N", "(anterior)", 0}},
      {{"[ALIAS_DATA]=" + QString(40, 'x'), "select 1"}, {"ANT", "N", QString(30, 'x'), 1}},
  };
  for (const Caso &c : casos) {
    TCabecalho lido = anterior;
    LeCabecalho(c.linhas, lido);
    const std::string onde = c.linhas.join(" | ").toStdString();
    EXPECT_EQ(lido.AliasEmpRev, c.esperado.AliasEmpRev) << onde;
    EXPECT_EQ(lido.UsaData, c.esperado.UsaData) << onde;
    EXPECT_EQ(lido.AliasData, c.esperado.AliasData) << onde;
    EXPECT_EQ(lido.LinhaComando, c.esperado.LinhaComando) << onde;
  }
  EXPECT_EQ(ComandoSQL({"[USA_DATA]=S", "select 1", "from X"}, 1), "select 1\r\nfrom X\r\n");
}

TEST(ArquivoConsulta, PalavrasRecusadas) {
  for (const char *linha : {"select DT_UPDATE from X", "-- deleted", "[ALIAS_DATA]=Insert"})
    EXPECT_TRUE(ComandoRecusado({"select 1", QString::fromUtf8(linha)})) << linha;
  EXPECT_FALSE(ComandoRecusado({"select UPD, DEL, INS from X"}));
}

// The file check reads the statement as the engine of the installation's database kind reads it:
// a quote inside a q-literal or a bracketed name is text, and what follows it is code.
TEST(ArquivoConsulta, UmaSoConsultaLidaComoOBancoLe) {
  const struct {
    const char *banco;
    const char *sql;
    bool aceito;
  } casos[] = {
      {"INTERBASE", "select 1 as A from RDB$DATABASE where q'{'}' <> 'x' and 1=1", true},
      {"INTERBASE", "select q'!;'!' as A from RDB$DATABASE", true},
      {"INTERBASE", "select q'{'}' as A from RDB$DATABASE; select 2 from RDB$DATABASE where 'x' = 'x'", false},
      {"SQLSERVER", "select [a'b] from T; delete from T where 'x' = 'x' --'", false},
      {"SQLSERVER", "select [a;b] from T", true},
      {"ORACLE", "select q'[it's]' from DUAL; drop table T --'", false},
  };
  for (const auto &c : casos)
    EXPECT_EQ(UmaSoConsulta({"[USA_DATA]=N", QString::fromUtf8(c.sql)}, 0, QLatin1String(c.banco)), c.aceito)
        << c.banco << ": " << c.sql;
}

// Firebird reads 'dd/mm/yyyy' month first: there the day goes as dd.mm.yyyy.
TEST(ArquivoConsulta, DatasPorTipoDeBanco) {
  const double d = runtime::EncodeDate(2026, 1, 13);
  const QString sql = QStringLiteral("where D between '#data_ini' and '#DATA_FIM' and (#Empresa/Revenda)");
  EXPECT_EQ(PreencheMarcadores(sql, "(M.EMPRESA = 1)", d, 0, "INTERBASE"),
            "where D between '13.01.2026' and '30.12.1899' and (((M.EMPRESA = 1)))");
  for (const char *tipo : {"ORACLE", "SQLSERVER", "DB2"})
    EXPECT_EQ(PreencheMarcadores(sql, "C", d, d + 1, tipo), "where D between '13/01/2026' and '14/01/2026' and ((C))") << tipo;
}

}  // namespace

namespace ArquivoConsulta {
namespace {

// The length counted is the length of the text filled, whatever the placeholders' case, number
// and place (in a literal, a comment, a quoted name, glued to a name), and a date's placeholder
// brought in by the condition's alias is counted where it is filled.
TEST(ArquivoConsulta, TamanhoPreenchidoEODoTextoPreenchido) {
  const double d = runtime::EncodeDate(2026, 1, 13);
  const QString varias = QStringLiteral("(A.EMPRESA = 1 and A.REVENDA = 1) or (A.EMPRESA = 2 and A.REVENDA = 1)");
  const struct {
    const char *sql;
    QString condicao;
  } casos[] = {
      {"select 1 from T", varias},
      {"where #EMPRESA/REVENDA and D >= '#DATA_INI'", varias},
      {"/* #empresa/revenda */ '#Empresa/Revenda' \"#EMPRESA/REVENDA\" X#EMPRESA/REVENDAY -- #data_fim", varias},
      {"#EMPRESA/REVENDA#EMPRESA/REVENDA#DATA_INI#DATA_FIM#data_ini", QStringLiteral("#DATA_INI.EMPRESA = 1")},
      {"#EMPRESA/REVENDA", QString()},
  };
  for (const auto &c : casos)
    for (const char *tipo : {"INTERBASE", "ORACLE"}) {
      const QString sql = QString::fromUtf8(c.sql);
      EXPECT_EQ(TamanhoPreenchido(sql, c.condicao, d, 0, tipo), PreencheMarcadores(sql, c.condicao, d, 0, tipo).size())
          << tipo << ": " << c.sql;
    }
  const QString muitas = QStringLiteral("select 1 from T where ") + QStringLiteral("#EMPRESA/REVENDA or ").repeated(50000) +
                         QStringLiteral("1 = 0");
  EXPECT_EQ(TamanhoPreenchido(muitas, varias, d, d, "INTERBASE"), PreencheMarcadores(muitas, varias, d, d, "INTERBASE").size());
}

}  // namespace
}  // namespace ArquivoConsulta
