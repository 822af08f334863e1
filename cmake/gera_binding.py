#!/usr/bin/env python3
"""Emits the C++ of a typed XML binding from its declaration (.tipos).

Usage: gera_binding.py DECLARATION OUT_DIR INCLUDE_PATH
Writes OUT_DIR/<stem>.h and OUT_DIR/<stem>.cpp; INCLUDE_PATH is how the .cpp includes the .h.

Declaration lines ('#' at the start of a word begins a comment):
  unit NAME                  the C++ namespace of the layout
  namespace URI              the layout's namespace (roots are bound in it)
  list-items prefixed|bare   whether new list items take the parent's prefix
  blank-writes skip|set      whether writing a value that is blank (empty once the characters
                             up to the blank are cut off both ends) leaves the member untouched
                             (skip) or is written as any other value (set, the default)
  alias KEY URI              a namespace a child can be marked with (ns:KEY)
  root ELEMENT TYPE GETTER [NEWER]   NEWER, when given, names a function making a new document
  type TYPE ELEMENT...       then one child per line, in interface order:
    name                     text element
    @name                    attribute
    name node:TYPE           child element bound to TYPE
    name list*:TYPE[/LIST]   repeated child element (list LIST, default TYPE + "List")
    name textlist*:LIST      repeated text element
    name items*[:TYPE]       the type is itself a list of these items (text without TYPE)
  any child may end in ns:KEY to live in that namespace instead of its parent's, and in
  as:NAME to be reached through the accessor NAME (an element named like a C++ keyword).
  A text element or attribute may end in 'always' (before those marks) to be written even when
  blank, whatever blank-writes says.
All behaviour is in fiscal/binding/XmlNode.h; every accessor emitted is one call into it.
"""
import os
import re
import sys

RESERVED = {
    # frame members a generated accessor must not hide
    'IsNull', 'Element', 'OwnerDocument', 'NodeName', 'LocalName', 'Prefix', 'NamespaceURI',
    'Text', 'SetText', 'XML', 'ChildNode', 'AttributeText', 'Count', 'NodeAt', 'Clear',
    'Delete', 'Remove', 'Add', 'Insert', 'Items', 'Child', 'ChildText', 'SetChildText',
    'Attribute', 'SetAttribute', 'SetChildTextUnlessBlank', 'SetAttributeUnlessBlank', 'IsBlank', 'ChildAs', 'Checked', 'TextOf', 'SetTextOf', 'ItemAt',
    'NewItem', 'IsItem',
}
# C++20's keywords and alternative tokens (an element may well be named like a Python keyword:
# the CT-e's "pass").
CPP_KEYWORDS = set("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
    char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
    co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
    extern false float for friend goto if inline int long mutable namespace new noexcept not
    not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
    return short signed sizeof static static_assert static_cast struct switch template this
    thread_local throw true try typedef typeid typename union unsigned using virtual void
    volatile wchar_t while xor xor_eq""".split())
COMMENT = re.compile(r'(^|\s)#.*')  # a '#' inside a word (a namespace URI) stays
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')


class Fail(Exception):
    pass


def parse(path):
    layout = {'unit': None, 'ns': '', 'prefixed': True, 'skip_blank': False, 'alias': {}, 'roots': [], 'types': []}
    current = None
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = COMMENT.sub('', raw).strip()
            if not line:
                continue
            words = line.split()
            where = f'{path}:{number}'
            head = words[0]
            if not raw[0].isspace():
                current = None
                if head == 'unit' and len(words) == 2:
                    layout['unit'] = words[1]
                elif head == 'namespace' and len(words) == 2:
                    layout['ns'] = words[1]
                elif head == 'list-items' and len(words) == 2 and words[1] in ('prefixed', 'bare'):
                    layout['prefixed'] = words[1] == 'prefixed'
                elif head == 'blank-writes' and len(words) == 2 and words[1] in ('skip', 'set'):
                    layout['skip_blank'] = words[1] == 'skip'
                elif head == 'alias' and len(words) == 3:
                    layout['alias'][words[1]] = words[2]
                elif head == 'root' and len(words) in (4, 5):
                    layout['roots'].append(dict(element=words[1], type=words[2], get=words[3],
                                                new=words[4] if len(words) == 5 else None,
                                                where=where))
                elif head == 'type' and len(words) >= 3:
                    current = dict(name=words[1], elements=words[2:], children=[], where=where)
                    layout['types'].append(current)
                else:
                    raise Fail(f'{where}: unknown line: {line}')
                continue
            if current is None:
                raise Fail(f'{where}: child outside a type')
            current['children'].append(child(words, layout, where))
    if not layout['unit']:
        raise Fail(f'{path}: no unit')
    return layout


def child(words, layout, where):
    ns = accessor = None
    while len(words) > 1 and words[-1].startswith(('ns:', 'as:')):
        mark = words.pop()
        if mark.startswith('as:'):
            accessor = mark[3:]
            continue
        key = mark[3:]
        if key not in layout['alias']:
            raise Fail(f'{where}: unknown namespace alias {key}')
        ns = layout['alias'][key]
    always = len(words) > 1 and words[-1] == 'always'
    if always:
        words.pop()
    name, marks = words[0], words[1:]
    c = dict(name=name, ns=ns, type='', list='', where=where, always=always)
    if name.startswith('@'):
        c.update(kind='@', name=name[1:])
    elif not marks:
        c['kind'] = 't'
    elif len(marks) == 1 and marks[0].startswith('node:'):
        c.update(kind='n', type=marks[0][5:])
    elif len(marks) == 1 and marks[0].startswith('list*:'):
        item, _, lst = marks[0][6:].partition('/')
        c.update(kind='l', type=item, list=lst or item + 'List')
    elif len(marks) == 1 and marks[0].startswith('textlist*:'):
        c.update(kind='x', list=marks[0][10:])
    elif len(marks) == 1 and marks[0] == 'items*':
        c['kind'] = 'X'
    elif len(marks) == 1 and marks[0].startswith('items*:'):
        c.update(kind='I', type=marks[0][7:])
    else:
        raise Fail(f'{where}: unknown child: {" ".join(words)}')
    if always and c['kind'] not in 't@':
        raise Fail(f'{where}: only a text element or an attribute is written always')
    c['acc'] = accessor or c['name']
    if not IDENT.match(c['acc']):
        raise Fail(f'{where}: {c["acc"]} is no C++ name')
    if c['acc'] in RESERVED or c['acc'] in CPP_KEYWORDS:
        raise Fail(f'{where}: {c["acc"]} clashes with a frame member or a keyword')
    return c


def check(layout):
    types = {}
    for t in layout['types']:
        if t['name'] in types:
            raise Fail(f'{t["where"]}: {t["name"]} declared twice (first at {types[t["name"]]["where"]})')
        types[t['name']] = t
        items = [c for c in t['children'] if c['kind'] in 'IX']
        if len(items) > 1:
            raise Fail(f'{t["where"]}: {t["name"]} has more than one kind of own item')
        seen = set()
        for c in t['children']:
            accessor = c['acc']
            if c['kind'] in 'IX':
                continue
            for m in (accessor, 'Set' + accessor):
                if m in seen:
                    raise Fail(f'{c["where"]}: accessor {m} twice in {t["name"]}')
                seen.add(m)
    lists = {}
    for t in layout['types']:
        for c in t['children']:
            if c['kind'] in 'nlI' and c['type'] not in types:
                raise Fail(f'{c["where"]}: unknown type {c["type"]}')
            if c['kind'] in 'lx':
                item = c['type'] or None
                if lists.setdefault(c['list'], item) != item:
                    raise Fail(f'{c["where"]}: list {c["list"]} with two item types')
                if c['list'] in types:
                    raise Fail(f'{c["where"]}: list {c["list"]} has the name of a type')
    for r in layout['roots']:
        if r['type'] not in types:
            raise Fail(f'{r["where"]}: unknown type {r["type"]}')
    return types, lists


def cstr(text):
    return 'nullptr' if text is None else '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def own_items(t):
    for c in t['children']:
        if c['kind'] in 'IX':
            return c
    return None


def base_of(t):
    items = own_items(t)
    if not items:
        return 'fiscal::xml::Node'
    return 'fiscal::xml::TextList' if items['kind'] == 'X' else f'fiscal::xml::TypedList<{items["type"]}>'


def emit(layout, types, lists, stem, include):
    unit = layout['unit']
    prefixed = 'true' if layout['prefixed'] else 'false'
    h = ['// Generated by cmake/gera_binding.py from ' + stem + '.tipos: do not edit.',
         '#pragma once', '', '#include "fiscal/binding/XmlNode.h"',
         '#include "fiscal/binding/TypeTable.h"', '',
         '// An element may be named like a Qt keyword macro ("emit"): the declarations are kept',
         '// safe here; code that calls such an accessor defines QT_NO_EMIT.',
         '#pragma push_macro("emit")', '#undef emit', '', f'namespace {unit} {{', '',
         f'inline constexpr const char *kNamespace = {cstr(layout["ns"])};', '']
    for t in layout['types']:
        h.append(f'class {t["name"]};')
    for name in lists:
        h.append(f'class {name};')
    h.append('')
    for t in layout['types']:
        base = base_of(t)
        h.append(f'// {" ".join(t["elements"])}')
        h.append(f'class {t["name"]} : public {base} {{')
        h.append(' public:')
        h.append(f'  {t["name"]}() = default;')
        items = own_items(t)
        if items:
            h.append(f'  {t["name"]}(fiscal::xml::DocumentPtr doc, xmlNode *element)')
            h.append(f'      : {base}(std::move(doc), element, {cstr(items["name"])}, '
                     f'{cstr(items["ns"])}, {prefixed}) {{}}')
        else:
            h.append(f'  {t["name"]}(fiscal::xml::DocumentPtr doc, xmlNode *element)')
            h.append(f'      : {base}(std::move(doc), element) {{}}')
        for c in t['children']:
            n = c['acc']
            if c['kind'] in 't@':
                h.append(f'  QString {n}() const;')
            elif c['kind'] == 'n':
                h.append(f'  {c["type"]} {n}() const;')
            elif c['kind'] in 'lx':
                h.append(f'  {c["list"]} {n}() const;')
        for c in t['children']:
            if c['kind'] in 't@':
                h.append(f'  void Set{c["acc"]}(const QString &value) const;')
        h.append('};')
        h.append('')
    for name, item in lists.items():
        base = f'fiscal::xml::TypedList<{item}>' if item else 'fiscal::xml::TextList'
        h.append(f'class {name} : public {base} {{')
        h.append(' public:')
        h.append(f'  using {base.split("::")[-1].split("<")[0]}::{base.split("::")[-1].split("<")[0]};')
        h.append('};')
        h.append('')
    for r in layout['roots']:
        h.append(f'// The root {r["element"]} of doc, created when the document has none.')
        h.append(f'{r["type"]} {r["get"]}(const fiscal::xml::DocumentPtr &doc);')
        if r['new']:
            h.append(f'// A new document whose root is {r["element"]}.')
            h.append(f'{r["type"]} {r["new"]}();')
    h += ['', '// The declaration as data.', 'const fiscal::xml::LayoutInfo &Layout();', '',
          f'}}  // namespace {unit}', '', '#pragma pop_macro("emit")', '']

    c = [f'// Generated by cmake/gera_binding.py from {stem}.tipos: do not edit.',
         f'#include "{include}"', '', f'namespace {unit} {{', '']
    for t in layout['types']:
        T = t['name']
        for ch in t['children']:
            n, a, ns = ch['name'], ch['acc'], ch['ns']
            nsarg = '' if ns is None else f', {cstr(ns)}'
            if ch['kind'] == 't':
                if ns is not None:
                    raise Fail(f'{ch["where"]}: a namespace mark on a text element is not supported')
                c.append(f'QString {T}::{a}() const {{ return ChildText("{n}"); }}')
            elif ch['kind'] == '@':
                c.append(f'QString {T}::{a}() const {{ return Attribute("{n}"); }}')
            elif ch['kind'] == 'n':
                c.append(f'{ch["type"]} {T}::{a}() const {{ return ChildAs<{ch["type"]}>("{n}"{nsarg}); }}')
            elif ch['kind'] in 'lx':
                c.append(f'{ch["list"]} {T}::{a}() const {{')
                c.append(f'  return {ch["list"]}(doc_, Holder(), "{n}", {cstr(ns)}, {prefixed});')
                c.append('}')
        for ch in t['children']:
            n, a = ch['name'], ch['acc']
            if ch['kind'] not in 't@':
                continue
            call = 'SetChildText' if ch['kind'] == 't' else 'SetAttribute'
            if layout['skip_blank'] and not ch['always']:
                call += 'UnlessBlank'
            c.append(f'void {T}::Set{a}(const QString &value) const {{ {call}("{n}", value); }}')
        c.append('')
    for r in layout['roots']:
        c.append(f'{r["type"]} {r["get"]}(const fiscal::xml::DocumentPtr &doc) {{')
        c.append(f'  return {r["type"]}(doc, fiscal::xml::BindRoot(doc, "{r["element"]}", kNamespace));')
        c.append('}')
        if r['new']:
            c.append(f'{r["type"]} {r["new"]}() {{ return {r["get"]}(fiscal::xml::Document::New()); }}')
        c.append('')
    c.append('namespace {')
    c.append('')
    for i, t in enumerate(layout['types']):
        table(c, f'const fiscal::xml::ChildInfo kChildren{i}[]',
              [f'{{\'{ch["kind"]}\', "{ch["name"]}", "{ch["type"]}", {cstr(ch["ns"])}}}'
               for ch in t['children']], '{\'t\', "", "", nullptr}')
    table(c, 'const fiscal::xml::TypeInfo kTypes[]',
          [f'{{"{t["name"]}", "{" ".join(t["elements"])}", kChildren{i}, {len(t["children"])}}}'
           for i, t in enumerate(layout['types'])], None)
    table(c, 'const fiscal::xml::RootInfo kRoots[]',
          [f'{{"{r["element"]}", "{r["type"]}"}}' for r in layout['roots']], '{"", ""}')
    c.append('')
    c.append('}  // namespace')
    c.append('')
    c.append('const fiscal::xml::LayoutInfo &Layout() {')
    c.append(f'  static const fiscal::xml::LayoutInfo layout{{kNamespace, kTypes, {len(layout["types"])}, '
             f'kRoots, {len(layout["roots"])}}};')
    c.append('  return layout;')
    c.append('}')
    c.append('')
    c.append(f'}}  // namespace {unit}')
    c.append('')
    return '\n'.join(h), '\n'.join(c)


def table(out, declaration, rows, empty_row):
    """A C++ array; C++ has no empty arrays, so an empty one gets a placeholder row (its count
    stays 0 where the table is used)."""
    out.append(declaration + ' = {')
    for row in rows or [empty_row]:
        out.append(f'    {row},')
    out.append('};')


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, out_dir, include = argv[1:]
    stem = os.path.splitext(os.path.basename(source))[0]
    try:
        layout = parse(source)
        types, lists = check(layout)
        header, body = emit(layout, types, lists, stem, include)
    except Fail as e:
        print(f'gera_binding: {e}', file=sys.stderr)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, stem + '.h'), header)
    write_if_changed(os.path.join(out_dir, stem + '.cpp'), body)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
