#pragma once
// The values of a form's input controls as one text, the way scheduled processes, the period
// archive and the form configuration file store them: entries Key||Value;; one after the other,
// nothing between them. The key is the control's objectName; a check list gives one entry per
// item, keyed Name[item text] or Name[index]. Values never hold "||" or ";;" safely: a value is
// read up to its first ";;".
//
// One table maps the system's control classes onto the widgets that stand for them (ClasseDe);
// the walks give the controls of an area (direct children, descending into containers by the
// caller) and the components of a whole form. Widgets are only read and written here, never kept.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime/DateTime.h"

class QObject;
class QWidget;

namespace data {
class ClientDataSet;
}

namespace ValoresControles {

enum class TClasse : std::uint8_t {
  Nenhuma,
  Edit,             // QLineEdit and its descendants (TEdit, TcxTextEdit, TcxMaskEdit): text
  Memo,             // QPlainTextEdit (TMemo): its lines joined by CR LF
  ComboBox,         // QComboBox that is not editable (TComboBox): item index
  cxComboBox,       // editable QComboBox (TcxComboBox): text
  LookupComboBox,   // Controles::TDBLookupComboBox (TDBLookupComboBox, TJvDBLookupCombo): key value
  CheckBox,         // QCheckBox: "True" / "False"
  RadioButton,      // QRadioButton: "True" / "False"
  SpinEdit,         // QSpinBox (TSpinEdit): value in decimal
  RadioGroup,       // Controles::TRadioGroup: item index
  CheckListBox,     // Controles::TCheckListBox, or a QListWidget whose first item has a check state
  ListBox,          // any other QListWidget (TListBox): each item followed by CR LF
  DatePicker,       // DatePicker::TDatePicker, also in place of TcxDateEdit: date text
  EditSelRegistro,  // EditSelRegistro::TEditSelRegistro: its Text
  MesAnoEdit,       // MAEdit::TCustomMesAnoEdit: text
};

// The class a component stands for; Nenhuma for anything that carries no value.
TClasse ClasseDe(const QObject *Componente);

// The dataset a grid shows (DBGridZyn::TDBGridZyn, TcxDBGridZyn) or a data source links
// (Controles::TDataSource); null for other components and unbound ones.
data::ClientDataSet *DataSetDaGrade(const QObject *Componente);
bool EhGrade(const QObject *Componente);
bool EhFonteDados(const QObject *Componente);

// --- the text ---
inline const QString kSeparador = QStringLiteral("||");
inline const QString kFimEntrada = QStringLiteral(";;");
QString Entrada(const QString &Chave, const QString &Valor);      // Chave||Valor;; (an ESC before a ";" that would end it early)
QString ChaveItem(const QString &Nome, const QString &Item);      // Nome[Item]
// The value stored under Chave: from the first "Chave||" that opens the text or follows a ";;",
// the text up to the next ";;" (empty when none follows). Nothing when the key is not there.
// A key that only ends another entry's key (N inside xN) is not a match.
std::optional<QString> ProcuraValor(const QString &Chave, const QString &Texto);
QString TextoBooleano(bool Valor);  // "True" / "False"
// A date as the platform writes a date-time: short date, and the time only when not midnight.
QString TextoData(TDateTime Data);

// --- values of one control ---
// The value text of a control of a single-valued class (not CheckListBox).
QString Valor(const QWidget *Controle, TClasse Classe);
// Sets a control from its value text as its class reads it: texts as they are (a memo's CR LF
// become its lines), indexes and spin values as decimal integers, "True" marks, dates in the
// default format, a list box's items from its lines, a lookup key (empty: null). Raises
// runtime::EConvertError for a number or date it cannot read; the control then keeps its value.
void DefineValor(QWidget *Controle, TClasse Classe, const QString &Valor);
// Items of a list (check list or list box) and their marks.
int QuantidadeItens(const QWidget *Lista);
QString TextoItem(const QWidget *Lista, int i);
bool ItemMarcado(const QWidget *Lista, int i);
void MarcaItem(QWidget *Lista, int i, bool Marcado);
// The text of a combo box's or radio group's item at Indice; empty when out of range.
QString TextoDoIndice(const QWidget *Controle, int Indice);
// Visible by the control's own property (a control on a hidden window counts as visible).
bool Visivel(const QWidget *Controle);
// How the change log names a control: the dynamic property "HelpKeyword" trimmed, when not
// empty; otherwise Padrao.
QString PalavraAjuda(const QObject *Controle);
QString Rotulo(const QObject *Controle, const QString &Padrao);

// --- walks ---
// Group boxes, tab widgets and their pages, and panels (a plain QWidget or QFrame, not a frame).
bool EhContainer(const QWidget *Controle);
// The widgets placed directly on an area, in the order they were made (a tab widget's: its pages).
QList<QWidget *> ControlesDaArea(QWidget *Area);
// The named components below a form, depth first, each before what it holds; the walk does not go
// into a control of a known class, a grid or a frame (a frame's parts are its own). A tab widget
// holds its pages and a scroll area what it shows; Qt's own parts ("qt_..." names) are not listed.
std::vector<QObject *> ComponentesDoForm(QObject *Form);

}  // namespace ValoresControles
