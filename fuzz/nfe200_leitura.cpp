// fuzz-deps: qelvadi_fiscal
// Fuzz target: any text read by the NF-e 2.00 (and 1.10) reader into a model. It must end in a model or in
// "Erro ao montar Nota": no crash, no hang, no leak, and nothing but runtime errors caught inside.
#include "fiscal/serializer/uNFeSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Leitor : public uNFeSerializer::TNFeSerializer {
 public:
  QString Le(const QString &Xml, uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota) {
    FNota = &Nota;
    FErroXML.clear();
    XMLToNotaV200(Xml);
    return FErroXML;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
  static Leitor leitor;
  uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
  const QString erro = leitor.Le(texto, nota);
  if (!erro.isEmpty() && erro != u"Erro ao montar Nota") std::abort();
  return 0;
}
