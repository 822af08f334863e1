#pragma once
// TcxGridDBChartView: the chart a grid panel shows, over a client dataset: one category field
// and one bar series per value field. Series names carry the kind suffix the panel filters on
// ("_VLR" values, "_QTD" quantities, "_PER" percentages). The dataset is not owned and must
// outlive the chart or be unset first.

#include <QChartView>
#include <QString>
#include <QStringList>
#include <vector>

namespace data {
class ClientDataSet;
}

namespace GraficoZyn {

class TcxGridDBChartView : public QChartView {
  Q_OBJECT
 public:
  explicit TcxGridDBChartView(QWidget *parent = nullptr);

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
  // Where the values are written on the bars: 0 none, 1 centre, 2 base, 3 top, 4 outside.
  void SetPosicaoValores(int posicao);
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
};

}  // namespace GraficoZyn
