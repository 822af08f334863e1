#include "components/pesquisaregistro/FiltroInativo.h"

#include <QStringList>

#include "platform/runtime/Strings.h"

using runtime::Copy;
using runtime::Pos;
using runtime::PosEx;
using runtime::Trim;
using runtime::TrimLeft;

namespace FindRegistro {

int &MenuAtual() {
  static int menu = 0;
  return menu;
}

namespace {

// Upper case character by character, so every position matches the statement as written; line
// breaks and tabs read as blanks, so that a statement written on several lines splits like one.
QString CopiaBusca(const QString &s) {
  QString u = s;
  for (QChar &c : u) {
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    else c = c.toUpper();
  }
  return u;
}

void RemovePrimeira(QString &s, const QString &sub) {
  if (sub.isEmpty()) return;
  const qsizetype p = Pos(sub, s);
  if (p > 0) runtime::Delete(s, p, sub.size());
}

struct Corte {
  QString prefixo;
  qsizetype c = 0;     // the statement is cut after its first c characters
  qsizetype fimMeio = 0;  // position where the tail (GROUP/ORDER) starts; 0: no tail
};

Corte PontoDeInsercao(const QString &U) {
  Corte r;
  const qsizetype pWhere = Pos(QStringLiteral("WHERE"), U);
  qsizetype pGroup = Pos(QStringLiteral("GROUP"), U);
  qsizetype pOrder = Pos(QStringLiteral("ORDER"), U);
  if (pWhere > 0) {
    r.prefixo = QStringLiteral(" AND ( ");
    r.c = pWhere - 1;
    // A GROUP or ORDER before the WHERE (inside a subquery of the select list) is not the end
    // of this WHERE: take the first one after it, so no text is cut twice.
    if (pGroup > 0 && pGroup <= r.c) pGroup = PosEx(QStringLiteral("GROUP"), U, r.c + 1);
    if (pOrder > 0 && pOrder <= r.c) pOrder = PosEx(QStringLiteral("ORDER"), U, r.c + 1);
  } else if (pGroup > 0) {
    r.prefixo = QStringLiteral("WHERE (");
    r.c = pGroup - 1;
  } else if (pOrder > 0) {
    r.prefixo = QStringLiteral("WHERE (");
    r.c = pOrder - 1;
  } else {
    r.prefixo = QStringLiteral("WHERE (");
    r.c = U.size() + 1;
  }
  r.fimMeio = pGroup > 0 ? pGroup : pOrder;
  return r;
}

std::vector<TTabelaFrom> LeListaFrom(const QString &U, qsizetype c, bool regraUnion) {
  std::vector<TTabelaFrom> lista;
  const qsizetype pFrom = Pos(QStringLiteral("FROM"), U);
  if (pFrom == 0) return lista;
  QString F = TrimLeft(Copy(U, pFrom + 4, c - pFrom - 4));
  while (!Trim(F).isEmpty() || Pos(QStringLiteral(","), F) > 0) {
    const QString antes = F;
    TTabelaFrom t;
    const qsizetype virgula = Pos(QStringLiteral(","), F);
    if (virgula > 0) {
      const qsizetype branco = Pos(QStringLiteral(" "), F);
      t.Tabela = Copy(F, 1, branco - 1);
      t.Apelido = Trim(Copy(F, branco, virgula - branco));
      RemovePrimeira(F, t.Tabela);
      F = TrimLeft(F);
      const qsizetype v = Pos(QStringLiteral(","), F);
      const qsizetype u = Pos(QStringLiteral("UNION"), F);
      const qsizetype proximoFrom = regraUnion && u > 0 && u < v ? Pos(QStringLiteral("FROM"), F) : 0;
      F = proximoFrom > 0 ? Copy(F, proximoFrom + 4) : Copy(F, v + 1);
      F = TrimLeft(F);
    } else {
      const qsizetype branco = Pos(QStringLiteral(" "), F);
      if (branco > 0) {
        t.Apelido = Trim(Copy(F, branco));
        t.Tabela = Copy(F, 1, branco);
      } else {
        t.Tabela = Copy(F, 1, Trim(F).size());
      }
      RemovePrimeira(F, t.Tabela);
      RemovePrimeira(F, t.Apelido);
    }
    lista.push_back(t);
    if (F == antes) break;  // nothing consumed: the text cannot be read further
  }
  return lista;
}

bool LetraDeNome(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Whether the conditions of a WHERE clause (upper-case copy) join with an OR of their own level,
// outside parentheses and literals, and make a clause that can be put in parentheses whole: its
// parentheses balance and no UNION follows at its level.
bool TemOuNoNivel(const QString &U) {
  int nivel = 0;
  QChar aspas;
  bool temOu = false;
  for (qsizetype i = 0; i < U.size(); ++i) {
    const QChar c = U[i];
    if (!aspas.isNull()) {
      if (c == aspas) aspas = QChar();
      continue;
    }
    if (c == u'\'' || c == u'"') {
      aspas = c;
    } else if (c == u'(') {
      ++nivel;
    } else if (c == u')') {
      if (--nivel < 0) return false;
    } else if (nivel == 0 && (i == 0 || !LetraDeNome(U[i - 1]))) {
      const auto palavra = [&U, i](QStringView p) {
        return QStringView(U).mid(i).startsWith(p) && (i + p.size() >= U.size() || !LetraDeNome(U[i + p.size()]));
      };
      if (palavra(u"UNION")) return false;
      if (palavra(u"OR")) temOu = true;
    }
  }
  return temOu && nivel == 0 && aspas.isNull();
}

// "WHERE a OR b" followed by " AND (filter)" would filter b alone and let every row of a through:
// such a clause's own conditions go in parentheses first. Meio starts at the WHERE; the rest is
// left as written.
QString AgrupaCondicoesWhere(const QString &Meio, const QString &U, qsizetype c) {
  static const QString where = QStringLiteral("WHERE");
  const QString meioU = U.mid(c, Meio.size());
  if (!meioU.startsWith(where) || (c > 0 && LetraDeNome(U[c - 1])) ||
      (meioU.size() > where.size() && LetraDeNome(meioU[where.size()])))
    return Meio;
  if (!TemOuNoNivel(meioU.mid(where.size()))) return Meio;
  qsizetype ini = where.size(), fim = Meio.size();
  while (ini < fim && Meio[ini].isSpace()) ++ini;
  while (fim > ini && Meio[fim - 1].isSpace()) --fim;
  if (ini == fim) return Meio;
  return Meio.left(ini) + u'(' + Meio.mid(ini, fim - ini) + u')' + Meio.mid(fim);
}

// The name the condition gives a table. What the FROM list reads as its alias runs to the next
// comma (or the end), so after a table joined with JOIN it holds the join itself ("A JOIN B ON
// ..."), and with AS the word AS: the alias is the one word that stands for the table, and a table
// followed directly by its join has none (its own name is used).
QString ApelidoDaCondicao(const QString &Apelido) {
  QStringList palavras = Apelido.split(u' ', Qt::SkipEmptyParts);
  if (!palavras.isEmpty() && palavras.front() == u"AS") palavras.removeFirst();
  if (palavras.isEmpty()) return {};
  static const QStringList juncoes{QStringLiteral("JOIN"),  QStringLiteral("INNER"), QStringLiteral("LEFT"),
                                   QStringLiteral("RIGHT"), QStringLiteral("FULL"),  QStringLiteral("CROSS"),
                                   QStringLiteral("NATURAL")};
  return juncoes.contains(palavras.front()) ? QString() : palavras.front();
}

}  // namespace

std::vector<TTabelaFrom> ListaTabelasFrom(const QString &SQL, bool RegraUnion) {
  const QString U = CopiaBusca(SQL);
  return LeListaFrom(U, PontoDeInsercao(U).c, RegraUnion);
}

QString IncluiCondicaoInativo(const QString &SQL,
                              const std::function<bool(const QString &)> &TemColunaInativo,
                              const TOpcoesFiltroInativo &Opcoes) {
  const QString U = CopiaBusca(SQL);
  const Corte corte = PontoDeInsercao(U);
  const QString cabeca = Copy(SQL, 1, corte.c);
  QString meio, cauda;
  if (corte.fimMeio > 0) {
    meio = Copy(SQL, corte.c + 1, corte.fimMeio - corte.c - 1);
    cauda = Copy(SQL, corte.fimMeio);
  } else {
    meio = Copy(SQL, corte.c + 1);
  }

  QString prefixo = corte.prefixo;
  bool primeira = true;
  for (const TTabelaFrom &t : LeListaFrom(U, corte.c, Opcoes.RegraUnion)) {
    const QString tabela = Trim(t.Tabela);
    if (tabela.isEmpty() || !TemColunaInativo(tabela)) continue;
    const QString apelido = ApelidoDaCondicao(t.Apelido);
    const QString condicao = QStringLiteral("coalesce(") + (apelido.isEmpty() ? tabela : apelido) +
                             QStringLiteral(".INATIVO_CONSULTAS,'N') <> 'S') ");
    prefixo += primeira ? condicao : Opcoes.JuncaoCondicoes + condicao;
    primeira = false;
  }
  if (primeira) return cabeca + meio + cauda;
  if (corte.prefixo.startsWith(u' ')) meio = AgrupaCondicoesWhere(meio, U, corte.c);
  // A statement with none of WHERE, GROUP and ORDER gets a blank before its new clause.
  if (corte.fimMeio == 0 && corte.c > SQL.size() && !SQL.endsWith(u' ')) prefixo.prepend(u' ');
  return cabeca + meio + prefixo + cauda;
}

QString SQLColunaInativo(const QString &BancoDados, const QString &Tabela) {
  const QString coluna = runtime::QuotedStr(QStringLiteral("INATIVO_CONSULTAS"));
  const QString tabela = runtime::QuotedStr(Tabela);
  if (BancoDados == u"Firebird" || BancoDados == u"DevartInterBase" || BancoDados == u"INTERBASE")
    return QStringLiteral(
               " select r.rdb$field_name nome_campo    from rdb$relation_fields r       join "
               "rdb$fields f on f.rdb$field_name = r.rdb$field_source       join rdb$types t  on "
               "f.rdb$field_type = t.rdb$type          where r.rdb$relation_name = ") +
           tabela + QStringLiteral(" and   t.rdb$field_name = 'RDB$FIELD_TYPE'                     ") +
           QStringLiteral(" and   r.rdb$field_name = ") + coluna;
  if (BancoDados == u"ORACLE" || BancoDados == u"DevartOracle")
    return QStringLiteral(" select column_name nome_campo    from user_tab_columns   where table_name =   ") +
           tabela + QStringLiteral("   and column_name = ") + coluna;
  if (BancoDados == u"MSSQL" || BancoDados == u"SQLSERVER" || BancoDados == u"DevartSQLServer")
    return QStringLiteral(" select column_name nome_campo   from INFORMATION_SCHEMA.COLUMNS   where table_name = ") +
           tabela + QStringLiteral("   and table_schema = 'dbo' ") +
           QStringLiteral("   and column_name = ") + coluna;
  return {};
}

QString SQLTipoTela(int Menu) {
  return QStringLiteral(" select TIPO_TELA  from GER_MENU   where MENU = ") + QString::number(Menu);
}

}  // namespace FindRegistro
