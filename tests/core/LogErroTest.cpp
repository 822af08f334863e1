// The error log: the INSERT of the general functions module, and the error dialog that writes its
// row through the log dataset and is shown even when the database refuses the row.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "core/conexao/ModuloDados.h"
#include "core/formularios/frmMsgErro.h"
#include "core/logs/LogErro.h"
#include "common/zynutils/QDUtils01.h"
#include "tests/core/ConexaoFixture.h"

using runtime::EncodeDateTime;

namespace {

// The general data module's log dataset, as its pair declares it.
class TdmLogServer : public TModuloServidor {
 public:
  TdmLogServer() {
    // The provider feeds from a dataset on GER_LOG_ERRO itself, so a row that the client dataset
    // applies goes back to the table the tests read.
    CriaProvider(QStringLiteral("dspLogErro"),
                 CriaSQLDataSet(QStringLiteral("sdsLogErro"),
                                QStringLiteral("select * from GER_LOG_ERRO where USUARIO is not null")));
  }
};

// The client half of the pair. It holds no connection of its own: the fixture installs
// TdmLogServer beneath it before a test uses cdsLogErro.
class TdmLog : public TModuloCliente {
 public:
  TdmLog() : cdsLogErro(CriaClientDataSet(QStringLiteral("cdsLogErro"))) {
    UModuloDados::InstalaEventosPadrao(cdsLogErro);
  }
  // Bound once in the constructor to the dataset made there, so it must not be used after the
  // module is gone.
  data::ClientDataSet &cdsLogErro;
};

class LogErro : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    // The server half works over dm.SQLConnection, the same connection the outage test closes and
    // redirects; that is how the dialog's write is made to fail there.
    modulo.InstalaServidor(std::make_unique<TdmLogServer>(), dm.SQLConnection);
    // The file for rows the database refuses goes to the temporary folder, so a test reads only
    // its own failures and the file goes away with the fixture.
    UMsgErro::DefineArquivoFalhaLog(pasta.filePath(QStringLiteral("LogErro.txt")));
  }
  void TearDown() override {
    // The path is kept outside the fixture and would outlive it; it is replaced before the folder
    // is deleted with the fixture.
    UMsgErro::DefineArquivoFalhaLog({});
    ConexaoBanco::TearDown();
  }
  // Counts the whole table, with no filter, so a test that expects 1 relies on starting with no
  // rows.
  int Linhas() { return Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt(); }
  // Joins the row into one text so that a single comparison covers eight columns. In SQL, joining
  // with a null gives null, hence the coalesce: a null shows as the word null, an empty text as
  // nothing between two bars. There is no filter, so call it only when the table has one row.
  QString Linha() {
    return Le(QStringLiteral("select coalesce(USUARIO, 'null') || '|' || coalesce(FORMULARIO, 'null') || '|' || "
                             "coalesce(EMESSAGE, 'null') || '|' || coalesce(SQL, 'null') || '|' || "
                             "coalesce(MENSAGEM, 'null') || '|' || coalesce(EMPRESA, 'null') || '|' || "
                             "coalesce(REVENDA, 'null') || '|' || QUOR_DMS from GER_LOG_ERRO"))
        .toString();
  }

  QTemporaryDir pasta;
  TdmLog modulo;
};

}  // namespace

TEST(ValoresLogErro, NulosECodigos) {
  // Fills the parameters of the real INSERT text without running it, so these cases need no
  // database. The same text goes to all four text columns, which lets one case check them
  // together.
  const auto Valores = [](const QString &texto, int empresa, int revenda) {
    data::Params p;
    p.ParseSql(ULogErro::kComandoLogErro);
    ULogErro::ValoresLogErro(p, 7, texto, texto, texto, texto, empresa, revenda, "N", 46085.5);
    return p;
  };
  // Blank text counts as no text and becomes null, but trimming only decides that: " a " is kept
  // with both its spaces.
  struct Caso {
    const char *texto;
    bool nulo;
  } textos[] = {{"", true}, {"   ", true}, {" a ", false}, {"d'Ávila", false}};
  for (const Caso &c : textos) {
    SCOPED_TRACE(c.texto);
    const data::Params p = Valores(QString::fromUtf8(c.texto), 1, 1);
    for (const char *coluna : {"FORMULARIO", "EMESSAGE", "SQL", "MENSAGEM"}) {
      EXPECT_EQ(p.ParamByName(QLatin1String(coluna)).IsNull(), c.nulo) << coluna;
      if (!c.nulo) EXPECT_EQ(p.ParamByName(QLatin1String(coluna)).AsString(), QString::fromUtf8(c.texto));
    }
  }
  // The two codes stand or fall together: unless both are positive, both are null. So 5/0 loses
  // the valid 5 as well, while 12/4 is kept.
  struct Codigos {
    int empresa, revenda;
    bool nulos;
  } codigos[] = {{5, 0, true}, {0, 3, true}, {-1, 1, true}, {1, 1, false}, {12, 4, false}};
  for (const Codigos &c : codigos) {
    const data::Params p = Valores("x", c.empresa, c.revenda);
    EXPECT_EQ(p.ParamByName("EMPRESA").IsNull(), c.nulos) << c.empresa << "/" << c.revenda;
    EXPECT_EQ(p.ParamByName("REVENDA").IsNull(), c.nulos) << c.empresa << "/" << c.revenda;
    if (!c.nulos) EXPECT_EQ(p.ParamByName("REVENDA").AsInteger(), c.revenda);
  }
  const data::Params p = Valores("x", 1, 1);
  EXPECT_EQ(p.ParamByName("USUARIO").AsInteger(), 7);
  // A half is exact in binary, so plain equality is enough here.
  EXPECT_EQ(p.ParamByName("DTA_ERRO").AsFloat(), 46085.5);
  EXPECT_EQ(p.ParamByName("QUOR_DMS").AsString(), "N");
}

TEST(ValoresLogErro, ComandoLongoGuardaCabecaECauda) {
  const qsizetype inteiro = ULogErro::kCabecaSQL + ULogErro::kCaudaSQL;
  // Exactly head plus tail characters is still within the limit and comes back unchanged. The
  // different last letter would expose a tail cut short by one.
  const QString noLimite = QString(inteiro - 1, u'a') + u'z';
  EXPECT_EQ(ULogErro::TrechoSQL(noLimite), noLimite);
  // 7 characters, 229000 and 9 more make the 229016 that the marker must report; what it calls
  // omitted is that total less the head and the tail.
  const QString longo = QStringLiteral("select ") + QString(229000, u'x') + QStringLiteral(" from FIM");
  const QString trecho = ULogErro::TrechoSQL(longo);
  EXPECT_TRUE(trecho.startsWith(longo.left(ULogErro::kCabecaSQL)));
  EXPECT_TRUE(trecho.endsWith(longo.right(ULogErro::kCaudaSQL)));
  EXPECT_TRUE(trecho.contains(QStringLiteral("[... %1 caracteres omitidos; o comando tem 229016 caracteres ...]")
                                  .arg(229016 - inteiro)));
  // Leaves fewer than 100 characters for the marker, so the stored text stays bounded however long
  // the statement is.
  EXPECT_LT(trecho.size(), inteiro + 100);
}

TEST_F(LogErro, GravaLogErroEscreveUmaLinhaComNulos) {
  // The empty SQL text and the pair 5/0 must reach the table as nulls, which ties the parameter
  // rules above to the row really written.
  EXPECT_TRUE(ULogErro::GravaLogErro(7, "udmGeral", "O'Brien falhou", "", "Versão do aplicativo web", 5, 0, "N"));
  ASSERT_EQ(Linhas(), 1);
  EXPECT_EQ(Linha(), "7|udmGeral|O'Brien falhou|null|Versão do aplicativo web|null|null|N");
  const double dta = Le(QStringLiteral("select DTA_ERRO from GER_LOG_ERRO")).toDouble();
  // The whole part of the value is the day. Only that is compared, since the clock moves between
  // the insert and this read.
  EXPECT_EQ(std::floor(dta), std::floor(apl.DataProcessamento()));
}

// The database out of reach (the server down or the connection lost): the row's time, which is
// the server's, cannot be read either. Nothing is written and the caller is told so, as for an
// insert that fails, instead of the read's failure escaping to the caller of the log.
TEST_F(LogErro, BancoForaDoArNaoGravaERespondeFalso) {
  // Closed before its parameters change, so the next use has to open it again and meets the
  // missing file.
  dm.SQLConnection.Close();
  dm.SQLConnection.DriverParams.replaceInStrings(QRegularExpression(QStringLiteral("^Database=.*$"),
                                                                    QRegularExpression::CaseInsensitiveOption),
                                                 QStringLiteral("Database=/nao/existe.fdb"));
  // Starts as true so that the false expected below can only come from the call, not from an
  // assignment skipped by an exception.
  bool gravou = true;
  EXPECT_NO_THROW(gravou = ULogErro::GravaLogErro(7, "frmExporta", "Error reading data from the connection.",
                                                  "select 1 from RDB$DATABASE", "Erro ao executar", 1, 1, "N"));
  EXPECT_FALSE(gravou);
  EXPECT_FALSE(dm.GetMensagemErro().isEmpty());
}

// A statement of 229 KB, with quotes that would end a literal, goes in as its head and tail: the
// row is written and the cause (the database's message) is kept.
TEST_F(LogErro, ComandoLongoEAspasNaoDerrubamALinha) {
  const QString sql = QStringLiteral("select 'x'' ); delete from GER_EMPRESA; --' from RDB$DATABASE where ") +
                      QString(229000, u'1') + QStringLiteral(" = 1");
  EXPECT_TRUE(ULogErro::GravaLogErro(7, "frmExporta", "Token unknown - line 1, column 9", sql, "Erro ao executar", 1, 2,
                                     "N"));
  ASSERT_EQ(Linhas(), 1);
  EXPECT_EQ(Le(QStringLiteral("select EMESSAGE from GER_LOG_ERRO")).toString(), "Token unknown - line 1, column 9");
  const QString gravado = Le(QStringLiteral("select SQL from GER_LOG_ERRO")).toString();
  // Compared with TrechoSQL itself, whose cut is checked on its own above; the lines below then
  // confirm that the quotes and the end of the statement survived.
  EXPECT_EQ(gravado, ULogErro::TrechoSQL(sql));
  EXPECT_TRUE(gravado.startsWith(QStringLiteral("select 'x'' ); delete from GER_EMPRESA; --'")));
  EXPECT_TRUE(gravado.endsWith(QStringLiteral("1111 = 1")));
  EXPECT_TRUE(gravado.contains(QStringLiteral("o comando tem %1 caracteres").arg(sql.size())));
}

TEST_F(LogErro, DialogoGravaALinhaComoRecebidaEPreencheOsControles) {
  const TDateTime quando = EncodeDateTime(2026, 5, 6, 7, 8, 9, 0);
  TfrmMsgErro frm(&modulo.cdsLogErro);
  EXPECT_EQ(frm.windowTitle(), "Aviso de Erro");
  // The order differs from ULogErro::GravaLogErro: here the second text is the one stored in
  // MENSAGEM, and the user's code follows the texts instead of leading. The time is the caller's,
  // not one read for the insert.
  EXPECT_TRUE(frm.GravaLogErro("frmGrade", "Erro ao apagar configuração da grade.", "", "", 7, 0, 0, quando));
  ASSERT_EQ(Linhas(), 1);
  // Zero codes and empty texts are stored as they came.
  EXPECT_EQ(Linha(), "7|frmGrade|||Erro ao apagar configuração da grade.|0|0|N");
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select DTA_ERRO from GER_LOG_ERRO")).toDouble(), quando);
  // The dialog must leave the dataset closed once the row is written.
  EXPECT_FALSE(modulo.cdsLogErro.Active());
  EXPECT_EQ(frm.labFormulario->text(), "frmGrade");
  // Day first: 6 May, not 5 June.
  EXPECT_EQ(frm.labDataErro->text(), "06/05/2026 07:08:09");
  EXPECT_EQ(frm.memoLog->toPlainText(), "Erro ao apagar configuração da grade.");
  EXPECT_TRUE(frm.memoLog->isReadOnly());
}

TEST_F(LogErro, BancoForaDoArMostraODialogoEGravaNoArquivoLocal) {
  dm.SQLConnection.Close();
  // Emptied while the database name is still good, so the zero count at the end means that the
  // dialog wrote no row.
  Executa(QStringLiteral("delete from GER_LOG_ERRO"));
  bool mostrado = false;
  QString memo;
  // Set before MensagemErro, which opens the dialog itself. The memo is copied inside the handler
  // because the widget belongs to that dialog, and the click on btnOk lets it close with nobody at
  // the screen.
  AoAbrirDialogo([&](QWidget *w) {
    mostrado = true;
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("memoLog"))->toPlainText();
    w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
  });
  // A connection that cannot open at all, as when the server is down.
  dm.SQLConnection.DriverParams.replaceInStrings(QRegularExpression(QStringLiteral("^Database=.*$"),
                                                                    QRegularExpression::CaseInsensitiveOption),
                                                 QStringLiteral("Database=/nao/existe.fdb"));
  UMsgErro::MensagemErro(modulo.cdsLogErro, "udmGeral", "Falha grave", "select 1", "conexão perdida", 7, 1, 2,
                         EncodeDateTime(2026, 1, 2, 3, 4, 5, 0));
  EXPECT_TRUE(mostrado);
  EXPECT_EQ(memo, "Falha grave");
  QFile arq(UMsgErro::ArquivoFalhaLog());
  // The file must exist for the checks below to mean anything, so the test stops here if it does
  // not. It has to hold both the reason for the failed write and the error that was being logged.
  ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(arq.readAll());
  EXPECT_TRUE(texto.contains("Erro ao gravar GER_LOG_ERRO: ")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Form: udmGeral | Mensagem: Falha grave")) << texto.toStdString();
  EXPECT_EQ(Linhas(), 0);
}
