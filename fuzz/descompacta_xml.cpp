// fuzz-deps: qelvadi_fiscal
// Fuzz target: the Base64 text of a gzip-compressed document as the connector library hands it
// over. Any input must end in a text or a clean failure, within the size cap.
#include "fiscal/serializer/NFeUtil.h"
#include "platform/runtime/Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  const QString texto = QString::fromLatin1(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
  try {
    NFeUtil::DescompactaXML(texto, 1024 * 1024);
  } catch (const runtime::Exception &) {
  }
  return 0;
}
