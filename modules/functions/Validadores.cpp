/*
 * Checks and reshapes the codes typed into registrations: chassis, postal codes, dealer codes,
 * CNPJ/CPF, year-month and brands. The functions are independent of each other, keep no changing
 * state and return new values, so they can be called in any order. Checks answer with a code, a
 * bool or a fault text, while the formatters leave texts they do not apply to as they came. The
 * two postal functions share one constant table of states, reached through Faixa.
 */
#include "modules/functions/Validadores.h"

#include <QList>
#include <utility>

#include "common/zynutils/Textos.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Strings.h"

namespace Validadores {

namespace {

// The postal ranges of a state by the first three digits of the code, and their text.
struct FaixaEstado {
  // Compared exactly by Faixa, so the state must arrive in upper case and without blanks.
  const char16_t *uf;
  // Pairs of first and last prefix, both ends included. The text below is written by hand and not
  // derived from them, so a changed range must be changed in both.
  QList<std::pair<int, int>> prefixos;
  const char16_t *texto;
};

const QList<FaixaEstado> &Faixas() {
  // Built on the first call and kept until the program ends, which is why Faixa may return
  // pointers into it. SP starts at 10 because the prefix is compared as a number: "010" is 10.
  static const QList<FaixaEstado> faixas = {
      {u"AC", {{699, 699}}, u"69900-000 a 69999-999"},
      {u"AL", {{570, 579}}, u"57000-000 a 57999-999"},
      {u"AM", {{690, 692}, {694, 698}}, u"69000-000 a 69299-999 e 69400-000 a 69899-999"},
      {u"AP", {{689, 689}}, u"68900-000 a 68999-999"},
      {u"BA", {{400, 489}}, u"40000-000 a 48999-999"},
      {u"CE", {{600, 639}}, u"60000-000 a 63999-999"},
      {u"DF", {{700, 727}, {730, 736}}, u"70000-000 a 72799-999 e 73000-000 a 73699-999"},
      {u"ES", {{290, 299}}, u"29000-000 a 29999-999"},
      {u"GO", {{728, 729}, {737, 767}}, u"72800-000 a 72999-999 e 73700-000 a 76799-999"},
      {u"MA", {{650, 659}}, u"65000-000 a 65999-999"},
      {u"MG", {{300, 399}}, u"30000-000 a 39999-999"},
      {u"MS", {{790, 799}}, u"79000-000 a 79999-999"},
      {u"MT", {{780, 788}}, u"78000-000 a 78899-999"},
      {u"PA", {{660, 688}}, u"66000-000 a 68899-999"},
      {u"PB", {{580, 589}}, u"58000-000 a 58999-999"},
      {u"PE", {{500, 569}}, u"50000-000 a 56999-999"},
      {u"PI", {{640, 649}}, u"64000-000 a 64999-999"},
      {u"PR", {{800, 879}}, u"80000-000 a 87999-999"},
      {u"RJ", {{200, 289}}, u"20000-000 a 28999-999"},
      {u"RN", {{590, 599}}, u"59000-000 a 59999-999"},
      {u"RO", {{768, 769}}, u"76800-000 a 76999-999"},
      {u"RR", {{693, 693}}, u"69300-000 a 69399-999"},
      {u"RS", {{900, 999}}, u"90000-000 a 99999-999"},
      {u"SC", {{880, 899}}, u"88000-000 a 89999-999"},
      {u"SE", {{490, 499}}, u"49000-000 a 49999-999"},
      {u"SP", {{10, 199}}, u"01000-000 a 19999-999"},
      {u"TO", {{770, 779}}, u"77000-000 a 77999-999"},
  };
  return faixas;
}

const FaixaEstado *Faixa(const QString &uf) {
  for (const FaixaEstado &f : Faixas())
    if (uf == QStringView(f.uf)) return &f;
  return nullptr;
}

// Takes its text by value, so the removal works on a copy and the caller's string stays as it was.
QString SemCaractere(QString texto, QChar c) {
  texto.remove(c);
  return texto;
}

}  // namespace

int ChassiValido(const QString &chassi, const QString &TipoMarca) {
  if (TipoMarca == u"Q" || TipoMarca == u"T") return 0;
  // Nothing is trimmed first, so a chassis followed by a blank has 18 characters and gets 2, while
  // a blank within 17 characters gets 3, being in the list below.
  if (chassi.size() != 17) return 2;
  static const QString proibidos = QStringLiteral("!@#$%\"&¨*()<>,.;:] }[{?/°ª=§´`^~+-_|");
  for (QChar c : chassi)
    if (proibidos.contains(c)) return 3;
  return 0;
}

bool ChecaCEP(int pfCep, const QString &pfEstado) {
  // 01000-000 itself stays refused (the first code handed out is above it); a ninth digit is
  // no postal code, though its first three read as a prefix.
  if (pfCep <= 1000000 || pfCep > 99999999) return false;
  if (pfEstado == u"EX") return true;
  const FaixaEstado *f = Faixa(pfEstado);
  if (!f) return false;
  // The number has lost its leading zero, so it is padded back to eight digits before the cut:
  // 1310100 becomes "01310100", prefix 13, which is SP. Without the padding it would read as 131.
  // In the same way 72800000 gives 728, which belongs to GO and not to DF.
  const int prefixo = QStringLiteral("%1").arg(pfCep, 8, 10, QLatin1Char('0')).left(3).toInt();
  for (const auto &[de, ate] : f->prefixos)
    if (prefixo >= de && prefixo <= ate) return true;
  return false;
}

QString FaixaCEPValidos(const QString &pfEstado) {
  if (pfEstado == u"EX") return {};
  const FaixaEstado *f = Faixa(pfEstado);
  return f ? QString::fromUtf16(f->texto) : QStringLiteral("Intervalo não definido");
}

// Faults accumulate instead of stopping at the first. An empty number under FIAT gives two, the
// missing leading 9 and the missing code, whereas PEUG and CITR test the last letter only when
// there is a number and so report just the missing code.
QString ValidarNumeroDN(const QString &sNumeroDN, const QString &sDigitoDN, const QString &sMarca,
                        const QString &sMsg) {
  QString resultado;
  const auto falta = [&](const QString &texto) { resultado += QChar(10) + texto + sMsg; };
  const QString marca = ZynUtils::MaiusculasComAcento(sMarca);
  QString digito = sDigitoDN;
  if (marca == u"FIAT" && !sNumeroDN.startsWith(u'9'))
    falta(QStringLiteral("    Código DN deve começar com dígito 9. "));
  if ((marca == u"JEEP" || marca == u"CHRY") && !sNumeroDN.startsWith(u'7'))
    falta(QStringLiteral("    Código DN deve começar com dígito 7. "));
  if (marca == u"LEAP") {
    if (!sNumeroDN.startsWith(u'8')) falta(QStringLiteral("    Código DN deve começar com dígito 8. "));
    // Only the local copy is filled, to keep the empty-digit test at the end from reporting a
    // fault.
    if (digito.isEmpty()) digito = QStringLiteral("-1");  // this network's codes carry no digit
  }
  if (marca == u"PEUG" && !sNumeroDN.isEmpty() && !sNumeroDN.endsWith(u'P'))
    falta(QStringLiteral("    Código DN SINCOM deve terminar com a letra \"P\". "));
  if (marca == u"CITR" && !sNumeroDN.isEmpty() && !sNumeroDN.endsWith(u'C'))
    falta(QStringLiteral("    Código DN SINCOM deve terminar com a letra \"C\". "));
  if (sNumeroDN.isEmpty()) falta(QStringLiteral("    Código DN "));
  if (digito.isEmpty()) falta(QStringLiteral("    Digito DN "));
  return resultado;
}

QString FormataNumeroDN(const QString &sPvNumeroDN, bool bFormata, const QString &MarcaRevenda) {
  const bool seisDigitos = MarcaRevenda == u"JEEP" || MarcaRevenda == u"LEAP" || MarcaRevenda == u"FIAT" ||
                           MarcaRevenda == u"CHRY";
  // "123" becomes "000123"; a code of six characters or more is never cut. The brand is compared
  // exactly, in upper case.
  if (seisDigitos && bFormata && sPvNumeroDN.size() < 6) return sPvNumeroDN.rightJustified(6, u'0');
  return sPvNumeroDN;
}

QString ExtraiDigito7DoNumeroDN(const QString &sPfNumeroDN) {
  QString numero = sPfNumeroDN.trimmed();
  if (numero.isEmpty()) return numero;
  // The trip through a number drops leading zeros, so that the 7 or 8 is found in first place:
  // "0712" becomes "712" and then "12". Blank text has already returned, since it would not
  // convert.
  numero = QString::number(runtime::StrToInt(numero));
  if (numero.startsWith(u'7') || numero.startsWith(u'8')) numero.remove(0, 1);
  return numero;
}

// The digit depends on the table name alone and is added without looking for one already there, so
// the code must come without it; calling twice adds it twice.
QString IncluiDigito7NoNumeroDN(const QString &sPfNumeroDN, const QString &sPfTabela) {
  const QString numero = sPfNumeroDN.trimmed();
  if (sPfTabela == u"CHR_PARAMETROS") return QStringLiteral("7") + numero;
  if (sPfTabela == u"LEAPMOTOR") return QStringLiteral("8") + numero;
  return numero;
}

QString FormataCNPJCPF(const QString &sPfCNPJCPF) {
  const QString texto = sPfCNPJCPF.trimmed();
  if (texto.isEmpty()) return {};
  // Counted without the blanks around it: a CPF read from a fixed-width column is still a CPF.
  if (texto.size() > 11) {
    // Already formatted, or wider than the 15-digit form: as it came. Cutting it to 15 dropped the
    // check digits of a formatted CNPJ, and padding it put a zero before a formatted CPF
    // (123.456.789-01 became 0123.456.789-01, no document at all).
    if (texto.size() > 15 || texto.contains(u'.')) return texto;
    // The positions below count the marks already inserted, so the inserts must run from left to
    // right. 12345678000195 is first filled to 012345678000195 and ends as 012.345.678/0001-95.
    QString r = ZynUtils::PreencheTexto(texto, 15, true, u'0');
    r.insert(3, u'.');
    r.insert(7, u'.');
    r.insert(11, u'/');
    r.insert(16, u'-');
    return r;
  }
  // Shorter texts are filled up to 11 too, so a CPF that lost its leading zeros as a number gets
  // them back: 1234567890 ends as 012.345.678-90.
  QString r = ZynUtils::PreencheTexto(texto, 11, true, u'0');
  r.insert(3, u'.');
  r.insert(7, u'.');
  r.insert(11, u'-');
  return r;
}

QString ValidarFormatoAnoMes(const QString &sPfAnoMes) {
  // Empty text counts as valid. The size is tested first because at(4) needs at least five
  // characters.
  if (sPfAnoMes.isEmpty() || (sPfAnoMes.size() >= 5 && sPfAnoMes.at(4) == u'-')) return {};
  return QStringLiteral("Formato inválido [") + sPfAnoMes + QStringLiteral("].") + QChar(13) +
         QStringLiteral("O formato correto é AAAA-MM");
}

bool ValidaMarca(const QString &Marca) {
  static const QStringList marcas = {QStringLiteral("LEAP"), QStringLiteral("FIAT"), QStringLiteral("CHRY"),
                                     QStringLiteral("JEEP"), QStringLiteral("PEUG"), QStringLiteral("CITR"),
                                     QStringLiteral("VW")};
  // An exact comparison: unlike ValidarNumeroDN, nothing is converted to upper case here.
  return marcas.contains(Marca);
}

QString RetiraZeros(const QString &Codigo) {
  // The index is signed, so for an empty text the limit of the loop is -1 and it never runs.
  // "0012" gives "12" and "000" gives "0".
  qsizetype i = 0;
  while (i < Codigo.size() - 1 && Codigo.at(i) == u'0') ++i;
  return Codigo.mid(i);
}

QString RetiraBarras(const QString &Codigo) { return SemCaractere(Codigo, u'/'); }
QString RetiraEspacos(const QString &Codigo) { return ZynUtils::RetiraEspacos(Codigo); }
QString RetiraPontos(const QString &Codigo) { return SemCaractere(Codigo, u'.'); }
QString Retiratraco(const QString &Codigo) { return SemCaractere(Codigo, u'-'); }

}  // namespace Validadores
