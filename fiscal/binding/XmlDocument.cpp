#include "fiscal/binding/XmlDocument.h"

#include "common/xml/XmlExterno.h"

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

std::shared_ptr<Document> Document::New() {
  xmlDoc *doc = xmlNewDoc(BAD_CAST "1.0");
  // Element and attribute names interned, as a parsed document has them: an invoice repeats a
  // hundred names over half a million elements, each a string of its own otherwise.
  doc->dict = xmlDictCreate();
  return std::make_shared<Document>(doc);
}

QByteArray Document::Serialize() const {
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

// Whitespace-only text is dropped only where an element also has element children: there it is
// indentation; an element holding nothing but blanks keeps them as its value. Run on each element
// as the parser closes it.
void DropIndentation(xmlNode *element) {
  bool hasElements = false;
  for (xmlNode *c = element->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) {
      hasElements = true;
      break;
    }
  if (!hasElements)
    return;
  xmlNode *c = element->children;
  while (c) {
    xmlNode *next = c->next;
    if (c->type == XML_TEXT_NODE && IsBlank(c->content)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}

DocumentPtr Parse(const QByteArray &bytes, const char *encoding, int extraOptions) {
  return std::make_shared<Document>(XmlExterno::Le(bytes, encoding, extraOptions, DropIndentation));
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

}  // namespace fiscal::xml
