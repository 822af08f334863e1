// The stock item's price columns read as plain columns everywhere; a dealership that keeps its
// prices in price tables gets them from there. The rewrite is textual and marks its own work in
// the text ("XXX" after an inserted expression, "$$$" before an alias) until the call ends.

#include "common/rewriter/ConverteSQL.h"
#include "common/rewriter/TextoSQL.h"

namespace ZynUtils {

using namespace textosql;

namespace {

struct ColunaPreco {
  QStringView nome;
  QStringView testeQualificado;  // exact-case test for qualified references
  bool separaBrancoEVirgula;     // PRECO_GARANTIA is replaced before a blank and before a comma
  int leitura;                   // characters read after the first mark
};

constexpr ColunaPreco kColunas[] = {
    {u"PRECO_PUBLICO_ATUAL", u".PRECO_PUBLICO_ATUAL", false, 100},
    {u"PRECO_GARANTIA", u".PRECO_GARANTIA,", true, 30},
    {u"PRECO_ALTERNATIVO", u".PRECO_ALTERNATIVO", false, 30},
    {u"PRECO_A_VISTA", u".PRECO_A_VISTA", false, 30},
};

}  // namespace

QString MontaSubSelectPrecoItem(const QString &Coluna, const QString &Qualificador, int Revenda) {
  const QString q2 = Qualificador.isEmpty() ? QStringLiteral("PEC_ITEM_ESTOQUE.") : Qualificador + u'.';
  QString r;
  r.reserve(420 + 3 * Coluna.size() + 3 * q2.size());
  r += u" coalesce((select PRECO            from PEC_TABELA_PRECO_ITEM ZZY                 "
       u"inner join PEC_PARAMETRO PPZ on                           (PPZ.EMPRESA = ZZY.EMPRESA"
       u"                        and PPZ.REVENDA = ";
  r += QString::number(Revenda);
  r += u"                       and PPZ.";
  r += Coluna;
  r += u" = ZZY.TABELA)";
  r += u"           where ZZY.EMPRESA      = ";
  r += q2 + QStringLiteral("EMPRESA");
  r += u"             and ZZY.ITEM_ESTOQUE = ";
  r += q2 + QStringLiteral("ITEM_ESTOQUE),");
  r += q2 + Coluna;
  r += QStringLiteral(") ") + Coluna;
  return r;
}

QString SubstituiPrecoItemEstoque(const QString &SQL, int Revenda, bool ComParametros) {
  QString s = SQL;
  QString cauda;  // from the last GROUP BY on, never changed
  {
    const qsizetype g = Upper(s).lastIndexOf(u" GROUP BY");
    if (g >= 0) {
      cauda = s.sliced(g + 1);
      s.truncate(g + 1);
    }
  }

  if (!Contem(s, u" PEC_ITEM_ESTOQUE") || (Contem(s, u":") && !ComParametros) ||
      Contem(s, u" PEC_TABELA_PRECO_ITEM PTP ") || Contem(s, u" PEC_TABELA_PRECO_ITEM ZZY "))
    return SQL;

  ReplaceAllExato(s, u"\n\r", u" ");
  ReplaceAllExato(s, u"\r\n", u" ");

  while (ContemUp(s, u"  PRECO_PUBLICO_ATUAL") || ContemUp(s, u"  PRECO_GARANTIA ") ||
         ContemUp(s, u"  PRECO_ALTERNATIVO ") || ContemUp(s, u"  PRECO_A_VISTA ")) {
    for (const ColunaPreco &c : kColunas) ReplaceAll(s, QStringLiteral("  ") + c.nome.toString(), QStringLiteral(" ") + c.nome.toString());
  }

  // A price name right after ")" is the alias of an expression, not the column.
  for (const ColunaPreco &c : kColunas) ReplaceAll(s, QStringLiteral(")") + c.nome.toString(), QStringLiteral(") ") + c.nome.toString());
  for (const ColunaPreco &c : kColunas)
    ReplaceAll(s, QStringLiteral(") ") + c.nome.toString(), QStringLiteral(") $$$") + c.nome.toString());

  for (const ColunaPreco &c : kColunas) {
    const QString nome = c.nome.toString();
    const QString nomeXXX = nome + QStringLiteral("XXX");
    const QString marca = u' ' + nomeXXX;

    if (Contem(s, c.testeQualificado)) {
      const int p = Pos(u'.' + nome, s);
      QString q = Trim(Copy(s, p - 4, 4)).toString();
      while (q.contains(u' ') || q.contains(u'('))
        q.remove(0, 1);
      const QString x = MontaSubSelectPrecoItem(nome, q, Revenda);
      if (c.separaBrancoEVirgula) {
        ReplaceAll(s, q + u'.' + nome + u' ', x + QStringLiteral("XXX "));
        ReplaceAll(s, q + u'.' + nome + u',', x + QStringLiteral("XXX,"));
      } else {
        ReplaceAll(s, q + u'.' + nome, x + QStringLiteral("XXX"));
      }
    }

    const QStringView p = Trim(Copy(s, Pos(marca, s) + marca.size(), c.leitura));
    if ((Contem(s, u' ' + nome + u' ') || Contem(s, u' ' + nome + u',')) &&
        Copy(p, 1, nome.size()) != nome) {
      const QString x = MontaSubSelectPrecoItem(nome, QString(), Revenda);
      ReplaceAll(s, u' ' + nome + u' ', x + QStringLiteral("XXX "));
      ReplaceAll(s, u' ' + nome + u',', x + QStringLiteral("XXX,"));
    }

    // The expression keeps the column's name as its alias only where a select list goes on.
    for (int m = Pos(marca, s); m > 0; m = Pos(marca, s)) {
      const QStringView depois = Trim(Copy(s, m + marca.size(), 30));
      const bool alias = depois.startsWith(u',') || IguaisUp(Copy(depois, 1, 4), u"FROM");
      ReplaceFirst(s, nomeXXX, alias ? QStringView(nome) : QStringView());
    }
  }

  for (const ColunaPreco &c : kColunas)
    ReplaceAll(s, QStringLiteral(") $$$") + c.nome.toString(), QStringLiteral(") ") + c.nome.toString());

  return s + cauda;
}

}  // namespace ZynUtils
