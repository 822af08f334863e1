// The charts module: the grid panel's chart drawn with Qt Charts. A shared library of its own,
// opened by the chart view the first time one is built, so that a start of the program maps and
// relocates neither Qt Charts nor the OpenGL libraries it brings.

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include "components/painel/DesenhoGrafico.h"

namespace {

using namespace GraficoZyn;

// The widget and the drawing interface are one object, so Visao returns the object itself and
// destroying either ends both. No chart data is kept between calls: each Desenha builds a complete
// new chart and swaps it in.
class TDesenhoQtCharts final : public QChartView, public TDesenhoGrafico {
 public:
  explicit TDesenhoQtCharts(QWidget *pai) : QChartView(pai) { setRenderHint(QPainter::Antialiasing); }

  QWidget *Visao() override { return this; }
  QChart *Grafico() const override { return chart(); }
  // The setting is stored only in the current chart's legend, from which Desenha copies it to the
  // next chart.
  void SetLegendaVisivel(bool visivel) override {
    if (chart()) chart()->legend()->setVisible(visivel);
  }
  void Desenha(const TDadosGrafico &dados) override;
};

void TDesenhoQtCharts::Desenha(const TDadosGrafico &dados) {
  auto *grafico = new QChart;
  grafico->legend()->setVisible(chart() && chart()->legend()->isVisible());
  const int p = dados.PosicaoValores;
  // Positions 1 to 4 show the values; any other number hides them. This range also keeps p inside
  // the five-entry position tables below, whose entry 0 only fills the place.
  const bool comValores = p >= 1 && p <= 4;
  const TDiagramaGrafico diagrama = dados.Diagrama;
  // Without data the new chart stays empty but still replaces the old one, so no stale drawing
  // remains.
  if (dados.ComDados) {
    const QStringList &categorias = dados.Categorias;
    const auto &visiveis = dados.Series;
    const qsizetype linhas = categorias.size();
    if (diagrama == dgPizza) {
      // A pie shows one series: the first visible one.
      auto *pizza = new QPieSeries;
      if (!visiveis.empty()) {
        pizza->setName(visiveis.front().first);
        // Values are matched to categories by index, here and in the other diagrams, so a series
        // needs at least as many values as there are categories.
        for (qsizetype l = 0; l < linhas; ++l) pizza->append(categorias[l], visiveis.front().second[size_t(l)]);
      }
      static const QPieSlice::LabelPosition posicoes[] = {
          QPieSlice::LabelInsideHorizontal, QPieSlice::LabelInsideHorizontal, QPieSlice::LabelOutside,
          QPieSlice::LabelInsideNormal, QPieSlice::LabelOutside};
      for (QPieSlice *fatia : pizza->slices()) {
        fatia->setLabelVisible(comValores);
        if (!comValores) continue;
        fatia->setLabelPosition(posicoes[p]);
        fatia->setLabel(QString::number(fatia->value()));
        // Outside the area the labels hang on leader lines; at the base they sit right at the edge.
        fatia->setLabelArmLengthFactor(p == 4 ? 0.15 : 0.0);
      }
      grafico->addSeries(pizza);
    } else if (diagrama == dgColunas || diagrama == dgBarras) {
      // The cast gives both branches a common pointer type, and the rest of the block serves
      // vertical and horizontal bars alike.
      QAbstractBarSeries *barras = diagrama == dgColunas ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                                                         : new QHorizontalBarSeries;
      for (const auto &[nome, valores] : visiveis) {
        auto *conjunto = new QBarSet(nome);
        for (qsizetype l = 0; l < linhas; ++l) *conjunto << valores[size_t(l)];
        barras->append(conjunto);
      }
      static const QAbstractBarSeries::LabelsPosition posicoes[] = {
          QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsInsideBase,
          QAbstractBarSeries::LabelsInsideEnd, QAbstractBarSeries::LabelsOutsideEnd};
      barras->setLabelsVisible(comValores);
      if (comValores) barras->setLabelsPosition(posicoes[p]);
      // The series and both axes must belong to the chart before attachAxis can link them.
      grafico->addSeries(barras);
      auto *eixoCategorias = new QBarCategoryAxis;
      eixoCategorias->append(categorias);
      auto *eixoValores = new QValueAxis;
      const bool deitado = diagrama == dgBarras;
      grafico->addAxis(eixoCategorias, deitado ? Qt::AlignLeft : Qt::AlignBottom);
      grafico->addAxis(eixoValores, deitado ? Qt::AlignBottom : Qt::AlignLeft);
      barras->attachAxis(eixoCategorias);
      barras->attachAxis(eixoValores);
    } else {
      auto *eixoCategorias = new QBarCategoryAxis;
      eixoCategorias->append(categorias);
      auto *eixoValores = new QValueAxis;
      grafico->addAxis(eixoCategorias, Qt::AlignBottom);
      grafico->addAxis(eixoValores, Qt::AlignLeft);
      for (const auto &[nome, valores] : visiveis) {
        auto *linha = new QLineSeries;
        linha->setName(nome);
        // A category axis centres its categories on 0, 1, 2 and so on, so using the index as x
        // puts the third value, at x = 2, over the third category.
        for (qsizetype l = 0; l < linhas; ++l) linha->append(qreal(l), valores[size_t(l)]);
        // Qt writes a point's value above it, whatever the position asked.
        linha->setPointLabelsVisible(comValores);
        linha->setPointLabelsFormat(QStringLiteral("@yPoint"));
        QAbstractSeries *serie = linha;
        if (diagrama == dgArea) {
          auto *area = new QAreaSeries(linha);
          // An area series does not own its upper line, and the chart receives only the area.
          // Making the line its child frees both together.
          linha->setParent(area);
          area->setName(nome);
          area->setPointLabelsVisible(comValores);
          area->setPointLabelsFormat(QStringLiteral("@yPoint"));
          serie = area;
        }
        grafico->addSeries(serie);
        serie->attachAxis(eixoCategorias);
        serie->attachAxis(eixoValores);
      }
    }
  }
  // setChart hands the previous chart back to the caller, so its pointer is taken first and
  // deleted once the view has let go of it.
  QChart *antigo = chart();
  setChart(grafico);
  delete antigo;
}

}  // namespace

// C linkage keeps the symbol name unmangled, so it can be looked up by name after the library is
// opened. The new object belongs to pai, or to the caller when pai is null.
extern "C" __attribute__((visibility("default"))) GraficoZyn::TDesenhoGrafico *QelvadiCriaDesenhoGrafico(
    QWidget *pai) {
  return new TDesenhoQtCharts(pai);
}
