/*
 * Turns the state of a form's controls into text and back, and packs such texts into one string of
 * keyed entries. ComponentesDoForm finds the named objects of a form and ClasseDe says what kind
 * of control one is. Valor then reads its text and Entrada wraps it for storing; on the way back
 * ProcuraValor finds the entry by key and DefineValor puts the text into the control. Lists with
 * check marks go item by item through their own functions. Nothing is kept between calls, so the
 * caller carries the class from ClasseDe to Valor and DefineValor.
 */
#include "components/valorescontroles/ValoresControles.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

#include "components/campodata/DatePicker.h"
#include "components/controles/CheckListBox.h"
#include "components/controles/DataSource.h"
#include "components/controles/LookupCombo.h"
#include "components/controles/RadioGroup.h"
#include "components/editselregistro/EditSelRegistro.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/gradeselecao/DBGridZyn.h"
#include "components/mesano/MAEdit.h"
#include "components/quadro/Frame.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"

namespace ValoresControles {

namespace {

// Matches derived classes too and gives null for null. A dynamic_cast also works for classes
// without Q_OBJECT, such as Frame::TFrame, which qobject_cast cannot tell apart.
template <class T>
T *Como(QObject *c) {
  return dynamic_cast<T *>(c);
}
template <class T>
const T *Como(const QObject *c) {
  return dynamic_cast<const T *>(c);
}

// Qt gives names starting with qt_ to parts it creates inside its own widgets.
bool Interno(const QObject *c) { return c->objectName().startsWith(QLatin1String("qt_")); }

const QString kCRLF = QStringLiteral("\r\n");

}  // namespace

TClasse ClasseDe(const QObject *c) {
  if (!c) return TClasse::Nenhuma;
  // The most derived first: the month edit is a combo box, the group of choices a group box.
  if (Como<MAEdit::TCustomMesAnoEdit>(c)) return TClasse::MesAnoEdit;
  if (Como<DatePicker::TDatePicker>(c)) return TClasse::DatePicker;
  if (Como<EditSelRegistro::TEditSelRegistro>(c)) return TClasse::EditSelRegistro;
  if (Como<Controles::TRadioGroup>(c)) return TClasse::RadioGroup;
  if (Como<Controles::TDBLookupComboBox>(c)) return TClasse::LookupComboBox;
  // An editable combo box may hold text that is not among its items, so it is stored by text; a
  // fixed one is stored by index.
  if (auto *cb = Como<QComboBox>(c)) return cb->isEditable() ? TClasse::cxComboBox : TClasse::ComboBox;
  if (Como<QLineEdit>(c)) return TClasse::Edit;
  if (Como<QPlainTextEdit>(c)) return TClasse::Memo;
  if (Como<QCheckBox>(c)) return TClasse::CheckBox;
  if (Como<QRadioButton>(c)) return TClasse::RadioButton;
  if (Como<QSpinBox>(c)) return TClasse::SpinEdit;
  if (Como<Controles::TCheckListBox>(c)) return TClasse::CheckListBox;
  // A plain list counts as a check list when its first item carries a check state. An empty one is
  // a ListBox, so the class can change once items are added.
  if (auto *l = Como<QListWidget>(c))
    return l->count() > 0 && l->item(0)->data(Qt::CheckStateRole).isValid() ? TClasse::CheckListBox
                                                                             : TClasse::ListBox;
  return TClasse::Nenhuma;
}

// Accepts a data source as well as the two grids; null means the object is none of them.
data::ClientDataSet *DataSetDaGrade(const QObject *c) {
  if (auto *g = Como<DBGridZyn::TDBGridZyn>(c)) return g->DataSet();
  if (auto *g = Como<cxDBGridZyn::TcxDBGridZyn>(c)) return g->DataSet();
  if (auto *f = Como<Controles::TDataSource>(c)) return f->DataSet;
  return nullptr;
}

bool EhGrade(const QObject *c) { return Como<DBGridZyn::TDBGridZyn>(c) || Como<cxDBGridZyn::TcxDBGridZyn>(c); }
bool EhFonteDados(const QObject *c) { return Como<Controles::TDataSource>(c) != nullptr; }

namespace {

// A ";" that would close its entry too early (one followed by ";" or ending the value) goes with
// an ESC before it, and so does an ESC itself. Every other value is written as it always was, so
// screens stored before read the same and other readers of the archive see the same text.
const QChar kEscape(0x1B);

// The value "a;b" stays as it is, "a;" gets an ESC before its last character, and in "a;;b" only
// the first ";" gets one.
QString Escapa(const QString &Valor) {
  if (!Valor.contains(u';') && !Valor.contains(kEscape)) return Valor;
  QString r;
  r.reserve(Valor.size() + 4);
  for (qsizetype i = 0; i < Valor.size(); ++i) {
    const QChar c = Valor.at(i);
    if (c == kEscape || (c == u';' && (i + 1 == Valor.size() || Valor.at(i + 1) == u';'))) r += kEscape;
    r += c;
  }
  return r;
}

// Whether the character at Pos is taken literally: an odd run of ESC stands right before it.
bool Escapado(const QString &Texto, qsizetype Pos) {
  // Two ESC in a row are one escaped ESC, so a ";;" after them is a real end; after one or three
  // it belongs to the value.
  qsizetype n = 0;
  while (Pos - n - 1 >= 0 && Texto.at(Pos - n - 1) == kEscape) ++n;
  return n % 2 == 1;
}

// Whether an entry ends at Pos: ";;" whose first ";" is not escaped.
bool FimDeEntrada(const QString &Texto, qsizetype Pos) {
  // Pos may be negative: ProcuraValor passes the place two characters before a match, which is -1
  // for a match at 1.
  return Pos >= 0 && Pos + 1 < Texto.size() && Texto.at(Pos) == u';' && Texto.at(Pos + 1) == u';' &&
         !Escapado(Texto, Pos);
}

QString Desescapa(QStringView Valor) {
  QString r;
  r.reserve(Valor.size());
  for (qsizetype i = 0; i < Valor.size(); ++i) {
    // The ESC is dropped and the next character taken as it is, so an escaped ESC survives once.
    // An ESC that ends the value has nothing to guard and is kept.
    if (Valor.at(i) == kEscape && i + 1 < Valor.size()) ++i;
    r += Valor.at(i);
  }
  return r;
}

}  // namespace

// Only the value is escaped; the key is written as given and has to be searched with the same
// text.
QString Entrada(const QString &Chave, const QString &Valor) {
  return Chave + kSeparador + Escapa(Valor) + kFimEntrada;
}

// Nome "Lista" and Item "Azul" give Lista[Azul], so an item can have an entry of its own.
QString ChaveItem(const QString &Nome, const QString &Item) { return Nome + u'[' + Item + u']'; }

// No value means the key is absent, which differs from an entry whose value is empty. With
// duplicate keys the first entry wins.
std::optional<QString> ProcuraValor(const QString &Chave, const QString &Texto) {
  const QString procurado = Chave + kSeparador;
  qsizetype p = -1;
  // A match counts only at the start of the text or right after the end of an entry. Otherwise
  // "Edit1" would be found inside "cxEdit1" or inside a stored value.
  for (qsizetype de = 0; (p = Texto.indexOf(procurado, de)) >= 0; de = p + 1)
    if (p == 0 || FimDeEntrada(Texto, p - 2)) break;
  if (p < 0) return std::nullopt;
  const qsizetype inicio = p + procurado.size();
  for (qsizetype i = inicio; i + 1 < Texto.size(); ++i) {
    if (Texto.at(i) == kEscape) {
      ++i;  // the character it guards is part of the value
      continue;
    }
    if (FimDeEntrada(Texto, i)) return Desescapa(QStringView(Texto).mid(inicio, i - inicio));
  }
  // The key was found but its entry is never closed: it reads as empty, not as absent.
  return QString();
}

// These exact words are what DefineValor compares with, so they must not be translated.
QString TextoBooleano(bool Valor) { return Valor ? QStringLiteral("True") : QStringLiteral("False"); }

QString TextoData(TDateTime Data) { return runtime::DateTimeToStr(Data); }

// Classe must be what ClasseDe gives for this same control, because the casts below are used
// without a null test.
QString Valor(const QWidget *c, TClasse Classe) {
  switch (Classe) {
    case TClasse::Edit: return Como<QLineEdit>(c)->text();
    // The memo's line breaks are stored as CR LF, and DefineValor turns them back.
    case TClasse::Memo: return Como<QPlainTextEdit>(c)->toPlainText().replace(u'\n', kCRLF);
    case TClasse::ComboBox: return QString::number(Como<QComboBox>(c)->currentIndex());
    case TClasse::cxComboBox: return Como<QComboBox>(c)->currentText();
    case TClasse::LookupComboBox: return Como<Controles::TDBLookupComboBox>(c)->KeyValue().toString();
    case TClasse::CheckBox: return TextoBooleano(Como<QCheckBox>(c)->isChecked());
    case TClasse::RadioButton: return TextoBooleano(Como<QRadioButton>(c)->isChecked());
    case TClasse::SpinEdit: return QString::number(Como<QSpinBox>(c)->value());
    case TClasse::RadioGroup: return QString::number(Como<Controles::TRadioGroup>(c)->ItemIndex());
    case TClasse::ListBox: {
      QString r;
      // The last item also ends with a line break, so one empty item differs from an empty list.
      for (int i = 0; i < QuantidadeItens(c); ++i) r += TextoItem(c, i) + kCRLF;
      return r;
    }
    case TClasse::DatePicker: return TextoData(Como<DatePicker::TDatePicker>(c)->Date());
    case TClasse::EditSelRegistro: return Como<EditSelRegistro::TEditSelRegistro>(c)->Text();
    case TClasse::MesAnoEdit: return Como<MAEdit::TCustomMesAnoEdit>(c)->Text();
    // A check list has no single text; its marks are read with ItemMarcado.
    case TClasse::CheckListBox:
    case TClasse::Nenhuma: break;
  }
  return {};
}

void DefineValor(QWidget *c, TClasse Classe, const QString &v) {
  switch (Classe) {
    case TClasse::Edit: Como<QLineEdit>(c)->setText(v); break;
    case TClasse::Memo: Como<QPlainTextEdit>(c)->setPlainText(QString(v).replace(kCRLF, QStringLiteral("\n"))); break;
    case TClasse::ComboBox: {
      // The platform's combo box takes any index and shows nothing for one out of range.
      QComboBox *cb = Como<QComboBox>(c);
      const int i = runtime::StrToInt(v);
      // Index 5 on a combo box of three items becomes -1, no choice, instead of staying on the
      // item shown before.
      cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : -1);
      break;
    }
    case TClasse::cxComboBox: Como<QComboBox>(c)->setCurrentText(v); break;
    case TClasse::LookupComboBox:
      // An empty text becomes a null key, not a key that is an empty string.
      Como<Controles::TDBLookupComboBox>(c)->SetKeyValue(v.isEmpty() ? QVariant() : QVariant(v));
      break;
    // The comparison is exact: "true" or an empty text clears the box.
    case TClasse::CheckBox: Como<QCheckBox>(c)->setChecked(v == u"True"); break;
    // Within an exclusive group Qt does not let the checked button be switched off directly; it
    // goes off when another one is checked.
    case TClasse::RadioButton: Como<QRadioButton>(c)->setChecked(v == u"True"); break;
    // Qt brings a number outside the spin box's range to the nearest limit.
    case TClasse::SpinEdit: Como<QSpinBox>(c)->setValue(runtime::StrToInt(v)); break;
    case TClasse::RadioGroup: Como<Controles::TRadioGroup>(c)->SetItemIndex(runtime::StrToInt(v)); break;
    case TClasse::ListBox: {
      QListWidget *l = Como<QListWidget>(c);
      const QStringList linhas = encoding::SplitLines(v);
      l->clear();
      l->addItems(linhas);
      break;
    }
    case TClasse::DatePicker: Como<DatePicker::TDatePicker>(c)->SetDate(runtime::StrToDateTime(v)); break;
    case TClasse::EditSelRegistro: Como<EditSelRegistro::TEditSelRegistro>(c)->SetText(v); break;
    case TClasse::MesAnoEdit: Como<MAEdit::TCustomMesAnoEdit>(c)->SetText(v); break;
    case TClasse::CheckListBox:
    case TClasse::Nenhuma: break;
  }
}

// Anything that is not a list widget has no items, so loops over it do nothing.
int QuantidadeItens(const QWidget *Lista) {
  auto *l = Como<QListWidget>(Lista);
  return l ? l->count() : 0;
}

// The index must be from 0 to QuantidadeItens - 1, since Qt returns null for any other; the two
// functions below need the same.
QString TextoItem(const QWidget *Lista, int i) { return Como<QListWidget>(Lista)->item(i)->text(); }

bool ItemMarcado(const QWidget *Lista, int i) {
  return Como<QListWidget>(Lista)->item(i)->checkState() == Qt::Checked;
}

// Setting a state gives a plain item a check mark, and on the first item that makes ClasseDe see a
// check list.
void MarcaItem(QWidget *Lista, int i, bool Marcado) {
  Como<QListWidget>(Lista)->item(i)->setCheckState(Marcado ? Qt::Checked : Qt::Unchecked);
}

// An index out of range, such as the -1 of a combo box with no choice, gives an empty text.
QString TextoDoIndice(const QWidget *c, int Indice) {
  if (auto *cb = Como<QComboBox>(c)) return Indice >= 0 && Indice < cb->count() ? cb->itemText(Indice) : QString();
  if (auto *rg = Como<Controles::TRadioGroup>(c)) {
    const QStringList itens = rg->Items();
    return Indice >= 0 && Indice < itens.size() ? itens[Indice] : QString();
  }
  return {};
}

// Tells whether the control itself was hidden: one on a tab page that is not in front still counts
// as visible, which isVisible would deny.
bool Visivel(const QWidget *c) { return !c->isHidden(); }

QString PalavraAjuda(const QObject *c) { return c->property("HelpKeyword").toString().trimmed(); }

// The help keyword, when it is not blank, takes the place of the given default.
QString Rotulo(const QObject *c, const QString &Padrao) {
  const QString p = PalavraAjuda(c);
  return p.isEmpty() ? Padrao : p;
}

bool EhContainer(const QWidget *c) {
  // TFrame has no Q_OBJECT and so reports QWidget's meta object; without this test it would pass
  // the last comparison as a plain container.
  if (!c || ClasseDe(c) != TClasse::Nenhuma || Como<Frame::TFrame>(c)) return false;
  if (Como<QGroupBox>(c) || Como<QTabWidget>(c)) return true;
  // A page of a tab widget sits in the tab widget's stack.
  if (auto *pilha = Como<QStackedWidget>(c->parent()); pilha && Como<QTabWidget>(pilha->parent())) return true;
  // Comparing meta objects accepts a bare QWidget or QFrame but not a class derived from them with
  // its own Q_OBJECT.
  const QMetaObject *m = c->metaObject();
  return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject;
}

// Goes one level down only; a container in the result has to be asked for its own controls.
QList<QWidget *> ControlesDaArea(QWidget *Area) {
  QList<QWidget *> r;
  if (!Area) return r;
  if (auto *abas = Como<QTabWidget>(Area)) {
    for (int i = 0; i < abas->count(); ++i) r.append(abas->widget(i));
    return r;
  }
  for (QObject *o : Area->children())
    if (auto *w = Como<QWidget>(o); w && !w->isWindow() && !Interno(w)) r.append(w);
  return r;
}

namespace {

// What a component holds: a tab widget its pages, a scroll area what its viewport shows (their
// bars and buttons are Qt's own), anything else its children.
QObjectList Filhos(QObject *o) {
  if (auto *abas = Como<QTabWidget>(o)) {
    QObjectList r;
    for (int i = 0; i < abas->count(); ++i) r.append(abas->widget(i));
    return r;
  }
  // The content of a scroll area hangs under its viewport, not directly under the area.
  if (auto *rolagem = Como<QAbstractScrollArea>(o)) return rolagem->viewport()->children();
  return o->children();
}

// Lists a parent before what it holds.
void Desce(QObject *o, std::vector<QObject *> &r) {
  for (QObject *filho : Filhos(o)) {
    // A dialog or other window owned by the form is left out with all its content.
    if (auto *w = Como<QWidget>(filho); w && w->isWindow()) continue;
    // An object without a name, or with one of Qt's own, is not listed, but the descent still goes
    // through it to the named ones inside.
    if (!filho->objectName().isEmpty() && !Interno(filho)) r.push_back(filho);
    // Controls with a value, grids and frames are listed themselves, but their inner parts are
    // not.
    if (ClasseDe(filho) != TClasse::Nenhuma || EhGrade(filho) || Como<Frame::TFrame>(filho)) continue;
    Desce(filho, r);
  }
}

}  // namespace

// The form itself is not in the result, and a null form gives an empty one.
std::vector<QObject *> ComponentesDoForm(QObject *Form) {
  std::vector<QObject *> r;
  if (Form) Desce(Form, r);
  return r;
}

}  // namespace ValoresControles
