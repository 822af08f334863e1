#pragma once
// Small readers the title writers share: the first row (or every row) of a query on one of the
// module's datasets, closed before and after, the row of a parameter table, and a field of an in-memory dataset that may lack it.

#include <QList>
#include <QVariantMap>

#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "platform/data/ClientDataSet.h"

namespace UIntegracaoFinanceira::Consultas {

// The current record as column → value (dates as TDateTime numbers).
inline QVariantMap LinhaAtual(data::ClientDataSet &d) {
  QVariantMap linha;
  for (int i = 0; i < d.FieldCount(); ++i) linha.insert(d.Fields(i).FieldName(), d.Fields(i).Value());
  return linha;
}

// Every row of Comando as column → value.
inline QList<QVariantMap> Linhas(TSQLDataSet &Ds, const QString &Comando) {
  Ds.Close();
  Ds.SetCommandText(Comando);
  Ds.Open();
  QList<QVariantMap> r;
  data::ClientDataSet &d = Ds.Dados();
  for (d.First(); !d.Eof(); d.Next()) r << LinhaAtual(d);
  Ds.Close();
  return r;
}

// The first row of Comando; empty when there is none.
inline QVariantMap Linha(TSQLDataSet &Ds, const QString &Comando) {
  const QList<QVariantMap> r = Linhas(Ds, Comando);
  return r.isEmpty() ? QVariantMap() : r.first();
}

// The company's and dealership's row of a parameter table (UTabelaParametro), Colunas a comma list
// of plain names; empty when there is none.
inline QVariantMap LinhaParametro(TSQLDataSet &Ds, const QString &Tabela, const QString &Colunas, int Empresa,
                                  int Revenda) {
  data::ClientDataSet &d = UTabelaParametro::Abre(Ds, Tabela, Colunas, Empresa, Revenda);
  const QVariantMap r = d.IsEmpty() ? QVariantMap() : LinhaAtual(d);
  Ds.Close();
  return r;
}

// The current record's value of Nome; null when the dataset has no such field or no record.
inline QVariant Campo(data::ClientDataSet &Ds, const char *Nome) {
  const data::Field *f = Ds.FindField(QString::fromLatin1(Nome));
  return f && !Ds.IsEmpty() ? f->Value() : QVariant();
}

inline TDateTime CampoData(data::ClientDataSet &Ds, const char *Nome) {
  const data::Field *f = Ds.FindField(QString::fromLatin1(Nome));
  return f && !Ds.IsEmpty() && !f->IsNull() ? f->AsDateTime() : TDateTime(0);
}

}  // namespace UIntegracaoFinanceira::Consultas
