// fuzz-deps: qelvadi_common
// fuzz-sources: app/ArquivoConsulta.cpp
// A query file of the main form from anywhere: its lines, header and SQL are read and its
// placeholders filled without a crash; the header values keep their limits, the SQL starts where
// the header ends, and no placeholder is left in the filled text. The first 16 bytes give the two
// dates (any double, NaN and infinities included); the rest is the file.
#include "app/ArquivoConsulta.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  if (tamanho < 16) return 0;
  double ini, fim;
  std::memcpy(&ini, dados, sizeof ini);
  std::memcpy(&fim, dados + 8, sizeof fim);
  const QStringList linhas =
      ArquivoConsulta::SeparaLinhas(QByteArray(reinterpret_cast<const char *>(dados + 16), qsizetype(tamanho - 16)));
  ArquivoConsulta::ComandoRecusado(linhas);
  ArquivoConsulta::TCabecalho cabecalho;
  ArquivoConsulta::LeCabecalho(linhas, cabecalho);
  if (cabecalho.AliasEmpRev.size() > 20 || cabecalho.AliasData.size() > 30 || cabecalho.LinhaComando < 0 ||
      cabecalho.LinhaComando > linhas.size())
    std::abort();
  const QString sql = ArquivoConsulta::ComandoSQL(linhas, cabecalho.LinhaComando);
  for (const char *banco : {"INTERBASE", "ORACLE", "SQLSERVER"}) {
    const QString cheio = ArquivoConsulta::PreencheMarcadores(sql, QStringLiteral("(EMPRESA = 1 and REVENDA = 2)"), ini,
                                                              fim, QLatin1String(banco));
    for (const char *marca : {"#EMPRESA/REVENDA", "#DATA_INI", "#DATA_FIM"})
      if (cheio.contains(QLatin1String(marca), Qt::CaseInsensitive)) std::abort();
  }
  return 0;
}
