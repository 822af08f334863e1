// fuzz-sources: common/rewriter/*.cpp platform/data/SqlText.cpp
// fuzz-deps: Qt6::Core
//
// The rewriter must take any text: no crash, no hang, and on a database kind other than SQL
// Server a statement without the stock item table comes back exactly as it went in. Every input
// (bytes read as Latin-1, so control and high characters come through) runs through both copies
// of the rewriter and with and without ":" parameters.

#include "common/rewriter/ConverteSQL.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString sql = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
  static const QString sqlServer = QStringLiteral("SQLSERVER");
  static const QString oracle = QStringLiteral("ORACLE");

  ZynUtils::ConverteSQLBancoDados(sql, sqlServer, 1, false);
  ZynUtils::ConverteSQLBancoDados(sql, sqlServer, 2, true, ZynUtils::OpcoesSelecaoRegistro);

  const QString outro = ZynUtils::ConverteSQLBancoDados(sql, oracle, 1, true);
  if (!sql.contains(QStringLiteral(" PEC_ITEM_ESTOQUE")) && outro != sql) std::abort();
  return 0;
}
