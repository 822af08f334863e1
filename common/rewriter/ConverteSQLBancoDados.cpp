// Statements are written once, Oracle-style; on SQL Server they are rewritten here step by step,
// each step cutting and joining text at the positions its searches find. The rules are textual
// on purpose: callers and stored statements rely on the exact text they produce.

#include "common/rewriter/ConverteSQL.h"
#include "common/rewriter/TextoIndexado.h"
#include "common/rewriter/TextoSQL.h"

#include <memory>
#include <vector>

#include "platform/data/SqlText.h"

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
// T is the rest of the statement: t[ini, fim) over one buffer that only ever loses its front
// and its trailing blanks, so each search goes on from where the previous one stopped.
QString ParentesesOn(const QString &entrada, const TOpcoesConversaoSQL &op) {
  struct Busca {
    QStringView p;
    qsizetype de = -1;   // searched from here...
    qsizetype pos = -1;  // ...and this is the first occurrence (-1: none)
  };
  Busca fimBranco[] = {{u"LEFT "}, {u"RIGHT "}, {u"INNER "}, {u"FULL "}, {u"WHERE "}};
  Busca fimPalavra[] = {{u"LEFT"}, {u"RIGHT"}, {u"INNER"}, {u"FULL"}, {u"WHERE"}, {u","}};

  QString t = entrada;
  QString u = Upper(t);
  qsizetype ini = 0, fim = t.size();
  auto primeira = [&](Busca &b) {
    if (b.de < 0 || b.de > ini || (b.pos >= 0 && (b.pos < ini || b.pos + b.p.size() > fim))) {
      const qsizetype k = QStringView(u).sliced(ini, fim - ini).indexOf(b.p);
      b.de = ini;
      b.pos = k < 0 ? -1 : ini + k;
    }
    return b.pos;
  };
  auto aparaFim = [&] {
    while (fim > ini && t[fim - 1].unicode() <= 32) --fim;
  };

  QString a;
  for (;;) {
    const qsizetype k = QStringView(u).sliced(ini, fim - ini).indexOf(u" ON ");
    if (k < 0) break;
    const qsizetype p = ini + k;
    a += Trim(QStringView(t).sliced(ini, p + 4 - ini));
    ini = p + 3;
    qsizetype ts = ini;
    while (ts < fim && t[ts].unicode() <= 32) ++ts;
    if (op.OnSempreEntreParenteses) {
      ini = ts;
      aparaFim();
    }
    if (ts < fim && t[ts] == u'(') continue;
    if (!op.OnSempreEntreParenteses) {
      bool algum = false;
      for (Busca &b : fimBranco) algum = algum || primeira(b) >= 0;
      if (!algum) continue;
    }
    // T := " (" + trim(T). The two characters before the trimmed text are the N of ON and a
    // blank, already copied to A, and no search pattern can begin on them.
    aparaFim();
    t[ts - 2] = u' ';
    t[ts - 1] = u'(';
    u[ts - 2] = u' ';
    u[ts - 1] = u'(';
    ini = ts - 2;
    for (Busca &b : fimBranco) b.de = qMin(b.de, ini);
    for (Busca &b : fimPalavra) b.de = qMin(b.de, ini);
    qsizetype e = -1;
    for (Busca &b : fimPalavra)
      if (const qsizetype pos = primeira(b); pos >= 0 && (e < 0 || pos < e)) e = pos;
    if (e < 0) {  // only the record-selection copy gets here: close at the end of the statement
      t.truncate(fim);
      u.truncate(fim);
      t += u") ";
      u += u") ";
      fim = t.size();
      continue;
    }
    a += u' ';
    a += Trim(QStringView(t).sliced(ini, e - ini));
    a += u") ";
    ini = e;
    while (ini < fim && t[ini].unicode() <= 32) ++ini;
    aparaFim();
  }
  a += QStringView(t).sliced(ini, fim - ini);
  return a;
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

// The subquery's value is one COUNT call (its word may still be masked within the pass).
bool ValorEhContagem(QStringView e) {
  QStringView t = Trim(e);
  qsizetype palavra = 0;
  if (t.size() >= 5 && IguaisUp(t.first(5), u"COUNT")) palavra = 5;
  if (t.size() >= 11 && IguaisUp(t.first(11), u"SUBSTITUICO")) palavra = 11;
  if (palavra == 0) return false;
  const QStringView chamada = Trim(t.sliced(palavra));
  return chamada.startsWith(u'(') && PrefixoBalanceado(chamada).size() == chamada.size();
}

class AgregadosEmSubconsultas {
 public:
  AgregadosEmSubconsultas(const TOpcoesConversaoSQL &op) : apelidos_(qMax(0, op.QuantidadeApelidos)) {}

  QString Executa(const QString &entrada);

 private:
  // The searches of the rules run on the indexed working text R; positions are 0-based.
  qsizetype Posicao(const Agregado &x) const { return r_->Procura(x.palavra); }
  // Start of after(X): the first character above blank after the word, or the text's end.
  qsizetype InicioDepois(const Agregado &x) const {
    const qsizetype p = Posicao(x);
    if (p < 0) return -1;
    qsizetype i = p + x.palavra.size();
    while (i < r_->Tamanho() && r_->Em(i) <= 32) ++i;
    return i;
  }
  bool Chamado(const Agregado &x) const {
    const qsizetype a = InicioDepois(x);
    return a >= 0 && a < r_->Tamanho() && r_->Em(a) == u'(';
  }
  bool Qualifica(const Agregado &x) const;
  void Mascara(const Agregado &x) {
    const qsizetype p = Posicao(x);
    if (p >= 0) r_->Substitui(p, x.palavra.size(), x.mascara);
  }
  void Reescreve(const Agregado &x);
  void LeApelidos(QStringView q);
  QString ApelidoExterno(QStringView q) const;

  std::unique_ptr<TextoIndexado> r_;
  std::vector<QString> apelidos_;
  int n_ = 0;  // derived tables written so far in this call
  QString e_;  // value expression of the subquery being rewritten (5b)
};

bool AgregadosEmSubconsultas::Qualifica(const Agregado &x) const {
  if (!Chamado(x)) return false;
  const qsizetype a = InicioDepois(x);
  const qsizetype s = r_->Procura(u"SELECT", a);
  if (s < 0) return false;
  // s < find(")", after): a ")" exists and the first one lies beyond the SELECT.
  qsizetype fecha = a;
  const qsizetype n = r_->Tamanho();
  while (fecha < n && r_->Em(fecha) != u')') ++fecha;
  if (fecha < n && s < fecha) return true;
  // B: after up to the S of SELECT. FROM inside it rules it out before anything is counted.
  const qsizetype from = r_->Procura(u"FROM", a);
  if (from >= 0 && from + 3 <= s) return false;
  qsizetype abre = 0, fechados = 0;
  for (qsizetype i = a; i <= s; ++i) {
    abre += r_->Em(i) == u'(';
    fechados += r_->Em(i) == u')';
  }
  return fechados + 1 < abre;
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
  // C is always trim(some suffix) + " ", that is a suffix of this base from i on, so each
  // condition is read once however long the WHERE clause.
  const QString base = Trim(c).toString() + u' ';
  const qsizetype fim = base.size() - 1;  // the final blank
  qsizetype i = 0;
  auto apara = [&] {
    while (i < fim && base[i].unicode() <= 32) ++i;
  };
  apara();
  while (i < fim) {
    QString p;
    if (const qsizetype igual = base.indexOf(u'=', i); igual >= 0) {
      p = base.sliced(i, igual - i + 1);
      i = igual + 1;
    }
    apara();
    const qsizetype branco = base.indexOf(u' ', i);
    p += QStringView(base).sliced(i, branco - i + 1);
    i = branco + 1;
    apara();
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

void AgregadosEmSubconsultas::Reescreve(const Agregado &x) {
  ++n_;
  const QString tn = u'T' + QString::number(n_);
  TextoIndexado &r = *r_;

  // 5a
  QString q;
  {
    const qsizetype s = r.Procura(u"SELECT", InicioDepois(x));
    // after(X) is trimmed, so the subquery never takes in the statement's trailing blanks.
    qsizetype limite = r.Tamanho();
    while (limite > s && r.Em(limite - 1) <= 32) --limite;
    qsizetype abre = 0, fecha = 0, fim = s;
    for (; fim < limite; ++fim) {
      const char16_t c = r.Em(fim);
      if (c == u'(') ++abre;
      else if (c == u')' && ++fecha > abre) break;
    }
    q = r.Trecho(s, fim - s);
    r.Substitui(r.PrimeiraCopiaDeSelect(s, fim - s), fim - s, kMarcaSubconsulta);
  }

  // 5b
  {
    const QStringView semSelect = Trim(Rest(q, 7));
    QStringView e = Copy(semSelect, 1, PosUp(u" FROM", semSelect));
    if (e.contains(u'(')) e = PrefixoBalanceado(semSelect);
    e_ = e.toString();
  }
  ReplaceFirst(q, e_, e_ + QStringLiteral(" VALOR "));

  static constexpr QStringView kAgrupa[] = {
      u" MAX", u" MIN", u" SUM", u" AVG", u" COUNT", u"(MAX", u"(MIN", u"(SUM", u"(AVG", u"(COUNT",
      u" SUBSTITUIMA", u" SUBSTITUIMI", u" SUBSTITUISU", u" SUBSTITUIAV", u" SUBSTITUICO",
      u"(SUBSTITUIMA", u"(SUBSTITUIMI", u"(SUBSTITUISU", u"(SUBSTITUIAV", u"(SUBSTITUICO"};
  bool agrega = false;
  {
    const QString ue = u' ' + Upper(e_);
    for (QStringView g : kAgrupa) agrega = agrega || ue.contains(g);
  }
  // A value that is no aggregate is one row of the subquery, and the statement fails where the
  // subquery finds more than one. Joined as it stands, each row it finds would repeat the outer
  // row: two matches double every other aggregate of the statement. So the derived table is
  // grouped by the correlation columns like an aggregate's, one row for each outer row; its value
  // is the single row's, and UNICO says whether that row was single. A subquery with its own
  // GROUP BY or a value holding another subquery is joined as written.
  const bool umaLinha = !agrega && !ContemUp(q, u"GROUP") && !ContemUp(e_, u"SELECT");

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
    if (agrega || umaLinha) {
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

  // The single row's value and whether it was single (counted as the subquery counts its rows,
  // distinct ones when it asks for them: there a NULL is a row of its own, which COUNT(DISTINCT)
  // leaves out, so a NULL beside a value is two rows as the statement as written finds them).
  bool valorUnico = false;
  if (umaLinha && !j.isEmpty()) {
    QString ev = e_;
    const QStringView te = Trim(ev);
    const bool distinto = te.size() > 8 && IguaisUp(te.first(8), u"DISTINCT") && (te[8].unicode() <= 32 || te[8] == u'(');
    if (distinto) ev = Rest(ev, Pos(u"DISTINCT", Upper(ev)) + 8).toString();
    while (!ev.isEmpty() && ev[0].unicode() <= 32) ev.remove(0, 1);
    const QString v = Trim(ev).toString();
    const QString contagem = distinto ? QStringLiteral("count(distinct ") + v +
                                            QStringLiteral(") + case when count(*) > count(") + v +
                                            QStringLiteral(") then 1 else 0 end")
                                      : QStringLiteral("count(*)");
    valorUnico = !v.isEmpty() && ReplaceFirst(q, ev + QStringLiteral(" VALOR "),
                                              QStringLiteral("max(") + v + QStringLiteral(") VALOR, case when ") +
                                                  contagem + QStringLiteral(" > 1 then 0 else 1 end UNICO "));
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
  const QString d = QStringLiteral(" left outer join (") + q + QStringLiteral(") ") + tn + QStringLiteral(" on (") +
                    j + u')';
  qsizetype v = r.Procura(kMarcaSubconsulta);
  // A count is 0 for an outer row that the subquery finds nothing for, where the left join gives
  // no row: the average, the least value or the count of the outer aggregate would leave that
  // row out.
  // Where the subquery found more than one row the statement fails, as it does as written: the
  // division by zero raises on SQL Server, whatever the value's type, and only for an outer row
  // that meets such a key.
  QString valor = ValorEhContagem(e_) ? QStringLiteral("coalesce(") + tn + QStringLiteral(".VALOR, 0)")
                                      : tn + QStringLiteral(".VALOR");
  if (valorUnico)
    valor = QStringLiteral("case when 1 / ") + tn + QStringLiteral(".UNICO = 1 then ") + tn + QStringLiteral(".VALOR end");
  if (v >= 0) r.Substitui(v, kMarcaSubconsulta.size(), valor);
  else v = 0;
  // e: " W " searched in upper(Z) with W as written, so a small letter in W never matches.
  const QString wBranco = u' ' + w + u' ';
  qsizetype e = -1;
  if (Upper(w) == w) e = r.Procura(wBranco, v);
  // rest(Z, e + length of W + 2), 0-based in R; e counts from 1 within Z and is 0 when absent.
  const qsizetype e1 = e < 0 ? 0 : e - v + 1;
  const qsizetype inicio = v + e1 + w.size() + 1;
  qsizetype i = inicio;
  while (i < r.Tamanho() && r.Em(i) <= 32) ++i;
  const bool on = i + 1 < r.Tamanho() && Maiuscula(r.Em(i)) == u'O' && Maiuscula(r.Em(i + 1)) == u'N';
  if (!on) {
    if (const qsizetype a = r.Procura(wBranco, v); a >= 0) r.Substitui(a + wBranco.size(), 0, d);
    // The alias at the end of a line: a statement written here ends its lines with a line feed
    // alone, which must place the join as a carriage return does.
    qsizetype fimLinha = r.Procura(QString(u' ' + w + u'\r'), v);
    if (fimLinha < 0) fimLinha = r.Procura(QString(u' ' + w + u'\n'), v);
    if (fimLinha >= 0) r.Substitui(fimLinha + w.size() + 2, 0, d);
    if (const qsizetype a = r.Procura(QString(u' ' + w + u','), v); a >= 0) r.Substitui(a + w.size() + 1, 0, d);
  } else {
    qsizetype abre = 0, fecha = 0, fim = qMin(inicio, r.Tamanho());
    for (; fim < r.Tamanho(); ++fim) {
      const char16_t c = r.Em(fim);
      abre += c == u'(';
      fecha += c == u')';
      if (abre == fecha && abre > 0) {
        ++fim;
        break;
      }
    }
    const QString o = r.Trecho(inicio, fim - inicio);
    // Replace first: O normally stands where it was read, but an earlier copy after v wins.
    qsizetype onde = -1;
    for (qsizetype k = v; k <= inicio && onde < 0; ++k)
      if (r.IgualCI(k, o)) onde = k;
    if (!o.isEmpty() && onde >= 0) r.Substitui(onde + o.size(), 0, d);
  }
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
    r_ = std::make_unique<TextoIndexado>(t);
    for (QString &a : apelidos_) a.clear();
    for (;;) {
      bool algumChamado = false;
      for (const Agregado &x : kAgregados) algumChamado = algumChamado || Chamado(x);
      if (!algumChamado) break;
      const Agregado *escolhido = nullptr;
      for (const Agregado &x : kAgregados) {
        if (Qualifica(x)) escolhido = &x;
        else if (Chamado(x)) Mascara(x);
      }
      if (escolhido) {
        if (n_ >= maxReescritas || r_->Tamanho() > maxTamanho) {
          reescreveu = false;
          break;
        }
        Reescreve(*escolhido);
        Mascara(*escolhido);
        reescreveu = true;
      }
    }
    QString r = r_->ParaString();
    r_.reset();
    ReplaceAll(r, u"SUBSTITUIMA", u"MAX");
    ReplaceAll(r, u"SUBSTITUIMI", u"MIN");
    ReplaceAll(r, u"SUBSTITUISU", u"SUM");
    ReplaceAll(r, u"SUBSTITUIAV", u"AVG");
    ReplaceAll(r, u"SUBSTITUICO", u"COUNT");
    t = r;
  }
  return t;
}

// The operand before the "||" (R of step 7, point 4).
void OperandoAntes(QString &a, QStringView r) {
  const QStringView tr = Trim(r);
  const QString ut = u' ' + Upper(tr);
  if (!tr.isEmpty() && !ut.contains(u"CAST") && !ut.contains(u" CHAR") && !ut.contains(u" VARCHAR")) {
    const qsizetype f = r.indexOf(u'(');
    if (f < 0) {
      if (Count(tr, u'\'') == 1) {
        a += r;
        a += u"||";
      } else {
        a += u"cast(";
        a += r;
        a += u" as varchar(1000))||";
      }
    } else {
      a += r.first(f + 1);
      a += u"cast(";
      a += r.sliced(f + 1);
      a += u" as varchar(1000))||";
    }
  } else {
    a += r;
    a += u"||";
  }
}

// The operand after the last "||" (point 1).
void UltimoOperando(QString &a, QString t) {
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
  a += t;
}

// Point 3: the words of R before its last one. R is r[rb, r.size()); it only loses words from
// its front, so counts over it come from prefix sums and each blank is searched for once.
void PalavrasDoOperando(QString &a, const QString &r, qsizetype &rb) {
  const qsizetype re = r.size();
  std::vector<int> abre(size_t(re) + 1), fecha(size_t(re) + 1), aspas(size_t(re) + 1), virgulas(size_t(re) + 1);
  for (qsizetype i = 0; i < re; ++i) {
    const char16_t c = r[i].unicode();
    abre[size_t(i) + 1] = abre[size_t(i)] + (c == u'(');
    fecha[size_t(i) + 1] = fecha[size_t(i)] + (c == u')');
    aspas[size_t(i) + 1] = aspas[size_t(i)] + (c == u'\'');
    virgulas[size_t(i) + 1] = virgulas[size_t(i)] + (c == u',');
  }
  auto conta = [](const std::vector<int> &v, qsizetype de, qsizetype ate) { return v[size_t(ate)] - v[size_t(de)]; };
  const qsizetype union_ = Upper(r).lastIndexOf(u"UNION");
  // The blank read backwards from the end at which both counts are equal and above zero.
  qsizetype brancoFinal = -2;  // -2: not looked for yet, -1: none
  qsizetype b = r.indexOf(u' ', rb);
  while (b >= 0) {
    qsizetype ts = rb;
    while (ts < re && r[ts].unicode() <= 32) ++ts;
    if (re > rb && r[re - 1] == u')' && conta(abre, b, re) < conta(fecha, b, re) && conta(fecha, b, re) > 1 &&
        conta(virgulas, rb, re) == 0 && union_ < rb) {
      if (brancoFinal == -2) {
        brancoFinal = -1;
        qsizetype ab = 0, fe = 0;
        for (qsizetype i = re - 1; i >= 0; --i) {
          const QChar c = r[i];
          if (c == u'(') ++ab;
          else if (c == u')') ++fe;
          else if (c == u' ' && ab == fe && ab > 0) {
            brancoFinal = i;
            break;
          }
        }
      }
      if (brancoFinal <= rb) return;  // R goes whole to the operand rule
    }
    const qsizetype fb = ts < re ? r.indexOf(u' ', ts) : -1;  // first blank of trim(R)
    bool testeAspas;
    if (IguaisUp(QStringView(r).sliced(ts, qMin<qsizetype>(8, re - ts)), u"COALESCE")) {
      const QStringView p = PrefixoBalanceado(QStringView(r).sliced(rb));
      if (Count(p, u')') == Count(p, u'(') && Count(p, u'(') > 0) {
        a += p;
        rb += p.size();
        while (rb < re && r[rb].unicode() <= 32) ++rb;
        b = r.indexOf(u' ', rb);
        continue;
      }
      testeAspas = conta(aspas, ts, re) != 1;
    } else {
      const qsizetype k = fb < 0 ? 0 : fb - ts + 1;  // find(" ", trim(R))
      testeAspas = conta(aspas, rb, qMin(re, rb + k)) == 0;
    }
    const QStringView f = fb < 0 ? QStringView() : QStringView(r).sliced(ts, fb - ts + 1);
    if (fb >= 0 && !ContemUp(f, u"CAST") && !ContemUp(f, u"CASE") && a.endsWith(u"||") && testeAspas) {
      if (b > rb && r[b - 1] == u')') {
        a += u" cast(";
        a += QStringView(r).sliced(rb, b - 1 - rb);
        a += u" as varchar(1000))) ";
      } else {
        a += u" cast(";
        a += QStringView(r).sliced(rb, b + 1 - rb);
        a += u" as varchar(1000)) ";
      }
    } else {
      a += QStringView(r).sliced(rb, b + 1 - rb);
    }
    rb = b + 1;
    b = r.indexOf(u' ', rb);
  }
}

// Step 7: SQL Server's "+" needs text on both sides, so concatenated operands are cast.
// T is t[ini, fim) over the input, which only loses its front and its trailing blanks.
QString ConverteConcatenacao(const QString &t) {
  if (!t.contains(u"||")) return t;
  QString a;
  qsizetype ini = 0, fim = t.size();
  for (;;) {
    const qsizetype k = QStringView(t).sliced(ini, fim - ini).indexOf(u"||");
    if (k < 0) {
      UltimoOperando(a, t.sliced(ini, fim - ini));
      return a;
    }
    QString r = Trim(QStringView(t).sliced(ini, k)).toString();
    while (r.contains(u"( ")) ReplaceAll(r, u"( ", u"(");
    ini += k + 2;
    while (ini < fim && t[ini].unicode() <= 32) ++ini;
    while (fim > ini && t[fim - 1].unicode() <= 32) --fim;

    qsizetype rb = 0;
    PalavrasDoOperando(a, r, rb);
    OperandoAntes(a, QStringView(r).sliced(rb));
  }
}

bool Identificador(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// The word W (upper-case) at i in t, in any case and not inside a longer name.
bool PalavraEm(QStringView t, qsizetype i, QStringView w) {
  return i >= 0 && i + w.size() <= t.size() && IguaisUp(t.sliced(i, w.size()), w) &&
         (i == 0 || !Identificador(t[i - 1])) && (i + w.size() == t.size() || !Identificador(t[i + w.size()]));
}

// The DATE that a " DATE " or " DATE)" at i of t names is the target of a cast: "AS" before it.
bool AlvoDeCast(QStringView t, qsizetype i) {
  qsizetype k = i;
  while (k > 0 && t[k - 1].unicode() <= 32) --k;
  return k >= 2 && PalavraEm(t, k - 2, u"AS");
}

// An Oracle DATE is SQL Server's DATETIME (a day and its time), so the type of a column or a
// variable is renamed; a cast to DATE is not: there it asks for the day alone, which SQL Server's
// DATE gives (and Firebird's, where the statement runs as written), and DATETIME would keep the
// time of day in every comparison of days.
void RenomeiaDate(QString &t) {
  for (const QStringView p : {QStringView(u" DATE "), QStringView(u" DATE)")}) {
    for (qsizetype i = t.indexOf(p, 0, Qt::CaseInsensitive); i >= 0; i = t.indexOf(p, i + 1, Qt::CaseInsensitive)) {
      if (AlvoDeCast(t, i)) continue;
      t.replace(i + 1, 4, QStringLiteral("DATETIME"));
    }
  }
}

// Step 8: types, functions and the concatenation operator of SQL Server.
QString Renomeia(QString t) {
  RenomeiaDate(t);
  static constexpr std::pair<QStringView, QStringView> kTrocas[] = {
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

// Oracle's DATE keeps the time of day, so there "cast(x as date)" is no day: a purchase at 09:00
// and a return at 17:00 would be on different days. The day that Firebird and SQL Server make of
// it Oracle gets from trunc; the cast stays inside, for whatever it converted. A cast already
// under a trunc is left alone. t is masked: parentheses in literals and comments are not seen.
QString DiaNoOracle(QString t) {
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (!PalavraEm(t, i, u"CAST")) continue;
    qsizetype abre = i + 4;
    while (abre < t.size() && t[abre].unicode() <= 32) ++abre;
    if (abre >= t.size() || t[abre] != u'(') continue;
    qsizetype fecha = abre, nivel = 0;
    for (; fecha < t.size(); ++fecha) {
      if (t[fecha] == u'(') ++nivel;
      else if (t[fecha] == u')' && --nivel == 0) break;
    }
    if (fecha >= t.size()) break;  // no closing: nothing after it is a whole cast either
    // "... AS DATE" closing the cast's own parentheses: nothing nested sits between.
    qsizetype f = fecha;
    while (f > abre && t[f - 1].unicode() <= 32) --f;
    const qsizetype date = f - 4;
    if (date <= abre || !PalavraEm(t, date, u"DATE") || !AlvoDeCast(t, date)) continue;
    qsizetype antes = i;
    while (antes > 0 && t[antes - 1].unicode() <= 32) --antes;
    if (antes > 0 && t[antes - 1] == u'(') {
      qsizetype p = antes - 1;
      while (p > 0 && t[p - 1].unicode() <= 32) --p;
      if (p >= 5 && PalavraEm(t, p - 5, u"TRUNC")) continue;
    }
    t.insert(fecha + 1, u')');
    t.insert(i, QStringLiteral("trunc("));
    i += 6 + 3;  // past "trunc(" and into the cast: the ones nested in it come next
  }
  return t;
}

}  // namespace

QString ConverteSQLBancoDados(const QString &SQL, const QString &BancoDados, int Revenda,
                              bool ComParametros, const TOpcoesConversaoSQL &Opcoes) {
  QString t = SubstituiPrecoItemEstoque(SQL, Revenda, ComParametros);
  if (IguaisUp(BancoDados, u"ORACLE")) {
    if (!ContemUp(t, u"CAST")) return t;
    Mascara mascara(t);
    return mascara.Desfaz(DiaNoOracle(std::move(t)));
  }
  if (!IguaisUp(BancoDados, u"SQLSERVER")) return t;

  Mascara mascara(t);
  JuntaParentesesAgregados(t, Opcoes);
  t = ParentesesOn(t, Opcoes);
  t = AgregadosEmSubconsultas(Opcoes).Executa(t);
  t.replace(u'\n', u' ');
  t = ConverteConcatenacao(t);
  return Trim(mascara.Desfaz(Renomeia(std::move(t)))).toString();
}

}  // namespace ZynUtils
