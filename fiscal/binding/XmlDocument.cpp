#include "fiscal/binding/XmlDocument.h"

#include "common/xml/XmlExterno.h"
#include "platform/runtime/Exceptions.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace fiscal::xml {

Document::Document(xmlDoc *doc) : doc_(doc) {}

Document::~Document() {
  for (xmlNode *node : discarded_)
    xmlFreeNode(node);
  xmlFreeDoc(doc_);
}

void Document::Discard(xmlNode *node) {
  xmlUnlinkNode(node);
  discarded_.push_back(node);
  Touch();
}

void Document::FreeContent(xmlNode *element) {
  xmlFreeNodeList(element->children);
  element->children = element->last = nullptr;
}

void Document::KeepAhead(xmlNode *element, xmlNode *top, const char *text, qsizetype size) {
  ahead_[element] = Ahead{aheadText_.size(), size, top};
  aheadText_.append(text, size);
  // Each element above it once: the parent of the second item of a list is known already.
  for (xmlNode *p = element->parent; p && p->type == XML_ELEMENT_NODE && holders_.insert(p).second; p = p->parent) {
  }
}

const Document::Ahead *Document::KeptAhead(const xmlNode *element) const {
  if (ahead_.empty())
    return nullptr;
  const auto it = ahead_.find(element);
  return it == ahead_.end() ? nullptr : &it->second;
}

std::shared_ptr<Document> Document::New() {
  xmlDoc *doc = xmlNewDoc(BAD_CAST "1.0");
  // Element and attribute names interned, as a parsed document has them: an invoice repeats a
  // hundred names over half a million elements, each a string of its own otherwise.
  doc->dict = xmlDictCreate();
  return std::make_shared<Document>(doc);
}

QByteArray Document::Serialize() const {
  // The texts written ahead are not in the tree: only the dump they were written for has them.
  if (!ahead_.empty())
    throw runtime::Exception(QStringLiteral("O documento tem elementos já escritos à parte."));
  xmlChar *mem = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc_, &mem, &size);
  QByteArray out(reinterpret_cast<const char *>(mem), size);
  xmlFree(mem);
  return out;
}

namespace {

bool IsBlank(const xmlChar *text) {
  if (!text)
    return true;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
      return false;
  return true;
}

void DropBlanks(xmlNode *c, const xmlNode *end) {
  while (c != end) {
    xmlNode *next = c->next;
    if (c->type == XML_TEXT_NODE && IsBlank(c->content)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}

// Whitespace-only text is dropped only where an element also has element children: there it is
// indentation; an element holding nothing but blanks keeps them as its value. Run on each element
// as the parser closes it, on two stretches of siblings: those before it back to the previous
// element (its parent has an element child: itself), and its own children after its last child
// element. So each node is looked at once, while it is still in the cache (a pass over all the
// children of an invoice's infNFe at its close went over thousands of items long out of it).
void DropIndentation(xmlNode *element) {
  if (element->parent && element->parent->type == XML_ELEMENT_NODE) {
    xmlNode *previous = element->prev;
    while (previous && previous->type != XML_ELEMENT_NODE)
      previous = previous->prev;
    DropBlanks(previous ? previous->next : element->parent->children, element);
  }
  xmlNode *lastElement = element->last;
  while (lastElement && lastElement->type != XML_ELEMENT_NODE)
    lastElement = lastElement->prev;
  if (lastElement)
    DropBlanks(lastElement->next, nullptr);
}

DocumentPtr Parse(const QByteArray &bytes, const char *encoding, int extraOptions,
                  void (*onClose)(xmlNode *) = DropIndentation) {
  return std::make_shared<Document>(XmlExterno::Le(bytes, encoding, extraOptions, onClose));
}

// The hook of the load under way on this thread (the loader's hook takes no context).
struct Closing {
  void (*hand)(xmlNode *, void *);
  void *context;
};
thread_local const Closing *tClosing = nullptr;

void DropIndentationAndHand(xmlNode *element) {
  DropIndentation(element);
  tClosing->hand(element, tClosing->context);
}

}  // namespace

DocumentPtr LoadXMLText(const QString &text) {
  return Parse(text.toUtf8(), "UTF-8", XML_PARSE_IGNORE_ENC);
}

DocumentPtr LoadXMLBytes(const QByteArray &bytes) { return Parse(bytes, nullptr, 0); }

DocumentPtr LoadXMLTextToRead(const QString &text) {
  DocumentPtr doc = Parse(text.toUtf8(), "UTF-8", XML_PARSE_IGNORE_ENC | XML_PARSE_COMPACT);
  doc->AbsentReadsEmpty = true;
  return doc;
}

DocumentPtr LoadXMLTextToRead(const QString &text, void (*aoFechar)(xmlNode *, void *), void *context) {
  const Closing closing{aoFechar, context};
  const Closing *outer = tClosing;
  tClosing = &closing;
  struct Restore {
    const Closing *outer;
    ~Restore() { tClosing = outer; }
  } restore{outer};
  DocumentPtr doc = Parse(text.toUtf8(), "UTF-8", XML_PARSE_IGNORE_ENC | XML_PARSE_COMPACT, DropIndentationAndHand);
  doc->AbsentReadsEmpty = true;
  return doc;
}

}  // namespace fiscal::xml
