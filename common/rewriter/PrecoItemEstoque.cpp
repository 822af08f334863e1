// The stock item's price columns read as plain columns everywhere; a dealership that keeps its
// prices in price tables gets them from there. The rewrite is textual and marks its own work in
// the text ("XXX" after an inserted expression, "$$$" before an alias) until the call ends.

#include "common/rewriter/ConverteSQL.h"
#include "common/rewriter/TextoSQL.h"

#include <vector>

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

// "Two blanks before a price name become one", repeated while a name that keeps the repetition
// going (PRECO_PUBLICO_ATUAL, or one of the others followed by a blank) still has two blanks
// before it. Each round takes one blank from every run of blanks before a price name and writes
// the name in capitals, so the rounds are counted instead of run: a long run of blanks would
// otherwise cost one pass over the statement per blank.
void JuntaBrancosAntesDosPrecos(QString &s) {
  struct Trecho {
    qsizetype inicio;   // first blank of the run
    qsizetype brancos;  // blanks in the run
    const ColunaPreco *coluna;
  };
  std::vector<Trecho> trechos;
  qsizetype rodadas = 0;
  const QString u = Upper(s);
  for (qsizetype i = u.indexOf(u"PRECO_"); i >= 0; i = u.indexOf(u"PRECO_", i + 1)) {
    const ColunaPreco *coluna = nullptr;
    for (const ColunaPreco &c : kColunas)
      if (QStringView(u).sliced(i).startsWith(c.nome)) coluna = &c;
    if (!coluna) continue;
    qsizetype k = 0;
    while (k < i && s[i - k - 1] == u' ') ++k;
    if (k < 2) continue;
    const qsizetype fimNome = i + coluna->nome.size();
    if (coluna == &kColunas[0] || (fimNome < s.size() && s[fimNome] == u' ')) rodadas = qMax(rodadas, k - 1);
    trechos.push_back({i - k, k, coluna});
  }
  if (rodadas == 0) return;
  QString r;
  r.reserve(s.size());
  qsizetype de = 0;
  for (const Trecho &t : trechos) {
    r += QStringView(s).sliced(de, t.inicio - de);
    r += QString(qMax<qsizetype>(1, t.brancos - rodadas), u' ');
    r += t.coluna->nome;
    de = t.inicio + t.brancos + t.coluna->nome.size();
  }
  r += QStringView(s).sliced(de);
  s = std::move(r);
}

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

  JuntaBrancosAntesDosPrecos(s);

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
    // Neither the mark nor nomeXXX occurs before `de`: each replacement can only make a new one
    // around itself, so the searches go on from just before it.
    int de = 1;
    for (int m = Pos(marca, s, de); m > 0; m = Pos(marca, s, de)) {
      const QStringView depois = Trim(Copy(s, m + marca.size(), 30));
      const bool alias = depois.startsWith(u',') || IguaisUp(Copy(depois, 1, 4), u"FROM");
      const int r = PosCI(nomeXXX, s, de);
      s.replace(r - 1, nomeXXX.size(), alias ? nome : QString());
      de = qMax(1, r - int(marca.size()));
    }
  }

  for (const ColunaPreco &c : kColunas)
    ReplaceAll(s, QStringLiteral(") $$$") + c.nome.toString(), QStringLiteral(") ") + c.nome.toString());

  return s + cauda;
}

}  // namespace ZynUtils
