// Grid, chart, spreadsheet and dialog routines of the general functions module: a user's saved
// grid layouts and the publishing of a saved query, the grid's spreadsheet export, chart series
// and the sorted column, the cell list of spreadsheet reports, small modal forms built at run
// time, the sign of an account value and the grayed data-aware check boxes of a form.

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>
#include <tuple>

#include "common/UVariaveis.h"
#include "common/export/Exportacao.h"
#include "common/zynutils/Numeros.h"
#include "components/controles/CheckListBox.h"
#include "components/controles/DBCheckBox.h"
#include "components/controles/DataSource.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/GraficoZyn.h"
#include "components/painel/TabelaGrade.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/layoutsgrade/LayoutsGrade.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Transaction.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/Exceptions.h"

using udmGeral::Executa;
using UConsultaValor::PrimeiroValor;

namespace {

// Saving and restoring both build their key here, so a layout is found again only under the same
// user, unit text and view name. Renaming a view cuts it off from the layouts already stored.
LayoutsGrade::TChave ChaveGrade(int Usuario, const QString &Unit, const cxDBGridZyn::TcxDBGridZyn &View) {
  return LayoutsGrade::TChave(Usuario, Unit, View.NomeView);
}

// Uses the window's current width and height, so callers fix the size first. A 500 x 400 window on
// a 1920 x 1080 screen goes to 710, 340; with no primary screen it stays where it is.
void Centraliza(QWidget &Janela) {
  if (const QScreen *tela = QGuiApplication::primaryScreen()) {
    const QRect r = tela->geometry();
    Janela.move(r.width() / 2 - Janela.width() / 2, r.height() / 2 - Janela.height() / 2);
  }
}

}  // namespace

// --- saved layouts and queries (server) --------------------------------------------------------

void TdmFuncoesGeraisServer::RestauraPadraoGrid(int pUsuario, const QString &pUnit, cxDBGridZyn::TcxDBGridZyn &pView,
                                                int pContador) {
  const LayoutsGrade::TLayoutsGrade layouts(Conexao(), UVariaveis::Variaveis().Tecnologia);
  // Restoring gives up silently here and the view keeps its present look, whereas GravaPadraoGrid
  // raises an exception in the same situation.
  if (!layouts.Local()) return;
  if (const auto valor = layouts.LeConfiguracao(ChaveGrade(pUsuario, pUnit, pView), pContador)) {
    // A layout the grid cannot read (written by another program) leaves the view as it is.
    if (!pView.AplicaLayout(*valor)) return;
    // Takes the same stored value as the layout, because GravaPadraoGrid appends the auxiliary
    // text to the layout bytes. It runs only once the layout has been accepted, so a view never
    // gets the auxiliary part alone.
    pView.AplicaConfiguracaoAuxiliar(*valor);
  }
}

void TdmFuncoesGeraisServer::GravaPadraoGrid(int pUsuario, const QString &pUnit, cxDBGridZyn::TcxDBGridZyn &pView,
                                             int iLcPContador, const QString &sLcPDesConfiguracao) {
  // A title that is empty or only blanks gets the default one; any other is stored as given, with
  // its outer blanks.
  const QString descricao =
      sLcPDesConfiguracao.trimmed().isEmpty() ? QStringLiteral("CONFIGURAÇÃO PADRÃO") : sLcPDesConfiguracao;
  const LayoutsGrade::TLayoutsGrade layouts(Conexao(), UVariaveis::Variaveis().Tecnologia);
  if (!layouts.Local()) throw runtime::Exception(QStringLiteral("Configurações da grade não disponíveis"));
  // The value is the layout followed by the auxiliary settings in Windows-1252. RestauraPadraoGrid
  // hands the whole value to both readers, so a change of order or encoding here must be matched
  // in both.
  layouts.GravaConfiguracao(ChaveGrade(pUsuario, pUnit, pView), iLcPContador,
                            pView.LayoutAtual() + encoding::ToWindows1252(pView.StringConfigAuxiliar()), descricao);
}

// Copies one saved query of the current user to every checked login, as all or nothing. The result
// is true also when no login is checked; any standard exception rolls the copies back and comes
// out as false, without its message.
bool TdmFuncoesGeraisServer::PlublicaConsultaCxGrid(const Controles::TCheckListBox &LstUsuarios,
                                                    const QString &pFormulario, int PConsultaSalvar) {
  const TAplicacao &apl = ContextoAplicacao();
  try {
    // Inside a transaction the caller left open, the users published before a refused one must not
    // keep their copy when the caller commits: the whole publication goes back together.
    data::InTransactionWhole(*Conexao(), [&] {
      for (int i = 0; i < LstUsuarios.count(); ++i) {
        if (!LstUsuarios.Checked(i)) continue;
        // The item's text is used as the login, so the list must show logins and not full names.
        const QVariant usuario = PrimeiroValor(sdsAux, QStringLiteral("select USUARIO from GER_USUARIO where LOGIN = :L"),
                                               {{"L", LstUsuarios.item(i)->text()}});
        if (!usuario.isValid() || usuario.isNull())
          throw runtime::Exception(QStringLiteral("Usuário %1 não encontrado").arg(LstUsuarios.item(i)->text()));
        const QVariant maior =
            PrimeiroValor(sdsAux,
                          QStringLiteral("select max(CONTADOR) from GER_DEFAULT where EMPRESA = :E and REVENDA = :R "
                                         "and USUARIO = :U and FORMULARIO = :F"),
                          {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"U", usuario.toInt()}, {"F", pFormulario}});
        // The copy takes the number after the user's highest for this form, so existing queries
        // are not overwritten: a highest of 4 gives 5. With no rows max() is null, which counts as
        // 0 and gives 1.
        const qint64 contador = (maior.isNull() ? 0 : maior.toLongLong()) + 1;
        // The source row is read again for each user because sdsAux also serves the lookups above
        // and the insert below, so it can't stay open across the loop. A current user who is
        // checked too gets a second copy under the next number.
        data::ClientDataSet &origem =
            udmGeral::Abre(sdsAux,
                           QStringLiteral("select CONFIGURACAO, TITULO from GER_DEFAULT where EMPRESA = :E and "
                                          "REVENDA = :R and USUARIO = :U and FORMULARIO = :F and CONTADOR = :C"),
                           {{"E", apl.Empresa()},
                            {"R", apl.Revenda()},
                            {"U", apl.Usuario()},
                            {"F", pFormulario},
                            {"C", PConsultaSalvar}});
        // A query the user does not have would reach the others as a blank one, without title.
        if (origem.Eof())
          throw runtime::Exception(QStringLiteral("Consulta %1 não encontrada").arg(PConsultaSalvar));
        // Both values are taken out before sdsAux is closed and reused for the insert; after that
        // the source row can no longer be read.
        const QVariant configuracao = origem.FieldByName(QStringLiteral("CONFIGURACAO")).Value();
        const QVariant titulo = origem.FieldByName(QStringLiteral("TITULO")).Value();
        sdsAux.Close();
        Executa(sdsAux,
                QStringLiteral("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, "
                               "CONFIGURACAO, TITULO) values (:E, :R, :F, :U, :C, :CFG, :T)"),
                {{"E", apl.Empresa()},
                 {"R", apl.Revenda()},
                 {"F", pFormulario},
                 {"U", usuario.toInt()},
                 {"C", QVariant(contador), data::FieldType::LargeInt},
                 {"CFG", configuracao, data::FieldType::Blob},
                 {"T", titulo, data::FieldType::String}});
      }
    });
    return true;
  } catch (const std::exception &) {
    // The exception may come while the source query is still open, as when it returns no row, so
    // the shared dataset is closed before leaving.
    sdsAux.Close();
    return false;
  }
}

// --- spreadsheet export, charts, sorted column ----------------------------------------------------

QString TdmFuncoesGerais::ExportaGridExcel(const QString &pArquivo, cxDBGridZyn::TcxDBGridZyn &pView,
                                           bool pAbreAuto) {
  const QFileInfo info(pArquivo);
  // An xlsx suffix in any letter case keeps the path unchanged. Otherwise only the last suffix is
  // replaced: /tmp/vendas.xls becomes /tmp/vendas.xlsx and /tmp/a.b.xls becomes /tmp/a.b.xlsx. The
  // caller must use the returned path, which can differ from the one passed in.
  const QString arquivo = info.suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0
                              ? pArquivo
                              : info.path() + u'/' + info.completeBaseName() + QStringLiteral(".xlsx");
  Exportacao::GravaXLSX(cxDBGridPanelZyn::TabelaGrade(pView), arquivo);
  if (QFileInfo::exists(arquivo) && pAbreAuto) {
    if (!udmGeral::dmGeral) throw runtime::Exception(QStringLiteral("Módulo geral não criado"));
    // The permission governs only the opening. Without it the file has still been written and its
    // path is returned as usual.
    if (udmGeral::dmGeral->PermissaoFuncao(ContextoAplicacao().Usuario(), 269))
      os::CurrentLauncher().Start(QStringLiteral("xdg-open"), {arquivo});
  }
  return arquivo;
}

// Shows the series at this position if its name contains the given text, case sensitive, and hides
// it otherwise. A position outside the list is ignored.
void TdmFuncoesGerais::TipoGrafico(const QString &pTipo, int pContador, GraficoZyn::TcxGridDBChartView &pView) {
  const QStringList series = pView.NomesSeries();
  if (pContador < 0 || pContador >= series.size()) return;
  pView.SetSerieVisivel(series[pContador], series[pContador].contains(pTipo));
}

void TdmFuncoesGerais::ConfiguraGrafico(GraficoZyn::TcxGridDBChartView &pLevel, int pItem) {
  pLevel.TrazParaFrente();
  static const QString tipos[] = {QStringLiteral("_VLR"), QStringLiteral("_QTD"), QStringLiteral("_PER")};
  const QStringList series = pLevel.NomesSeries();
  for (int i = 0; i < series.size(); ++i) {
    // Items 0 to 2 pick a marker and leave visible only the series whose name contains it: item 0
    // shows VENDAS_VLR and hides VENDAS_QTD. Item 3 shows all series; any other value only brings
    // the chart to the front.
    if (pItem >= 0 && pItem <= 2) TipoGrafico(tipos[pItem], i, pLevel);
    else if (pItem == 3) pLevel.SetSerieVisivel(series[i], true);
  }
}

void TdmFuncoesGerais::AgrupaExpandeGrid(const QObject *pBotao, cxDBGridZyn::TcxDBGridZyn &pView) {
  if (!pBotao) return;
  // The button's object name selects the action, so renaming either button in the form disables it
  // without an error.
  const QString nome = pBotao->objectName();
  if (nome == u"spdExpande") pView.Visao()->ExpandeTudo(true);
  else if (nome == u"spdAgrupa") pView.Visao()->ExpandeTudo(false);
}

// Returns the field of the sorted column, with "A" or "D" for the direction. When the result is
// empty, both output parameters keep what the caller had in them.
QString TdmFuncoesGerais::RetornarIndiceCxGridZyn(QString &AscDesc, bool &IndiceDefault,
                                                 const cxDBGridZyn::TcxDBGridZyn &Grade) {
  // The grid sorts by one column at a time: the one its header marks.
  const QHeaderView *h = Grade.horizontalHeader();
  if (!h->isSortIndicatorShown() || h->sortIndicatorSection() < 0) return {};
  const QString campo = Grade.Modelo()->NomeCampo(h->sortIndicatorSection());
  if (campo.isEmpty()) return {};
  AscDesc = h->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral("A") : QStringLiteral("D");
  // This is only ever set to true here, so the caller has to start it as false to tell the two
  // outcomes apart.
  IndiceDefault = true;
  return campo;
}

// --- cell list of spreadsheet reports -------------------------------------------------------------

void TdmFuncoesGerais::CriaDatasetPlanilhaExcel() {
  // Each call starts an empty cell list: the previous rows, fields and indexes are dropped. It
  // must run before the first GravaDatasetPlanilhaExcel of a report.
  data::ClientDataSet &c = cdsPlanilhaExcel;
  if (c.Active()) c.Close();
  c.FieldDefs().Clear();
  // The order of these fields is a contract with GravaDatasetPlanilhaExcel, which passes its
  // values by position. The size matters for the text fields; the others carry 0.
  for (const auto &[nome, tipo, tamanho] : std::initializer_list<std::tuple<const char *, data::FieldType, int>>{
           {"WORKSHEET", data::FieldType::String, 100},
           {"CELULA", data::FieldType::String, 10},
           {"VALOR", data::FieldType::String, 500},
           {"ALINHAMENTO", data::FieldType::String, 3},
           {"COR", data::FieldType::Integer, 0},
           {"NEGRITO", data::FieldType::Boolean, 0},
           {"NOME_FONTE", data::FieldType::String, 50},
           {"TAMANHO_FONTE", data::FieldType::Integer, 0},
           {"COR_FONTE", data::FieldType::Integer, 0},
           {"BORDA", data::FieldType::Boolean, 0},
           {"MERGE", data::FieldType::Boolean, 0},
           {"VERSAO_PLANILHA", data::FieldType::String, 10}})
    c.FieldDefs().Add(QString::fromLatin1(nome), tipo, tamanho);
  // Indexes left by an earlier call are removed first, since CHAVE is added anew below.
  for (const QString &indice : c.IndexNames()) c.DeleteIndex(indice);
  c.CreateDataSet();
  // The unique key admits one row for each cell of a worksheet, while the same cell may appear in
  // different worksheets. CELULA is text, so A10 sorts before A2.
  c.AddIndex(QStringLiteral("CHAVE"), QStringLiteral("WORKSHEET;CELULA"), data::IxPrimary | data::IxUnique);
  c.SetIndexName(QStringLiteral("CHAVE"));
}

void TdmFuncoesGerais::GravaDatasetPlanilhaExcel(const QString &PWorkSheet, const QString &PCelula,
                                                 const QString &PValor, const QString &PAlinhamento, int PCor,
                                                 bool PNegrito, const QString &PNomeFonte, int PTamanhoFonte,
                                                 int PCorFonte, bool PBorda, bool PMerge,
                                                 const QString &PVersaoPlanilha) {
  // Values go in by position, in the order of the fields defined in CriaDatasetPlanilhaExcel. A
  // new column has to be added at the same place in both.
  cdsPlanilhaExcel.InsertRecord({PWorkSheet, PCelula, PValor, PAlinhamento, PCor, PNegrito, PNomeFonte, PTamanhoFonte,
                                 PCorFonte, PBorda, PMerge, PVersaoPlanilha});
}

// --- modal forms -------------------------------------------------------------------------------------

namespace {
// When a function is supplied it runs in place of the dialog's own event loop, and its return
// value counts as the dialog result, so InputComboBox takes it as the user's answer. The parameter
// hides udmGeral::Executa within this body.
int Modal(const std::function<int(QWidget &)> &Executa, QDialog &Janela) {
  return Executa ? Executa(Janela) : Janela.exec();
}
}  // namespace

// Borrows an existing panel for a modal window and then gives it back to its former parent at its
// former position, left hidden.
void TdmFuncoesGerais::AbreFormLegenda(const QString &pCaption, QWidget &pPanel) {
  QWidget *paiAnterior = pPanel.parentWidget();
  const QPoint posicaoAnterior = pPanel.pos();
  {
    QDialog janela;
    janela.setObjectName(QStringLiteral("frmLegenda"));
    janela.setWindowTitle(pCaption);
    // Leaves a one-pixel margin on every side, matching the move to 1, 1 below: a 200 x 100 panel
    // gets a 202 x 102 window.
    janela.setFixedSize(pPanel.width() + 2, pPanel.height() + 2);
    Centraliza(janela);
    pPanel.setParent(&janela);
    pPanel.move(1, 1);
    // Changing a widget's parent hides it, so it has to be shown explicitly.
    pPanel.show();
    // Declared after the dialog, the guard runs before the dialog is destroyed, also when an
    // exception leaves the block. Otherwise the dialog would delete the panel as its child and the
    // owner would keep a dangling pointer.
    const auto devolve = qScopeGuard([&] {
      pPanel.hide();
      pPanel.setParent(paiAnterior);
      pPanel.move(posicaoAnterior);
    });
    Modal(ExecutaModal, janela);
  }
}

void TdmFuncoesGerais::MostraGrigFuncoes(const QString &pfFuncoes, const QString &pfCaption) {
  // The list goes into the statement: numbers separated by commas, nothing else.
  static const QRegularExpression lista(QStringLiteral("^\\s*\\d+(\\s*,\\s*\\d+)*\\s*$"));
  // "1, 25,300" passes; an empty text, "1,", "1;2" and "-1" raise the exception. The list is
  // concatenated into the SQL instead of being bound, so this check must stay ahead of the query.
  if (!lista.match(pfFuncoes).hasMatch())
    throw runtime::Exception(QStringLiteral("Lista de funções inválida: [%1]").arg(pfFuncoes));
  // Declared before the dialog, so it is destroyed after the grid that shows it, even when an
  // exception skips the detaching at the end.
  std::unique_ptr<data::ClientDataSet> funcoes;
  udmGeral::Conexao().RetornaDataset(
      funcoes, QStringLiteral("select FUNCAO, DES_FUNCAO from GER_FUNCAO where FUNCAO in (") + pfFuncoes +
                   QStringLiteral(") order by FUNCAO"));
  if (!funcoes) return;
  funcoes->FieldByName(QStringLiteral("FUNCAO")).DisplayLabel = QStringLiteral("Função");
  funcoes->FieldByName(QStringLiteral("DES_FUNCAO")).DisplayLabel = QStringLiteral("Descrição");

  QDialog janela;
  janela.setObjectName(QStringLiteral("frmFuncoes"));
  janela.setWindowTitle(pfCaption);
  auto *grade = new cxDBGridZyn::TcxDBGridZyn(&janela);
  grade->setObjectName(QStringLiteral("grdFuncoes"));
  grade->RestauraConfig = false;
  grade->SetDataSet(funcoes.get());
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->setFocusPolicy(Qt::NoFocus);
  auto *painel = new QFrame(&janela);
  painel->setObjectName(QStringLiteral("pnlBotoes"));
  painel->setFixedHeight(41);
  auto *ok = new QPushButton(QStringLiteral("OK"), painel);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &janela, &QDialog::accept);
  auto *botoes = new QHBoxLayout(painel);
  botoes->addStretch();
  botoes->addWidget(ok);
  botoes->addStretch();
  auto *layout = new QVBoxLayout(&janela);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(grade);
  layout->addWidget(painel);
  // Allows 25 pixels a record plus twice the button panel's height, up to 400. Four records give
  // 100 + 82 = 182; thirteen would give 407 and are held at 400.
  janela.setFixedSize(500, std::min(25 * funcoes->RecordCount() + 2 * painel->height(), 400));
  Centraliza(janela);
  Modal(ExecutaModal, janela);
  // The grid still exists until the function returns, so it lets go of the dataset here, before
  // either is destroyed.
  grade->SetDataSet(nullptr);
}

// Returns true with the chosen text in Selecao only when the dialog is accepted; on any other
// ending Selecao keeps its value. Selecao also supplies the item selected at the start.
bool TdmFuncoesGerais::InputComboBox(const QString &ACaption, const QString &APrompt, const QStringList &Lista,
                                     QString &Selecao) {
  QDialog janela;
  janela.setObjectName(QStringLiteral("frmInputCombo"));
  janela.setWindowTitle(ACaption);
  const QFontMetrics fm(janela.font());
  // Positions are in dialog units, so the form scales with the font: a quarter of the average
  // letter width across, an eighth of the font height down. With an average of 6.5 and a height of
  // 16, dx(8) is 13 and dy(14) is 28.
  const double mediaX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  const auto dx = [&](int unidades) { return int(unidades * mediaX / 4); };
  const auto dy = [&](int unidades) { return unidades * fm.height() / 8; };
  auto *rotulo = new QLabel(APrompt, &janela);
  rotulo->setObjectName(QStringLiteral("lblPrompt"));
  rotulo->setWordWrap(true);
  // The width limit comes before adjustSize, so a long prompt wraps and grows downwards. The combo
  // box, the buttons and the window height are all derived from the resulting label height.
  rotulo->setMaximumWidth(dx(164));
  rotulo->move(dx(8), dy(8));
  rotulo->adjustSize();
  auto *lista = new QComboBox(&janela);
  lista->setObjectName(QStringLiteral("cboLista"));
  lista->addItems(Lista);
  // A text that is not in the list gives -1, which clears the selection that adding items makes.
  // Confirming without a choice then returns true with an empty text.
  lista->setCurrentIndex(int(Lista.indexOf(Selecao)));
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 5
  // pixels. The button row and the window height follow the same rule.
  lista->setGeometry(dx(8), rotulo->geometry().bottom() + 1 + 5, dx(164), lista->sizeHint().height());
  const int topoBotoes = lista->geometry().bottom() + 1 + 15;
  auto *ok = new QPushButton(QStringLiteral("OK"), &janela);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  ok->setGeometry(dx(38), topoBotoes, dx(50), dy(14));
  auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &janela);
  cancelar->setObjectName(QStringLiteral("btnCancelar"));
  // The pair is centred in the 180 units of the window: 38 + 50 + 4 + 50 + 38.
  cancelar->setGeometry(dx(92), topoBotoes, dx(50), dy(14));
  QObject::connect(ok, &QPushButton::clicked, &janela, &QDialog::accept);
  QObject::connect(cancelar, &QPushButton::clicked, &janela, &QDialog::reject);
  janela.setFixedSize(dx(180), ok->geometry().bottom() + 1 + 13);
  Centraliza(janela);
  if (Modal(ExecutaModal, janela) != QDialog::Accepted) return false;
  Selecao = lista->currentText();
  return true;
}

// Opens nothing itself: it keeps the text and turns on the flag for whoever reads them later.
void TdmFuncoesGerais::ApenasConfirmaMultiSelecaoRegistros(const QString &ATextoJanela) {
  FApenasConfirmaMultiSelecaoRegistros = true;
  FTextoJanela = ATextoJanela;
}

// --- account sign, grayed check boxes ---------------------------------------------------------------

double TdmFuncoesGerais::SnapOn_ObtemValorContaNegativa(QObject *Sender, Controles::TDataSource *dtsValor,
                                                        const QString &sLcConta, data::ClientDataSet *cdsValor) {
  try {
    double resultado = 0;
    if (auto *edit = qobject_cast<QLineEdit *>(Sender)) {
      const double v = ZynUtils::TextoParaFloat(edit->text());
      resultado = v > 0 ? -v : v;
    }
    const auto daConta = [&sLcConta](data::ClientDataSet &ds) {
      // An account that is not found gives 0, and that 0 still replaces a value read from the
      // edit. When found, the dataset is left positioned on that account's row.
      if (!ds.Locate(QStringLiteral("CODIGO"), sLcConta)) return 0.0;
      const double v = ds.FieldByName(QStringLiteral("VALOR")).AsFloat();
      return v > 0 ? -v : v;
    };
    // A data source with no dataset attached counts as 0 and does not fall back to the edit's
    // value.
    if (dtsValor) resultado = dtsValor->DataSet ? daConta(*dtsValor->DataSet) : 0;
    if (cdsValor) resultado = daConta(*cdsValor);
    return resultado;
  } catch (const std::exception &) {
    // A failure ends as 0, which the caller can't tell from an account without value.
    return 0;
  }
}

// Gives the fields behind grayed check boxes their unchecked value, so that a record being edited
// does not keep an undetermined one. Posting the record is left to the caller.
void TdmFuncoesGerais::AjustaCampoIndeterminado(QWidget *PForm) {
  if (!PForm) return;
  // The search is recursive, so boxes inside nested panels and tabs are included.
  for (Controles::TDBCheckBox *c : PForm->findChildren<Controles::TDBCheckBox *>()) {
    if (c->checkState() != Qt::PartiallyChecked || !c->DataSource || !c->DataSource->DataSet || c->DataField.isEmpty())
      continue;
    data::ClientDataSet &ds = *c->DataSource->DataSet;
    // Only a record already being edited or inserted is touched; a dataset that is merely browsing
    // is not put into edit mode.
    if (ds.State() != data::DataSetState::Edit && ds.State() != data::DataSetState::Insert) continue;
    // The value goes to the field and not to the box, in the form the box itself defines for
    // unchecked, which may differ from one box to another.
    ds.FieldByName(c->DataField).SetAsString(c->ValueUnchecked);
  }
}
