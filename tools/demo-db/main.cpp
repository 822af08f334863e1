// demo-db DIR: makes an installation for trying the tool out: DIR/demo.fdb built from db/ with the
// demo data, DIR/veltra.ini naming DIR as the server folder, and DIR/conexao.dat for the embedded
// database. An existing demo.fdb is kept (delete it to start over).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "platform/data/DatabaseScripts.h"

namespace {
bool Grava(const QString &nome, const QByteArray &conteudo) {
  QFile f(nome);
  return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size();
}
}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  if (app.arguments().size() != 2) {
    std::fprintf(stderr, "uso: demo-db PASTA\n");
    return 2;
  }
  const QString pasta = QDir(app.arguments().at(1)).absolutePath();
  QDir().mkpath(pasta);
  const QString banco = pasta + QStringLiteral("/demo.fdb");
  try {
    if (!QFile::exists(banco)) {
      data::CreateDatabaseOptions opcoes;
      opcoes.seed = true;
      data::CreateDatabaseFromScripts(banco, opcoes).reset();
      std::printf("Banco de demonstração criado: %s\n", qPrintable(banco));
    } else {
      std::printf("Banco de demonstração mantido: %s\n", qPrintable(banco));
    }
  } catch (const std::exception &e) {
    QFile::remove(banco);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!Grava(pasta + QStringLiteral("/veltra.ini"), pasta.toUtf8() + "\r\n") ||
      !Grava(pasta + QStringLiteral("/conexao.dat"),
             "// Banco de demonstra\xe7\xe3o (Firebird embutido)\r\n[BANCODADOS]=INTERBASE\r\n[DATABASE]=" +
                 banco.toLocal8Bit() + "\r\n")) {
    std::fprintf(stderr, "Não foi possível gravar veltra.ini/conexao.dat em %s\n", qPrintable(pasta));
    return 1;
  }
  return 0;
}
