#include "components/grade/cxDBGridZyn.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "common/UVariaveis.h"
#include "components/quadro/Frame.h"
#include "components/grade/LayoutGrade.h"
#include "core/layoutsgrade/LayoutsGrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/encoding/AnsiText.h"

namespace cxDBGridZyn {

namespace {

using graphics::TColor;

enum { kRestaura, kGrava, kRestauraPadrao, kLimpa };

const QString kInicioLayout = QStringLiteral("<LAYOUT-GRADE>");
const QString kFimLayout = QStringLiteral("</LAYOUT-GRADE>");

QString Texto(const QByteArray &valor) { return encoding::DecodeAnsiOrUtf8(valor); }

}  // namespace

TcxDBGridZyn::TcxDBGridZyn(QWidget *parent) : QTableView(parent), modelo_(new TModeloDataSet(this)) {
  setModel(modelo_);
  Tecnologia = UVariaveis::Variaveis().Tecnologia;
  // Browsing only: no editing, inserting or deleting; one whole record selected at a time.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  setSortingEnabled(true);
  // The record indicator: a narrow fixed column marking the current record.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(14);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  setAlternatingRowColors(true);
  connect(modelo_, &QAbstractItemModel::modelReset, this, [this] {
    if (!aplicandoLayout_ && !layoutVigente_.isEmpty() && modelo_->columnCount() > 0) AplicaLayout(layoutVigente_);
    SincronizaCursor();
  });
  SetarVariaveisPadrao();
  AjustaZebra(false);
}

TcxDBGridZyn::~TcxDBGridZyn() { modelo_->SetDataSet(nullptr); }

void TcxDBGridZyn::SetDataSet(data::ClientDataSet *ds) {
  modelo_->SetDataSet(ds);
  SincronizaCursor();
}

void TcxDBGridZyn::AjustaTamanhoConteudo() { resizeColumnsToContents(); }

// --- search ---------------------------------------------------------------------------------

void TcxDBGridZyn::HabilitaBusca(bool habilita) {
  if (habilita == (filtro_ != nullptr)) return;
  if (habilita) {
    filtro_ = new QSortFilterProxyModel(this);
    filtro_->setSourceModel(modelo_);
    filtro_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filtro_->setFilterKeyColumn(-1);
    setModel(filtro_);
    filtro_->setFilterFixedString(textoBusca_);
  } else {
    setModel(modelo_);
    delete filtro_;
    filtro_ = nullptr;
  }
}

void TcxDBGridZyn::AplicaBusca(const QString &texto) {
  textoBusca_ = texto;
  if (filtro_) filtro_->setFilterFixedString(texto);
}

std::vector<int> TcxDBGridZyn::RegistrosFiltrados() const {
  std::vector<int> r;
  const int linhas = model()->rowCount();
  r.reserve(size_t(linhas));
  for (int i = 0; i < linhas; ++i) r.push_back(RegistroDaLinha(i));
  return r;
}

int TcxDBGridZyn::RegistroDaLinha(int linha) const {
  if (!filtro_) return linha;
  return filtro_->mapToSource(filtro_->index(linha, 0)).row();
}

int TcxDBGridZyn::LinhaDoRegistro(int registro) const {
  if (!filtro_) return registro;
  return filtro_->mapFromSource(modelo_->index(registro, 0)).row();
}

void TcxDBGridZyn::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QTableView::currentChanged(current, previous);
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active() || !current.isValid()) return;
  const int registro = RegistroDaLinha(current.row());
  if (registro >= 0 && registro + 1 != ds->RecNo()) ds->SetRecNo(registro + 1);
}

void TcxDBGridZyn::SincronizaCursor() {
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty() || model()->columnCount() == 0) return;
  const int linha = LinhaDoRegistro(ds->RecNo() - 1);
  if (linha >= 0) setCurrentIndex(model()->index(linha, 0));
}

// --- styles ---------------------------------------------------------------------------------

void TcxDBGridZyn::AjustaZebra(bool value) {
  fZebrar = value;
  QPalette pal = palette();
  const QColor cor = graphics::ToQColor(value ? cxEstiloZebrado.Color : cxEstiloNormal.Color, &pal);
  if (cor.isValid()) pal.setColor(QPalette::AlternateBase, cor);
  setPalette(pal);
}

void TcxDBGridZyn::SetarVariaveisPadrao() {
  cxEstiloTitulo.Color = graphics::clDefault;
  cxEstiloGrupo.Color = graphics::clDefault;
  cxEstiloLinha.Color = graphics::clDefault;
  cxEstiloTotalTitulo.Color = graphics::clDefault;
  cxEstiloGraficoLegenda.Tag = 0;
  AjustaPropriedadesDefault(false);
}

void TcxDBGridZyn::AjustaPropriedadesDefault(bool bLcReiniciaCores) {
  if (bLcReiniciaCores) {
    SetarVariaveisPadrao();
    return;
  }
  AplicaEstilos();
}

void TcxDBGridZyn::AplicaEstilos() {
  QPalette pal = palette();
  const QColor linha = graphics::ToQColor(cxEstiloLinha.Color, &pal);
  pal.setColor(QPalette::Base, linha.isValid() ? linha : QApplication::palette().color(QPalette::Base));
  setPalette(pal);
  AjustaZebra(fZebrar);
  const QColor titulo = graphics::ToQColor(cxEstiloTitulo.Color, &pal);
  horizontalHeader()->setStyleSheet(
      titulo.isValid() ? QStringLiteral("QHeaderView::section { background-color: %1; }").arg(titulo.name())
                       : QString());
}

QString TcxDBGridZyn::StringConfigAuxiliar() const {
  const QString crlf = QStringLiteral("\r\n");
  auto tag = [&](const QString &nome, const QString &valor) {
    return QStringLiteral("<%1>%2</%1>").arg(nome, valor) + crlf;
  };
  return QStringLiteral("<CONFIGURACAO>") + crlf +
         tag(QStringLiteral("COR-BKG-TITULO"), graphics::ColorToString(cxEstiloTitulo.Color)) +
         tag(QStringLiteral("COR-BKG-GRUPO"), graphics::ColorToString(cxEstiloGrupo.Color)) +
         tag(QStringLiteral("COR-BKG-LINHA"), graphics::ColorToString(cxEstiloLinha.Color)) +
         tag(QStringLiteral("COR-BKG-TOTTITULO"), graphics::ColorToString(cxEstiloTotalTitulo.Color)) +
         tag(QStringLiteral("LEG-BKG-VALOR"), QString::number(cxEstiloGraficoLegenda.Tag)) +
         QStringLiteral("</CONFIGURACAO>") + crlf;
}

QString TcxDBGridZyn::ObtemTagConfiguracao(const QByteArray &valor, const QString &sLcTagIni) {
  const QString abre = QStringLiteral("<") + sLcTagIni + QStringLiteral(">");
  const QString fecha = QStringLiteral("</") + sLcTagIni + QStringLiteral(">");
  const QString t = Texto(valor);
  const qsizetype a = runtime::Pos(abre, t);
  if (a == 0) return sLcTagIni == u"LEG-BKG-VALOR" ? QStringLiteral("0") : QStringLiteral("clDefault");
  const qsizetype b = runtime::Pos(fecha, t);
  return runtime::Copy(t, a + abre.size(), b - a - abre.size());
}

void TcxDBGridZyn::AplicaConfiguracaoAuxiliar(const QByteArray &valor) {
  const QByteArray marca = QByteArrayLiteral("<CONFIGURACAO>");
  const qsizetype p = valor.indexOf(marca);
  if (p < 0) return;
  const QByteArray config = valor.mid(p, valor.size() - p - 2);
  cxEstiloTitulo.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-TITULO")));
  cxEstiloTotalTitulo.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-TOTTITULO")));
  cxEstiloGrupo.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-GRUPO")));
  cxEstiloLinha.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-LINHA")));
  cxEstiloGraficoLegenda.Tag = runtime::StrToInt(ObtemTagConfiguracao(config, QStringLiteral("LEG-BKG-VALOR")));
  AjustaPropriedadesDefault(false);
}

// --- layouts --------------------------------------------------------------------------------

QByteArray TcxDBGridZyn::LayoutAtual() const {
  ULayoutGrade::TLayout layout;
  const QHeaderView *h = horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    const int c = h->logicalIndex(v);
    if (h->isSectionHidden(c)) continue;
    layout.Colunas.push_back({modelo_->NomeCampo(c), h->sectionSize(c)});
  }
  const int ordem = h->isSortIndicatorShown() ? h->sortIndicatorSection() : -1;
  if (ordem >= 0) layout.OrdemCampo = modelo_->NomeCampo(ordem);
  layout.OrdemDecrescente = h->sortIndicatorOrder() == Qt::DescendingOrder;
  return ULayoutGrade::Escreve(layout);
}

bool TcxDBGridZyn::AplicaLayout(const QByteArray &valor) {
  QByteArray trecho;
  const std::optional<ULayoutGrade::TLayout> layout = ULayoutGrade::Le(valor, &trecho);
  if (!layout) return false;
  const QScopedValueRollback<bool> aplicando(aplicandoLayout_, true);
  layoutVigente_ = trecho;
  QHeaderView *h = horizontalHeader();
  if (layout->Colunas.empty()) {  // a view laid out by nobody: every field, as it comes
    for (int c = 0; c < h->count(); ++c) h->showSection(c);
    return true;
  }
  // Columns the layout does not mention stay hidden.
  for (int c = 0; c < h->count(); ++c) h->hideSection(c);
  int posicao = 0;
  for (const ULayoutGrade::TColuna &col : layout->Colunas) {
    const int c = modelo_->ColunaDoCampo(col.Campo);
    if (c < 0) continue;
    h->showSection(c);
    if (col.Largura) h->resizeSection(c, *col.Largura);
    h->moveSection(h->visualIndex(c), posicao++);
  }
  const int c = layout->OrdemCampo.isEmpty() ? -1 : modelo_->ColunaDoCampo(layout->OrdemCampo);
  if (c >= 0) sortByColumn(c, layout->OrdemDecrescente ? Qt::DescendingOrder : Qt::AscendingOrder);
  return true;
}

QString TcxDBGridZyn::Mensagem(int qual) const {
  static const char *const pt[] = {"Erro ao restaurar as configurações da grade!",
                                   "Erro ao gravar as configurações da grade!",
                                   "Erro ao restaurar a configuração padrão da grade!",
                                   "Erro ao limpar as configurações da grade!"};
  static const char *const es[] = {"¡Error al restaurar las configuraciones de la grada!",
                                   "¡Error al grabar las configuraciones de la grada!",
                                   "¡Error al restaurar la configuración patrón de la grada!",
                                   "¡Error al limpiar las configuraciones de la grada!"};
  return QString::fromUtf8(Idioma == 2 ? es[qual] : pt[qual]);
}

template <class F>
auto TcxDBGridZyn::Protegido(int mensagem, F &&f) -> decltype(f()) {
  try {
    return f();
  } catch (const dialogs::SilentAbort &) {
    throw;
  } catch (const std::exception &e) {
    throw runtime::Exception(Mensagem(mensagem) + QStringLiteral("\n") + data::ErrorText(e));
  }
}

QString TcxDBGridZyn::NomeUnit() {
  if (NomeFormPai.isEmpty() && window() != this) {
    QWidget *janela = window();
    QString nome = janela->objectName();
    // Going up, the last frame met is the outermost one below the window.
    for (QWidget *w = parentWidget(); w && w != janela; w = w->parentWidget())
      if (dynamic_cast<Frame::TFrame *>(w)) nome = w->objectName();
    NomeFormPai = nome;
  }
  return runtime::AnsiUpperCase(NomeFormPai);
}

bool TcxDBGridZyn::RestauraPadraoGrid() {
  return Protegido(kRestaura, [&] {
    Tecnologia = UVariaveis::Variaveis().Tecnologia;
    const LayoutsGrade::TChave chave(Usuario, NomeUnit(), NomeView);
    // The remote mode needs a DataSnap server, which this build has none of.
    const LayoutsGrade::TLayoutsGrade layouts(SQLConnection, Tecnologia);
    if (!layouts.Local()) return false;
    if (const auto valor = layouts.LeConfiguracao(chave, Contador)) {
      SetarVariaveisPadrao();
      AplicaConfiguracaoAuxiliar(*valor);
      AplicaLayout(*valor);
    }
    if (AfterRestore) AfterRestore(*this);
    return true;
  });
}

bool TcxDBGridZyn::GravaPadraoGrid(bool bLcSomenteUpdate) {
  return Protegido(kGrava, [&] {
    Tecnologia = UVariaveis::Variaveis().Tecnologia;
    const LayoutsGrade::TChave chave(Usuario, NomeUnit(), NomeView);
    const QString descricao =
        Contador == 0 ? QString::fromUtf8(Idioma == 2 ? "CONFIGURACIÓN PATRÓN" : "CONFIGURAÇÃO PADRÃO") : chave.Grade;
    const QByteArray valor = LayoutAtual() + encoding::ToWindows1252(StringConfigAuxiliar());
    const LayoutsGrade::TLayoutsGrade layouts(SQLConnection, Tecnologia);
    if (!layouts.Local()) return false;
    if (bLcSomenteUpdate)
      layouts.AtualizaConfiguracao(chave, Contador, valor);
    else
      layouts.GravaConfiguracao(chave, Contador, valor, descricao);
    return true;
  });
}

void TcxDBGridZyn::RestauraConfiguracaoPadrao() {
  Protegido(kRestauraPadrao, [&] {
    if (sPvListaAbasCriadas.contains(MarcadorView())) return;
    sPvConfiguracoes += (QStringLiteral("<INICIO-") + NomeView + QStringLiteral(">")).toUtf8() + LayoutAtual() +
                        (QStringLiteral("<FIM-") + NomeView + QStringLiteral(">")).toUtf8();
    const int anterior = Contador;
    Contador = 0;
    try {
      RestauraPadraoGrid();
    } catch (...) {
      Contador = anterior;
      throw;
    }
    Contador = anterior;
    sPvListaAbasCriadas += MarcadorView();
  });
}

void TcxDBGridZyn::LimpaConfiguracao() {
  Protegido(kLimpa, [&] {
    if (!sPvListaAbasCriadas.contains(MarcadorView())) return;
    const QByteArray inicio = (QStringLiteral("<INICIO-") + NomeView + QStringLiteral(">")).toUtf8();
    const QByteArray fim = (QStringLiteral("<FIM-") + NomeView + QStringLiteral(">")).toUtf8();
    const qsizetype a = sPvConfiguracoes.indexOf(inicio);
    const qsizetype b = sPvConfiguracoes.indexOf(fim, a);
    if (a >= 0 && b > a) AplicaLayout(sPvConfiguracoes.mid(a + inicio.size(), b - a - inicio.size()));
    cxEstiloTitulo.Color = graphics::clDefault;
    cxEstiloGrupo.Color = graphics::clDefault;
    cxEstiloLinha.Color = graphics::clDefault;
    cxEstiloTotalTitulo.Color = graphics::clDefault;
    cxEstiloGraficoLegenda.Tag = 0;
    AplicaEstilos();
  });
}

void TcxDBGridZyn::paintEvent(QPaintEvent *event) {
  if (RestauraConfig && !pintando_ && !sPvListaAbasCriadas.contains(MarcadorView())) {
    pintando_ = true;
    try {
      RestauraConfiguracaoPadrao();
    } catch (...) {
      // Never show a box from inside a paint: report once the event loop is free again.
      auto erro = std::current_exception();
      QTimer::singleShot(0, [erro] { dialogs::HandleException(erro); });
    }
    pintando_ = false;
  }
  QTableView::paintEvent(event);
}

}  // namespace cxDBGridZyn
