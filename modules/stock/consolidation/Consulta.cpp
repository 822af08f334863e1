/*
 * Runs one select and copies its first row into plain members, so the accessors need neither the
 * statement nor the dataset afterwards. Both constructors go through Le, except that the one with
 * a store first looks for a row already read under the same key. Le lets the dataset prepare the
 * command, binds the parameters, fetches once and closes the cursor. S and F then find a column
 * through Campo and convert it by the type recorded with it.
 */
#include "modules/stock/consolidation/Consulta.h"

#include <cmath>

#include "platform/data/Connection.h"
#include "platform/data/ValueText.h"

namespace consolidacao {

Consulta::Consulta(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TParametros Parametros) : nome_(ds.Name) {
  Le(ds, Comando, Parametros);
}

Consulta::Consulta(ConsultasGuardadas &Guardadas, TSQLDataSet &ds, const QString &Comando,
                   UConsultaValor::TParametros Parametros)
    : nome_(ds.Name) {
  // The key is the text plus name, type and value of each parameter, split by control characters.
  // Null has its own mark, so it never shares a key with empty text. Dataset and connection are
  // not in the key, so one store must serve one database only.
  QString chave = Comando;
  for (const UConsultaValor::TParam &p : Parametros)
    chave += QStringLiteral("\x1f%1\x1e%2\x1e%3")
                 .arg(QLatin1String(p.Nome))
                 .arg(int(p.Tipo))
                 .arg(p.Valor.isNull() ? QStringLiteral("\x1d") : p.Valor.toString());
  const auto achada = Guardadas.linhas_.find(chave);
  if (achada != Guardadas.linhas_.end()) {
    linha_ = achada->second;
    return;
  }
  Le(ds, Comando, Parametros);
  // A lookup that found no row is kept too, so a repeated miss is not asked again; one that raises
  // in Le stores nothing.
  Guardadas.linhas_.emplace(std::move(chave), linha_);
}

void Consulta::Le(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TParametros Parametros) {
  UConsultaUnidade::Prepara(ds, Comando, Parametros);
  if (!ds.SQLConnection) throw data::DataError(QStringLiteral("%1: conexão não atribuída").arg(ds.Name));
  // The handler runs before the text and parameters are read below, so what it changes in them
  // still reaches the statement.
  if (ds.BeforeOpen) ds.BeforeOpen(ds);
  auto st = ds.SQLConnection->Prepare(ds.CommandText());
  for (const QString &nome : st->ParamNames())
    if (const data::Param *p = ds.Params().FindParam(nome); p && p->IsAssigned())
      st->SetParam(nome, p->Value(), p->DataType());
  if (!st->IsQuery())
    throw data::DatabaseError(QStringLiteral("O comando não retorna um conjunto de registros"), ds.CommandText());
  st->Execute();
  linha_.existe = st->Fetch();
  if (linha_.existe) {
    using data::FieldType;
    const std::vector<data::ColumnInfo> &cols = st->Columns();
    linha_.colunas.resize(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
      Coluna &c = linha_.colunas[i];
      const int k = int(i);
      c.nome = cols[i].name;
      c.tipo = cols[i].type == FieldType::Unknown ? FieldType::String : cols[i].type;
      c.escala = cols[i].scale;
      c.nula = st->IsNull(k);
      // A null column keeps an empty valor and escalado 0, which is why S and F test nula before
      // converting.
      if (c.nula) continue;
      switch (c.tipo) {
        case FieldType::SmallInt:
        case FieldType::Integer: c.valor = int(st->GetInt64(k)); break;
        case FieldType::LargeInt: c.valor = qlonglong(st->GetInt64(k)); break;
        case FieldType::BCD:
          // With escala 2, a stored 12345 gives valor 123.45; the integer is kept as well so that
          // S can write the exact decimals without passing through a double.
          c.escalado = st->GetInt64(k);
          c.valor = double(c.escalado) / double(data::valuetext::Pow10(c.escala));
          break;
        case FieldType::Float:
        case FieldType::Currency: c.valor = st->GetDouble(k); break;
        // The whole part is the day, so 45000.75 becomes 45000 and the time is dropped.
        case FieldType::Date: c.valor = std::floor(st->GetDateTime(k)); break;
        case FieldType::Time:
        case FieldType::DateTime: c.valor = st->GetDateTime(k); break;
        case FieldType::Boolean: c.valor = st->GetBool(k); break;
        default: c.valor = st->GetValue(k); break;
      }
    }
  }
  st->CloseCursor();
}

// The first column of that name wins, whatever its case. S and F return before calling this when
// there is no row, so a misspelt name raises only once a row is found.
const Consulta::Coluna &Consulta::Campo(const char *c) const {
  const QLatin1String nome(c);
  for (const Coluna &col : linha_.colunas)
    if (col.nome.compare(nome, Qt::CaseInsensitive) == 0) return col;
  throw data::DataError(QStringLiteral("%1: Campo '%2' não encontrado")
                            .arg(nome_.isEmpty() ? QStringLiteral("DataSet") : nome_, nome));
}

QString Consulta::S(const char *c) const {
  if (!linha_.existe) return {};
  const Coluna &col = Campo(c);
  if (col.nula) return {};
  using data::FieldType;
  namespace vt = data::valuetext;
  switch (col.tipo) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: return QString::number(col.valor.toLongLong());
    case FieldType::BCD: return vt::ScaledToStr(col.escalado, col.escala);
    case FieldType::Float:
    case FieldType::Currency: return vt::FloatToStr(col.valor.toDouble());
    case FieldType::Date: return vt::DateToStr(col.valor.toDouble());
    case FieldType::Time: return vt::TimeToStr(col.valor.toDouble());
    case FieldType::DateTime: return vt::DateTimeToStr(col.valor.toDouble());
    case FieldType::Boolean: return col.valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Trimming lets a padded code such as "S " compare equal to "S".
    default: return col.valor.toString().trimmed();
  }
}

double Consulta::F(const char *c) const {
  if (!linha_.existe) return 0;
  const Coluna &col = Campo(c);
  if (col.nula) return 0;
  if (data::IsTextType(col.tipo)) {
    const auto d = data::valuetext::StrToFloat(col.valor.toString());
    if (!d)
      throw data::DataError(
          QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(col.valor.toString()));
    return *d;
  }
  return col.valor.toDouble();
}

}  // namespace consolidacao
