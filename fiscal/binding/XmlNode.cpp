#include "fiscal/binding/XmlNode.h"

#include "platform/runtime/Exceptions.h"

#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace fiscal::xml {

namespace {

QString Str(const xmlChar *text) { return QString::fromUtf8(reinterpret_cast<const char *>(text)); }

const char *Href(const xmlNode *element) {
  return element->ns ? reinterpret_cast<const char *>(element->ns->href) : nullptr;
}

bool SameNamespace(const char *a, const char *b) {
  return xmlStrcasecmp(BAD_CAST(a ? a : ""), BAD_CAST(b ? b : "")) == 0;
}

// "name" is matched against the local name, "p:name" against the qualified name.
bool NameIs(const xmlNode *node, const xmlNs *ns, const char *name) {
  const char *local = reinterpret_cast<const char *>(node->name);
  if (std::strcmp(local, name) == 0)
    return true;
  if (!ns || !ns->prefix)
    return false;
  const size_t prefixLength = std::strlen(reinterpret_cast<const char *>(ns->prefix));
  return std::strncmp(name, reinterpret_cast<const char *>(ns->prefix), prefixLength) == 0 &&
         name[prefixLength] == ':' && std::strcmp(name + prefixLength + 1, local) == 0;
}

// The namespaces must be equal: no namespace (nullptr or "") is one of them, so a parent
// without one finds only children without one, not a child of whatever namespace comes first.
bool Matches(const xmlNode *node, const char *name, const char *ns) {
  return node->type == XML_ELEMENT_NODE && NameIs(node, node->ns, name) && SameNamespace(Href(node), ns);
}

QString Qualified(const xmlNode *node) {
  if (!node)
    return QString();
  QString local = Str(node->name);
  return node->ns && node->ns->prefix ? Str(node->ns->prefix) + ':' + local : local;
}

[[noreturn]] void NotFound(const char *what, const char *name, const xmlNode *parent) {
  throw runtime::Exception(QStringLiteral("%1 \"%2\" não encontrado em \"%3\".")
                               .arg(QString::fromUtf8(what), QString::fromUtf8(name),
                                    Qualified(parent)));
}

// Only character data (text, CDATA sections) and comments or processing instructions, no
// child element.
bool SoCaracteres(const xmlNode *element) {
  for (const xmlNode *n = element->children; n; n = n->next)
    if (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE && n->type != XML_COMMENT_NODE &&
        n->type != XML_PI_NODE)
      return false;
  return true;
}

}  // namespace

xmlNode *NewElement(xmlNode *parent, const char *tag, const char *ns, bool prefixed) {
  xmlNode *element = xmlNewDocNode(parent->doc, nullptr, BAD_CAST tag, nullptr);
  if (!ns || !*ns)
    return element;
  if (prefixed && parent->ns && SameNamespace(Href(parent), ns)) {
    element->ns = parent->ns;
    return element;
  }
  xmlNs *inScope = xmlSearchNs(parent->doc, parent, nullptr);
  element->ns = inScope && SameNamespace(reinterpret_cast<const char *>(inScope->href), ns)
                    ? inScope
                    : xmlNewNs(element, BAD_CAST ns, nullptr);
  return element;
}

// ---- Node

xmlNode *Node::Checked() const {
  if (!el_)
    throw runtime::Exception(QStringLiteral("Nó XML vazio."));
  return el_;
}

xmlNode *Node::Holder() const { return el_ || !ReadsEmpty() ? Checked() : nullptr; }

QString Node::NodeName() const { return Qualified(Checked()); }
QString Node::LocalName() const { return Str(Checked()->name); }
QString Node::Prefix() const {
  return Checked()->ns && el_->ns->prefix ? Str(el_->ns->prefix) : QString();
}
QString Node::NamespaceURI() const { return Checked()->ns ? Str(el_->ns->href) : QString(); }

QString Node::TextOf(xmlNode *element) {
  xmlNode *child = element->children;
  if (!child) {
    xmlAddChild(element, xmlNewDocText(element->doc, BAD_CAST ""));
    return QString();
  }
  if (!child->next && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE))
    return Str(child->content);
  // Character data in pieces, as emitters write it ("PEDIDO 12 <![CDATA[A & B]]>", a comment
  // between words): the text is its text and CDATA pieces joined, comments left out. Failing
  // there made the whole of a valid document unreadable. Child elements still fail.
  if (SoCaracteres(element)) {
    QString texto;
    for (xmlNode *n = child; n; n = n->next)
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)
        texto += Str(n->content);
    return texto;
  }
  throw runtime::Exception(
      QStringLiteral("Element \"%1\" does not contain a single text node").arg(Qualified(element)));
}

void Node::SetTextOf(xmlNode *element, const QString &value) {
  const QByteArray utf8 = value.toUtf8();
  xmlNode *child = element->children;
  if (!child) {
    xmlAddChild(element, xmlNewDocTextLen(element->doc, BAD_CAST utf8.constData(), utf8.size()));
  } else if (!child->next &&
             (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)) {
    xmlNodeSetContentLen(child, BAD_CAST utf8.constData(), utf8.size());
  } else if (SoCaracteres(element)) {
    // Character data in pieces (see TextOf) is replaced whole by the one text written.
    while (xmlNode *n = element->children) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
    xmlAddChild(element, xmlNewDocTextLen(element->doc, BAD_CAST utf8.constData(), utf8.size()));
  } else {
    throw runtime::Exception(QStringLiteral("Element \"%1\" does not contain a single text node")
                                 .arg(Qualified(element)));
  }
}

QString Node::Text() const {
  if (ReadsEmpty() && (!el_ || !el_->children))
    return QString();
  return TextOf(Checked());
}
void Node::SetText(const QString &value) const { SetTextOf(Checked(), value); }

namespace {

// xmlSearchNs's test of one declaration against a prefix (nullptr: the default namespace).
bool Declares(const xmlNs *ns, const xmlChar *prefix) {
  if (!ns->href)
    return false;
  return prefix ? ns->prefix && xmlStrEqual(ns->prefix, prefix) : !ns->prefix;
}

bool IsXmlPrefix(const xmlChar *prefix) { return prefix && xmlStrEqual(prefix, BAD_CAST "xml"); }

// The declarations a copy of top made alone in a document of its own would carry on its root
// beyond top's own: those of the namespaces its elements use from outside, in the order the copy
// meets them, then the other namespaces in scope. Only the prefixes matter to the text, and the
// copy finds a prefix where the original finds it within top (or among these). False for what
// the copy would have to invent a declaration for (a namespace declared nowhere in scope, an
// attribute's namespace other than xml's, a declaration without a name): left to the copy.
class OutsideDeclarations {
 public:
  explicit OutsideDeclarations(xmlNode *top) : top_(top) {}

  bool Collect() { return Walk(top_) && Finish(); }

  // Collect in steps, for a walk taken a subtree at a time: Own on every element whose children
  // are then gone through one by one, Walk on every subtree taken whole, in document order; then
  // Finish.
  bool Finish() {
    xmlNs **inScope = xmlGetNsList(top_->doc, top_);
    bool ok = true;
    for (xmlNs **ns = inScope; ok && ns && *ns; ++ns) {
      if (!(*ns)->href)
        ok = false;
      else if (!IsXmlPrefix((*ns)->prefix) && !DeclaredOnTop((*ns)->prefix))
        extra_.push_back(*ns);
    }
    xmlFree(inScope);
    return ok;
  }

  const std::vector<xmlNs *> &Extra() const { return extra_; }

  // Pre-order, as the copy goes: an element's own namespace, its attributes', then its children.
  bool Walk(xmlNode *element) {
    if (!Own(element))
      return false;
    for (xmlNode *c = element->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE ? !Walk(c) : !Copied(c))
        return false;
    return true;
  }

  // The node types a copy takes as they are, elements aside.
  static bool Copied(const xmlNode *node) {
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
      case XML_ENTITY_REF_NODE:
        return true;
      default:
        return false;
    }
  }

  // The element's own namespace and its attributes'.
  bool Own(xmlNode *element) {
    for (xmlNs *d = element->nsDef; d; d = d->next)
      if (!d->href)
        return false;
    if (xmlNs *ns = element->ns) {
      if (!ns->href)
        return false;
      if (!FoundInside(element, ns->prefix)) {
        xmlNs *outside = xmlSearchNs(element->doc, element, ns->prefix);
        if (!outside || !outside->href)
          return false;
        extra_.push_back(outside);
      }
    }
    for (xmlAttr *a = element->properties; a; a = a->next)
      if (a->ns && !(IsXmlPrefix(a->ns->prefix) && a->ns->href &&
                     xmlStrEqual(a->ns->href, XML_XML_NAMESPACE)))
        return false;
    return true;
  }

 private:
  // xmlSearchNs from element up to top, as it runs in the copy (whose root also holds the
  // declarations taken from outside so far).
  bool FoundInside(xmlNode *element, const xmlChar *prefix) const {
    if (IsXmlPrefix(prefix))
      return true;
    for (xmlNode *n = element;; n = n->parent) {
      for (xmlNs *d = n->nsDef; d; d = d->next)
        if (Declares(d, prefix))
          return true;
      if (n != element && n->ns && Declares(n->ns, prefix))
        return true;
      if (n == top_)
        break;
    }
    return DeclaredOnTop(prefix, false);
  }

  bool DeclaredOnTop(const xmlChar *prefix, bool own = true) const {
    if (own)
      for (xmlNs *d = top_->nsDef; d; d = d->next)
        if (Declares(d, prefix))
          return true;
    for (const xmlNs *e : extra_)
      if (Declares(e, prefix))
        return true;
    return false;
  }

  xmlNode *top_;
  std::vector<xmlNs *> extra_;
};

// Lends element the declarations of extra, appended to its own; the first of them.
xmlNs *LendDeclarations(xmlNode *element, const std::vector<xmlNs *> &extra) {
  xmlNs *lent = nullptr, **end = &lent;
  for (const xmlNs *ns : extra) {
    *end = xmlNewNs(nullptr, ns->href, ns->prefix);
    end = &(*end)->next;
  }
  xmlNs **tail = &element->nsDef;
  while (*tail)
    tail = &(*tail)->next;
  *tail = lent;
  return lent;
}

void TakeBack(xmlNode *element, xmlNs *lent) {
  xmlNs **tail = &element->nsDef;
  while (*tail != lent)
    tail = &(*tail)->next;
  *tail = nullptr;
  xmlFreeNsList(lent);
}

// The element's text as xmlNodeDump gives it in a document of its own, declaring on it extra.
QString DumpAlone(xmlNode *element, const std::vector<xmlNs *> &extra) {
  // The declarations are lent to the element for the dump and taken back; the document's
  // encoding too, as a new document has none (attribute values are escaped by it).
  xmlNs *lent = LendDeclarations(element, extra);
  xmlDoc *doc = element->doc;
  const xmlChar *encoding = doc ? doc->encoding : nullptr;
  if (doc)
    doc->encoding = nullptr;
  xmlBuffer *buffer = xmlBufferCreate();
  xmlNodeDump(buffer, doc, element, 0, 0);
  if (doc)
    doc->encoding = encoding;
  TakeBack(element, lent);
  QString text = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                                   xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return text;
}

// An element walked for its outside declarations and dumped a piece at a time, each piece right
// after its walk, while its nodes are still in the cache (an invoice's tree walked whole and then
// dumped was gone through twice from memory): the elements of the first levels as start tag,
// children and end tag, the others whole; the top's start tag comes last, when the declarations
// to lend it are known. Freeing, each piece is also freed once written.
class Pieces {
 public:
  // doc: the document's owner, for the texts written ahead (null: none).
  Pieces(xmlNode *top, bool freeing, Document *doc)
      : top_(top), fora_(top), freeing_(freeing), doc_(doc) {}

  // DumpAlone's text; null where the walk fails.
  std::optional<QByteArray> Dump() {
    xmlDoc *doc = top_->doc;
    const xmlChar *encoding = doc->encoding;
    doc->encoding = nullptr;
    buffer_ = xmlBufferCreate();
    QByteArray body;
    bool ok = fora_.Own(top_) && Children(body, top_, 1) && fora_.Finish();
    QByteArray text;
    if (ok) {
      xmlNs *lent = LendDeclarations(top_, fora_.Extra());
      text.reserve(body.size() + 1024);
      ok = StartTag(text, top_);
      TakeBack(top_, lent);
    }
    xmlBufferFree(buffer_);
    doc->encoding = encoding;
    if (!ok)
      return std::nullopt;
    text.append(body);
    EndTag(text, top_);
    return text;
  }

  // Whether a piece was freed (so the tree can no longer be copied whole).
  bool Freed() const { return freed_; }

 private:
  bool Children(QByteArray &out, xmlNode *element, int levels) {
    for (xmlNode *c = element->children, *next; c; c = next) {
      next = c->next;
      if (!Piece(out, c, levels))
        return false;
    }
    return true;
  }

  bool Piece(QByteArray &out, xmlNode *node, int levels) {
    const bool element = node->type == XML_ELEMENT_NODE;
    if (element && node->children && (levels > 0 || (doc_ && doc_->HoldsAhead(node)))) {
      if (!fora_.Own(node) || !StartTag(out, node) || !Children(out, node, levels - 1))
        return false;
      EndTag(out, node);
      return true;
    }
    if (element ? !fora_.Walk(node) : !OutsideDeclarations::Copied(node))
      return false;
    // An element written ahead for the dump of top_ or of an element under it: its text is
    // kept, its content gone.
    if (const Document::Ahead *ahead = element && doc_ ? doc_->KeptAhead(node) : nullptr) {
      if (!Under(ahead->top))
        return false;
      out.append(doc_->AheadText(*ahead));
      if (freeing_)
        doc_->DropAhead(node);
    } else {
      Append(out, node);
    }
    if (freeing_) {
      xmlUnlinkNode(node);
      xmlFreeNode(node);
      freed_ = true;
    }
    return true;
  }

  // The text of node as xmlNodeDump gives it.
  void Append(QByteArray &out, xmlNode *node) {
    xmlBufferEmpty(buffer_);
    xmlNodeDump(buffer_, node->doc, node, 0, 0);
    out.append(reinterpret_cast<const char *>(xmlBufferContent(buffer_)), xmlBufferLength(buffer_));
  }

  // The start tag of an element with children as the dump writes it: the element dumped with its
  // children lent away, "<a .../>", but for the "/>".
  bool StartTag(QByteArray &out, xmlNode *element) {
    xmlNode *children = element->children, *last = element->last;
    element->children = element->last = nullptr;
    const qsizetype start = out.size();
    Append(out, element);
    element->children = children;
    element->last = last;
    if (out.size() - start < 3 || !out.endsWith("/>"))
      return false;
    out.chop(2);
    out.append('>');
    return true;
  }

  // Whether element is top_ or under it.
  bool Under(const xmlNode *element) const {
    for (; element; element = element->parent)
      if (element == top_)
        return true;
    return false;
  }

  static void EndTag(QByteArray &out, const xmlNode *element) {
    out.append("</");
    if (element->ns && element->ns->prefix)
      out.append(reinterpret_cast<const char *>(element->ns->prefix)).append(':');
    out.append(reinterpret_cast<const char *>(element->name)).append('>');
  }

  xmlNode *top_;
  OutsideDeclarations fora_;
  bool freeing_, freed_ = false;
  Document *doc_;
  xmlBuffer *buffer_ = nullptr;
};

QString DumpCopy(xmlNode *element) {
  // A copy in a scratch document: libxml2 declares on the copy's root every namespace it
  // uses from outside, and the others in scope are added so the text stands on its own.
  xmlDoc *scratch = xmlNewDoc(BAD_CAST "1.0");
  // Names interned in a dictionary of the copy's own (a few dozen names over many elements).
  scratch->dict = xmlDictCreate();
  xmlNode *copy = xmlDocCopyNode(element, scratch, 1);
  xmlDocSetRootElement(scratch, copy);
  if (xmlNs **inScope = xmlGetNsList(element->doc, element)) {
    for (xmlNs **ns = inScope; *ns; ++ns)
      if (!xmlSearchNs(scratch, copy, (*ns)->prefix))
        xmlNewNs(copy, (*ns)->href, (*ns)->prefix);
    xmlFree(inScope);
  }
  xmlBuffer *buffer = xmlBufferCreate();
  xmlNodeDump(buffer, scratch, copy, 0, 0);
  QString text = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                                   xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  xmlFreeDoc(scratch);
  return text;
}

}  // namespace

QString Node::XML() const { return Dumped(false); }

QString Node::TakeXML() const { return Dumped(true); }

QString Node::Dumped(bool freeing) const {
  // The text a copy of the element in a document of its own would give, written from the tree
  // itself: a copy of an invoice's tree cost as much as building it, and twice its memory. An
  // element with children is written in pieces (one of a document with a DTD, which is dumped by
  // other rules, whole). The texts written ahead are only in the pieces: a document that has
  // some is written in pieces or not at all.
  Document *doc = doc_.get();
  if (doc && doc->KeptAhead(Checked()))
    throw runtime::Exception(
        QStringLiteral("O elemento \"%1\" já foi escrito à parte.").arg(Qualified(el_)));
  if (el_->children && el_->doc && !el_->doc->intSubset) {
    Pieces pieces(el_, freeing, doc);
    if (const std::optional<QByteArray> text = pieces.Dump())
      return QString::fromUtf8(*text);
    if (pieces.Freed() || (doc && doc->HasAhead()))
      throw runtime::Exception(
          QStringLiteral("O elemento \"%1\" não pode ser escrito por partes.").arg(Qualified(el_)));
    return DumpCopy(el_);
  }
  OutsideDeclarations fora(el_);
  return fora.Collect() ? DumpAlone(el_, fora.Extra()) : DumpCopy(el_);
}

bool Node::TakeXMLAhead(const Node &top) const {
  xmlNode *element = Checked(), *above = top.Checked();
  if (!doc_ || !element->children || !element->doc || element->doc->intSubset)
    return false;
  xmlNode *p = element->parent;
  while (p && p != above)
    p = p->parent;
  if (!p)
    return false;
  // Its text is top's piece of it only when it needs no declaration from outside top: the dump
  // of top would lend such a one to top's start tag.
  OutsideDeclarations fora(above);
  if (!fora.Walk(element) || !fora.Extra().empty())
    return false;
  // As Pieces writes an element taken whole, in a buffer kept from one element to the next (see
  // Document::KeepAhead).
  thread_local std::unique_ptr<xmlBuffer, void (*)(xmlBuffer *)> buffer(xmlBufferCreate(), xmlBufferFree);
  xmlBufferEmpty(buffer.get());
  xmlDoc *doc = element->doc;
  const xmlChar *encoding = doc->encoding;
  doc->encoding = nullptr;
  xmlNodeDump(buffer.get(), doc, element, 0, 0);
  doc->encoding = encoding;
  doc_->KeepAhead(element, above, reinterpret_cast<const char *>(xmlBufferContent(buffer.get())),
                  xmlBufferLength(buffer.get()));
  doc_->FreeContent(element);
  return true;
}

xmlNode *Node::Child(const char *name, const char *ns) const { return Lookup(name, ns, false); }

xmlNode *Node::Lookup(const char *name, const char *ns, bool writing) const {
  const bool absentIsEmpty = ReadsEmpty() && !writing;
  if (!el_ && absentIsEmpty)
    return nullptr;
  Checked();
  if (!ns)
    ns = Href(el_);
  for (xmlNode *c = el_->children; c; c = c->next)
    if (Matches(c, name, ns))
      return c;
  if (absentIsEmpty)
    return nullptr;
  if (!doc_->AutoCreate)
    NotFound("Nó", name, el_);
  // Appended last: every item a list view remembers keeps its index, so the views stay valid (a
  // reader that creates the groups it asks for would otherwise walk its list again per item).
  return xmlAddChild(el_, NewElement(el_, name, ns, true));
}

QString Node::ChildText(const char *name) const {
  xmlNode *child = Child(name);
  if (!child || (!child->children && ReadsEmpty()))
    return QString();
  return TextOf(child);
}

void Node::SetChildText(const char *name, const QString &value) const {
  SetTextOf(Lookup(name, nullptr, true), value);
}

Node Node::ChildNode(const QString &name) const {
  return Node(doc_, Child(name.toUtf8().constData()));
}

namespace {

xmlAttr *FindAttribute(xmlNode *element, const char *name) {
  for (xmlAttr *a = element->properties; a; a = a->next)
    if (NameIs(reinterpret_cast<xmlNode *>(a), a->ns, name))
      return a;
  return nullptr;
}

}  // namespace

QString Node::Attribute(const char *name) const {
  if (!el_ && ReadsEmpty())
    return QString();
  if (xmlAttr *a = FindAttribute(Checked(), name)) {
    xmlChar *value = xmlNodeGetContent(reinterpret_cast<xmlNode *>(a));
    QString text = Str(value);
    xmlFree(value);
    return text;
  }
  if (doc_->AbsentReadsEmpty)
    return QString();
  if (!doc_->AutoCreate)
    NotFound("Atributo", name, el_);
  xmlSetProp(el_, BAD_CAST name, BAD_CAST "");
  return QString();
}

void Node::SetAttribute(const char *name, const QString &value) const {
  const QByteArray utf8 = value.toUtf8();
  if (xmlAttr *a = FindAttribute(Checked(), name))
    xmlSetNsProp(el_, a->ns, a->name, BAD_CAST utf8.constData());
  else
    xmlSetProp(el_, BAD_CAST name, BAD_CAST utf8.constData());
}

bool Node::IsBlank(const QString &value) {
  for (QChar c : value)
    if (c.unicode() > 32)
      return false;
  return true;
}

void Node::SetChildTextUnlessBlank(const char *name, const QString &value) const {
  if (!IsBlank(value))
    SetChildText(name, value);
}

void Node::SetAttributeUnlessBlank(const char *name, const QString &value) const {
  if (!IsBlank(value))
    SetAttribute(name, value);
}

QString Node::AttributeText(const QString &name) const {
  return Attribute(name.toUtf8().constData());
}

// ---- NodeList

namespace {

// The platform's own text: callers and their users know the failure by it.
[[noreturn]] void IndexOutOfBounds(int index) {
  throw runtime::Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

}  // namespace

bool NodeList::IsItem(xmlNode *node) const {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), tag_) == 0 &&
         SameNamespace(Href(node), ns_ ? ns_ : Href(el_));
}

int NodeList::Count() const {
  xmlNode *holder = Holder();
  if (!holder)
    return 0;
  int count = 0;
  for (xmlNode *c = holder->children; c; c = c->next)
    count += IsItem(c);
  return count;
}

xmlNode *NodeList::ItemAt(int index) const {
  int i = 0;
  xmlNode *c = Checked()->children;
  if (lastItem_ && lastVersion_ == doc_->Version() && index >= lastIndex_) {
    i = lastIndex_;
    c = lastItem_;
  }
  if (index >= 0)
    for (; c; c = c->next)
      if (IsItem(c) && i++ == index) {
        lastIndex_ = index;
        lastItem_ = c;
        lastVersion_ = doc_->Version();
        return c;
      }
  IndexOutOfBounds(index);
}

Node NodeList::NodeAt(int index) const { return Node(doc_, ItemAt(index)); }

xmlNode *NodeList::NewItem(int position) const {
  xmlNode *before = nullptr;
  int i = 0;
  if (position >= 0)
    for (before = Checked()->children; before && i < position; ++i)
      before = before->next;
  // Past the last child is a wrong position, not a request to append: placed last, the item
  // would stand out of the schema's order with nothing said.
  if (position < -1 || i < position)
    IndexOutOfBounds(position);
  xmlNode *item = NewElement(Checked(), tag_, ns_ ? ns_ : Href(el_), prefixItems_);
  // Only an item put before others moves their indexes; one appended last leaves them.
  if (before)
    doc_->Touch();
  return before ? xmlAddPrevSibling(before, item) : xmlAddChild(el_, item);
}

void NodeList::Clear() const {
  xmlNode *c = Checked()->children;
  while (c) {
    xmlNode *next = c->next;
    if (IsItem(c))
      doc_->Discard(c);
    c = next;
  }
}

void NodeList::Delete(int index) const { doc_->Discard(ItemAt(index)); }

int NodeList::Remove(const Node &item) const {
  int i = 0;
  for (xmlNode *c = Checked()->children; c; c = c->next)
    if (IsItem(c)) {
      if (c == item.Element()) {
        doc_->Discard(c);
        return i;
      }
      ++i;
    }
  return -1;
}

Node TextList::Insert(int position, const QString &text) const {
  xmlNode *item = NewItem(position);
  SetTextOf(item, text);
  return Node(doc_, item);
}

// ---- roots

xmlNode *BindRoot(const DocumentPtr &doc, const char *tag, const char *ns) {
  xmlDoc *raw = doc->Raw();
  if (xmlNode *root = xmlDocGetRootElement(raw)) {
    if (!Matches(root, tag, ns))
      // A root of another name or namespace cannot be cast to the root's interface.
      throw runtime::Exception(QStringLiteral("Interface not supported"));
    return root;
  }
  xmlNode *root = xmlNewDocNode(raw, nullptr, BAD_CAST tag, nullptr);
  if (ns && *ns)
    root->ns = xmlNewNs(root, BAD_CAST ns, nullptr);
  xmlDocSetRootElement(raw, root);
  return root;
}

}  // namespace fiscal::xml
