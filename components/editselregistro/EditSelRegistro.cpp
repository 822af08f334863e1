/*
 * Drives a key edit, a search button and a description label over an in-memory copy of a query's
 * rows. Focus, typing and clicks reach the handlers through Guarded; entering, typing and the
 * button first run OnBeforeFind and then Carrega, which queries only when the statement changed or
 * the data is not marked as loaded. From there fcdsAux answers the lookups, by moving its cursor
 * to the row of the key. Typing updates just the label, while leaving the edit settles the key,
 * the stored description and OnAfterFind. A key picked in the search window goes through that same
 * leaving step.
 */
#include "components/editselregistro/EditSelRegistro.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include "common/QuorUtilsComponentes.h"
#include "common/UVariaveis.h"
#include "components/pesquisaregistro/FiltroInativo.h"
#include "components/pesquisaregistro/FindRegistro.h"
#include "components/selregistro/SelRegistro.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Strings.h"
#include "platform/data/ExactValue.h"

using runtime::Trim;

namespace EditSelRegistro {

namespace {

const QString kRemoto = QStringLiteral("Acesso remoto (DATASNAP) indisponível nesta instalação.");

// Commas and dots are dropped before the digit test, so "1.234,5" passes as 12345, while "-5",
// "12a" and a lone comma do not.
bool ChaveNumerica(const QString &Texto) {
  QString t = Trim(Texto);
  t.remove(u',').remove(u'.');
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QIcon IconeBusca() {
  // A magnifying glass drawn once, in place of the bitmap resource of the button.
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(Qt::black, 2));
  g.drawEllipse(QRectF(2, 2, 8, 8));
  g.drawLine(QPointF(9, 9), QPointF(14, 14));
  return QIcon(p);
}

}  // namespace

TEditSelRegistro::TEditSelRegistro(QWidget *parent) : QWidget(parent) {
  resize(299, 23);
  fEditCampo = new QLineEdit(this);
  fEditCampo->setObjectName(QStringLiteral("fEditCampo"));
  fEditCampo->setGeometry(1, 0, fEditWidth, 22);
  fButton = new QToolButton(this);
  fButton->setObjectName(QStringLiteral("fButton"));
  fButton->setGeometry(45, 0, 23, 22);
  fButton->setIcon(IconeBusca());
  fLabelTexto = new QLabel(this);
  fLabelTexto->setObjectName(QStringLiteral("fLabelTexto"));
  fLabelTexto->setGeometry(70, 0, 217, 22);
  fLabelTexto->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  fLabelTexto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fCaptionFont = font();
  setFocusProxy(fEditCampo);
  if (const QString t = UVariaveis::Variaveis().Tecnologia; !t.isEmpty()) Tecnologia = t;

  fEditCampo->installEventFilter(this);
  connect(fEditCampo, &QLineEdit::textChanged, this, [this] { dialogs::Guarded([this] { EditChange(); }); });
  connect(fButton, &QToolButton::clicked, this, [this] { dialogs::Guarded([this] { ButtonClick(); }); });
}

TEditSelRegistro::~TEditSelRegistro() = default;

bool TEditSelRegistro::eventFilter(QObject *watched, QEvent *event) {
  if (watched == fEditCampo) {
    if (event->type() == QEvent::FocusIn) {
      dialogs::Guarded([this] { EditEnter(); });
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving is going to another control. Another window coming to the front (the user
      // switching programs, a message box, the search window) is not leaving: checking the key
      // then showed "Registro não encontrado!" and emptied what was being typed.
      const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
      if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
        dialogs::Guarded([this] { EditExit(); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TEditSelRegistro::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  fLabelTexto->resize(width() - fLabelTexto->x(), fLabelTexto->height());
}

void TEditSelRegistro::SetCampoChave(const QString &v) { fCampoChave = QuorUtilsComponentes::RemoveAcentos(v); }

void TEditSelRegistro::SetEditWidth(int w) {
  // The old width is read before the resize, and the label gives up what the edit gains, so its
  // right edge stays put. From 42 to 60 the button goes from x 45 to 63, and the label from x 70,
  // width 217 to x 88, width 199.
  const int e = fEditCampo->width();
  fButton->move(fButton->x() + w - e, fButton->y());
  fLabelTexto->setGeometry(fLabelTexto->x() + w - e, fLabelTexto->y(), fLabelTexto->width() + e - w,
                           fLabelTexto->height());
  fEditCampo->resize(w, fEditCampo->height());
  fEditWidth = w;
}

void TEditSelRegistro::SetEditMaxLength(int n) {
  fEditMaxLength = n;
  fEditCampo->setMaxLength(n > 0 ? n : 32767);
}

void TEditSelRegistro::SetLabelVisible(bool v) {
  fLabelVisible = v;
  fLabelTexto->setVisible(v);
}

void TEditSelRegistro::SetLabelFont(const QFont &f) {
  fCaptionFont = f;
  fLabelTexto->setFont(f);
}

void TEditSelRegistro::SetEnabled(bool v) {
  if (v == fEnable) return;
  fEnable = v;
  fEditCampo->setEnabled(v);
  fButton->setEnabled(v);
}

void TEditSelRegistro::Open() {
  // Dropped first so that a repeated Open does not stack handlers, and so that turning
  // SomenteMaiusculas off takes effect at the next Open.
  disconnect(fEditCampo, &QLineEdit::textEdited, this, nullptr);
  if (SomenteMaiusculas)
    connect(fEditCampo, &QLineEdit::textEdited, this, [this](const QString &t) {
      if (t == t.toUpper()) return;
      const int caret = fEditCampo->cursorPosition();
      // setText emits no textEdited, so this handler is not entered again, but it moves the caret
      // to the end, which is why the position is put back.
      fEditCampo->setText(t.toUpper());
      fEditCampo->setCursorPosition(caret);
    });
}

void TEditSelRegistro::Close() {
  // With fOpen false the next Carrega queries again even if CommandText is unchanged.
  fOpen = false;
  fcdsAux.Close();
}

void TEditSelRegistro::CopiaPropriedades(const TEditSelRegistro &pOrigem) {
  if (pOrigem.CommandText.isEmpty()) return;
  Connection = pOrigem.Connection;
  FieldIndex = pOrigem.FieldIndex;
  FieldLabel = pOrigem.FieldLabel;
  Columns.Clear();
  for (int i = 0; i < pOrigem.Columns.Count(); ++i)
    Columns.Add(pOrigem.Columns[i].Titulo, pOrigem.Columns[i].Tamanho, pOrigem.Columns[i].CampoChave);
  CommandText = pOrigem.CommandText;
  Open();
}

void TEditSelRegistro::AtualizaLabel() {
  fLabelTexto->resize(fLabelTexto->width(), 21);
  fLabelTexto->setVisible(fLabelVisible);
  fLabelTexto->setFont(fCaptionFont);
}

void TEditSelRegistro::MostraDescricao(const QString &Texto) {
  fLabelTexto->setText(Texto);
  fCaptionTexto = Texto;
}

bool TEditSelRegistro::Condicoes() const {
  return !Trim(fEditCampo->text()).isEmpty() && !Trim(FieldIndex).isEmpty() && !Trim(FieldLabel).isEmpty() &&
         !Trim(CommandText).isEmpty() && fOpen;
}

bool TEditSelRegistro::Localiza(const QString &Chave) {
  // Leaves the cursor on the row found, and callers read FieldLabel from fcdsAux straight after;
  // nothing may move it in between.
  return fcdsAux.Active() && fcdsAux.Locate(FieldIndex, Chave);
}

// --- the inactive-record filter, with the screen kind remembered for the process ----------

bool TEditSelRegistro::TemLinha(const QString &sql) {
  if (Tecnologia == u"DATASNAP") throw data::DataError(kRemoto);
  if (!Connection) throw data::DataError(QStringLiteral("Conexão não atribuída."));
  auto st = Connection->Prepare(sql, false);
  st->Execute();
  const bool tem = st->Fetch();
  if (tem) st->CloseCursor();
  return tem;
}

bool TEditSelRegistro::VerificaTipoTelaManutencao() {
  UVariaveis::TVariaveis &v = UVariaveis::Variaveis();
  const int menu = FindRegistro::MenuAtual();
  // A single answer is kept, in the shared Variaveis: that of the last menu checked. A different
  // menu asks the database again and replaces it.
  if (menu == v.ChaveVerificada) return v.ResultadoVerificado;
  if (Tecnologia == u"DATASNAP") throw data::DataError(kRemoto);
  if (!Connection) throw data::DataError(QStringLiteral("Conexão não atribuída."));
  auto st = Connection->Prepare(FindRegistro::SQLTipoTela(menu), false);
  st->Execute();
  bool manutencao = false;
  if (st->Fetch()) {
    manutencao = st->GetValue(0).toString() == u"M";
    st->CloseCursor();
  }
  // Remembered only once answered: a query that failed would otherwise leave the menu without
  // its filter for the rest of the process.
  v.ChaveVerificada = menu;
  v.ResultadoVerificado = manutencao;
  return manutencao;
}

QString TEditSelRegistro::VerificaColunaInativo(const QString &pCommandText) {
  if (!VerificaTipoTelaManutencao()) return pCommandText;
  if (BancoDados.isEmpty()) BancoDados = UVariaveis::Variaveis().BancoDados;
  // The callback runs a query for the table name it is given; an empty statement counts as no,
  // without touching the connection.
  return FindRegistro::IncluiCondicaoInativo(
      pCommandText,
      [this](const QString &tabela) {
        const QString sql = FindRegistro::SQLColunaInativo(BancoDados, tabela);
        return !sql.isEmpty() && TemLinha(sql);
      },
      FindRegistro::OpcoesEditSelRegistro);
}

// --- loading and the edit's events ----------------------------------------------------------

void TEditSelRegistro::Carrega() {
  if (CommandText.isEmpty()) return;
  if (fOpen && CommandText == fCommandTextAnt) return;
  fCommandTextAnt = CommandText;
  // Also on failure: the same statement is not tried again. The rows of the previous statement go
  // first, so a load that fails leaves none behind to answer for the new one.
  const auto carregado = qScopeGuard([this] { fOpen = true; });
  fcdsAux.Close();
  if (Tecnologia.isEmpty()) Tecnologia = UVariaveis::Variaveis().Tecnologia;
  if (Tecnologia == u"DATASNAP") throw data::DataError(kRemoto);
  if (!Connection) throw data::DataError(QStringLiteral("Conexão não atribuída."));

  auto st = Connection->Prepare(VerificaColunaInativo(CommandText), false);
  st->Execute();
  // Read into a temporary first: if fetching throws, fcdsAux stays closed rather than half filled.
  data::ClientDataSet temporario;
  temporario.LoadFromStatement(*st);
  fcdsAux.CopyDataFrom(temporario);
  fChaveTipoString = data::IsTextType(fcdsAux.FieldByName(FieldIndex).DataType());
  // Condicoes would not do here: on a first load fOpen is still false until the guard runs at the
  // return.
  if (!Trim(fEditCampo->text()).isEmpty() && !Trim(FieldIndex).isEmpty() && !Trim(FieldLabel).isEmpty() &&
      Localiza(fEditCampo->text()))
    MostraDescricao(fcdsAux.FieldByName(FieldLabel).AsString());
}

void TEditSelRegistro::EditEnter() {
  // Runs before Carrega so that the handler can still change CommandText or the fields for this
  // load.
  if (OnBeforeFind) OnBeforeFind(*this);
  Carrega();
}

void TEditSelRegistro::EditChange() {
  if (OnBeforeFind) OnBeforeFind(*this);
  Carrega();
  AtualizaLabel();
  if (!Condicoes()) {
    fLabelTexto->clear();
    AtualizaLabel();
    return;
  }
  const QString t = fEditCampo->text();
  if (!fChaveTipoString && !ChaveNumerica(t)) {
    // Cut from the end until what is left reads as a number; each cut comes back here.
    fTextEdit = t.chopped(1);
    // setText runs this method again before it returns: "12ab" becomes "12a", then "12", which the
    // innermost call looks up, so the outer calls just return. An emptied edit ends the chain at
    // Condicoes.
    fEditCampo->setText(fTextEdit);
    return;
  }
  // Only the label is written for an accepted key. fTextEdit and fCaptionTexto, and so Text() and
  // LabelCaption(), wait for EditExit to store the new values.
  fLabelTexto->setText(Localiza(t) ? fcdsAux.FieldByName(FieldLabel).AsString() : QString());
  AtualizaLabel();
}

void TEditSelRegistro::EditExit() {
  AtualizaLabel();
  if (Condicoes()) {
    fTextEdit = fEditCampo->text();
    if (Localiza(fTextEdit)) {
      MostraDescricao(fcdsAux.FieldByName(FieldLabel).AsString());
      // Called after the key and its description are stored, so the handler can read both from the
      // control.
      if (OnAfterFind) OnAfterFind(*this);
    } else if (LiberaInvalidos) {
      MostraDescricao({});
    } else {
      MostraDescricao({});
      dialogs::Current().ShowMessage({dialogs::Kind::Error, MensagemInvalido, dialogs::Button::Ok});
      fEditCampo->clear();
      fTextEdit.clear();
      // Deferred to the event loop, since focus is still moving away while this runs; with the
      // edit as context the call is dropped if the edit is destroyed first.
      if (fEditCampo->isEnabled()) QTimer::singleShot(0, fEditCampo, [e = fEditCampo] { e->setFocus(); });
    }
  } else {
    MostraDescricao({});
    fTextEdit.clear();
  }
  AtualizaLabel();
}

void TEditSelRegistro::SetText(const QString &Value) {
  AtualizaLabel();
  fTextEdit = Value;
  // When the text differs, textChanged runs EditChange inside this call, and that may load the
  // rows, so the lookup below can already use them.
  fEditCampo->setText(Value);
  // Blanked first so that a key that is not found does not keep the description of the one before.
  MostraDescricao({});
  if (Condicoes() && Localiza(Value)) MostraDescricao(fcdsAux.FieldByName(FieldLabel).AsString());
  AtualizaLabel();
}

void TEditSelRegistro::ButtonClick() {
  if (OnBeforeFind) OnBeforeFind(*this);
  Carrega();
  AtualizaLabel();
  if (fOpen && Busca()) {
    // The key itself, not Selecionados stripped of its quotes: a key such as D'AGUA keeps its
    // apostrophe and is found on leaving.
    fEditCampo->setText(fChaveEscolhida);
    // Called directly so that a picked key gets the same check, description and OnAfterFind as a
    // typed one.
    EditExit();
  }
}

bool TEditSelRegistro::Busca() {
  FindRegistro::TfrmFindRegistro frm(this);
  frm.setWindowTitle(Caption);
  frm.SelecaoMultipla = false;
  frm.Tecnologia = Tecnologia.isEmpty() ? QStringLiteral("CLIENTSERVER") : Tecnologia;
  frm.BancoDados = BancoDados;
  frm.ConexaoBusca = Connection;
  fcdsAux.First();

  // Worked out anew for each search, replacing what SetCampoChave set before: the first column
  // marked as key wins. Its title without accents then serves as a field name of lista, so it must
  // match one.
  fCampoChave.clear();
  for (int i = 0; i < Columns.Count(); ++i)
    if (Columns[i].CampoChave) {
      SetCampoChave(Columns[i].Titulo);
      break;
    }
  frm.MontaColunas(Columns, fcdsAux);
  const int nCampos = fcdsAux.FieldCount();
  data::ClientDataSet &lista = frm.cdsConsRegistro;
  lista.SetLogChanges(false);
  lista.DisableControls();
  for (fcdsAux.First(); !fcdsAux.Eof(); fcdsAux.Next()) {
    lista.Append();
    // Fields are matched by position, so MontaColunas has to give lista at least the fields of
    // fcdsAux, in the same order.
    for (int i = 0; i < nCampos; ++i) data::CopyValue(lista.Fields(i), fcdsAux.Fields(i));
    lista.Post();
  }
  lista.EnableControls();
  lista.SetIndexFieldNames(fCampoChave);
  lista.First();
  if (!fEditCampo->text().isEmpty() && !fCampoChave.isEmpty()) lista.Locate(fCampoChave, fEditCampo->text());

  bool resultado = false;
  if (frm.exec() == QDialog::Accepted) {
    const QString chave = lista.FieldByName(fCampoChave).AsString();
    fChaveEscolhida = chave;
    DescSelecionados.clear();
    Selecionados = SelRegistro::AgrupaSelecionados({chave}, QStringLiteral(","), fChaveTipoString, QStringLiteral(";"));
    resultado = true;
  }
  frm.FinalizaSelecao();
  return resultado;
}

}  // namespace EditSelRegistro
