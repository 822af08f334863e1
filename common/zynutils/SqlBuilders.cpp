/*
 * Builds pieces of SQL text from values, lists and keys: IN lists, company and dealership filters,
 * composite key conditions, an INSERT and numeric literals. A value given as text is either
 * stripped of its apostrophes and quoted again here, or has to pass a literal test such as Literal
 * or NumeroSQL, which throws ESQLValorInvalido instead of repairing it. Column names, table names
 * and operators are pasted as given, so the caller answers for them; EhNomeColunaSQL is there to
 * test a column name. Dates are spelled by DataPSql and DataHoraPSql for the server in use, and
 * numbers do not follow the screen's settings.
 */
#include "common/zynutils/SqlBuilders.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace ZynUtils {

namespace {

const QChar kLF(0x000A);

// Apostrophes are dropped, not doubled: D'Avila comes out as DAvila. Callers put their own quotes
// around the result.
QString SemAspasSimples(QString Texto) { return Texto.remove(QLatin1Char('\'')); }

// A NUL character ends the statement for some servers' client libraries, so whatever follows it
// would be cut off unseen: a text holding one never goes into a statement.
template <class... T>
void RecusaNulo(const T &...Textos) {
  for (const QString *t : {&Textos...})
    if (t->contains(QChar(0))) throw ESQLValorInvalido(*t);
}

// The value as pasted into the statement: the text itself once it is known to be a literal.
const QString &Literal(const QString &Valor) {
  // Blanks around the value are ignored by the test but stay in what is returned. The result
  // refers to the caller's own string, so it must not outlive the argument.
  if (!EhLiteralSQL(runtime::Trim(Valor))) throw ESQLValorInvalido(Valor);
  return Valor;
}

// Splits Lista into groups of at most Tamanho values, since servers limit the length of an IN
// list. With field C, the values 1,2,3 and Tamanho 2, the conditions are C in (1, 2) or C in (3),
// inside one outer pair of brackets. A null Operador means a plain IN, or an equals sign when
// there is a single value.
QString MontaInListas(const QString &Campo, QString Lista, int Tamanho, bool Aspas,
                      const QString *Operador) {
  if (Tamanho < 1) Tamanho = 1;
  // With Aspas, a,b becomes 'a','b'. An empty Lista becomes '' here and is compared as an empty
  // text, while without Aspas it gives an empty result below.
  if (Aspas) {
    Lista = SemAspasSimples(Lista);
    Lista.replace(QStringLiteral(", "), QStringLiteral(","));
    Lista.replace(QStringLiteral(","), QStringLiteral("','"));
    Lista = QLatin1Char('\'') + Lista + QLatin1Char('\'');
  }
  if (Lista.isEmpty()) return QString();

  const QStringList valores = Lista.split(QLatin1Char(','));
  // Unquoted items are tested one by one after the split, so a text literal with a comma inside,
  // such as 'a,b', falls into two halves and is refused.
  if (!Aspas)
    for (const QString &v : valores) Literal(v);

  const QString abre = Operador ? QLatin1Char(' ') + *Operador + QStringLiteral(" (")
                                : QStringLiteral(" in (");
  QString result;
  if (valores.size() == 1) {
    result = Operador ? QStringLiteral(" (") + Campo + abre + Lista + QStringLiteral(")) ")
                      : QStringLiteral(" (") + Campo + QStringLiteral(" = ") + Lista +
                            QStringLiteral(") ");
  } else {
    // Negated groups must be joined by "and": C not in (1, 2) or C not in (3) would hold for every
    // non-null C, since no value can be in both lists.
    const QString juncao =
        Operador && Operador->contains(QStringLiteral("NOT"), Qt::CaseInsensitive)
            ? QStringLiteral("and (")
            : QStringLiteral("or (");
    result = QStringLiteral(" (") + Campo + abre;
    // The last value is added after the loop. With four values and groups of two, the split comes
    // after the second one only, and no empty group is opened at the end.
    const qsizetype ultimo = valores.size() - 1;
    for (qsizetype j = 0; j < ultimo; ++j) {
      result += valores[j] + QStringLiteral(", ");
      if ((j + 1) % Tamanho == 0) {
        // The loop leaves a comma after each value, and the one before a closing bracket has to go
        // or the statement would not parse.
        result = RetiraVirgulaInicioFim(result);
        result += QStringLiteral(")) ") + kLF + juncao + Campo + abre;
      }
    }
    result += valores[ultimo] + QStringLiteral(")) ");
  }
  return QStringLiteral("( ") + result + QStringLiteral(" )");
}

// Comma text as the platform parses it: commas and blanks separate items, double quotes group
// (a doubled quote inside stands for one), and an empty item sits between two commas.
QStringList ItensTextoVirgula(const QString &Texto) {
  // For a,"b,c",,d the items are a, then b,c, then an empty one, then d. A quoted item without its
  // closing quote runs to the end of the text.
  QStringList itens;
  const qsizetype n = Texto.size();
  qsizetype i = 0;
  auto pulaBrancos = [&] {
    while (i < n && Texto.at(i).unicode() <= 0x20) ++i;
  };
  pulaBrancos();
  while (i < n) {
    QString item;
    if (Texto.at(i) == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (Texto.at(i) == QLatin1Char('"')) {
          if (i + 1 < n && Texto.at(i + 1) == QLatin1Char('"')) {
            item += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Texto.at(i++);
      }
    } else {
      while (i < n && Texto.at(i).unicode() > 0x20 && Texto.at(i) != QLatin1Char(','))
        item += Texto.at(i++);
    }
    itens << item;
    pulaBrancos();
    if (i < n && Texto.at(i) == QLatin1Char(',')) {
      ++i;
      pulaBrancos();
      if (i >= n) itens << QString();  // a trailing comma leaves one empty item
    }
  }
  return itens;
}

// Decimal text written with a comma, as SQL wants it: thousands dots dropped, the comma a point.
QString DecimalComPonto(QString Texto) {
  // The input must use the comma for decimals: 1.234,56 gives 1234.56, but 12.50 gives 1250. Only
  // the first comma is turned into a point; a second one stays and makes Literal refuse the value
  // in FormataValorSQL.
  Texto.remove(QLatin1Char('.'));
  const qsizetype virgula = Texto.indexOf(QLatin1Char(','));
  if (virgula >= 0) Texto[virgula] = QLatin1Char('.');
  return Texto;
}

// Numbers in statements always carry a decimal point, whatever the screen's settings.
const runtime::FormatSettings &ConfiguracaoSQL() {
  static const runtime::FormatSettings fs = [] {
    runtime::FormatSettings f;
    f.DecimalSeparator = QLatin1Char('.');
    f.ThousandSeparator = QLatin1Char(',');
    return f;
  }();
  return fs;
}

}  // namespace

QString FormataNumeroSQL(const QString &Formato, double Valor) {
  return runtime::FormatFloat(Formato, Valor, ConfiguracaoSQL());
}

// The refused text is also kept apart from the message, in FValor.
ESQLValorInvalido::ESQLValorInvalido(const QString &Valor)
    : runtime::Exception(QStringLiteral("Valor inválido para o comando SQL: [%1]").arg(Valor)),
      FValor(Valor) {}

// Accepts plain numbers and quoted texts only. Apostrophes inside a text must be doubled, so
// 'D''Avila' passes and 'D'Avila' does not; NULL, .5 and 1e3 are refused as well.
bool EhLiteralSQL(const QString &Valor) {
  static const QRegularExpression numero(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
  static const QRegularExpression texto(QStringLiteral("^'([^']|'')*'$"));
  return numero.match(Valor).hasMatch() || texto.match(Valor).hasMatch();
}

// Reads one literal at a time instead of splitting at commas, so 'a,b' counts as a single item.
// The list comes back unchanged, as a reference to the caller's string.
const QString &ListaLiteraisSQL(const QString &Lista) {
  static const QRegularExpression item(
      QStringLiteral("\\G\\s*(?:[+-]?[0-9]+(?:\\.[0-9]+)?|'(?:[^']|'')*')\\s*(,|\\z)"));
  RecusaNulo(Lista);
  qsizetype pos = 0;
  bool fim = false;
  while (!fim) {
    // Each match has to start exactly where the previous one ended, so nothing between two
    // literals is skipped. An empty list, or a comma with nothing after it, finds no literal here
    // and throws.
    const QRegularExpressionMatch m = item.match(Lista, pos, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch() || m.capturedEnd() == pos) throw ESQLValorInvalido(Lista);
    // Capture 1 holds the comma after the item and is empty only when the item reached the end of
    // the text, which ends the loop.
    fim = m.captured(1).isEmpty();
    pos = m.capturedEnd();
  }
  if (pos != Lista.size()) throw ESQLValorInvalido(Lista);
  return Lista;
}

// Blanks around the number are accepted and returned with it. A decimal comma or an exponent is
// refused: 12.5 passes, 12,5 and 1e3 do not.
const QString &NumeroSQL(const QString &Valor) {
  static const QRegularExpression numero(QStringLiteral("^\\s*[+-]?[0-9]+(\\.[0-9]+)?\\s*\\z"));
  if (!numero.match(Valor).hasMatch()) throw ESQLValorInvalido(Valor);
  return Valor;
}

// Reads back a date written as the literal of one of several servers, in any letter case. False
// means an unknown spelling or a date that TryEncodeDate refuses.
bool LeDataSQL(const QString &Texto, TDateTime &Data) {
  // The date part in its three spellings: dd/mm/yyyy, yyyy-mm-dd and yyyymmdd.
  static const QRegularExpression formas(QStringLiteral(
      "^\\s*(?:(?<dma>[0-9]{2}/[0-9]{2}/[0-9]{4})"
      "|'(?<dmaq>[0-9]{2}/[0-9]{2}/[0-9]{4})'"
      "|'(?<iso>[0-9]{4}-[0-9]{2}-[0-9]{2})'"
      "|TO_DATE\\(\\s*'(?<ora>[0-9]{2}/[0-9]{2}/[0-9]{4})'\\s*,\\s*'DD/MM/YYYY'\\s*\\)"
      "|CONVERT\\(\\s*DATETIME\\s*,\\s*'(?<mss>[0-9]{8})'\\s*,\\s*112\\s*\\)"
      "|CAST\\(\\s*'(?<fb>[0-9]{4}-[0-9]{2}-[0-9]{2})'\\s+AS\\s+(?:DATE|TIMESTAMP)\\s*\\)"
      "|DATE\\s*\\(\\s*'(?<db2>[0-9]{4}-[0-9]{2}-[0-9]{2})'\\s*\\)"
      "|DATE\\s*'(?<ansi>[0-9]{4}-[0-9]{2}-[0-9]{2})')\\s*\\z"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = formas.match(Texto);
  if (!m.hasMatch()) return false;
  int a = 0, me = 0, d = 0;
  // The alternatives exclude each other, so just one named group holds text and the other captures
  // come back empty. The loops therefore fill day, month and year once, each with the offsets of
  // its own spelling.
  for (const char *g : {"dma", "dmaq", "ora"})
    if (const QString v = m.captured(QLatin1String(g)); !v.isEmpty()) {
      d = v.left(2).toInt();
      me = v.mid(3, 2).toInt();
      a = v.mid(6).toInt();
    }
  for (const char *g : {"iso", "fb", "db2", "ansi"})
    if (const QString v = m.captured(QLatin1String(g)); !v.isEmpty()) {
      a = v.left(4).toInt();
      me = v.mid(5, 2).toInt();
      d = v.mid(8).toInt();
    }
  if (const QString v = m.captured(QStringLiteral("mss")); !v.isEmpty()) {
    a = v.left(4).toInt();
    me = v.mid(4, 2).toInt();
    d = v.mid(6).toInt();
  }
  return runtime::TryEncodeDate(a, me, d, Data);
}

const QString &DataLiteralSQL(const QString &Texto) {
  // The bare dd/mm/yyyy that LeDataSQL also reads is no literal.
  TDateTime d = 0;
  // LeDataSQL has to run first: its success proves that the text is not blank, which front()
  // needs.
  if (!LeDataSQL(Texto, d) || Texto.trimmed().front().isDigit()) throw ESQLValorInvalido(Texto);
  return Texto;
}

// Allows one qualifier at most: EMPRESA and e.EMPRESA pass, while a.b.c, names in double quotes
// and names with blanks do not.
bool EhNomeColunaSQL(const QString &Nome) {
  static const QRegularExpression nome(
      QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*\\.)?[A-Za-z_][A-Za-z0-9_$]*$"));
  return nome.match(Nome).hasMatch();
}

QString MontaSQLInListas(const QString &Campo, const QString &Lista, int Tamanho, bool Aspas) {
  RecusaNulo(Campo, Lista);
  return MontaInListas(Campo, Lista, Tamanho, Aspas, nullptr);
}

QString MontaSQLInListasOperador(const QString &Campo, const QString &Lista,
                                 const QString &Operador, bool Aspas, int Tamanho) {
  RecusaNulo(Campo, Lista, Operador);
  return MontaInListas(Campo, Lista, Tamanho, Aspas, &Operador);
}

// Each item of the list is company.dealership. Opcao 1 filters by company alone, 2 groups
// dealerships under their company, and other values write one condition per pair. A blank list
// stands for 0.0, so the filter asks for company 0 and dealership 0 instead of vanishing.
QString MontaSQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                               const QString &PCampoRevenda, int Opcao) {
  RecusaNulo(PListaEmpresas, PCampoEmpresa, PCampoRevenda);
  const QString lista =
      runtime::Trim(PListaEmpresas).isEmpty() ? QStringLiteral("0.0") : PListaEmpresas;
  // Fewer than two points means at most one complete pair, so there is nothing to group and the
  // plain form is used.
  if (lista.count(QLatin1Char('.')) < 2 && Opcao == 2) Opcao = 0;

  struct Par {
    QString empresa, revenda;
  };
  QList<Par> pares;
  for (const QString &item : lista.split(QLatin1Char(','))) {
    const qsizetype ponto = item.indexOf(QLatin1Char('.'));
    // An item without a point is taken as a dealership whose company is empty. VazioParaMenosUm
    // then sees both halves before they are tested as literals.
    Par p{ponto < 0 ? QString() : item.left(ponto), ponto < 0 ? item : item.mid(ponto + 1)};
    p.empresa = VazioParaMenosUm(p.empresa);
    p.revenda = VazioParaMenosUm(p.revenda);
    if (p.revenda.contains(QLatin1Char('\'')))
      p.revenda = QLatin1Char('\'') + SemAspasSimples(p.revenda) + QLatin1Char('\'');
    Literal(p.empresa);
    Literal(p.revenda);
    pares << p;
  }

  QString result;
  switch (Opcao) {
    case 1: {
      QStringList empresas;
      for (const Par &p : pares) empresas << p.empresa;
      return PCampoEmpresa + QStringLiteral(" in (") + empresas.join(QLatin1Char(',')) +
             QLatin1Char(')');
    }
    case 2: {
      // Leaves the IN list open so that later dealerships can be appended; the next group or the
      // final return closes it. The list 1.2,1.3,2.1 gives ((E = 1 and R in (2,3)) or (E = 2 and R
      // in (1))) for fields E and R.
      const auto abreGrupo = [&](const Par &p) {
        return PCampoEmpresa + QStringLiteral(" = ") + p.empresa + QStringLiteral(" and ") +
               PCampoRevenda + QStringLiteral(" in (") + p.revenda;
      };
      // A group never grows past 900 dealerships, the callers' margin under the IN-list limit.
      constexpr qsizetype kPorGrupo = 900;
      for (qsizetype i = 0; i < pares.size(); ++i) {
        // Only neighbours are compared, so a company that returns later in an unsorted list opens
        // a second group, with the same meaning. The modulus counts positions in the whole list,
        // which keeps a group at 900 or less wherever it began.
        if (i == 0)
          result = QLatin1Char('(') + abreGrupo(pares[i]);
        else if (runtime::Trim(pares[i].empresa) != runtime::Trim(pares[i - 1].empresa) || i % kPorGrupo == 0)
          result += QStringLiteral(")) or (") + abreGrupo(pares[i]);
        else
          result += QLatin1Char(',') + pares[i].revenda;
      }
      return QLatin1Char('(') + result + QStringLiteral(")))");
    }
    default: {
      // Unlike Opcao 2, the terms get no outer brackets. A caller that adds other conditions with
      // "and" has to supply them, because "and" binds tighter than "or".
      QStringList termos;
      for (const Par &p : pares)
        termos << QLatin1Char('(') + PCampoEmpresa + QStringLiteral(" = ") + p.empresa +
                      QStringLiteral(" and ") + PCampoRevenda + QStringLiteral(" = ") +
                      p.revenda + QLatin1Char(')');
      return termos.join(QStringLiteral(" or "));
    }
  }
}

// Each item holds its key values separated by points, in the order of Campos: for fields A and B,
// 1.2,3.4 gives ((A = 1 and B = 2 ) or ( A = 3 and B = 4)). An item with too few values leaves an
// empty one, which Literal refuses.
QString MontaSQLChaves(const QStringList &Campos, const QString &Lista) {
  RecusaNulo(Lista);
  for (const QString &c : Campos) RecusaNulo(c);
  const QStringList itens = ItensTextoVirgula(Lista);
  if (itens.isEmpty()) throw ESQLValorInvalido(Lista);
  QStringList grupos;
  for (QString item : itens) {
    QStringList condicoes;
    for (const QString &campo : Campos) {
      const qsizetype ponto = item.indexOf(QLatin1Char('.'));
      const QString valor = ponto < 0 ? item : item.left(ponto);
      item = ponto < 0 ? QString() : item.mid(ponto + 1);
      condicoes << campo + QStringLiteral(" = ") + Literal(valor);
    }
    grupos << condicoes.join(QStringLiteral(" and "));
  }
  return QStringLiteral("((") + grupos.join(QStringLiteral(" ) or ( ")) + QStringLiteral("))");
}

// Builds one condition per record of PLista, with fields matched to values by position. PFormato
// marks text fields with S; without it, double quotes around a field name do so.
QString MontaSQLChaveComposta(const QString &PLista, const QString &PCampos,
                              const QString &SeparadorCampos, const QString &SeparadorRegistros,
                              const QString &PFormato) {
  RecusaNulo(PLista, PCampos, SeparadorCampos, SeparadorRegistros, PFormato);
  QStringList campos = PCampos.split(QLatin1Char(';'));
  const bool comFormato = !PFormato.isEmpty();
  const QStringList formatos = comFormato ? PFormato.split(QLatin1Char(';')) : QStringList();
  const QChar sepCampo = SeparadorCampos.isEmpty() ? QChar(';') : SeparadorCampos.at(0);

  // Names written in double quotes mark text keys when no formats are given.
  QList<bool> campoTexto;
  for (QString &campo : campos) {
    const bool entreAspas = campo.contains(QLatin1Char('"'));
    // The list's size before the append is the index of the current field. A field beyond the end
    // of PFormato gets an empty format and counts as numeric.
    campoTexto << (comFormato ? formatos.value(campoTexto.size()) == QLatin1String("S")
                              : entreAspas);
    campo.remove(QLatin1Char('"'));
    if (comFormato) campo.remove(QLatin1Char('\''));
  }

  // Without formats, an apostrophe in the value is enough to make it a text. With formats the
  // field decides, so '12' in a numeric field loses its apostrophes and must pass as 12.
  const auto valorSQL = [&](qsizetype iCampo, const QString &bruto) {
    QString valor = VazioParaMenosUm(bruto);
    if (campoTexto[iCampo] || (!comFormato && valor.contains(QLatin1Char('\''))))
      return QLatin1Char('\'') + SemAspasSimples(valor) + QLatin1Char('\'');
    return Literal(comFormato ? SemAspasSimples(valor) : valor);
  };

  // Each record split into exactly one value per field; the last field keeps the rest.
  QList<QStringList> registros;
  const QString sepRegistro = SeparadorRegistros.isEmpty() ? QStringLiteral(",") : SeparadorRegistros;
  for (const QString &registro : PLista.split(sepRegistro)) {
    QString resto = runtime::Trim(registro);
    QStringList valores;
    for (qsizetype c = 0; c < campos.size(); ++c) {
      const qsizetype sep = c + 1 < campos.size() ? resto.indexOf(sepCampo) : -1;
      valores << valorSQL(c, sep < 0 ? resto : resto.left(sep));
      resto = sep < 0 ? QString() : resto.mid(sep + 1);
    }
    registros << valores;
  }

  QStringList termos;
  // For fields A and B, the records 1;2,1;3,2;5 give A = 1 and B in (2,3) or A = 2 and B in (5).
  // Grouping follows the order of the list, so equal first values that are apart make separate
  // terms.
  if (campos.size() == 2 && !comFormato) {
    // The second values of consecutive records with the same first value share one IN list,
    // which closes after 951 values.
    constexpr int kPorLista = 951;
    QString primeiro, lista;
    int naLista = 0;
    const auto fecha = [&] {
      if (naLista > 0)
        termos << campos[0] + QStringLiteral(" = ") + primeiro + QStringLiteral(" and ") +
                      campos[1] + QStringLiteral(" in (") + lista + QLatin1Char(')');
    };
    for (const QStringList &r : registros) {
      if (naLista == kPorLista || (naLista > 0 && r[0] != primeiro)) {
        fecha();
        naLista = 0;
      }
      if (naLista == 0) {
        primeiro = r[0];
        lista = r[1];
      } else {
        lista += QLatin1Char(',') + r[1];
      }
      ++naLista;
    }
    // The last group is still open when the loop ends, and would be lost without this call.
    fecha();
  } else {
    for (const QStringList &r : registros) {
      QStringList condicoes;
      for (qsizetype c = 0; c < campos.size(); ++c)
        condicoes << campos[c] + QStringLiteral(" = ") + r[c];
      termos << condicoes.join(QStringLiteral(" and "));
    }
  }
  // The terms need no brackets of their own because "and" binds tighter than "or"; the outer pair
  // protects the whole from what the caller adds.
  return QLatin1Char('(') + termos.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// Writes one value followed by a comma, ready to be strung together with others. The first letter
// of Tipo chooses the form, and an empty value becomes NULL whatever the type. An unknown type
// gives an empty text without a comma, so it adds nothing to the list.
QString FormataValorSQL(const QString &Valor, const QString &Tipo, const QString &BancoDados) {
  RecusaNulo(Valor);
  if (Valor.isEmpty()) return QStringLiteral("NULL,");
  if (Tipo.isEmpty()) return QString();
  switch (Tipo.at(0).unicode()) {
    case 'A':
      return QLatin1Char('\'') + SemAspasSimples(Valor) + QStringLiteral("',");
    case 'D':
      return DataPSql(BancoDados, runtime::StrToDate(Valor)) + QLatin1Char(',');
    case 'F':
      return Literal(DecimalComPonto(Valor)) + QLatin1Char(',');
    case 'N':
      return Literal(Valor) + QLatin1Char(',');
    default:
      return QString();
  }
}

// Names and values are collected side by side, and each field must add exactly one of each, or the
// later columns would receive their neighbours' values.
QString MontaSQLInsert(const uClassesCompartilhadas::TInsert &Insert) {
  RecusaNulo(Insert.GetTabela());
  QStringList nomes, valores;
  for (const auto &c : Insert.GetCampos()) {
    RecusaNulo(c.Campo, c.ValorStr);
    nomes << c.Campo;
    if (c.Tipo == QLatin1String("D")) {
      // The fraction of a date is its time of day: 45000.5 is written with its time, 45000 as a
      // date alone.
      valores << (c.ValorDate != std::trunc(c.ValorDate)
                      ? DataHoraPSql(Insert.GetBancoDados(), c.ValorDate)
                      : DataPSql(Insert.GetBancoDados(), c.ValorDate));
    } else if (c.Tipo == QLatin1String("F")) {
      // Infinity and NaN have no numeric literal in SQL.
      if (!std::isfinite(c.ValorDbl)) throw ESQLValorInvalido(QString::number(c.ValorDbl));
      valores << runtime::FloatToStr(c.ValorDbl, ConfiguracaoSQL());
    } else if (c.Tipo == QLatin1String("I")) {
      valores << QString::number(c.ValorInt);
    } else {
      valores << (c.ValorStr.isEmpty() ? QStringLiteral("null") : runtime::QuotedStr(c.ValorStr));
    }
  }
  return QStringLiteral("INSERT INTO ") + Insert.GetTabela() + QLatin1Char('(') +
         nomes.join(QStringLiteral(", ")) + QStringLiteral(")VALUES(") +
         valores.join(QLatin1Char(',')) + QLatin1Char(')');
}

// At 400 places nothing is rounded: even the smallest double has its 15 digits before that.
QString FloatSQL(double Valor) { return FloatSQL(Valor, 400); }

// Rounds on decimal digits, halves away from zero, and writes positional notation without an
// exponent. A negative Casas counts as 0.
QString FloatSQL(double Valor, int Casas) {
  if (!std::isfinite(Valor)) throw ESQLValorInvalido(QString::number(Valor));
  // The 15 significant digits first: the decimal the double stands for (45.90 / 3 is 15.3, not
  // 15.299999999999999, and 1.005 a half), so the second rounding meets the halves that were typed.
  const runtime::FloatDecimal f = runtime::FloatToDecimal(Valor, 15, 9999);
  QByteArray d = f.digits.toLatin1();  // value = 0.d x 10^e
  int e = f.exponent;
  // Digits to keep, counted from the first significant one. For 2.345 at two places the digits are
  // 2345 and e is 1, so three stay and the 5 after them raises 234 to 235, giving 2.35.
  const int manter = e + std::max(Casas, 0);
  if (manter < int(d.size())) {
    const bool sobe = manter >= 0 && d.at(manter) >= '5';
    d.truncate(std::max(manter, 0));
    if (sobe) {
      int i = int(d.size()) - 1;
      while (i >= 0 && d.at(i) == '9') d[i--] = '0';
      if (i >= 0) {
        ++d[i];
      } else {
        // The carry ran past the first digit: 9.996 at two places leaves 000, becomes 1000 with e
        // raised to 2, and ends as 10. The same step turns 0.005, which keeps no digit, into 0.01.
        d.prepend('1');
        ++e;
      }
    }
  }
  while (!d.isEmpty() && d.back() == '0' && int(d.size()) > e) d.chop(1);
  // Tested before the sign is written, so -0.001 at two places gives 0 and not -0.
  if (d.isEmpty()) return QStringLiteral("0");
  QString r = f.negative ? QStringLiteral("-") : QString();
  const QString digitos = QString::fromLatin1(d);
  if (e <= 0)
    r += QStringLiteral("0.") + QString(-e, u'0') + digitos;
  else if (e >= digitos.size())
    r += digitos + QString(e - digitos.size(), u'0');
  else
    r += digitos.left(e) + QLatin1Char('.') + digitos.mid(e);
  return r;
}

// The tail of a SELECT that needs no table of its own. SQL Server takes none, and names other than
// the two tested get Firebird's RDB$DATABASE, which holds a single row. The leading blank lets it
// be appended directly.
QString DeUmaLinhaSQL(const QString &BancoDados) {
  const QString banco = BancoDados.trimmed().toUpper();
  if (banco == u"ORACLE") return QStringLiteral(" from DUAL");
  if (banco == u"SQLSERVER") return {};
  return QStringLiteral(" from RDB$DATABASE");
}

// SQL Server's cast shortens a longer text by itself; Firebird's raises an error, so the text is
// cut first. Both values go into one arg call, so a %2 inside Expressao is not taken for a
// placeholder.
QString TextoCortadoSQL(const QString &BancoDados, const QString &Expressao, int Largura) {
  const QString banco = BancoDados.trimmed().toUpper();
  const QString n = QString::number(Largura);
  if (banco == u"ORACLE") return QStringLiteral("cast(substr(%1, 1, %2) as varchar(%2))").arg(Expressao, n);
  if (banco == u"SQLSERVER") return QStringLiteral("cast(%1 as varchar(%2))").arg(Expressao, n);
  return QStringLiteral("cast(substring(%1 from 1 for %2) as varchar(%2))").arg(Expressao, n);
}

}  // namespace ZynUtils
