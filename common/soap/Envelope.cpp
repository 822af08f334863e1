/*
 * Turns calls into SOAP 1.1 envelopes and answers back into objects, both ways driven by the
 * member tables of TTipoInfo and the XML names held in RegistroTipos. MontaPedido picks the
 * message style from the interface's options and fills a libxml2 tree through Escritor, which
 * recurses from object to member to object. LeResposta parses the answer, hands a fault to
 * LancaFalha, which throws, and otherwise finds the result part and fills it through ClasseDe and
 * LeMembros. Element nodes are borrowed from their document, so the owning Doc must outlive each
 * use of them. Classes have to be registered beforehand, or their names fall back to the C++ ones
 * without a namespace.
 */
#include "common/soap/Envelope.h"

#include "common/xml/XmlExterno.h"

#include <libxml/tree.h>

#include <cstring>

namespace soap {

namespace {

// Envelope, Body and Fault are matched against this exact URI, so a SOAP 1.2 envelope, which has
// another namespace, is rejected as invalid.
constexpr const char *kEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char *kEncoding = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char *kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char *kXsd = "http://www.w3.org/2001/XMLSchema";

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// A null pointer, as libxml2 returns for an absent attribute, becomes a null QString, so callers
// can test isEmpty without a separate check.
QString Q(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }

struct LiberaDoc {
  void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

// Objeto and Lista never arrive here: Membro handles both before its default branch asks for a
// scalar type.
const char *TipoXSD(TGenero g) {
  switch (g) {
    case TGenero::Inteiro: return "int";
    case TGenero::Inteiro64: return "long";
    case TGenero::Byte: return "byte";
    case TGenero::DataHora: return "dateTime";
    default: return "string";
  }
}

// A class's members with the class that declares each, base's first.
std::vector<std::pair<const TTipoInfo *, const TMembro *>> MembrosDe(const TTipoInfo &tipo) {
  std::vector<const TTipoInfo *> cadeia;
  // Inserting at the front puts the root class first: for C deriving from B deriving from A the
  // chain is A, B, C. The declaring class travels with each member because external names and
  // namespaces are registered per declarer.
  for (const TTipoInfo *t = &tipo; t; t = t->base) cadeia.insert(cadeia.begin(), t);
  std::vector<std::pair<const TTipoInfo *, const TMembro *>> membros;
  for (const TTipoInfo *t : cadeia)
    for (const TMembro &m : t->membros) membros.emplace_back(t, &m);
  return membros;
}

// One document under construction. Its nodes belong to doc_, and codificado_ decides whether types
// are written beside the values. Use one instance per message, since the root and the prefix
// counter are per document.
class Escritor {
 public:
  explicit Escritor(bool codificado) : codificado_(codificado), doc_(xmlNewDoc(X("1.0"))) {}

  xmlNodePtr Raiz(const QString &nome, const QString &ns) {
    xmlNodePtr raiz = xmlNewDocNode(doc_.get(), nullptr, X(nome.toUtf8().constData()), nullptr);
    xmlDocSetRootElement(doc_.get(), raiz);
    // Declared on the root before anything looks them up, so that Ns finds these prefixes from any
    // descendant instead of declaring a numbered one.
    xmlNewNs(raiz, X(kXsd), X("xsd"));
    xmlNewNs(raiz, X(kXsi), X("xsi"));
    if (codificado_) xmlNewNs(raiz, X(kEncoding), X("SOAP-ENC"));
    if (!ns.isEmpty()) xmlSetNs(raiz, Ns(raiz, ns));
    return raiz;
  }

  // SOAP-ENV:Envelope and its Body.
  xmlNodePtr Corpo() {
    // The root starts without a namespace because Raiz would give it a generated prefix; SOAP-ENV
    // is declared and applied just below.
    xmlNodePtr env = Raiz(QStringLiteral("Envelope"), {});
    xmlNsPtr ns = xmlNewNs(env, X(kEnvelope), X("SOAP-ENV"));
    xmlSetNs(env, ns);
    xmlNodePtr corpo = xmlNewChild(env, ns, X("Body"), nullptr);
    if (codificado_) xmlSetNsProp(corpo, ns, X("encodingStyle"), X(kEncoding));
    return corpo;
  }

  xmlNodePtr Elemento(xmlNodePtr pai, const QString &nome, const QString &ns) {
    // Not xmlNewChild: it would put an unqualified element in its parent's namespace.
    xmlNodePtr el = xmlAddChild(pai, xmlNewDocNode(doc_.get(), nullptr, X(nome.toUtf8().constData()), nullptr));
    // Must follow the attachment to the parent: Ns searches the ancestors, and a detached node
    // would miss the declarations already made there.
    if (!ns.isEmpty()) xmlSetNs(el, Ns(el, ns));
    return el;
  }

  void Texto(xmlNodePtr el, const QString &texto) {
    const QByteArray b = texto.toUtf8();
    // This call takes raw text, so characters such as & and < need no escaping here and are
    // escaped when the document is dumped. Empty text adds no node and leaves the element empty.
    xmlNodeAddContentLen(el, X(b.constData()), static_cast<int>(b.size()));
  }

  void Nil(xmlNodePtr el) { xmlSetNsProp(el, Ns(el, QLatin1String(kXsi)), X("nil"), X("true")); }

  // Writes xsi:type as a qualified name, for example xsd:int. Ns may declare the prefix on the
  // element itself, and a class with no namespace gives an unprefixed name. In the literal styles
  // nothing is written.
  void TipoXsi(xmlNodePtr el, const QString &ns, const QString &nome) {
    if (!codificado_) return;
    QByteArray valor = nome.toUtf8();
    if (xmlNsPtr n = Ns(el, ns)) valor = QByteArray(reinterpret_cast<const char *>(n->prefix)) + ':' + valor;
    xmlSetNsProp(el, Ns(el, QLatin1String(kXsi)), X("type"), X(valor.constData()));
  }

  void Escalar(xmlNodePtr el, const QString &texto, const char *tipoXsd) {
    Texto(el, texto);
    TipoXsi(el, QLatin1String(kXsd), QLatin1String(tipoXsd));
  }

  // Works from the object's real class, not the declared one, so a derived instance writes its own
  // members after the inherited ones. Nothing tracks visited objects: a shared one is written at
  // each reference, and the graph must have no cycles.
  void Objeto(xmlNodePtr el, const TObjetoSOAP &obj) {
    const TRegistroTipos &reg = RegistroTipos();
    TipoXsi(el, reg.Namespace(obj.Tipo()), reg.NomeXML(obj.Tipo()));
    for (const auto &[declarante, m] : MembrosDe(obj.Tipo())) Membro(el, obj, *declarante, *m);
  }

  QByteArray Texto() const {
    xmlChar *mem = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc_.get(), &mem, &tamanho, "UTF-8");
    // The buffer belongs to libxml2, so its bytes are copied before xmlFree releases it.
    QByteArray texto(reinterpret_cast<const char *>(mem), tamanho);
    xmlFree(mem);
    return texto;
  }

 private:
  // The prefix of a namespace in scope at `no`, declared there (NS1, NS2 ...) when none is.
  xmlNsPtr Ns(xmlNodePtr no, const QString &uri) {
    if (uri.isEmpty()) return nullptr;
    const QByteArray u = uri.toUtf8();
    if (xmlNsPtr ns = xmlSearchNsByHref(doc_.get(), no, X(u.constData()))) return ns;
    // The search climbs ancestors but not siblings, so two sibling elements may declare the same
    // URI as NS1 and NS2. Counting per document keeps generated prefixes from clashing.
    const QByteArray prefixo = "NS" + QByteArray::number(++prefixos_);
    return xmlNewNs(no, X(u.constData()), X(prefixo.constData()));
  }

  void Membro(xmlNodePtr el, const TObjetoSOAP &obj, const TTipoInfo &declarante, const TMembro &m) {
    // Absence needs the mfOpcional flag: a mandatory member that was never set is still handled
    // below.
    if ((m.flags & mfOpcional) && !m.definido(obj)) return;
    const TRegistroTipos &reg = RegistroTipos();
    const QString nome = reg.NomeMembro(declarante, m);
    const QString ns = (m.flags & mfQualificado) ? reg.Namespace(declarante) : QString();
    switch (m.genero) {
      case TGenero::Objeto: {
        const auto objetos = m.objetos(obj);
        // A null object becomes an xsi:nil element when the member is nillable and is otherwise
        // left out.
        if (!objetos.empty()) Objeto(Elemento(el, nome, ns), *objetos.front());
        else if (m.flags & mfNillable) Nil(Elemento(el, nome, ns));
        return;
      }
      case TGenero::Lista: {
        const auto objetos = m.objetos(obj);
        // Repeated items sit directly under the owner, with no wrapper, so an empty list leaves no
        // element.
        if (m.flags & mfRepetido) {
          for (const TObjetoSOAP *item : objetos) Objeto(Elemento(el, nome, ns), *item);
          return;
        }
        // The wrapper is written for an empty list too, which keeps it distinct from an omitted
        // optional member.
        xmlNodePtr lista = Elemento(el, nome, ns);
        const TTipoInfo &tipoItem = m.tipoObjeto();
        QString nomeItem = reg.NomeItem(declarante, m);
        if (nomeItem.isEmpty()) nomeItem = reg.NomeXML(tipoItem);
        if (codificado_) {
          TipoXsi(lista, QLatin1String(kEncoding), QStringLiteral("Array"));
          // Three items of a class named Item, in a namespace bound to NS1, give the arrayType
          // value NS1:Item[3].
          const QString tipo = QStringLiteral("%1[%2]").arg(reg.NomeXML(tipoItem)).arg(objetos.size());
          xmlNsPtr nsItem = Ns(lista, reg.Namespace(tipoItem));
          const QByteArray valor =
              (nsItem ? QByteArray(reinterpret_cast<const char *>(nsItem->prefix)) + ':' : QByteArray()) + tipo.toUtf8();
          xmlSetNsProp(lista, Ns(lista, QLatin1String(kEncoding)), X("arrayType"), X(valor.constData()));
        }
        for (const TObjetoSOAP *item : objetos) Objeto(Elemento(lista, nomeItem, ns), *item);
        return;
      }
      default:
        Escalar(Elemento(el, nome, ns), m.texto(obj), TipoXSD(m.genero));
    }
  }

  bool codificado_;
  Doc doc_;
  int prefixos_ = 0;
};

// ---- reading ------------------------------------------------------------------------------------

QString Local(xmlNodePtr no) { return Q(no->name); }
QString NsDe(xmlNodePtr no) { return no->ns ? Q(no->ns->href) : QString(); }

// Accepts a null node, so the root of an empty document can be tested directly. An element without
// a namespace never matches.
bool Eh(xmlNodePtr no, const char *local, const char *ns) {
  return no && no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, X(local)) && no->ns &&
         xmlStrEqual(no->ns->href, X(ns));
}

// Skips whitespace and comments between elements. A null parent gives null, which lets LancaFalha
// pass a missing detail.
xmlNodePtr PrimeiroElemento(xmlNodePtr pai) {
  for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

std::vector<xmlNodePtr> Elementos(xmlNodePtr pai) {
  std::vector<xmlNodePtr> v;
  for (xmlNodePtr c = pai->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) v.push_back(c);
  return v;
}

QString Conteudo(xmlNodePtr no) {
  // Joins the text of all descendants, CDATA included, and does not trim it: spaces in a text
  // member are data. The returned copy must be freed here.
  xmlChar *c = xmlNodeGetContent(no);
  const QString texto = Q(c);
  xmlFree(c);
  return texto;
}

QString AtributoXsi(xmlNodePtr no, const char *nome) {
  xmlChar *v = xmlGetNsProp(no, X(nome), X(kXsi));
  const QString texto = Q(v);
  xmlFree(v);
  return texto.trimmed();
}

bool Nil(xmlNodePtr no) {
  const QString v = AtributoXsi(no, "nil");
  // XML Schema allows both spellings of a true boolean.
  return v == QLatin1String("true") || v == QLatin1String("1");
}

[[noreturn]] void Invalida(const QString &motivo) {
  throw runtime::Exception(QStringLiteral("Resposta SOAP inválida: %1").arg(motivo));
}

// Declared ahead because it and LeMembros call each other for nested objects; the default argument
// can be given just once, here.
std::unique_ptr<TObjetoSOAP> LeObjetoDe(xmlNodePtr el, const TTipoInfo &declarado, const QString &mensagem = {});

void LeMembros(xmlNodePtr el, TObjetoSOAP &obj) {
  const TRegistroTipos &reg = RegistroTipos();
  const auto membros = MembrosDe(obj.Tipo());
  for (xmlNodePtr c : Elementos(el)) {
    const QString local = Local(c);
    const TMembro *m = nullptr;
    const TTipoInfo *declarante = nullptr;
    // The first match wins, and base classes come first, so a base member takes precedence over a
    // derived one with the same XML name.
    for (const auto &[t, membro] : membros)
      if (reg.NomeMembro(*t, *membro) == local) {
        m = membro;
        declarante = t;
        break;
      }
    if (!m) continue;
    const bool nil = Nil(c);
    switch (m->genero) {
      case TGenero::Objeto:
        if (nil) m->defineNil(obj);
        else m->recebeObjeto(obj, LeObjetoDe(c, m->tipoObjeto()));
        break;
      case TGenero::Lista:
        // Marks the member before any item arrives, which is all an empty wrapper leaves behind.
        // With mfRepetido it runs again for each sibling, so gathering them relies on defineNil
        // keeping the items already received.
        m->defineNil(obj);
        if (nil) break;
        if (m->flags & mfRepetido) {
          m->recebeObjeto(obj, LeObjetoDe(c, m->tipoObjeto()));
        } else {
          for (xmlNodePtr item : Elementos(c))
            if (!Nil(item)) m->recebeObjeto(obj, LeObjetoDe(item, m->tipoObjeto()));
        }
        break;
      default:
        if (nil) {
          m->defineNil(obj);
          break;
        }
        try {
          m->defineTexto(obj, Conteudo(c));
        } catch (const runtime::EConvertError &e) {
          // Names the declaring class and the XML element, so the message points at the value that
          // failed to convert.
          Invalida(QStringLiteral("%1.%2: %3").arg(QLatin1String(declarante->nome), local, e.Message()));
        }
    }
  }
}

// The class xsi:type names, when it is the declared one or derives from it.
const TTipoInfo &ClasseDe(xmlNodePtr el, const TTipoInfo &declarado) {
  // For "a:Pedido" the colon is at 1, giving prefix a and name Pedido. Without a colon the index
  // is -1: the default namespace is searched and mid(0) keeps the whole name.
  const QString tipo = AtributoXsi(el, "type");
  if (tipo.isEmpty()) return declarado;
  const int dp = tipo.indexOf(QLatin1Char(':'));
  const QByteArray prefixo = dp < 0 ? QByteArray() : tipo.left(dp).toUtf8();
  xmlNsPtr ns = xmlSearchNs(el->doc, el, dp < 0 ? nullptr : X(prefixo.constData()));
  const QString uri = ns ? Q(ns->href) : QString(), nome = tipo.mid(dp + 1);
  // Several classes may share one XML name (a type and its element classes): the declared one
  // stands when the name is its own.
  const TRegistroTipos &reg = RegistroTipos();
  if (reg.Namespace(declarado) == uri && reg.NomeXML(declarado) == nome) return declarado;
  const TTipoInfo *t = reg.Classe(uri, nome);
  // An unknown or unrelated type falls back to the declared class without an error, so callers can
  // count on the result being that class or one derived from it.
  return t && t->DerivaDe(declarado) ? *t : declarado;
}

std::unique_ptr<TObjetoSOAP> LeObjetoDe(xmlNodePtr el, const TTipoInfo &declarado, const QString &mensagem) {
  const TTipoInfo &tipo = ClasseDe(el, declarado);
  std::unique_ptr<TObjetoSOAP> obj = tipo.cria(mensagem);
  LeMembros(el, *obj);
  return obj;
}

Doc LeDocumento(const QByteArray &bytes) {
  try {
    return Doc(XmlExterno::Le(bytes));
  } catch (const runtime::Exception &e) {
    // Gives loader errors the same prefix as the other bad answers. Invalida never returns, so
    // this path needs no return value.
    Invalida(e.Message());
  }
}

QString TextoDoNo(xmlNodePtr no) {
  // Serialises the whole subtree, markup included; the text is copied out before the buffer that
  // owns it is freed.
  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodeDump(buf, no->doc, no, 0, 0);
  const QString texto = Q(xmlBufferContent(buf));
  xmlBufferFree(buf);
  return texto;
}

[[noreturn]] void LancaFalha(xmlNodePtr falha) {
  QString codigo, texto, ator;
  xmlNodePtr detalhe = nullptr;
  for (xmlNodePtr c : Elementos(falha)) {
    // Matched by local name alone, which accepts these elements with or without a namespace.
    const QString local = Local(c);
    if (local == QLatin1String("faultcode")) codigo = Conteudo(c).trimmed();
    else if (local == QLatin1String("faultstring")) texto = Conteudo(c).trimmed();
    else if (local == QLatin1String("faultactor")) ator = Conteudo(c).trimmed();
    else if (local == QLatin1String("detail")) detalhe = c;
  }
  const QString mensagem =
      texto.isEmpty() ? QStringLiteral("O serviço respondeu com uma falha SOAP sem descrição [%1].").arg(codigo) : texto;
  xmlNodePtr primeiro = PrimeiroElemento(detalhe);
  // Just the first element inside detail selects the fault class. With no detail or no match, the
  // plain ERemotableException carries the message.
  const TTipoInfo *tipo = primeiro ? RegistroTipos().Excecao(NsDe(primeiro), Local(primeiro)) : nullptr;
  std::unique_ptr<TObjetoSOAP> obj =
      tipo ? LeObjetoDe(primeiro, *tipo, mensagem) : ERemotableException::TipoDe().cria(mensagem);
  // The cast relies on each class flagged as excecao in the registry deriving from
  // ERemotableException.
  auto &excecao = static_cast<ERemotableException &>(*obj);
  excecao.FaultCode = codigo;
  excecao.FaultActor = ator;
  if (detalhe) excecao.FaultDetail = TextoDoNo(detalhe);
  // Throws through the class's own function so that handlers see the registered type; throwing the
  // reference would slice it to ERemotableException. Unwinding destroys obj, so the thrown
  // exception has to be a copy.
  obj->Tipo().lanca(*obj);
  throw excecao;  // not reached: lanca throws
}

}  // namespace

QByteArray MontaPedido(const TInterfaceInfo &interface, const TOperacao &operacao,
                       const std::vector<TArgumento> &argumentos) {
  // Checked first because the loop indexes both vectors with the same position.
  if (argumentos.size() != operacao.parametros.size())
    throw runtime::Exception(QStringLiteral("A operação SOAP %1 espera %2 parâmetro(s), %3 recebido(s).")
                                 .arg(operacao.nome)
                                 .arg(operacao.parametros.size())
                                 .arg(argumentos.size()));
  const bool documento = interface.opcoes & ioDocument;
  // Options 3 (document and literal) put objects straight in the Body, 1 wraps them in the
  // operation's element, and 0 or 2 give encoded RPC, as ioLiteral has no effect alone.
  const bool literal = documento && (interface.opcoes & ioLiteral);
  Escritor w(!documento);
  xmlNodePtr corpo = w.Corpo();
  xmlNodePtr pai = literal ? corpo : w.Elemento(corpo, operacao.nome, interface.ns);
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const TParametro &p = operacao.parametros[i];
    // The parameter's own namespace wins; failing that, document style uses the interface's and
    // RPC leaves the element unqualified.
    const QString ns = !p.ns.isEmpty() ? p.ns : documento ? interface.ns : QString();
    auto errado = [&] {
      return runtime::Exception(
          QStringLiteral("Parâmetro %1 da operação SOAP %2 de tipo inesperado.").arg(p.nome, operacao.nome));
    };
    if (const auto *texto = std::get_if<QString>(&argumentos[i])) {
      if (p.tipo != TTipoParametro::Texto) throw errado();
      w.Escalar(w.Elemento(pai, p.nome, ns), *texto, "string");
    } else if (const auto *inteiro = std::get_if<qint32>(&argumentos[i])) {
      if (p.tipo != TTipoParametro::Inteiro) throw errado();
      w.Escalar(w.Elemento(pai, p.nome, ns), QString::number(*inteiro), "int");
    } else {
      const TObjetoSOAP *obj = std::get<const TObjetoSOAP *>(argumentos[i]);
      if (p.tipo != TTipoParametro::Objeto || (obj && !obj->Tipo().DerivaDe(p.classe()))) throw errado();
      if (!obj) {
        // A nil argument without mfNillable sends no element at all.
        if (p.flags & mfNillable) w.Nil(w.Elemento(pai, p.nome, ns));
        continue;
      }
      xmlNodePtr el = w.Elemento(pai, p.nome, ns);
      // As the body part, an object without the literal option goes inside an element of its class.
      if (literal && !(RegistroTipos().Opcoes(*obj) & xoLiteralParam))
        el = w.Elemento(el, RegistroTipos().NomeXML(obj->Tipo()), RegistroTipos().Namespace(obj->Tipo()));
      w.Objeto(el, *obj);
    }
  }
  return w.Texto();
}

TResultado LeResposta(const TInterfaceInfo &interface, const TOperacao &operacao, const QByteArray &resposta) {
  Doc doc = LeDocumento(resposta);
  xmlNodePtr env = xmlDocGetRootElement(doc.get());
  if (!Eh(env, "Envelope", kEnvelope)) Invalida(QStringLiteral("o documento não é um envelope SOAP 1.1."));
  xmlNodePtr corpo = nullptr;
  // Other children of the envelope, such as a Header, are ignored; if Body were repeated, the last
  // would count.
  for (xmlNodePtr c : Elementos(env))
    if (Eh(c, "Body", kEnvelope)) corpo = c;
  if (!corpo) Invalida(QStringLiteral("envelope sem Body."));
  xmlNodePtr primeiro = PrimeiroElemento(corpo);
  if (!primeiro) Invalida(QStringLiteral("Body vazio."));
  // Tested before the style matters, since a fault has the same place in all three. LancaFalha
  // does not return.
  if (Eh(primeiro, "Fault", kEnvelope)) LancaFalha(primeiro);

  const bool documento = interface.opcoes & ioDocument;
  const bool literal = documento && (interface.opcoes & ioLiteral);
  // In literal style the first Body element is the result itself. Otherwise it is the response
  // wrapper, whose name is not checked, and the result is looked for among its children.
  xmlNodePtr parte = primeiro;
  if (!literal) {
    const QString nome = operacao.resultado.nome.isEmpty() ? QStringLiteral("return") : operacao.resultado.nome;
    parte = nullptr;
    for (xmlNodePtr c : Elementos(primeiro))
      if (Local(c) == nome) parte = c;
    // Services differ in how they name this part, so the first child is taken when none has the
    // expected name.
    if (!parte) parte = PrimeiroElemento(primeiro);
  }
  TResultado r;
  // An absent or nil part returns with presente false, which tells it apart from an empty text.
  if (!parte || Nil(parte)) return r;
  const TParametro &res = operacao.resultado;
  switch (res.tipo) {
    case TTipoParametro::Texto:
      r.texto = Conteudo(parte);
      break;
    case TTipoParametro::Inteiro:
      try {
        r.inteiro = detalhe::Escalar<qint32>::Le(Conteudo(parte));
      } catch (const runtime::EConvertError &e) {
        Invalida(e.Message());
      }
      break;
    case TTipoParametro::Objeto: {
      const TTipoInfo &tipo = ClasseDe(parte, res.classe());
      // Created before the members are located because Opcoes also reads the options held by the
      // instance.
      r.objeto = tipo.cria({});
      xmlNodePtr membros = parte;
      // Mirrors MontaPedido: without xoLiteralParam the members lie one element deeper. If that
      // inner element is missing, the object stays as its constructor left it.
      if (literal && !(RegistroTipos().Opcoes(*r.objeto) & xoLiteralParam)) membros = PrimeiroElemento(parte);
      if (membros) LeMembros(membros, *r.objeto);
      break;
    }
    case TTipoParametro::Lista:
      for (xmlNodePtr item : Elementos(parte))
        if (!Nil(item)) r.lista.push_back(LeObjetoDe(item, res.classe()));
      break;
  }
  // Reached after the value was read in full; a conversion failure has already thrown.
  r.presente = true;
  return r;
}

QByteArray EscreveObjeto(const TObjetoSOAP &obj, const QString &elemento, bool codificado) {
  Escritor w(codificado);
  // The root takes the class's namespace, while its name is the caller's choice and need not be
  // the registered one.
  w.Objeto(w.Raiz(elemento, RegistroTipos().Namespace(obj.Tipo())), obj);
  return w.Texto();
}

std::unique_ptr<TObjetoSOAP> LeObjeto(const QByteArray &xml, const TTipoInfo &tipo) {
  Doc doc = LeDocumento(xml);
  // The root's name is not compared with the class; xsi:type alone can change which class is
  // created.
  return LeObjetoDe(xmlDocGetRootElement(doc.get()), tipo);
}

}  // namespace soap
