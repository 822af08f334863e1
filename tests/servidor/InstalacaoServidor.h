#pragma once
// An installation whose conexao.dat names the test's own server (host/port:path), with the
// server's SYSDBA password in qelvadi.conf as an installation keeps it, and a database with two
// dealerships and a movement table; and a desktop of it reading that table through a provider.
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/Provider.h"
#include "tests/support/ServidorFirebird.h"

namespace testsupport {

struct InstalacaoServidor {
  ServidorFirebird servidor;
  QString banco = servidor.CriaBanco(QStringLiteral("loja"));
  QTemporaryDir pasta;

  InstalacaoServidor() {
    auto c = servidor.Conecta(banco);
    c->ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Grupo')"));
    c->ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (1, 1, 'Matriz')"));
    c->ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (1, 2, 'Filial')"));
    c->ExecuteDirect(QStringLiteral(
        "create table MOV_TESTE (ID integer not null primary key, EMPRESA integer, REVENDA integer, "
        "DESCRICAO varchar(40), VALOR integer)"));
    Grava(QStringLiteral("veltra.ini"), pasta.path().toUtf8() + "\r\n");
    Grava(QStringLiteral("conexao.dat"),
          "[BANCODADOS]=INTERBASE\r\n[DATABASE]=" + servidor.Endereco(banco).toUtf8() + "\r\n");
    Grava(QStringLiteral("qelvadi.conf"), "[Instalacao]\nSENHA_FIREBIRD_PADRAO=" + servidor.Senha().toUtf8() + "\n");
  }
  void Grava(const QString &nome, const QByteArray &conteudo) const {
    QFile f(pasta.filePath(nome));
    if (f.open(QIODevice::WriteOnly)) f.write(conteudo);
  }
  std::unique_ptr<data::Connection> Conecta() const { return servidor.Conecta(banco); }
  // The installation's query user, a login of the server with SELECT rights only, as the demo
  // makes it, named in qelvadi.conf with the rest of Conf.
  void ComUsuarioDeConsulta(const QByteArray &Conf = {}) {
    auto c = Conecta();
    c->ExecuteDirect(QStringLiteral("create or alter user QELVADI_CONSULTA password 'consulta-7' using plugin Srp"));
    data::RunScriptFile(*c, data::DatabaseDirectory() + "/seed/090_usuario_consulta.sql");
    Grava(QStringLiteral("qelvadi.conf"), "[Instalacao]\nSENHA_FIREBIRD_PADRAO=" + servidor.Senha().toUtf8() +
                                              "\nUSUARIO_CONSULTA=QELVADI_CONSULTA\nSENHA_CONSULTA=consulta-7\n" + Conf);
  }
  // The first column of the first row of a query on a connection of its own; -1 when no row.
  long long Numero(const QString &sql) const {
    auto c = Conecta();
    auto st = c->Prepare(sql);
    st->Execute();
    const long long n = st->Fetch() ? st->GetInt64(0) : -1;
    st->CloseCursor();
    return n;
  }
  long long Valor(int id) const { return Numero(QStringLiteral("select VALOR from MOV_TESTE where ID = %1").arg(id)); }
};

// One desktop: its own connection through the server and a dataset of MOV_TESTE keyed by ID.
struct ClienteServidor {
  ClienteServidor(std::unique_ptr<data::Connection> c, data::UpdateMode modo,
                  const std::function<void(data::ClientDataSet &)> &AntesDeAbrir = {})
      : conexao(std::move(c)), provedor(conexao.get(), QStringLiteral("dspMov")) {
    provedor.Mode = modo;
    cds.SetProvider(&provedor);
    cds.SetCommandText(QStringLiteral("select ID, DESCRICAO, VALOR from MOV_TESTE order by ID"));
    if (AntesDeAbrir) AntesDeAbrir(cds);
    cds.Open();
    cds.FieldByName(QStringLiteral("ID")).ProviderFlags |= data::InKey;
  }
  // Changes VALOR of record ID and posts it.
  void Altera(int id, int valor) {
    if (!cds.Locate(QStringLiteral("ID"), id)) throw data::DataError(QStringLiteral("ID %1 ausente").arg(id));
    cds.Edit();
    cds.FieldByName(QStringLiteral("VALOR")).SetAsInteger(valor);
    cds.Post();
  }
  int ValorNoCds(int id) {
    return cds.Locate(QStringLiteral("ID"), id) ? cds.FieldByName(QStringLiteral("VALOR")).AsInteger() : -1;
  }
  std::unique_ptr<data::Connection> conexao;
  data::Provider provedor;
  data::ClientDataSet cds{QStringLiteral("cdsMov")};
};

}  // namespace testsupport
