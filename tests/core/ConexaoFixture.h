#pragma once
// A connection module opened on a fresh embedded Firebird database, with an application context
// for company 1, dealership 2, user 7. Helpers read the database through a second connection, so
// what they see is what was committed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/udmConexao.h"
#include "platform/siblings/QDUtils01.h"
#include "tests/support/TestDatabase.h"

class ConexaoBanco : public ::testing::Test {
 protected:
  void SetUp() override {
    Aplicacao = &apl;
    apl.SetBancoDados(QStringLiteral("INTERBASE"));
    apl.SetDataBase(db.Path());
    apl.SetUsuario(7);
    apl.SetEmpresa(1);
    apl.SetRevenda(2);
    dm.AtribuiConexao();
    dm.Conecta();
  }
  void TearDown() override { Aplicacao = nullptr; }

  // First column of the first row, through another connection (committed data only).
  QVariant Le(const QString &sql) {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(sql);
    st->Execute();
    QVariant v = st->Fetch() ? st->GetValue(0) : QVariant();
    st->CloseCursor();
    return v;
  }
  void Executa(const QString &sql) {
    auto outra = db.OpenAnother();
    outra->ExecuteDirect(sql);
  }
  // First column of every row, as text (committed data only).
  QStringList PrimeiraColuna(const QString &sql) {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(sql);
    st->Execute();
    QStringList r;
    while (st->Fetch()) r << st->GetValue(0).toString();
    st->CloseCursor();
    return r;
  }

  // The unit context of this connection module and application context (no callback, statements
  // as written).
  TContextoUnidade Unidade() { return {&dm.SQLConnection, &dm, &apl}; }

  testsupport::TestDatabase db;
  TAplicacao apl;
  TdmConexao dm;
};

// ConexaoBanco with the logged user's row: user 7, login "ANA", the password SenhaUsuario stored
// enciphered under a cipher secret set for the test only.
class ConexaoComUsuario : public ConexaoBanco {
 protected:
  explicit ConexaoComUsuario(QString Senha = QStringLiteral("senha")) : SenhaUsuario(std::move(Senha)) {}
  void SetUp() override {
    ConexaoBanco::SetUp();
    siblings::SetQDUtils01CipherSecret("segredo-de-teste");
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (7, 'ANA', '%1')")
                .arg(ZynUtils::Cript(SenhaUsuario)));
  }
  void TearDown() override {
    siblings::SetQDUtils01CipherSecret({});
    ConexaoBanco::TearDown();
  }
  const QString SenhaUsuario;
};

// Runs Acao on the next modal dialog that opens (offscreen), as a user would answer it.
inline void AoAbrirDialogo(std::function<void(QWidget *)> Acao) {
  auto tentativa = std::make_shared<std::function<void()>>();
  *tentativa = [Acao, tentativa] {
    if (QWidget *w = QApplication::activeModalWidget()) {
      Acao(w);
      return;
    }
    QTimer::singleShot(10, *tentativa);
  };
  QTimer::singleShot(0, *tentativa);
}
