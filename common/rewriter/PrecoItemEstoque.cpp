// The stock item's price columns read as plain columns everywhere; a dealership that keeps its
// prices in price tables gets them from there. The rewrite is textual and marks its own work in
// the text ("XXX" after an inserted expression, "$$$" before an alias) until the call ends.

#include "common/rewriter/ConverteSQL.h"
#include "common/rewriter/TextoSQL.h"

#include <QStringList>

#include <algorithm>
#include <vector>

#include "platform/data/SqlText.h"

namespace ZynUtils {

using namespace textosql;

namespace {

struct ColunaPreco {
  QStringView nome;
  int leitura;  // characters read after the first mark
};

constexpr ColunaPreco kColunas[] = {
    {u"PRECO_PUBLICO_ATUAL", 100},
    {u"PRECO_GARANTIA", 30},
    {u"PRECO_ALTERNATIVO", 30},
    {u"PRECO_A_VISTA", 30},
};

// Qualified references of the column are looked for (exact case). The warranty price, like the
// other three, is replaced wherever its name ends: taken only before a blank or a comma, a
// reference closed by ")" or an operator (SUM(I.PRECO_GARANTIA), I.PRECO_GARANTIA=0) read the
// item's own price, with no sign that the dealership's price table was passed over. The
// replacement itself never takes the head of a longer name (SubstituiQualificado).
bool TemQualificado(const QString &s, const ColunaPreco &c) { return Contem(s, u'.' + c.nome.toString()); }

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

// The marks of one column, first to last: the expression keeps the column's name as its alias
// only where a select list goes on (a "," or FROM follows), else the name goes. Each time the
// first nomeXXX from the search start (in any case) is replaced, and the search goes on from
// just before it, as a replacement may make a new mark around itself. Done in one sweep: the
// text before the search start is final (feito), the little that was rewritten after it waits
// in pendente, and the untouched rest is read in place, so a statement with many price
// references costs no more than a pass over it.
void ResolveMarcas(QString &s, const QString &nome, const QString &nomeXXX, const QString &marca) {
  const QString orig = std::move(s);
  QString feito, pendente;
  qsizetype j = 0;                 // the rest is orig from j on
  qsizetype marcaNoResto = -2;     // index in orig of the first mark at or after j; -1 none, -2 not looked for
  auto resto = [&] { return QStringView(orig).sliced(j); };
  // Characters [ini, ini + n) of pendente followed by the rest.
  auto trecho = [&](qsizetype ini, qsizetype n) {
    QString t;
    if (ini < pendente.size()) {
      t = pendente.mid(ini, n);
      n -= t.size();
      ini = pendente.size();
    }
    if (n > 0) t += resto().mid(ini - pendente.size(), n);
    return t;
  };
  // First occurrence from the search start; a match that starts in pendente is found in the joint.
  auto acha = [&](const QString &p, bool semCaixa) -> qsizetype {
    QString junta = pendente;
    junta += resto().first(qMin(resto().size(), p.size() - 1));
    const int i = semCaixa ? PosCI(p, junta) : Pos(p, junta);
    if (i > 0) return i - 1;
    if (!semCaixa) {
      if (marcaNoResto == -2 || (marcaNoResto >= 0 && marcaNoResto < j)) marcaNoResto = orig.indexOf(p, j);
      return marcaNoResto < 0 ? -1 : pendente.size() + (marcaNoResto - j);
    }
    const int k = PosCI(p, resto());
    return k > 0 ? pendente.size() + k - 1 : -1;
  };
  for (;;) {
    const qsizetype m = acha(marca, false);
    if (m < 0) break;
    const QString depois = Trim(trecho(m + marca.size(), 30)).toString();
    const bool alias = depois.startsWith(u',') || IguaisUp(Copy(depois, 1, 4), u"FROM");
    const qsizetype r = acha(nomeXXX, true);
    if (r < 0) break;  // cannot happen: the mark holds nomeXXX
    const qsizetype fim = r + nomeXXX.size();
    const qsizetype ini = r - marca.size();  // the next search starts here
    QString novo;
    if (ini < 0) {
      const qsizetype k = qMin(-ini, feito.size());
      novo = feito.right(k);
      feito.chop(k);
    } else {
      feito += trecho(0, ini);
    }
    const qsizetype de = qMax<qsizetype>(ini, 0);
    novo += trecho(de, r - de);
    if (alias) novo += nome;
    const qsizetype tamanhoPendente = pendente.size();
    if (fim < tamanhoPendente)
      novo += QStringView(pendente).sliced(fim);
    else
      j += fim - tamanhoPendente;
    pendente = std::move(novo);
  }
  s = std::move(feito);
  s += pendente;
  s += resto();
}

bool CaractereDeNome(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// The qualifier written before the point at index ponto: the whole name, however long, or a
// quoted one with its quotes. Four characters taken blindly would cut a longer alias (or the
// table's own name) or carry a comma along, and the statement would no longer run.
QString QualificadorAntes(QStringView s, qsizetype ponto) {
  qsizetype i = ponto;
  if (i > 0 && s[i - 1] == u'"') {
    const qsizetype abre = s.first(i - 1).lastIndexOf(u'"');
    if (abre >= 0) return s.sliced(abre, ponto - abre).toString();
  }
  while (i > 0 && CaractereDeNome(s[i - 1])) --i;
  return s.sliced(i, ponto - i).toString();
}

// The names the statement reads PEC_ITEM_ESTOQUE by: the alias written after each occurrence of
// the table (with or without AS), or the table's own name where no alias follows it. A name that
// merely begins with the table's (PEC_ITEM_ESTOQUE_X) or one of another schema is not the table.
QStringList QualificadoresDoItem(QStringView s) {
  static const QStringList kPalavras = {
      QStringLiteral("WHERE"),  QStringLiteral("INNER"),  QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),
      QStringLiteral("FULL"),   QStringLiteral("CROSS"),  QStringLiteral("JOIN"),      QStringLiteral("ON"),
      QStringLiteral("ORDER"),  QStringLiteral("GROUP"),  QStringLiteral("HAVING"),    QStringLiteral("UNION"),
      QStringLiteral("SET"),    QStringLiteral("VALUES"), QStringLiteral("WITH"),      QStringLiteral("PLAN"),
      QStringLiteral("ROWS"),   QStringLiteral("FETCH"),  QStringLiteral("OFFSET"),    QStringLiteral("LIMIT"),
      QStringLiteral("FOR"),    QStringLiteral("NATURAL"), QStringLiteral("OUTER"),    QStringLiteral("EXCEPT"),
      QStringLiteral("INTERSECT"), QStringLiteral("MINUS"), QStringLiteral("USING"),   QStringLiteral("SELECT"),
      QStringLiteral("FROM"),   QStringLiteral("AND"),    QStringLiteral("OR"),        QStringLiteral("AS")};
  static const QString kTabela = QStringLiteral("PEC_ITEM_ESTOQUE");
  QStringList r;
  auto acrescenta = [&r](const QString &q) {
    for (const QString &j : r)
      if (j.compare(q, Qt::CaseInsensitive) == 0) return;
    r << q;
  };
  for (qsizetype i = s.indexOf(kTabela, 0, Qt::CaseInsensitive); i >= 0;
       i = s.indexOf(kTabela, i + 1, Qt::CaseInsensitive)) {
    const qsizetype fim = i + kTabela.size();
    if (i > 0 && (CaractereDeNome(s[i - 1]) || s[i - 1] == u'.' || s[i - 1] == u'"')) continue;
    if (fim < s.size() && (CaractereDeNome(s[fim]) || s[fim] == u'.' || s[fim] == u'"')) continue;
    auto palavra = [&s](qsizetype de, qsizetype &ate) {
      while (de < s.size() && s[de].isSpace()) ++de;
      ate = de;
      if (de < s.size() && s[de] == u'"') {
        const qsizetype fecha = s.indexOf(u'"', de + 1);
        if (fecha < 0) return QString();
        ate = fecha + 1;
        return s.sliced(de, ate - de).toString();
      }
      while (ate < s.size() && CaractereDeNome(s[ate])) ++ate;
      return s.sliced(de, ate - de).toString();
    };
    qsizetype ate = fim;
    QString alias = palavra(fim, ate);
    if (alias.compare(u"AS", Qt::CaseInsensitive) == 0) alias = palavra(ate, ate);
    const bool palavraChave = std::any_of(kPalavras.cbegin(), kPalavras.cend(), [&alias](const QString &k) {
      return alias.compare(k, Qt::CaseInsensitive) == 0;
    });
    acrescenta(alias.isEmpty() || palavraChave ? kTabela : alias);
  }
  return r;
}

// ReplaceAll of a qualified price (any case) only where the qualifier and the column stand whole:
// alias I must not take the end of alias PI along, nor I.PRECO_A_VISTA the head of another
// column I.PRECO_A_VISTA_ANTERIOR (that one became the price expression followed by "_ANTERIOR").
void SubstituiQualificado(QString &s, const QString &p, const QString &q) {
  QString r;
  qsizetype de = 0;
  for (int k = PosCI(p, s); k > 0; k = PosCI(p, s, k + 1)) {
    const qsizetype i = k - 1;
    if (i < de || (i > 0 && CaractereDeNome(s[i - 1]) && CaractereDeNome(p[0]))) continue;
    const qsizetype fim = i + p.size();
    if (fim < s.size() && CaractereDeNome(s[fim]) && CaractereDeNome(p.back())) continue;
    r += QStringView(s).sliced(de, i - de);
    r += q;
    de = i + p.size();
  }
  r += QStringView(s).sliced(de);
  s = std::move(r);
}

// CR LF and LF CR become one blank, so that the rules see the words around a price name on one
// line. The line break that ends a "--" comment stays as it was: made a blank, it would let the
// comment take in the rest of the statement (a WHERE clause commented out runs on every row).
// Literals and quoted names are data, not layout: a line break inside one is kept, or the text
// that an UPDATE or INSERT writes would be stored with a blank in its place.
void JuntaLinhas(QString &s) {
  QString r;
  r.reserve(s.size());
  qsizetype de = 0;  // s before de is already in r
  auto junta = [&](qsizetype ate) {
    if (ate <= de) return;
    QString trecho = s.sliced(de, ate - de);
    ReplaceAllExato(trecho, u"\n\r", u" ");
    ReplaceAllExato(trecho, u"\r\n", u" ");
    r += trecho;
    de = ate;
  };
  auto copia = [&](qsizetype ate) {
    if (ate <= de) return;
    r += QStringView(s).sliced(de, ate - de);
    de = ate;
  };
  for (const data::SqlPiece &p : data::SplitSql(s)) {
    if (p.end <= de) continue;
    if (p.kind == data::SqlPieceKind::Literal || p.kind == data::SqlPieceKind::QuotedName) {
      junta(p.start);
      copia(p.end);
      continue;
    }
    if (p.kind != data::SqlPieceKind::Comment || s[p.start] != u'-' || p.end >= s.size()) continue;
    const qsizetype quebra = p.end > p.start && s[p.end - 1] == u'\r' ? p.end - 1 : p.end;
    junta(quebra);
    copia(p.end + 1);
  }
  junta(s.size());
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

  if (!Contem(s, u" PEC_ITEM_ESTOQUE") || Contem(s, u" PEC_TABELA_PRECO_ITEM PTP ") ||
      Contem(s, u" PEC_TABELA_PRECO_ITEM ZZY "))
    return SQL;

  // Literals, quoted names and comments are hidden from the rules: a price name or a line break
  // written inside a text is data, and comes back as it was.
  Mascara mascara(s);
  // Only a ":" in the statement's own code marks a parameter. One inside a literal (a date with
  // its time of day), a quoted name or a comment left every price of the statement at the
  // item's own column, with no sign that the dealership's price table was passed over.
  if (Contem(s, u":") && !ComParametros) return SQL;
  JuntaLinhas(s);

  JuntaBrancosAntesDosPrecos(s);

  // A price name right after ")" is the alias of an expression, not the column.
  for (const ColunaPreco &c : kColunas) ReplaceAll(s, QStringLiteral(")") + c.nome.toString(), QStringLiteral(") ") + c.nome.toString());
  for (const ColunaPreco &c : kColunas)
    ReplaceAll(s, QStringLiteral(") ") + c.nome.toString(), QStringLiteral(") $$$") + c.nome.toString());

  const QStringList itens = QualificadoresDoItem(s);
  for (const ColunaPreco &c : kColunas) {
    const QString nome = c.nome.toString();
    const QString nomeXXX = nome + QStringLiteral("XXX");
    const QString marca = u' ' + nomeXXX;

    if (TemQualificado(s, c)) {
      const QString primeiro = QualificadorAntes(s, Pos(u'.' + nome, s) - 1);
      // The first qualifier found, whatever it names, and then every other name the statement
      // gives PEC_ITEM_ESTOQUE: a second alias of the table (an item beside its substitute) read
      // the item's own price while the first read the dealership's price table.
      QStringList qualificadores{primeiro};
      for (const QString &q : itens)
        if (q.compare(primeiro, Qt::CaseInsensitive) != 0) qualificadores << q;
      for (const QString &q : qualificadores) {
        SubstituiQualificado(s, q + u'.' + nome, MontaSubSelectPrecoItem(nome, q, Revenda) + QStringLiteral("XXX"));
      }
    }

    const QStringView p = Trim(Copy(s, Pos(marca, s) + marca.size(), c.leitura));
    if ((Contem(s, u' ' + nome + u' ') || Contem(s, u' ' + nome + u',')) &&
        Copy(p, 1, nome.size()) != nome) {
      const QString x = MontaSubSelectPrecoItem(nome, QString(), Revenda);
      ReplaceAll(s, u' ' + nome + u' ', x + QStringLiteral("XXX "));
      ReplaceAll(s, u' ' + nome + u',', x + QStringLiteral("XXX,"));
    }

    ResolveMarcas(s, nome, nomeXXX, marca);
  }

  for (const ColunaPreco &c : kColunas)
    ReplaceAll(s, QStringLiteral(") $$$") + c.nome.toString(), QStringLiteral(") ") + c.nome.toString());

  return mascara.Desfaz(s) + cauda;
}

}  // namespace ZynUtils
