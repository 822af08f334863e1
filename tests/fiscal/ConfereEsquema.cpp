/*
 * Checks the types a layout declares against the XSD files they were modelled on and returns the
 * differences as text. Confere loads the files into an Esquema, and Conferencia::Visita walks down
 * from each root, noting which schema types every declared type is paired with. Only after that
 * can Compara run: it flattens both sides to a Forma, applies the stated Desvio entries to the
 * schema side and compares. Schema nodes are passed around as raw pointers into the documents the
 * Esquema holds, so it must outlive the comparison.
 */
#include "tests/fiscal/ConfereEsquema.h"

#include "fiscal/binding/XmlDocument.h"

#include <QFile>
#include <QSet>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <set>

namespace esquemas {

namespace {

const char *const kXs = "http://www.w3.org/2001/XMLSchema";

QString S(const xmlChar *t) { return QString::fromUtf8(reinterpret_cast<const char *>(t)); }

// xmlGetProp returns an allocated copy, hence the xmlFree. A missing attribute gives a null
// string, which the callers test as empty.
QString Attr(xmlNode *n, const char *name) {
  xmlChar *v = xmlGetProp(n, BAD_CAST name);
  QString s = v ? S(v) : QString();
  xmlFree(v);
  return s;
}

// Compares the namespace and the local name, not the prefix, so "xs:element" and "xsd:element" are
// both recognised. The type test comes first because the text between elements also appears among
// the children.
bool IsXs(xmlNode *n, const char *local) {
  return n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kXs) &&
         xmlStrEqual(n->name, BAD_CAST local);
}

// One child element, in the same shape whether it comes from the schema or from the layout.
struct Filho {
  QString Nome;
  bool Repetido = false;
  xmlNode *Tipo = nullptr;  // the complexType; nullptr for a simple type
  QString Ns;               // set only where it is not the namespace of the type holding it
};

struct Forma {
  std::vector<Filho> Elementos;
  QSet<QString> Atributos;
  // The text is what gets compared. A repeated group a, a plain b and the attribute Id give "a*{}
  // b | @Id". Elements keep their order, which matters in a sequence; attributes are sorted
  // because neither XML nor QSet gives them one.
  QString Texto() const {
    QStringList s;
    for (const Filho &f : Elementos)
      s << f.Nome + (f.Repetido ? "*" : "") + (f.Tipo ? "{}" : "") +
               (f.Ns.isEmpty() ? "" : "[" + f.Ns + "]");
    QStringList a(Atributos.begin(), Atributos.end());
    a.sort();
    return s.join(' ') + " | @" + a.join(" @");
  }
};

// The schema files as one set of named complex types and global elements, by namespace.
class Esquema {
 public:
  explicit Esquema(const QStringList &arquivos) {
    for (const QString &a : arquivos) {
      QFile f(a);
      if (!f.open(QIODevice::ReadOnly)) {
        // Recorded and skipped, so the remaining files are still loaded and the report shows every
        // unreadable one.
        Erros << QStringLiteral("não abre %1").arg(a);
        continue;
      }
      auto doc = fiscal::xml::LoadXMLBytes(f.readAll());
      xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
      // A file without target namespace is included into the first one's ("chameleon").
      QString alvo = Attr(raiz, "targetNamespace");
      // Files are taken in the order given, so one with a target namespace has to come before
      // those without: a file without one that comes first stays under the empty namespace.
      if (primeiro_.isNull())
        primeiro_ = alvo;
      else if (alvo.isEmpty())
        alvo = primeiro_;
      // Keyed by document so that the namespace can be found from any node through its doc
      // pointer.
      alvos_[doc->Raw()] = alvo;
      // Only direct children of the root are named or global. Simple types are not collected,
      // which is why a lookup of one gives nullptr and the element counts as text.
      for (xmlNode *n = raiz->children; n; n = n->next) {
        if (IsXs(n, "complexType"))
          tipos_[{alvo, Attr(n, "name")}] = n;
        else if (IsXs(n, "element"))
          elementos_[{alvo, Attr(n, "name")}] = n;
      }
      // Keeps the document alive: the maps hold bare pointers to its nodes.
      docs_.push_back(doc);
    }
  }

  xmlNode *TipoComplexo(const QString &ns, const QString &nome) const {
    auto it = tipos_.find({ns, nome});
    return it == tipos_.end() ? nullptr : it->second;
  }

  // The anonymous complex type of a global element (a root declared without a named type).
  xmlNode *TipoDoElemento(const QString &ns, const QString &nome) const {
    auto it = elementos_.find({ns, nome});
    if (it == elementos_.end())
      return nullptr;
    for (xmlNode *c = it->second->children; c; c = c->next)
      if (IsXs(c, "complexType"))
        return c;
    return nullptr;
  }

  // Reduces a complex type to the flat list of its direct children; their own types are left as
  // pointers for Visita to follow.
  Forma Achata(xmlNode *tipo) {
    Forma f;
    Percorre(tipo, false, f);
    return f;
  }

  QStringList Erros;

 private:
  // A QName of the schema text resolved against the namespaces in scope at n.
  std::pair<QString, QString> Resolve(xmlNode *n, const QString &qname) const {
    // "p:T" splits into p and T. Without a colon the index is -1, and mid(0) takes the whole name.
    const int dois = qname.indexOf(':');
    const QByteArray prefixo = dois < 0 ? QByteArray() : qname.left(dois).toUtf8();
    // A null prefix asks for the default namespace. Where none is found, the name belongs to the
    // file's own target, which also serves files that took theirs from the first one.
    xmlNs *ns = xmlSearchNs(n->doc, n, prefixo.isEmpty() ? nullptr : BAD_CAST prefixo.constData());
    return {ns ? S(ns->href) : alvos_.at(n->doc), qname.mid(dois + 1)};
  }

  // A missing maxOccurs converts to 0 and counts as single, in line with the schema default of 1.
  static bool Repete(xmlNode *n) {
    const QString max = Attr(n, "maxOccurs");
    return max == "unbounded" || max.toInt() > 1;
  }

  // Sequences and choices are dissolved into one list in document order, and repetition is handed
  // down: an element without maxOccurs inside a sequence with maxOccurs="5" is repeated. The
  // branches of a choice all appear, so one name can occur twice. minOccurs is not read, so
  // optional and required children look alike.
  void Percorre(xmlNode *no, bool repetido, Forma &f) {
    for (xmlNode *n = no->children; n; n = n->next) {
      if (IsXs(n, "sequence") || IsXs(n, "choice") || IsXs(n, "all")) {
        Percorre(n, repetido || Repete(n), f);
      } else if (IsXs(n, "element")) {
        // Kept apart from n because with a ref the name and type come from the global declaration,
        // while maxOccurs stays on the referring element.
        xmlNode *decl = n;
        if (const QString ref = Attr(n, "ref"); !ref.isEmpty()) {
          auto it = elementos_.find(Resolve(n, ref));
          if (it == elementos_.end()) {
            Erros << "elemento sem declaração: " + ref;
            continue;
          }
          decl = it->second;
        }
        // Elements are qualified (elementFormDefault) in these schemas: in the namespace of the
        // file that declares them.
        Filho filho{Attr(decl, "name"), repetido || Repete(n), nullptr, QString()};
        if (alvos_.at(decl->doc) != alvos_.at(no->doc))
          filho.Ns = alvos_.at(decl->doc);
        // A named type is looked up; otherwise an anonymous complexType inside the element is
        // used. With neither, Tipo stays null and the child counts as text.
        if (const QString tipo = Attr(decl, "type"); !tipo.isEmpty()) {
          auto [ns, nome] = Resolve(decl, tipo);
          filho.Tipo = TipoComplexo(ns, nome);
        } else {
          for (xmlNode *c = decl->children; c; c = c->next)
            if (IsXs(c, "complexType"))
              filho.Tipo = c;
        }
        f.Elementos.push_back(filho);
      } else if (IsXs(n, "attribute")) {
        f.Atributos.insert(Attr(n, "name"));
      } else if (IsXs(n, "simpleContent") || IsXs(n, "complexContent") ||
                 IsXs(n, "extension")) {
        // These wrappers add no level of their own, so the walk goes on into the same form.
        Percorre(n, repetido, f);
      } else if (IsXs(n, "any")) {
        // Open content (the CT-e's modal group): the layout leaves it to the caller as a node.
      } else if (n->type == XML_ELEMENT_NODE && !IsXs(n, "annotation") &&
                 !IsXs(n, "unique") && !IsXs(n, "key") && !IsXs(n, "keyref")) {
        // Anything unknown is reported rather than passed over, so a construct this walk does not
        // understand cannot look like a match.
        Erros << "construção do esquema não tratada: " + S(n->name);
      }
    }
  }

  std::map<std::pair<QString, QString>, xmlNode *> tipos_, elementos_;
  std::map<xmlDoc *, QString> alvos_;  // each file's target namespace
  QString primeiro_;
  std::vector<fiscal::xml::DocumentPtr> docs_;
};

// Confere initialises this by position, so the order of the members matters. The first three are
// references to objects that must live as long as it does.
struct Conferencia {
  const fiscal::xml::LayoutInfo &Layout;
  Esquema &Xsd;
  const std::vector<Desvio> &Desvios;
  std::map<QString, const fiscal::xml::TypeInfo *> Tipos;
  // Every schema type each declared type was reached with.
  std::map<QString, std::vector<xmlNode *>> Formas;
  std::set<std::pair<QString, xmlNode *>> Visto;
  QStringList Diferencas;

  // Returns the first match only: a rule looked up this way takes effect once per type, while
  // AplicaDesvios goes through all entries.
  const Desvio *DesvioDe(const QString &tipo, Desvio::Tipo regra) const {
    for (const Desvio &d : Desvios)
      if (tipo == d.TipoDeclarado && d.Regra == regra)
        return &d;
    return nullptr;
  }

  void Visita(const QString &tipo, xmlNode *esquema) {
    // Stops recursion in types that contain themselves. The key is the pair, so a declared type
    // met with a second schema type is visited again and gains another form.
    if (!Visto.insert({tipo, esquema}).second)
      return;
    Formas[tipo].push_back(esquema);
    const fiscal::xml::TypeInfo *t = Tipos.at(tipo);
    Forma forma = Xsd.Achata(esquema);
    for (int i = 0; i < t->count; ++i) {
      const fiscal::xml::ChildInfo &c = t->children[i];
      if (!QStringLiteral("nlI").contains(QLatin1Char(c.kind)))
        continue;
      // A child with no group of that name in the schema is passed over here; the difference shows
      // up in Compara.
      for (const Filho &f : forma.Elementos)
        if (f.Nome == QLatin1String(c.name) && f.Tipo) {
          Visita(QString::fromUtf8(c.type), f.Tipo);
          break;
        }
    }
  }

  // The schema's form of tipo as the layout states it differs: members left out, repeated groups
  // bound single, a member moved. A stated difference that finds nothing to change is reported,
  // so the list stays exactly what the layout does.
  void AplicaDesvios(const QString &tipo, Forma &f, const Forma &declarada) {
    // Searches afresh on each call, because erasing from or inserting into the vector invalidates
    // earlier iterators.
    auto acha = [&f](const QString &nome) {
      return std::find_if(f.Elementos.begin(), f.Elementos.end(),
                          [&nome](const Filho &e) { return e.Nome == nome; });
    };
    for (const Desvio &d : Desvios) {
      if (tipo != QLatin1String(d.TipoDeclarado)) continue;
      const QStringList nomes = QString::fromUtf8(d.Nomes).split(' ', Qt::SkipEmptyParts);
      QStringList semEfeito;
      switch (d.Regra) {
        case Desvio::Ausente:
          for (const QString &n : nomes) {
            // A leading @ marks an attribute: "@Id" removes Id from the attributes.
            if (n.startsWith(u'@')) {
              if (!f.Atributos.remove(n.mid(1))) semEfeito << n;
              continue;
            }
            auto it = acha(n);
            if (it == f.Elementos.end())
              semEfeito << n;
            else
              f.Elementos.erase(it);
          }
          break;
        case Desvio::Unico:
          for (const QString &n : nomes) {
            auto it = acha(n);
            // A member that is already single counts as no effect, just like a missing one.
            if (it == f.Elementos.end() || !it->Repetido)
              semEfeito << n;
            else
              it->Repetido = false;
          }
          break;
        // Takes two names and moves the first to just before the second: with "a c", the order a b
        // c becomes b a c.
        case Desvio::ForaDeOrdem: {
          const auto fim = f.Elementos.end();
          auto a = nomes.size() == 2 ? acha(nomes[0]) : fim, b = nomes.size() == 2 ? acha(nomes[1]) : fim;
          // If the first already stands right before the second there is nothing to move, and the
          // entry is reported as stale.
          if (a == fim || b == fim || std::next(a) == b) {
            semEfeito << QString::fromUtf8(d.Nomes);
            break;
          }
          // Copied before the erase, after which both iterators are invalid; the target is
          // therefore searched for again.
          const Filho movido = *a;
          f.Elementos.erase(a);
          f.Elementos.insert(acha(nomes[1]), movido);
          break;
        }
        // The added child is copied from the declared form, so it matches there by construction.
        // With "x b" it goes before b, with "x" alone at the end. A name the schema already has is
        // refused, as it would no longer be an addition.
        case Desvio::Extra: {
          const auto fim = f.Elementos.end();
          auto decl = std::find_if(declarada.Elementos.begin(), declarada.Elementos.end(),
                                   [&](const Filho &e) { return !nomes.isEmpty() && e.Nome == nomes[0]; });
          auto antes = nomes.size() == 2 ? acha(nomes[1]) : fim;
          if (nomes.isEmpty() || nomes.size() > 2 || decl == declarada.Elementos.end() ||
              acha(nomes[0]) != fim || (nomes.size() == 2 && antes == fim)) {
            semEfeito << QString::fromUtf8(d.Nomes);
            break;
          }
          f.Elementos.insert(antes, *decl);
          break;
        }
        // The remaining rules act in Compara itself.
        default:
          break;
      }
      if (!semEfeito.isEmpty())
        Diferencas << QStringLiteral("%1: desvio sem efeito no esquema: %2")
                          .arg(tipo, semEfeito.join(' '));
    }
  }

  // The declared type as a form: its children in order, and its attributes.
  Forma Declarada(const fiscal::xml::TypeInfo *t) const {
    Forma f;
    for (int i = 0; i < t->count; ++i) {
      const fiscal::xml::ChildInfo &c = t->children[i];
      if (c.kind == '@') {
        f.Atributos.insert(QString::fromUtf8(c.name));
        continue;
      }
      const bool complexo = c.kind == 'n' || c.kind == 'l' || c.kind == 'I';
      const bool repetido = c.kind == 'l' || c.kind == 'x' || c.kind == 'I' || c.kind == 'X';
      // Any non-null marker stands for "complex" when the forms are compared as text.
      f.Elementos.push_back({QString::fromUtf8(c.name), repetido,
                             complexo ? reinterpret_cast<xmlNode *>(1) : nullptr,
                             c.ns ? QString::fromUtf8(c.ns) : QString()});
    }
    return f;
  }

  // Builds one form for each schema type the declared type was paired with and drops those that
  // read the same. A single form must equal the declaration exactly, order included; several are
  // accepted only under a Uniao entry.
  void Compara(const QString &tipo) {
    const fiscal::xml::TypeInfo *t = Tipos.at(tipo);
    const Forma declarada = Declarada(t);
    std::vector<Forma> formas;
    QStringList textos;
    for (xmlNode *n : Formas[tipo]) {
      Forma f = Xsd.Achata(n);
      // Applied before AplicaDesvios, whose searches stop at the first element of a name and would
      // miss the duplicates.
      if (const Desvio *d = DesvioDe(tipo, Desvio::UmaVez)) {
        bool visto = false;
        std::erase_if(f.Elementos, [&](const Filho &e) {
          if (e.Nome != QLatin1String(d->Nomes))
            return false;
          // exchange returns the old value: false for the first occurrence, which stays, and true
          // for later ones, which are erased.
          return std::exchange(visto, true);
        });
      }
      if (const Desvio *d = DesvioDe(tipo, Desvio::NoNamespaceDoPai))
        for (Filho &e : f.Elementos)
          if (e.Nome == QLatin1String(d->Nomes))
            e.Ns.clear();
      AplicaDesvios(tipo, f, declarada);
      // Compared after the deviations, so schema types that differ only in what was stated count
      // as one form.
      if (!textos.contains(f.Texto())) {
        textos << f.Texto();
        formas.push_back(f);
      }
    }
    if (formas.size() == 1) {
      if (formas[0].Texto() != declarada.Texto())
        Diferencas << QStringLiteral("%1:\n  esquema:   %2\n  declarado: %3")
                          .arg(tipo, formas[0].Texto(), declarada.Texto());
      return;
    }
    const Desvio *uniao = DesvioDe(tipo, Desvio::Uniao);
    if (!uniao) {
      Diferencas << QStringLiteral("%1 serve tipos diferentes do esquema:\n  %2")
                        .arg(tipo, textos.join("\n  "));
      return;
    }
    // Union: every child of every form, plus the extras, and nothing else; each child keeps
    // its kind (single or repeated, text or group).
    std::map<QString, QString> uniaoDasFormas;
    // The union is keyed by name, so neither the order of the children nor their namespaces are
    // compared in this case.
    QSet<QString> atributos;
    for (const Forma &f : formas) {
      atributos += f.Atributos;
      for (const Filho &e : f.Elementos)
        uniaoDasFormas[e.Nome] = QString(e.Repetido ? "*" : "") + (e.Tipo ? "{}" : "");
    }
    // Names listed with the rule are expected as single text children, unless one of the forms
    // already has them.
    for (const QString &extra : QString::fromUtf8(uniao->Nomes).split(' ', Qt::SkipEmptyParts))
      if (!uniaoDasFormas.count(extra))
        uniaoDasFormas[extra] = "";
    std::map<QString, QString> declarados;
    for (const Filho &e : declarada.Elementos)
      declarados[e.Nome] = QString(e.Repetido ? "*" : "") + (e.Tipo ? "{}" : "");
    if (declarados != uniaoDasFormas || atributos != declarada.Atributos) {
      // The message lists the elements only; when both lists read the same, the difference is in
      // the attributes.
      QStringList a, b;
      for (auto &[n, k] : uniaoDasFormas)
        a << n + k;
      for (auto &[n, k] : declarados)
        b << n + k;
      Diferencas << QStringLiteral("%1 (união):\n  esquema:   %2\n  declarado: %3")
                        .arg(tipo, a.join(' '), b.join(' '));
    }
  }
};

}  // namespace

QStringList Confere(const fiscal::xml::LayoutInfo &Layout, const QStringList &ArquivosXsd,
                    const std::vector<Raiz> &Raizes, const std::vector<Desvio> &Desvios) {
  Esquema xsd(ArquivosXsd);
  Conferencia c{Layout, xsd, Desvios, {}, {}, {}, {}};
  for (int i = 0; i < Layout.typeCount; ++i)
    c.Tipos[QString::fromUtf8(Layout.types[i].name)] = &Layout.types[i];
  // All roots are visited before anything is compared, because a type may be reached from several
  // of them and needs all its forms.
  for (const Raiz &r : Raizes) {
    QString tipo;
    for (int i = 0; i < Layout.rootCount; ++i)
      if (QLatin1String(Layout.roots[i].element) == QLatin1String(r.Elemento))
        tipo = QString::fromUtf8(Layout.roots[i].type);
    // TipoDoEsquema may name a complex type or a global element with an anonymous type; the named
    // type is tried first.
    xmlNode *esquema = xsd.TipoComplexo(QString::fromUtf8(Layout.ns), r.TipoDoEsquema);
    if (!esquema)
      esquema = xsd.TipoDoElemento(QString::fromUtf8(Layout.ns), r.TipoDoEsquema);
    if (tipo.isEmpty() || !esquema) {
      c.Diferencas << QStringLiteral("raiz %1 sem tipo declarado ou sem %2 no esquema")
                          .arg(r.Elemento, r.TipoDoEsquema);
      // The other roots are still checked; types reachable only from this one will also be listed
      // as not reached.
      continue;
    }
    c.Visita(tipo, esquema);
  }
  // A group the layout adds (Extra) has no schema type to be compared with.
  QSet<QString> acrescentados;
  for (const Desvio &d : Desvios) {
    auto it = c.Tipos.find(QString::fromUtf8(d.TipoDeclarado));
    if (d.Regra != Desvio::Extra || it == c.Tipos.end()) continue;
    // The first name is the added child; a second, if given, is only its position.
    const QString nome = QString::fromUtf8(d.Nomes).section(' ', 0, 0);
    for (int i = 0; i < it->second->count; ++i)
      if (nome == QLatin1String(it->second->children[i].name) && *it->second->children[i].type)
        acrescentados.insert(QString::fromUtf8(it->second->children[i].type));
  }
  for (auto &[tipo, info] : c.Tipos) {
    // Exempt only while really unreached: a type that is also used elsewhere in the schema is
    // compared as usual. Groups nested inside the added one are not exempt.
    if (acrescentados.contains(tipo) && !c.Formas.count(tipo)) continue;
    if (!c.Formas.count(tipo))
      c.Diferencas << tipo + " não é alcançado a partir das raízes";
    else
      c.Compara(tipo);
  }
  // Such an entry would otherwise go unnoticed, since deviations are looked up by the names of
  // existing types.
  for (const Desvio &d : Desvios)
    if (!c.Tipos.count(QString::fromUtf8(d.TipoDeclarado)))
      c.Diferencas << QStringLiteral("desvio de um tipo que não existe: %1").arg(d.TipoDeclarado);
  // Schema errors come first, as they can be the cause of the differences after them. An empty
  // list means that layout and schema agree, apart from the stated deviations.
  return xsd.Erros + c.Diferencas;
}

}  // namespace esquemas
