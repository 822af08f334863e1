#pragma once
// An installation whose conexao.dat names the test's own server (host/port:path), with the
// server's SYSDBA password in qelvadi.conf as an installation keeps it, and a database with two
// dealerships and a movement table.
#include <QFile>
#include <QTemporaryDir>
#include <memory>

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
};

}  // namespace testsupport
