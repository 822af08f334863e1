/*
 * Does three kinds of work for parts held under two taxations: it posts JSON to the web API, hands
 * balance changes to SaldosDuasTributacoes on the object's own context, and opens the front end's
 * query screen in a browser. Each posting method goes through Posta into ExecutaRequisicao, which
 * resets FResponse and Error, sends, logs, and leaves the outcome in those two fields. Failures
 * caught there become a text instead of an exception, so a caller has to look at the returned text
 * to tell them apart. Both fields describe the latest request only, and the balance methods touch
 * neither.
 */
#include "modules/tax/twotax/Bitributacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include "common/http/RequisicaoHTTP.h"
#include "common/zynutils/Segredos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/configuracao/Instalacao.h"
#include "modules/stock/parts/SaldosDuasTributacoes.h"
#include "modules/tax/ClienteWeb.h"
#include "modules/tax/twotax/LogBitributacao.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/Exceptions.h"

namespace {

// Operation names are appended directly, so the trailing slash has to stay: "ExcluiNotaEntrada"
// becomes /Pecas/PecPecaDuasTributacoes/ExcluiNotaEntrada.
const QString kRotas = QStringLiteral("/Pecas/PecPecaDuasTributacoes/");

}  // namespace

// The operation name is the last segment of the route, and ExecutaRequisicao also searches the
// route for ReprocessaNotasPendentes to decide how the answer is read.
QString TBitributacaoMetodos::Posta(const QString &Operacao, const QString &PJSONEnvio) {
  ExecutaRequisicao(kRotas + Operacao, QStringLiteral("POST"), PJSONEnvio);
  return FResponse;
}

// The route says ExcluiNotaEntrada, not the method's name; the other posting methods use one name
// for both.
QString TBitributacaoMetodos::ExclusaoNotaEntrada(const QString &PJSONEnvio) {
  return Posta(QStringLiteral("ExcluiNotaEntrada"), PJSONEnvio);
}
QString TBitributacaoMetodos::GravaNotaPecPecaDuasTributacoes(const QString &PJSONEnvio) {
  return Posta(QStringLiteral("GravaNotaPecPecaDuasTributacoes"), PJSONEnvio);
}
QString TBitributacaoMetodos::PermiteCancelarExcluirNotaPecPecaDuasTributacoes(const QString &PJSONEnvio) {
  return Posta(QStringLiteral("PermiteCancelarExcluirNotaPecPecaDuasTributacoes"), PJSONEnvio);
}
QString TBitributacaoMetodos::CancelaNotaPecPecaDuasTributacoes(const QString &PJSONEnvio) {
  return Posta(QStringLiteral("CancelaNotaPecPecaDuasTributacoes"), PJSONEnvio);
}
// This answer is judged by a text search and not read as a TRetornoBitributacao, so whatever the
// API answered comes back unchanged.
QString TBitributacaoMetodos::ReprocessaNotasPendentes(const QString &PJSONEnvio) {
  return Posta(QStringLiteral("ReprocessaNotasPendentes"), PJSONEnvio);
}
// The route carries this exact spelling, so changing the literal changes the address that is
// called.
QString TBitributacaoMetodos::SelecionaNotaBiTributacoesPendetes(const QString &PJSONEnvio) {
  return Posta(QStringLiteral("SelecionaNotaBiTributacoesPendetes"), PJSONEnvio);
}
// Sends nothing, so FResponse and Error keep the outcome of the request before it.
QString TBitributacaoMetodos::ChamaGravaOSOfiPecaDuasTributacoes(const QString &) { return {}; }

// Empresa to Contador identify the entry invoice, and ItemEstoque with OrdemItemNf its line;
// PostagensDuasTributacoes takes the invoice key and the order from the batch row, not from the
// document that uses the part.
void TBitributacaoMetodos::SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                                   const QString &SerieNotaFiscal,
                                                                   const QString &TipoTransacao, int Contador,
                                                                   int ItemEstoque, int OrdemItemNf,
                                                                   double quantidade) {
  SaldosDuasTributacoes::SubtraiQuantidadePecPecaDuasTributacoes(ctx_, Empresa, Revenda, NumeroNotaFiscal,
                                                                 SerieNotaFiscal, TipoTransacao, Contador, ItemEstoque,
                                                                 OrdemItemNf, quantidade);
}
void TBitributacaoMetodos::SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                                const QString &SerieNotaFiscal,
                                                                const QString &TipoTransacao, int Contador,
                                                                int ItemEstoque, int OrdemItemNf, double quantidade) {
  SaldosDuasTributacoes::SomaQuantidadePecPecaDuasTributacoes(ctx_, Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal,
                                                              TipoTransacao, Contador, ItemEstoque, OrdemItemNf,
                                                              quantidade);
}
bool TBitributacaoMetodos::ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                          int NroLancamento) {
  return SaldosDuasTributacoes::ExclusaoItemOS(ctx_, Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
}
bool TBitributacaoMetodos::DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                                         double Quantidade) {
  return SaldosDuasTributacoes::DevolveItemOS(ctx_, Empresa, Revenda, Contato, NroSolicitacao, NroLancamento,
                                              Quantidade);
}
bool TBitributacaoMetodos::Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato,
                                                                int NroOrcamento, int NroSolicitacao,
                                                                int NroLancamento, int ItemEstoque,
                                                                const QString &TipoOperacao) {
  return SaldosDuasTributacoes::Orcamento_OperacoesNaPecPecaDuasTrib(
      ctx_, Empresa, Revenda, Contato, NroOrcamento, NroSolicitacao, NroLancamento, ItemEstoque, TipoOperacao);
}

// Ends in one of three ways: an accepted answer goes to FResponse as it came, an HTTP error status
// fills both Error and FResponse, and other failures go to FalhaSemResposta.
void TBitributacaoMetodos::ExecutaRequisicao(const QString &PRota, const QString &PTipo, const QString &PCorpo) {
  FResponse.clear();
  // Replaced together with FResponse before the try, so no path can leave the previous request's
  // error behind.
  Error = std::make_unique<TBitributacaoError>();
  // What the error file will show as sent: the route for a GET, the body for the rest.
  const QString enviado = PTipo == u"GET" ? PRota : PCorpo;
  try {
    TAplicacao &apl = ctx_.Contexto();
    const QString base = apl.URL_API_QUOR().isEmpty() ? apl.APIQuorDMS() : apl.URL_API_QUOR();
    // Thrown inside the try, so a bad method also ends as an error text and a warning, not as an
    // exception to the caller.
    if (PTipo != u"GET" && PTipo != u"POST") throw runtime::Exception(QStringLiteral("Invalid Method"));
    // Without URL_API_QUOR the request goes to APIQuorDMS and always authenticates; with it,
    // AutenticaQuorDMS decides.
    const bool autentica = apl.URL_API_QUOR().isEmpty() || apl.AutenticaQuorDMS();
    const QString resposta = ClienteWeb::RequisicaoJSON(base + PRota, PTipo, PCorpo, true, autentica);
    // The search needs the exact compact text of an array whose first record opens with Codigo 0.
    // The result only picks the log label; FResponse gets the answer either way.
    if (PRota.contains(u"ReprocessaNotasPendentes")) {
      Bitributacao::GravaLog(resposta.contains(QStringLiteral("[{\"Codigo\":0,"))
                                 ? QStringLiteral("ReprocessaNotasPendentes Retorno OK ")
                                 : QStringLiteral("ReprocessaNotasPendentes Retorno não OK "),
                             resposta);
    } else {
      // The other operations must answer one readable record. The throw comes before FResponse is
      // assigned, so an unreadable answer is treated like no answer.
      TRetornoBitributacao retorno;
      QString erro;
      if (!retorno.FromJson(resposta, &erro))
        throw runtime::Exception(QStringLiteral("Retorno inválido da API: %1").arg(erro));
      // A record with a nonzero Codigo is only logged as an error: it is still returned and Error
      // stays fresh, so the caller has to read Codigo itself.
      if (retorno.Codigo == 0) Bitributacao::GravaLog(QStringLiteral("Retorno OK "), retorno.Mensagem);
      else Bitributacao::GravaLog(QStringLiteral("Retorno com Erro : "), resposta);
    }
    FResponse = resposta;
  } catch (const ZynUtils::EErroHTTP &e) {
    if (e.Status() == 0) {  // no answer at all: a transport failure
      FalhaSemResposta(enviado, QString::fromUtf8(e.what()));
      return;
    }
    Error->error.code = QString::number(e.Status());
    const QString corpo = QString::fromUtf8(e.Corpo());
    // An error status may come without a body; the exception's own text then takes its place, so
    // the error file and the answer still say something.
    const QString texto = corpo.isEmpty() ? QString::fromUtf8(e.what()) : ClienteWeb::TrataRetornoQuorDMS(corpo);
    Error->error._message = texto;
    GravaArquivoErroBitributacao(enviado, texto);
    // Code and text are joined without a separator: status 404 with the text "abc" gives "Código
    // Erro:404abc}". ChamaGravaNotaPecPecaDuasTributacoes recognises a failure by this prefix.
    FResponse = QStringLiteral("Código Erro:") + Error->error.code + texto + u'}';
    Bitributacao::GravaLog(QStringLiteral("Erro do retorno do Envio JSON Exception 1:"), FResponse);
  } catch (const std::exception &e) {
    FalhaSemResposta(enviado, QString::fromUtf8(e.what()));
  }
}

// Sets the message but no code, since there is no HTTP status to report. The file and the log
// entry are written before the user is warned.
void TBitributacaoMetodos::FalhaSemResposta(const QString &Enviado, const QString &Mensagem) {
  Error->error._message = Mensagem;
  GravaArquivoErroBitributacao(Enviado, Mensagem);
  FResponse = QStringLiteral("Código Erro:") + Mensagem + u'}';
  Bitributacao::GravaLog(QStringLiteral("Erro do retorno do Envio JSON Exception 2:"), FResponse);
  dialogs::Current().Warning(
      QStringLiteral("Informação da BITRIBUTAÇÃO não foi gravada\r\nPossível causa - acesso ao QUOR DMS WEB"));
}

void TBitributacaoMetodos::GravaArquivoErroBitributacao(const QString &Envio, const QString &Erro) {
  const QString pasta = Bitributacao::PastaErros();
  QDir().mkpath(pasta);
  // The GUID keeps two failures of the same second in separate files, and NewOnly below refuses to
  // overwrite an existing one.
  const QString nome = QStringLiteral("Bitributacao-") + GeraNomeGuid() + u'-' +
                       QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmmss")) +
                       QStringLiteral(".txt");
  QFile f(QDir(pasta).filePath(nome));
  // An error file that cannot be written must not hide the failure it reports.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
  // A record of an exchange with the web API: no credential goes in whole.
  f.write(ZynUtils::CortaSegredos(QStringLiteral("Envio: ") + Envio + QStringLiteral("\r\nErro: ") + Erro +
                                  QStringLiteral("\r\n"))
              .toUtf8());
}

QString TBitributacaoMetodos::GeraNomeGuid() {
  const QUuid g = QUuid::createUuid();
  return g.isNull() ? QString() : g.toString(QUuid::WithoutBraces).toUpper();
}

void TBitributacaoMetodos::AbreTelaExternaConsultaMovimentoBiTributacao(
    const TFiltrosConsultaMovimentoBiTributacao &Filtros) {
  // The filter travels inside the login request, so the address opened below carries the token
  // alone.
  const QString token =
      ClienteWeb::TokenExternalLogin(QStringLiteral("consulta-bi-tributacao"), false, Filtros.ToJson());
  // The token stands after the "#", in the part of an address that a browser does not send to the
  // server.
  const QString endereco = ctx_.Contexto().URLQuorDMS() + QStringLiteral("/#/externallogin?token=") + token;
  const QString navegador = Configuracao::ValorInstalacao(QStringLiteral("NAVEGADOR"), {});
  // NAVEGADOR has to name a browser that understands "--app="; xdg-open gets no such prefix.
  if (navegador.isEmpty()) os::StartWithPrivatePage(QStringLiteral("xdg-open"), {}, endereco);
  else os::StartWithPrivatePage(navegador, QStringLiteral("--app="), endereco);
}
