/*
 * Adds calculated, lookup, nested and persistent fields to a caller's dataset, and reads a single
 * value from a statement. The calculated-field functions go through one helper that creates the
 * field and then sets its label; lookup and nested fields are created directly on the dataset.
 * PreparaCamposSds opens a statement and copies the shape of its result, field by field, into
 * another dataset. SelQueryStr and SelQueryInt share one reader, which turns the first column into
 * text by its type and reports a missing or blank value as nothing. No state is kept between
 * calls.
 */
#include "modules/general/udmGeralCampos.h"

#include <QVariant>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/ValueText.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Format.h"

namespace udmGeral {

namespace {

// Tamanho stays 0 for types without a length; only the text variant passes one. The returned
// reference is to the field inside MDataSet, so a caller can go on setting it, as the float
// variant does with its mask.
data::Field &Inclui(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo, data::FieldType Tipo,
                    int Tamanho = 0) {
  data::Field &f = MDataSet.AddCalculatedField(Nome, Tipo, Tamanho);
  f.DisplayLabel = Rotulo;
  return f;
}

// The field class each type stands for, as the message about an unforeseen one names it.
QString NomeClasse(data::FieldType t) {
  using data::FieldType;
  switch (t) {
    case FieldType::String:
    case FieldType::FixedChar: return QStringLiteral("TStringField");
    case FieldType::WideString: return QStringLiteral("TWideStringField");
    case FieldType::SmallInt: return QStringLiteral("TSmallintField");
    case FieldType::Integer: return QStringLiteral("TIntegerField");
    case FieldType::LargeInt: return QStringLiteral("TLargeintField");
    case FieldType::Float: return QStringLiteral("TFloatField");
    case FieldType::Currency: return QStringLiteral("TCurrencyField");
    case FieldType::BCD: return QStringLiteral("TFMTBCDField");
    case FieldType::Date: return QStringLiteral("TDateField");
    case FieldType::Time: return QStringLiteral("TTimeField");
    case FieldType::DateTime: return QStringLiteral("TSQLTimeStampField");
    case FieldType::Boolean: return QStringLiteral("TBooleanField");
    case FieldType::Memo: return QStringLiteral("TMemoField");
    case FieldType::Blob: return QStringLiteral("TBlobField");
    case FieldType::DataSet: return QStringLiteral("TDataSetField");
    case FieldType::Unknown: break;
  }
  return QStringLiteral("TField");
}

// The value in both forms: SelQueryStr needs the text, SelQueryInt prefers the number and falls
// back to the text.
struct TValor {
  QString texto;  // as the dataset's field would give it as text
  QVariant valor;
  bool numerico = false;
};

// The first column of the first row, or nothing when pCmd is no query, brings no row or a value
// that is blank.
std::optional<TValor> PrimeiroValor(data::Connection &Conexao, const QString &pCmd) {
  // The word may stand anywhere and in any case, so a statement that starts with a comment or a
  // "with" clause still runs.
  if (!pCmd.toUpper().contains(QStringLiteral("SELECT"))) return std::nullopt;
  auto st = Conexao.Prepare(pCmd);
  st->Execute();
  if (!st->Fetch()) return std::nullopt;
  TValor v;
  // A null leaves texto empty, so the blank test at the end turns it into "nothing", just like a
  // text of spaces.
  if (!st->IsNull(0)) {
    const data::ColumnInfo &ci = st->Columns().at(0);
    v.valor = st->GetValue(0);
    v.numerico = data::IsNumericType(ci.type);
    switch (ci.type) {
      case data::FieldType::Date: v.texto = data::valuetext::DateToStr(st->GetDateTime(0)); break;
      case data::FieldType::Time: v.texto = data::valuetext::TimeToStr(st->GetDateTime(0)); break;
      case data::FieldType::DateTime: v.texto = data::valuetext::DateTimeToStr(st->GetDateTime(0)); break;
      // The decimal is read as a whole number and its scale puts the point back: 12345 with scale
      // 2 stands for 123.45, with no trip through a double.
      case data::FieldType::BCD: v.texto = data::valuetext::ScaledToStr(st->GetInt64(0), ci.scale); break;
      case data::FieldType::Float:
      case data::FieldType::Currency: v.texto = data::valuetext::FloatToStr(st->GetDouble(0)); break;
      default: v.texto = v.valor.toString();
    }
  }
  st->CloseCursor();
  if (v.texto.trimmed().isEmpty()) return std::nullopt;
  return v;
}

}  // namespace

data::Field &IncluiCampoInteiroCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
  return Inclui(MDataSet, Nome, Rotulo, data::FieldType::Integer);
}

data::Field &IncluiCampoFloatCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Mascara,
                                       const QString &Rotulo, int /*Precisao*/) {
  data::Field &f = Inclui(MDataSet, Nome, Rotulo, data::FieldType::Float);
  f.DisplayFormat = Mascara;
  return f;
}

data::Field &IncluiCampoStringCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo,
                                        int Tamanho) {
  return Inclui(MDataSet, Nome, Rotulo, data::FieldType::String, Tamanho);
}

data::Field &IncluiCampoDataCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
  return Inclui(MDataSet, Nome, Rotulo, data::FieldType::Date);
}

data::Field &IncluiCampoLargeIntCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
  return Inclui(MDataSet, Nome, Rotulo, data::FieldType::LargeInt);
}

// Each record of MDataSet shows LkCampoResultado from the LkMDataSet record whose LkCampoChave
// equals its own CampoChave. MDataSet is given the address of LkMDataSet, so the lookup dataset
// must outlive the field.
data::Field &IncluiCampoStringLookUp(data::ClientDataSet &MDataSet, data::ClientDataSet &LkMDataSet,
                                     const QString &Nome, const QString &Rotulo, const QString &CampoChave,
                                     const QString &LkCampoChave, const QString &LkCampoResultado, int Tamanho) {
  data::Field &f = MDataSet.AddLookupField(Nome, data::FieldType::String, Tamanho, CampoChave, &LkMDataSet,
                                           LkCampoChave, LkCampoResultado);
  f.DisplayLabel = Rotulo;
  return f;
}

data::Field &IncluiCampoDataSet(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
  data::Field &f = MDataSet.AddField(Nome, data::FieldType::DataSet);
  f.DisplayLabel = Rotulo;
  return f;
}

void PreparaCamposSds(data::ClientDataSet &cdsPreparaCampos, const QString &sPfComando, data::ClientDataSet &MDataSet,
                      bool pJaAberto) {
  // With pJaAberto the command text is ignored and the fields are taken from whatever result
  // cdsPreparaCampos holds.
  if (!pJaAberto) {
    cdsPreparaCampos.Close();
    cdsPreparaCampos.SetCommandText(sPfComando);
    cdsPreparaCampos.Open();
  }
  using data::FieldType;
  for (int i = 0; i < cdsPreparaCampos.FieldCount(); ++i) {
    const data::Field &origem = cdsPreparaCampos.Fields(i);
    const FieldType t = origem.DataType();
    switch (t) {
      case FieldType::SmallInt:
      case FieldType::Integer:
      case FieldType::LargeInt:
      case FieldType::String:
      case FieldType::FixedChar:
      case FieldType::WideString: MDataSet.AddField(origem.FieldName(), t, origem.Size()); break;
      // The size of a BCD field is its number of decimals.
      case FieldType::BCD: MDataSet.AddField(origem.FieldName(), t, origem.Scale()); break;
      case FieldType::DateTime:
      case FieldType::Date:
      case FieldType::Float:
      case FieldType::Blob:
      case FieldType::Memo: MDataSet.AddField(origem.FieldName(), t); break;
      // Time, Boolean, Currency and nested-dataset fields end up here. The fields added before
      // this one stay in MDataSet, so after the message its structure is incomplete.
      default:
        dialogs::Current().Error(
            runtime::Format(QStringLiteral("Campo do tipo [%s] encontrado e não previsto!"), {NomeClasse(t)}));
        return;
    }
  }
}

QString SelQueryStr(data::Connection &Conexao, const QString &pCmd) {
  const auto v = PrimeiroValor(Conexao, pCmd);
  return v ? v->texto : QString();
}

// -1 stands for "no value", so a caller can't tell it from a stored -1. Fractions are rounded half
// away from zero: 7.5 gives 8 and -7.5 gives -8.
int SelQueryInt(data::Connection &Conexao, const QString &pCmd) {
  const auto v = PrimeiroValor(Conexao, pCmd);
  if (!v) return -1;
  if (v->numerico) {
    // A number past the integer's range would come back wrapped into another number: it is
    // refused, as a text that is no integer is.
    const long long n = std::llround(v->valor.toDouble());
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return int(n);
  }
  // Reached by text columns and by numbers outside the int range; the conversion of the text
  // decides the outcome.
  return runtime::StrToInt(v->texto);
}

}  // namespace udmGeral
