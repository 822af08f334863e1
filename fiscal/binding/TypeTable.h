#pragma once
// What a layout declares, as data: the generator emits one table per layout beside its types, so
// checks against the published schemas read the same declaration the accessors come from.

namespace fiscal::xml {

struct ChildInfo {
  char kind;         // 't' text, '@' attribute, 'n' node, 'l' list, 'x' list of text,
                     // 'I' the type's own items (complex), 'X' its own items (text)
  const char *name;  // element or attribute
  const char *type;  // the bound type of a node or of list items; "" otherwise
  const char *ns;    // a namespace of its own, or nullptr for the parent's
};

struct TypeInfo {
  const char *name;       // IXML...
  const char *elements;   // the elements it binds, blank-separated
  const ChildInfo *children;
  int count;
};

struct RootInfo {
  const char *element;
  const char *type;
};

struct LayoutInfo {
  const char *ns;  // the layout's namespace
  const TypeInfo *types;
  int typeCount;
  const RootInfo *roots;
  int rootCount;
};

}  // namespace fiscal::xml
