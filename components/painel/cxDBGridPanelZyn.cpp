/*
 * Drives one grid from a bar of buttons: grouping, exports, printing, its chart and its saved
 * layouts. SetcxDBGridZyn binds the grid and lays the bar out again; the layout menus, the
 * language and the first state of the grouping buttons are brought up to date when the mouse moves
 * over the bar. Menus, the layouts dialog and the print preview open through the functions held by
 * Ambiente(), which a caller can replace. The bound grid can disappear or change while events are
 * processed, so code that lets events run must test it again afterwards.
 */
#include "components/painel/cxDBGridPanelZyn.h"

#include <QAction>
#include <QColorDialog>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "common/UVariaveis.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/GraficoZyn.h"
#include "components/painel/MntcxDBGridConfiguracao.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Strings.h"

namespace cxDBGridPanelZyn {

namespace {

// Pixels. A button and the gap after it take 29 + 2 = 31 of the bar's width.
constexpr int kLarguraBotao = 29, kAlturaBotao = 25, kTopoBotao = 4, kEspaco = 2;

TAmbientePainel AmbientePadrao() {
  TAmbientePainel a;
  a.EscolheArquivo = [](QWidget *, const QString &titulo, const QString &filtro, const QString &extensao,
                        const QString &proposto) {
    return dialogs::Current().SaveFileName({titulo, filtro, extensao, proposto});
  };
  a.AbreArquivo = [](const QString &arquivo) { return QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)); };
  a.MostraMenu = [](QMenu &menu, const QPoint &posicao) { menu.exec(posicao); };
  a.ExecutaModal = [](QDialog &janela) { return janela.exec(); };
  a.EscolheCor = [](QColor &cor) {
    // An invalid starting colour opens the dialog on white. Cancelling gives back an invalid
    // colour, and then cor keeps its value and the result is false.
    const QColor escolhida = QColorDialog::getColor(cor.isValid() ? cor : QColor(Qt::white));
    if (!escolhida.isValid()) return false;
    cor = escolhida;
    return true;
  };
  a.Visualiza = [](QPrinter &impressora, const std::function<void(QPrinter &)> &desenha) {
    {
      QPrintPreviewDialog d(&impressora);
      // The preview asks for the pages by this signal, possibly more than once. Capturing desenha
      // by reference holds because exec() does not return before the window closes.
      QObject::connect(&d, &QPrintPreviewDialog::paintRequested, &d, [&desenha](QPrinter *p) { desenha(*p); });
      d.exec();
    }
#ifdef __GLIBC__
    // A long preview's pages are a great many small blocks, and the allocator would keep their
    // memory for the process instead of giving it back. They belong to the printer, not to the
    // window: they go with the caller's printer, once this returns, and the memory is given back
    // when the program is next in its event loop.
    QTimer::singleShot(0, [] { malloc_trim(0); });
#endif
  };
  return a;
}

// The small pictures of the buttons, drawn rather than loaded: two states come from the icon's
// own disabled mode.
QIcon Glifo(const QString &nome) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  auto letra = [&](const QColor &fundo, const QString &texto) {
    g.setPen(Qt::NoPen);
    g.setBrush(fundo);
    g.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = g.font();
    // A single letter is drawn 11 pixels high; the three characters of the HTML picture need 7 to
    // fit the 16-pixel square.
    f.setPixelSize(texto.size() > 1 ? 7 : 11);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, texto);
  };
  // A name that matches none of these branches gives a fully transparent icon, not an error.
  if (nome == u"EXCEL") letra(QColor(0x21, 0x73, 0x46), QStringLiteral("X"));
  else if (nome == u"HTML") letra(QColor(0xE4, 0x4D, 0x26), QStringLiteral("</>"));
  else if (nome == u"DEFAULT") letra(QColor(0x50, 0x60, 0x80), QStringLiteral("C"));
  else if (nome == u"SALVAR") letra(QColor(0x20, 0x60, 0xB0), QStringLiteral("S"));
  else if (nome == u"RESTAURAR") letra(QColor(0x70, 0x70, 0x20), QStringLiteral("R"));
  else if (nome == u"AGRUPAR") letra(QColor(0x60, 0x60, 0x60), QStringLiteral("−"));
  else if (nome == u"EXPANDIR") letra(QColor(0x60, 0x60, 0x60), QStringLiteral("+"));
  else if (nome == u"IMPRESSORA" || nome == u"IMPPOPUP") letra(QColor(0x40, 0x40, 0x40), QStringLiteral("P"));
  else if (nome == u"GRAFICO") {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x30, 0x70, 0xC0));
    g.drawRect(2, 9, 3, 6);
    g.drawRect(7, 4, 3, 11);
    g.drawRect(12, 7, 3, 8);
  } else if (nome == u"GRIDS") {
    g.setPen(QColor(0x40, 0x40, 0x40));
    for (int i = 0; i < 4; ++i) g.drawLine(1, 2 + i * 4, 14, 2 + i * 4);
    g.drawLine(1, 2, 1, 14);
    g.drawLine(7, 2, 7, 14);
    g.drawLine(14, 2, 14, 14);
  }
  return QIcon(p);
}

// Menus are rebuilt from their own items' actions (choosing a grid rebuilds the chooser): the
// old items go once control is back in the event loop.
void EsvaziaMenu(QMenu &menu) {
  // actions() returns a copy of the list, so removing from the menu does not disturb the loop.
  for (QAction *a : menu.actions()) {
    menu.removeAction(a);
    a->deleteLater();
  }
}

}  // namespace

TAmbientePainel &Ambiente() {
  // Built on the first call. The result is a reference to this one object, so replacing one of its
  // functions takes effect for every panel in the process.
  static TAmbientePainel a = AmbientePadrao();
  return a;
}

TcxDBGridPanelZyn::TcxDBGridPanelZyn(QWidget *parent) : QWidget(parent) {
  resize(285, 33);
  setMinimumHeight(33);
  Tecnologia = UVariaveis::Variaveis().Tecnologia;

  fPanelMsg = new QLabel(this);
  fPanelMsg->setGeometry(0, 0, 285, 33);
  fPanelMsg->setAlignment(Qt::AlignCenter);
  fPanelMsg->setAutoFillBackground(true);
  fPanelMsg->hide();
  // A QLabel has no click signal, so presses on the message, and later on the grid picture, reach
  // the panel through eventFilter.
  fPanelMsg->installEventFilter(this);

  fImgGrid = new QLabel(this);
  fImgGrid->setGeometry(5, 10, 16, 15);
  fImgGrid->setPixmap(Glifo(QStringLiteral("GRIDS")).pixmap(15, 12));
  fImgGrid->setCursor(Qt::PointingHandCursor);
  fImgGrid->installEventFilter(this);
  fImgGrid->setMouseTracking(true);

  // Makes one button wired to a member function. Handlers can throw, as ExpandeContraiLinhas does
  // on cancel, so the call runs inside dialogs::Guarded and not straight from the signal. Mouse
  // tracking lets moves arrive with no button pressed, which AtualizaAoPassarMouse depends on.
  auto botao = [this](void (TcxDBGridPanelZyn::*clique)()) {
    auto *b = new QToolButton(this);
    b->resize(kLarguraBotao, kAlturaBotao);
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(false);
    b->setMouseTracking(true);
    b->installEventFilter(this);
    connect(b, &QToolButton::clicked, this, [this, clique] { dialogs::Guarded([&] { (this->*clique)(); }); });
    return b;
  };
  fBtnDefault = botao(&TcxDBGridPanelZyn::BtnDefaultClick);
  fBtnExcel = botao(&TcxDBGridPanelZyn::BtnExcelClick);
  fBtnHTML = botao(&TcxDBGridPanelZyn::BtnHTMLClick);
  fBtnImprimir = botao(&TcxDBGridPanelZyn::BtnImprimirClick);
  fBtnSalvarConf = botao(&TcxDBGridPanelZyn::BtnSalvarConfClick);
  fBtnRestaurarConf = botao(&TcxDBGridPanelZyn::BtnRestaurarConfClick);
  fBtnAgrupa = botao(&TcxDBGridPanelZyn::BtnAgrupaClick);
  fBtnDesagrupa = botao(&TcxDBGridPanelZyn::BtnDesagrupaClick);
  fBtnGrafico = botao(&TcxDBGridPanelZyn::BtnGraficoClick);
  fBtnDefault->setObjectName(QStringLiteral("fBtnDefault"));
  fBtnExcel->setObjectName(QStringLiteral("fBtnExcel"));
  fBtnHTML->setObjectName(QStringLiteral("fBtnHTML"));
  fBtnImprimir->setObjectName(QStringLiteral("fBtnImprimir"));
  fBtnSalvarConf->setObjectName(QStringLiteral("fBtnSalvarConf"));
  fBtnRestaurarConf->setObjectName(QStringLiteral("fBtnRestaurarConf"));
  fBtnAgrupa->setObjectName(QStringLiteral("fBtnAgrupa"));
  fBtnDesagrupa->setObjectName(QStringLiteral("fBtnDesagrupa"));
  fBtnGrafico->setObjectName(QStringLiteral("fBtnGrafico"));

  fPopUpAbrirConf = new QMenu(this);
  fPopUpSalvarConf = new QMenu(this);
  fPopUpGrid = new QMenu(this);
  fPopExportaExcel = new QMenu(this);
  fPopExportaExcel->addAction(QStringLiteral("Exportação padrão"), this,
                              [this] { dialogs::Guarded([&] { ExportaExcel(); }); });
  fPopExportaExcel->addAction(QStringLiteral("Exportação em linha única"), this,
                              [this] { dialogs::Guarded([&] { ExportaExcelLinhaUnica(); }); });
  // The named layouts hang on the save and restore buttons' right click.
  for (auto [b, menu] : {std::pair{fBtnSalvarConf, fPopUpSalvarConf}, std::pair{fBtnRestaurarConf, fPopUpAbrirConf}}) {
    // The custom policy turns the right click into a signal. The menus are filled later by
    // MontaMenusConfiguracao, so whether one is empty is tested at the click and not here.
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QWidget::customContextMenuRequested, this, [b, m = menu](const QPoint &p) {
      if (!m->isEmpty()) Ambiente().MostraMenu(*m, b->mapToGlobal(p));
    });
  }

  // The message was created before the buttons and would lie under them.
  fPanelMsg->raise();
  // Goes before SetPanelSimples: it lines the buttons up with fBtnDefault, which has not been
  // moved to its place yet, and SetPanelSimples then sets the final positions.
  CarregaGlifos();
  SetPanelSimples(false);
  AjustaHints();
}

TcxDBGridPanelZyn::~TcxDBGridPanelZyn() = default;

QString TcxDBGridPanelZyn::Texto(const char *pt, const char *es) const {
  // Idioma 2 selects the Spanish text, any other value the Portuguese one.
  return QString::fromUtf8(Idioma == 2 ? es : pt);
}

// --- checks -----------------------------------------------------------------------------------

bool TcxDBGridPanelZyn::VerificaGrade() {
  if (fcxDBGrid) return true;
  dialogs::Current().Error(Texto("Grade não associada!", "¡Grada no asociada!"));
  return false;
}

bool TcxDBGridPanelZyn::VerificaGrafico() {
  if (Grafico) return true;
  dialogs::Current().Error(Texto("Gráfico não associado!", "¡Gráfico no asociado!"));
  return false;
}

bool TcxDBGridPanelZyn::VerificaConexao() const {
  // The remote mode reaches the database through a remote server, which this build has none of.
  if (Tecnologia == u"DATASNAP") return false;
  // Says that a connection is set, not that it is open; MontaMenusConfiguracao tests that itself.
  // Unlike the two checks above, this one shows no message, so the caller decides whether to
  // report it.
  return fcxDBGrid && fcxDBGrid->SQLConnection;
}

// --- properties -------------------------------------------------------------------------------

void TcxDBGridPanelZyn::SetcxDBGridZyn(TcxDBGridZyn *grade) {
  // Set first, because the calls below read it: the grouping buttons follow the new grid, and the
  // layout must be redone since the grid picture may appear or go.
  fcxDBGrid = grade;
  if (grade) Idioma = grade->Idioma;
  AjustaOpcoesAgrupamento();
  SetPanelSimples(fPanelSimples);
  const QString ajuda = grade ? grade->accessibleName() : QString();
  setToolTip(ajuda);
  fImgGrid->setToolTip(!ajuda.isEmpty() ? ajuda : grade ? grade->objectName() : QString());
  for (QAction *a : fPopUpGrid->actions()) a->setChecked(grade && a->toolTip() == grade->objectName());
  // Forgetting the view's name makes the next mouse move rebuild the layout menus for the new
  // grid.
  sLcNomeViewAtual.clear();
  fbPvIdiomaAjustado = false;
  AjustaHints();
}

void TcxDBGridPanelZyn::SetComponentePaiGrid(QWidget *pai) {
  fPaiGrid = pai;
  // Runs the layout again for the grid chooser. If no grid is bound yet, this can also bind the
  // first one found in the container, through AtualizaImagemGrade.
  SetPanelSimples(fPanelSimples);
}

void TcxDBGridPanelZyn::SetPopUpImprimir(QMenu *menu) {
  // The menu changes two things: the print button's picture, renewed here, and its click, which
  // opens the menu instead of printing.
  fPopUpImprimir = menu;
  CarregaGlifos();
}

// Asks isHidden and not isVisible, since isVisible is also false for a shown button whose window
// is not on the screen.
bool TcxDBGridPanelZyn::VisibleBtnGrafico() const { return !fBtnGrafico->isHidden(); }

void TcxDBGridPanelZyn::SetVisibleBtnGrafico(bool visivel) {
  fBtnGrafico->setVisible(visivel);
  CarregaGlifos();
}

// Writes the getter and setter pair of one button: QELVADI_ENABLE(Excel, fBtnExcel) gives
// EnableExcel() and SetEnableExcel(bool). The state lives in the button itself, so there is no
// field to keep in step.
#define QELVADI_ENABLE(Nome, botao)                                            \
  bool TcxDBGridPanelZyn::Enable##Nome() const { return botao->isEnabled(); } \
  void TcxDBGridPanelZyn::SetEnable##Nome(bool v) { botao->setEnabled(v); }
QELVADI_ENABLE(Default, fBtnDefault)
QELVADI_ENABLE(Excel, fBtnExcel)
QELVADI_ENABLE(HTML, fBtnHTML)
QELVADI_ENABLE(Imprimir, fBtnImprimir)
QELVADI_ENABLE(SalvarConf, fBtnSalvarConf)
QELVADI_ENABLE(RestaurarConf, fBtnRestaurarConf)
QELVADI_ENABLE(Agrupa, fBtnAgrupa)
QELVADI_ENABLE(Desagrupa, fBtnDesagrupa)
QELVADI_ENABLE(Grafico, fBtnGrafico)
#undef QELVADI_ENABLE

bool TcxDBGridPanelZyn::PanelSimples() const { return fBtnAgrupa->isHidden(); }

void TcxDBGridPanelZyn::SetPanelSimples(bool simples) {
  fPanelSimples = simples;
  // Must come before the positions are worked out, because it decides whether the grid picture
  // takes up room on the left.
  AtualizaImagemGrade();
  // With the picture at 5 and 16 wide, fBtnDefault goes to 5 + 16 + 2 = 23 and the next button to
  // 23 + 31 = 54. With it hidden they go to 5 and 36.
  const int x0 = fImgGrid->isHidden() ? fImgGrid->x() : fImgGrid->x() + fImgGrid->width() + kEspaco;
  fBtnDefault->move(x0, kTopoBotao);
  fBtnDefault->show();
  // Whether the chart button shows is the caller's choice, made by SetVisibleBtnGrafico; it is
  // read here so that the loop below keeps it in both layouts.
  const bool grafico = !fBtnGrafico->isHidden();
  std::vector<QToolButton *> seguem;
  if (simples) {
    for (QToolButton *b : {fBtnAgrupa, fBtnDesagrupa, fBtnExcel, fBtnHTML, fBtnImprimir}) {
      b->move(b->x(), -50);
      b->hide();
    }
    seguem = {fBtnSalvarConf, fBtnRestaurarConf, fBtnGrafico};
  } else {
    seguem = {fBtnExcel, fBtnHTML, fBtnImprimir, fBtnSalvarConf, fBtnRestaurarConf, fBtnAgrupa, fBtnDesagrupa,
              fBtnGrafico};
  }
  int x = fBtnDefault->x() + kLarguraBotao + kEspaco;
  for (QToolButton *b : seguem) {
    b->setVisible(b == fBtnGrafico ? grafico : true);
    // A hidden chart button is parked above the bar and does not advance x, so it leaves no gap.
    b->move(x, b->isHidden() ? -kAlturaBotao : kTopoBotao);
    if (!b->isHidden()) x += kLarguraBotao + kEspaco;
  }
}

void TcxDBGridPanelZyn::CarregaGlifos() {
  const std::pair<QToolButton *, const char *> glifos[] = {
      {fBtnDefault, "DEFAULT"},     {fBtnExcel, "EXCEL"},          {fBtnHTML, "HTML"},
      {fBtnImprimir, fPopUpImprimir ? "IMPPOPUP" : "IMPRESSORA"}, {fBtnSalvarConf, "SALVAR"},
      {fBtnRestaurarConf, "RESTAURAR"}, {fBtnAgrupa, "AGRUPAR"},   {fBtnDesagrupa, "EXPANDIR"},
      {fBtnGrafico, "GRAFICO"}};
  for (auto [b, nome] : glifos) {
    b->setIcon(Glifo(QString::fromLatin1(nome)));
    // Changes the height alone; the horizontal places belong to SetPanelSimples. A button made
    // visible again comes back to the row of fBtnDefault this way.
    if (b->isHidden()) b->move(b->x(), -b->height());
    else b->move(b->x(), fBtnDefault->y());
  }
  fBtnImprimir->setPopupMode(QToolButton::DelayedPopup);
}

void TcxDBGridPanelZyn::AjustaHints() {
  fBtnDefault->setToolTip(Texto("Manutenção de Configurações", "Mantenimiento de Configuraciones"));
  // The list of what the single-line export leaves out is given when that export is on and the
  // language is not 2; otherwise the ordinary hint is used.
  if (Idioma != 2 && ExpExcelRegistroUnico)
    fBtnExcel->setToolTip(QStringLiteral(
        "Na expotação em linha única não será exportado para o excel os seguintes itens: \n\r - Formatação "
        "\n\r - Cores \n\r - Icones \n\r - Totalizadores"));
  else
    fBtnExcel->setToolTip(Texto("Exportar para planilha XLS", "Exportar para archivo XLS"));
  fBtnHTML->setToolTip(Texto("Exportar para planilha HTML", "Exportar para archivo HTML"));
  fBtnImprimir->setToolTip(Texto("Imprimir grade", "Imprimir grada"));
  fBtnSalvarConf->setToolTip(
      Texto("Gravar configuração padrão da grade", "Grabar configuración standard de la grada"));
  fBtnRestaurarConf->setToolTip(
      Texto("Restaurar configuração padrão da grade", "Restaurar configuración standard de la grada"));
  fBtnAgrupa->setToolTip(Texto("Agrupar Tudo", "Agrupar Todo"));
  fBtnDesagrupa->setToolTip(Texto("Expandir Tudo", "Expandir Todo"));
  fBtnGrafico->setToolTip(Texto("Exibir Gráfico", "Exhibir Gráfico"));
  fPanelMsg->setToolTip(Texto("Clique aqui para cancelar!", "¡Clic aquí para cancelar!"));
  // Tells AtualizaAoPassarMouse that the hints match the language, so a mouse move does not set
  // them again.
  fbPvIdiomaAjustado = true;
}

// --- refresh on mouse move ----------------------------------------------------------------------

bool TcxDBGridPanelZyn::eventFilter(QObject *objeto, QEvent *evento) {
  // The flag is read by the loop in ExpandeContraiLinhas, which processes events between rows so
  // that this press can arrive while it runs.
  if (objeto == fPanelMsg && evento->type() == QEvent::MouseButtonPress) {
    bPvCancelar = true;
    return true;
  }
  if (objeto == fImgGrid && evento->type() == QEvent::MouseButtonRelease) {
    dialogs::Guarded([&] { ImgGridClick(); });
    return true;
  }
  // Moves are not consumed: after the update they go on to the widget, which keeps its normal
  // hover behaviour.
  if (evento->type() == QEvent::MouseMove && objeto != fPanelMsg)
    dialogs::Guarded([&] { AtualizaAoPassarMouse(); });
  return QWidget::eventFilter(objeto, evento);
}

void TcxDBGridPanelZyn::AtualizaAoPassarMouse() {
  if (!VerificaGrade()) return;
  // Rebuilding the menus reads the saved layouts from the database, so it is done when the view's
  // name has changed and not on each move.
  if (fcxDBGrid->NomeView != sLcNomeViewAtual) {
    MontaMenusConfiguracao();
    sLcNomeViewAtual = fcxDBGrid->NomeView;
  }
  // The comparison must come before the copy on the next line, or a change of the grid's language
  // would go unnoticed.
  if (Idioma != fcxDBGrid->Idioma) fbPvIdiomaAjustado = false;
  Idioma = fcxDBGrid->Idioma;
  if (!fbPvIdiomaAjustado) AjustaHints();
  // Done once in the panel's life, since the grid may have been given its grouping after it was
  // bound.
  if (!fbPvConfiguracaoInicial) {
    fbPvConfiguracaoInicial = true;
    AjustaOpcoesAgrupamento();
  }
}

// --- grouping, rows and chart ------------------------------------------------------------------

void TcxDBGridPanelZyn::AjustaOpcoesAgrupamento() {
  // With the automatic mode off, the two buttons stay as the caller enabled or disabled them.
  if (!HabilitarBotoesAgrupamentoAutomatico || !fcxDBGrid) return;
  // A table view: only something grouped (or the box to group with) gives them work.
  const bool agrupa = fcxDBGrid->MostraCaixaAgrupamento() || !fcxDBGrid->Visao()->Agrupamento().isEmpty();
  fBtnAgrupa->setEnabled(agrupa);
  fBtnDesagrupa->setEnabled(agrupa);
}

void TcxDBGridPanelZyn::BtnAgrupaClick() {
  if (!VerificaGrade()) return;
  // teTodos meets both conditions: the view's groups are closed in one call, then
  // ExpandeContraiLinhas goes through the rows one by one.
  if (TipoAgrupaExpande == teGrupo || TipoAgrupaExpande == teTodos) fcxDBGrid->Visao()->ExpandeTudo(false);
  if (TipoAgrupaExpande == teMasterDetail || TipoAgrupaExpande == teTodos) ExpandeContraiLinhas(false);
}

void TcxDBGridPanelZyn::BtnDesagrupaClick() {
  if (!VerificaGrade()) return;
  if (TipoAgrupaExpande == teGrupo || TipoAgrupaExpande == teTodos) fcxDBGrid->Visao()->ExpandeTudo(true);
  if (TipoAgrupaExpande == teMasterDetail || TipoAgrupaExpande == teTodos) ExpandeContraiLinhas(true);
}

// Opens or closes the rows one at a time, showing progress in a message that cancels when clicked.
// Rows already handled stay as they are after a cancel.
void TcxDBGridPanelZyn::ExpandeContraiLinhas(bool expande) {
  if (!VerificaGrade()) return;
  // Cleared at the start, or a cancel left from an earlier run would stop this one after its first
  // row.
  bPvCancelar = false;
  cxDBGridZyn::TVisaoGrade &visao = *fcxDBGrid->Visao();
  // The rows as they are now; a detail row belongs to its master's row, and each row is known by
  // its item, since opening one moves those below it.
  std::vector<int> itens;
  for (int l = 0; l < visao.rowCount(); ++l)
    if (visao.TipoLinha(l) == cxDBGridZyn::TVisaoGrade::Registro || visao.TipoLinha(l) == cxDBGridZyn::TVisaoGrade::Grupo)
      itens.push_back(visao.ItemDaLinha(l));
  const int n = int(itens.size());
  // Asks from 52 rows on: 51 rows give 50, which is not above the limit.
  if (n - 1 > 50 &&
      !dialogs::Current().Confirm(Texto("Esta operação pode ser demorada!\nDeseja Prosseguir?",
                                        "¡Esta operación puede ser demorada!\n¿Desea proseguir?")))
    return;
  fcxDBGrid->setUpdatesEnabled(false);
  // Restores painting and hides the message on every way out, the exception and the early return
  // included. The grid may be gone by then, hence the test.
  const auto fim = qScopeGuard([this] {
    if (fcxDBGrid) fcxDBGrid->setUpdatesEnabled(true);
    fPanelMsg->clear();
    fPanelMsg->hide();
  });
  const QString progresso = Texto("Ação %1 de %2", "Acción %1 de %2");
  for (int i = 0; i < n; ++i) {
    // Counts from zero: three rows show "0 de 2", "1 de 2" and "2 de 2".
    fPanelMsg->setText(progresso.arg(i).arg(n - 1));
    fPanelMsg->show();
    fPanelMsg->raise();
    // Lets the message be painted and a cancelling click be delivered. Other events run as well
    // and may destroy the grid, so the pointer is tested next and the view is fetched again
    // instead of using visao.
    QCoreApplication::processEvents();
    if (!fcxDBGrid) return;
    fcxDBGrid->Visao()->SetExpandidoItem(itens[size_t(i)], expande, true);
    // Tested after the row is done, so a click takes effect once the current row is finished. The
    // exception also ends the button handler that called this.
    if (bPvCancelar) throw dialogs::SilentAbort();
  }
}

void TcxDBGridPanelZyn::BtnGraficoClick() {
  if (!VerificaGrafico()) return;
  // Left empty by gTodos, which shows all the series. With gValor, a series stays visible if its
  // name contains "_VLR" and the others are hidden.
  QString sufixo;
  switch (TipoGrafico) {
    case gValor: sufixo = QStringLiteral("_VLR"); break;
    case gQuantidade: sufixo = QStringLiteral("_QTD"); break;
    case gPercentuais: sufixo = QStringLiteral("_PER"); break;
    case gTodos: break;
  }
  // The chart is one of the grid's views: its value captions follow the grid's legend style.
  if (fcxDBGrid) fcxDBGrid->AdicionaGrafico(Grafico);
  if (SetarGraficoPadrao) Grafico->SetarPadraoGraficoZyn();
  Grafico->TrazParaFrente();
  for (const QString &nome : Grafico->NomesSeries())
    Grafico->SetSerieVisivel(nome, sufixo.isEmpty() || nome.contains(sufixo));
}

// --- grid chooser -------------------------------------------------------------------------------

QWidget *TcxDBGridPanelZyn::FormDono() const { return fcxDBGrid ? fcxDBGrid->window() : window(); }

// Lists the grids found at any depth inside the container, or just the bound grid when there is no
// container.
void TcxDBGridPanelZyn::MontaMenuGrades(QWidget *container) {
  EsvaziaMenu(*fPopUpGrid);
  QList<TcxDBGridZyn *> grades;
  if (container) grades = container->findChildren<TcxDBGridZyn *>();
  else if (fcxDBGrid) grades << fcxDBGrid.data();
  for (TcxDBGridZyn *g : grades) {
    const QString ajuda = g->accessibleName().trimmed();
    QAction *a = fPopUpGrid->addAction(ajuda.isEmpty() ? g->objectName() : ajuda);
    // The tooltip carries the object name because the caption may be the accessible name;
    // SetcxDBGridZyn compares it to tick the right item.
    a->setToolTip(g->objectName());
    a->setCheckable(true);
    a->setChecked(fcxDBGrid && g->objectName() == fcxDBGrid->objectName());
    // Keeps the grid's name and not its address, so choosing an item after that grid was destroyed
    // finds nothing and does no harm.
    connect(a, &QAction::triggered, this, [this, nome = g->objectName()] { AssociaGradeDoMenu(nome); });
  }
}

void TcxDBGridPanelZyn::AssociaGradeDoMenu(const QString &nome) {
  // Searches the bound grid's window, or the panel's own window while no grid is bound.
  QWidget *form = FormDono();
  if (!form) return;
  if (auto *g = form->findChild<TcxDBGridZyn *>(nome)) SetcxDBGridZyn(g);
}

void TcxDBGridPanelZyn::AtualizaImagemGrade() {
  const auto esconde = [this] {
    fImgGrid->move(fImgGrid->x(), -50);
    fImgGrid->hide();
  };
  if (fcxDBGrid && fPaiGrid) {
    MontaMenuGrades(fPaiGrid);
    // A chooser with a single grid offers no choice, so the picture needs at least two.
    if (fPopUpGrid->actions().size() >= 2) {
      fImgGrid->move(fImgGrid->x(), 10);
      fImgGrid->show();
    } else {
      esconde();
    }
    return;
  }
  esconde();
  if (!fcxDBGrid && fPaiGrid && FormDono()) {
    MontaMenuGrades(fPaiGrid);
    // Triggering the first item binds that grid and so comes back into this method through
    // SetcxDBGridZyn; with a grid now bound, the second pass ends in the branch above and does not
    // repeat.
    if (!fPopUpGrid->actions().isEmpty()) fPopUpGrid->actions().first()->trigger();
  }
}

void TcxDBGridPanelZyn::ImgGridClick() {
  // Rebuilt at the click so that the menu shows the grids the container holds now.
  MontaMenuGrades(fPaiGrid);
  Ambiente().MostraMenu(*fPopUpGrid, QCursor::pos());
}

// --- saved layouts -----------------------------------------------------------------------------

void TcxDBGridPanelZyn::MontaMenusConfiguracao() {
  Tecnologia = UVariaveis::Variaveis().Tecnologia;
  // Emptied before the checks, so that without a grid or an open connection no items of an earlier
  // grid remain and the right click opens nothing.
  EsvaziaMenu(*fPopUpSalvarConf);
  EsvaziaMenu(*fPopUpAbrirConf);
  if (!fcxDBGrid || !VerificaConexao() || !fcxDBGrid->SQLConnection->IsOpen()) return;
  const auto linhas = TfrmMntcxDBGridConfiguracao::Layouts(*fcxDBGrid).ListaConfiguracoes(
      TfrmMntcxDBGridConfiguracao::Chave(*fcxDBGrid));
  // The items act on the grid they were made for, even if another is bound later, and do nothing
  // once it has been destroyed.
  QPointer<TcxDBGridZyn> grade = fcxDBGrid;
  for (const auto &[contador, descricao] : linhas) {
    QAction *s = fPopUpSalvarConf->addAction(Texto("Gravar ", "Grabar ") + QLatin1Char('"') + descricao +
                                             QLatin1Char('"'));
    s->setToolTip(QString::number(contador));
    connect(s, &QAction::triggered, this, [this, grade, contador] {
      if (grade) dialogs::Guarded([&] { GravaConfiguracao(*grade, contador, true); });
    });
    QAction *a = fPopUpAbrirConf->addAction(QStringLiteral("Abrir \"") + descricao + QLatin1Char('"'));
    a->setToolTip(QString::number(contador));
    connect(a, &QAction::triggered, this, [this, grade, contador] {
      if (grade) dialogs::Guarded([&] { RestauraConfiguracao(*grade, contador); });
    });
  }
}

void TcxDBGridPanelZyn::GravaConfiguracao(TcxDBGridZyn &grade, int contador, bool somenteUpdate) {
  // Contador is set before the call, to the row's number from a menu item or to 0 from the plain
  // save button. BtnDefaultClick uses the same field to place its dialog on a row.
  grade.Contador = contador;
  if (!grade.GravaPadraoGrid(somenteUpdate))
    dialogs::Current().Error(Texto("Não foi possível gravar a configuração!", "¡No fue posible grabar la configuración!"));
}

void TcxDBGridPanelZyn::RestauraConfiguracao(TcxDBGridZyn &grade, int contador) {
  grade.Contador = contador;
  if (!grade.RestauraPadraoGrid())
    dialogs::Current().Error(
        Texto("Não foi possível restaurar a configuração!", "¡No fue posible restaurar la configuración!"));
}

void TcxDBGridPanelZyn::BtnSalvarConfClick() {
  if (VerificaGrade()) GravaConfiguracao(*fcxDBGrid, 0, false);
}

void TcxDBGridPanelZyn::BtnRestaurarConfClick() {
  if (VerificaGrade()) RestauraConfiguracao(*fcxDBGrid, 0);
}

void TcxDBGridPanelZyn::BtnDefaultClick() {
  if (!VerificaGrade()) return;
  // Read again because VerificaConexao decides by it and the global value may have changed since
  // the panel was created.
  Tecnologia = UVariaveis::Variaveis().Tecnologia;
  if (!VerificaConexao()) {
    dialogs::Current().Error(Texto("Conexão não associada à grade!", "¡Conxexión no asociada a la grada!"));
    return;
  }
  TfrmMntcxDBGridConfiguracao form(fcxDBGrid, this);
  form.AbreConfiguracoes();
  // With no saved layout yet, the grid's current one is saved as the first, and the rows are read
  // again to bring it in.
  if (form.cdsConfiguracao.IsEmpty()) {
    BtnSalvarConfClick();
    form.AbreConfiguracoes();
  }
  // Placed after any second opening, which reads the rows anew, so that the dialog starts on the
  // layout the grid has in Contador.
  form.cdsConfiguracao.Locate(QStringLiteral("CONTADOR"), fcxDBGrid->Contador);
  Ambiente().ExecutaModal(form);
  form.cdsConfiguracao.Close();
  // The dialog can add, rename or delete layouts, so the right-click menus are built again from
  // what is stored now.
  MontaMenusConfiguracao();
}

// --- export buttons -----------------------------------------------------------------------------

void TcxDBGridPanelZyn::BtnExcelClick() {
  // With this option on, the click offers the two exports in a menu; otherwise the standard one
  // starts at once.
  if (ExpExcelRegistroUnico) {
    Ambiente().MostraMenu(*fPopExportaExcel, QCursor::pos());
    return;
  }
  ExportaExcel();
}

void TcxDBGridPanelZyn::BtnHTMLClick() { ExportaHTML(); }

void TcxDBGridPanelZyn::BtnImprimirClick() {
  // Tested before the branch below, so it covers the menu given by SetPopUpImprimir as well as the
  // panel's own printing.
  if (!PossuiPermissao(340)) {
    dialogs::Current().Error(SemPermissao(340));
    return;
  }
  if (fPopUpImprimir) Ambiente().MostraMenu(*fPopUpImprimir, QCursor::pos());
  else Imprimir();
}

}  // namespace cxDBGridPanelZyn
