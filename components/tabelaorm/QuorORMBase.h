#pragma once
// TTabela: the base of the table objects that hold one row of a table in their members. A table
// class lists its members in a field table (the same one the JSON mapping reads, see
// common/json/ObjetoJSON.h) and marks the table's own fields with ZYN_CAMPO_TABELA:
//
//   class TGerCidade : public QuorORMBase::TTabela {
//    public:
//     int CIDADE = 0;
//     QString NOME;
//     TDateTime DTA_CADASTRO = 0;
//     void MoveToObj() override {}
//     ZYN_JSON(TGerCidade, ZYN_CAMPO_TABELA(CIDADE), ZYN_CAMPO_TABELA(NOME),
//              ZYN_CAMPO_TABELA_DATAHORA(DTA_CADASTRO))
//   };
//
// The object owns the list Fields returns; it is rebuilt on every read.

#include <QString>
#include <QStringList>

#include "common/json/ObjetoJSON.h"

namespace QuorORMBase {

// The mark of a member that is a field of the table.
inline const QString kCampoTabela = QStringLiteral("CampoTabela");

// Adds the table-field mark to a member of the field table (a member may carry it more than once).
inline ZynUtils::CampoJSON CampoTabela(ZynUtils::CampoJSON campo) {
  campo.atributos << kCampoTabela;
  return campo;
}

class TTabela : public ZynUtils::TObjetoJSON {
 public:
  TTabela() = default;
  TTabela(const TTabela &) = delete;
  TTabela &operator=(const TTabela &) = delete;

  // Names of the marked members in the order of the field table, once per mark.
  const QStringList &Fields();
  // What the object's operation is; "C" after construction, the rest is the caller's.
  QString OperacaoOrm = QStringLiteral("C");
  // The row as it was before the changes; nothing here sets it.
  const TTabela *Old() const { return FObject; }

  // Copies the row into the object; every table class supplies its own.
  virtual void MoveToObj() = 0;

 protected:
  const TTabela *FObject = nullptr;

 private:
  QStringList FFields;
};

}  // namespace QuorORMBase

// A member (a TDateTime member) of the field table marked as a field of the table.
#define ZYN_CAMPO_TABELA(m) ::QuorORMBase::CampoTabela(ZYN_CAMPO(m))
#define ZYN_CAMPO_TABELA_DATAHORA(m) ::QuorORMBase::CampoTabela(ZYN_CAMPO_DATAHORA(m))
