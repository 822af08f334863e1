/*
 * Text helpers that cut, pad, split and clean strings, mostly for fixed-width lines and separated
 * lists. The functions are free and share no state; except for SubstituiTexto, which rewrites its
 * argument, they return a new text. Sizes below zero and empty separators are caught at the top of
 * the functions that take them, so the arithmetic further down never sees a negative length.
 */
#include "common/zynutils/Textos.h"

#include "platform/runtime/Strings.h"

namespace ZynUtils {

using runtime::Copy;
using runtime::Trim;

// Only the right-aligned branch trims. With Tamanho 4 and '>', " ab  x" is cut to " ab ", trimmed
// to "ab" and returned as "  ab"; with 'L' the cut " ab " comes back as it is.
QString AlinhaTexto(const QString &Texto, int Tamanho, QChar Alinhamento) {
  const QChar a = Alinhamento.toUpper();
  if (a == u'>' || a == u'R' || a == u'D') {
    // The trimmed text in exactly Tamanho places: blanks counted from the text before trimming
    // left one with blanks around it short of its width, and every later column of the line moved.
    return Trim(Copy(Texto, 1, Tamanho)).rightJustified(std::max(Tamanho, 0), u' ');
  }
  if (Tamanho <= 0) return QString();
  return Copy(Texto, 1, Tamanho).leftJustified(Tamanho, u' ');
}

QString PreencheTexto(const QString &Texto, int Tamanho, bool AEsquerda, QChar Caractere) {
  if (Tamanho <= 0) return QString();
  const QChar c = Caractere.isNull() ? QChar(u' ') : Caractere;
  // The cut comes first, so corte is never longer than Tamanho and the pad length below cannot go
  // negative.
  const QString corte = Copy(Texto, 1, Tamanho);
  const QString pad(Tamanho - corte.size(), c);
  return AEsquerda ? pad + corte : corte + pad;
}

QString PreencheCampo(const QString &Texto, const QString &Tipo, int Tamanho) {
  if (Tamanho < 0) Tamanho = 0;
  // This test comes before Tipo is looked at, so a text that already fills the field is cut
  // whatever its type; an unknown Tipo gives "" only for a shorter text. "42" as "N" in 5 places
  // becomes "00042".
  if (Texto.size() >= Tamanho) return Texto.left(Tamanho);
  if (Tipo == u"A") return Texto + QString(Tamanho - Texto.size(), u' ');
  if (Tipo == u"N") return QString(Tamanho - Texto.size(), u'0') + Texto;
  return QString();
}

QString ExtraiCampo(const QString &Texto, int N, QChar Separador) {
  if (N < 1) return QString();
  qsizetype inicio = 0;
  // Steps over N - 1 separators. For field 2 of "a;b;c" the first separator is at 1, so inicio
  // becomes 2, fim is 3 and the result is the one character "b".
  for (int campo = 1; campo < N; ++campo) {
    const qsizetype p = Texto.indexOf(Separador, inicio);
    if (p < 0) return QString();
    inicio = p + 1;
  }
  const qsizetype fim = Texto.indexOf(Separador, inicio);
  // The last field has no separator after it; a length of -1 makes mid take the rest of the text.
  return Texto.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

QString ExtraiCampoWide(const QString &Texto, int N, QChar Separador) {
  return ExtraiCampo(Texto, N, Separador);
}

int ContaCampos(const QString &Texto, const QString &Separador) {
  // An empty text also counts as one field here, whereas QuebraTexto returns no piece for it.
  if (Separador.isEmpty()) return 1;
  return static_cast<int>(Texto.count(Separador[0])) + 1;
}

int ContaOcorrencias(const QString &Texto, const QString &Trecho) {
  // An empty Trecho would match at every position, so it is answered before the search.
  if (Trecho.isEmpty()) return 0;
  int n = 0;
  for (qsizetype p = Texto.indexOf(Trecho); p >= 0; p = Texto.indexOf(Trecho, p + 1)) ++n;
  return n;
}

QStringList QuebraTexto(const QString &Texto, const QString &, const QString &Separador) {
  QStringList lista;
  if (Separador.isEmpty()) {
    if (!Texto.isEmpty()) lista << Texto;
    return lista;
  }
  const QChar sep = Separador[0];
  qsizetype inicio = 0;
  for (qsizetype p = Texto.indexOf(sep); p >= 0; p = Texto.indexOf(sep, inicio)) {
    lista << Texto.mid(inicio, p - inicio);
    inicio = p + 1;
  }
  // Only text after the last separator adds a final piece: "a;;b;" gives "a", "" and "b".
  if (inicio < Texto.size()) lista << Texto.mid(inicio);
  return lista;
}

void SubstituiTexto(const QString &Antigo, const QString &Novo, QString &Texto) {
  Texto = runtime::StringReplace(Texto, Antigo, Novo, runtime::rfReplaceAll);
}

// Takes at most one comma from each end: " ,a,b, " becomes "a,b", but ",,a" becomes ",a". The
// first Trim brings the commas to the ends, the last removes blanks that stood inside them.
QString RetiraVirgulaInicioFim(const QString &Texto) {
  QString t = Trim(Texto);
  if (t.startsWith(u',')) t.remove(0, 1);
  if (t.endsWith(u',')) t.chop(1);
  return Trim(t);
}

QString RetiraEspacos(const QString &Texto) {
  QString t = Texto;
  t.remove(u' ');
  return t;
}

// Each blank is compared with the end of the text built so far, so a run of any length shrinks to
// one blank. Without Apara, one blank can remain at either end.
QString RetiraEspacosDuplos(const QString &Texto, bool Apara) {
  QString t;
  t.reserve(Texto.size());
  for (QChar c : Texto)
    if (!(c == u' ' && t.endsWith(u' '))) t += c;
  return Apara ? Trim(t) : t;
}

QString RetiraPontuacao(const QString &Texto) {
  QString t;
  t.reserve(Texto.size());
  for (QChar c : Texto)
    if (c != u'.' && c != u'/' && c != u'\\' && c != u'-' && c != u',' && c != u':') t += c;
  return t;
}

// Trim serves the test only; a text that is not blank is returned with its outer blanks.
QString VazioParaMenosUm(const QString &Texto) {
  return Trim(Texto).isEmpty() ? QStringLiteral("-1") : Texto;
}

QString BoolParaStr(bool Valor) { return Valor ? QStringLiteral("True") : QStringLiteral("False"); }

// Accepts exactly what BoolParaStr writes for true; "true", "1" or " True" all give false.
bool StrParaBool(const QString &Texto) { return Texto == u"True"; }

QString MaiusculasComAcento(const QString &Texto) {
  QString t = Texto;
  for (QChar &c : t) {
    const char16_t u = c.unicode();
    // The length never changes, because one character replaces one: U+00E7 becomes U+00C7. U+00DF
    // lies just below the second range and stays as it is.
    if ((u >= 0x61 && u <= 0x7A) || (u >= 0xE0 && u <= 0xFC)) c = QChar(char16_t(u - 32));
  }
  return t;
}

}  // namespace ZynUtils
