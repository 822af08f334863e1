/*
 * Paints a grid, or the chart shown in its place, onto the pages of a printer, measuring in that
 * printer's own pixels. The preview hands ImprimeEm to the panel's environment as a callback that
 * can run again for a repaint, so the method is const and keeps its progress in locals. The title,
 * the column headings and the cells share one running vertical position; starting a page does not
 * reset it, the row loop does. A grid is read through a TabelaGrade built for the run.
 */
#include "components/painel/RelatorioGrade.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "components/grade/cxDBGridZyn.h"
#include "components/painel/TabelaGrade.h"
#include "components/painel/cxDBGridPanelZyn.h"

namespace RelatorioGrade {

QWidget *TRelatorioGrade::NivelAtivo() const {
  if (Grafico && !Grafico->isHidden()) return Grafico;
  return Grade;
}

void TRelatorioGrade::Visualiza() const {
  QPrinter impressora(QPrinter::HighResolution);
  cxDBGridPanelZyn::Ambiente().Visualiza(impressora, [this](QPrinter &p) { ImprimeEm(p); });
}

void TRelatorioGrade::ImprimeEm(QPrinter &Impressora) const {
  Impressora.setFullPage(true);
  QPainter g;
  if (!g.begin(&Impressora)) return;
  const QRect pagina(QPoint(0, 0), Impressora.pageLayout().fullRectPixels(Impressora.resolution()).size());
  // Turns millimetres into pixels: 10 mm at 600 dpi is int(10 * 600 / 25.4) = 236.
  const auto mm = [&Impressora](double milimetros) { return int(milimetros * Impressora.resolution() / 25.4); };
  const int esquerda = mm(10), largura = pagina.width() - 2 * mm(10);

  QFont fonte(QStringLiteral("Sans Serif"));
  fonte.setPointSizeF(8);
  g.setFont(fonte);
  const QFontMetrics mf(fonte, &Impressora);
  const int linha = mf.height();
  // The margin is kept in thousandths, so 25000 is 25 mm; the body never starts higher than the
  // first header line's lower edge.
  const int topoCorpo = std::max(mm(MargemSuperior / 1000.0), mm(5) + linha);
  const int fundoCorpo = pagina.height() - mm(10) - linha;

  int numeroPagina = 0;
  const auto novaPagina = [&] {
    // A printer begins on its first page, so newPage is needed from the second on. The counter is
    // already raised when the parts below print it.
    if (numeroPagina++ > 0) Impressora.newPage();
    const auto parte = [&](const QStringList &Linhas, int x, Qt::Alignment Alinhamento, int y) {
      for (QString texto : Linhas) {
        // Replaced in the loop's own copy, so the lists keep the marker for the next page.
        texto.replace(kCampoPagina, QString::number(numeroPagina));
        g.drawText(QRect(x, y, largura / 3, linha), Alinhamento | Qt::AlignVCenter, texto);
        y += linha;
      }
    };
    g.setPen(Qt::black);
    parte(CabecalhoEsquerda, esquerda, Qt::AlignLeft, mm(5));
    parte(CabecalhoCentro, esquerda + largura / 3, Qt::AlignHCenter, mm(5));
    parte(CabecalhoDireita, esquerda + 2 * largura / 3, Qt::AlignRight, mm(5));
    parte(RodapeDireita, esquerda + 2 * largura / 3, Qt::AlignRight, fundoCorpo + linha / 2);
  };

  int y = topoCorpo;
  const auto titulo = [&] {
    if (Titulo.isEmpty()) return;
    g.drawText(QRect(esquerda, y, largura, linha), Qt::AlignHCenter | Qt::AlignVCenter, Titulo);
    y += linha;
  };

  QWidget *nivel = NivelAtivo();
  // Without the null test, a report with neither grid nor chart would match a null Grafico here
  // and call grab() on it.
  if (nivel && nivel == Grafico) {
    novaPagina();
    titulo();
    const QPixmap imagem = Grafico->grab();
    QRect alvo(esquerda, y, largura, fundoCorpo - y);
    if (Escala == TEscala::Ajustar && !imagem.isNull()) {
      const QSize s = imagem.size().scaled(alvo.size(), Qt::KeepAspectRatio);
      alvo.setSize(s);
    }
    g.drawPixmap(alvo, imagem);
    g.end();
    return;
  }

  const bool comGrade = Grade != nullptr;
  const auto tabela = comGrade ? std::make_unique<cxDBGridPanelZyn::TabelaGrade>(*Grade) : nullptr;
  const int colunas = tabela ? tabela->Colunas() : 0;
  std::vector<int> larguras(size_t(std::max(colunas, 0)));
  int total = 0;
  for (int c = 0; c < colunas; ++c) total += (larguras[size_t(c)] = std::max(1, tabela->Largura(c)));
  // Screen widths are shared out in proportion: columns of 100 and 300 pixels on a printable width
  // of 4000 become 1000 and 3000.
  for (int &l : larguras) l = std::max(1, int(double(l) * largura / std::max(total, 1)));
  const int alturaLinha = linha + linha / 3;
  const int folga = mf.averageCharWidth() / 2 + 1;
  const auto celula = [&](int x, int w, const QString &texto, bool direita) {
    g.drawRect(x, y, w, alturaLinha);
    g.drawText(QRect(x + folga, y, w - 2 * folga, alturaLinha),
               (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
               mf.elidedText(texto, Qt::ElideRight, w - 2 * folga));
  };
  const auto cabecalhoColunas = [&] {
    int x = esquerda;
    for (int c = 0; c < colunas; ++c) {
      celula(x, larguras[size_t(c)], tabela->Titulo(c), false);
      x += larguras[size_t(c)];
    }
    y += alturaLinha;
  };

  novaPagina();
  titulo();
  if (colunas > 0) cabecalhoColunas();
  const int linhas = tabela ? tabela->Linhas() : 0;
  for (int l = 0; l < linhas; ++l) {
    // A row that would cross the lower limit moves whole to a new page, where the headings are
    // repeated but the title is not.
    if (y + alturaLinha > fundoCorpo) {
      novaPagina();
      y = topoCorpo;
      cabecalhoColunas();
    }
    int x = esquerda;
    for (int c = 0; c < colunas; ++c) {
      celula(x, larguras[size_t(c)], tabela->Texto(l, c), tabela->Direita(c));
      x += larguras[size_t(c)];
    }
    y += alturaLinha;
  }
  g.end();
}

}  // namespace RelatorioGrade
