#pragma once
// TInsert: an INSERT statement as a table, a database kind (for date literals) and an ordered list
// of typed field values; ZynUtils::MontaSQLInsert renders it. Plain value type.

#include <QString>
#include <QVariant>
#include <vector>

#include "platform/runtime/DateTime.h"

namespace uClassesCompartilhadas {

struct TInsertCampo {
  QString Campo;
  QString ValorStr;
  int ValorInt = 0;
  double ValorDbl = 0;
  TDateTime ValorDate = 0;
  QString Tipo;  // "S" text, "I" integer, "F" floating, "D" date
};

using TInsertCampos = std::vector<TInsertCampo>;

class TInsert {
 public:
  TInsert(const QString &pTabela, const QString &pBancoDados)
      : FTabela(pTabela), FBancoDados(pBancoDados) {}

  void AddCampo(const QString &Campo, const QString &ValorStr);
  void AddCampo(const QString &Campo, const char *ValorStr) { AddCampo(Campo, QString(ValorStr)); }
  void AddCampo(const QString &Campo, int ValorInt);
  void AddCampo(const QString &Campo, double ValorDbl);
  // TDateTime and double are one type here, so the date field has its own name.
  void AddCampoData(const QString &Campo, TDateTime ValorDate);
  // Values read from JSON: null is an empty text (written null); a whole double becomes an integer
  // field (out of the Integer range raises runtime::EConvertError) and one with decimals a
  // floating field; a text a text field; a date-time a date field; any other type adds nothing.
  void AddCampo(const QString &Campo, const QVariant &ValorVariant);

  const TInsertCampos &GetCampos() const { return FCampos; }
  const QString &GetTabela() const { return FTabela; }
  const QString &GetBancoDados() const { return FBancoDados; }

 private:
  QString FTabela;
  QString FBancoDados;  // "ORACLE", "SQLSERVER", "INTERBASE"
  TInsertCampos FCampos;
};

}  // namespace uClassesCompartilhadas
