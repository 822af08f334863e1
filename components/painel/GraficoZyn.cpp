#include "components/painel/GraficoZyn.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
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

void TcxGridDBChartView::Atualiza() {
  auto *grafico = new QChart;
  grafico->legend()->setVisible(chart() && chart()->legend()->isVisible());
  if (ds_ && ds_->Active()) {
    const int linhas = ds_->RecordCount();
    const data::Field *categoria = ds_->FindField(CampoCategoria);
    QStringList categorias;
    for (int l = 0; l < linhas; ++l)
      categorias << (categoria ? ds_->DisplayTextAt(l, categoria->Index()) : QString::number(l + 1));
    auto *barras = new QBarSeries;
    for (const Serie &s : series_) {
      const data::Field *f = ds_->FindField(s.campo);
      if (!s.visivel || !f) continue;
      auto *conjunto = new QBarSet(s.nome);
      for (int l = 0; l < linhas; ++l) *conjunto << ds_->ValueAt(l, f->Index()).toDouble();
      barras->append(conjunto);
    }
    static const QAbstractBarSeries::LabelsPosition posicoes[] = {
        QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsInsideBase,
        QAbstractBarSeries::LabelsInsideEnd, QAbstractBarSeries::LabelsOutsideEnd};
    barras->setLabelsVisible(posicaoValores_ >= 1 && posicaoValores_ <= 4);
    if (posicaoValores_ >= 1 && posicaoValores_ <= 4) barras->setLabelsPosition(posicoes[posicaoValores_]);
    grafico->addSeries(barras);
    auto *eixoX = new QBarCategoryAxis;
    eixoX->append(categorias);
    grafico->addAxis(eixoX, Qt::AlignBottom);
    barras->attachAxis(eixoX);
    auto *eixoY = new QValueAxis;
    grafico->addAxis(eixoY, Qt::AlignLeft);
    barras->attachAxis(eixoY);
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
