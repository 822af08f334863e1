#include "core/conexao/LimitesComando.h"

#include <QLocale>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

#include "core/configuracao/Instalacao.h"
#include "platform/data/SqlText.h"

namespace LimitesComando {

namespace {

template <typename T>
T Valor(const char *Chave, T Padrao, qlonglong Minimo = 1) {
  bool ok = false;
  const qlonglong v = Configuracao::ValorInstalacao(QLatin1String(Chave), QString()).trimmed().toLongLong(&ok);
  if (!ok || v < Minimo || v > qlonglong(std::numeric_limits<T>::max())) return Padrao;
  return T(v);
}

QString Numero(qint64 n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n); }

QString Mensagem(const QString &OQue, qint64 Tem, qint64 Limite, const char *Chave) {
  return QStringLiteral("O comando sql não foi executado: %1 é %2 e o limite é %3 (%4 em qelvadi.conf, seção "
                        "[Instalacao]). Simplifique a consulta.")
      .arg(OQue, Numero(Tem), Numero(Limite), QLatin1String(Chave));
}

QString Recusa(const QString &Motivo) {
  return QStringLiteral("O comando sql não foi executado: %1. Simplifique a consulta.").arg(Motivo);
}

// Where the first call starts, among the code tokens Codigo of SQL, that changes something the
// rollback of the query's read-only transaction leaves as it is: GEN_ID with a step other than 0
// and NEXT VALUE FOR (a sequence advances in a read-only transaction, for good), RDB$SET_CONTEXT
// (a variable of the session outlives the transaction), and on Oracle a sequence's NEXTVAL, which
// advances it as NEXT VALUE FOR does; -1 when none does. GEN_ID(name, 0) and CURRVAL only read.
qsizetype PrimeiraAlteracao(QStringView SQL, const std::vector<data::SqlToken> &Codigo, data::SqlDialect Dialeto) {
  const auto texto = [&](size_t k) { return SQL.sliced(Codigo[k].start, Codigo[k].end - Codigo[k].start); };
  const auto palavra = [&](size_t k, QLatin1String p) {
    return k < Codigo.size() && Codigo[k].kind == data::SqlTokenKind::Word && texto(k).compare(p, Qt::CaseInsensitive) == 0;
  };
  const auto simbolo = [&](size_t k, char16_t c) {
    return k < Codigo.size() && Codigo[k].kind == data::SqlTokenKind::Symbol && texto(k) == QStringView(&c, 1);
  };
  for (size_t k = 0; k < Codigo.size(); ++k) {
    // "seq.NEXTVAL", "owner . \"SEQ\" . nextval", "seq.nextval@link": the pseudo-column after the
    // dot, as a word in any case or quoted as Oracle keeps it.
    if (Dialeto == data::SqlDialect::Oracle && simbolo(k, u'.') && k + 1 < Codigo.size() &&
        (palavra(k + 1, QLatin1String("NEXTVAL")) ||
         (Codigo[k + 1].kind == data::SqlTokenKind::QuotedName && texto(k + 1) == u"\"NEXTVAL\"")))
      return k > 0 && Codigo[k - 1].kind != data::SqlTokenKind::Symbol ? Codigo[k - 1].start : Codigo[k].start;
    if (palavra(k, QLatin1String("NEXT")) && palavra(k + 1, QLatin1String("VALUE")) && palavra(k + 2, QLatin1String("FOR")))
      return Codigo[k].start;
    if (palavra(k, QLatin1String("RDB$SET_CONTEXT")) && simbolo(k + 1, u'(')) return Codigo[k].start;
    if (!palavra(k, QLatin1String("GEN_ID")) || !simbolo(k + 1, u'(')) continue;
    // The step a literal 0 and nothing else: a sign or an expression may make it any other.
    const bool nome = k + 2 < Codigo.size() && (Codigo[k + 2].kind == data::SqlTokenKind::Word ||
                                                Codigo[k + 2].kind == data::SqlTokenKind::QuotedName);
    const bool zero = k + 4 < Codigo.size() && Codigo[k + 4].kind == data::SqlTokenKind::Number &&
                      std::all_of(texto(k + 4).begin(), texto(k + 4).end(), [](QChar c) { return c == u'0'; });
    if (!(nome && simbolo(k + 3, u',') && zero && simbolo(k + 5, u')'))) return Codigo[k].start;
  }
  return -1;
}

// The longest text the engine's RPAD and LPAD give a VARCHAR: a longer one needs a BLOB.
constexpr qint64 kTamanhoPreenchimento = 32765;

// The code tokens [inicio, fim) of one argument of a call.
struct Argumento {
  size_t inicio, fim;
};

// Where the first call starts, among the code tokens Codigo of SQL, named by one of Nomes (in
// upper case) whose arguments Aceita refuses; -1 when none.
template <typename Regra>
qsizetype PrimeiraChamadaRecusada(QStringView SQL, const std::vector<data::SqlToken> &Codigo,
                                  std::initializer_list<QLatin1String> Nomes, Regra Aceita) {
  const auto texto = [&](size_t k) { return SQL.sliced(Codigo[k].start, Codigo[k].end - Codigo[k].start); };
  const auto simbolo = [&](size_t k, char16_t c) {
    return k < Codigo.size() && Codigo[k].kind == data::SqlTokenKind::Symbol && texto(k) == QStringView(&c, 1);
  };
  // One per open parenthesis: the call it belongs to (-1 for none) and where each of its
  // arguments starts.
  struct Parentese {
    qsizetype chamada;
    std::vector<size_t> inicios;
  };
  std::vector<Parentese> abertos;
  for (size_t k = 0; k < Codigo.size(); ++k) {
    if (simbolo(k, u'(')) {
      const bool chamada = k > 0 && Codigo[k - 1].kind == data::SqlTokenKind::Word &&
                           std::any_of(Nomes.begin(), Nomes.end(), [&](QLatin1String n) {
                             return texto(k - 1).compare(n, Qt::CaseInsensitive) == 0;
                           });
      abertos.push_back({chamada ? Codigo[k - 1].start : -1, {}});
      if (chamada) abertos.back().inicios.push_back(k + 1);
    } else if (simbolo(k, u',') && !abertos.empty() && abertos.back().chamada >= 0) {
      abertos.back().inicios.push_back(k + 1);
    } else if (simbolo(k, u')') && !abertos.empty()) {
      const Parentese p = std::move(abertos.back());
      abertos.pop_back();
      if (p.chamada < 0) continue;
      std::vector<Argumento> argumentos;
      for (size_t i = 0; i < p.inicios.size(); ++i)
        argumentos.push_back({p.inicios[i], i + 1 < p.inicios.size() ? p.inicios[i + 1] - 1 : k});
      if (!Aceita(argumentos)) return p.chamada;
    }
  }
  return -1;
}

// One unsigned decimal number and nothing else (no sign, point nor exponent when Inteiro), as
// the argument A of a call.
bool NumeroSemSinal(QStringView SQL, const std::vector<data::SqlToken> &Codigo, const Argumento &A, bool Inteiro) {
  if (A.fim != A.inicio + 1 || Codigo[A.inicio].kind != data::SqlTokenKind::Number) return false;
  const QStringView n = SQL.sliced(Codigo[A.inicio].start, Codigo[A.inicio].end - Codigo[A.inicio].start);
  if (n.startsWith(u"0x", Qt::CaseInsensitive)) return false;
  return !Inteiro || std::all_of(n.begin(), n.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The value of the argument A when it is one literal, maybe after its character set's introducer
// ("_UTF8 'x'"); nothing otherwise.
std::optional<QString> Literal(QStringView SQL, const std::vector<data::SqlToken> &Codigo, const Argumento &A) {
  size_t at = A.inicio;
  if (A.fim == at + 2 && Codigo[at].kind == data::SqlTokenKind::Word && SQL[Codigo[at].start] == u'_') ++at;
  if (A.fim != at + 1) return std::nullopt;
  return data::LiteralValue(SQL, Codigo[at]);
}

// Firebird 3 divides a BIGINT's MOD in the processor, unchecked: -9223372036854775808 by -1,
// however either is written (-1.0, CAST(-1 AS SMALLINT), 0xFFFFFFFFFFFFFFFF, a column), faults
// it and the engine's process dies. The divisor must be one unsigned number.
qsizetype PrimeiroModInseguro(QStringView SQL, const std::vector<data::SqlToken> &Codigo) {
  return PrimeiraChamadaRecusada(SQL, Codigo, {QLatin1String("MOD")}, [&](const std::vector<Argumento> &a) {
    return a.size() == 2 && NumeroSemSinal(SQL, Codigo, a[1], false);
  });
}

// RPAD or LPAD of a BLOB builds a BLOB of the length asked in the database file, whose pages stay
// taken: 100,000,000 took a minute and grew the file by 300 MB. The length must be one unsigned
// whole number up to kTamanhoPreenchimento, as text is padded.
qsizetype PrimeiroPreenchimentoInseguro(QStringView SQL, const std::vector<data::SqlToken> &Codigo) {
  return PrimeiraChamadaRecusada(
      SQL, Codigo, {QLatin1String("RPAD"), QLatin1String("LPAD")}, [&](const std::vector<Argumento> &a) {
        if ((a.size() != 2 && a.size() != 3) || !NumeroSemSinal(SQL, Codigo, a[1], true)) return false;
        bool ok = false;
        const qint64 n = SQL.sliced(Codigo[a[1].inicio].start, Codigo[a[1].inicio].end - Codigo[a[1].inicio].start)
                             .toLongLong(&ok);
        return ok && n <= kTamanhoPreenchimento;
      });
}

// REPLACE of a BLOB writes its result in the database file, and the engine does not stop it when
// asked: a single letter of a 32,765-character BLOB replaced by 32,765 others went on filling a
// server's file to 800 MB after its desktop had gone, and each REPLACE around it multiplies again.
// No REPLACE may make its text longer: the new text must be one literal no longer than the one
// searched for, when that is one literal, and of at most one character otherwise (an empty text
// searched for leaves the text as it is).
qsizetype PrimeiraTrocaQueCresce(QStringView SQL, const std::vector<data::SqlToken> &Codigo) {
  return PrimeiraChamadaRecusada(SQL, Codigo, {QLatin1String("REPLACE")}, [&](const std::vector<Argumento> &a) {
    if (a.size() != 3) return false;
    const std::optional<QString> novo = Literal(SQL, Codigo, a[2]);
    if (!novo) return false;
    const std::optional<QString> procurado = Literal(SQL, Codigo, a[1]);
    return novo->size() <= std::max<qsizetype>(1, procurado ? procurado->size() : 1);
  });
}

// Where the first NATURAL JOIN starts among the code tokens Codigo of SQL ("natural [inner | left
// | right | full] [outer] join"); -1 when none. The engine joins on every column of the same name
// on both sides, a comparison for each that the statement does not write and the bounds cannot
// count: 24 tables of 362 columns natural-joined took a server 25 s and 390 MB to prepare, 64 of
// them 51 s and 1.2 GB, with no way to stop it. NATURAL in a PLAN is an access path, not a join.
qsizetype PrimeiraJuncaoNatural(QStringView SQL, const std::vector<data::SqlToken> &Codigo) {
  const auto palavra = [&](size_t k, QLatin1String p) {
    return k < Codigo.size() && Codigo[k].kind == data::SqlTokenKind::Word &&
           SQL.sliced(Codigo[k].start, Codigo[k].end - Codigo[k].start).compare(p, Qt::CaseInsensitive) == 0;
  };
  for (size_t k = 0; k < Codigo.size(); ++k) {
    if (!palavra(k, QLatin1String("NATURAL"))) continue;
    size_t j = k + 1;
    for (QLatin1String tipo :
         {QLatin1String("INNER"), QLatin1String("LEFT"), QLatin1String("RIGHT"), QLatin1String("FULL")})
      if (palavra(j, tipo)) {
        ++j;
        break;
      }
    if (palavra(j, QLatin1String("OUTER"))) ++j;
    if (palavra(j, QLatin1String("JOIN"))) return Codigo[k].start;
  }
  return -1;
}

}  // namespace

TLimites DaInstalacao() {
  const TLimites padrao;
  TLimites l;
  l.Tamanho = Valor<qint64>("LIMITE_SQL_TAMANHO", padrao.Tamanho);
  l.Termos = Valor<int>("LIMITE_SQL_TERMOS", padrao.Termos);
  l.Profundidade = Valor<int>("LIMITE_SQL_PROFUNDIDADE", padrao.Profundidade);
  l.Parenteses = Valor<int>("LIMITE_SQL_PARENTESES", padrao.Parenteses);
  l.Comparacoes = Valor<int>("LIMITE_SQL_COMPARACOES", padrao.Comparacoes);
  l.Copias = Valor<int>("LIMITE_SQL_COPIAS", padrao.Copias);
  l.Janelas = Valor<int>("LIMITE_SQL_JANELAS", padrao.Janelas);
  l.Subconsultas = Valor<int>("LIMITE_SQL_SUBCONSULTAS", padrao.Subconsultas);
  l.Ctes = Valor<int>("LIMITE_SQL_CTES", padrao.Ctes);
  l.Unioes = Valor<int>("LIMITE_SQL_UNIOES", padrao.Unioes);
  l.Tabelas = Valor<int>("LIMITE_SQL_TABELAS", padrao.Tabelas);
  l.Itens = Valor<int>("LIMITE_SQL_ITENS", padrao.Itens);
  l.Listas = Valor<int>("LIMITE_SQL_LISTAS", padrao.Listas, 0);
  l.PadraoProfundidade = Valor<int>("LIMITE_SQL_SIMILAR_PROFUNDIDADE", padrao.PadraoProfundidade);
  l.PadraoTamanho = Valor<int>("LIMITE_SQL_SIMILAR_TAMANHO", padrao.PadraoTamanho);
  l.PadraoRepeticoes = Valor<int>("LIMITE_SQL_SIMILAR_REPETICOES", padrao.PadraoRepeticoes);
  l.PadraoInicio = Valor<int>("LIMITE_SQL_SIMILAR_INICIO", padrao.PadraoInicio, 0);
  return l;
}

namespace {
constexpr std::size_t kMB = std::size_t(1024) * 1024;
// Every value of a result. A fixed figure, not a share of the memory there is: a file then runs
// alike on every desktop of the installation. Past it the texts no longer fit the store's 4 GB of
// addressable blocks and cost a string each, and a desktop of 8 GB keeps room for the grid and
// the export beside the values. The demo's 252,000 sales hold about 30 MB, a million rows of
// eleven columns about 130 MB, two million texts of 500 characters about 1 GB.
constexpr int kResultadoMB = 2048;
// One value. A spreadsheet cell takes 32,767 characters: no export needs a value of megabytes,
// and the grid's drawing of one costs several times its size.
constexpr int kCelulaMB = 64;
}  // namespace

data::ClientDataSet::LoadLimits LimitesResultado() {
  return {std::size_t(Valor<int>("LIMITE_RESULTADO_MB", kResultadoMB)) * kMB,
          std::size_t(Valor<int>("LIMITE_RESULTADO_CELULA_MB", kCelulaMB)) * kMB};
}

// A read-only statement may still fill the database file: a blob it builds (a chain of || over
// blobs) takes pages that stay taken after the rollback, and no bound on the text tells how big
// it gets. No real read-only query grows the file by this much; the demo's query of 1,999 joins
// over one 32 KB blob took it from 15 MB to 2.4 GB in 200 s.
constexpr int kCrescimentoMB = 256;

int LimiteCrescimentoMB() { return Valor<int>("LIMITE_SQL_CRESCIMENTO_MB", kCrescimentoMB, 0); }

QString MensagemCrescimento(int LimiteMB) {
  return QStringLiteral("A consulta foi interrompida: o banco de dados cresceu mais de %1 MB durante a leitura "
                        "(LIMITE_SQL_CRESCIMENTO_MB em qelvadi.conf, seção [Instalacao]).")
      .arg(Numero(LimiteMB));
}

// A sort, DISTINCT, UNION, window or hash join that outgrows the engine's memory spills to its
// temporary folder, which the database's growth does not show: a DISTINCT over a cross join of
// wide rows wrote 150 MB a second there until the disk was full, and the files go only when the
// statement ends. A server's are bounded in its own configuration (TempDirectories); the
// embedded engine's, on the desktop, here. A sort of every sale of a large dealership's years
// takes some hundred MB.
constexpr int kTemporarioMB = 4096;

int LimiteTemporarioMB() { return Valor<int>("LIMITE_SQL_TEMPORARIO_MB", kTemporarioMB, 0); }

QString MensagemTemporario(int LimiteMB) {
  return QStringLiteral("A consulta foi interrompida: os arquivos temporários do banco de dados (ordenações e "
                        "agrupamentos) passaram de %1 MB (LIMITE_SQL_TEMPORARIO_MB em qelvadi.conf, seção "
                        "[Instalacao]). Restrinja a consulta.")
      .arg(Numero(LimiteMB));
}

QString MensagemResultado(const data::LoadLimitError &Erro) {
  const QString limite = Numero(qint64(Erro.Limit() / kMB));
  const QString fim = QStringLiteral(" Nada foi exportado. Restrinja a consulta (menos linhas, colunas ou um período menor).");
  if (Erro.Which() == data::LoadLimitError::Bound::Cell)
    return QStringLiteral("O resultado da consulta não foi carregado: o valor da coluna %1 na linha %2 passa de %3 MB, o "
                          "limite de um valor (LIMITE_RESULTADO_CELULA_MB em qelvadi.conf, seção [Instalacao]).")
               .arg(Erro.Column(), Numero(Erro.Row()), limite) +
           fim;
  return QStringLiteral("O resultado da consulta não foi carregado: na linha %1 ele passa de %2 MB na memória, o limite "
                        "do resultado (LIMITE_RESULTADO_MB em qelvadi.conf, seção [Instalacao]).")
             .arg(Numero(Erro.Row()), limite) +
         fim;
}

namespace {
QString ExcedeTamanho(qint64 Tamanho, const TLimites &Limites) {
  if (Tamanho <= Limites.Tamanho) return {};
  return Mensagem(QStringLiteral("o tamanho do comando (em caracteres)"), Tamanho, Limites.Tamanho, "LIMITE_SQL_TAMANHO");
}
}  // namespace

QString Excede(const QString &SQL, const TLimites &Limites, data::SqlDialect Dialeto) {
  // The length first: the other figures are not worth counting over a text that is refused anyway.
  if (QString m = ExcedeTamanho(SQL.size(), Limites); !m.isEmpty()) return m;
  const data::SqlShape f = data::MeasureSql(SQL, Dialeto);
  if (f.unreadableAt >= 0)
    return Recusa(QStringLiteral("a partir do caractere %1 há um literal, nome entre aspas ou comentário que não "
                                 "termina ou que o banco de dados não lê assim")
                      .arg(Numero(f.unreadableAt + 1)));
  // The engine's prepare grows as the square of all the parentheses a statement holds, nested or
  // side by side: 470 groups of 130 took 25 s, 60,000 in 1,000 columns 27 s, 10,000 1 s.
  int parenteses = 0;
  std::vector<data::SqlToken> codigo;
  for (const data::SqlToken &t : data::LexSql(SQL, Dialeto)) {
    parenteses += t.kind == data::SqlTokenKind::Symbol && SQL[t.start] == u'(';
    if (t.kind != data::SqlTokenKind::Blank && t.kind != data::SqlTokenKind::Comment) codigo.push_back(t);
  }
  // No bound makes these harmless: what they change stays when the query's read-only
  // transaction is rolled back, and without the installation's query user nothing else stops them.
  if (const qsizetype em = PrimeiraAlteracao(SQL, codigo, Dialeto); em >= 0)
    return Recusa(QStringLiteral("a partir do caractere %1 há GEN_ID (com incremento diferente de 0), NEXT VALUE FOR, "
                                 "NEXTVAL ou RDB$SET_CONTEXT, que alteram um gerador ou a sessão do banco de dados mesmo "
                                 "numa consulta, e isso não é desfeito ao fim dela")
                      .arg(Numero(em + 1)));
  if (const qsizetype em = Dialeto == data::SqlDialect::Firebird ? PrimeiroModInseguro(SQL, codigo) : -1;
      em >= 0)
    return Recusa(QStringLiteral("a partir do caractere %1 há MOD cujo divisor não é um número sem sinal, como em "
                                 "MOD(X, 7): MOD de -9.223.372.036.854.775.808 por -1 derruba o servidor de banco de "
                                 "dados")
                      .arg(Numero(em + 1)));
  if (const qsizetype em = Dialeto == data::SqlDialect::Firebird ? PrimeiroPreenchimentoInseguro(SQL, codigo) : -1;
      em >= 0)
    return Recusa(QStringLiteral("a partir do caractere %1 há RPAD ou LPAD cujo tamanho não é um número sem sinal até "
                                 "%2, como em RPAD(X, 10, ' '): sobre um BLOB o banco de dados grava no arquivo do "
                                 "banco um texto do tamanho pedido, e o espaço não é devolvido")
                      .arg(Numero(em + 1), Numero(kTamanhoPreenchimento)));
  if (const qsizetype em = Dialeto == data::SqlDialect::Firebird ? PrimeiraTrocaQueCresce(SQL, codigo) : -1; em >= 0)
    return Recusa(QStringLiteral("a partir do caractere %1 há REPLACE cujo texto novo não é um literal do tamanho do "
                                 "texto procurado ou menor (ou de um caractere), como em REPLACE(X, '.', ','): sobre um "
                                 "BLOB o banco de dados grava no arquivo do banco um texto maior a cada troca, sem parar "
                                 "quando pedido, e o espaço não é devolvido")
                      .arg(Numero(em + 1)));
  if (const qsizetype em = Dialeto == data::SqlDialect::Firebird ? PrimeiraJuncaoNatural(SQL, codigo) : -1; em >= 0)
    return Recusa(QStringLiteral("a partir do caractere %1 há NATURAL JOIN, que compara cada coluna de mesmo nome "
                                 "das duas tabelas sem que o comando as nomeie, e essas comparações não podem ser "
                                 "contadas antes de o banco de dados as montar (uma cadeia de 24 tabelas de 362 "
                                 "colunas levou 25 s e 390 MB para ser preparada). Nomeie as colunas com USING (...) "
                                 "ou ON")
                      .arg(Numero(em + 1)));
  struct Figura {
    qint64 tem;
    int limite;
    const char *oQue, *chave;
  };
  const Figura figuras[] = {
      {f.terms, Limites.Termos,
       "o número de termos (AND, OR, NOT, COLLATE, operadores + - * / || e os AND entre as colunas de um USING)",
       "LIMITE_SQL_TERMOS"},
      {f.depth, Limites.Profundidade, "a profundidade de parênteses e CASE aninhados", "LIMITE_SQL_PROFUNDIDADE"},
      {f.subqueries, Limites.Subconsultas, "a profundidade de subconsultas (SELECT dentro de SELECT)",
       "LIMITE_SQL_SUBCONSULTAS"},
      {f.ctes, Limites.Ctes, "o número de expressões de tabela (WITH ... AS)", "LIMITE_SQL_CTES"},
      {f.unions, Limites.Unioes, "o número de UNION (e INTERSECT, EXCEPT)", "LIMITE_SQL_UNIOES"},
      {f.tables, Limites.Tabelas,
       "o número de tabelas referidas (FROM, JOIN e listas de tabelas, e as de uma expressão de tabela (WITH ... AS) "
       "de novo a cada leitura dela depois da primeira)",
       "LIMITE_SQL_TABELAS"},
      {f.items, Limites.Itens,
       "o número de itens de uma lista (colunas de um SELECT, argumentos de uma função, valores de um IN, ramos "
       "WHEN de um CASE somados aos dos CASE em que ele está e aos da coluna de tabela derivada que ele lê)",
       "LIMITE_SQL_ITENS"},
      {f.blobBuilders, Limites.Listas, "o número de LIST() e BLOB_APPEND() (textos montados no banco de dados)",
       "LIMITE_SQL_LISTAS"},
      {parenteses, Limites.Parenteses, "o número de parênteses", "LIMITE_SQL_PARENTESES"},
      // A chain of 20,000 "IS NULL" or "= TRUE" took the server down, of 15,000 "LIKE 'TRUE'" as
      // well; 10,000 took it 2 s.
      {f.comparisons, Limites.Comparacoes,
       "o número de comparações (= <> < > e IS, LIKE, CONTAINING, STARTING, SIMILAR TO, IN e as colunas de um "
       "USING)",
       "LIMITE_SQL_COMPARACOES"},
      // The engine builds the copies before it finds the statement too large: about 4 s and
      // 400 MB a million tokens, 17 s for a sum of 2,000 terms before an IN of 1,000 values, 29 s
      // and 2.5 GB for 22 derived tables each reading the column of the one inside it twice.
      {f.copies, Limites.Copias,
       "o número de termos que o banco de dados copia (o primeiro argumento de NULLIF, uma vez, o valor antes "
       "de IN (lista), uma vez por valor, uma expressão de tabela (WITH ... AS), a cada leitura dela depois da "
       "primeira, a expressão de uma coluna de tabela derivada ou de expressão de tabela, a cada leitura da "
       "coluna depois da primeira (pelo nome, por * ou por D.*), e uma coluna do SELECT a cada item de ORDER BY ou GROUP BY que a nomeia pela "
       "posição ou pelo nome novo, multiplicados quando um está dentro do outro)",
       "LIMITE_SQL_COPIAS"},
      // 200 windows of 200 columns each took a server 67 s to prepare, 100 of 100 7 s, and past
      // 255 windows the engine refuses the statement only after half a minute; 1,000 items in all
      // take it about a second however they are shared out.
      {f.windowItems, Limites.Janelas,
       "o número de itens de PARTITION BY e ORDER BY das funções de janela (OVER (...)), somados em todo o comando",
       "LIMITE_SQL_JANELAS"},
  };
  for (const Figura &x : figuras)
    if (x.tem > x.limite) return Mensagem(QString::fromUtf8(x.oQue), x.tem, x.limite, x.chave);
  if (f.patternNotLiteral)
    return Recusa(QStringLiteral("o padrão de SIMILAR TO (e o seu ESCAPE) deve ser um único literal, entre apóstrofos"));
  if (f.patternDepth > Limites.PadraoProfundidade)
    return Mensagem(QStringLiteral("a profundidade de grupos aninhados num padrão de SIMILAR TO"), f.patternDepth,
                    Limites.PadraoProfundidade, "LIMITE_SQL_SIMILAR_PROFUNDIDADE");
  if (f.patternLength > Limites.PadraoTamanho)
    return Mensagem(QStringLiteral("o tamanho de um padrão de SIMILAR TO (em caracteres)"), f.patternLength,
                    Limites.PadraoTamanho, "LIMITE_SQL_SIMILAR_TAMANHO");
  if (f.patternRepeats > Limites.PadraoRepeticoes)
    return Mensagem(QStringLiteral("o número de repetições (%, *, +, ?, {m,} e as n - m de {m,n}) num padrão de "
                                   "SIMILAR TO"),
                    f.patternRepeats, Limites.PadraoRepeticoes, "LIMITE_SQL_SIMILAR_REPETICOES");
  if (f.patternLeadRepeats > Limites.PadraoInicio)
    return Mensagem(QStringLiteral("o número de repetições sem limite (%, *, + e {m,}) antes do primeiro marcador (o "
                                   "caractere de ESCAPE seguido de aspas) de um padrão de SUBSTRING ... SIMILAR"),
                    f.patternLeadRepeats, Limites.PadraoInicio, "LIMITE_SQL_SIMILAR_INICIO");
  if (f.patternBacktracks)
    return Recusa(QStringLiteral("um padrão de SIMILAR TO repete um grupo que contém alternativas ou outra "
                                 "repetição, como '(a|b)*', e a comparação pode não terminar"));
  return {};
}

void VerificaTamanho(qint64 Tamanho, qint64 Folga) {
  const TLimites limites = DaInstalacao();
  if (ExcedeTamanho(Tamanho - Folga, limites).isEmpty()) return;
  throw EComandoExcedeLimite(ExcedeTamanho(Tamanho, limites));
}

void Verifica(const QString &SQL, data::SqlDialect Dialeto) {
  const QString motivo = Excede(SQL, DaInstalacao(), Dialeto);
  if (!motivo.isEmpty()) throw EComandoExcedeLimite(motivo);
}

}  // namespace LimitesComando
