#pragma once
// What the targets of the invoice readers share: one text read by one layout's reader of
// TNFeSerializer into a fresh model. It must end in a model or in "Erro ao montar Nota": no
// crash, no hang, no leak, and nothing but runtime errors caught inside.
#include "fiscal/serializer/uNFeSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzleitura {

class TLeitor : public uNFeSerializer::TNFeSerializer {
 public:
  using TLeitura = void (TLeitor::*)(const QString &);
  static constexpr TLeitura V400 = &TLeitor::XMLToNotaV400;
  static constexpr TLeitura V310 = &TLeitor::XMLToNotaV310;
  static constexpr TLeitura V200 = &TLeitor::XMLToNotaV200;

  QString Le(TLeitura Leitura, const QString &Xml, uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota) {
    FNota = &Nota;
    FErroXML.clear();
    (this->*Leitura)(Xml);
    return FErroXML;
  }
};

inline int Le(TLeitor::TLeitura Leitura, const std::uint8_t *dados, std::size_t tamanho) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
  static TLeitor leitor;
  uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
  const QString erro = leitor.Le(Leitura, texto, nota);
  if (!erro.isEmpty() && erro != u"Erro ao montar Nota") std::abort();
  return 0;
}

}  // namespace fuzzleitura
