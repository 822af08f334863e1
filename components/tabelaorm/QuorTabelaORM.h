#pragma once
// TQuorTabelaORM: copies values between the members of a table object (QuorORMBase::TTabela) and
// the edits of a form bound to this component (TabelaORM pointing here, NomeCampo naming the
// member): the plain bound edit TQuorEditORM, TDatePicker, TEditNumero and TcxMoedaEdit. Members
// are found by name (letter case ignored) through the object's field table. Neither the form nor
// the table object is owned; both must stay alive during a call.
//
// Texts: numbers in the process-wide settings ("," decimals), a TDateTime member as the date
// (and time, when it has one), 0 as the empty text, so that an empty date picker round-trips.

#include <QLineEdit>
#include <QObject>
#include <QString>

namespace QuorORMBase {
class TTabela;
}

class TQuorTabelaORM : public QObject {
  Q_OBJECT
 public:
  explicit TQuorTabelaORM(QObject *parent = nullptr) : QObject(parent) {}

  QString NomeVariavel;  // stored with the form; nothing reads it

  // Fills the bound edits of the form from the table object. A NomeCampo that names no member
  // shows "Campo <nome> da integração ORM inválido." and the other edits are still filled.
  void Abrir(QWidget *FormAtivo, QuorORMBase::TTabela *Tabela);
  // Writes the bound edits into the table object. A text the member cannot take raises
  // runtime::EConvertError and ends the call.
  void Salvar(QWidget *FormAtivo, QuorORMBase::TTabela *Tabela);
};

// The plain edit that can be bound to a table object.
class TQuorEditORM : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
  TQuorTabelaORM *TabelaORM = nullptr;  // not owned
  QString NomeCampo;
};
