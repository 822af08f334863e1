// A result of very many columns whose names repeat, as a `*` over the same wide table joined many
// times gives (64 joins of a 369-column table: 23,616 columns, each name 64 times): the time the
// dataset takes to name its fields on the load, once the square of the columns. Target: well
// under a second. (The export's choice of the fields from the main form's list of every name was
// the square too; the whole is measured through exporta-driver, see the README.)
//
//   build/bench/bench_colunas_repetidas [tables] [columns per table]   (64 369 by default)
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "platform/data/ClientDataSet.h"

using namespace data;

namespace {
class SoColunas final : public Statement {
 public:
  explicit SoColunas(std::vector<ColumnInfo> cols) : Statement(QStringLiteral("select"), false), cols_(std::move(cols)) {}
  void Execute() override {}
  bool IsQuery() const override { return true; }
  long long RowsAffected() const override { return 0; }
  const std::vector<ColumnInfo> &Columns() const override { return cols_; }
  bool Fetch() override { return false; }
  void CloseCursor() override {}
  bool IsNull(int) const override { return true; }
  std::int32_t GetInt32(int) const override { return 0; }
  std::int64_t GetInt64(int) const override { return 0; }
  double GetDouble(int) const override { return 0; }
  TDateTime GetDateTime(int) const override { return 0; }
  bool GetBool(int) const override { return false; }
  std::string_view GetText(int) const override { return {}; }
  QByteArray GetBytes(int) const override { return {}; }

 private:
  std::vector<ColumnInfo> cols_;
};
}  // namespace

int main(int argc, char **argv) {
  const int tabelas = argc > 1 ? std::atoi(argv[1]) : 64;
  const int largura = argc > 2 ? std::atoi(argv[2]) : 369;
  std::vector<ColumnInfo> cols;
  for (int t = 0; t < tabelas; ++t)
    for (int c = 0; c < largura; ++c) cols.push_back({QStringLiteral("COLUNA_DA_TABELA_%1").arg(c), {}, {}, FieldType::Integer});
  SoColunas st(std::move(cols));
  ClientDataSet ds;
  QElapsedTimer t;
  t.start();
  ds.LoadFromStatement(st);
  const qint64 carga = t.elapsed();
  std::printf("%d colunas: nomes na carga %lld ms\n", ds.FieldCount(), static_cast<long long>(carga));
  return ds.FindField(QStringLiteral("COLUNA_DA_TABELA_0_%1").arg(tabelas - 1)) ? 0 : 1;
}
