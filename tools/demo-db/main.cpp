// demo-db DIR [EXAMPLES] [--servidor HOST/PORT:PATH]: makes an installation for trying the tool
// out: DIR/veltra.ini naming DIR as the server folder, DIR/qelvadi.conf with a cipher secret of its
// own and the read-only query user that the demo database grants, the demo database built from
// db/ with the demo data, and DIR/conexao.dat naming it. The database is the embedded DIR/demo.fdb,
// unless --servidor names one on a Firebird server, or DIR/conexao.dat already names one there
// (it is then kept as it is); a server's database is made through the server when it is not there
// yet, as SYSDBA with the installation's SENHA_FIREBIRD_PADRAO. An existing database and
// qelvadi.conf are kept (delete them to start over). On every run the dealerships' file folder
// (DIR_ARQUIVOS) is set to EXAMPLES, by default the checkout's examples/, so the main form's open
// dialog starts on the example query files, and the tool's own user (0, no login) gets the rights
// the main form's grid asks for.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <cstdio>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/udmConexao.h"
#include "core/configuracao/ArquivosConfiguracao.h"
#include "core/configuracao/Instalacao.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/FirebirdConnection.h"

namespace {

const QString kUsuarioConsulta = QStringLiteral("QELVADI_CONSULTA");
// The rights the main form and its result grid check: 339 the grid's exports, 340 its printing.
constexpr int kFuncoesDoFormulario[] = {339, 340};

bool Grava(const QString &nome, const QByteArray &conteudo) {
  QFile f(nome);
  return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size();
}

QByteArray Aleatorio() {
  QByteArray b(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
  return b.toHex();
}

// The database that DIR/conexao.dat names, read as the program reads it.
QString BancoDaConexao(const QString &pasta) {
  QByteArray conteudo;
  if (Configuracao::LeArquivo(pasta + QStringLiteral("/conexao.dat"), conteudo) != Configuracao::TLeitura::Lido)
    return {};
  UAplicacao::TAplicacao a;
  Configuracao::LeConexaoDat(a, conteudo);
  return a.DataBase();
}

// On a server the query user is a login of the server's own: the demo gives it a password of its
// own once and keeps it in qelvadi.conf, as an installation does.
void PreparaUsuarioConsulta(data::Connection &conexao, const QString &conf) {
  if (Configuracao::ValorInstalacao(QStringLiteral("USUARIO_CONSULTA"), {}).compare(kUsuarioConsulta, Qt::CaseInsensitive) != 0 ||
      !Configuracao::ValorInstalacao(QStringLiteral("SENHA_CONSULTA"), {}).isEmpty())
    return;
  data::Param senha;
  senha.SetAsString(QString::fromLatin1(Aleatorio()));
  conexao.ExecuteDirect(QStringLiteral("create or alter user %1 password %2 using plugin Srp")
                            .arg(kUsuarioConsulta, UModuloDados::LiteralSQL(senha)));
  QSettings s(conf, QSettings::IniFormat);
  s.setValue(QStringLiteral("Instalacao/SENHA_CONSULTA"), senha.AsString());
  s.sync();
  if (s.status() != QSettings::NoError) throw data::DataError(QStringLiteral("Não foi possível gravar %1").arg(conf));
  std::printf("Usuário de consulta %s com senha própria no servidor\n", qPrintable(kUsuarioConsulta));
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  QString servidor;
  if (const qsizetype i = args.indexOf(QStringLiteral("--servidor")); i > 0) {
    servidor = i + 1 < args.size() ? args.at(i + 1) : QString();
    args.remove(i, std::min<qsizetype>(2, args.size() - i));
    // conexao.dat keeps 100 characters of the name: a longer one would reach another database.
    if (!data::IsServerDatabase(servidor) || servidor.size() > 100) {
      std::fprintf(stderr, "--servidor: informe o banco no servidor como HOST/PORTA:CAMINHO, até 100 caracteres\n");
      return 2;
    }
  }
  if (args.size() != 2 && args.size() != 3) {
    std::fprintf(stderr, "uso: demo-db PASTA [PASTA_EXEMPLOS] [--servidor HOST/PORTA:CAMINHO]\n");
    return 2;
  }
  const QString exemplos =
      QDir(args.size() == 3 ? args.at(2) : QStringLiteral(QELVADI_EXEMPLOS)).absolutePath();
  const QString pasta = QDir(args.at(1)).absolutePath();
  QDir().mkpath(pasta);
  Configuracao::DefineDiretorioExecutavel(pasta);

  // The secret is made once: passwords stored under it would not decipher under another.
  const QString conf = pasta + QStringLiteral("/qelvadi.conf");
  if (!QFile::exists(conf)) {
    if (!Grava(conf, "[Instalacao]\nCHAVE_CRIPTOGRAFIA=" + Aleatorio() + "\nUSUARIO_CONSULTA=" + kUsuarioConsulta.toLatin1() + "\n")) {
      std::fprintf(stderr, "Não foi possível gravar qelvadi.conf em %s\n", qPrintable(pasta));
      return 1;
    }
    QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  const bool conexaoMantida = servidor.isEmpty() && data::IsServerDatabase(BancoDaConexao(pasta));
  if (conexaoMantida) servidor = BancoDaConexao(pasta);
  data::ConnectionParams params;
  params.database = servidor.isEmpty() ? pasta + QStringLiteral("/demo.fdb") : servidor;
  if (!servidor.isEmpty()) params.password = TdmConexao::SenhaFirebirdPadraoInstalacao();
  bool novo = false;
  try {
    std::unique_ptr<data::Connection> conexao;
    if (servidor.isEmpty() && !QFile::exists(params.database)) {
      novo = true;
    } else {
      conexao = data::CreateConnection(params);
      try {
        conexao->Open();
      } catch (const data::DatabaseError &e) {
        if (servidor.isEmpty() || !data::IsFileError(e)) throw;
        novo = true;
      }
    }
    if (novo) {
      data::CreateDatabaseOptions opcoes;
      opcoes.seed = true;
      opcoes.password = params.password;
      conexao = data::CreateDatabaseFromScripts(params.database, opcoes);
      std::printf("Banco de demonstração criado: %s\n", qPrintable(params.database));
    } else {
      std::printf("Banco de demonstração mantido: %s\n", qPrintable(params.database));
    }
    auto st = conexao->Prepare(QStringLiteral("update GER_REVENDA set DIR_ARQUIVOS = :DIR"));
    st->SetParam(QStringLiteral("DIR"), exemplos);
    st->Execute();
    // The tool runs without a login, as user 0: the demo lets that user do what the main form's
    // grid panel offers (export to a spreadsheet, print), also in a database an earlier run made.
    for (const int funcao : kFuncoesDoFormulario) {
      auto direito = conexao->Prepare(QStringLiteral(
          "update or insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (0, :FUNCAO) matching (USUARIO, FUNCAO)"));
      direito->SetParam(QStringLiteral("FUNCAO"), funcao);
      direito->Execute();
    }
    if (!servidor.isEmpty()) PreparaUsuarioConsulta(*conexao, conf);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", qPrintable(data::ErrorText(e)));
    // A database half built is not kept for the next run to take as made.
    if (novo) {
      try {
        data::FirebirdConnection(params).DropDatabase();
      } catch (const std::exception &) {
        QFile::remove(params.database);  // never reached the point of opening
      }
    }
    return 1;
  }
  const QByteArray conexaoDat = QByteArrayLiteral("// Banco de demonstra\xe7\xe3o (") +
                                (servidor.isEmpty() ? "Firebird embutido" : "servidor Firebird") +
                                ")\r\n[BANCODADOS]=INTERBASE\r\n[DATABASE]=" + params.database.toLocal8Bit() + "\r\n";
  if (!Grava(pasta + QStringLiteral("/veltra.ini"), pasta.toUtf8() + "\r\n") ||
      (!conexaoMantida && !Grava(pasta + QStringLiteral("/conexao.dat"), conexaoDat))) {
    std::fprintf(stderr, "Não foi possível gravar veltra.ini/conexao.dat em %s\n", qPrintable(pasta));
    return 1;
  }
  return 0;
}
