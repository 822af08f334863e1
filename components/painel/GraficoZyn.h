#pragma once
// TcxGridDBChartView: the chart a grid panel shows, over a client dataset: one category field
// and one bar series per value field. Series names carry the kind suffix the panel filters on
// ("_VLR" values, "_QTD" quantities, "_PER" percentages). The dataset is not owned and must
// outlive the chart or be unset first.

#include <QChartView>
#include <QString>
#include <QStringList>
#include <vector>

#include "components/grade/cxDBGridZyn.h"

namespace data {
class ClientDataSet;
}

namespace GraficoZyn {

class TcxGridDBChartView : public QChartView, public cxDBGridZyn::TVisaoGraficoGrade {
  Q_OBJECT
 public:
  // The diagram the series are drawn as (columns stand, bars lie).
  enum TDiagrama { dgColunas, dgBarras, dgPizza, dgLinhas, dgArea };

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
  data::ClientDataSet *ds_ = nullptr;
  std::vector<Serie> series_;
  int posicaoValores_ = 0;
  TDiagrama diagrama_ = dgColunas;
};

}  // namespace GraficoZyn
