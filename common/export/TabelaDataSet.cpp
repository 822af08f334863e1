/*
 * Adapts a client dataset to the table interface the export writers read. Both constructors fill
 * one list that pairs a column's caption with a field position, and the cell methods turn their
 * column number into that position before asking the dataset. Texts come from the dataset's
 * display routines, while the spreadsheet writer also uses the type, format, null and value
 * methods. Nothing is cached but the list, so the answers follow the dataset's current state.
 */
#include "common/export/TabelaDataSet.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/RunText.h"

#include <cmath>

namespace Exportacao {

namespace {

QString Rotulo(const data::Field &f) { return f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel; }

}  // namespace

// Column numbers and field positions part ways after a hidden field: with fields 0, 1 (hidden) and
// 2, column 1 holds Campo 2.
TTabelaDataSet::TTabelaDataSet(const data::ClientDataSet &DataSet) : ds_(DataSet) {
  for (int i = 0; i < ds_.FieldCount(); ++i)
    if (ds_.Fields(i).Visible) colunas_.push_back({i, Rotulo(ds_.Fields(i))});
}

// The caller's list is taken as it is: Visible is not consulted, and each Campo must be a valid
// field position.
TTabelaDataSet::TTabelaDataSet(const data::ClientDataSet &DataSet, std::vector<Coluna> Colunas)
    : ds_(DataSet), colunas_(std::move(Colunas)) {}

// A closed dataset exports as captions with no rows.
int TTabelaDataSet::Linhas() const { return ds_.Active() ? ds_.RecordCount() : 0; }

QString TTabelaDataSet::Texto(int linha, int coluna) const {
  return ds_.DisplayTextAt(linha, colunas_[size_t(coluna)].Campo);
}

void TTabelaDataSet::AcrescentaTexto(int linha, int coluna, QByteArray &Saida) const {
  ds_.AppendDisplayTextAt(Saida, linha, colunas_[size_t(coluna)].Campo);
}

void TTabelaDataSet::AcrescentaColuna(int coluna, int Inicio, int Fim, QByteArray &Saida, qsizetype *Inicios) const {
  ds_.AppendDisplayTexts(Saida, colunas_[size_t(coluna)].Campo, Inicio, Fim - Inicio, Inicios);
}

bool TTabelaDataSet::AcrescentaLinhas(int Inicio, int Fim, const TLayoutLinhas &Layout, QByteArray &Saida) const {
  return ds_.AppendDisplayRows(Saida, Campos(), Inicio, Fim - Inicio,
                               data::RowLayout{Layout.Abre, Layout.Entre, Layout.Fecha, Layout.DobraAspas});
}

// Prepares the same fields, in the same order, that AcrescentaLinhas reads.
bool TTabelaDataSet::PreparaLeituraConcorrente() const { return ds_.PrepareConcurrentDisplay(Campos()); }

std::vector<int> TTabelaDataSet::Campos() const {
  std::vector<int> campos;
  campos.reserve(colunas_.size());
  for (const Coluna &c : colunas_) campos.push_back(c.Campo);
  return campos;
}

TTipoColuna TTabelaDataSet::Tipo(int coluna) const {
  const data::Field &f = ds_.Fields(colunas_[size_t(coluna)].Campo);
  // A field that draws its own text has no value worth more than that text.
  if (f.OnGetText) return TTipoColuna::Texto;
  if (data::IsNumericType(f.DataType())) return TTipoColuna::Numero;
  if (data::IsDateType(f.DataType())) return TTipoColuna::DataHora;
  return TTipoColuna::Texto;
}

// Date types return before DisplayFormat is looked at, so a display mask on a date field does not
// reach the spreadsheet.
QString TTabelaDataSet::FormatoPlanilha(int coluna) const {
  const data::Field &f = ds_.Fields(colunas_[size_t(coluna)].Campo);
  switch (f.DataType()) {
    case data::FieldType::Date: return QStringLiteral("dd/mm/yyyy");
    case data::FieldType::Time: return QStringLiteral("hh:mm:ss");
    case data::FieldType::DateTime: return QStringLiteral("dd/mm/yyyy hh:mm:ss");
    default: break;
  }
  // The number masks of the fields ("###,###,##0.00") read the same in the spreadsheet.
  if (!f.DisplayFormat.isEmpty()) return f.DisplayFormat;
  switch (f.DataType()) {
    case data::FieldType::Currency: return QStringLiteral("#,##0.00");
    case data::FieldType::BCD:
      // A scale of 2 gives "#,##0.00".
      return f.Scale() > 0 ? QStringLiteral("#,##0.") + QString(f.Scale(), u'0') : QStringLiteral("#,##0");
    case data::FieldType::SmallInt:
    case data::FieldType::Integer:
    case data::FieldType::LargeInt: return QStringLiteral("0");
    default: return {};
  }
}

// GravaXLSX asks this before NumeroCabe and Valor, so a null cell stays empty instead of showing a
// number.
bool TTabelaDataSet::Nulo(int linha, int coluna) const { return ds_.IsNullAt(linha, colunas_[size_t(coluna)].Campo); }

double TTabelaDataSet::Valor(int linha, int coluna) const {
  return ds_.FloatAt(linha, colunas_[size_t(coluna)].Campo);
}

bool TTabelaDataSet::NumeroCabe(int linha, int coluna) const {
  const int campo = colunas_[size_t(coluna)].Campo;
  const data::Field &f = ds_.Fields(campo);
  // A BIGINT or a DECIMAL(18,4) reaches 18 or 19 digits; the double they are read into keeps
  // every one of them below 10^15 (of the value times 10^scale, for a decimal).
  switch (f.DataType()) {
    case data::FieldType::LargeInt: return std::fabs(ds_.FloatAt(linha, campo)) < 1e15;
    // With scale 4 the limit is 10^11: 12345678901.2345 goes out as a number, 123456789012.3456
    // (16 digits) as text.
    case data::FieldType::BCD: return std::fabs(ds_.FloatAt(linha, campo)) < std::pow(10.0, 15 - f.Scale());
    default: return true;
  }
}

}  // namespace Exportacao
