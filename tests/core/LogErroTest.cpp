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
    CriaProvider(QStringLiteral("dspLogErro"),
                 CriaSQLDataSet(QStringLiteral("sdsLogErro"),
                                QStringLiteral("select * from GER_LOG_ERRO where USUARIO is not null")));
  }
};

class TdmLog : public TModuloCliente {
 public:
  TdmLog() : cdsLogErro(CriaClientDataSet(QStringLiteral("cdsLogErro"))) {
    UModuloDados::InstalaEventosPadrao(cdsLogErro);
  }
  data::ClientDataSet &cdsLogErro;
};

class LogErro : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    modulo.InstalaServidor(std::make_unique<TdmLogServer>(), dm.SQLConnection);
    UMsgErro::DefineArquivoFalhaLog(pasta.filePath(QStringLiteral("LogErro.txt")));
  }
  void TearDown() override {
    UMsgErro::DefineArquivoFalhaLog({});
    ConexaoBanco::TearDown();
  }
  int Linhas() { return Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt(); }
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

TEST(SQLGravaLogErro, TextoDoComando) {
  const TDateTime quando = EncodeDateTime(2026, 3, 4, 10, 20, 30, 0);
  EXPECT_EQ(ULogErro::SQLGravaLogErro(7, "udmGeral", "Falhou", "", "Versão", 1, 1, "N", "ORACLE", quando),
            "insert into GER_LOG_ERRO (USUARIO,    DTA_ERRO,   FORMULARIO, EMESSAGE,   SQL,        MENSAGEM,   "
            "EMPRESA,    REVENDA,    QUOR_DMS)   values (7, " +
                ZynUtils::DataHoraPSql("ORACLE", quando) + ", 'udmGeral', 'Falhou', null, 'Versão', 1, 1, 'N' )");

  struct Caso {
    const char *texto;
    const char *escrito;
  } textos[] = {{"", "null"}, {"   ", "null"}, {" a ", "' a '"}, {"d'Ávila", "'d''Ávila'"}};
  for (const Caso &c : textos) {
    const QString sql = ULogErro::SQLGravaLogErro(1, c.texto, c.texto, c.texto, c.texto, 1, 1, "N", "ORACLE", 0);
    const QString esperado = QString::fromUtf8(c.escrito);
    EXPECT_TRUE(sql.contains(esperado + ", " + esperado + ", " + esperado + ", " + esperado + ", 1, 1"))
        << c.texto << " -> " << sql.toStdString();
  }

  struct Codigos {
    int empresa, revenda;
    const char *escrito;
  } codigos[] = {{5, 0, "null, null"}, {0, 3, "null, null"}, {-1, 1, "null, null"}, {1, 1, "1, 1"}, {12, 4, "12, 4"}};
  for (const Codigos &c : codigos)
    EXPECT_TRUE(ULogErro::SQLGravaLogErro(1, "", "", "", "", c.empresa, c.revenda, "N", "ORACLE", 0)
                    .endsWith(QString::fromUtf8(c.escrito) + ", 'N' )"))
        << c.empresa << "/" << c.revenda;
}

TEST_F(LogErro, GravaLogErroEscreveUmaLinhaComNulos) {
  EXPECT_TRUE(ULogErro::GravaLogErro(7, "udmGeral", "O'Brien falhou", "", "Versão do aplicativo web", 5, 0, "N"));
  ASSERT_EQ(Linhas(), 1);
  EXPECT_EQ(Linha(), "7|udmGeral|O'Brien falhou|null|Versão do aplicativo web|null|null|N");
  const double dta = Le(QStringLiteral("select DTA_ERRO from GER_LOG_ERRO")).toDouble();
  EXPECT_EQ(std::floor(dta), std::floor(apl.DataProcessamento()));
}

TEST_F(LogErro, DialogoGravaALinhaComoRecebidaEPreencheOsControles) {
  const TDateTime quando = EncodeDateTime(2026, 5, 6, 7, 8, 9, 0);
  TfrmMsgErro frm(&modulo.cdsLogErro);
  EXPECT_EQ(frm.windowTitle(), "Aviso de Erro");
  EXPECT_TRUE(frm.GravaLogErro("frmGrade", "Erro ao apagar configuração da grade.", "", "", 7, 0, 0, quando));
  ASSERT_EQ(Linhas(), 1);
  // Zero codes and empty texts are stored as they came.
  EXPECT_EQ(Linha(), "7|frmGrade|||Erro ao apagar configuração da grade.|0|0|N");
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select DTA_ERRO from GER_LOG_ERRO")).toDouble(), quando);
  EXPECT_FALSE(modulo.cdsLogErro.Active());
  EXPECT_EQ(frm.labFormulario->text(), "frmGrade");
  EXPECT_EQ(frm.labDataErro->text(), "06/05/2026 07:08:09");
  EXPECT_EQ(frm.memoLog->toPlainText(), "Erro ao apagar configuração da grade.");
  EXPECT_TRUE(frm.memoLog->isReadOnly());
}

TEST_F(LogErro, BancoForaDoArMostraODialogoEGravaNoArquivoLocal) {
  dm.SQLConnection.Close();
  Executa(QStringLiteral("delete from GER_LOG_ERRO"));
  bool mostrado = false;
  QString memo;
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
  ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(arq.readAll());
  EXPECT_TRUE(texto.contains("Erro ao gravar GER_LOG_ERRO: ")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Form: udmGeral | Mensagem: Falha grave")) << texto.toStdString();
  EXPECT_EQ(Linhas(), 0);
}
