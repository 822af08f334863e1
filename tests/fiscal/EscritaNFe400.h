#pragma once
// What the tests of the layout 4.00 writer share: a valid base invoice, the writer run with a fixed
// clock, XPath over the written text, and signing plus validation against nfe_v4.00.xsd.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/CertificadoTeste.h"

typedef struct _xmlNodeSet *xmlNodeSetPtr;

namespace escrita400 {

using namespace uNotaFiscalEletronicaObj;
using uNFeSerializer::TNFeSerializer;

const testsupport::CertificadoTeste &Cert();

template <class T>
T &Novo(TLista<T> &lista) {
  lista.push_back(std::make_unique<T>());
  return *lista.back();
}

// A sale between two companies of São Paulo: one item (a part with exempt ICMS and PIS/COFINS
// not taxed), paid in cash, no carrier.
std::unique_ptr<TNotaFiscalEletronica> NotaBase();

// Appends the base invoice's item: a part sold at 100.00 inside the state, exempt ICMS, PIS and
// COFINS not taxed.
TProduto &NovoItem(TNotaFiscalEletronica &n);
// Makes the item a new car with every vehicle detail the schema asks for.
void Veiculo(TProduto &p, const QString &chassi = QStringLiteral("9BWZZZ377VT004251"));

// The fixed item of the document tests: the product group from the model item, ICMS40, PISNT
// and COFINSNT, whatever the item's taxes say.
TNFeSerializer::TEscritorItem ItemFixo(TNotaFiscalEletronica &n);

extern const TDateTime kAgora;  // the writer's clock in these tests

struct Escrito {
  bool ok = false;
  QString xml, erro;
};
// Writes n with the fixed item, or with the real item writer when ItemReal.
Escrito Escreve(TNotaFiscalEletronica &n, bool ItemReal = false);

// XPath over the written text: "ide/tpAmb" is any ide's tpAmb in the NF-e namespace.
class Xp {
 public:
  explicit Xp(const QString &xml);
  // The text of the first match, or "∅" when nothing matches.
  QString operator()(const QString &caminho) const;
  int Conta(const QString &caminho) const;
  // The local names of the children of the first match, in document order.
  QStringList Filhos(const QString &caminho) const;

 private:
  void Avalia(const QString &caminho, const std::function<void(xmlNodeSetPtr)> &f) const;
  fiscal::xml::DocumentPtr doc_;
};

// Signs the text and validates it against Esquema (nfe_v4.00.xsd unless given); "" when both
// succeed.
QString AssinaEValida(const QString &xml, QString *assinadoSaida = nullptr,
                      const QString &Esquema = QStringLiteral("nfe_v4.00.xsd"));

// One case of a rule table: a change to the base model, the values expected at paths ("∅":
// absent) and whether the document must be valid; a document that cannot be valid is the
// writer's error, given in erro (the text is still written and checked).
struct Caso {
  const char *nome;
  std::function<void(TNotaFiscalEletronica &)> ajusta;
  std::vector<std::pair<QString, QString>> esperado;
  bool valido = true;
  std::function<void(const TNotaFiscalEletronica &)> confere = nullptr;  // the model afterwards
  std::function<void(const TNotaFiscalEletronica &, const QString &xml)> confereTexto = nullptr;
  const char *erro = nullptr;
};
// Each case on a model made by Base, its document checked against Esquema.
void Executa(const std::vector<Caso> &casos, bool ItemReal = false,
             const std::function<std::unique_ptr<TNotaFiscalEletronica>()> &Base = NotaBase,
             const QString &Esquema = QStringLiteral("nfe_v4.00.xsd"));

}  // namespace escrita400
