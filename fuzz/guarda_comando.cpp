// fuzz-deps: qelvadi_core qelvadi_platform
// The statement bounds against the engine itself: statements of many spellings (tokens glued
// together, every string, name and comment form, long and deeply nested constructs) are written
// from the fuzzer's bytes, and each one the bounds let through (LimitesComando::Excede empty, as a
// query file of the main form) is prepared and run to its first row on the embedded engine, in a
// child process of its own. The child dying, taking more than a few seconds of processor time or
// a few hundred MB is a failure: what the bounds let through must never take the engine (or a server) down or pin
// it. A refusal by the engine itself (an error raised) is fine.
#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/conexao/LimitesComando.h"
#include "platform/data/FirebirdConnection.h"

namespace {

// The statement's prepare and first row, in processor time: on a loaded machine the wall clock
// says more about the other processes than about the statement.
constexpr int kPrazoMs = 5000;
constexpr int kPrazoRelogioMs = 120000;              // wall clock: a child that waits on nothing
constexpr int kPrazoPartidaMs = 60000;               // the engine's start and the database's attach
constexpr long long kMemoriaMaxima = 600LL << 20;    // resident, the sanitizer's own share included
// Past the length bound's default the statement is refused anyway: no need to write more of it.
constexpr qsizetype kTamanhoMaximo = 1200 * 1024;

// Named by the fuzzing process, the same in each of its children.
const QString &Arquivo() {
  static const QString nome = QDir::temp().filePath(QStringLiteral("qelvadi-fuzz-guarda-%1.fdb").arg(getpid()));
  return nome;
}

// The embedded engine is started only in children: a process that forks must not have its threads.
// Pronto gets one byte once the database is open: the statement's time starts there.
[[noreturn]] void NoFilho(const QString &sql, bool cria, int Pronto) {
  bool aberto = false;
  try {
    data::ConnectionParams p;
    p.database = Arquivo();
    data::FirebirdConnection c(p);
    if (cria) {
      c.CreateDatabase(false);
      std::_Exit(0);
    }
    c.Open();
    c.StartTransaction(data::TransactionMode::ReadOnly);
    const char um = 1;
    if (write(Pronto, &um, 1) != 1) std::_Exit(1);
    aberto = true;
    auto st = c.Prepare(sql, false);
    st->Execute();
    if (st->IsQuery()) st->Fetch();
  } catch (const std::exception &e) {
    // The engine refused the statement: that is an answer. A database not made or not opened
    // is no test at all.
    if (cria || !aberto) {
      std::fprintf(stderr, "banco do teste não %s: %s\n", cria ? "criado" : "aberto", e.what());
      std::_Exit(1);
    }
  }
  std::_Exit(0);
}

long long Residente(pid_t pid) {
  FILE *f = std::fopen(QStringLiteral("/proc/%1/statm").arg(pid).toLatin1().constData(), "r");
  if (!f) return 0;
  long long total = 0, residente = 0;
  const int lidos = std::fscanf(f, "%lld %lld", &total, &residente);
  std::fclose(f);
  return lidos == 2 ? residente * sysconf(_SC_PAGESIZE) : 0;
}

// Processor time the child has used (all its threads), in milliseconds.
long long Processador(pid_t pid) {
  FILE *f = std::fopen(QStringLiteral("/proc/%1/stat").arg(pid).toLatin1().constData(), "r");
  if (!f) return 0;
  char linha[1024];
  const bool lida = std::fgets(linha, sizeof linha, f) != nullptr;
  std::fclose(f);
  // After the name, in parentheses that may hold anything, come the fields from the third on:
  // utime and stime are the 14th and 15th.
  const char *fim = lida ? std::strrchr(linha, ')') : nullptr;
  unsigned long long utime = 0, stime = 0;
  if (!fim || std::sscanf(fim + 1, " %*c %*d %*d %*d %*d %*d %*u %*lu %*lu %*lu %*lu %llu %llu", &utime, &stime) != 2)
    return 0;
  return (long long)(utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

// What a statement is, for the report: its start and end and its size (the middle of a long one
// says nothing more).
std::string Resumo(const QString &sql) {
  const QString texto = sql.size() <= 400 ? sql : sql.left(200) + QStringLiteral(" … ") + sql.right(200);
  return QStringLiteral("%1 caracteres: %2").arg(sql.size()).arg(texto).toStdString();
}

void Roda(const QString &sql, bool cria = false) {
  std::fflush(nullptr);
  int pronto[2];
  if (pipe2(pronto, O_NONBLOCK | O_CLOEXEC) != 0) return;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pronto[0]);
    close(pronto[1]);
    return;
  }
  if (pid == 0) NoFilho(sql, cria, pronto[1]);
  close(pronto[1]);
  auto inicio = std::chrono::steady_clock::now();
  long long processadorInicio = 0;
  bool aberto = false;
  int estado = 0;
  const char *falha = nullptr;
  for (;;) {
    const pid_t r = waitpid(pid, &estado, WNOHANG);
    if (r == pid) break;
    char c;
    if (!aberto && read(pronto[0], &c, 1) == 1) {
      aberto = true;
      inicio = std::chrono::steady_clock::now();
      processadorInicio = Processador(pid);
    }
    if (std::chrono::steady_clock::now() - inicio > std::chrono::milliseconds(aberto ? kPrazoRelogioMs : kPrazoPartidaMs))
      falha = "passou do prazo";
    else if (aberto && Processador(pid) - processadorInicio > kPrazoMs) falha = "passou do prazo de processador";
    else if (Residente(pid) > kMemoriaMaxima) falha = "passou da memória";
    if (falha) {
      kill(pid, SIGKILL);
      waitpid(pid, &estado, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(pronto[0]);
  if (!falha && WIFSIGNALED(estado)) falha = "o motor caiu";
  if (!falha && WIFEXITED(estado) && WEXITSTATUS(estado) != 0) falha = "o motor saiu com erro";
  if (!falha) return;
  std::fprintf(stderr, "%s com um comando aceito pelos limites (%s)\n", falha, Resumo(sql).c_str());
  std::abort();
}


// The statement, written from the bytes.
class Escritor {
 public:
  explicit Escritor(FuzzedDataProvider &d) : d_(d) {}

  QString Comando() {
    // One byte: the values a seed written before the hostile shapes had (none of 240 and up) keep
    // the statement they wrote, as those written before SUBSTRING's shape (none of 250 and up),
    // MOD's (none of 255) and REPLACE's (none of 254) do.
    const int qual = d_.ConsumeIntegralInRange(0, 255);
    if (qual == 255) return Modulo();
    if (qual == 254) return Troca();
    if (qual >= 240) return Hostil(qual - 240);
    switch (qual % 6) {
      case 0: return Consulta();
      case 5: {  // a select list of n columns
        const int n = Quantos();
        QString s = QStringLiteral("select ") + Expressao(0) + QStringLiteral(" as A");
        for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i) s += Separador(false) + QStringLiteral(",") + Termo(4);
        return s + QStringLiteral(" from RDB$DATABASE") + Onde();
      }
      case 1: {  // a chain of common table expressions, each reading the one before
        const int n = Quantos();
        QString s = QStringLiteral("with C0 as (") + Consulta() + QLatin1Char(')');
        for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i) s += QStringLiteral(", C%1 as (select * from C%2)").arg(i).arg(i - 1);
        return s + QStringLiteral(" select * from C%1").arg(n - 1);
      }
      case 2: {  // a chain of UNION branches
        const int n = Quantos();
        QString s = Consulta();
        const bool todos = d_.ConsumeBool();
        for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i) s += (todos ? QStringLiteral(" union all ") : QStringLiteral(" union ")) + Ramo();
        return s;
      }
      case 3: {  // a chain of joined tables, each joined to the one before
        const int n = Quantos();
        QString s = QStringLiteral("select count(*) as N from RDB$DATABASE T0");
        for (int i = 1; i < n; ++i)
          s += QStringLiteral(" join RDB$DATABASE T%1 on T%1.RDB$RELATION_ID = T%2.RDB$RELATION_ID").arg(i).arg(i - 1);
        return s + Onde();
      }
      default: {  // a query nested in a derived table, n times
        const int n = Quantos();
        return QStringLiteral("select * from (").repeated(n) + Consulta() + QStringLiteral(") D").repeated(n);
      }
    }
  }

 private:
  // The shapes of the engine's own making: n NULLIFs, each in the first argument of the next, or
  // n IN lists, each comparing the one before (the engine copies what it compares); a chain of n
  // comparisons, which it nests as it nests AND; n common table expressions, each reading the one
  // before twice (the engine copies each at each read); a pattern's count of optional copies.
  // MOD of numbers at the edges of a BIGINT, each written in one of many ways, maybe read from a
  // derived table.
  QString Modulo() {
    static const char *numeros[] = {"-9223372036854775808", "-2147483648 * 4294967296", "-1", "-1.0", "-1e0",
                                    "0xFFFFFFFFFFFFFFFF", "cast(-1 as smallint)", "(0 - 1)", "7", "0", "-0", "1.5",
                                    "9223372036854775807", "cast(-9223372036854775808 as double precision)"};
    const auto numero = [&] { return QLatin1String(numeros[d_.ConsumeIntegralInRange(0, 13)]); };
    const QString a = numero(), b = numero();
    const QString mod = QStringLiteral("mod") + Separador(true) + QLatin1Char('(');
    if (d_.ConsumeBool())
      return QStringLiteral("select ") + mod + QStringLiteral("A,") + Separador(true) + QStringLiteral("B) as A from (select ") +
             a + QStringLiteral(" as A, ") + b + QStringLiteral(" as B from RDB$DATABASE)");
    return QStringLiteral("select ") + mod + a + Separador(true) + QLatin1Char(',') + Separador(true) + b +
           QStringLiteral(") as A from RDB$DATABASE");
  }

  // REPLACEs nested n deep over a text or a BLOB, the text searched for and the new one each
  // written in one of many ways: literals of each length and form, a padded text, a character by
  // its code, a concatenation, a value read from a derived table.
  QString Troca() {
    static const char *textos[] = {"'a'", "''", "'aa'", "_UTF8 'a'", "q'{a}'", "rpad('', 32765, 'a')",
                                   "ascii_char(97)", "'a' || 'a'", "'aaaa'", "x'61'", "'\xc3\xa1'", "null",
                                   "T.A", "_UTF8/* ' */'aa'", "Q'<a>'", "'a'/**/"};
    const auto texto = [&] { return QString::fromUtf8(textos[d_.ConsumeIntegralInRange(0, 15)]); };
    const int n = d_.ConsumeIntegralInRange(1, 40);
    QString s = QStringLiteral("T.B");
    for (int i = 0; i < n; ++i)
      s = QStringLiteral("replace") + Separador(true) + QLatin1Char('(') + s + QLatin1Char(',') + Separador(true) + texto() +
          QLatin1Char(',') + Separador(true) + texto() + QLatin1Char(')');
    const QString fonte = QStringLiteral("rpad('', %1, 'a')").arg(d_.ConsumeIntegralInRange(0, 32765));
    return QStringLiteral("select char_length(") + s + QStringLiteral(") as A from (select 'a' as A, ") +
           (d_.ConsumeBool() ? QStringLiteral("cast(%1 as blob sub_type text)").arg(fonte) : fonte) +
           QStringLiteral(" as B from RDB$DATABASE) T");
  }

  QString Hostil(int qual) {
    if (qual >= 10) return Substring();
    if (qual % 5 == 4) {
      const int minimo = d_.ConsumeIntegralInRange(0, 200), opcionais = d_.ConsumeIntegralInRange(0, 200);
      return QStringLiteral("select 1 as A from RDB$DATABASE where rpad('', %1, 'a') similar to '%2{%3,%4}b'")
          .arg(d_.ConsumeIntegralInRange(0, 2000))
          .arg(d_.ConsumeBool() ? QStringLiteral("a") : QStringLiteral("(a)"))
          .arg(minimo)
          .arg(minimo + opcionais);
    }
    const int n = Quantos();
    if (qual % 5 == 3) {
      QString s = QStringLiteral("with C0 as (select 1 as A from RDB$DATABASE)");
      for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i)
        s += QStringLiteral(", C%1 as (select A from C%2 union all select A from C%2)").arg(i).arg(i - 1);
      return s + QStringLiteral(" select count(*) as A from C%1").arg(n - 1);
    }
    switch (qual % 5) {
      case 0:
        return QStringLiteral("select ") + QStringLiteral("nullif(").repeated(n) + Termo(1) +
               QStringLiteral(", 1)").repeated(n) + QStringLiteral(" as A from RDB$DATABASE");
      case 1:
        return QStringLiteral("select ") + QStringLiteral("iif(").repeated(n) + Termo(1) +
               QStringLiteral(" in (0, 1), 1, 0)").repeated(n) + QStringLiteral(" as A from RDB$DATABASE");
      default: {
        static const char *comparacoes[] = {" = true", " is null", " is distinct from false", " <> false", "=true"};
        const QString c = QLatin1String(comparacoes[d_.ConsumeIntegralInRange(0, 4)]);
        QString s = QStringLiteral("select 1 as A from RDB$DATABASE where true");
        for (int i = 0; i < n && s.size() < kTamanhoMaximo; ++i) s += c;
        return s;
      }
    }
  }

  // A count, mostly small, sometimes as large as the shapes that took the engine down.
  int Quantos() {
    switch (d_.ConsumeIntegralInRange(0, 3)) {
      case 0: return d_.ConsumeIntegralInRange(1, 8);
      case 1: return d_.ConsumeIntegralInRange(1, 300);
      case 2: return d_.ConsumeIntegralInRange(1, 5000);
      default: return d_.ConsumeIntegralInRange(1, 45000);
    }
  }

  QString Consulta() { return QStringLiteral("select ") + Expressao(0) + QStringLiteral(" as A from RDB$DATABASE") + Onde(); }
  QString Ramo() { return QStringLiteral("select ") + Expressao(0) + QStringLiteral(" from RDB$DATABASE"); }
  QString Onde() { return d_.ConsumeBool() ? QStringLiteral(" where ") + Condicao(0) : QString(); }

  // Between two tokens: whatever the engine takes as a separator, or nothing where it reads two
  // tokens without one (a number or a string before a keyword).
  QString Separador(bool colado) {
    switch (d_.ConsumeIntegralInRange(0, 6)) {
      case 0: return colado ? QString() : QStringLiteral(" ");
      case 1: return QStringLiteral("\n");
      case 2: return QStringLiteral("/**/");
      case 3: return QStringLiteral("/* ' \" -- */");
      case 4: return QStringLiteral("-- ' /* \"\n");
      case 5: return QStringLiteral("\t");
      default: return QStringLiteral(" ");
    }
  }

  QString Texto() {
    QString s;
    const int n = d_.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < n; ++i) s += QLatin1Char("a'()[]{}<>!\"-*/x"[d_.ConsumeIntegralInRange(0, 15)]);
    return s;
  }

  // Every way of writing a string: quoted, with doubled apostrophes, a q-string with each pair of
  // delimiters or any other character (an apostrophe inside), hexadecimal, with an introducer.
  QString Cadeia() {
    switch (d_.ConsumeIntegralInRange(0, 5)) {
      case 0: return QStringLiteral("'") + Texto().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
      case 1: {
        static const char *pares[] = {"()", "[]", "{}", "<>", "!!", "##", "||", "''", "aa"};
        const char *par = pares[d_.ConsumeIntegralInRange(0, 8)];
        QString dentro = Texto();
        dentro.remove(QLatin1Char(par[1]));
        QString s = QString(QLatin1Char(d_.ConsumeBool() ? 'q' : 'Q')) + QLatin1Char('\'') + QLatin1Char(par[0]);
        return s + dentro + QLatin1Char(par[1]) + QLatin1Char('\'');
      }
      case 2: return QStringLiteral("x'4142'");
      case 3: return QStringLiteral("_UTF8'") + Texto().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
      case 4: return QStringLiteral("q'{'}'");
      default: return QStringLiteral("''''");
    }
  }

  QString Termo(int nivel) {
    switch (d_.ConsumeIntegralInRange(0, nivel > 3 ? 2 : 11)) {
      case 0: return QString::number(d_.ConsumeIntegralInRange(0, 99));
      case 1: return Cadeia();
      case 2: return QStringLiteral("\"RDB$RELATION_ID\"");
      case 3: {  // parentheses nested n deep
        const int n = Quantos();
        return QString(n, QLatin1Char('(')) + Termo(nivel + 1) + QString(n, QLatin1Char(')'));
      }
      case 4: {  // CASE nested n deep
        const int n = Quantos();
        return QStringLiteral("case when 1=1 then ").repeated(n) + Termo(nivel + 1) + QStringLiteral(" else 0 end").repeated(n);
      }
      case 5: {  // an operator chain, glued or not
        const int n = Quantos();
        static const char *ops[] = {"+", "-", "*", "||", "/"};
        const QString op = QLatin1String(ops[d_.ConsumeIntegralInRange(0, 4)]);
        const QString t = Termo(nivel + 1);
        QString s = t;
        for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i) s += op + t;
        return s;
      }
      case 6: return QStringLiteral("(select list(") + Termo(nivel + 1) + QStringLiteral(", '') from RDB$DATABASE)");
      case 7: return QStringLiteral("(select count(*) from RDB$DATABASE where ") + Condicao(nivel + 1) + QLatin1Char(')');
      case 8: return QStringLiteral("char_length(rpad('', %1, 'x'))").arg(d_.ConsumeIntegralInRange(0, 32765));
      case 9: {  // a CASE of n branches, searched or simple, around a term
        const int n = Quantos();
        const bool simples = d_.ConsumeBool();
        const QString ramo = simples ? QStringLiteral(" when 0 then 0") : QStringLiteral(" when 1 = 0 then 0");
        QString s = simples ? QStringLiteral("case 1") : QStringLiteral("case");
        for (int i = 0; i < n && s.size() < kTamanhoMaximo; ++i) s += ramo;
        return s + QStringLiteral(" else ") + Termo(nivel + 1) + QStringLiteral(" end");
      }
      case 10: {  // a call of n arguments
        const int n = Quantos();
        static const char *funcoes[] = {"decode(1", "coalesce(null", "maxvalue(1", "minvalue(1"};
        QString s = QLatin1String(funcoes[d_.ConsumeIntegralInRange(0, 3)]);
        const QString t = Termo(nivel + 1);
        for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i) s += QStringLiteral(", ") + t;
        return s + QLatin1Char(')');
      }
      default: return QStringLiteral("substring(") + Cadeia() + QStringLiteral(" from 1 for 2)");
    }
  }

  // SUBSTRING ... SIMILAR over a long text, a repetition (or none, or one with a top, escaped, in a
  // class) before the pattern's first marker, its literals written in each form the engine reads.
  QString Substring() {
    static const char *inicios[] = {"", "%", "a?", "_", "a{0,2}", "#%", "[%*]", "a+", "(a%)", "a{1,}"};
    const QString inicio = QLatin1String(inicios[d_.ConsumeIntegralInRange(0, 9)]);
    const QString padrao = inicio + QStringLiteral("#\"a") + (d_.ConsumeBool() ? QStringLiteral("%") : QString()) +
                           QStringLiteral("#\"") + (d_.ConsumeBool() ? QStringLiteral("%") : QStringLiteral("b"));
    const auto literal = [&](const QString &v) -> QString {
      switch (d_.ConsumeIntegralInRange(0, 4)) {
        case 0: return QStringLiteral("_UTF8 '") + v + QLatin1Char('\'');
        case 1: return QStringLiteral("q'{") + v + QStringLiteral("}'");
        case 2: return QStringLiteral("_UTF8/* ' */Q'<") + v + QStringLiteral(">'");
        case 3: return QStringLiteral("'' || '") + v + QLatin1Char('\'');
        default: return QLatin1Char('\'') + v + QLatin1Char('\'');
      }
    };
    const QString p = literal(padrao);
    const QString e = literal(QStringLiteral("#"));
    return QStringLiteral("select char_length(substring(rpad('', %1, 'a') similar %2 escape %3)) as A from RDB$DATABASE")
        .arg(d_.ConsumeIntegralInRange(0, 8000))
        .arg(p, e);
  }

  QString Expressao(int nivel) { return Termo(nivel); }

  // A SIMILAR TO pattern: groups nested n deep, a quantified group holding an alternation or a
  // quantifier, classes and escapes.
  QString Padrao() {
    switch (d_.ConsumeIntegralInRange(0, 4)) {
      case 0: {
        const int n = Quantos();
        return QString(n, QLatin1Char('(')) + QLatin1Char('a') + QString(n, QLatin1Char(')'));
      }
      case 1: return QStringLiteral("(a|a)*b");
      case 2: return QStringLiteral("(a*)*b");
      case 3: return QStringLiteral("[[:ALPHA:]]%_");
      default: return Texto().remove(QLatin1Char('\''));
    }
  }

  QString Condicao(int nivel) {
    switch (d_.ConsumeIntegralInRange(0, nivel > 3 ? 1 : 5)) {
      case 0: return QStringLiteral("1=1");
      case 5: {  // an IN list of n values
        const int n = Quantos();
        QString s = Termo(nivel + 1) + QStringLiteral(" in (0");
        for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i) s += QStringLiteral(",%1").arg(i);
        return s + QLatin1Char(')');
      }
      case 1: return Termo(nivel + 1) + QStringLiteral(" <> ") + Cadeia();
      case 2: {  // n terms, each glued to the number before it where the bytes say so
        const int n = Quantos();
        const QString op = d_.ConsumeBool() ? QStringLiteral("and") : QStringLiteral("or");
        const QString sep = Separador(true);
        QString s = QStringLiteral("1=1");
        for (int i = 1; i < n && s.size() < kTamanhoMaximo; ++i) s += sep + op + QStringLiteral(" 1=1");
        return s;
      }
      case 3: {
        const int a = d_.ConsumeIntegralInRange(0, 60);
        return QStringLiteral("'%1' similar to '%2'").arg(QString(a, QLatin1Char('a')), Padrao());
      }
      default: return Cadeia() + Separador(true) + QStringLiteral("and ") + Condicao(nivel + 1);
    }
  }

  FuzzedDataProvider &d_;
};

}  // namespace

// The database every child opens, made once before the first input (outside its time).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QFile::remove(Arquivo());
  Roda({}, true);
  std::atexit([] { QFile::remove(Arquivo()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  FuzzedDataProvider d(dados, tamanho);
  const QString sql = Escritor(d).Comando();
  if (!LimitesComando::Excede(sql, LimitesComando::TLimites{}).isEmpty()) return 0;
  Roda(sql);
  return 0;
}
