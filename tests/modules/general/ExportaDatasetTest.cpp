// The dataset export form: the listed fields in field order, the caller's filter and order kept
// and its cursor untouched, the default name from the export folder, the file-name form, and the
// messages of success, failure and a missing name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>

#include "core/aplicacao/Aplicacao.h"
#include "modules/general/ExportaDataset.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/core/ConexaoFixture.h"

using namespace ExportaDataset;

namespace {

class ExportaDatasetTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    Aplicacao = &apl;
    auto &defs = cds.FieldDefs();
    defs.Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
    defs.Add(QStringLiteral("NOME"), data::FieldType::String, 40);
    defs.Add(QStringLiteral("VALOR"), data::FieldType::Float);
    cds.CreateDataSet();
    cds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("###,##0.00");
    cds.AppendRecord({3, QStringLiteral("Caminhão \"Pesado\""), 1500.5});
    cds.AppendRecord({1, QStringLiteral("Moto; 125"), 10.0});
    cds.AppendRecord({2, QStringLiteral("Carro"), QVariant()});
  }
  void TearDown() override { Aplicacao = nullptr; }

  QByteArray Bytes(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString Le(const QString &arquivo) { return QString::fromUtf8(Bytes(arquivo)); }  // drops a leading BOM

  QTemporaryDir dir;
  TAplicacao apl;
  data::ClientDataSet cds{QStringLiteral("cdsTeste")};
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(ExportaDatasetTeste, CSVDosCamposDaListaNaOrdemDoDatasetComFiltroEOrdemDoChamador) {
  cds.SetIndexFieldNames(QStringLiteral("CODIGO"));
  cds.SetFilter(QStringLiteral("CODIGO < 3"));
  cds.SetFiltered(true);
  cds.Last();
  const QString nome = dir.filePath(QStringLiteral("saida"));
  ExportarDataset(CSV, cds, QStringLiteral("VALOR, NOME, INEXISTENTE"), nome, QStringLiteral("ignorado"));

  // UTF-8 with its byte-order mark, so that a spreadsheet does not read it in the local code page.
  EXPECT_EQ(Bytes(nome + QStringLiteral(".csv")),
            QByteArray("\xEF\xBB\xBF\"NOME\";\"VALOR\"\r\n\"Moto; 125\";\"10,00\"\r\n\"Carro\";\"\"\r\n"));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Information);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Exportação concluída!\r\rArquivo [") + nome + QStringLiteral(".csv] gerado."));
  EXPECT_EQ(cds.RecNo(), 2);  // the caller's cursor stays where it was
  EXPECT_EQ(frmExportaDataset, nullptr);
}

// The list is read as EncontrouCampo reads it: names between commas, with or without a blank or
// quotes, an empty item naming nothing; a name is the whole field name, in its case.
TEST_F(ExportaDatasetTeste, ListaDeCamposLidaComoEncontrouCampo) {
  const QString nome = dir.filePath(QStringLiteral("lista"));
  ExportarDataset(CSV, cds, QStringLiteral("'VALOR',NOME ,, COD, codigo,"), nome, {});
  EXPECT_EQ(Le(nome + QStringLiteral(".csv")).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("\"NOME\";\"VALOR\""));
}

TEST_F(ExportaDatasetTeste, PlanilhaEHTMLComAExtensaoDoTipo) {
  const QString nome = dir.filePath(QStringLiteral("saida.txt"));
  ExportarDataset(EXCEL, cds, QStringLiteral("CODIGO, NOME, VALOR"), nome, {});
  ExportarDataset(HTML, cds, QStringLiteral("CODIGO, NOME, VALOR"), nome, {});
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("saida.xlsx"))));
  const QString html = Le(dir.filePath(QStringLiteral("saida.html")));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>CODIGO</th><th>NOME</th><th>VALOR</th>"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("<td>Caminhão &quot;Pesado&quot;</td>")));
  EXPECT_FALSE(QFile::exists(nome));
  ASSERT_EQ(roteiro.Shown().size(), 2);
  EXPECT_EQ(roteiro.Shown()[0].kind, dialogs::Kind::Information);
  EXPECT_EQ(roteiro.Shown()[1].kind, dialogs::Kind::Information);
}

// Same user, same processing date: the same name, the second export replacing the first.
TEST_F(ExportaDatasetTeste, NomePadraoDaPastaDeExportacao) {
  apl.SetDirArquivosExportacao(dir.path() + u'/');
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 3, 25));
  apl.SetUsuario(12);
  const QString esperado = dir.filePath(QStringLiteral("2503202612_VENDAS.csv"));
  EXPECT_EQ(NomePadrao(CSV, QStringLiteral("VENDAS")), esperado);
  EXPECT_EQ(NomePadrao(HTML, {}), dir.filePath(QStringLiteral("2503202612.html")));
  // A folder set without its final separator still holds the file (not a file beside it named
  // after it).
  apl.SetDirArquivosExportacao(dir.path());
  EXPECT_EQ(NomePadrao(CSV, QStringLiteral("VENDAS")), esperado);
  apl.SetDirArquivosExportacao(dir.path() + u'/');

  ExportarDataset(CSV, cds, QStringLiteral("CODIGO"), {}, QStringLiteral("VENDAS"));
  ExportarDataset(CSV, cds, QStringLiteral("NOME"), {}, QStringLiteral("VENDAS"));
  EXPECT_TRUE(Bytes(esperado).startsWith("\xEF\xBB\xBF\"NOME\"\r\n"));
  EXPECT_TRUE(Le(esperado).contains(QStringLiteral("\r\n\"Caminhão \"\"Pesado\"\"\"\r\n"))) << "accents back as written";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ExportaDatasetTeste, SemPastaPedeONomeNoFormulario) {
  const QString digitado = dir.filePath(QStringLiteral("digitado"));
  AoAbrirDialogo([&](QWidget *w) {
    auto *form = qobject_cast<TfrmBuscaDiretorioExportacao *>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form, frmBuscaDiretorioExportacao);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Seleciona Diretório de exportação "));
    form->edtArquivo->setText(digitado);
    form->btnOk->click();
  });
  ExportarDataset(CSV, cds, QStringLiteral("CODIGO"), {}, {});
  EXPECT_TRUE(QFile::exists(digitado + QStringLiteral(".csv")));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Exportação concluída!\r\rArquivo [") + digitado + QStringLiteral(".csv] gerado."));
  EXPECT_EQ(frmBuscaDiretorioExportacao, nullptr);
}

TEST_F(ExportaDatasetTeste, ProcurarPreencheONomeEscolhido) {
  const QString escolhido = dir.filePath(QStringLiteral("escolhido"));
  roteiro.AnswerFile(escolhido);
  AoAbrirDialogo([&](QWidget *w) {
    auto *form = static_cast<TfrmBuscaDiretorioExportacao *>(w);
    form->btnExplora->click();
    form->btnOk->click();
  });
  ExportarDataset(CSV, cds, QStringLiteral("CODIGO"), {}, {});
  ASSERT_EQ(roteiro.SaveDialogs().size(), 1);
  EXPECT_EQ(roteiro.SaveDialogs()[0].defaultSuffix, QString());
  EXPECT_TRUE(QFile::exists(escolhido + QStringLiteral(".csv")));
}

TEST_F(ExportaDatasetTeste, NomeNaoInformadoEFalhaAvisam) {
  struct Caso {
    const char *nome;
    std::function<void(QWidget *)> responde;
  } casos[] = {
      {"cancelado", [](QWidget *w) { static_cast<TfrmBuscaDiretorioExportacao *>(w)->btnCancelar->click(); }},
      {"vazio", [](QWidget *w) { static_cast<TfrmBuscaDiretorioExportacao *>(w)->btnOk->click(); }},
  };
  for (const Caso &c : casos) {
    roteiro.Clear();
    AoAbrirDialogo(c.responde);
    ExportarDataset(CSV, cds, QStringLiteral("CODIGO"), {}, {});
    ASSERT_EQ(roteiro.Shown().size(), 1) << c.nome;
    EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning) << c.nome;
    EXPECT_EQ(roteiro.Last().text,
              QStringLiteral("Campo requerido não informado. [Diretório/Nome do arquivo de exportação]"))
        << c.nome;
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  roteiro.Clear();
  const QString semPasta = dir.filePath(QStringLiteral("nao/existe/saida.csv"));
  ExportarDataset(CSV, cds, QStringLiteral("CODIGO"), semPasta, {});
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Erro na exportação!\r\rNão foi possível gravar o arquivo [") +
                                             semPasta))
      << roteiro.Last().text.toStdString();
}

// The export is a call, not a paint: the waiting window is up and modal before the first row is
// written, its bar follows the rows written of the dataset's, and it is gone before the answer.
TEST_F(ExportaDatasetTeste, JanelaDeEsperaMostraOProgressoDaChamada) {
  constexpr int kLinhas = 10000;
  for (int i = 4; i <= kLinhas; ++i) cds.AppendRecord({i, QStringLiteral("Item %1").arg(i), i / 3.0});
  struct Observa : QObject {
    QList<int> valores;       // the bar's values as the rows go out
    int maximo = -1;          // the bar's range, when the first value came
    bool modalAntes = false;  // the window up and modal before that
    bool visivelNaResposta = true;
    bool eventFilter(QObject *o, QEvent *e) override {
      if (e->type() == QEvent::Show && o == frmExportaDataset)
        connect(frmExportaDataset->pbrExportando, &QProgressBar::valueChanged, this, [this](int v) {
          if (valores.isEmpty()) {
            maximo = frmExportaDataset->pbrExportando->maximum();
            modalAntes = frmExportaDataset->isVisible() && frmExportaDataset->windowModality() == Qt::ApplicationModal;
          }
          valores << v;
        });
      return false;
    }
  } observa;
  qApp->installEventFilter(&observa);
  const auto retira = qScopeGuard([&] { qApp->removeEventFilter(&observa); });
  struct VeJanela : dialogs::ScriptedDialogs {
    bool *visivel;
    explicit VeJanela(bool *v) : visivel(v) {}
    int ShowMessage(const dialogs::Message &m) override {
      *visivel = frmExportaDataset && frmExportaDataset->isVisible();
      return ScriptedDialogs::ShowMessage(m);
    }
  } vj{&observa.visivelNaResposta};
  dialogs::ScopedDialogs escopoJanela{vj};

  const QString nome = dir.filePath(QStringLiteral("grande.csv"));
  ExportarDataset(CSV, cds, QStringLiteral("CODIGO, NOME, VALOR"), nome, {});
  ASSERT_EQ(vj.Shown().size(), 1);
  EXPECT_EQ(vj.Last().kind, dialogs::Kind::Information);
  EXPECT_FALSE(observa.visivelNaResposta);
  EXPECT_TRUE(observa.modalAntes);
  EXPECT_EQ(observa.maximo, kLinhas);
  EXPECT_TRUE(observa.valores.contains(4096) && observa.valores.contains(8192)) << observa.valores.size();
  EXPECT_TRUE(std::is_sorted(observa.valores.begin(), observa.valores.end()));
  EXPECT_LE(observa.valores.back(), kLinhas);
  EXPECT_EQ(Bytes(nome).count("\r\n"), kLinhas + 1);
}
