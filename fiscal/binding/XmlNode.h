#pragma once
// The node frame under every typed binding: a node is a light handle (its element plus the
// document in shared ownership), copies nothing and goes to the document on every access.
// Generated binding types derive from Node and the lists below; each of their accessors is one
// call into the protected frame calls. Errors are runtime::Exception naming the element.

#include "fiscal/binding/XmlDocument.h"

#include <QString>

typedef struct _xmlNode xmlNode;

namespace fiscal::xml {

class Node {
 public:
  Node() = default;
  Node(DocumentPtr doc, xmlNode *element) : doc_(std::move(doc)), el_(element) {}

  bool IsNull() const { return el_ == nullptr; }
  xmlNode *Element() const { return el_; }
  const DocumentPtr &OwnerDocument() const { return doc_; }
  bool operator==(const Node &other) const { return el_ == other.el_; }

  QString NodeName() const;  // qualified name
  QString LocalName() const;
  QString Prefix() const;
  QString NamespaceURI() const;
  // The element's value: "" (and an empty text node added) when it has no child, the value of
  // its single text or CDATA child, an error for anything else.
  QString Text() const;
  void SetText(const QString &value) const;
  // The element as text, without an XML declaration, declaring the namespaces in scope (an NFe
  // cut from its nfeProc keeps its xmlns).
  QString XML() const;
  // The same text for an element that is done with: each piece of it is freed as soon as it is
  // written, while still in the cache (an invoice's tree freed afterwards was gone through again
  // from memory). The element and the elements holding the pieces stay; no handle on anything
  // else under it may be used again. For a tree the bindings built: where XML() would have to
  // copy the element instead (a namespace declared nowhere, an attribute in a namespace), which
  // such a tree never asks for, it fails once a piece is gone.
  QString TakeXML() const;
  // For an element done with, below top, which is dumped later (XML or TakeXML of top or of an
  // element above it): its text as that dump writes it, taken now while its nodes are in the
  // cache, and its content freed (over an invoice of thousands of items the tree never stands
  // whole). The element stays as the place of the text, which the document keeps; no handle on
  // anything under it may be used again, and the document is then written through such a dump
  // only. False, and nothing done, where the text cannot be known yet (no content, a namespace
  // declared above top); the later dump then writes the element as usual.
  bool TakeXMLAhead(const Node &top) const;

  // Untyped lookups by name, found or created as the typed accessors do.
  Node ChildNode(const QString &name) const;
  QString AttributeText(const QString &name) const;

 protected:
  // The first child element named name (qualified or local, case-sensitive) in namespace ns
  // (nullptr: this element's own), compared without regard to case; when absent it is appended
  // last, or the lookup fails when the document's automatic creation is off.
  xmlNode *Child(const char *name, const char *ns = nullptr) const;
  QString ChildText(const char *name) const;
  void SetChildText(const char *name, const QString &value) const;
  // Attributes are looked up in any namespace; a missing one is created with "".
  QString Attribute(const char *name) const;
  void SetAttribute(const char *name, const QString &value) const;
  // The writes of a layout that leaves a member alone when given a blank value (nothing at
  // all, or only characters up to the blank): no element or attribute is created and a present
  // one keeps its value. Any other value is written as given, blanks included.
  static bool IsBlank(const QString &value);
  void SetChildTextUnlessBlank(const char *name, const QString &value) const;
  void SetAttributeUnlessBlank(const char *name, const QString &value) const;
  template <class T>
  T ChildAs(const char *name, const char *ns = nullptr) const {
    return T(doc_, Child(name, ns));
  }

  xmlNode *Checked() const;  // the element, or an error for a null handle
  // Child's lookup; writing creates an absent child (where creation is on) also in a document
  // that reads absent elements as empty.
  xmlNode *Lookup(const char *name, const char *ns, bool writing) const;
  // A list's holding element: null for an empty handle of a document that reads absent
  // elements as empty, otherwise as Checked().
  xmlNode *Holder() const;
  bool ReadsEmpty() const { return doc_ && doc_->AbsentReadsEmpty; }
  static QString TextOf(xmlNode *element);
  QString Dumped(bool freeing) const;
  static void SetTextOf(xmlNode *element, const QString &value);

  DocumentPtr doc_;
  xmlNode *el_ = nullptr;
};

// Makes an element named tag in namespace ns (nullptr: none) for parent, without linking it:
// with parent's prefix when it shares parent's namespace and prefixed is true, otherwise without
// a prefix (declaring ns as default namespace on it when the default in scope differs).
xmlNode *NewElement(xmlNode *parent, const char *tag, const char *ns, bool prefixed);

// A view over the items of a repeated element: those children of the holding element, in
// document order, whose local name is the item tag, in the item namespace. The node itself is
// the holding element: the parent for a hosted list, the group element for a bound one.
// A view remembers where it last found an item, so walking the items in order costs one pass;
// it forgets that on any change the bindings make, so while a view is in use the tree's
// elements are changed through the bindings only.
class NodeList : public Node {
 public:
  NodeList() = default;
  // itemNs nullptr: the holder's namespace. prefixItems: new items take the holder's prefix.
  NodeList(DocumentPtr doc, xmlNode *holder, const char *itemTag, const char *itemNs,
           bool prefixItems)
      : Node(std::move(doc), holder), tag_(itemTag), ns_(itemNs), prefixItems_(prefixItems) {}

  int Count() const;
  Node NodeAt(int index) const;
  void Clear() const;
  void Delete(int index) const;
  // Takes item out of the document; its former index among the items, -1 when not an item.
  int Remove(const Node &item) const;

 protected:
  xmlNode *ItemAt(int index) const;
  // A new item before the position-th child node of the holder (all child nodes counted), or
  // appended after every child when position is -1 or the number of child nodes; any other
  // position fails with the list-index error and adds nothing.
  xmlNode *NewItem(int position) const;
  bool IsItem(xmlNode *node) const;

  const char *tag_ = "";
  const char *ns_ = nullptr;
  bool prefixItems_ = true;
  mutable int lastIndex_ = -1;           // where ItemAt last found an item
  mutable xmlNode *lastItem_ = nullptr;
  mutable unsigned long lastVersion_ = 0;  // the document's Version() then
};

template <class T>
class TypedList : public NodeList {
 public:
  using NodeList::NodeList;
  T Add() const { return T(doc_, NewItem(-1)); }
  T Insert(int position) const { return T(doc_, NewItem(position)); }
  T Items(int index) const { return T(doc_, ItemAt(index)); }
  T operator[](int index) const { return Items(index); }
};

// Items of simple type: plain elements read and written as text.
class TextList : public NodeList {
 public:
  using NodeList::NodeList;
  QString Items(int index) const { return TextOf(ItemAt(index)); }
  QString operator[](int index) const { return Items(index); }
  Node Add(const QString &text) const { return Insert(-1, text); }
  Node Insert(int position, const QString &text) const;
};

// The document's root element as tag in namespace ns: created without a prefix, declaring ns
// as default namespace, when the document has none; an error when the root is another element.
// A second root is never added.
xmlNode *BindRoot(const DocumentPtr &doc, const char *tag, const char *ns);

}  // namespace fiscal::xml
