#pragma once
// TcxGridDBChartView: the chart a grid panel shows, over a client dataset: one category field
// and one bar series per value field. Series names carry the kind suffix the panel filters on
// ("_VLR" values, "_QTD" quantities, "_PER" percentages). The dataset is not owned and must
// outlive the chart or be unset first.
// The drawing itself is the charts module's (DesenhoGrafico.h), opened when the first chart is
// built; without the module the chart keeps its series but drawing it raises the loader's error.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "components/grade/cxDBGridZyn.h"
#include "components/painel/DesenhoGrafico.h"

namespace data {
class ClientDataSet;
}

namespace GraficoZyn {

class TcxGridDBChartView : public QWidget, public cxDBGridZyn::TVisaoGraficoGrade {
  Q_OBJECT
 public:
  using TDiagrama = TDiagramaGrafico;
  using enum TDiagramaGrafico;

  explicit TcxGridDBChartView(QWidget *parent = nullptr);

  TDiagrama Diagrama() const { return diagrama_; }
  void SetDiagrama(TDiagrama d);
  void SetDataSet(data::ClientDataSet *ds) { ds_ = ds; }
  QString CampoCategoria;
  void AdicionaSerie(const QString &nome, const QString &campo);
  QStringList NomesSeries() const;
  bool SerieVisivel(const QString &nome) const;
  void SetSerieVisivel(const QString &nome, bool visivel);
  // Reads the dataset again and draws the visible series.
  void Atualiza();
  // The chart drawn (Qt Charts' own, from the module).
  QChart *chart() const;

  // The system's standard look: no legend, the chart's own tool box shown.
  void SetarPadraoGraficoZyn();
  // Where the values are written: 0 none, 1 centre, 2 base, 3 top, 4 outside the area; each
  // diagram places them its own way (a pie's base is outside, a line's base below the point).
  // Any other value changes nothing.
  void SetPosicaoValores(int posicao) override;
  int PosicaoValores() const { return posicaoValores_; }
  // Makes the chart visible and brings its page forward when it sits in a stack or tab.
  void TrazParaFrente();

 private:
  struct Serie {
    QString nome, campo;
    bool visivel = true;
  };
  // The module's drawing; raises the loader's error when the module could not be opened.
  TDesenhoGrafico &Desenho() const;

  data::ClientDataSet *ds_ = nullptr;
  std::vector<Serie> series_;
  int posicaoValores_ = 0;
  TDiagrama diagrama_ = dgColunas;
  TDesenhoGrafico *desenho_ = nullptr;  // a child widget; null when the module is missing
};

}  // namespace GraficoZyn
