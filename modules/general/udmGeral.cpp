#include "modules/general/udmGeral.h"

#include "common/UVariaveis.h"
#include "common/ZynUtils.h"
#include "common/callback/MessageCallback.h"
#include "core/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"

namespace {

TdmConexao &Conexao() {
  if (!udmConexao::dmConexao) throw data::DataError(QStringLiteral("Módulo de conexão não criado"));
  return *udmConexao::dmConexao;
}

TAplicacao &Contexto() {
  if (!Aplicacao) throw data::DataError(QStringLiteral("Contexto da aplicação não criado"));
  return *Aplicacao;
}

// Preferred and fallback driver of each database kind; other kinds keep theirs.
QString Driver(const QString &BancoDados, bool Alternativo) {
  if (BancoDados == u"ORACLE") return Alternativo ? QStringLiteral("dbxora30.dll") : QStringLiteral("dbexpoda40.dll");
  if (BancoDados == u"INTERBASE") return Alternativo ? QStringLiteral("dbxint30.dll") : QStringLiteral("dbexpida40.dll");
  if (BancoDados == u"SQLSERVER") return Alternativo ? QStringLiteral("dbxmss30.dll") : QStringLiteral("dbexpsda40.dll");
  return {};
}

}  // namespace

// --- server ---------------------------------------------------------------------------------

TdmGeralServer::TdmGeralServer(QObject *Owner)
    : TModuloServidor(Owner, TOpcoesModuloServidor{.SegundoSelect = true, .CacheComandos = true}),
      sdsAux(CriaSQLDataSet(QStringLiteral("sdsAux"))),
      dspAux(CriaProvider(QStringLiteral("dspAux"), sdsAux)),
      sdsDBVersao(CriaSQLDataSet(QStringLiteral("sdsDBVersao"), QStringLiteral("select * from GER_DBVERSAO"))),
      dspDBVersao(CriaProvider(QStringLiteral("dspDBVersao"), sdsDBVersao, false)) {
  udmGeral::dmGeralServer = this;
}

TdmGeralServer::~TdmGeralServer() {
  DSServerModuleDestroy();
  if (udmGeral::dmGeralServer == this) udmGeral::dmGeralServer = nullptr;
}

bool TdmGeralServer::CriadmServer(QString &pVersaoDll) {
  // The sibling libraries have no counterpart here that could refuse the database version.
  pVersaoDll.clear();
  inicializado_ = true;
  return true;
}

void TdmGeralServer::DSServerModuleDestroy() { inicializado_ = false; }

// --- client ---------------------------------------------------------------------------------

TdmGeral::TdmGeral(QObject *Owner)
    : TModuloCliente(Owner, /*IgnoraCaixa=*/true),
      cdsAux(CriaClientDataSet(QStringLiteral("cdsAux"))),
      cdsDBVersao(CriaClientDataSet(QStringLiteral("cdsDBVersao"))) {
  udmGeral::dmGeral = this;
  SetaConexao();
  iPvUsuarioAnt = -1;
}

TdmGeral::~TdmGeral() {
  LiberaComponentes();
  if (udmGeral::dmGeral == this) udmGeral::dmGeral = nullptr;
}

void TdmGeral::SetaConexao() {
  TdmGeralServer &s = InstalaServidor(std::make_unique<TdmGeralServer>(), Conexao().SQLConnection);
  QString versao;
  if (!s.CriadmServer(versao)) {
    ZynUtils::MensagemDialogo(QStringLiteral("Versão da DLL VODidad01.dll ") + versao +
                                  QStringLiteral(" incompatível com banco versão ") + Contexto().VersaoBD(),
                              dialogs::Kind::Error, dialogs::Button::Ok);
    throw dialogs::SilentAbort();
  }
  bPbNaoMostraTela = false;
}

TdmGeralServer &TdmGeral::Servidor() const {
  auto *s = static_cast<TdmGeralServer *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Módulo servidor geral não criado"));
  return *s;
}

void TdmGeral::AbreConexao() {
  TdmConexao &con = Conexao();
  con.AtribuiConexao();
  con.Conecta();
  cdsDBVersao.Close();
  cdsDBVersao.Open();
  ZynUtils::TMessageCallback::CreateCallback();
}

bool TdmGeral::ConexaoOK() {
  TAplicacao &apl = Contexto();
  const QString banco = apl.BancoDados();
  auto &variaveis = UVariaveis::Variaveis();
  try {
    if (const QString d = Driver(banco, false); !d.isEmpty()) apl.SetDriverBanco(d);
    AbreConexao();
    TdmConexao &con = Conexao();
    if (banco == u"SQLSERVER") {
      con.ExecutaDML(QStringLiteral("SET LANGUAGE 'Brazilian'"));
      const QString versao = con.ExecutaSQLString(QStringLiteral("select SERVERPROPERTY('productversion') VERSAO"));
      if (versao.contains(u'.')) apl.SetVersaoSQLServer(versao.left(versao.indexOf(u'.')).toInt());
    } else if (banco == u"ORACLE") {
      const double versao = con.ExecutaSQLFloat(QStringLiteral("select substr(VERSION,1,2) VERSAO from v$instance"));
      if (versao > 0.005) apl.SetVersaoOracle(versao);
    }
    variaveis.Tecnologia.clear();
    variaveis.BancoDados = banco;
    return true;
  } catch (...) {
  }
  try {
    if (const QString d = Driver(banco, true); !d.isEmpty()) apl.SetDriverBanco(d);
    AbreConexao();
    variaveis.Tecnologia.clear();
    variaveis.BancoDados = banco;
    return true;
  } catch (...) {
  }
  if (!bPbNaoMostraTela)
    dialogs::current().error(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados."));
  return false;
}

QString TdmGeral::SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                    const QString &PCampoRevenda, int Opcao) {
  return ZynUtils::MontaSQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao);
}
