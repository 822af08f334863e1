// The panel's print: the grid as a report with the dealership header, through Qt's print system.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QGuiApplication>

#include "components/grade/cxDBGridZyn.h"
#include "components/painel/TabelaGrade.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "platform/runtime/DateFormat.h"
#include "platform/encoding/AnsiText.h"

namespace cxDBGridPanelZyn {

// Orientation and document name are set before the printer is handed over, because ImprimeEm takes
// its page size from the printer it receives.
void TcxDBGridPanelZyn::Imprimir() {
  if (!VerificaGrade()) return;
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setPageOrientation(RelOrientacao == PSPaisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
  impressora.setDocName(TituloRelatorio.isEmpty() ? fcxDBGrid->NomeView : TituloRelatorio);
  Ambiente().Visualiza(impressora, [this](QPrinter &p) { ImprimeEm(p); });
}

namespace {

// Columns of one page across: the ones that fit side by side.
struct Faixa {
  int inicio, fim;  // columns [inicio, fim)
};

}  // namespace

// Lays the grid out as a table and cuts its columns into bands that fit the page width. It prints
// every row of the first band, then every row of the next, and ends with the filter and the foot
// notes. Positions are in printer pixels, counted from the corner of the printable area.
void TcxDBGridPanelZyn::ImprimeEm(QPrinter &impressora) {
  if (!fcxDBGrid) return;
  const TabelaGrade tabela(*fcxDBGrid, true, ImprimirGroupFooters, ImprimirFooters);
  QPainter g;
  if (!g.begin(&impressora)) return;
  // Moved to (0, 0) because the painter's origin is already the corner of the printable area;
  // keeping the margins here would count them twice.
  const QRect pagina = impressora.pageLayout().paintRectPixels(impressora.resolution()).translated(
      -impressora.pageLayout().paintRectPixels(impressora.resolution()).topLeft());
  const bool espanhol = Idioma == 2;

  QFont fonteCorpo(QStringLiteral("Sans Serif"));
  fonteCorpo.setPointSizeF(8);
  QFont fonteCabecalho = fonteCorpo;
  fonteCabecalho.setPointSizeF(9);
  QFont fonteTitulos = fonteCorpo;
  fonteTitulos.setBold(true);
  g.setFont(fonteCabecalho);
  // Measured against the printer, not the screen, so that heights come out in the units the
  // painter uses.
  const QFontMetrics mc(fonteCabecalho, &impressora);
  const int linhaCab = mc.height();

  // Page header: left the dealership (with the logo in Portuguese), centre the title, right the
  // page and the date; page footer: the user at the right.
  QImage logo;
  // The logo's bytes travel in a string and are recovered through Windows-1252. If they do not
  // load as an image, logo stays null and no height is kept for it.
  if (!espanhol && !LogoTipo.isEmpty()) logo.loadFromData(encoding::ToWindows1252(LogoTipo));
  QStringList esquerda;
  if (espanhol)
    esquerda << QStringLiteral("Empresa:  ") + DescEmpresa << QStringLiteral("Sucursal: ") + DescRevenda;
  else
    esquerda << QStringLiteral("Empresa: ") + DescEmpresa << QStringLiteral("Revenda: ") + DescRevenda;
  // The two empty entries push the title down to the third header line.
  const QStringList centro{QString(), QString(), TituloRelatorio};
  // Read once, so that every page carries the same time.
  const QString data = runtime::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), runtime::Now());
  const int alturaLogo = logo.isNull() ? 0 : linhaCab * 3;
  // The left column with its logo competes with the three centre lines, and one blank line
  // follows. Without a logo that is max(2, 3) + 1 = 4 lines; with one it is max(3 + 2, 3) + 1 = 6.
  const int alturaCabecalho = std::max<int>(alturaLogo + int(esquerda.size()) * linhaCab, 3 * linhaCab) + linhaCab;
  const int alturaRodape = linhaCab * 2;

  // Column widths: as on the screen, fitted to the page when asked; otherwise the columns that do
  // not fit go to further pages across.
  const double escala =
      impressora.resolution() / (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96.0);
  const int colunas = tabela.Colunas();
  auto larguras = std::vector<int>(size_t(colunas));
  int total = 0;
  for (int c = 0; c < colunas; ++c) {
    // Screen pixels become printer pixels: 100 pixels on a 96 dpi screen give 1250 at 1200 dpi.
    // The minimum of 1 keeps a very narrow column from vanishing.
    larguras[size_t(c)] = std::max(1, int(tabela.Largura(c) * escala));
    total += larguras[size_t(c)];
  }
  // AjustarAPagina stretches or shrinks, EncolherAPagina only shrinks. With a total of 4000 on a
  // page of 3000, f is 0.75 and a column of 1000 becomes 750. The test on total also avoids
  // dividing by zero when there are no columns.
  if (total > 0 && (AjustarAPagina || (EncolherAPagina && total > pagina.width()))) {
    const double f = double(pagina.width()) / total;
    for (int &l : larguras) l = std::max(1, int(l * f));
  }
  std::vector<Faixa> faixas;
  // Each band takes columns while they fit: widths 400, 400 and 300 on a page of 1000 give [0, 2)
  // and [2, 3). The fim == c case accepts a first column wider than the page; without it the band
  // would be empty and the loop would never advance.
  for (int c = 0; c < colunas;) {
    int w = 0, fim = c;
    while (fim < colunas && (fim == c || w + larguras[size_t(fim)] <= pagina.width())) w += larguras[size_t(fim++)];
    faixas.push_back({c, fim});
    c = fim;
  }
  // A table without columns still gets one empty band, so the header, filter and notes are
  // printed.
  if (faixas.empty()) faixas.push_back({0, 0});

  const QFontMetrics mf(fonteCorpo, &impressora);
  const int alturaLinha = mf.height() + mf.height() / 3;
  const int folga = mf.averageCharWidth() / 2 + 1;
  const int topoCorpo = alturaCabecalho;
  const int fundoCorpo = pagina.height() - alturaRodape;
  const int linhas = tabela.Linhas();
  // The caption (the grid's own title) over the first page of each band of columns, the filter
  // bar under the last row.
  const QString legenda = ImprimirCaption ? fcxDBGrid->accessibleName().trimmed() : QString();
  const QString filtro = ImprimirFilterBar ? fcxDBGrid->TextoFiltro() : QString();

  int numeroPagina = 0;
  // The painter's begin has already opened the first page, so newPage is called from the second
  // one on. The header font and a black pen are left set; callers choose their own before drawing
  // the body.
  auto novaPagina = [&] {
    if (numeroPagina++ > 0) impressora.newPage();
    g.setFont(fonteCabecalho);
    g.setPen(Qt::black);
    int y = 0;
    if (!logo.isNull()) {
      const QImage reduzida = logo.scaledToHeight(alturaLogo, Qt::SmoothTransformation);
      g.drawImage(QPoint(0, 0), reduzida);
      y += alturaLogo;
    }
    for (const QString &l : esquerda) {
      g.drawText(QRect(0, y, pagina.width() / 3, linhaCab), Qt::AlignLeft | Qt::AlignVCenter, l);
      y += linhaCab;
    }
    for (int i = 0; i < centro.size(); ++i)
      g.drawText(QRect(pagina.width() / 4, i * linhaCab, pagina.width() / 2, linhaCab), Qt::AlignCenter, centro[i]);
    g.drawText(QRect(pagina.width() * 2 / 3, 0, pagina.width() / 3, linhaCab), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Página: ") + QString::number(numeroPagina));
    g.drawText(QRect(pagina.width() * 2 / 3, linhaCab, pagina.width() / 3, linhaCab), Qt::AlignRight | Qt::AlignVCenter,
               (espanhol ? QStringLiteral(" Fecha: ") : QStringLiteral("  Data: ")) + data);
    g.drawText(QRect(0, pagina.height() - linhaCab, pagina.width(), linhaCab), Qt::AlignRight | Qt::AlignVCenter,
               NomeUsuario);
  };
  auto celula = [&](int x, int y, int w, const QString &texto, bool direita) {
    g.drawRect(x, y, w, alturaLinha);
    g.drawText(QRect(x + folga, y, w - 2 * folga, alturaLinha),
               (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
               mf.elidedText(texto, Qt::ElideRight, w - 2 * folga));
  };
  auto larguraFaixa = [&](const Faixa &f) {
    int w = 0;
    for (int c = f.inicio; c < f.fim; ++c) w += larguras[size_t(c)];
    return w;
  };
  // A group row is one shaded bar across the band and repeats its text from column 0 in each band,
  // so further pages across stay readable. Its indent grows by three average characters per level:
  // with a character width of 50, level 2 starts at 26 + 300 = 326. Other rows are drawn cell by
  // cell, in bold unless they are data.
  auto linha = [&](int l, const Faixa &faixa, int y) {
    const TabelaGrade::TTipo tipo = tabela.TipoLinha(l);
    if (tipo == TabelaGrade::Grupo) {
      const QRect faixaLinha(0, y, larguraFaixa(faixa), alturaLinha);
      g.fillRect(faixaLinha, QColor(0xEE, 0xEE, 0xEE));
      g.setPen(QPen(Qt::gray, 0));
      g.drawRect(faixaLinha);
      g.setFont(fonteTitulos);
      g.setPen(Qt::black);
      const int recuo = folga + tabela.Nivel(l) * mf.averageCharWidth() * 3;
      g.drawText(faixaLinha.adjusted(recuo, 0, -folga, 0), Qt::AlignLeft | Qt::AlignVCenter, tabela.Texto(l, 0));
      g.setFont(fonteCorpo);
      g.setPen(QPen(Qt::gray, 0));
      return;
    }
    g.setFont(tipo == TabelaGrade::Dados ? fonteCorpo : fonteTitulos);
    int x = 0;
    for (int c = faixa.inicio; c < faixa.fim; ++c) {
      celula(x, y, larguras[size_t(c)], tabela.Texto(l, c), tabela.Direita(c));
      x += larguras[size_t(c)];
    }
    g.setFont(fonteCorpo);
  };

  int y = fundoCorpo;
  // Progress counts a row once per band: 50 rows in 2 bands make 100, and row 10 of the second
  // band is reported as 60.
  const int totalLinhas = linhas * int(faixas.size());
  for (size_t f = 0; f < faixas.size(); ++f) {
    const Faixa &faixa = faixas[f];
    int l = 0;
    bool primeira = true;
    // The test comes last so that a grid without rows still prints a page with its headers.
    do {
      // The callback is asked before each page of rows. When it returns false the report ends
      // there, without the filter and the foot notes.
      if (AoDesenharPagina && !AoDesenharPagina(int(f) * linhas + l, totalLinhas)) {
        g.end();
        return;
      }
      novaPagina();
      y = topoCorpo;
      g.setPen(QPen(Qt::gray, 0));
      if (primeira && !legenda.isEmpty()) {
        g.setFont(fonteTitulos);
        g.setPen(Qt::black);
        g.drawText(QRect(0, y, larguraFaixa(faixa), alturaLinha), Qt::AlignLeft | Qt::AlignVCenter, legenda);
        g.setPen(QPen(Qt::gray, 0));
        y += alturaLinha;
      }
      primeira = false;
      if (ImprimirHeaders && colunas > 0) {
        g.setFont(fonteTitulos);
        int x = 0;
        for (int c = faixa.inicio; c < faixa.fim; ++c) {
          g.fillRect(x, y, larguras[size_t(c)], alturaLinha, QColor(0xE8, 0xE8, 0xE8));
          g.setPen(QPen(Qt::gray, 0));
          celula(x, y, larguras[size_t(c)], tabela.Titulo(c), false);
          x += larguras[size_t(c)];
        }
        y += alturaLinha;
      }
      g.setFont(fonteCorpo);
      // Counts the rows on this page. The group test below needs it above zero, otherwise the
      // group that closed the previous page would close this one too and no row would ever be
      // printed.
      int nestaPagina = 0;
      while (l < linhas && y + alturaLinha <= fundoCorpo) {
        // Each top-level group starts a page of its own when asked.
        if (ImprimirUmGrupoPorPagina && nestaPagina > 0 && tabela.TipoLinha(l) == TabelaGrade::Grupo &&
            tabela.Nivel(l) == 0)
          break;
        linha(l, faixa, y);
        y += alturaLinha;
        ++l;
        ++nestaPagina;
      }
      // Taking the row even though it overruns the page keeps l moving; the outer loop would not
      // end otherwise.
      if (nestaPagina == 0 && l < linhas) {  // a page too short for one row still takes one
        linha(l++, faixa, y);
        y += alturaLinha;
      }
    } while (l < linhas);
  }
  // Reports completion; the answer no longer matters, as the rows are done.
  if (AoDesenharPagina) AoDesenharPagina(totalLinhas, totalLinhas);
  if (!filtro.isEmpty()) {
    // y still holds the position below the last row of the last band, so the filter follows it and
    // opens a page only when there is no room.
    if (y + alturaLinha > fundoCorpo) {
      novaPagina();
      y = topoCorpo;
    }
    g.setFont(fonteCorpo);
    g.setPen(Qt::black);
    g.drawText(QRect(0, y + alturaLinha / 4, pagina.width(), alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Filtro: ") + filtro);
    y += alturaLinha + alturaLinha / 4;
  }
  if (!TextoFootNotes.isEmpty()) {
    g.setFont(fonteCorpo);
    // Measures the notes wrapped to the page width, so that the test below can move the whole
    // block to a new page instead of splitting it.
    const QRect caixa = mf.boundingRect(QRect(0, 0, pagina.width(), fundoCorpo - topoCorpo),
                                        Qt::AlignLeft | Qt::TextWordWrap, TextoFootNotes);
    if (y + alturaLinha / 2 + caixa.height() > fundoCorpo) {
      novaPagina();
      y = topoCorpo;
    }
    g.setPen(Qt::black);
    g.drawText(QRect(0, y + alturaLinha / 2, pagina.width(), caixa.height()), Qt::AlignLeft | Qt::TextWordWrap,
               TextoFootNotes);
  }
  g.end();
}

}  // namespace cxDBGridPanelZyn
