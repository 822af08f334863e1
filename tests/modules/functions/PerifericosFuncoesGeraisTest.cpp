// Screen-side routines of the general functions module on a real database and offscreen widgets:
// the image, DANFE, folder and link viewers (through the launcher double and temporary folders),
// the report filter rows, the report page printed to PDF, the inspection checklist, saved grid
// layouts, the publishing of a saved query, the grid's spreadsheet export, chart series, the cell
// list, the run-time dialogs, the sign of an account value and the grayed check boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "components/controles/CheckListBox.h"
#include "components/controles/DBCheckBox.h"
#include "components/controles/DataSource.h"
#include "components/controles/RadioGroup.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/GraficoZyn.h"
#include "components/painel/RelatorioGrade.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/LeitorPlanilha.h"

namespace {

class Perifericos : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    geral = std::make_unique<TdmGeral>();
    ExecutaVarios({"insert into GER_EMPRESA (EMPRESA) values (1)",
                   "insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 2)",
                   "insert into FAT_CLIENTE (CLIENTE, NOME) values (10, 'PESSOA')",
                   "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (10, 12345678901)",
                   "insert into FAT_CLIENTE (CLIENTE, NOME) values (20, 'EMPRESA')",
                   "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (20, 12345678000190)"});
  }
  void TearDown() override {
    f.reset();
    geral.reset();
    FuncoesBanco::TearDown();
  }
  void Imagens(const QString &Terminacao) {
    Executa(QStringLiteral("update GER_REVENDA set DIR_IMAGEM_CLIENTE = '%1/cli/', DIR_IMAGEM_NOTA_FISCAL = '%1/nf/', "
                           "SEPARADOR_IMAGEM = '_', TERMINACAO_IMAGEM = '%2'")
                .arg(pasta.path(), Terminacao));
    QDir(pasta.path()).mkpath(QStringLiteral("cli"));
    QDir(pasta.path()).mkpath(QStringLiteral("nf"));
  }
  void Cria(const QString &Arquivo) {
    QFile a(pasta.filePath(Arquivo));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("x");
  }
  QStringList Abertos() const {
    QStringList r;
    for (const auto &p : lancador.Started()) r << p.program + u' ' + p.arguments.join(u' ');
    return r;
  }

  std::unique_ptr<TdmGeral> geral;
  QTemporaryDir pasta;
  os::RecordingLauncher lancador;
  os::ScopedLauncher comLancador{lancador};
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs comDialogos{dlg};
};

// --- viewers ---------------------------------------------------------------------------------------

TEST_F(Perifericos, ImagensDaNotaComVariasExtensoes) {
  Imagens(QStringLiteral("jpg, pdf,png"));
  Cria(QStringLiteral("nf/00012345678901_77_U.jpg"));
  Cria(QStringLiteral("nf/00012345678901_77_U.pdf"));
  EXPECT_TRUE(f->VisualizaNota(10, QStringLiteral("77"), QStringLiteral("U")));
  EXPECT_EQ(f->Cliente, QStringLiteral("00012345678901"));  // an 11-digit CPF: three leading zeros
  EXPECT_EQ(Abertos(), (QStringList{QStringLiteral("xdg-open ") + pasta.path() + QStringLiteral("/nf/00012345678901_77_U.jpg"),
                                    QStringLiteral("xdg-open ") + pasta.path() + QStringLiteral("/nf/00012345678901_77_U.pdf")}));

  Cria(QStringLiteral("cli/12345678000190_3.png"));
  EXPECT_TRUE(f->VisualizaImagemCliente(20, 3));
  EXPECT_FALSE(f->VisualizaImagemCliente(20, 4));
  EXPECT_FALSE(f->VisualizaNota(10, QStringLiteral("78"), QStringLiteral("U")));
  EXPECT_EQ(lancador.Started().size(), 3);
  // A customer without a row keeps the last one's number.
  f->CarregaCliente(20);
  f->CarregaCliente(99);
  EXPECT_EQ(f->Cliente, QStringLiteral("12345678000190"));
  EXPECT_TRUE(dlg.Shown().isEmpty());
}

TEST_F(Perifericos, ParametrosDeImagemIncompletos) {
  EXPECT_TRUE(f->VisualizaNota(10, QStringLiteral("77"), QStringLiteral("U")));  // nothing to show: true
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().text, QStringLiteral("Parâmetros de visualização de imagens incorretos."));
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
  EXPECT_FALSE(f->GravaArquivoDanfe(QStringLiteral("/nada.pdf"), 10, QStringLiteral("1"), QStringLiteral("1")));
  EXPECT_TRUE(f->VisualizaArquivoDanfe({}));  // answered before the settings are read
  EXPECT_EQ(dlg.Shown().size(), 2);
  EXPECT_TRUE(lancador.Started().isEmpty());
}

TEST_F(Perifericos, CopiaEVisualizacaoDoDanfe) {
  Imagens(QStringLiteral("pdf"));
  Cria(QStringLiteral("nota.PDF"));
  Cria(QStringLiteral("nf/00012345678901_10_1_Danfe.PDF"));  // an older copy is replaced
  ASSERT_TRUE(f->GravaArquivoDanfe(pasta.filePath(QStringLiteral("nota.PDF")), 10, QStringLiteral("10"),
                                   QStringLiteral("1")));
  EXPECT_EQ(f->sPbNomeArquivo, QStringLiteral("00012345678901_10_1_Danfe.PDF"));
  EXPECT_FALSE(f->GravaArquivoDanfe(pasta.filePath(QStringLiteral("falta.pdf")), 10, QStringLiteral("10"),
                                    QStringLiteral("1")));
  EXPECT_TRUE(f->VisualizaArquivoDanfe(QStringLiteral("00012345678901_10_1_Danfe.PDF")));
  EXPECT_FALSE(f->VisualizaArquivoDanfe(QStringLiteral("outro.PDF")));
  EXPECT_EQ(Abertos(), QStringList{QStringLiteral("xdg-open ") + pasta.path() +
                                   QStringLiteral("/nf/00012345678901_10_1_Danfe.PDF")});
}

// The copy that stands in the folder, saved again under its own name, is the source and the
// destination at once: it stays, whole.
TEST_F(Perifericos, DanfeGravadoSobreSiMesmoContinuaNaPasta) {
  Imagens(QStringLiteral("pdf"));
  const QString copia = pasta.filePath(QStringLiteral("nf/00012345678901_10_1_Danfe.pdf"));
  {
    QFile a(copia);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("%PDF-1.4 danfe");
  }
  EXPECT_TRUE(f->GravaArquivoDanfe(copia, 10, QStringLiteral("10"), QStringLiteral("1")));
  QFile a(copia);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), QByteArray("%PDF-1.4 danfe"));
}

// The copy goes through a file beside the destination: it carries the source's bytes, and when the
// invoice folder cannot take it the call answers false and leaves nothing half-written behind.
TEST_F(Perifericos, CopiaDoDanfeLevaOConteudoOuFalhaSemRastro) {
  Imagens(QStringLiteral("pdf"));
  {
    QFile a(pasta.filePath(QStringLiteral("nota.pdf")));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("%PDF-1.4 nova");
  }
  Cria(QStringLiteral("nf/00012345678901_10_1_Danfe.pdf"));
  ASSERT_TRUE(f->GravaArquivoDanfe(pasta.filePath(QStringLiteral("nota.pdf")), 10, QStringLiteral("10"),
                                   QStringLiteral("1")));
  {
    QFile a(pasta.filePath(QStringLiteral("nf/00012345678901_10_1_Danfe.pdf")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("%PDF-1.4 nova"));
  }
  ASSERT_TRUE(QDir(pasta.filePath(QStringLiteral("nf"))).removeRecursively());
  EXPECT_FALSE(f->GravaArquivoDanfe(pasta.filePath(QStringLiteral("nota.pdf")), 10, QStringLiteral("10"),
                                    QStringLiteral("1")));
  EXPECT_FALSE(QFileInfo::exists(pasta.filePath(QStringLiteral("nf"))));
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("nota.pdf")});
}

// A customer without a row has no document number: the viewers and the DANFE copy answer false
// instead of using the number of the customer seen before (whose files would open or be replaced).
TEST_F(Perifericos, ClienteSemCadastroNaoUsaOsArquivosDoAnterior) {
  Imagens(QStringLiteral("pdf"));
  Cria(QStringLiteral("nf/00012345678901_10_1.pdf"));
  Cria(QStringLiteral("cli/00012345678901_3.pdf"));
  {
    QFile a(pasta.filePath(QStringLiteral("nf/00012345678901_10_1_Danfe.pdf")));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("%PDF-1.4 do cliente 10");
  }
  Cria(QStringLiteral("outra.pdf"));
  EXPECT_TRUE(f->VisualizaNota(10, QStringLiteral("10"), QStringLiteral("1")));
  ASSERT_EQ(lancador.Started().size(), 1);

  EXPECT_FALSE(f->VisualizaNota(99, QStringLiteral("10"), QStringLiteral("1")));
  EXPECT_FALSE(f->VisualizaImagemCliente(99, 3));
  EXPECT_FALSE(f->GravaArquivoDanfe(pasta.filePath(QStringLiteral("outra.pdf")), 99, QStringLiteral("10"),
                                    QStringLiteral("1")));
  EXPECT_EQ(lancador.Started().size(), 1);
  QFile a(pasta.filePath(QStringLiteral("nf/00012345678901_10_1_Danfe.pdf")));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), QByteArray("%PDF-1.4 do cliente 10"));
  EXPECT_TRUE(dlg.Shown().isEmpty());
}

TEST_F(Perifericos, PastasDeAnexosEDocumentos) {
  Executa(QStringLiteral("insert into VEI_PARAMETRO (EMPRESA, REVENDA) values (1, 2)"));
  f->AbrePastaAnexos(1, 2, QStringLiteral("   "));  // blank chassis: not even a message
  EXPECT_TRUE(dlg.Shown().isEmpty());
  // A folder not set is a plain message (no icon); a folder that is not there, an information.
  f->AbrePastaAnexos(1, 2, QStringLiteral("9BW123"));
  EXPECT_EQ(dlg.Last().text, QStringLiteral("Diretório da pasta de anexos não informada nos parâmetros de veículos."));
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Custom);
  f->AbrePastaDocVinculados(1, 2, QStringLiteral("500"));
  EXPECT_EQ(dlg.Last().text,
            QStringLiteral("Diretório da Pasta de Documentos Vinculados não informada nos Parâmetros do Veículo."));
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Custom);

  Executa(QStringLiteral("update VEI_PARAMETRO set DIR_PASTA_ANEXOS = ' %1/falta ', DIR_PASTA_DOC_VINCULADO = '%1'")
              .arg(pasta.path()));
  f->AbrePastaAnexos(1, 2, QStringLiteral("9BW123"));
  EXPECT_EQ(dlg.Last().text, QStringLiteral("Diretório [%1/falta] não existe.").arg(pasta.path()));
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);

  const QString proposta = pasta.filePath(QStringLiteral("1-2-500"));
  dlg.Answer(dialogs::mrNo);
  f->AbrePastaDocVinculados(1, 2, QStringLiteral("500"));
  EXPECT_EQ(dlg.Last().text, QStringLiteral("Pasta de anexos [%1] não existe. Deseja criar?").arg(proposta));
  EXPECT_FALSE(QFileInfo(proposta).exists());
  EXPECT_TRUE(lancador.Started().isEmpty());
  dlg.Answer(dialogs::mrYes);
  f->AbrePastaDocVinculados(1, 2, QStringLiteral("500"));
  EXPECT_TRUE(QFileInfo(proposta).isDir());
  const int perguntas = int(dlg.Shown().size());
  f->AbrePastaDocVinculados(1, 2, QStringLiteral("500"));  // there now: no question
  EXPECT_EQ(dlg.Shown().size(), perguntas);
  EXPECT_EQ(Abertos(), (QStringList{QStringLiteral("xdg-open ") + proposta, QStringLiteral("xdg-open ") + proposta}));

  // The vehicle folder is the setting's folder, a separator and the chassis: a chassis that would
  // name another place (a full path, "..") is refused and nothing is opened or made anywhere.
  QDir(pasta.path()).mkdir(QStringLiteral("anexos"));
  Executa(QStringLiteral("update VEI_PARAMETRO set DIR_PASTA_ANEXOS = '%1/anexos'").arg(pasta.path()));
  const QString fora = pasta.filePath(QStringLiteral("fora"));
  const qsizetype abertos = Abertos().size();
  for (const QString &chassi : {fora, QStringLiteral("../fora"), QStringLiteral(".."), QStringLiteral("a\\..\\b")}) {
    const qsizetype mensagens = dlg.Shown().size();
    f->AbrePastaAnexos(1, 2, chassi);
    ASSERT_EQ(dlg.Shown().size(), mensagens + 1) << chassi.toStdString();
    EXPECT_EQ(dlg.Shown().back().text, QStringLiteral("Nome de pasta inválido: [%1].").arg(chassi));
  }
  EXPECT_FALSE(QFileInfo::exists(fora));
  EXPECT_EQ(QDir(pasta.path() + QStringLiteral("/anexos")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList());
  EXPECT_EQ(Abertos().size(), abertos);
}

TEST_F(Perifericos, LinkEDanfePelosServicosFiscais) {
  EXPECT_TRUE(f->VisualizaLink(QStringLiteral("/usr/bin/navegador x"), QStringLiteral("https://a.example/?q=1&b=2")));
  ASSERT_EQ(lancador.Started().size(), 1);
  EXPECT_EQ(lancador.Started()[0].program, QStringLiteral("/usr/bin/navegador x"));
  EXPECT_EQ(lancador.Started()[0].arguments, QStringList{QStringLiteral("https://a.example/?q=1&b=2")});
  lancador.result = false;
  EXPECT_FALSE(f->VisualizaLink(QStringLiteral("nenhum"), QStringLiteral("x")));

  struct Danfe : ServicosFiscais::TServicosFiscais {
    int tipo = 0;
    QString chave;
    void CriaImprimeDanfe(int, int, const QString &pChaveNFe, int &pTipoIntegracao, QString &pLogotipo,
                          QString &pMarcaDagua, bool) override {
      chave = pChaveNFe;
      pTipoIntegracao = tipo;
      pLogotipo = QStringLiteral("logo.bmp");
      pMarcaDagua = QStringLiteral("CÓPIA");
    }
  };
  auto servicos = std::make_unique<Danfe>();
  Danfe *d = servicos.get();
  ServicosFiscais::Instala(std::move(servicos));
  const auto desinstala = qScopeGuard([] { ServicosFiscais::Instala(nullptr); });
  using ZynUtils::TTipoIntegracaoNFe;
  for (auto [tipo, esperado] : {std::pair{1, TTipoIntegracaoNFe::tiTarvido}, std::pair{0, TTipoIntegracaoNFe::tiVeltra},
                                std::pair{7, TTipoIntegracaoNFe::tiVeltra}}) {
    d->tipo = tipo;
    TTipoIntegracaoNFe integracao = tipo == 7 ? TTipoIntegracaoNFe::tiVeltra : TTipoIntegracaoNFe::tiTarvido;
    QString logo, marca;
    f->CriaImprimeDanfe(1, 2, QStringLiteral("3526"), integracao, logo, marca, false);
    EXPECT_EQ(integracao, esperado) << tipo;
    EXPECT_EQ(logo + u'|' + marca, QStringLiteral("logo.bmp|CÓPIA"));
  }
  EXPECT_EQ(d->chave, QStringLiteral("3526"));
}

// --- report filters ---------------------------------------------------------------------------------

template <class W>
W *Novo(QWidget *pai, const char *palavra) {
  auto *w = new W(pai);
  if (palavra) w->setProperty("HelpKeyword", QString::fromUtf8(palavra));
  return w;
}

TEST_F(Perifericos, FiltroDescritoPorControle) {
  QWidget form;
  auto *area = new QFrame(&form);
  Novo<QLineEdit>(area, "Cliente")->setText(QStringLiteral("Maria"));
  Novo<QLineEdit>(area, nullptr)->setText(QStringLiteral("sem rótulo"));
  auto *oculto = Novo<QLineEdit>(area, "Oculto");
  oculto->setText(QStringLiteral("x"));
  oculto->setVisible(false);
  Novo<QLineEdit>(area, "Vazio");
  auto *rgp = Novo<Controles::TRadioGroup>(area, "Ordem");
  rgp->SetItems({QStringLiteral("Nome"), QStringLiteral("Código")});
  auto *dentro = new QFrame(area);  // a panel: its controls come right after it
  auto *clb = Novo<Controles::TCheckListBox>(dentro, "Situações");
  for (const char *i : {"a", "b", "c", "d"}) clb->AdicionaItem(QString::fromLatin1(i), *i == 'b' || *i == 'd');
  Novo<QCheckBox>(dentro, "Ativos")->setChecked(true);
  Novo<QSpinBox>(dentro, "Dias")->setValue(30);
  auto *cbo = Novo<QComboBox>(area, "Tipo");
  cbo->addItems({QStringLiteral("Novo"), QStringLiteral("Usado")});
  cbo->setCurrentIndex(1);

  f->ExportaFiltro(&form, area);
  QStringList linhas;
  data::ClientDataSet &p = f->cdsParametrosRel;
  for (p.First(); !p.Eof(); p.Next())
    linhas << p.FieldByName(QStringLiteral("NOME_CAMPO")).AsString() + u'=' +
                  p.FieldByName(QStringLiteral("VALOR_CAMPO")).AsString();
  EXPECT_EQ(linhas, (QStringList{QStringLiteral("Cliente=Maria"), QStringLiteral("Ordem=: Nenhum item selecionado"),
                                 QStringLiteral(" =d"), QStringLiteral("Situações=b"), QStringLiteral("Ativos=True"),
                                 QStringLiteral("Dias=30"), QStringLiteral("Tipo=Usado")}));
  f->ExportaFiltro(&form, dentro);  // anew each time
  EXPECT_EQ(p.RecordCount(), 4);
}

// A label or a value that does not fit its column of the parameter list is refused, not cut.
TEST_F(Perifericos, FiltroQueNaoCabeNaListaDeParametrosFalha) {
  const struct {
    int rotulo, valor;
    bool cabe;
  } casos[] = {{50, 4000, true}, {51, 1, false}, {1, 4001, false}};
  for (const auto &c : casos) {
    QWidget form;
    auto *area = new QFrame(&form);
    auto *edit = new QLineEdit(area);
    edit->setProperty("HelpKeyword", QString(c.rotulo, u'ã'));
    edit->setMaxLength(5000);
    edit->setText(QString(c.valor, u'v'));
    if (!c.cabe) {
      EXPECT_THROW(f->ExportaFiltro(&form, area), runtime::Exception) << c.rotulo << '/' << c.valor;
      continue;
    }
    f->ExportaFiltro(&form, area);
    data::ClientDataSet &p = f->cdsParametrosRel;
    ASSERT_EQ(p.RecordCount(), 1);
    p.First();
    EXPECT_EQ(p.FieldByName(QStringLiteral("NOME_CAMPO")).AsString(), QString(c.rotulo, u'ã'));
    EXPECT_EQ(p.FieldByName(QStringLiteral("VALOR_CAMPO")).AsString().size(), c.valor);
  }
}

// --- report page ---------------------------------------------------------------------------------------

TEST_F(Perifericos, CabecalhoDaPaginaPorFiltros) {
  RelatorioGrade::TRelatorioGrade link;
  link.Titulo = QStringLiteral("antigo");
  f->PadraoRelatorio(link, QStringLiteral("Vendas"), QStringLiteral("ANA"), QStringLiteral("1 - Matriz"),
                     QStringLiteral("2 - Filial"), QStringLiteral("F1"), {}, QStringLiteral("F3"), {}, {});
  EXPECT_EQ(link.MargemSuperior, 25000);
  EXPECT_TRUE(link.Titulo.isEmpty());
  EXPECT_EQ(link.CabecalhoEsquerda, (QStringList{QStringLiteral("Empresa: 1 - Matriz"),
                                                 QStringLiteral("Revenda: 2 - Filial"), QStringLiteral("F1"), QString(),
                                                 QStringLiteral("F3")}));
  EXPECT_EQ(link.CabecalhoCentro, (QStringList{QString(), QString(), QStringLiteral("Vendas")}));
  ASSERT_EQ(link.CabecalhoDireita.size(), 2);
  EXPECT_EQ(link.CabecalhoDireita[0], QStringLiteral("Página: [Página #]"));
  EXPECT_TRUE(link.CabecalhoDireita[1].startsWith(QStringLiteral("  Data: ")));
  EXPECT_EQ(link.RodapeDireita, QStringList{QStringLiteral("ANA")});

  f->PadraoRelatorio(link, QStringLiteral("Vendas"), {}, {}, {}, {}, {}, {}, QStringLiteral("F4"), {});
  EXPECT_EQ(link.MargemSuperior, 28000);
  EXPECT_EQ(link.CabecalhoEsquerda.size(), 6);
  EXPECT_EQ(link.CabecalhoCentro.indexOf(QStringLiteral("Vendas")), 3);
  f->PadraoRelatorio(link, QStringLiteral("Vendas"), {}, {}, {}, {}, {}, {}, QStringLiteral("F4"), QStringLiteral("F5"));
  EXPECT_EQ(link.MargemSuperior, 31000);
  EXPECT_EQ(link.CabecalhoEsquerda.mid(5), (QStringList{QStringLiteral("F4"), QStringLiteral("F5")}));
  EXPECT_EQ(link.CabecalhoCentro.indexOf(QStringLiteral("Vendas")), 4);
  f->PadraoRelatorio(link, QStringLiteral("Vendas"), {}, {}, {}, {}, {}, {}, {}, QStringLiteral("F5"));
  EXPECT_EQ(link.MargemSuperior, 31000);
}

TEST_F(Perifericos, GradeEGraficoImpressosEmPDF) {
  data::ClientDataSet cds(QStringLiteral("cdsVendas"));
  cds.FieldDefs().Add(QStringLiteral("MODELO"), data::FieldType::String, 20);
  cds.FieldDefs().Add(QStringLiteral("VLR_TOTAL"), data::FieldType::Float);
  cds.CreateDataSet();
  for (int i = 1; i <= 90; ++i) cds.AppendRecord({QStringLiteral("Modelo %1").arg(i), i * 10.0});
  QWidget tela;
  auto *grade = new cxDBGridZyn::TcxDBGridZyn(&tela);
  grade->RestauraConfig = false;
  grade->SetDataSet(&cds);
  auto *grafico = new GraficoZyn::TcxGridDBChartView(&tela);
  grafico->hide();
  RelatorioGrade::TRelatorioGrade link;
  link.Grade = grade;
  link.Grafico = grafico;

  const QString pdf = pasta.filePath(QStringLiteral("rel.pdf"));
  RelatorioGrade::TEscala escalaImpressa{};
  cxDBGridPanelZyn::TAmbientePainel a = cxDBGridPanelZyn::Ambiente();
  a.Visualiza = [&](QPrinter &p, const std::function<void(QPrinter &)> &desenha) {
    escalaImpressa = link.Escala;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    desenha(p);
  };
  cxDBGridPanelZyn::AmbienteTemporario ambiente(a);
  f->ImprimeGridGrafico(link, grafico, QStringLiteral("Vendas por Modelo"), QStringLiteral("MARIA"),
                        QStringLiteral("1 - Matriz"), QStringLiteral("2 - Filial"), QStringLiteral("Período: junho"),
                        {}, {}, QStringLiteral("Filtro quatro"), {});
  EXPECT_EQ(escalaImpressa, RelatorioGrade::TEscala::Encaixar);  // the grid is the level shown
  const auto texto = testsupport::TextoPDF(pdf);
  if (!texto) GTEST_SKIP() << "poppler-utils (pdftotext) não instalado";
  for (const char *t : {"Empresa: 1 - Matriz", "Revenda: 2 - Filial", "Período: junho", "Filtro quatro",
                        "Vendas por Modelo", "Página: 1", "Página: 2", "Data: ", "MARIA", "Modelo 90"})
    EXPECT_TRUE(texto->contains(QString::fromUtf8(t))) << t;
  EXPECT_FALSE(texto->contains(QStringLiteral("[Página #]")));

  grafico->show();
  f->ImprimeGridGrafico(link, grafico, QStringLiteral("Vendas"), {}, {}, {}, {}, {}, {}, {}, {});
  EXPECT_EQ(escalaImpressa, RelatorioGrade::TEscala::Ajustar);
  EXPECT_EQ(link.Escala, RelatorioGrade::TEscala::Encaixar);  // back to fitting afterwards
}

// --- inspection checklist ------------------------------------------------------------------------------

TEST(CheckListInspecao, TiposDeServico) {
  struct {
    const char *e, *i, *g, *r, *marca, *tipos;
  } casos[] = {
      {"N", "N", "N", "N", "VW", "'X'"},
      {"S", "S", "S", "S", "VW", "'E','I','G','C','R','X'"},
      {"N", "N", "S", "N", "SCA", "'G','X'"},
      {"", "N", "N", "N", "VW", "'E','X'"},  // anything but "N" prints
  };
  for (const auto &c : casos)
    EXPECT_EQ(TdmFuncoesGerais::TiposServicoCheckList(QString::fromLatin1(c.e), QString::fromLatin1(c.i),
                                                      QString::fromLatin1(c.g), QString::fromLatin1(c.r),
                                                      QString::fromLatin1(c.marca)),
              QString::fromLatin1(c.tipos));
}

TEST_F(Perifericos, CheckListDosKitsDaOrdem) {
  ExecutaVarios(
      {"insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 1, 'I')",
       "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 2, 'X')",
       "insert into PEC_KIT (EMPRESA, KIT, DES_KIT, VERSAO_CHECKLIST) values (1, 5, 'REVISÃO 10 MIL', 'V2')",
       "insert into PEC_KIT (EMPRESA, KIT, DES_KIT) values (1, 6, 'OUTRO')",
       "insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, DES_CHECKLIST, TIPO) values (1, 1, 'Pneus', '2')",
       "insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, DES_CHECKLIST, TIPO) values (1, 2, 'Faróis', '1')",
       "insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, DES_CHECKLIST, TIPO) values (1, 3, 'Ruídos', '4')",
       "insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 5, 1, 1)",
       "insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 5, 2, 2)",
       "insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 6, 3, 1)",
       // kit 5 through a service of type 'X' (always listed); kit 6 through an internal part
       "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, NRO_OS, SERVICO, TIPO_SERVICO, KIT) values (1, 2, 9, 300, 1, 2, 5)",
       "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, TIPO_SERVICO, KIT) values (1, 2, 300, 1, '1', 6)"});
  ASSERT_TRUE(f->GravaCheckListInspecao(300, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                                        QStringLiteral("N")));
  QStringList linhas;
  data::ClientDataSet &c = f->cdsRelCheckListInspecao;
  for (c.First(); !c.Eof(); c.Next())
    linhas << QStringList{c.FieldByName(QStringLiteral("KIT")).AsString(),
                          c.FieldByName(QStringLiteral("DES_CHECKLIST")).AsString(),
                          c.FieldByName(QStringLiteral("DES_TIPO")).AsString(),
                          c.FieldByName(QStringLiteral("NRO_OS")).AsString()}
                  .join(u'|');
  EXPECT_EQ(linhas, (QStringList{QStringLiteral("5|Faróis|INSPEÇÃO EXTERNA|300"),
                                 QStringLiteral("5|Pneus|VEÍCULO ELEVADO|300")}));
  ASSERT_TRUE(f->GravaCheckListInspecao(300, QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("N"),
                                        QStringLiteral("N")));
  EXPECT_EQ(c.RecordCount(), 3);
  EXPECT_FALSE(f->GravaCheckListInspecao(301, QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S"),
                                         QStringLiteral("S")));
}

// A checklist query that the database refuses is an error for the caller, not an order without
// checklist.
TEST_F(Perifericos, CheckListCujaConsultaFalhaLevantaOErro) {
  Executa(QStringLiteral("alter table PEC_KIT drop VERSAO_CHECKLIST"));
  try {
    f->GravaCheckListInspecao(300, QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S"));
    ADD_FAILURE() << "a consulta que falhou respondeu como uma ordem sem checklist";
  } catch (const runtime::Exception &e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("VERSAO_CHECKLIST"))) << e.Message().toStdString();
  }
}

}  // namespace

namespace {

// --- saved layouts and queries ------------------------------------------------------------------------

class Grades : public Perifericos {
 protected:
  void SetUp() override {
    Perifericos::SetUp();
    cds.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
    cds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 30);
    cds.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
    cds.CreateDataSet();
    cds.AppendRecord({2, QStringLiteral("Beta"), 20.5});
    cds.AppendRecord({1, QStringLiteral("Alfa"), 10.0});
    grade = new cxDBGridZyn::TcxDBGridZyn(&tela);
    grade->RestauraConfig = false;
    grade->NomeView = QStringLiteral("cxGridDBTableView1");
    grade->SetDataSet(&cds);
  }
  void TearDown() override {
    grade->SetDataSet(nullptr);
    Perifericos::TearDown();
  }
  QWidget tela;
  data::ClientDataSet cds{QStringLiteral("cdsGrade")};
  cxDBGridZyn::TcxDBGridZyn *grade = nullptr;
};

TEST_F(Grades, LayoutGravadoDuasVezesFicaUmaLinha) {
  grade->horizontalHeader()->hideSection(2);
  f->GravaPadraoGrid(7, QStringLiteral("frmVendas"), *grade, 3, QStringLiteral("   "));
  f->GravaPadraoGrid(7, QStringLiteral("frmVendas"), *grade, 3, {});
  EXPECT_EQ(Lista(QStringLiteral("select USUARIO || '|' || NOME_UNIT || '|' || NOME_GRID || '|' || CONTADOR || '|' || "
                                 "DES_CONFIGURACAO from GER_GRID_USUARIO")),
            QStringLiteral("7|FRMVENDAS|CXGRIDDBTABLEVIEW1|3|CONFIGURAÇÃO PADRÃO"));
  f->GravaPadraoGrid(7, QStringLiteral("frmVendas"), *grade, 4, QStringLiteral("minha visão"));
  EXPECT_EQ(Le(QStringLiteral("select DES_CONFIGURACAO from GER_GRID_USUARIO where CONTADOR = 4")).toString(),
            QStringLiteral("MINHA VISÃO"));

  grade->horizontalHeader()->showSection(2);
  f->RestauraPadraoGrid(7, QStringLiteral("FRMVENDAS"), *grade, 3);
  EXPECT_TRUE(grade->horizontalHeader()->isSectionHidden(2));
  grade->horizontalHeader()->showSection(2);
  f->RestauraPadraoGrid(7, QStringLiteral("frmVendas"), *grade, 9);  // never saved: unchanged
  EXPECT_FALSE(grade->horizontalHeader()->isSectionHidden(2));
  // Another program's stored layout is left alone and the view keeps its look.
  Executa(QStringLiteral("insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO) values "
                         "(7, 'FRMVENDAS', 'CXGRIDDBTABLEVIEW1', 5, x'00FF10A0')"));
  EXPECT_NO_THROW(f->RestauraPadraoGrid(7, QStringLiteral("frmVendas"), *grade, 5));
  EXPECT_FALSE(grade->horizontalHeader()->isSectionHidden(2));
}

TEST_F(Grades, ConsultaPublicadaAosUsuariosMarcados) {
  ExecutaVarios({"insert into GER_USUARIO (USUARIO, LOGIN) values (8, 'BIA')",
                 "insert into GER_USUARIO (USUARIO, LOGIN) values (9, 'CAIO')",
                 "insert into GER_USUARIO (USUARIO, LOGIN) values (10, 'DANI')",
                 "insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO, TITULO) "
                 "values (1, 2, 'FRMVENDAS', 7, 4, 'cfg', 'Minha consulta')",
                 "insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, TITULO) "
                 "values (1, 2, 'OUTRO', 9, 6, 'de outra tela')"});
  Controles::TCheckListBox usuarios;
  usuarios.AdicionaItem(QStringLiteral("BIA"), true);
  usuarios.AdicionaItem(QStringLiteral("CAIO"), true);
  usuarios.AdicionaItem(QStringLiteral("DANI"), false);
  const QString linhas = QStringLiteral(
      "select USUARIO || ':' || CONTADOR || ':' || TITULO from GER_DEFAULT where FORMULARIO = 'FRMVENDAS' and "
      "USUARIO <> 7 order by USUARIO, CONTADOR");
  ASSERT_TRUE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("FRMVENDAS"), 4));
  EXPECT_EQ(Lista(linhas), QStringLiteral("8:1:Minha consulta 9:1:Minha consulta"));
  ASSERT_TRUE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("FRMVENDAS"), 4));
  EXPECT_EQ(Lista(linhas), QStringLiteral("8:1:Minha consulta 8:2:Minha consulta 9:1:Minha consulta 9:2:Minha consulta"));
  EXPECT_EQ(Le(QStringLiteral("select CONFIGURACAO from GER_DEFAULT where USUARIO = 9 and CONTADOR = 2")).toByteArray(),
            QByteArray("cfg"));
  // A login without a user: nobody gets it, not even those before it.
  usuarios.item(2)->setText(QStringLiteral("NINGUEM"));
  usuarios.SetChecked(2, true);
  EXPECT_FALSE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("FRMVENDAS"), 4));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_DEFAULT")).toInt(), 6);
  // A query the user never saved (6 is another user's, of another screen) is not published as a
  // blank one: nobody gets anything.
  usuarios.SetChecked(2, false);
  EXPECT_FALSE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("FRMVENDAS"), 6));
  EXPECT_FALSE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("OUTRO"), 6));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_DEFAULT")).toInt(), 6);
}

// Inside a transaction the caller left open, a publication refused half-way takes back what it
// had already given the users before the refused one: the caller's commit keeps nobody's copy.
// One that goes through stays the caller's to commit or roll back.
TEST_F(Grades, ConsultaRecusadaNaTransacaoDoChamadorNaoFicaComNinguem) {
  ExecutaVarios({"insert into GER_USUARIO (USUARIO, LOGIN) values (8, 'BIA')",
                 "insert into GER_USUARIO (USUARIO, LOGIN) values (9, 'CAIO')",
                 "insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO, TITULO) "
                 "values (1, 2, 'FRMVENDAS', 7, 4, 'cfg', 'Minha consulta')"});
  Controles::TCheckListBox usuarios;
  usuarios.AdicionaItem(QStringLiteral("BIA"), true);
  usuarios.AdicionaItem(QStringLiteral("CAIO"), true);
  usuarios.AdicionaItem(QStringLiteral("NINGUEM"), true);
  const QString contagem = QStringLiteral("select count(*) from GER_DEFAULT");

  ASSERT_TRUE(dm.IniciaTransacao());
  EXPECT_FALSE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("FRMVENDAS"), 4));
  ASSERT_TRUE(dm.EmTransacao());
  ASSERT_TRUE(dm.ComitaTransacao());
  EXPECT_EQ(Le(contagem).toInt(), 1);

  usuarios.SetChecked(2, false);
  ASSERT_TRUE(dm.IniciaTransacao());
  EXPECT_TRUE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("FRMVENDAS"), 4));
  ASSERT_TRUE(dm.RollbackTransacao());
  EXPECT_EQ(Le(contagem).toInt(), 1);
  ASSERT_TRUE(dm.IniciaTransacao());
  EXPECT_TRUE(f->PlublicaConsultaCxGrid(usuarios, QStringLiteral("FRMVENDAS"), 4));
  ASSERT_TRUE(dm.ComitaTransacao());
  EXPECT_EQ(Lista(QStringLiteral("select USUARIO || ':' || CONTADOR from GER_DEFAULT where USUARIO <> 7 "
                                 "order by USUARIO")),
            QStringLiteral("8:1 9:1"));
}

TEST_F(Grades, PlanilhaDaGradeAbertaSoComAFuncao269) {
  const QString pedido = pasta.filePath(QStringLiteral("vendas.xls"));
  const QString arquivo = f->ExportaGridExcel(pedido, *grade, true);
  EXPECT_EQ(arquivo, pasta.filePath(QStringLiteral("vendas.xlsx")));
  EXPECT_TRUE(lancador.Started().isEmpty());  // user 7 lacks function 269
  if (const auto planilha = testsupport::LePlanilhaXLSX(arquivo)) {
    ASSERT_EQ(planilha->linhas.size(), 3);
    EXPECT_EQ(planilha->linhas[1][1].toString(), QStringLiteral("Beta"));
  }
  Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 269)"));
  f->ExportaGridExcel(pedido, *grade, false);
  EXPECT_TRUE(lancador.Started().isEmpty());
  f->ExportaGridExcel(pedido, *grade, true);
  EXPECT_EQ(Abertos(), QStringList{QStringLiteral("xdg-open ") + arquivo});
}

TEST_F(Grades, BotoesAbremEFechamTodosOsGrupos) {
  cds.AppendRecord({3, QStringLiteral("Beta"), 5.0});
  grade->SetAgrupamento({QStringLiteral("NOME")});
  cxDBGridZyn::TVisaoGrade &v = *grade->Visao();
  const auto abertos = [&] {
    int n = 0;
    for (int linha = 0; linha < v.rowCount(); ++linha) n += v.Expandido(linha) ? 1 : 0;
    return n;
  };
  QPushButton expande, agrupa, outro;
  expande.setObjectName(QStringLiteral("spdExpande"));
  agrupa.setObjectName(QStringLiteral("spdAgrupa"));
  outro.setObjectName(QStringLiteral("spdImprime"));
  ASSERT_EQ(v.QuantidadeGrupos(), 2);
  EXPECT_EQ(abertos(), 0);
  f->AgrupaExpandeGrid(&expande, *grade);
  EXPECT_EQ(abertos(), 2);
  f->AgrupaExpandeGrid(&outro, *grade);
  f->AgrupaExpandeGrid(nullptr, *grade);
  EXPECT_EQ(abertos(), 2);
  f->AgrupaExpandeGrid(&agrupa, *grade);
  EXPECT_EQ(abertos(), 0);
}

TEST_F(Grades, SeriesDoGraficoEColunaOrdenada) {
  GraficoZyn::TcxGridDBChartView grafico;
  grafico.SetDataSet(&cds);
  grafico.CampoCategoria = QStringLiteral("NOME");
  grafico.AdicionaSerie(QStringLiteral("ser_VLR_TOTAL"), QStringLiteral("VALOR"));
  grafico.AdicionaSerie(QStringLiteral("ser_QTD_TOTAL"), QStringLiteral("CODIGO"));
  grafico.AdicionaSerie(QStringLiteral("ser_PER_TOTAL"), QStringLiteral("VALOR"));
  const auto visiveis = [&] {
    QStringList r;
    for (const QString &s : grafico.NomesSeries())
      if (grafico.SerieVisivel(s)) r << s;
    return r.join(u',');
  };
  f->ConfiguraGrafico(grafico, 1);
  EXPECT_EQ(visiveis(), QStringLiteral("ser_QTD_TOTAL"));
  f->ConfiguraGrafico(grafico, 7);  // other values change no series
  EXPECT_EQ(visiveis(), QStringLiteral("ser_QTD_TOTAL"));
  f->ConfiguraGrafico(grafico, 3);
  EXPECT_EQ(visiveis(), QStringLiteral("ser_VLR_TOTAL,ser_QTD_TOTAL,ser_PER_TOTAL"));
  f->TipoGrafico(QStringLiteral("_VLR"), 2, grafico);
  EXPECT_EQ(visiveis(), QStringLiteral("ser_VLR_TOTAL,ser_QTD_TOTAL"));

  QString ascDesc = QStringLiteral("?");
  bool padrao = false;
  EXPECT_TRUE(f->RetornarIndiceCxGridZyn(ascDesc, padrao, *grade).isEmpty());
  EXPECT_EQ(ascDesc, QStringLiteral("?"));
  EXPECT_FALSE(padrao);
  grade->setSortingEnabled(true);
  grade->sortByColumn(1, Qt::DescendingOrder);
  EXPECT_EQ(f->RetornarIndiceCxGridZyn(ascDesc, padrao, *grade), QStringLiteral("NOME"));
  EXPECT_EQ(ascDesc, QStringLiteral("D"));
  EXPECT_TRUE(padrao);
}

// --- cell list, dialogs, account sign, grayed check boxes ----------------------------------------------

TEST_F(Perifericos, ListaDeCelulasUnicaPorPlanilhaECelula) {
  f->CriaDatasetPlanilhaExcel();
  f->GravaDatasetPlanilhaExcel(QStringLiteral("Resumo"), QStringLiteral("B2"), QStringLiteral("Total"),
                               QStringLiteral("D"), 255, true, QStringLiteral("Arial"), 10, 0, true, false,
                               QStringLiteral("2007"));
  f->GravaDatasetPlanilhaExcel(QStringLiteral("Resumo"), QStringLiteral("A1"), QStringLiteral("Título"), {}, 0, false,
                               {}, 0, 0, false, true, {});
  EXPECT_THROW(f->GravaDatasetPlanilhaExcel(QStringLiteral("Resumo"), QStringLiteral("B2"), QStringLiteral("x"), {}, 0,
                                            false, {}, 0, 0, false, false, {}),
               std::exception);
  data::ClientDataSet &c = f->cdsPlanilhaExcel;
  if (c.State() != data::DataSetState::Browse) c.Cancel();
  EXPECT_EQ(c.RecordCount(), 2);
  c.First();
  EXPECT_EQ(c.FieldByName(QStringLiteral("CELULA")).AsString(), QStringLiteral("A1"));  // in key order
  f->CriaDatasetPlanilhaExcel();  // anew and empty
  EXPECT_EQ(c.RecordCount(), 0);
}

TEST_F(Perifericos, EscolhaNumaListaCanceladaOuConfirmada) {
  QString selecao = QStringLiteral("Dois");
  int largura = 0;
  f->ExecutaModal = [&](QWidget &j) {
    largura = j.width();
    auto *cbo = j.findChild<QComboBox *>(QStringLiteral("cboLista"));
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Dois"));
    cbo->setCurrentIndex(2);
    return int(QDialog::Rejected);
  };
  const QStringList itens{QStringLiteral("Um"), QStringLiteral("Dois"), QStringLiteral("Três")};
  EXPECT_FALSE(f->InputComboBox(QStringLiteral("Escolha"), QStringLiteral("Qual?"), itens, selecao));
  EXPECT_EQ(selecao, QStringLiteral("Dois"));
  EXPECT_GT(largura, 100);
  f->ExecutaModal = [](QWidget &j) {
    j.findChild<QComboBox *>(QStringLiteral("cboLista"))->setCurrentIndex(2);
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(f->InputComboBox(QStringLiteral("Escolha"), QStringLiteral("Qual?"), itens, selecao));
  EXPECT_EQ(selecao, QStringLiteral("Três"));
}

TEST_F(Perifericos, FuncoesDoSistemaNumaJanelaAte400) {
  for (int i = 1; i <= 30; ++i)
    Executa(QStringLiteral("insert into GER_FUNCAO (FUNCAO, DES_FUNCAO) values (%1, 'Função %1')").arg(i));
  QStringList lista;
  for (int i = 1; i <= 30; ++i) lista << QString::number(i);
  QSize tamanho;
  int linhas = 0;
  QString titulo;
  f->ExecutaModal = [&](QWidget &j) {
    tamanho = j.size();
    titulo = j.windowTitle();
    linhas = j.findChild<cxDBGridZyn::TcxDBGridZyn *>()->model()->rowCount();
    return 1;
  };
  f->MostraGrigFuncoes(lista.join(u','), QStringLiteral("Funções necessárias"));
  EXPECT_EQ(tamanho, QSize(500, 400));
  EXPECT_EQ(linhas, 30);
  EXPECT_EQ(titulo, QStringLiteral("Funções necessárias"));
  f->MostraGrigFuncoes(QStringLiteral("3, 1"), {});
  EXPECT_EQ(tamanho, QSize(500, 2 * 25 + 2 * 41));
  EXPECT_THROW(f->MostraGrigFuncoes(QStringLiteral("1) or (1=1"), {}), runtime::Exception);
}

TEST_F(Perifericos, LegendaDevolvidaAoSeuLugar) {
  QWidget tela;
  auto *painel = new QFrame(&tela);
  painel->setGeometry(30, 40, 200, 100);
  QWidget *pai = nullptr;
  QSize cliente;
  f->ExecutaModal = [&](QWidget &j) {
    pai = painel->parentWidget();
    cliente = j.size();
    return 1;
  };
  f->AbreFormLegenda(QStringLiteral("Legenda"), *painel);
  EXPECT_NE(pai, &tela);
  EXPECT_EQ(cliente, QSize(202, 102));
  EXPECT_EQ(painel->parentWidget(), &tela);
  EXPECT_EQ(painel->pos(), QPoint(30, 40));
  EXPECT_TRUE(painel->isHidden());
}

TEST_F(Perifericos, ValorDeContaComSinalNegativo) {
  QLineEdit edit;
  struct {
    const char *texto;
    double valor;
  } casos[] = {{"150", -150}, {"-20", -20}, {"0", 0}, {"1.234,5", -1234.5}, {"abc", 0}};
  for (const auto &c : casos) {
    edit.setText(QString::fromLatin1(c.texto));
    EXPECT_DOUBLE_EQ(f->SnapOn_ObtemValorContaNegativa(&edit, nullptr, {}, nullptr), c.valor) << c.texto;
  }
  data::ClientDataSet contas(QStringLiteral("cdsContas"));
  contas.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::String, 10);
  contas.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  contas.CreateDataSet();
  contas.AppendRecord({QStringLiteral("1.1"), 80.0});
  contas.AppendRecord({QStringLiteral("1.2"), -5.0});
  Controles::TDataSource fonte(QStringLiteral("dtsContas"), nullptr, &contas);
  edit.setText(QStringLiteral("150"));
  // Each dataset that is given sets the result again.
  EXPECT_DOUBLE_EQ(f->SnapOn_ObtemValorContaNegativa(&edit, &fonte, QStringLiteral("1.1"), nullptr), -80);
  EXPECT_DOUBLE_EQ(f->SnapOn_ObtemValorContaNegativa(&edit, &fonte, QStringLiteral("9"), nullptr), 0);
  EXPECT_DOUBLE_EQ(f->SnapOn_ObtemValorContaNegativa(nullptr, &fonte, QStringLiteral("1.1"), &contas), -80);
  EXPECT_DOUBLE_EQ(f->SnapOn_ObtemValorContaNegativa(nullptr, nullptr, QStringLiteral("1.2"), &contas), -5);
}

TEST_F(Perifericos, CaixaIndeterminadaGravaValorDesmarcado) {
  data::ClientDataSet cds(QStringLiteral("cdsOpcoes"));
  for (const char *c : {"ATIVO", "BLOQUEADO", "OUTRO"}) cds.FieldDefs().Add(QString::fromLatin1(c), data::FieldType::String, 1);
  cds.CreateDataSet();
  cds.AppendRecord({QVariant(), QStringLiteral("S"), QVariant()});
  Controles::TDataSource fonte(QStringLiteral("dtsOpcoes"), nullptr, &cds);
  QWidget form;
  const auto caixa = [&](const char *campo, QWidget *pai) {
    auto *c = new Controles::TDBCheckBox(pai);
    c->DataSource = &fonte;
    c->DataField = QString::fromLatin1(campo);
    c->ValueChecked = QStringLiteral("S");
    c->ValueUnchecked = QStringLiteral("N");
    c->LeCampo();
    return c;
  };
  auto *ativo = caixa("ATIVO", new QFrame(&form));  // inside a panel: still the form's
  auto *bloqueado = caixa("BLOQUEADO", &form);
  auto *semCampo = caixa("", &form);
  EXPECT_EQ(ativo->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(bloqueado->checkState(), Qt::Checked);
  EXPECT_EQ(semCampo->checkState(), Qt::PartiallyChecked);

  f->AjustaCampoIndeterminado(&form);  // browsing: nothing written
  EXPECT_TRUE(cds.FieldByName(QStringLiteral("ATIVO")).IsNull());
  cds.Edit();
  f->AjustaCampoIndeterminado(&form);
  EXPECT_EQ(cds.FieldByName(QStringLiteral("ATIVO")).AsString(), QStringLiteral("N"));
  EXPECT_EQ(cds.FieldByName(QStringLiteral("BLOQUEADO")).AsString(), QStringLiteral("S"));
  EXPECT_TRUE(cds.FieldByName(QStringLiteral("OUTRO")).IsNull());
  // A click marks or unmarks, never grays, and writes while editing.
  bloqueado->click();
  EXPECT_EQ(bloqueado->checkState(), Qt::Unchecked);
  EXPECT_EQ(cds.FieldByName(QStringLiteral("BLOQUEADO")).AsString(), QStringLiteral("N"));
  cds.Post();
}

}  // namespace
