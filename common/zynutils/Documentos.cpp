/*
 * Lays document numbers into display masks, brings them to a fixed width and verifies their check
 * digits. The CNPJ helpers build on one another: NormalizaCNPJ pads what RetiraPontuacaoCNPJ
 * strips, FormataCNPJ masks that result, and CNPJCom14 pads what ReduzA14 returns. Of the
 * validators, ValidaCNPJ needs its text already free of punctuation, whereas ValidaCPF skips it.
 */
#include "common/zynutils/Documentos.h"

#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace ZynUtils {

QString AplicaMascara(const QString &Valor, const QString &Mascara) {
  QString r = Mascara;
  const QString v = runtime::Copy(runtime::Trim(Valor), 1, Mascara.size());
  // The first placeholder found in the order #, 9, 0 decides the filling; the later kinds then
  // stay in the result as literals.
  if (Mascara.contains(u'#')) {
    qsizetype k = 0;
    for (QChar &c : r) {
      if (c != u'#') continue;
      c = k < v.size() ? v[k++] : QChar(u' ');
    }
    return r;
  }
  if (Mascara.contains(u'9')) {
    // Blanks belonging to the mask become fillable too. 1234 under 999/99 gives " 12/34".
    r.replace(u'9', u' ');
    qsizetype k = v.size();
    for (qsizetype i = r.size() - 1; i >= 0 && k > 0; --i)
      if (r[i] == u' ') r[i] = v[--k];
    return r;
  }
  if (Mascara.contains(u'0')) {
    // The number is read whole: cutting its text to the mask first made another number of it
    // (123456789 under eight zeros became 12345678, 00042 under two zeros 0). One that needs more
    // places than the mask's zeros, its sign included, is written whole.
    const qint64 n = runtime::StrToInt64Def(runtime::Trim(Valor), 0);
    // Negating as unsigned also yields the right magnitude for the lowest qint64, whose signed
    // negation would overflow.
    const QString digitos = QString::number(n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n));
    if (digitos.size() + (n < 0 ? 1 : 0) > Mascara.count(u'0')) return QString::number(n);
    qsizetype k = digitos.size();
    for (qsizetype i = r.size() - 1; i >= 0 && k > 0; --i)
      if (r[i] == u'0') r[i] = digitos[--k];
    // The size test above kept one zero spare for the sign: -42 under 00000 gives -0042.
    if (n < 0 && !r.isEmpty()) r[0] = u'-';
    return r;
  }
  return r;
}

QString AplicaMascaraDireita(const QString &Valor, const QString &Mascara) {
  QString r = Mascara;
  const QString v = runtime::Trim(Valor);
  qsizetype k = v.size();
  // Runs on after Valor is used up, so that leftover # places turn into blanks: 123 under ##.##
  // gives " 1.23".
  for (qsizetype i = r.size() - 1; i >= 0; --i) {
    if (r[i] != u'#') continue;
    r[i] = k > 0 ? v[--k] : QChar(u' ');
  }
  return r;
}

QString RetiraPontuacaoCNPJ(const QString &Texto) {
  QString t;
  t.reserve(Texto.size());
  for (QChar c : Texto)
    if (c != u'.' && c != u'-' && c != u'/') t += c;
  return t;
}

QString NormalizaCNPJ(const QString &Texto) {
  const QString t = RetiraPontuacaoCNPJ(Texto);
  return t.size() >= 14 ? t : QString(14 - t.size(), u'0') + t;
}

QString ReduzA14(const QString &Texto) {
  if (Texto.size() <= 14) return Texto;
  // A fully masked CNPJ has 18 characters and leaves with 14. Zeros go only while more than 14
  // characters remain, so a leading zero within the 14 is kept.
  QString v = RetiraPontuacaoCNPJ(Texto);
  v.remove(u' ');
  while (v.size() > 14 && v.startsWith(u'0')) v.remove(0, 1);
  return v;
}

QString CNPJCom14(const QString &Texto) {
  const QString v = ReduzA14(Texto);
  if (v.size() > 14) throw runtime::Exception(QStringLiteral("CNPJ inválido: [%1]").arg(Texto));
  return v.rightJustified(14, u'0');
}

namespace {

// A document number with more characters than the mask has places is shown whole: the mask
// would drop its first ones and show another, plausible number.
QString MascaraDocumento(const QString &Numero, const QString &Mascara) {
  if (runtime::Trim(Numero).size() > Mascara.count(u'#')) return Numero;
  return AplicaMascaraDireita(Numero, Mascara);
}

}  // namespace

QString FormataCNPJ(const QString &CNPJ) {
  return MascaraDocumento(NormalizaCNPJ(CNPJ), QStringLiteral("##.###.###/####-##"));
}

QString FormataCPF(const QString &CPF) {
  // An already punctuated CPF has 14 characters, more than the mask's 11 places, and so comes back
  // unchanged.
  const QString t = CPF.size() >= 11 ? CPF : QString(11 - CPF.size(), u'0') + CPF;
  return MascaraDocumento(t, QStringLiteral("###.###.###-##"));
}

namespace {

// Check digit of modulus 11: weights 2..9 from the right, restarting at 2.
int DigitoCNPJ(const QString &base) {
  int soma = 0, peso = 2;
  for (qsizetype i = base.size() - 1; i >= 0; --i) {
    soma += (base[i].unicode() - u'0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0. Base
  // 12 sums 2*2 + 1*3 = 7 and gives 4.
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

// Lowercase letters are refused, not converted.
bool CaractereCNPJ(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

}  // namespace

bool ValidaCNPJ(const QString &CNPJ) {
  if (CNPJ.size() > 14) return false;
  const QString c = QString(14 - CNPJ.size(), u'0') + CNPJ;
  for (qsizetype i = 0; i < 12; ++i)
    if (!CaractereCNPJ(c[i])) return false;
  for (qsizetype i = 12; i < 14; ++i)
    if (c[i] < u'0' || c[i] > u'9') return false;
  const int d1 = DigitoCNPJ(c.left(12));
  // Built on the computed first digit, not the one in the text; the return line compares both.
  const int d2 = DigitoCNPJ(c.left(12) + QChar(u'0' + d1));
  return c[12] == QChar(u'0' + d1) && c[13] == QChar(u'0' + d2);
}

bool ValidaCPF(const QString &CPF, bool RejeitaZeros) {
  QString digitos;
  for (QChar ch : CPF) {
    if (ch == u'.' || ch == u'-' || ch == u'/' || ch == u' ') continue;
    if (ch < u'0' || ch > u'9') return false;
    digitos += ch;
  }
  if (digitos.isEmpty()) return false;
  // Read as a number: leading zeros carry no weight, 12 digits or more never fit.
  qsizetype inicio = 0;
  while (inicio < digitos.size() - 1 && digitos[inicio] == u'0') ++inicio;
  const QString numero = digitos.mid(inicio);
  if (numero.size() > 11) return false;
  const QString c = QString(11 - numero.size(), u'0') + numero;
  if (RejeitaZeros && c == u"00000000000") return false;
  // Weights fall from quantos + 1 to 2: 10 to 2 over nine digits, then 11 to 2 over ten.
  auto digito = [&](int quantos) {
    int soma = 0;
    for (int i = 0; i < quantos; ++i) soma += (c[i].unicode() - u'0') * (quantos + 1 - i);
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
  };
  const int d1 = digito(9);
  // Has to hold before digito(10) runs, since that sum includes c[9].
  if (c[9] != QChar(u'0' + d1)) return false;
  return c[10] == QChar(u'0' + digito(10));
}

}  // namespace ZynUtils
