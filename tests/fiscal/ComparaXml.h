#pragma once
// The XML-level half of a round trip: the elements and attributes of an input NF-e that the
// written document lost or changed, compared under infNFe by local names (prefixes, namespace
// declarations, blanks around text and the signature do not count), numbers as decimals. What
// the writer and reader leave out or rewrite on purpose is told apart from the rest.
#include <QString>
#include <QStringList>

namespace comparaxml {

struct Diferenca {
  enum Tipo { Perdido, Alterado, Acrescentado };
  Tipo Tipo_;
  QString Caminho;  // under infNFe, e.g. "det[2]/imposto/ICMS/ICMS00/vBC", "@Id"
  QString Antes, Depois;
  QString Motivo;   // why it is by design; empty for the rest
  QString Texto() const;
};

struct Resultado {
  QList<Diferenca> Intencionais;  // lost or changed by design
  QList<Diferenca> Outras;        // lost or changed otherwise
  QList<Diferenca> Acrescentados; // only in the output (told, not judged)
};

// Entrada and Saida are document texts holding an NFe (bare, in nfeProc or in an envelope);
// Versao is the layout ("2.00", "3.10", "4.00"), whose own rules say what is by design.
// Raises runtime::Exception for a text that does not parse or holds no infNFe.
Resultado Compara(const QString &Entrada, const QString &Saida, const QString &Versao);

// Whether two element texts are the same value: equal text, or both decimal numbers of equal
// value (a whole number with leading zeros is a code, compared as text).
bool MesmoValor(const QString &A, const QString &B);

}  // namespace comparaxml
