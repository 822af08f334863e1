#include "components/painel/GraficoZyn.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QChart>
#include <QStackedWidget>
#include <QValueAxis>

#include "platform/data/ClientDataSet.h"

namespace GraficoZyn {

TcxGridDBChartView::TcxGridDBChartView(QWidget *parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
}

void TcxGridDBChartView::AdicionaSerie(const QString &nome, const QString &campo) {
  series_.push_back({nome, campo, true});
}

QStringList TcxGridDBChartView::NomesSeries() const {
  QStringList r;
  for (const Serie &s : series_) r << s.nome;
  return r;
}

bool TcxGridDBChartView::SerieVisivel(const QString &nome) const {
  for (const Serie &s : series_)
    if (s.nome == nome) return s.visivel;
  return false;
}

void TcxGridDBChartView::SetSerieVisivel(const QString &nome, bool visivel) {
  for (Serie &s : series_)
    if (s.nome == nome) s.visivel = visivel;
  Atualiza();
}

void TcxGridDBChartView::SetDiagrama(TDiagrama d) {
  diagrama_ = d;
  Atualiza();
}

void TcxGridDBChartView::Atualiza() {
  auto *grafico = new QChart;
  grafico->legend()->setVisible(chart() && chart()->legend()->isVisible());
  const int p = posicaoValores_;
  const bool comValores = p >= 1 && p <= 4;
  if (ds_ && ds_->Active()) {
    const int linhas = ds_->RecordCount();
    const data::Field *categoria = ds_->FindField(CampoCategoria);
    QStringList categorias;
    for (int l = 0; l < linhas; ++l)
      categorias << (categoria ? ds_->DisplayTextAt(l, categoria->Index()) : QString::number(l + 1));
    std::vector<std::pair<QString, const data::Field *>> visiveis;
    for (const Serie &s : series_)
      if (const data::Field *f = ds_->FindField(s.campo); s.visivel && f) visiveis.emplace_back(s.nome, f);
    auto valor = [&](const data::Field *f, int l) { return ds_->ValueAt(l, f->Index()).toDouble(); };
    if (diagrama_ == dgPizza) {
      // A pie shows one series: the first visible one.
      auto *pizza = new QPieSeries;
      if (!visiveis.empty()) {
        pizza->setName(visiveis.front().first);
        for (int l = 0; l < linhas; ++l) pizza->append(categorias[l], valor(visiveis.front().second, l));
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
    } else if (diagrama_ == dgColunas || diagrama_ == dgBarras) {
      QAbstractBarSeries *barras = diagrama_ == dgColunas ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                                                          : new QHorizontalBarSeries;
      for (const auto &[nome, f] : visiveis) {
        auto *conjunto = new QBarSet(nome);
        for (int l = 0; l < linhas; ++l) *conjunto << valor(f, l);
        barras->append(conjunto);
      }
      static const QAbstractBarSeries::LabelsPosition posicoes[] = {
          QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsInsideBase,
          QAbstractBarSeries::LabelsInsideEnd, QAbstractBarSeries::LabelsOutsideEnd};
      barras->setLabelsVisible(comValores);
      if (comValores) barras->setLabelsPosition(posicoes[p]);
      grafico->addSeries(barras);
      auto *eixoCategorias = new QBarCategoryAxis;
      eixoCategorias->append(categorias);
      auto *eixoValores = new QValueAxis;
      const bool deitado = diagrama_ == dgBarras;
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
      for (const auto &[nome, f] : visiveis) {
        auto *linha = new QLineSeries;
        linha->setName(nome);
        for (int l = 0; l < linhas; ++l) linha->append(l, valor(f, l));
        // Qt writes a point's value above it, whatever the position asked.
        linha->setPointLabelsVisible(comValores);
        linha->setPointLabelsFormat(QStringLiteral("@yPoint"));
        QAbstractSeries *serie = linha;
        if (diagrama_ == dgArea) {
          auto *area = new QAreaSeries(linha);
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
  QChart *antigo = chart();
  setChart(grafico);
  delete antigo;
}

void TcxGridDBChartView::SetarPadraoGraficoZyn() {
  if (chart()) chart()->legend()->setVisible(false);
  Atualiza();
  chart()->legend()->setVisible(false);
}

void TcxGridDBChartView::SetPosicaoValores(int posicao) {
  if (posicao < 0 || posicao > 4) return;  // any other value changes nothing
  posicaoValores_ = posicao;
  Atualiza();
}

void TcxGridDBChartView::TrazParaFrente() {
  show();
  // A page of a tab or stack holding the chart becomes the current one, outermost last.
  for (QWidget *filho = this, *pai = parentWidget(); pai; filho = pai, pai = pai->parentWidget()) {
    if (auto *pilha = qobject_cast<QStackedWidget *>(pai)) pilha->setCurrentWidget(filho);
  }
  raise();
}

}  // namespace GraficoZyn
