// fuzz-deps: qelvadi_common
// The SQL text builders take lists and values from screens and files. Whatever they are given,
// a builder either refuses it (ESQLValorInvalido) or returns SQL in which every outside value
// stays inside a closed literal or is a plain number: outside the literals only the builder's own
// words (field names, IN, OR, AND, ...) may appear. The first byte picks the builder and its
// options; the rest is the outside text (Latin-1, so control and high characters come through).
#include "common/ClassesCompartilhadas.h"
#include "common/zynutils/SqlBuilders.h"

#include <QRegularExpression>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The text outside the literals; an unclosed literal aborts.
QString ForaDosLiterais(const QString &sql) {
  QString fora;
  bool dentro = false;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (c == u'\'') {
      if (dentro && i + 1 < sql.size() && sql[i + 1] == u'\'') {
        ++i;
        continue;
      }
      dentro = !dentro;
      fora += u' ';
      continue;
    }
    if (!dentro) fora += c;
  }
  if (dentro) std::abort();
  return fora;
}

void Confere(const QString &sql) {
  static const QSet<QString> palavras{"CAMPO", "EMPRESA", "REVENDA", "A",     "B",      "C",      "in",
                                      "not",   "or",      "and",     "NULL",  "null",  "INSERT", "INTO",   "VALUES",
                                      "T"};
  static const QRegularExpression palavra(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
  const QString fora = ForaDosLiterais(sql);
  if (fora.contains(QStringLiteral("--")) || fora.contains(QStringLiteral("/*")) || fora.contains(u';'))
    std::abort();
  for (auto it = palavra.globalMatch(fora); it.hasNext();)
    if (!palavras.contains(it.next().captured())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  if (tamanho == 0) return 0;
  const unsigned escolha = dados[0];
  const QString texto =
      QString::fromLatin1(reinterpret_cast<const char *>(dados + 1), static_cast<qsizetype>(tamanho - 1));
  try {
    switch (escolha % 8) {
      case 0: Confere(ZynUtils::MontaSQLInListas(QStringLiteral("CAMPO"), texto, int(escolha / 8 % 4) + 1, escolha & 0x80)); break;
      case 1:
        Confere(ZynUtils::MontaSQLInListasOperador(QStringLiteral("CAMPO"), texto, QStringLiteral("not in"),
                                                   escolha & 0x80, int(escolha / 8 % 4) + 1));
        break;
      case 2:
        Confere(ZynUtils::MontaSQLEmpresaRevenda(texto, QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"),
                                                 int(escolha / 8 % 3)));
        break;
      case 3: Confere(ZynUtils::MontaSQLChaves({QStringLiteral("A"), QStringLiteral("B")}, texto)); break;
      case 4: {
        const QString formato = (escolha & 0x80) ? QStringLiteral("S;N;S") : QString();
        const int campos = int(escolha / 8 % 3) + 1;
        Confere(ZynUtils::MontaSQLChaveComposta(texto, QStringList{"A", "B", "C"}.mid(0, campos).join(u';'),
                                                QStringLiteral(";"), QStringLiteral(","), formato.left(campos * 2 - 1)));
        break;
      }
      case 5: {
        static const QString tipos[] = {QStringLiteral("A"), QStringLiteral("F"), QStringLiteral("N")};
        Confere(ZynUtils::FormataValorSQL(texto, tipos[escolha / 8 % 3], QStringLiteral("ORACLE")));
        break;
      }
      case 6: {
        uClassesCompartilhadas::TInsert insert(QStringLiteral("T"), QStringLiteral("SQLSERVER"));
        insert.AddCampo(QStringLiteral("A"), texto);
        insert.AddCampo(QStringLiteral("B"), int(escolha));
        insert.AddCampo(QStringLiteral("C"), texto.left(3));
        Confere(ZynUtils::MontaSQLInsert(insert));
        break;
      }
      default:
        if (ZynUtils::EhLiteralSQL(texto)) Confere(texto);
        break;
    }
  } catch (const ZynUtils::ESQLValorInvalido &) {
  }
  return 0;
}
