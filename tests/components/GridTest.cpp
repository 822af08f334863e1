// The data grid over an in-memory dataset and its saved layouts in a real embedded database.
#include "components/grade/cxDBGridZyn.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QMap>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

#include "components/quadro/Frame.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/TestDatabase.h"

using cxDBGridZyn::TcxDBGridZyn;

namespace {

void Preenche(data::ClientDataSet &ds, int linhas) {
  ds.FieldDefs().Add(QStringLiteral("EMPRESA"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("REVENDA"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
  ds.CreateDataSet();
  for (int i = 1; i <= linhas; ++i)
    ds.AppendRecord({i, i % 7, QStringLiteral("Revenda %1").arg(i)});
  ds.First();
}

// A form with one grid over three fields, connected to a fresh database.
struct Form {
  testsupport::TestDatabase db;
  data::ClientDataSet ds;
  QWidget janela;
  TcxDBGridZyn *grid;
  explicit Form(const QString &nomeView = QStringLiteral("cxgrdbtblvwResultado")) {
    janela.setObjectName(QStringLiteral("frmExporta"));
    Preenche(ds, 5);
    grid = NovaGrade(nomeView);
  }
  TcxDBGridZyn *NovaGrade(const QString &nomeView) {
    auto *g = new TcxDBGridZyn(&janela);
    g->NomeView = nomeView;
    g->Usuario = 12;
    g->SQLConnection = &db.Connection();
    g->SetDataSet(&ds);
    if (!janela.layout()) new QVBoxLayout(&janela);
    janela.layout()->addWidget(g);
    return g;
  }
  QStringList Ordem(TcxDBGridZyn *g) const {
    QStringList r;
    const QHeaderView *h = g->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
      const int c = h->logicalIndex(v);
      if (!h->isSectionHidden(c)) r << g->Modelo()->NomeCampo(c);
    }
    return r;
  }
  QByteArray Armazenado(int contador = 0, QString *descricao = nullptr) {
    auto st = db.Connection().Prepare(QStringLiteral(
        "select CONFIGURACAO, DES_CONFIGURACAO from GER_GRID_USUARIO where USUARIO = 12 and CONTADOR = :C"));
    st->SetParam(QStringLiteral("C"), contador);
    st->Execute();
    if (!st->Fetch()) return {};
    if (descricao) *descricao = st->GetValue(1).toString();
    QByteArray b = st->GetBytes(0);
    st->CloseCursor();
    return b;
  }
};

// A TrueType font of our own, with no outlines, only what the text layout reads: space, the
// digits and "T"; each digit as wide as Larguras says (in thousandths of the em), and the kerning
// pairs of Pares (left, right, amount). Installed for this process; the family's name.
QString FonteDeTeste(const QString &Familia, const std::array<int, 10> &Larguras,
                     const std::vector<std::array<int, 3>> &Pares) {
  // Glyphs: 0 .notdef, 1 space, 2..11 the digits, 12 "T".
  const std::vector<char16_t> caracteres = {u' ', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'T'};
  const int glifos = int(caracteres.size()) + 1;
  const auto glifo = [](int c) { return c == u' ' ? 1 : c == u'T' ? 12 : 2 + (c - u'0'); };
  const auto u16 = [](QByteArray &b, int v) { b += char((v >> 8) & 0xFF), b += char(v & 0xFF); };
  const auto u32 = [&](QByteArray &b, quint32 v) { u16(b, int(v >> 16)), u16(b, int(v & 0xFFFF)); };
  QMap<QByteArray, QByteArray> t;  // by tag, the order of the directory
  QByteArray &head = t["head"];
  u32(head, 0x00010000), u32(head, 0x00010000), u32(head, 0), u32(head, 0x5F0F3CF5), u16(head, 0x000B);
  u16(head, 1000), u32(head, 0), u32(head, 0), u32(head, 0), u32(head, 0);
  u16(head, 0), u16(head, 0xFF38), u16(head, 1000), u16(head, 800), u16(head, 0), u16(head, 8), u16(head, 2);
  u16(head, 0), u16(head, 0);  // short offsets in loca, glyph data format 0
  QByteArray &hhea = t["hhea"];
  u32(hhea, 0x00010000), u16(hhea, 800), u16(hhea, 0xFF38), u16(hhea, 0), u16(hhea, 1000);
  for (int i = 0; i < 3; ++i) u16(hhea, 0);
  u16(hhea, 1), u16(hhea, 0), u16(hhea, 0);
  for (int i = 0; i < 5; ++i) u16(hhea, 0);
  u16(hhea, glifos);
  QByteArray &maxp = t["maxp"];
  u32(maxp, 0x00010000), u16(maxp, glifos);
  for (int i = 0; i < 13; ++i) u16(maxp, i == 6 ? 1 : 0);  // maxZones 1
  QByteArray &hmtx = t["hmtx"];
  u16(hmtx, 500), u16(hmtx, 0), u16(hmtx, 250), u16(hmtx, 0);
  for (int d = 0; d < 10; ++d) u16(hmtx, Larguras[size_t(d)]), u16(hmtx, 0);
  u16(hmtx, 600), u16(hmtx, 0);
  for (int i = 0; i <= glifos; ++i) u16(t["loca"], 0);
  t["glyf"] = QByteArray(4, '\0');
  // cmap: one format 4 subtable (Windows, Unicode BMP), a segment per character and the last one.
  QByteArray sub;
  const int segmentos = int(caracteres.size()) + 1;
  u16(sub, 4), u16(sub, 16 + 8 * segmentos), u16(sub, 0), u16(sub, 2 * segmentos);
  int busca = 1, nivel = 0;
  while (busca * 2 <= segmentos) busca *= 2, ++nivel;
  u16(sub, 2 * busca), u16(sub, nivel), u16(sub, 2 * segmentos - 2 * busca);
  for (char16_t c : caracteres) u16(sub, c);
  u16(sub, 0xFFFF), u16(sub, 0);
  for (char16_t c : caracteres) u16(sub, c);
  u16(sub, 0xFFFF);
  for (char16_t c : caracteres) u16(sub, (glifo(c) - c) & 0xFFFF);
  u16(sub, 1);
  for (int i = 0; i < segmentos; ++i) u16(sub, 0);
  QByteArray &cmap = t["cmap"];
  u16(cmap, 0), u16(cmap, 1), u16(cmap, 3), u16(cmap, 1), u32(cmap, 12);
  cmap += sub;
  QByteArray &kern = t["kern"];
  const int pares = int(Pares.size());
  u16(kern, 0), u16(kern, 1), u16(kern, 0), u16(kern, 14 + 6 * pares), u16(kern, 1);
  u16(kern, pares), u16(kern, 6), u16(kern, 0), u16(kern, 6 * pares - 6);
  std::vector<std::array<int, 3>> ordem;  // by pair of glyphs, as the layout searches them
  for (const auto &par : Pares) ordem.push_back({glifo(par[0]), glifo(par[1]), par[2]});
  std::sort(ordem.begin(), ordem.end());
  for (const auto &par : ordem) u16(kern, par[0]), u16(kern, par[1]), u16(kern, par[2] & 0xFFFF);
  QByteArray &name = t["name"];
  const QStringList nomes = {Familia, QStringLiteral("Regular"), Familia, Familia};
  const int ids[] = {1, 2, 4, 6};
  QByteArray textos;
  u16(name, 0), u16(name, 4), u16(name, 6 + 12 * 4);
  for (int i = 0; i < 4; ++i) {
    QByteArray utf16;
    for (QChar c : nomes[i]) u16(utf16, c.unicode());
    u16(name, 3), u16(name, 1), u16(name, 0x409), u16(name, ids[i]), u16(name, int(utf16.size()));
    u16(name, int(textos.size()));
    textos += utf16;
  }
  name += textos;
  QByteArray &post = t["post"];
  u32(post, 0x00030000);
  for (int i = 0; i < 7; ++i) u32(post, 0);
  // The table directory, then the tables, each at a multiple of four bytes.
  QByteArray fonte, corpo;
  const int n = int(t.size());
  u32(fonte, 0x00010000), u16(fonte, n), u16(fonte, 128), u16(fonte, 3), u16(fonte, n * 16 - 128);
  for (auto it = t.cbegin(); it != t.cend(); ++it) {
    QByteArray dados = it.value() + QByteArray((4 - it.value().size() % 4) % 4, '\0');
    quint32 soma = 0;
    for (qsizetype i = 0; i < dados.size(); i += 4)
      soma += quint32(uchar(dados[i])) << 24 | quint32(uchar(dados[i + 1])) << 16 | quint32(uchar(dados[i + 2])) << 8 |
              uchar(dados[i + 3]);
    fonte += it.key();
    u32(fonte, soma), u32(fonte, quint32(12 + 16 * n + corpo.size())), u32(fonte, quint32(it.value().size()));
    corpo += dados;
  }
  const int id = QFontDatabase::addApplicationFontFromData(fonte + corpo);
  return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

}  // namespace

// Layouts go under the window's name, or under that of the outermost frame holding the grid, so a
// frame keeps one layout in every window it sits in.
TEST(Grid, NomeDaJanelaOuDoFrame) {
  QWidget janela;
  janela.setObjectName(QStringLiteral("frmPedido"));
  auto *painel = new QWidget(&janela);
  auto *direto = new TcxDBGridZyn(painel);
  auto *frame = new Frame::TFrame(QStringLiteral("fraItens"), painel);
  auto *noFrame = new TcxDBGridZyn(new QWidget(frame));
  auto *noInterno = new TcxDBGridZyn(new Frame::TFrame(QStringLiteral("fraDetalhe"), frame));
  EXPECT_EQ(direto->NomeUnit(), "FRMPEDIDO");
  EXPECT_EQ(noFrame->NomeUnit(), "FRAITENS");
  EXPECT_EQ(noInterno->NomeUnit(), "FRAITENS");
}

TEST(Grid, ShowsFieldsAsColumnsAndBrowsesOnly) {
  data::ClientDataSet ds;
  Preenche(ds, 3);
  TcxDBGridZyn g;
  g.RestauraConfig = false;
  g.SetDataSet(&ds);
  ASSERT_EQ(g.model()->columnCount(), 3);
  EXPECT_EQ(g.model()->rowCount(), 3);
  EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("NOME"));
  EXPECT_EQ(g.model()->index(1, 2).data().toString(), QStringLiteral("Revenda 2"));
  EXPECT_EQ(g.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(g.verticalHeader()->isVisible() || !g.isVisible());

  // Columns bound by field name, a name the dataset lacks shows nothing.
  g.SetColunas({{QStringLiteral("NOME"), QStringLiteral("Razão Social")}, {QStringLiteral("XX"), {}}});
  EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Razão Social"));
  EXPECT_EQ(g.model()->index(0, 1).data(), QVariant());

  // Clicking a row moves the dataset's cursor.
  g.resize(400, 200);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  const QRect r = g.visualRect(g.model()->index(2, 0));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(ds.RecNo(), 3);
}

TEST(Grid, ClosedOrEmptyDataSetShowsNothing) {
  data::ClientDataSet ds;
  Preenche(ds, 2);
  TcxDBGridZyn g;
  g.RestauraConfig = false;
  g.SetDataSet(&ds);
  ds.Close();
  EXPECT_EQ(g.model()->rowCount(), 0);
  g.AjustaTamanhoConteudo();
  g.grab();  // paints without a crash
  ds.CreateDataSet();  // open again, empty
  EXPECT_EQ(g.model()->rowCount(), 0);
  g.grab();
  g.SetDataSet(nullptr);
  EXPECT_EQ(g.model()->columnCount(), 0);
  g.grab();
}

// Sizing columns to their content measures each shape of text once; the widths stay those of Qt's
// own measure of the same rows, in every font the machine has: texts that differ only in digits
// (which a font may draw with widths of their own, kern against the character beside them, or let
// overhang their advance by different amounts at the end of a text), numbers, dates and a check box.
TEST(Grid, ColumnsToContentAsQtMeasuresThem) {
  const QString vizinhos = QStringLiteral("0147TYVWAL.,/-() %fj\u00C1");
  data::ClientDataSet ds;
  for (int v = 0; v < vizinhos.size(); ++v) {
    ds.FieldDefs().Add(QStringLiteral("ANTES%1").arg(v), data::FieldType::String, 10);
    ds.FieldDefs().Add(QStringLiteral("DEPOIS%1").arg(v), data::FieldType::String, 10);
  }
  ds.FieldDefs().Add(QStringLiteral("DIGITO"), data::FieldType::String, 1);
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  ds.FieldDefs().Add(QStringLiteral("DATA"), data::FieldType::Date);
  ds.FieldDefs().Add(QStringLiteral("ATIVO"), data::FieldType::Boolean);
  ds.CreateDataSet();
  ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("#,##0.00");
  // The digit 0 first: the other digits of each column come to a shape already measured.
  for (int d = 0; d < 10; ++d) {
    QVariantList linha;
    for (const QChar v : vizinhos) linha << QString(v) + QChar(u'0' + d) << QChar(u'0' + d) + QString(v);
    linha << QString(QChar(u'0' + d)) << (d * 1111 + 7) << d * 1111.11 << QDate(2025, 1 + d, 10 + d * 2) << (d % 2 == 0);
    ds.AppendRecord(linha);
  }
  TcxDBGridZyn g;
  g.RestauraConfig = false;
  g.SetDataSet(&ds);
  QTableView qt;  // Qt's own measure, over the same rows
  qt.setModel(g.model());
  qt.setWordWrap(false);
  // Fonts of our own where digits differ: one kerns "T7" and "11" apart, one has a wide "1".
  const QString kern = FonteDeTeste(QStringLiteral("Grade Kern"), {500, 500, 500, 500, 500, 500, 500, 500, 500, 500},
                                    {{u'T', u'7', 300}, {u'1', u'1', 200}});
  const QString larga = FonteDeTeste(QStringLiteral("Grade Um Largo"), {500, 900, 500, 500, 500, 500, 500, 500, 500, 500}, {});
  ASSERT_FALSE(kern.isEmpty());
  ASSERT_FALSE(larga.isEmpty());
  QStringList familias = QFontDatabase::families();
  // The faces of a common desktop, which scripts/setup.sh installs: DejaVu, Liberation and the URW
  // set (its C059 draws a 4 past its advance, and may be the default face where it is installed).
  for (const char *desktop : {"DejaVu Sans", "Liberation Sans", "C059", "Nimbus Sans"}) {
    const QString f = QString::fromLatin1(desktop);  // as "C059 [urw]" where two foundries have it
    EXPECT_TRUE(std::any_of(familias.cbegin(), familias.cend(),
                            [&](const QString &n) { return n == f || n.startsWith(f + QStringLiteral(" [")); }))
        << desktop << ": bash scripts/setup.sh installs it";
  }
  familias.prepend(g.font().family());
  for (const QString &familia : familias) {
    for (const int pontos : {9, 13}) {
      SCOPED_TRACE(familia.toStdString() + " " + std::to_string(pontos));
      const QFont fonte(familia, pontos);
      g.setFont(fonte);
      qt.setFont(fonte);
      for (int c = 0; c < g.model()->columnCount(); ++c) {
        SCOPED_TRACE(g.model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ(static_cast<QAbstractItemView &>(g).sizeHintForColumn(c),
                  static_cast<QAbstractItemView &>(qt).sizeHintForColumn(c));
      }
    }
  }
  g.AjustaTamanhoConteudo();
  for (int c = 0; c < g.model()->columnCount(); ++c)
    EXPECT_EQ(g.columnWidth(c), std::max(static_cast<QAbstractItemView &>(qt).sizeHintForColumn(c),
                                         g.horizontalHeader()->sectionSizeHint(c)));
}

TEST(Grid, ZebraAndStyleDefaults) {
  TcxDBGridZyn g;
  EXPECT_EQ(g.cxEstiloZebrado.Color, 15918295);
  EXPECT_EQ(g.cxEstiloNormal.Color, graphics::clWhite);
  EXPECT_EQ(g.cxEstiloLinha.Color, graphics::clDefault);
  g.AjustaZebra(true);
  EXPECT_EQ(g.palette().color(QPalette::AlternateBase), QColor(215, 228, 242));
  g.AjustaZebra(false);
  EXPECT_EQ(g.palette().color(QPalette::AlternateBase), QColor(Qt::white));
}

TEST(Grid, ConfigurationTextAndItsTags) {
  TcxDBGridZyn g;
  g.cxEstiloTitulo.Color = graphics::clBtnFace;
  g.cxEstiloLinha.Color = 0x00D7E4F2;
  g.cxEstiloGraficoLegenda.Tag = 3;
  EXPECT_EQ(g.StringConfigAuxiliar(),
            QStringLiteral("<CONFIGURACAO>\r\n<COR-BKG-TITULO>clBtnFace</COR-BKG-TITULO>\r\n"
                           "<COR-BKG-GRUPO>clDefault</COR-BKG-GRUPO>\r\n<COR-BKG-LINHA>$00D7E4F2</COR-BKG-LINHA>\r\n"
                           "<COR-BKG-TOTTITULO>clDefault</COR-BKG-TOTTITULO>\r\n<LEG-BKG-VALOR>3</LEG-BKG-VALOR>\r\n"
                           "</CONFIGURACAO>\r\n"));
  const QByteArray semLegenda = "<CONFIGURACAO>\r\n<COR-BKG-LINHA>clWhite</COR-BKG-LINHA>\r\n</CONFIGURACAO>\r\n";
  EXPECT_EQ(TcxDBGridZyn::ObtemTagConfiguracao(semLegenda, QStringLiteral("COR-BKG-LINHA")), QStringLiteral("clWhite"));
  EXPECT_EQ(TcxDBGridZyn::ObtemTagConfiguracao(semLegenda, QStringLiteral("COR-BKG-GRUPO")), QStringLiteral("clDefault"));
  EXPECT_EQ(TcxDBGridZyn::ObtemTagConfiguracao(semLegenda, QStringLiteral("LEG-BKG-VALOR")), QStringLiteral("0"));

  g.AplicaConfiguracaoAuxiliar(semLegenda + "xx");  // the reader drops the value's last two characters
  EXPECT_EQ(g.cxEstiloLinha.Color, graphics::clWhite);
  EXPECT_EQ(g.cxEstiloTitulo.Color, graphics::clDefault);
  EXPECT_EQ(g.cxEstiloGraficoLegenda.Tag, 0);
  EXPECT_THROW(g.AplicaConfiguracaoAuxiliar("<CONFIGURACAO><LEG-BKG-VALOR>1,5</LEG-BKG-VALOR></CONFIGURACAO>\r\n"),
               runtime::EConvertError);
}

TEST(Grid, LayoutSavedReorderedAndRestoredGivesTheSameOrder) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  QHeaderView *h = g.horizontalHeader();
  h->moveSection(2, 0);  // NOME first
  h->resizeSection(0, 123);
  g.hideColumn(1);       // REVENDA hidden
  g.cxEstiloLinha.Color = graphics::clSilver;
  ASSERT_TRUE(g.GravaPadraoGrid(false));
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));

  QString descricao;
  const QByteArray valor = f.Armazenado(0, &descricao);
  EXPECT_EQ(descricao, QStringLiteral("CONFIGURAÇÃO PADRÃO"));
  EXPECT_TRUE(valor.endsWith("<COR-BKG-LINHA>clSilver</COR-BKG-LINHA>\r\n<COR-BKG-TOTTITULO>clDefault"
                             "</COR-BKG-TOTTITULO>\r\n<LEG-BKG-VALOR>0</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n"));

  // Somebody else's order in between, then the saved one comes back.
  g.showColumn(1);
  h->moveSection(h->visualIndex(1), 0);
  g.cxEstiloLinha.Color = graphics::clDefault;
  int restauracoes = 0;
  g.AfterRestore = [&](TcxDBGridZyn &) { ++restauracoes; };
  ASSERT_TRUE(g.RestauraPadraoGrid());
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));
  EXPECT_EQ(h->sectionSize(0), 123);
  EXPECT_EQ(g.cxEstiloLinha.Color, graphics::clSilver);
  EXPECT_EQ(restauracoes, 1);

  // A second grid of the same form and view, for the same user, restores it on its first paint
  // and keeps it when the dataset brings its columns again.
  TcxDBGridZyn *outra = f.NovaGrade(QStringLiteral("cxgrdbtblvwResultado"));
  f.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.janela));
  outra->grab();
  EXPECT_EQ(f.Ordem(outra), (QStringList{"NOME", "EMPRESA"}));
  f.ds.Close();
  f.ds.CreateDataSet();
  EXPECT_EQ(f.Ordem(outra), (QStringList{"NOME", "EMPRESA"}));
  // Back to the design: every field in its own order, default colours.
  outra->LimpaConfiguracao();
  EXPECT_EQ(f.Ordem(outra), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
  EXPECT_EQ(outra->cxEstiloLinha.Color, graphics::clDefault);
}

// The layout in force comes back on every new result, but a field it was not made with (another
// query file's column) shows after its columns instead of being hidden with those the user took
// out; and a layout just saved is the one that comes back.
TEST(Grid, LayoutInForceShowsTheFieldsItDoesNotKnow) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.hideColumn(1);  // REVENDA taken out
  ASSERT_TRUE(g.GravaPadraoGrid(false));
  ASSERT_TRUE(g.RestauraPadraoGrid());
  ASSERT_EQ(f.Ordem(&g), (QStringList{"EMPRESA", "NOME"}));

  data::ClientDataSet outra;
  outra.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
  outra.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  outra.FieldDefs().Add(QStringLiteral("REVENDA"), data::FieldType::Integer);
  outra.FieldDefs().Add(QStringLiteral("DATA"), data::FieldType::Date);
  outra.CreateDataSet();
  outra.AppendRecord({QStringLiteral("Revenda 1"), 45.9, 1, 45000.0});
  g.SetDataSet(&outra);
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "VALOR", "DATA"}));
  g.SetDataSet(&f.ds);
  EXPECT_EQ(f.Ordem(&g), (QStringList{"EMPRESA", "NOME"}));

  // Saved in another order, that order comes back with the next result.
  QHeaderView *h = g.horizontalHeader();
  h->moveSection(h->visualIndex(2), 0);
  ASSERT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));
  ASSERT_TRUE(g.GravaPadraoGrid(false));
  f.ds.Close();
  f.ds.CreateDataSet();
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));

  // Back to the design on another result: the design's fields in its order, then the others.
  TcxDBGridZyn *desenho = f.NovaGrade(QStringLiteral("cxgrdbtblvwOutra"));
  f.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.janela));
  desenho->grab();
  ASSERT_EQ(f.Ordem(desenho), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
  desenho->SetDataSet(&outra);
  desenho->LimpaConfiguracao();
  EXPECT_EQ(f.Ordem(desenho), (QStringList{"REVENDA", "NOME", "VALOR", "DATA"}));
  desenho->SetDataSet(nullptr);
  desenho->SetDataSet(&outra);
  EXPECT_EQ(f.Ordem(desenho), (QStringList{"REVENDA", "NOME", "VALOR", "DATA"}));
}

// The default layout restored when the view first shows, on another query file's rows (the main
// form's next start): the fields the layout was not saved with show after its columns, the one
// the user hid stays hidden. A layout stored before hidden fields were kept hides them all, as
// it did.
TEST(Grid, RestoredLayoutShowsTheFieldsOfAnotherResult) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.hideColumn(1);  // REVENDA taken out
  ASSERT_TRUE(g.GravaPadraoGrid(false));

  data::ClientDataSet outra;
  outra.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
  outra.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  outra.FieldDefs().Add(QStringLiteral("REVENDA"), data::FieldType::Integer);
  outra.CreateDataSet();
  outra.AppendRecord({QStringLiteral("Revenda 1"), 45.9, 1});
  TcxDBGridZyn *nova = f.NovaGrade(QStringLiteral("cxgrdbtblvwResultado"));
  nova->SetDataSet(&outra);
  f.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.janela));
  nova->grab();
  QCoreApplication::processEvents();
  EXPECT_EQ(f.Ordem(nova), (QStringList{"NOME", "VALOR"}));
  // Saved again on a result without REVENDA, the layout still hides it where it comes back.
  data::ClientDataSet terceira;
  terceira.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
  terceira.CreateDataSet();
  nova->SetDataSet(&terceira);
  ASSERT_TRUE(nova->GravaPadraoGrid(false));
  nova->SetDataSet(&outra);
  ASSERT_TRUE(nova->RestauraPadraoGrid());
  EXPECT_EQ(f.Ordem(nova), (QStringList{"NOME", "VALOR"}));

  // The same layout as stored before: no list of hidden fields.
  QByteArray antigo = f.Armazenado(0);
  const qsizetype i = antigo.indexOf(",\"ocultas\":[\"REVENDA\"]");
  ASSERT_GE(i, 0) << antigo.constData();
  antigo.remove(i, qsizetype(sizeof(",\"ocultas\":[\"REVENDA\"]") - 1));
  auto st = f.db.Connection().Prepare(QStringLiteral("update GER_GRID_USUARIO set CONFIGURACAO = :C"));
  st->SetParam(QStringLiteral("C"), antigo, data::FieldType::Blob);
  st->Execute();
  ASSERT_TRUE(nova->RestauraPadraoGrid());
  EXPECT_EQ(f.Ordem(nova), (QStringList{"NOME"}));
}

TEST(Grid, RestoreWithoutRowOrConnection) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.hideColumn(0);
  int restauracoes = 0;
  g.AfterRestore = [&](TcxDBGridZyn &) { ++restauracoes; };
  EXPECT_TRUE(g.RestauraPadraoGrid());
  EXPECT_EQ(restauracoes, 1);
  EXPECT_EQ(f.Ordem(&g), (QStringList{"REVENDA", "NOME"}));
  // Update only, no row: nothing written, and not reported as saved.
  EXPECT_FALSE(g.GravaPadraoGrid(true));
  EXPECT_TRUE(f.Armazenado().isEmpty());
  g.SQLConnection = nullptr;
  EXPECT_FALSE(g.RestauraPadraoGrid());
  EXPECT_FALSE(g.GravaPadraoGrid(false));
}

TEST(Grid, StoredValueWithoutConfigurationTextKeepsDefaultColours) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.horizontalHeader()->moveSection(1, 0);
  const QByteArray soLayout = g.LayoutAtual();
  g.horizontalHeader()->moveSection(0, 1);
  auto ins = f.db.Connection().Prepare(QStringLiteral(
      "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO) "
      "values (12, 'FRMEXPORTA', 'CXGRDBTBLVWRESULTADO', 0, :V)"));
  ins->SetParam(QStringLiteral("V"), soLayout, data::FieldType::Blob);
  ins->Execute();
  g.cxEstiloTitulo.Color = graphics::clRed;
  g.cxEstiloGraficoLegenda.Tag = 4;
  ASSERT_TRUE(g.RestauraPadraoGrid());
  EXPECT_EQ(f.Ordem(&g), (QStringList{"REVENDA", "EMPRESA", "NOME"}));
  EXPECT_EQ(g.cxEstiloTitulo.Color, graphics::clDefault);
  EXPECT_EQ(g.cxEstiloGraficoLegenda.Tag, 0);
}

TEST(Grid, FailedSaveKeepsTheOldLayout) {
  Form f(QStringLiteral("viewFalha"));
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.Contador = 3;
  ASSERT_TRUE(g.GravaPadraoGrid(false));
  QString descricao;
  const QByteArray antes = f.Armazenado(3, &descricao);
  EXPECT_EQ(descricao, QStringLiteral("VIEWFALHA"));

  f.db.Connection().ExecuteDirect(QStringLiteral("create exception E_GRADE 'gravacao recusada'"));
  f.db.Connection().Prepare(QStringLiteral(
      "create trigger T_GRADE for GER_GRID_USUARIO before insert as begin "
      "exception E_GRADE; end"), false)->Execute();
  g.hideColumn(0);
  try {
    g.GravaPadraoGrid(false);
    FAIL() << "the save should fail";
  } catch (const runtime::Exception &e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao gravar as configurações da grade!\n")));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("gravacao recusada")));
  }
  EXPECT_FALSE(f.db.Connection().InTransaction());
  EXPECT_EQ(f.Armazenado(3), antes);  // the old row survived the failed insert
}

TEST(Grid, HostileStoredLayoutNeitherCrashesNorThrows) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  // About 100 KB of nested arrays: refused as a whole, the grid keeps its columns.
  EXPECT_FALSE(g.AplicaLayout("<LAYOUT-GRADE>{\"colunas\":" + QByteArray(100000, '[') + "</LAYOUT-GRADE>"));
  EXPECT_EQ(f.Ordem(&g), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
  // Members of the wrong type are passed over, not thrown.
  ASSERT_TRUE(g.AplicaLayout(R"(<LAYOUT-GRADE>{"colunas":[{"campo":"NOME","largura":"larga"},{"campo":1},)"
                             R"({"campo":"EMPRESA","largura":99999999999}],"ordem":{"campo":"NOME","decrescente":"sim"}})"
                             R"(</LAYOUT-GRADE>)"));
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));
}

// A default layout that cannot be restored (here a legend position that is no number; a database
// gone away does the same) is reported once: painting again does not try again, each time with
// one more error box over the window, without end.
TEST(Grid, FailedAutomaticRestoreIsReportedOnce) {
  Form f;
  auto st = f.db.Connection().Prepare(QStringLiteral(
      "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO, DES_CONFIGURACAO) "
      "values (12, 'FRMEXPORTA', 'CXGRDBTBLVWRESULTADO', 0, :C, 'X')"));
  st->SetParam(QStringLiteral("C"),
               QByteArray("<CONFIGURACAO>\r\n<LEG-BKG-VALOR>x</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n"),
               data::FieldType::Blob);
  st->Execute();
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs usa{dlg};
  f.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.janela));
  for (int i = 0; i < 5; ++i) {
    f.grid->viewport()->repaint();
    QTest::qWait(20);
  }
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(dlg.Last().text.startsWith(QStringLiteral("Erro ao restaurar a configuração padrão da grade!\n")));
  // The columns stay as designed, and going back to the design still works.
  EXPECT_EQ(f.Ordem(f.grid), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
  f.grid->hideColumn(0);
  f.grid->LimpaConfiguracao();
  EXPECT_EQ(f.Ordem(f.grid), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
}
