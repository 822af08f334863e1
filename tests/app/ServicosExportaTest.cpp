// The main form built with the services it is handed and no framework at all: no context, no
// connection module, no general modules. Its query runs on the test's own connection, its
// condition comes from the builder it was given and its CSV from the exporter it was given.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLineEdit>

#include "app/frmExporta.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

namespace {

// The connection for queries over one plain database connection; what the form asks of it is
// kept for the checks.
class TConsultasTeste final : public TConsultasExporta {
 public:
  // The provider and the form's queries share the test's connection, which is only referenced here
  // and must outlive this object.
  explicit TConsultasTeste(data::Connection &Conexao) : conexao_(Conexao), dsp_(&Conexao) {
    cds_.SetProvider(&dsp_);
  }
  // The dataset is closed while its provider and the connection still exist.
  ~TConsultasTeste() override { cds_.Close(); }

  bool Disponivel() const override { return true; }
  data::Connection &Conexao() override { return conexao_; }
  data::ClientDataSet &Resultado() override { return cds_; }
  // Gives an empty folder both for a dealership without a row and for one whose DIR_ARQUIVOS is
  // null, as 2.1 and 2.2 are in the test data. The value is copied out before the cursor closes.
  QString DirArquivosRevenda(int Empresa, int Revenda) override {
    auto st = conexao_.Prepare(
        QStringLiteral("select DIR_ARQUIVOS from GER_REVENDA where EMPRESA = %1 and REVENDA = %2").arg(Empresa).arg(Revenda));
    st->Execute();
    const QString pasta = st->Fetch() ? st->GetValue(0).toString() : QString();
    st->CloseCursor();
    return pasta;
  }
  // Opens the dataset inside a read-only transaction that ends in a rollback on either path, as
  // there is nothing to commit. A failed open is rethrown after the rollback, so the caller still
  // gets the database's error.
  void AbreSomenteLeitura(data::ClientDataSet &DataSet) override {
    conexao_.StartTransaction(data::TransactionMode::ReadOnly);
    try {
      DataSet.Open();
    } catch (...) {
      conexao_.Rollback();
      throw;
    }
    conexao_.Rollback();
  }
  // Screen, user message and SQL are joined into one entry that a test can compare whole. The
  // database's own message goes to a separate list, because its wording belongs to the engine and
  // only a fragment of it is checked.
  bool GravaLogErro(const QString &Tela, const QString &Mensagem, const QString &SQL,
                    const QString &MensagemUsuario, int, int) override {
    Log << Tela + u'|' + MensagemUsuario + u'|' + SQL;
    LogMensagem << Mensagem;
    return true;
  }
  QString BancoDados() const override { return QStringLiteral("INTERBASE"); }
  void DefineEmpresaRevenda(int Empresa, int Revenda) override { EmpresaRevenda = {Empresa, Revenda}; }
  int Usuario() const override { return 12; }
  QString NomeUsuario() const override { return QStringLiteral("Ana"); }
  QString NomeEmpresa() const override { return QStringLiteral("Grupo Dois"); }
  QString RazaoSocial() const override { return QStringLiteral("Filial Ltda"); }

  QStringList Log, LogMensagem;
  // Starts at 0, 0, a pair no dealership in the test data has, so finding 1, 1 later proves that
  // the form set it.
  std::pair<int, int> EmpresaRevenda{0, 0};

 private:
  data::Connection &conexao_;
  // Declared before cds_, so it is destroyed after the dataset that points to it.
  data::Provider dsp_;
  data::ClientDataSet cds_;
};

// The order of the fields matters: consultas refers to the connection of db and escopo to dlg, so
// each is declared after what it uses and destroyed before it.
class ServicosExporta : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = db.OpenAnother();
    for (const char *sql : {
             "insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Grupo')",
             "insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Grupo Dois')",
             "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, DIR_ARQUIVOS) values (1, 1, 'Matriz', '/dados/0001/')",
             "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, DIR_ARQUIVOS) values (1, 2, 'Filial', '/dados/0002/')",
             "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (2, 1, 'Centro')",
             "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (2, 2, 'Bairro')",
             "create table MOV_TESTE (EMPRESA integer, REVENDA integer, VALOR numeric(15, 2))",
         })
      c->ExecuteDirect(QString::fromUtf8(sql));
    c.reset();
    // The rows go in through a connection opened after the one that created MOV_TESTE was
    // released.
    c = db.OpenAnother();
    // 45.90 and 100.00 split in three as a till would; 2.2 has a cent and an even amount.
    for (const char *linha : {"1, 1, 15.30", "1, 1, 15.30", "1, 1, 15.30", "1, 2, 33.33", "1, 2, 33.33", "1, 2, 33.34",
                              "2, 1, 10.00", "2, 2, 0.01", "2, 2, 7.00"})
      c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (%1)").arg(QString::fromUtf8(linha)));
    c.reset();

    servicos.Consultas = &consultas;
    // Notes the arguments and then calls the real builder, so a test can check both what the form
    // asked for and the SQL that results.
    servicos.SQLEmpresaRevenda = [this](const QString &Lista, const QString &CampoEmpresa, const QString &CampoRevenda,
                                        int Opcao, const QString &Separador) {
      pedidos << QStringList{Lista, CampoEmpresa, CampoRevenda, QString::number(Opcao), Separador}.join(u'|');
      return TdmFuncoesGeraisServer::SQLEmpresaRevenda(Lista, CampoEmpresa, CampoRevenda, Opcao, Separador);
    };
    servicos.ExportarDataset = &ExportaDataset::ExportarDataset;
  }
  // Writes the query file and chooses it through the form; the folder the dialog was seeded with.
  QString Escolhe(TfrmExporta &form, const QByteArray &conteudo) {
    const QString nome = dir.path() + "/consulta.sql";
    QFile f(nome);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this method must return a
    // QString.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    // Closed before the click, so that the whole text is on disk when the form reads it.
    f.close();
    QString pasta;
    // Refers to the local pasta, so it serves only until this method returns; each call puts a new
    // one in the form.
    form.AbreArquivo = [nome, &pasta](const QString &inicial, QString &arquivo) {
      pasta = inicial;
      arquivo = nome;
      return true;
    };
    dialogs::Guarded([&] { form.btnExploraClick(); });
    return pasta;
  }
  // A file that can't be opened reads as empty, so a missing export fails the comparison of its
  // contents.
  QByteArray LeArquivo(const QString &nome) {
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::TestDatabase db;
  QTemporaryDir dir;
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  TConsultasTeste consultas{db.Connection()};
  TServicosExporta servicos;
  QStringList pedidos;  // the condition builder's calls
};

TEST_F(ServicosExporta, ConsultaECSVSemGlobais) {
  // The globals are checked here and again at the end, so a form that created one of them along
  // the way fails too.
  ASSERT_EQ(UAplicacao::Aplicacao, nullptr);
  ASSERT_EQ(udmConexao::dmConexao, nullptr);
  ASSERT_EQ(udmGeral::dmGeral, nullptr);
  TfrmExporta form(servicos);
  EXPECT_TRUE(form.Conectado());
  EXPECT_FALSE(form.Terminar());
  form.FormShow();
  EXPECT_EQ(consultas.EmpresaRevenda, std::make_pair(1, 1));

  // The dialog starts in the folder stored for dealership 1.1. The first line of the query file
  // gives the alias that qualifies both columns, and the mark in the WHERE clause is where the
  // condition goes.
  EXPECT_EQ(Escolhe(form, "[ALIAS_EMP_REV]=M\r\n"
                          "select M.EMPRESA, M.REVENDA, R.NOME_FANTASIA, count(*) as QTD, sum(M.VALOR) as TOTAL\r\n"
                          "  from MOV_TESTE M join GER_REVENDA R on R.EMPRESA = M.EMPRESA and R.REVENDA = M.REVENDA\r\n"
                          " where (#EMPRESA/REVENDA)\r\n"
                          " group by 1, 2, 3 order by 1, 2\r\n"),
            "/dados/0001/");
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  // Each item is company.dealership, so the sales of 1.1 and 2.1 must stay out.
  form.edtEmpresaRevenda->setText("1.2, 2.2");
  dialogs::Guarded([&] { form.btnExecutarClick(); });
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  // The whole list is compared, so a second call to the builder would fail too. The text typed by
  // the user arrives unchanged, with the blank after its comma.
  EXPECT_EQ(pedidos, QStringList{"1.2, 2.2|M.EMPRESA|M.REVENDA|0|,"});
  data::ClientDataSet &cds = consultas.Resultado();
  // One row for each dealership: 33.33 + 33.33 + 33.34 = 100.00 for 1.2 and 0.01 + 7.00 = 7.01 for
  // 2.2.
  ASSERT_EQ(cds.RecordCount(), 2);
  EXPECT_EQ(form.pgcGeral->currentWidget(), form.tstResultado);
  EXPECT_EQ(form.cxdbgrdResultado->SQLConnection, &db.Connection());
  EXPECT_EQ(form.cxdbgrdResultado->Usuario, 12);
  EXPECT_EQ(form.cxdbgrdpnlzynResultado->DescEmpresa, "Grupo Dois");
  EXPECT_EQ(form.cxdbgrdpnlzynResultado->DescRevenda, "Filial Ltda");
  EXPECT_EQ(form.cxdbgrdpnlzynResultado->NomeUsuario, "Ana");

  const QString arquivo = dir.path() + "/saida.csv";
  // Stands in for the save dialog: it fills in the file name and returns true, as if the user had
  // confirmed.
  form.SalvaArquivo = [&](const QString &, QString &a) {
    a = arquivo;
    return true;
  };
  dialogs::Guarded([&] { form.btnExportarClick(); });
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Exportação concluída!\r\rArquivo [%1] gerado.").arg(arquivo));
  // 100.00 and 7.01 as the Brazilian display shows them: comma, no trailing zeros.
  EXPECT_EQ(LeArquivo(arquivo), "\xEF\xBB\xBF\"EMPRESA\";\"REVENDA\";\"NOME_FANTASIA\";\"QTD\";\"TOTAL\"\r\n"
                                "\"1\";\"2\";\"Filial\";\"3\";\"100\"\r\n"
                                "\"2\";\"2\";\"Bairro\";\"2\";\"7,01\"\r\n");

  // A query the database refuses: the user reads only that it failed, the log gets the rest.
  dlg.Clear();
  Escolhe(form, "[ALIAS_EMP_REV]=M\r\nselect M.NAO_EXISTE from MOV_TESTE M where (#EMPRESA/REVENDA)\r\n");
  form.edtEmpresaRevenda->setText("2.1");
  dialogs::Guarded([&] { form.btnExecutarClick(); });
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().text, "Erro ao executar o comando sql!");
  ASSERT_EQ(consultas.Log.size(), 1);
  // The logged statement has lost the alias line, has the condition for 2.1 in place of the mark
  // and keeps its final line break.
  EXPECT_EQ(consultas.Log[0], "frmExporta|Erro ao executar o comando sql!|"
                              "select M.NAO_EXISTE from MOV_TESTE M where (((M.EMPRESA = 2 and M.REVENDA = 1)))\r\n");
  EXPECT_TRUE(consultas.LogMensagem[0].contains("NAO_EXISTE")) << consultas.LogMensagem[0].toStdString();

  EXPECT_EQ(UAplicacao::Aplicacao, nullptr);
  EXPECT_EQ(udmConexao::dmConexao, nullptr);
  EXPECT_EQ(udmGeral::dmGeral, nullptr);
}

// Without a connection for queries the commands only say so, as after a failed start-up.
TEST_F(ServicosExporta, SemConsultasOsComandosSoAvisam) {
  TfrmExporta form(TServicosExporta{});
  EXPECT_FALSE(form.Conectado());
  // The casts give the list a single element type, which a braced list in a for loop needs.
  for (QAbstractButton *b : {static_cast<QAbstractButton *>(form.btnExplora), static_cast<QAbstractButton *>(form.btnExecutar),
                             static_cast<QAbstractButton *>(form.btnExportar)}) {
    // Cleared for each button, so that the count of one dialog below belongs to this click alone.
    dlg.Clear();
    // Goes through the button's signal, where the test above calls the handlers directly.
    b->click();
    ASSERT_EQ(dlg.Shown().size(), 1);
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados."));
  }
}

}  // namespace
