// Two desktops on one server: changes are written when a record is posted, and the second writer
// of a record that compares original values meets the conflict in the reconcile dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "core/conexao/ModuloDados.h"
#include "tests/servidor/InstalacaoServidor.h"

namespace {

// One desktop with the shared hooks: written when posted, conflicts in the reconcile dialog.
struct Cliente : testsupport::ClienteServidor {
  Cliente(const testsupport::InstalacaoServidor &inst, data::UpdateMode modo) : Cliente(inst.Conecta(), modo) {}
  Cliente(std::unique_ptr<data::Connection> c, data::UpdateMode modo)
      : ClienteServidor(std::move(c), modo, [](data::ClientDataSet &cds) { UModuloDados::InstalaEventosPadrao(cds); }) {}
  void Altera(int valor) { ClienteServidor::Altera(1, valor); }
};

// What the reconcile dialog showed, answered with one of its buttons.
struct Dialogo {
  explicit Dialogo(const char *botao) {
    QObject::connect(&timer, &QTimer::timeout, [this, botao] {
      QWidget *w = QApplication::activeModalWidget();
      if (!w) return;
      ++vezes;
      if (auto *m = w->findChild<QPlainTextEdit *>(QStringLiteral("ErrorMsg"))) mensagem = m->toPlainText();
      auto *grade = w->findChild<QTableWidget *>(QStringLiteral("UpdateData"));
      for (int c = 0; grade && c < grade->columnCount(); ++c) {
        colunas << grade->horizontalHeaderItem(c)->text();
        for (int l = 0; l < grade->rowCount(); ++l)
          if (grade->item(l, 0) && grade->item(l, 0)->text() == QStringLiteral("VALOR") && grade->item(l, c))
            valores << grade->item(l, c)->text();
      }
      w->findChild<QPushButton *>(QLatin1String(botao))->click();
    });
    timer.start(5);
  }
  int vezes = 0;
  QStringList colunas, valores;
  QString mensagem;
  QTimer timer;
};

TEST(ConflitoServidor, SegundoAGravarVeOsDoisLadosEOkOuCancelarNaoGravam) {
  testsupport::InstalacaoServidor inst;
  inst.Conecta()->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 1, 1, 'Pneu', 10)"));
  for (const char *botao : {"OKBtn", "CancelBtn"}) {
    SCOPED_TRACE(botao);
    inst.Conecta()->ExecuteDirect(QStringLiteral("update MOV_TESTE set VALOR = 10 where ID = 1"));
    Cliente a(inst, data::UpdateMode::WhereAll), b(inst, data::UpdateMode::WhereAll);
    b.Altera(20);
    EXPECT_EQ(inst.Valor(1), 20) << "written when posted";
    Dialogo d(botao);
    a.Altera(30);
    EXPECT_EQ(d.vezes, 1);
    EXPECT_EQ(d.colunas, (QStringList{"Nome do Campo", QString::fromUtf8("Alteração Valor"), "Valor Conflitante",
                                      "Valor Original"}));
    EXPECT_EQ(d.valores, (QStringList{"VALOR", "30", "20", "10"}));
    // Ignorar and Abortar alike: nothing of A's reaches the database, A's change waits in edit,
    // and cancelling it shows again what A had read.
    EXPECT_EQ(inst.Valor(1), 20);
    EXPECT_EQ(a.cds.State(), data::DataSetState::Edit);
    EXPECT_EQ(a.cds.ChangeCount(), 1);
    a.cds.Cancel();
    EXPECT_EQ(a.cds.ChangeCount(), 0);
    EXPECT_EQ(a.cds.FieldByName(QStringLiteral("VALOR")).AsInteger(), 10);
  }
}

// By design a dataset that finds its records by key alone overwrites: the last writer wins.
TEST(ConflitoServidor, SoPelaChaveOUltimoAGravarVence) {
  testsupport::InstalacaoServidor inst;
  inst.Conecta()->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 1, 1, 'Pneu', 10)"));
  Cliente a(inst, data::UpdateMode::WhereKeyOnly), b(inst, data::UpdateMode::WhereKeyOnly);
  b.Altera(20);
  Dialogo d("OKBtn");
  a.Altera(30);
  EXPECT_EQ(d.vezes, 0);
  EXPECT_EQ(inst.Valor(1), 30);
  EXPECT_EQ(a.cds.ChangeCount(), 0);
}

// A record held by another desktop's open transaction: the wait ends after the connection's lock
// time-out with the server's reason in the dialog, and the change goes in once the record is free.
TEST(ConflitoServidor, RegistroPresoEsperaLimitadaEMensagemClara) {
  testsupport::InstalacaoServidor inst;
  inst.Conecta()->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 1, 1, 'Pneu', 10)"));
  data::ConnectionParams params = inst.servidor.Parametros(inst.banco);
  params.lockTimeout = 2;
  auto conexao = data::CreateConnection(params);
  conexao->Open();
  Cliente a(std::move(conexao), data::UpdateMode::WhereAll);
  auto b = inst.Conecta();
  b->StartTransaction();
  b->ExecuteDirect(QStringLiteral("update MOV_TESTE set VALOR = 20 where ID = 1"));

  Dialogo d("OKBtn");
  QElapsedTimer relogio;
  relogio.start();
  a.Altera(30);
  EXPECT_GE(relogio.elapsed(), 1000);
  EXPECT_LT(relogio.elapsed(), 20000);
  EXPECT_EQ(d.vezes, 1);
  EXPECT_TRUE(d.mensagem.contains(QStringLiteral("update conflicts with concurrent update"))) << d.mensagem.toStdString();
  EXPECT_EQ(a.cds.State(), data::DataSetState::Edit);

  b->Rollback();
  a.cds.Post();
  EXPECT_EQ(a.cds.ChangeCount(), 0);
  EXPECT_EQ(inst.Valor(1), 30);
}

}  // namespace
