#pragma once
// SOAP 1.1 envelopes of a call and of its answer, in the three styles an interface may register:
// document/literal with the request object as the body part, document with the parameters
// wrapped in an element named after the operation (the answer's part named "return" or as
// registered), and RPC with encoded parameters (xsi:type on every value, SOAP-ENC encodingStyle).
// Answers are read through the program's one loader of outside XML; members are found by their
// local name, and elements the class does not know are passed over.
#include "common/soap/Registros.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace soap {

// An argument of a call: text, integer, or an object (nullptr: nil), in the operation's order.
using TArgumento = std::variant<QString, qint32, const TObjetoSOAP *>;

struct TResultado {
  bool presente = false;  // the result came with a value (not absent, not nil)
  QString texto;
  qint32 inteiro = 0;
  std::unique_ptr<TObjetoSOAP> objeto;
  std::vector<std::unique_ptr<TObjetoSOAP>> lista;
};

// The request's envelope, UTF-8. Raises runtime::Exception when the arguments do not fit the
// operation.
QByteArray MontaPedido(const TInterfaceInfo &interface, const TOperacao &operacao,
                       const std::vector<TArgumento> &argumentos);
// The result of an answer. A fault raises the registered fault class its detail names (with its
// members read), else ERemotableException; its message is the fault's text. An answer that is not
// XML, not a SOAP 1.1 envelope or holds a value that does not fit its member raises
// runtime::Exception saying so.
TResultado LeResposta(const TInterfaceInfo &interface, const TOperacao &operacao, const QByteArray &resposta);

// One object alone as the root element `elemento` in its class's namespace (literal, or encoded
// with xsi:type), and back: an object of `tipo`, or of the registered class derived from it that
// xsi:type names.
QByteArray EscreveObjeto(const TObjetoSOAP &obj, const QString &elemento, bool codificado = false);
std::unique_ptr<TObjetoSOAP> LeObjeto(const QByteArray &xml, const TTipoInfo &tipo);

// The object of a result as its class (nullptr for none); raises runtime::Exception when the
// answer brought another class.
template <class T>
std::unique_ptr<T> Como(std::unique_ptr<TObjetoSOAP> obj) {
  if (!obj) return nullptr;
  T *p = dynamic_cast<T *>(obj.get());
  if (!p)
    throw runtime::Exception(QStringLiteral("Resposta SOAP inválida: %1 esperado, %2 recebido.")
                                 .arg(QLatin1String(T::TipoDe().nome), QLatin1String(obj->Tipo().nome)));
  obj.release();
  return std::unique_ptr<T>(p);
}

template <class T>
std::vector<std::unique_ptr<T>> ComoLista(std::vector<std::unique_ptr<TObjetoSOAP>> itens) {
  std::vector<std::unique_ptr<T>> lista;
  for (auto &item : itens) lista.push_back(Como<T>(std::move(item)));
  return lista;
}

}  // namespace soap
