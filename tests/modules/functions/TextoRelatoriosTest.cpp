// The dataset-to-text export of the functions module: the master/detail file against a
// Windows-1252 golden file (field order, ";" removed from values, the detail header), the default
// name, the field choice with its hidden fields and "Cancelou", the file-name prompts and their
// refusals, and the detail-line formatter.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "components/buscaumregistro/BuscaUmRegistro.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/ExportaDataset.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

namespace {

QByteArray Bytes(const QString &arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

class TextoRelatorios : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetUsuario(15);
    apl.SetDataProcessamento(runtime::EncodeDate(2025, 3, 12));
    master.FieldDefs().Add(QStringLiteral("A"), data::FieldType::String, 20);
    master.FieldDefs().Add(QStringLiteral("B"), data::FieldType::Integer);
    master.FieldDefs().Add(QStringLiteral("C"), data::FieldType::String, 20);
    master.CreateDataSet();
    master.AppendRecord({QStringLiteral("x;y"), 5, QStringLiteral("fora")});
    master.AppendRecord({QStringLiteral("Ção"), 7, QStringLiteral("fora")});
    detalhe.FieldDefs().Add(QStringLiteral("B"), data::FieldType::Integer);
    detalhe.FieldDefs().Add(QStringLiteral("D"), data::FieldType::String, 20);
    detalhe.FieldDefs().Add(QStringLiteral("E"), data::FieldType::Float);
    detalhe.CreateDataSet();
    detalhe.AppendRecord({5, QStringLiteral("d1"), 1.5});
    detalhe.AppendRecord({5, QStringLiteral("d2"), 2.0});
    detalhe.AppendRecord({7, QStringLiteral("d3"), 0.25});
  }
  // The detail rows of the current master record, as a report screen's loader does.
  void CarregaDetalhe() {
    detalhe.SetFilter(QStringLiteral("B = ") + master.FieldByName(QStringLiteral("B")).AsString());
    detalhe.SetFiltered(true);
    detalhe.First();
  }

  QTemporaryDir dir;
  data::ClientDataSet master{QStringLiteral("cdsMaster")}, detalhe{QStringLiteral("cdsDetalhe")};
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

// The ICMS value text of one detail line whose movement has the given quantity and ICMS amount.
QString LinhaICMS(double total, double quantidade, double valor) {
  QString s[16];
  TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(total, quantidade, 0, 0, 0, 0, 0, valor, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10],
                                                s[11], s[12], s[13], s[14], s[15]);
  return s[5];
}

}  // namespace

TEST_F(TextoRelatorios, MestreEDetalheNaOrdemDosCamposComNomePadrao) {
  apl.SetDirArquivosExportacao(dir.path() + u'/');
  TdmFuncoesGerais f;
  f.CamposTabelaMaster = QStringLiteral("'B','A'");  // chosen in another order than the dataset's
  f.CamposTabelaDetalhe = QStringLiteral("'E','D'");
  int cargas = 0;
  f.GeraTextoRelatorios(master, true, &detalhe, [&] {
    ++cargas;
    CarregaDetalhe();
  });

  const QString nome = dir.path() + QStringLiteral("/1203202515.txt");
  const QString referencia =
      qEnvironmentVariable("QELVADI_SOURCE_DIR") + QStringLiteral("/tests/modules/functions/fixtures/texto_relatorio.txt");
  ASSERT_TRUE(QFile::exists(referencia)) << referencia.toStdString();
  EXPECT_EQ(Bytes(nome), Bytes(referencia));
  EXPECT_EQ(cargas, 3);  // once for the header, once per master record
  EXPECT_TRUE(master.Eof());
  ASSERT_FALSE(roteiro.Shown().isEmpty());
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Information);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Arquivo Texto [%1] gerado.").arg(nome));
  ASSERT_TRUE(f.vGetFuncaoCarregaTabelaDetalhe);

  // Only the master records, to the module's chosen name; a list of "Cancelou" writes empty lines.
  f.CaminhoeNomeArquivo = dir.filePath(QStringLiteral("escolhido.txt"));
  f.CamposTabelaMaster = QStringLiteral("Cancelou");
  f.GeraTextoRelatorios(master, true);
  EXPECT_EQ(Bytes(f.CaminhoeNomeArquivo), QByteArray("\r\n\r\n\r\n"));
}

TEST_F(TextoRelatorios, NomePerguntadoRecusasEErro2633) {
  TdmFuncoesGerais f;
  f.CamposTabelaMaster = QStringLiteral("'A','B'");

  // No export folder: the chooser asks; cancelling it writes nothing and says why.
  AoAbrirDialogo([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
  f.GeraTextoRelatorios(master, false);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Campo requerido não informado. [Diretorio/Nome do arquivo de exportação]"));
  EXPECT_EQ(ExportaDataset::frmBuscaDiretorioExportacao, nullptr);

  // Asked for even with an export folder, and the typed name is used.
  apl.SetDirArquivosExportacao(dir.path() + u'/');
  const QString digitado = dir.filePath(QStringLiteral("digitado.txt"));
  AoAbrirDialogo([digitado](QWidget *w) {
    ASSERT_NE(ExportaDataset::frmBuscaDiretorioExportacao, nullptr);
    ExportaDataset::frmBuscaDiretorioExportacao->edtArquivo->setText(digitado);
    static_cast<QDialog *>(w)->accept();
  });
  f.GeraTextoRelatorios(master, false, true);
  EXPECT_EQ(Bytes(digitado), QByteArray("A;B;\r\nxy;5;\r\n") + QByteArray("\xC7\xE3o;7;\r\n"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A folder that cannot be written to, where no such file exists: error 2633, then a silent stop.
  f.CaminhoeNomeArquivo = dir.filePath(QStringLiteral("nao/existe.txt"));
  roteiro.Clear();
  EXPECT_THROW(f.GeraTextoRelatorios(master, false), dialogs::SilentAbort);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("[Erro 2633] Erro na verificação de Permissão de Leitura e Escrita. O usuário logado não "
                           "tem permissão para efetuar gravações em : [%1]. \r\n Verifique a permissão e tente novamente.")
                .arg(f.CaminhoeNomeArquivo));
}

TEST_F(TextoRelatorios, EscolhaDosCamposOcultosSelecaoECancelou) {
  data::ClientDataSet rel;
  for (const char *c : {"A", "QUEBRA_GRUPO", "C", "B", "D"})
    rel.FieldDefs().Add(QString::fromLatin1(c), data::FieldType::String, 10);
  rel.CreateDataSet();
  rel.FieldByName(QStringLiteral("C")).ConstraintErrorMessage = QStringLiteral("NAO MOSTRA");
  TdmFuncoesGerais f;
  f.CamposTabelaMaster = QStringLiteral("'D'");

  QString titulo;
  QList<std::pair<int, QString>> oferecidos;
  QStringList marcados;
  AoAbrirDialogo([&](QWidget *w) {
    auto *form = qobject_cast<BuscaUmRegistro::TfrmBuscaUmRegistro *>(w);
    ASSERT_NE(form, nullptr);
    titulo = form->windowTitle();
    data::ClientDataSet &l = form->cdsConsRegistro;
    for (l.First(); !l.Eof(); l.Next()) {
      oferecidos << std::pair{l.FieldByName(QStringLiteral("Ordem")).AsInteger(),
                              l.FieldByName(QStringLiteral("Campo")).AsString()};
      if (l.FieldByName(QStringLiteral("Sel")).AsBoolean()) marcados << l.FieldByName(QStringLiteral("Campo")).AsString();
      if (l.FieldByName(QStringLiteral("Campo")).AsString() == u"B") {
        l.Edit();
        l.FieldByName(QStringLiteral("Sel")).SetAsBoolean(true);
        l.Post();
      }
    }
    form->accept();
  });
  f.CriaDatasetCamposArquivo();
  f.SelecionaCamposArquivo(rel, true, QStringLiteral("Vendas"));
  EXPECT_EQ(titulo, "Selecione os Campos Vendas");
  EXPECT_EQ(oferecidos, (QList<std::pair<int, QString>>{{0, "A"}, {3, "B"}, {4, "D"}}));
  EXPECT_EQ(marcados, QStringList{"D"});
  EXPECT_EQ(f.CamposTabelaMaster, "'B','D'");

  AoAbrirDialogo([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
  f.CriaDatasetCamposArquivo();
  f.SelecionaCamposArquivo(rel, false, QStringLiteral("Itens"));
  EXPECT_EQ(f.CamposTabelaDetalhe, "Cancelou");
  EXPECT_EQ(f.CamposTabelaMaster, "'B','D'");
}

TEST(TextoRelatoriosFormatador, RateioAosCentavosComPontoDecimal) {
  QString s[16];
  // Quantity 4 of which 1 goes on this line; the ICMS rate 18 and the other rate stay as they are.
  TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(4, 1, 8, 12, -3, 0, 4.02, 10.01, 18, 100, 1, 2, 3, 4, 5, 6, 7, 1000,
                                                s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10],
                                                s[11], s[12], s[13], s[14], s[15]);
  const QStringList esperado{"2.00", "12.00", "-0.75", "0.00", "1.01", "2.50", "18.00", "25.00",
                             "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "250.00"};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], esperado[i]) << i;
  // The rest of that movement's quantity on a second line: it takes what the first left.
  TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(4, 3, 8, 12, -3, 0, 4.02, 10.01, 18, 100, 1, 2, 3, 4, 5, 6, 7, 1000,
                                                s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10],
                                                s[11], s[12], s[13], s[14], s[15]);
  EXPECT_EQ(s[5], "7.51");
  EXPECT_EQ(s[2], "-2.25");
}

// The lines of one movement add up to its amounts, whatever the split and on every run: 10.01 over
// four lines of one unit gives 2.50, 2.51, 2.50, 2.50 (each rounded alone, 2.50 four times lost a
// cent), 10.00 over three 3.33, 3.34, 3.33 (not 9.99), 45.90 over three 15.30 each, 10.01 over
// 1 + 1 + 2 gives 2.50, 2.51, 5.00 and -10.01 the same with its sign; a line of another movement in
// between starts the next line anew.
TEST(TextoRelatoriosFormatador, LinhasDeUmMovimentoSomamOValor) {
  const auto linha = LinhaICMS;
  for (int vez = 0; vez < 2; ++vez) {
    EXPECT_EQ((QStringList{linha(4, 1, 10.01), linha(4, 1, 10.01), linha(4, 1, 10.01), linha(4, 1, 10.01)}),
              (QStringList{"2.50", "2.51", "2.50", "2.50"}));
    EXPECT_EQ((QStringList{linha(3, 1, 10), linha(3, 1, 10), linha(3, 1, 10)}), (QStringList{"3.33", "3.34", "3.33"}));
    EXPECT_EQ((QStringList{linha(3, 1, 45.90), linha(3, 1, 45.90), linha(3, 1, 45.90)}),
              (QStringList{"15.30", "15.30", "15.30"}));
    EXPECT_EQ((QStringList{linha(4, 1, 10.01), linha(4, 1, 10.01), linha(4, 2, 10.01)}),
              (QStringList{"2.50", "2.51", "5.00"}));
    EXPECT_EQ((QStringList{linha(4, 1, -10.01), linha(4, 1, -10.01), linha(4, 2, -10.01)}),
              (QStringList{"-2.50", "-2.51", "-5.00"}));
    EXPECT_EQ((QStringList{linha(3, 1, 0.10), linha(2, 2, 0.01), linha(3, 2, 0.10)}),
              (QStringList{"0.03", "0.01", "0.07"}));
    // A return given by its negative quantity and lines splits as its positive does.
    EXPECT_EQ((QStringList{linha(-4, -1, -10.01), linha(-4, -1, -10.01), linha(-4, -2, -10.01)}),
              (QStringList{"-2.50", "-2.51", "-5.00"}));
    EXPECT_EQ((QStringList{linha(-3, -1, 10), linha(-3, -1, 10), linha(-3, -1, 10)}), (QStringList{"3.33", "3.34", "3.33"}));
  }
}

// Two movements of the same quantity and amounts whose lines come in alternation cannot be told
// apart: the cent that rounding leaves may go to either, but the lines together bear both amounts
// (2.50 + 2.51 + 7.50 + 7.51 = 20.02), none made up. A movement whose lines are not all written
// (1 of 4 units) leaves the next one of the same amounts whole.
TEST(TextoRelatoriosFormatador, MovimentosIguaisIntercaladosSomamOsDois) {
  auto linha = [](double total, double quantidade, double valor) {
    return LinhaICMS(total, quantidade, valor).toDouble();
  };
  linha(7, 7, 1);  // another movement closes whatever came before
  const double a1 = linha(4, 1, 10.01), b1 = linha(4, 1, 10.01), a2 = linha(4, 3, 10.01), b2 = linha(4, 3, 10.01);
  EXPECT_NEAR(a1 + b1 + a2 + b2, 20.02, 1e-9) << a1 << ' ' << b1 << ' ' << a2 << ' ' << b2;
  EXPECT_NEAR(a1 + a2, 10.01, 0.011);
  EXPECT_NEAR(b1 + b2, 10.01, 0.011);

  linha(7, 7, 1);
  linha(4, 1, 10.01);  // one line of a movement, the rest not written
  EXPECT_NEAR(linha(4, 1, 10.01) + linha(4, 3, 10.01), 10.01, 1e-9);
  EXPECT_NEAR(linha(4, 4, 10.01), 10.01, 1e-9);
}

// A movement without quantity (a price complement) has no share to take: its line bears the whole
// amount, with its sign, where the division wrote NAN or INF; a small negative amount split over
// lines writes no "-0.00".
TEST(TextoRelatoriosFormatador, MovimentoSemQuantidadeENegativoPequeno) {
  const auto linha = LinhaICMS;
  EXPECT_EQ((QStringList{linha(0, 0, 45.90), linha(0, 0, 45.90), linha(0, 1, -15.30)}),
            (QStringList{"45.90", "45.90", "-15.30"}));
  EXPECT_EQ((QStringList{linha(4, 1, -0.01), linha(4, 1, -0.01), linha(4, 1, -0.01), linha(4, 1, -0.01)}),
            (QStringList{"0.00", "-0.01", "0.00", "0.00"}));
}
