// fuzz-deps: qelvadi_platform
// Filter expressions of client datasets come from screens and stored settings: any text is either
// refused with DataError or filters the records, never a crash or a hang.
#include "platform/data/ClientDataSet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  if (tamanho == 0) return 0;
  static data::ClientDataSet *ds = [] {
    auto *d = new data::ClientDataSet;
    d->FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
    d->FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 30);
    d->FieldDefs().Add(QStringLiteral("LIMITE"), data::FieldType::BCD, 2);
    d->FieldDefs().Add(QStringLiteral("DESDE"), data::FieldType::Date);
    d->FieldDefs().Add(QStringLiteral("ATIVO"), data::FieldType::Boolean);
    d->CreateDataSet();
    d->AppendRecord({1, QStringLiteral("Ágata Motors"), 1000.5, QStringLiteral("01/02/2020"), true});
    d->AppendRecord({2, QVariant(), QVariant(), QVariant(), false});
    d->AppendRecord({3, QStringLiteral("O'Neil"), -0.01, QStringLiteral("31/12/1899"), QVariant()});
    d->MergeChangeLog();
    return d;
  }();
  const QString expressao =
      QString::fromUtf8(reinterpret_cast<const char *>(dados + 1), static_cast<qsizetype>(tamanho - 1));
  try {
    ds->SetFiltered(false);
    ds->SetFilterOptions(dados[0] & 3u);
    ds->SetFilter(expressao);
    ds->SetFiltered(true);
    for (ds->First(); !ds->Eof(); ds->Next()) {
    }
  } catch (const data::DataError &) {
  }
  return 0;
}
