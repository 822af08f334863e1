#pragma once
// What the reader tests share: the layout 4.00 reader reached from outside the serializer, any
// reader through the public entry, and the smallest document the 4.00 reader reads (a bare NFe
// holding only what a case needs).

#include <QString>
#include <QStringList>
#include <algorithm>

#include "fiscal/serializer/uNFeSerializer.h"

namespace leitor {

class LeitorAberto : public uNFeSerializer::TNFeSerializer {
 public:
  using TNFeSerializer::FXMLDoc;
  // The error text of reading Xml into Nota ("" when it read).
  QString Le(const QString &Xml, uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota) {
    FNota = &Nota;
    FErroXML.clear();
    XMLToNotaV400(Xml);
    return FErroXML;
  }
};

// The error text of reading Xml into Nota through the serializer's public entry ("" when it read).
inline QString LeTexto(const QString &Xml, uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota) {
  QString erro;
  uNFeSerializer::XMLToNotaFiscal(Xml, Nota, erro);
  return erro;
}

// The lines that differ between two dumps of a model, each "a | b", in order.
inline QStringList LinhasDiferentes(const QString &A, const QString &B) {
  const QStringList a = A.split(u'\n'), b = B.split(u'\n');
  QStringList diferentes;
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i)) diferentes << a.value(i) + QStringLiteral(" | ") + b.value(i);
  return diferentes;
}

// A bare NFe whose infNFe holds Conteudo.
inline QString Nfe(const QString &Conteudo) {
  return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
                        "Id=\"NFe35250312345678000195550010000010011123456780\">") +
         Conteudo + QStringLiteral("</infNFe></NFe>");
}

}  // namespace leitor
