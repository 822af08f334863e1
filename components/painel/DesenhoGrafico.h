#pragma once
// What the chart view of a grid panel hands its drawing to: a widget that draws what it is given,
// built by the charts module (components/painel/modulo/), which the program opens on the first
// chart it shows. The module links Qt Charts and nothing of ours: it reads no dataset, it draws
// the categories and values the view read for it. This header is the whole contract between them,
// so it holds only Qt's own types.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
class QWidget;
QT_END_NAMESPACE

namespace GraficoZyn {

// The diagram the series are drawn as (columns stand, bars lie).
enum TDiagramaGrafico { dgColunas, dgBarras, dgPizza, dgLinhas, dgArea };

// One drawing: with no data (a closed dataset) the chart is left empty, without axes.
struct TDadosGrafico {
  TDiagramaGrafico Diagrama = dgColunas;
  int PosicaoValores = 0;  // 0 none, 1 centre, 2 base, 3 top, 4 outside the area
  bool ComDados = false;
  QStringList Categorias;  // one per row
  std::vector<std::pair<QString, std::vector<double>>> Series;  // the visible series: name, one value per row
};

// The drawing widget; it belongs to the parent it was built on (Qt's ownership).
class TDesenhoGrafico {
 public:
  virtual QWidget *Visao() = 0;
  virtual QChart *Grafico() const = 0;
  // Draws anew; the legend stays as it was.
  virtual void Desenha(const TDadosGrafico &dados) = 0;
  virtual void SetLegendaVisivel(bool visivel) = 0;

 protected:
  ~TDesenhoGrafico() = default;
};

// The module's one entry point: a new drawing widget on `pai`.
using TCriaDesenhoGrafico = TDesenhoGrafico *(*)(QWidget *pai);
inline constexpr const char *kCriaDesenhoGrafico = "QelvadiCriaDesenhoGrafico";

}  // namespace GraficoZyn
