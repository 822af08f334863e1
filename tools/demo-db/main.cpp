// demo-db DIR [EXAMPLES]: makes an installation for trying the tool out: DIR/demo.fdb built from db/
// with the demo data, DIR/veltra.ini naming DIR as the server folder, DIR/conexao.dat for the
// embedded database, and DIR/qelvadi.conf with a cipher secret of its own and the read-only query
// user that the demo database grants. An existing demo.fdb and qelvadi.conf are kept (delete them
// to start over). On every run the dealerships' file folder (DIR_ARQUIVOS) is set to EXAMPLES, by
// default the checkout's examples/, so the main form's open dialog starts on the example query files.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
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
  const QStringList args = app.arguments();
  if (args.size() != 2 && args.size() != 3) {
    std::fprintf(stderr, "uso: demo-db PASTA [PASTA_EXEMPLOS]\n");
    return 2;
  }
  const QString exemplos =
      QDir(args.size() == 3 ? args.at(2) : QStringLiteral(QELVADI_EXEMPLOS)).absolutePath();
  const QString pasta = QDir(args.at(1)).absolutePath();
  QDir().mkpath(pasta);
  const QString banco = pasta + QStringLiteral("/demo.fdb");
  const bool novo = !QFile::exists(banco);
  try {
    std::unique_ptr<data::Connection> conexao;
    if (novo) {
      data::CreateDatabaseOptions opcoes;
      opcoes.seed = true;
      conexao = data::CreateDatabaseFromScripts(banco, opcoes);
      std::printf("Banco de demonstração criado: %s\n", qPrintable(banco));
    } else {
      data::ConnectionParams p;
      p.database = banco;
      conexao = data::CreateConnection(p);
      conexao->Open();
      std::printf("Banco de demonstração mantido: %s\n", qPrintable(banco));
    }
    auto st = conexao->Prepare(QStringLiteral("update GER_REVENDA set DIR_ARQUIVOS = :DIR"));
    st->SetParam(QStringLiteral("DIR"), exemplos);
    st->Execute();
  } catch (const std::exception &e) {
    if (novo) QFile::remove(banco);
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
  // The secret is made once: passwords stored under it would not decipher under another.
  const QString conf = pasta + QStringLiteral("/qelvadi.conf");
  if (!QFile::exists(conf)) {
    QByteArray segredo(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(segredo.data()), segredo.size() / 4);
    if (!Grava(conf, "[Instalacao]\nCHAVE_CRIPTOGRAFIA=" + segredo.toHex() + "\nUSUARIO_CONSULTA=QELVADI_CONSULTA\n")) {
      std::fprintf(stderr, "Não foi possível gravar qelvadi.conf em %s\n", qPrintable(pasta));
      return 1;
    }
    QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  return 0;
}
