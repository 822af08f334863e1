#pragma once
// A libxml2 document in shared ownership, and the one loader of XML text that comes from outside
// the program. Every node handle of the bindings holds the document through the same shared
// pointer, so holding any node keeps its document alive; nothing here is thread-safe: one
// document belongs to one thread at a time.

#include <QByteArray>
#include <QString>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace fiscal::xml {

class Document {
 public:
  // Takes ownership of doc (freed with the last reference).
  explicit Document(xmlDoc *doc);
  ~Document();
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  // An empty document, XML version "1.0", no encoding declared.
  static std::shared_ptr<Document> New();

  xmlDoc *Raw() const { return doc_; }
  // The whole document as text (UTF-8 declared when the document names no encoding).
  QByteArray Serialize() const;
  QString XML() const { return QString::fromUtf8(Serialize()); }

  // Absent children and attributes are created when asked for; off, such a lookup fails.
  bool AutoCreate = true;
  // For a document that is only read: an absent child or attribute is neither created nor an
  // error; its lookup gives an empty handle, which reads as "", as a list of no items and as
  // empty children. Writing through an empty handle still fails.
  bool AbsentReadsEmpty = false;

  // Takes node out of the tree but frees it only with the document, so a handle still held on
  // a removed node (or inside it) never points at freed memory.
  void Discard(xmlNode *node);

  // For a reader done with an element: frees everything under it now, while it is still in the
  // cache, rather than in the walk over the whole tree that frees the document (over an invoice of
  // thousands of items, a walk over memory long out of it). The element itself stays, so a list
  // of it and its siblings keeps its places; no handle on anything under it may be used again.
  void FreeContent(xmlNode *element);

  // Counts the changes the bindings make that can move an element among its siblings (an
  // insertion before others, a removal), so a list can trust where it last found an item until
  // the next one; appending last is not counted.
  unsigned long Version() const { return version_; }
  void Touch() { ++version_; }

  // The texts of elements written ahead (Node::TakeXMLAhead): where the element's text lies in
  // AheadText(), and the element whose later dump it was written for. The dump of that element
  // (or of one above it) writes the text in the element's place; the elements above such an
  // element are dumped a piece at a time, whatever their depth. A kept element is removed by
  // that dump only. The texts follow one another in one array, so that writing them takes no
  // large block of memory per element (each such request makes the allocator gather the small
  // blocks just freed, which the next element would have taken as they were).
  struct Ahead {
    qsizetype start = 0, size = 0;
    xmlNode *top = nullptr;
  };
  void KeepAhead(xmlNode *element, xmlNode *top, const char *text, qsizetype size);
  const Ahead *KeptAhead(const xmlNode *element) const;
  QByteArrayView AheadText(const Ahead &ahead) const { return QByteArrayView(aheadText_).sliced(ahead.start, ahead.size); }
  void DropAhead(const xmlNode *element) { ahead_.erase(element); }
  bool HasAhead() const { return !ahead_.empty(); }
  bool HoldsAhead(const xmlNode *element) const { return !ahead_.empty() && holders_.count(element); }

 private:
  xmlDoc *doc_;
  std::vector<xmlNode *> discarded_;
  unsigned long version_ = 0;
  std::unordered_map<const xmlNode *, Ahead> ahead_;
  QByteArray aheadText_;
  std::unordered_set<const xmlNode *> holders_;  // the elements above a kept one
};

using DocumentPtr = std::shared_ptr<Document>;

// Outside XML enters the bindings here, through the program's one loader (XmlExterno: no
// network, no DTD loading, no entity expansion, a DOCTYPE refused outright), with the
// whitespace-only text between elements dropped (so the bindings see each text element's single
// value). Failures raise runtime::Exception.
//
// Decoded text is parsed as UTF-8 whatever its declaration says; raw bytes follow their
// declaration (UTF-8 when none).
DocumentPtr LoadXMLText(const QString &text);
DocumentPtr LoadXMLBytes(const QByteArray &bytes);
// The same for a document that is only read (AbsentReadsEmpty set): short texts are kept inside
// their nodes, one allocation less for most values of an invoice, so no text of it may change.
DocumentPtr LoadXMLTextToRead(const QString &text);
// The same, handing every element to aoFechar(element, context) as the parser closes it, its
// indentation already dropped: a reader can take an element while its nodes are still in the
// cache, and may unlink and free it there (nothing else of the parser holds it by then). aoFechar
// must not throw; on a failure the elements it was handed are gone with the document.
DocumentPtr LoadXMLTextToRead(const QString &text, void (*aoFechar)(xmlNode *element, void *context),
                              void *context);

}  // namespace fiscal::xml
