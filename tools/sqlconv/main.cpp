// sqlconv: shows what the rewriter makes of a statement. Reads the statement (UTF-8) from
// standard input, exactly as given, and writes the rewritten text to standard output with
// nothing added, so that scripts and tests can compare bytes.

#include "common/rewriter/ConverteSQL.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Options are parsed and the dealership code checked before standard input is touched; the whole
// input is then converted in one call and written out. Messages go to standard error, so standard
// output carries only the statement. The exit code is 2 for a bad dealership code, 1 when a stream
// fails.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sqlconv"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Lê um comando SQL da entrada padrão e escreve o comando que o conversor gera para o banco."));
  parser.addHelpOption();
  const QCommandLineOption kind(QStringList{QStringLiteral("k"), QStringLiteral("kind")},
                                QStringLiteral("Tipo de banco (ORACLE, SQLSERVER, INTERBASE, DB2)."),
                                QStringLiteral("banco"), QStringLiteral("SQLSERVER"));
  const QCommandLineOption revenda(QStringList{QStringLiteral("r"), QStringLiteral("revenda")},
                                   QStringLiteral("Código da revenda."), QStringLiteral("codigo"),
                                   QStringLiteral("1"));
  const QCommandLineOption comParametros(QStringList{QStringLiteral("p"), QStringLiteral("com-parametros")},
                                         QStringLiteral("O comando tem parâmetros \":\" a tratar."));
  const QCommandLineOption variant(QStringLiteral("variant"),
                                   QStringLiteral("Usa as regras do componente de seleção de registros."));
  parser.addOptions({kind, revenda, comParametros, variant});
  // Ends the program itself on --help or an unknown option, so the code below sees only options
  // declared above.
  parser.process(app);

  // Text such as "1a", an empty value or a number beyond int leaves ok false; "-3" passes, as only
  // the form is checked.
  bool ok = false;
  const int codigoRevenda = parser.value(revenda).toInt(&ok);
  if (!ok) {
    std::fprintf(stderr, "sqlconv: revenda inválida: %s\n", qPrintable(parser.value(revenda)));
    return 2;
  }

  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) {
    std::fprintf(stderr, "sqlconv: não consegui ler a entrada padrão\n");
    return 1;
  }
  const QString sql = QString::fromUtf8(in.readAll());
  const ZynUtils::TOpcoesConversaoSQL opcoes =
      parser.isSet(variant) ? ZynUtils::OpcoesSelecaoRegistro : ZynUtils::TOpcoesConversaoSQL{};
  // The database kind goes through as typed, with no check here against the four names in the
  // help.
  const QByteArray out =
      ZynUtils::ConverteSQLBancoDados(sql, parser.value(kind), codigoRevenda, parser.isSet(comParametros), opcoes)
          .toUtf8();
  // The explicit length keeps an embedded NUL from cutting the output. The flush makes an error in
  // writing buffered bytes reach the exit code.
  std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
