#pragma once
// What the two targets of the document distribution share: the fuzz input made into an answer,
// and a store that checks each row it is handed.
//
// The first byte picks the form. Odd: the rest is one document, which is packed (UTF-8, gzip,
// Base64) as the only docZip of a well-formed answer under the schema that the byte's higher bits
// pick, so that the readers behind the unpacking see documents that a mutation of the Base64
// would never reach. Even, with bit 1 clear: the rest is the whole answer text, as the service
// sent it. Even, with bit 1 set: the rest is the connector's result document, read as the
// download reads it (its status and its NfeXml), and its answer only when the status is "138".
#include "fiscal/services/DistribuicaoDFe.h"
#include "fiscal/services/uNfeDMSServer.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/Gzip64.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace fuzzdistribuicao {

// The NSU the packed docZip carries, which the answer must end with.
inline constexpr int kNSU = 4321;

struct TEntrada {
  QString Texto;
  bool Embalada = false;  // one docZip packed by the target
  bool Conector = false;  // the connector's result document around the answer
};

inline TEntrada Entrada(const std::uint8_t *dados, std::size_t tamanho, const char *Namespace,
                        std::initializer_list<const char *> Esquemas) {
  TEntrada e;
  if (tamanho == 0) return e;
  const QString resto = QString::fromUtf8(reinterpret_cast<const char *>(dados) + 1, static_cast<qsizetype>(tamanho - 1));
  if (!(dados[0] & 1)) {
    e.Texto = resto;
    e.Conector = dados[0] & 2;
    return e;
  }
  e.Embalada = true;
  const char *esquema = Esquemas.begin()[(dados[0] >> 1) % Esquemas.size()];
  e.Texto = QStringLiteral("<retDistDFeInt xmlns=\"%1\" versao=\"1.01\"><tpAmb>1</tpAmb><verAplic>1</verAplic>"
                              "<cStat>138</cStat><xMotivo>ok</xMotivo><dhResp>2020-11-10T14:05:09-03:00</dhResp>"
                              "<ultNSU>000000000000001</ultNSU><maxNSU>000000000009999</maxNSU><loteDistDFeInt>"
                              "<docZip NSU=\"%2\" schema=\"%3\">%4</docZip></loteDistDFeInt></retDistDFeInt>")
                   .arg(QLatin1String(Namespace))
                   .arg(kNSU, 15, 10, QLatin1Char('0'))
                   .arg(QLatin1String(esquema), testsupport::Gzip64(resto));
  return e;
}

namespace detalhe {
class TLeituraConector : public uNfeDMSServer::TNfeObjeto {
 public:
  explicit TLeituraConector(const QString &Texto) {
    FXmlRetorno = Texto;
    LeRetorno();
  }
};
}  // namespace detalhe

// The answer text the distribution reading gets; none when the connector's status stops it.
inline std::optional<QString> Resposta(const TEntrada &e) {
  if (!e.Conector) return e.Texto;
  const detalhe::TLeituraConector leitura(e.Texto);
  if (leitura.Status() != u"138") return std::nullopt;
  return leitura.XmlRetorno();
}

// What holds for every row, whatever the document: a summary never stores its text, a stored
// text is never empty, and the row (or the refusal of an unreadable document) carries the NSU of
// its docZip when the target packed it.
class TDestino : public DistribuicaoDFe::TDestinoDFe {
 public:
  explicit TDestino(bool Embalada) : Embalada(Embalada) {}
  void Grava(const DistribuicaoDFe::TDocumentoRecebido &d) override {
    using DistribuicaoDFe::TDocumentoRecebido;
    if (d.Tipo == TDocumentoRecebido::ResumoNFe && d.GravaXml) std::abort();
    if (d.GravaXml && d.Xml.isEmpty()) std::abort();
    if (Embalada && d.NSU != kNSU) std::abort();
  }
  // A document left out keeps the NSU of its docZip too.
  void Recusa(qint64 NSU, const QString &, const QString &) override {
    if (Embalada && NSU != kNSU) std::abort();
  }

 private:
  bool Embalada;
};

// The input in the form its first byte picks, read by Processa (ProcessaRetornoDFe or
// ProcessaRetornoCTe, called with the answer, Filtro and a checking store): it must end in an NSU
// (that of the packed docZip, for a packed document) or in a runtime::Exception.
template <class F>
int Le(const std::uint8_t *dados, std::size_t tamanho, const char *Namespace,
       std::initializer_list<const char *> Esquemas, const DistribuicaoDFe::TFiltroDFe &Filtro, F Processa) {
  const TEntrada entrada = Entrada(dados, tamanho, Namespace, Esquemas);
  const auto resposta = Resposta(entrada);
  if (!resposta) return 0;
  TDestino destino(entrada.Embalada);
  try {
    const qint64 nsu = Processa(*resposta, Filtro, destino);
    if (entrada.Embalada && nsu != kNSU) std::abort();
  } catch (const runtime::Exception &) {
  }
  return 0;
}

}  // namespace fuzzdistribuicao
