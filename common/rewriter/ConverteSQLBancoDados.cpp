// Statements are written once, Oracle-style; on SQL Server they are rewritten here step by step,
// each step cutting and joining text at the positions its searches find. The rules are textual
// on purpose: callers and stored statements rely on the exact text they produce.

#include "common/rewriter/ConverteSQL.h"
#include "common/rewriter/TextoSQL.h"

#include <vector>

namespace ZynUtils {

using namespace textosql;

namespace {

// Step 3: "SUM (" and the like lose the blank before the parenthesis.
void JuntaParentesesAgregados(QString &t, const TOpcoesConversaoSQL &op) {
  static constexpr QStringView kPalavras[] = {u"SUM", u"COUNT", u"MIN", u"MAX", u"AVG"};
  std::vector<std::pair<QString, QString>> trocas;
  for (QStringView w : kPalavras) {
    for (QChar antes : {QChar(u' '), QChar(u',')}) {
      const QString base = antes + w.toString();
      if (op.AgregadoSemBrancoQualquer) trocas.emplace_back(base + u' ', base);
      else trocas.emplace_back(base + QStringLiteral(" ("), base + u'(');
    }
  }
  auto algum = [&] {
    for (const auto &[p, q] : trocas)
      if (ContemUp(t, p)) return true;
    return false;
  };
  while (algum())
    for (const auto &[p, q] : trocas) ReplaceAll(t, p, q);
}

// Step 4: ON conditions in parentheses, ending at the next join word, WHERE or comma.
QString ParentesesOn(const QString &entrada, const TOpcoesConversaoSQL &op) {
  static constexpr QStringView kFim[] = {u"LEFT", u"RIGHT", u"INNER", u"FULL", u"WHERE"};
  static constexpr QStringView kFimBranco[] = {u"LEFT ", u"RIGHT ", u"INNER ", u"FULL ", u"WHERE "};
  QString a;
  QString t = entrada;
  for (int p = PosUp(u" ON ", t); p > 0; p = PosUp(u" ON ", t)) {
    a += Trim(Copy(t, 1, p + 3));
    t = (op.OnSempreEntreParenteses ? Trim(Rest(t, p + 3)) : Rest(t, p + 3)).toString();
    if (Trim(t).startsWith(u'(')) continue;
    if (!op.OnSempreEntreParenteses) {
      bool algum = false;
      for (QStringView w : kFimBranco) algum = algum || ContemUp(t, w);
      if (!algum) continue;
    }
    t = QStringLiteral(" (") + Trim(t).toString();
    int e = 0;
    auto menor = [&e](int pos) {
      if (pos > 0 && (e == 0 || pos < e)) e = pos;
    };
    for (QStringView w : kFim) menor(PosUp(w, t));
    menor(Pos(u",", t));
    if (e == 0) {  // only the record-selection copy gets here
      t += u") ";
      continue;
    }
    a += u' ' + Trim(Copy(t, 1, e - 1)).toString() + QStringLiteral(") ");
    t = Trim(Rest(t, e)).toString();
  }
  return a + t;
}

// Step 5: aggregates whose argument is a correlated subquery become left joins with grouped
// derived tables T1, T2, ...
struct Agregado {
  QStringView palavra;
  QStringView mascara;
};
constexpr Agregado kAgregados[] = {
    {u"MAX", u"SUBSTITUIMA"}, {u"SUM", u"SUBSTITUISU"}, {u"AVG", u"SUBSTITUIAV"},
    {u"MIN", u"SUBSTITUIMI"}, {u"COUNT", u"SUBSTITUICO"},
};
constexpr QStringView kMarcaSubconsulta = u" PONTO_DE_SUBSTITUICAO ";

class AgregadosEmSubconsultas {
 public:
  AgregadosEmSubconsultas(const TOpcoesConversaoSQL &op) : apelidos_(qMax(0, op.QuantidadeApelidos)) {}

  QString Executa(const QString &entrada);

 private:
  QStringView Depois(const QString &r, const Agregado &x) const {
    const int p = PosUp(x.palavra, r);
    return p > 0 ? Trim(Rest(r, p + x.palavra.size())) : QStringView();
  }
  bool Chamado(const QString &r, const Agregado &x) const {
    return PosUp(x.palavra, r) > 0 && Depois(r, x).startsWith(u'(');
  }
  bool Qualifica(const QString &r, const Agregado &x) const;
  void Reescreve(QString &r, const Agregado &x);
  void LeApelidos(QStringView q);
  QString ApelidoExterno(QStringView q) const;

  std::vector<QString> apelidos_;
  int n_ = 0;  // derived tables written so far in this call
  QString e_;  // value expression of the subquery being rewritten (5b)
};

bool AgregadosEmSubconsultas::Qualifica(const QString &r, const Agregado &x) const {
  if (!Chamado(r, x)) return false;
  const QStringView depois = Depois(r, x);
  const int s = PosUp(u"SELECT", depois);
  if (s == 0) return false;
  if (s < Pos(u")", depois)) return true;
  const QStringView b = Trim(Copy(depois, 1, s));
  return Count(b, u')') + 1 < Count(b, u'(') && !ContemUp(b, u"FROM");
}

// 5c: the aliases of the subquery's FROM list, so that 5d can tell the outer one apart.
void AgregadosEmSubconsultas::LeApelidos(QStringView q) {
  const int f = PosUp(u" FROM ", q);
  QString l = Trim(Copy(q, f + 5, PosUp(u" WHERE ", Rest(q, f + 5)))).toString() + u' ';
  size_t i = 0;
  // Each round consumes text; the bound only guards against a round that would not.
  for (qsizetype rodadas = l.size() + 2; !Trim(l).isEmpty() && rodadas > 0; --rodadas) {
    const QStringView primeira = Copy(l, 1, Pos(u" ", l) - 1);
    if (IguaisUp(primeira, u"LEFT") || IguaisUp(primeira, u"RIGHT") || IguaisUp(primeira, u"INNER") ||
        IguaisUp(primeira, u"FULL")) {
      l = Trim(Rest(l, PosUp(u"JOIN ", l) + 4)).toString();
      ReplaceFirst(l, u" ON ", u" ");
      ReplaceFirst(l, u" ON(", u"(");
      qsizetype abre = 0, fecha = 0, primeiroAbre = -1;
      for (qsizetype k = 0; k < l.size(); ++k) {
        if (l[k] == u'(') {
          if (primeiroAbre < 0) primeiroAbre = k;
          ++abre;
        } else if (l[k] == u')') {
          ++fecha;
        }
        if (abre == fecha && abre > 0) {
          const QString condicao = l.sliced(primeiroAbre, k - primeiroAbre + 1);
          ReplaceFirst(l, condicao, u" ");
          break;
        }
      }
    }
    QString apelido = Copy(l, 1, Pos(u" ", l)).toString();
    l = Trim(Rest(l, Pos(u" ", l))).toString() + u' ';
    if (l.contains(u',')) {
      apelido = Trim(Copy(l, 1, Pos(u",", l) - 1)).toString();
      l = Trim(Rest(l, Pos(u",", l) + 1)).toString() + u' ';
    } else if (l.contains(u' ')) {
      apelido = Trim(Copy(l, 1, Pos(u" ", l))).toString();
      l = Trim(Rest(l, Pos(u" ", l) + 1)).toString();
    }
    if (i < apelidos_.size()) apelidos_[i] = apelido;
    ++i;
  }
}

// 5d: the qualifier of the first column in the WHERE clause that names no table of the
// subquery's own FROM list.
QString AgregadosEmSubconsultas::ApelidoExterno(QStringView q) const {
  QString c = Trim(Rest(q, PosUp(u" WHERE ", q) + 6)).toString() + u' ';
  ReplaceAll(c, u" AND ", u" ");
  while (!Trim(c).isEmpty()) {
    QString p = Copy(c, 1, Pos(u"=", c)).toString();
    c = Trim(Rest(c, Pos(u"=", c) + 1)).toString() + u' ';
    p += Copy(c, 1, Pos(u" ", c));
    c = Trim(Rest(c, Pos(u" ", c) + 1)).toString() + u' ';
    QString w;
    for (QChar ch : p) {
      w += ch;
      if (ch == u'.') {
        w.chop(1);
        w = Trim(w).toString();
        bool conhecido = false;
        for (const QString &a : apelidos_) conhecido = conhecido || a == w;
        if (!conhecido) return w;
        w.clear();
      } else if (ch == u' ' || ch == u'=') {
        w.clear();
      }
    }
  }
  return {};
}

void AgregadosEmSubconsultas::Reescreve(QString &r, const Agregado &x) {
  ++n_;
  const QString tn = u'T' + QString::number(n_);

  // 5a
  QString q;
  {
    const QStringView a = Depois(r, x);
    q = ParteFechada(Rest(a, PosUp(u"SELECT", a))).toString();
  }
  ReplaceFirst(r, q, kMarcaSubconsulta);

  // 5b
  {
    const QStringView semSelect = Trim(Rest(q, 7));
    QStringView e = Copy(semSelect, 1, PosUp(u" FROM", semSelect));
    if (e.contains(u'(')) e = PrefixoBalanceado(semSelect);
    e_ = e.toString();
  }
  ReplaceFirst(q, e_, e_ + QStringLiteral(" VALOR "));

  // 5c, 5d
  LeApelidos(q);
  const QString w = ApelidoExterno(q);

  // 5e, 5f
  QString j;
  auto aplicaCondicao = [&](QString p, QStringView separador) {
    QString k = (Pos(u"=", p) < Pos(w + u'.', p)) ? Trim(Copy(p, 1, Pos(u"=", p) - 1)).toString()
                                                   : Trim(Rest(p, Pos(u"=", p) + 1)).toString();
    if (!k.contains(u'.')) {
      if (Contem(p, u'=' + k)) ReplaceFirst(p, u'=' + k, QStringLiteral("=") + tn + u'.' + k);
      else ReplaceFirst(p, u' ' + k, u' ' + tn + u'.' + k);
    } else {
      ReplaceFirst(p, k, tn + Rest(k, Pos(u".", k)).toString());
    }
    j = j.isEmpty() ? p : j + QStringLiteral(" and ") + p;
    const int d = PosUp(u"DISTINCT", q);
    if (d > 0 && d < 12) q = QStringLiteral("select distinct ") + k + u',' + Rest(q, d + 8).toString();
    else q = QStringLiteral("select ") + k + separador.toString() + Rest(q, 7).toString();
    static constexpr QStringView kAgrupa[] = {
        u" MAX", u" MIN", u" SUM", u" AVG", u" COUNT", u"(MAX", u"(MIN", u"(SUM", u"(AVG", u"(COUNT",
        u" SUBSTITUIMA", u" SUBSTITUIMI", u" SUBSTITUISU", u" SUBSTITUIAV", u" SUBSTITUICO",
        u"(SUBSTITUIMA", u"(SUBSTITUIMI", u"(SUBSTITUISU", u"(SUBSTITUIAV", u"(SUBSTITUICO"};
    const QString ue = u' ' + Upper(e_);
    bool agrega = false;
    for (QStringView g : kAgrupa) agrega = agrega || ue.contains(g);
    if (agrega) {
      if (ContemUp(q, u"GROUP") && ContemUp(q, u"BY")) q = q + QStringLiteral(", ") + k;
      else q = Trim(q).toString() + QStringLiteral(" Group by ") + k;
    }
  };
  {
    QString c = Trim(Rest(q, PosUp(u" WHERE ", q) + 6)).toString() + u' ';
    while (!Trim(c).isEmpty()) {
      if (!ContemUp(c, u"AND ")) {
        const QString p = u' ' + Trim(c).toString();
        if (ContemUp(p, u"SELECT") || (!Contem(p, u' ' + w + u'.') && !Contem(p, u'=' + w + u'.'))) break;
        ReplaceFirst(q, p, u" ");
        aplicaCondicao(p, u", ");
        break;
      }
      const int a = PosUp(u"AND ", c);
      QString p = u' ' + Trim(Copy(c, 1, a - 1)).toString() + u' ';
      if (ContemUp(p, u"SELECT")) {
        p = PrefixoBalanceado(c).toString();
        c = Trim(Rest(c, p.size() + 1)).toString() + u' ';
        continue;
      }
      if (Contem(p, u' ' + w + u'.') || Contem(p, u'=' + w + u'.')) {
        ReplaceFirst(q, Copy(c, 1, a + 2).toString(), u" ");
        aplicaCondicao(p, u",");
      }
      c = Trim(Rest(c, PosUp(u"AND ", c) + 3)).toString() + u' ';
    }
  }

  // 5g: drop the WHERE or AND that removed conditions left behind.
  q = Trim(q).toString();
  {
    const QStringView ultima = QStringView(q).sliced(q.lastIndexOf(u' ') + 1);
    if (IguaisUp(ultima, u"WHERE")) q = Trim(Copy(q, 1, q.size() - 5)).toString();
    else if (IguaisUp(ultima, u"AND")) q = Trim(Copy(q, 1, q.size() - 3)).toString();
  }
  if (ContemUp(q, u"GROUP")) {
    // S is built from the end; inv holds it reversed (inv.back() is its first character) and
    // fim is how many characters have left its end.
    std::vector<char16_t> inv;
    inv.reserve(q.size());
    size_t fim = 0;
    auto tamanho = [&] { return inv.size() - fim; };
    auto em = [&](size_t k) { return inv[inv.size() - 1 - k]; };  // S[k], 0-based
    auto procuraBranco = [&](size_t de) -> qsizetype {
      for (size_t k = de; k < tamanho(); ++k)
        if (em(k) == u' ') return qsizetype(k);
      return -1;
    };
    auto pedaco = [&](size_t de, size_t ate) {  // S[de, ate)
      QString r;
      for (size_t k = de; k < ate && k < tamanho(); ++k) r += QChar(em(k));
      return r;
    };
    for (qsizetype i = q.size() - 1; i >= 0; --i) {
      const char16_t ch = q[i].unicode();
      if (ch == u' ') {
        const qsizetype b0 = procuraBranco(0);  // b - 1
        QString y1, y2;
        if (b0 >= 0) {
          y1 = pedaco(0, size_t(b0));
          const qsizetype prox = procuraBranco(size_t(b0) + 1);
          if (prox >= 0) y2 = Trim(pedaco(size_t(b0), size_t(prox))).toString();
        }
        if ((IguaisUp(y1, u"AND") || IguaisUp(y1, u"WHERE")) && IguaisUp(y2, u"GROUP")) {
          inv.resize(inv.size() - size_t(b0));
        } else if (IguaisUp(y2, u"GROUP")) {
          while (tamanho() > 0 && inv.back() <= 32) inv.pop_back();
          while (tamanho() > 0 && inv[fim] <= 32) ++fim;
        }
      }
      inv.push_back(ch);
    }
    QString s;
    s.reserve(qsizetype(tamanho()));
    for (size_t k = 0; k < tamanho(); ++k) s += QChar(em(k));
    q = s;
  }

  // 5h, 5i: the join goes after the outer alias, or after the outer alias's own ON condition.
  const QString d = QStringLiteral(" left outer join (") + q + QStringLiteral(") ") + tn + QStringLiteral(" on (") + j + QStringLiteral(")");
  const int v = PosUp(kMarcaSubconsulta, r);
  ReplaceFirst(r, kMarcaSubconsulta, tn + QStringLiteral(".VALOR"));
  QString z = Rest(r, v).toString();
  const int e = PosUp(u' ' + w + u' ', z);
  if (!IguaisUp(Copy(Trim(Rest(z, e + w.size() + 2)), 1, 2), u"ON")) {
    ReplaceFirst(z, u' ' + w + u' ', u' ' + w + u' ' + d);
    ReplaceFirst(z, u' ' + w + u'\r', u' ' + w + u'\r' + d);
    ReplaceFirst(z, u' ' + w + u',', u' ' + w + d + u',');
  } else {
    const QString o = PrefixoBalanceado(Rest(z, e + w.size() + 2)).toString();
    ReplaceFirst(z, o, o + d);
  }
  r = Copy(r, 1, v - 1).toString() + z;
}

QString AgregadosEmSubconsultas::Executa(const QString &entrada) {
  QString t = entrada;
  // The rules repeat until a pass rewrites nothing. Each sane rewrite consumes one subquery of
  // the statement, so these bounds only stop texts that would make the rules run away.
  qsizetype selects = 0;
  for (int s = PosUp(u"SELECT", entrada); s > 0; s = PosUp(u"SELECT", entrada, s + 6)) ++selects;
  const qsizetype maxReescritas = 2 * selects + 8;
  const qsizetype maxTamanho = 16 * entrada.size() + 65536;
  bool reescreveu = true;
  while (reescreveu) {
    reescreveu = false;
    QString r = t;
    for (QString &a : apelidos_) a.clear();
    for (;;) {
      bool algumChamado = false;
      for (const Agregado &x : kAgregados) algumChamado = algumChamado || Chamado(r, x);
      if (!algumChamado) break;
      const Agregado *escolhido = nullptr;
      for (const Agregado &x : kAgregados) {
        if (Qualifica(r, x)) escolhido = &x;
        else if (Chamado(r, x)) ReplaceFirst(r, x.palavra, x.mascara);
      }
      if (escolhido) {
        if (n_ >= maxReescritas || r.size() > maxTamanho) {
          escolhido = nullptr;
          reescreveu = false;
          break;
        }
        Reescreve(r, *escolhido);
        ReplaceFirst(r, escolhido->palavra, escolhido->mascara);
        reescreveu = true;
      }
    }
    ReplaceAll(r, u"SUBSTITUIMA", u"MAX");
    ReplaceAll(r, u"SUBSTITUIMI", u"MIN");
    ReplaceAll(r, u"SUBSTITUISU", u"SUM");
    ReplaceAll(r, u"SUBSTITUIAV", u"AVG");
    ReplaceAll(r, u"SUBSTITUICO", u"COUNT");
    t = r;
  }
  return t;
}

// Step 7: SQL Server's "+" needs text on both sides, so concatenated operands are cast.
QString ConverteConcatenacao(const QString &entrada) {
  if (!entrada.contains(u"||")) return entrada;
  QString a;
  QString t = entrada;
  for (;;) {
    if (!t.contains(u"||")) {
      // The operand after the last "||".
      const int virgula = Pos(u",", t);
      if (IguaisUp(Copy(Trim(t), 1, 8), u"COALESCE") || t.startsWith(u'(')) {
        const QString p = PrefixoBalanceado(t).toString();
        a += QStringLiteral("cast (") + p + QStringLiteral(" as varchar(1000)) ");
        ReplaceFirst(t, p, u"");
        t = Trim(t).toString();
      } else if (ContemUp(Copy(t, 1, virgula - 1), u"CAST")) {
        a += Copy(t, 1, virgula - 1);
        t = Trim(Rest(t, virgula)).toString();
      } else if (Pos(u")", t) > 0 && Pos(u")", t) < Pos(u" ", t)) {
        a += QStringLiteral("cast(") + Copy(t, 1, Pos(u")", t) - 1).toString() + QStringLiteral(" as varchar(1000))");
        t = Trim(Rest(t, Pos(u")", t))).toString();
      } else if (t.startsWith(u'\'')) {
        const int q = Pos(u"'", Rest(t, 2));
        a += QStringLiteral("cast(") + Copy(t, 1, q + 1).toString() + QStringLiteral(" as varchar(1000))");
        t = Trim(Rest(t, q + 2)).toString();
      } else {
        a += QStringLiteral("cast(") + Copy(t, 1, Pos(u" ", t) - 1).toString() + QStringLiteral(" as varchar(1000))");
        t = Trim(Rest(t, Pos(u" ", t))).toString();
      }
      break;
    }
    const int k = Pos(u"||", t);
    QString r = Trim(Copy(t, 1, k - 1)).toString();
    while (r.contains(u"( ")) ReplaceAll(r, u"( ", u"(");
    t = Trim(Rest(t, k + 2)).toString();

    while (r.contains(u' ')) {
      const QStringView g = Trim(Rest(r, Pos(u" ", r)));
      if (r.endsWith(u')') && Count(g, u'(') < Count(g, u')') && Count(g, u')') > 1 &&
          !r.contains(u',') && !ContemUp(r, u"UNION")) {
        qsizetype abre = 0, fecha = 0, branco = -1;
        for (qsizetype i = r.size() - 1; i >= 0; --i) {
          const QChar c = r[i];
          if (c == u'(') ++abre;
          else if (c == u')') ++fecha;
          else if (c == u' ' && abre == fecha && abre > 0) {
            branco = i;
            break;
          }
        }
        if (branco <= 0) break;  // R goes whole to the operand rule below
      }
      const QStringView tr = Trim(r);
      bool testeAspas;
      if (IguaisUp(Copy(tr, 1, 8), u"COALESCE")) {
        const QStringView p = PrefixoBalanceado(r);
        if (Count(p, u')') == Count(p, u'(') && Count(p, u'(') > 0) {
          a += p;
          r = Trim(Rest(r, p.size() + 1)).toString();
          continue;
        }
        testeAspas = Count(tr, u'\'') != 1;
      } else {
        testeAspas = Count(Trim(Copy(r, 1, Pos(u" ", tr))), u'\'') == 0;
      }
      const QStringView f = Copy(tr, 1, Pos(u" ", tr));
      const int b = Pos(u" ", r);
      if (tr.contains(u' ') && !ContemUp(f, u"CAST") && !ContemUp(f, u"CASE") && a.endsWith(u"||") &&
          testeAspas) {
        if (b > 1 && r[b - 2] == u')')
          a += QStringLiteral(" cast(") + Copy(r, 1, b - 2).toString() + QStringLiteral(" as varchar(1000))) ");
        else
          a += QStringLiteral(" cast(") + Copy(r, 1, b).toString() + QStringLiteral(" as varchar(1000)) ");
      } else {
        a += Copy(r, 1, b);
      }
      r = Rest(r, b + 1).toString();
    }

    // The operand before the "||".
    const QStringView tr = Trim(r);
    const QString ut = u' ' + Upper(tr);
    if (!tr.isEmpty() && !ut.contains(u"CAST") && !ut.contains(u" CHAR") && !ut.contains(u" VARCHAR")) {
      if (!r.contains(u'(')) {
        if (Count(tr, u'\'') == 1) a += r + QStringLiteral("||");
        else a += QStringLiteral("cast(") + r + QStringLiteral(" as varchar(1000))||");
      } else {
        const int f = Pos(u"(", r);
        a += Copy(r, 1, f).toString() + QStringLiteral("cast(") + Rest(r, f + 1).toString() + QStringLiteral(" as varchar(1000))||");
      }
    } else {
      a += r + QStringLiteral("||");
    }
  }
  return a + t;
}

// Step 8: types, functions and the concatenation operator of SQL Server.
QString Renomeia(QString t) {
  static constexpr std::pair<QStringView, QStringView> kTrocas[] = {
      {u" DATE ", u" DATETIME "},   {u" DATE)", u" DATETIME)"},
      {u"CURRENT_DATE", u"CURRENT_TIMESTAMP"},
      {u" NUMBER ", u" NUMERIC "},  {u" NUMBER)", u" NUMERIC)"},  {u" NUMBER(", u" NUMERIC("},
      {u" SUBSTR(", u" SUBSTRING( "}, {u" SUBSTR ", u" SUBSTRING  "},
      {u"(SUBSTR(", u"(SUBSTRING("}, {u"(SUBSTR ", u"(SUBSTRING "},
      {u"||SUBSTR ", u"||SUBSTRING "}, {u"||SUBSTR(", u"||SUBSTRING("},
      {u"+SUBSTR ", u"+SUBSTRING "}, {u"+SUBSTR(", u"+SUBSTRING("},
      {u"||", u"+"},
  };
  for (const auto &[p, q] : kTrocas) ReplaceAll(t, p, q);
  return Trim(t).toString();
}

}  // namespace

QString ConverteSQLBancoDados(const QString &SQL, const QString &BancoDados, int Revenda,
                              bool ComParametros, const TOpcoesConversaoSQL &Opcoes) {
  QString t = SubstituiPrecoItemEstoque(SQL, Revenda, ComParametros);
  if (!IguaisUp(BancoDados, u"SQLSERVER")) return t;

  JuntaParentesesAgregados(t, Opcoes);
  t = ParentesesOn(t, Opcoes);
  t = AgregadosEmSubconsultas(Opcoes).Executa(t);
  t.replace(u'\n', u' ');
  t = ConverteConcatenacao(t);
  return Renomeia(std::move(t));
}

}  // namespace ZynUtils
