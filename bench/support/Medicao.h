#pragma once
// What the XML benchmarks share: the time of one run, and the plain libxml2 parse and serialize
// their figures are measured against.

#include <QByteArray>
#include <QElapsedTimer>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace bench {

// Milliseconds of one run of f.
template <class F>
double Tempo(F &&f) {
  QElapsedTimer t;
  t.start();
  f();
  return double(t.nsecsElapsed()) / 1e6;
}

// Parses the text with libxml2 and writes it back; the size written.
inline qsizetype ParseESerializa(const QByteArray &texto) {
  xmlDocPtr doc = xmlReadMemory(texto.constData(), int(texto.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  xmlChar *mem = nullptr;
  int tamanho = 0;
  xmlDocDumpMemory(doc, &mem, &tamanho);
  xmlFree(mem);
  xmlFreeDoc(doc);
  return tamanho;
}

}  // namespace bench
