/*
 * Turns the rows of a client dataset into categories and lists of numbers, and hands them to a
 * drawing object made by a charts module loaded at run time. Modulo opens that module on first use
 * and keeps either its factory function or an error text. The setters that affect the drawing
 * store their value and then call Atualiza, which rebuilds the data from the dataset. Adding a
 * series or changing the dataset or the category field draws nothing by itself, so Atualiza has to
 * be called afterwards.
 */
#include "components/painel/GraficoZyn.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/data/ClientDataSet.h"
#include "platform/os/Module.h"
#include "platform/runtime/Exceptions.h"

namespace GraficoZyn {

namespace {

// The charts module, opened once for the process by the first chart built.
struct TModulo {
  TCriaDesenhoGrafico cria = nullptr;
  QString erro;  // why there is no drawing
};

// The static is filled once, and a failure is kept as well: later charts get the same error text
// without another attempt to open the module.
const TModulo &Modulo() {
  static const TModulo modulo = [] {
    TModulo m;
    // Where this build puts it (beside the program), for the programs that run from elsewhere.
    const QString construcao = QStringLiteral(QELVADI_MODULO_GRAFICOS);
    QString erro;
    if (void *h = os::OpenModule(QFileInfo(construcao).fileName(), construcao, erro)) {
      // The library may open and still lack the function; dlerror then gives the reason, read
      // before another dl call can replace it.
      m.cria = reinterpret_cast<TCriaDesenhoGrafico>(dlsym(h, kCriaDesenhoGrafico));
      if (!m.cria) erro = QString::fromLocal8Bit(dlerror());
    }
    if (!m.cria) m.erro = QStringLiteral("Gráficos não disponíveis nesta instalação: %1").arg(erro);
    return m;
  }();
  return modulo;
}

}  // namespace

TcxGridDBChartView::TcxGridDBChartView(QWidget *parent) : QWidget(parent) {
  auto *caixa = new QVBoxLayout(this);
  caixa->setContentsMargins(0, 0, 0, 0);
  if (const TCriaDesenhoGrafico cria = Modulo().cria) {
    desenho_ = cria(this);
    caixa->addWidget(desenho_->Visao());
  }
}

TDesenhoGrafico &TcxGridDBChartView::Desenho() const {
  if (!desenho_) throw runtime::Exception(Modulo().erro);
  return *desenho_;
}

QChart *TcxGridDBChartView::chart() const { return Desenho().Grafico(); }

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
  // Taken before the dataset is read, so a missing module raises at once.
  TDesenhoGrafico &desenho = Desenho();
  TDadosGrafico dados;
  dados.Diagrama = diagrama_;
  dados.PosicaoValores = posicaoValores_;
  if (ds_ && ds_->Active()) {
    dados.ComDados = true;
    const int linhas = ds_->RecordCount();
    const data::Field *categoria = ds_->FindField(CampoCategoria);
    // Without the category field the rows are labelled 1, 2, 3 and so on.
    for (int l = 0; l < linhas; ++l)
      dados.Categorias << (categoria ? ds_->DisplayTextAt(l, categoria->Index()) : QString::number(l + 1));
    for (const Serie &s : series_) {
      const data::Field *f = ds_->FindField(s.campo);
      // A hidden series, or one whose field the dataset lacks, is left out of this drawing but
      // stays in series_.
      if (!s.visivel || !f) continue;
      std::vector<double> valores;
      valores.reserve(size_t(linhas));
      for (int l = 0; l < linhas; ++l) valores.push_back(ds_->ValueAt(l, f->Index()).toDouble());
      dados.Series.emplace_back(s.nome, std::move(valores));
    }
  }
  desenho.Desenha(dados);
}

void TcxGridDBChartView::SetarPadraoGraficoZyn() {
  Desenho().SetLegendaVisivel(false);
  Atualiza();
  Desenho().SetLegendaVisivel(false);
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
    // filho is the stack's direct child on the way up from the chart, which is what
    // setCurrentWidget needs. A QTabWidget is covered too, as it keeps its pages in a
    // QStackedWidget.
    if (auto *pilha = qobject_cast<QStackedWidget *>(pai)) pilha->setCurrentWidget(filho);
  }
  raise();
}

}  // namespace GraficoZyn
