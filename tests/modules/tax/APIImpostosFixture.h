/*
 * Prepares a database test that can work out taxes against a local web server. SetUp adds the
 * login, folders, a user row, the general module and the tax rules on top of the base fixture;
 * TearDown takes back what was set outside the fixture object before the base closes. Requests
 * reach the handler held by api, which answers the token route itself and passes tax posts to the
 * function the test stores.
 */
#pragma once
// The general functions pair with the general module and the installed tax rules, the tax web API
// on a loopback server (its token route answered, "/api/fiscal/tributacao" by Tributacao), the
// executable's and the dealership's file folders in a temporary folder, and scripted dialogs.

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "common/zynutils/QDUtils01.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/general/udmGeral.h"
#include "modules/RegrasFiscaisInstaladas.h"
#include "modules/tax/RegrasFiscais.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/siblings/QDUtils01.h"
#include "platform/siblings/VODidad01.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

class APIImpostos : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ASSERT_TRUE(pasta.isValid());
    siblings::SetQDUtils01CipherSecret("segredo-de-teste");
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()));
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    apl.SetDirArquivos(pasta.filePath(QStringLiteral("arquivos")));
    Configuracao::DefineDiretorioExecutavel(pasta.path());
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (7, 'ANA', '%1')")
                .arg(ZynUtils::Cript(QStringLiteral("senha"))));
    QDir().mkpath(apl.DirArquivos());
    geral = std::make_unique<TdmGeral>();
    RegrasFiscais::Instala();
  }
  void TearDown() override {
    RegrasImpostos::Instala(nullptr);
    siblings::SetVODidad01(nullptr);
    geral.reset();
    Configuracao::DefineDiretorioExecutavel({});
    siblings::SetQDUtils01CipherSecret({});
    FuncoesBanco::TearDown();
  }

  // Read at each request, so a test may set it after the server is up; while it is empty the tax
  // route answers 404. Declared before api, it outlives the server whose handler reads it.
  std::function<ServidorHTTPLocal::Resposta(const ServidorHTTPLocal::Pedido &)> Tributacao;
  ServidorHTTPSLocal api{[this](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/token") {
      r.corpo = R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})";
    } else if (p.metodo == "POST" && p.caminho == "/api/fiscal/tributacao" && Tributacao) {
      r = Tributacao(p);
    } else {
      r.status = 404;
    }
    return r;
  }};
  QTemporaryDir pasta;
  std::unique_ptr<TdmGeral> geral;
  dialogs::ScriptedDialogs roteiro;
  // Declared after roteiro, so it is destroyed before the dialogs it refers to.
  dialogs::ScopedDialogs usa{roteiro};
};
