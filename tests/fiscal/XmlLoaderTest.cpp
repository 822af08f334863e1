// The loader of outside XML: what it refuses, how it decodes, and the indentation it drops.
#include "fiscal/binding/XmlDocument.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ErroDe.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

using namespace fiscal::xml;

namespace {

// Returns the text of the node and its descendants joined together. libxml2 allocates the buffer,
// so it is copied into the QString before xmlFree releases it.
QString Content(xmlNodePtr node) {
  xmlChar *c = xmlNodeGetContent(node);
  QString s = QString::fromUtf8(reinterpret_cast<const char *>(c));
  xmlFree(c);
  return s;
}

}  // namespace

TEST(XmlLoader, RefusesDoctypesAndBrokenText) {
  struct Case {
    const char *name;
    const char *xml;
    // A fragment looked for inside the message, not the whole of it; the unclosed element case
    // also pins the reported line number.
    const char *error;
  } cases[] = {
      {"billion laughs",
       "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
       "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
       "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
       "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
       "<!ENTITY lol9 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">]>"
       "<lolz>&lol9;</lolz>",
       "DOCTYPE"},
      {"local file entity",
       "<!DOCTYPE a [<!ENTITY f SYSTEM \"file:///etc/hostname\">]><a>&f;</a>", "DOCTYPE"},
      {"external DTD", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>", "DOCTYPE"},
      {"undeclared entity", "<a>&f;</a>", "XML inválido"},
      {"unclosed element", "<a><b></a>", "XML inválido (linha 1)"},
      {"empty text", "", "XML inválido"},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromUtf8(c.xml);
    // Each text goes through both loaders, so a refusal present in only one of them fails here,
    // with the case name printed.
    EXPECT_TRUE(ErrorOf([&] { LoadXMLText(text); }).contains(c.error)) << c.name;
    EXPECT_TRUE(ErrorOf([&] { LoadXMLBytes(text.toUtf8()); }).contains(c.error)) << c.name;
  }
}

TEST(XmlLoader, DecodedTextIsUtf8WhateverItsDeclarationSays) {
  // The text is already decoded when it gets here. Obeying the declaration would read the two
  // UTF-8 bytes of "ç" as two Latin-1 characters.
  auto doc = LoadXMLText(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                        "<a>Prestação de serviço</a>"));
  EXPECT_EQ(Content(xmlDocGetRootElement(doc->Raw())), QStringLiteral("Prestação de serviço"));

  // Raw bytes keep their declared encoding.
  QByteArray latin1 = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>") +
                      QStringLiteral("Prestação").toLatin1() + QByteArray("</a>");
  // Here "ç" is the single byte E7, readable only through the declared encoding. The temporary
  // document lives until the full expression ends, after Content has copied the text.
  EXPECT_EQ(Content(xmlDocGetRootElement(LoadXMLBytes(latin1)->Raw())),
            QStringLiteral("Prestação"));
}

TEST(XmlLoader, DropsOnlyIndentationBetweenElements) {
  auto doc = LoadXMLText(QStringLiteral("<a>\n  <b> </b>\n  <c>x<d/>\n</c>\n  <e>\t</e>\n</a>"));
  xmlNodePtr a = xmlDocGetRootElement(doc->Raw());
  QStringList kinds;
  // Text nodes are siblings too and libxml2 names them "text", so any indentation left between the
  // elements would show up in this list.
  for (xmlNodePtr n = a->children; n; n = n->next)
    kinds << QString::fromUtf8(reinterpret_cast<const char *>(n->name));
  EXPECT_EQ(kinds, QStringList({"b", "c", "e"}));
  xmlNodePtr b = a->children;
  EXPECT_EQ(Content(b), " ");  // a value of blanks is a value
  xmlNodePtr c = b->next;
  // Mixed content keeps its real text, so reading it as a value still fails later.
  ASSERT_NE(c->children, nullptr);
  EXPECT_EQ(c->children->type, XML_TEXT_NODE);
  EXPECT_EQ(c->children->next->type, XML_ELEMENT_NODE);
  // The line break after d is gone, while the "x" before it stayed.
  EXPECT_EQ(c->children->next->next, nullptr);
  EXPECT_EQ(Content(c->next), "\t");
}
