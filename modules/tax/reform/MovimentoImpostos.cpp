/*
 * Sends a tax-calculation request as JSON to the tax route of the web API and keeps the answer
 * text in FResponse, with failure details in Error. BuscaMovimentoImpostos fixes the route and
 * method; ExecutaRequisicao chooses the address, sends, and sorts the failures. An HTTP error
 * status shows a dialog and returns normally with the error text as the response, so callers must
 * be ready for text that is not the expected answer. When no answer was obtained, the failure is
 * logged, a dialog is shown and SilentAbort ends the operation.
 */
#include "modules/tax/reform/MovimentoImpostos.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "common/http/RequisicaoHTTP.h"
#include "common/json/Json.h"
#include "common/zynutils/LogArquivo.h"
#include "common/zynutils/Segredos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/configuracao/Instalacao.h"
#include "modules/tax/ClienteWeb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Exceptions.h"

namespace MovimentoImpostos {

namespace {
// The messages in SemAPI spell this route out again, so a change here must be made there too.
const QString kRota = QStringLiteral("/api/fiscal/tributacao");

QString SemAPI() {
  return QStringLiteral(
             "[Erro 3802] Erro ao encontrar API BuscaCalcularMovimentoImpostos da ROTA=/api/fiscal/tributacao : "
             "QuorDMS Web desatualizado ou parado.") +
         QChar(13) +
         QStringLiteral(" Erro ao encontrar API BuscaCalcularMovimentoImpostos da ROTA=/api/fiscal/tributacao : "
                        "QuorDMS Web desatualizado ou parado.");
}
}  // namespace

QString FalhaMovimentoImpostos(const QString &PArquivoLog) {
  return QStringLiteral(
             "[Erro 3800] Não foi possível localizar os dados para calcular os Impostos CBS / IBS / IS - entre em "
             "contato com o suporte.") +
         kErro3801 + PArquivoLog;
}

// ExecutaRequisicao appends the log file's path to these texts, which is why the first two end in
// kErro3801. A is for an API that was not reached, B for an empty answer, C for a failure outside
// the sending itself.
QString MensagemA() { return SemAPI() + kErro3801; }
QString MensagemB() { return FalhaMovimentoImpostos({}); }
QString MensagemC() { return SemAPI(); }

}  // namespace MovimentoImpostos

namespace {

// The switch is looked for beside the program, not in whatever folder it was started from.
bool Depurando() {
  // Looked up again at each request, so adding or removing the file takes effect without a
  // restart. A failure to find the program's folder just means no debugging.
  try {
    return QFileInfo::exists(QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("veltraFiscal.ini")));
  } catch (const std::exception &) {
    return false;
  }
}

void MostraErro(const QString &Texto) { dialogs::Current().Show(dialogs::Kind::Error, Texto, dialogs::Button::Ok); }

// The answer text of an HTTP error status: the MensagemDeErro of a JSON object (none when the
// object lacks it), else the text itself. A text that only starts like an object is plain text.
QString TextoDoErroHTTP(const QString &Erro, const QString &Codigo) {
  // With status 400, {"MensagemDeErro":"X"} gives "X. [Erro: 400]", while the plain text X gives
  // "[Mensagem: X] [Erro: 400]".
  if (Erro.startsWith(u'{')) {
    ZynUtils::Json j;
    if (ZynUtils::ParseJSON(Erro, j) && j.is_object()) {
      const auto m = j.find("MensagemDeErro");
      // The empty result makes ExecutaRequisicao show MensagemB instead.
      if (m == j.end()) return {};
      const QString texto = m->is_string() ? ZynUtils::DeUtf8(m->get<std::string>()) : ZynUtils::TextoJSON(*m);
      return texto + QStringLiteral(". [Erro: ") + Codigo + u']';
    }
  }
  return QStringLiteral("[Mensagem: ") + Erro + QStringLiteral("] [Erro: ") + Codigo + u']';
}

}  // namespace

QString TMovimentoImpostosMetodos::BuscaMovimentoImpostos(const QString &PJSONEnvio, const QString &sPfFileLog) {
  ExecutaRequisicao(MovimentoImpostos::kRota, QStringLiteral("POST"), PJSONEnvio, sPfFileLog);
  return FResponse;
}

void TMovimentoImpostosMetodos::ExecutaRequisicao(const QString &PRota, const QString &PTipo, const QString &PCorpo,
                                                  const QString &PArquivoLog) {
  const bool depurando = Depurando();
  FResponse.clear();
  // Replaced at each call, so details of an earlier failure do not linger.
  Error = std::make_unique<TMovimentoImpostosError>();
  // What the log shows as sent: a GET is identified by its route, a POST by its body.
  const QString enviado = PTipo == u"GET" ? PRota : PCorpo;
  try {
    TAplicacao &apl = ctx_.Contexto();
    QString url = (apl.URL_API_QUOR().isEmpty() ? apl.APIQuorDMS() : apl.URL_API_QUOR()) + PRota;
    url.remove(u'\'').remove(u'"');
    // Caught by the outer handler below, so an unknown method ends in MensagemC and SilentAbort
    // with nothing sent.
    if (PTipo != u"GET" && PTipo != u"POST") throw runtime::Exception(QStringLiteral("Invalid Method"));
    // The fallback address always authenticates; with URL_API_QUOR set, AutenticaQuorDMS decides.
    const bool autentica = apl.URL_API_QUOR().isEmpty() || apl.AutenticaQuorDMS();

    QString resposta, resultado;
    try {
      // The label takes the log's "Envio" line and the JSON its "Erro.:" line, so debug entries
      // carry that word without any failure.
      if (depurando) GravaLogRequisicao(QStringLiteral("debugando JSONEnvio:"), PCorpo, PArquivoLog);
      resposta = ClienteWeb::RequisicaoJSON(url, PTipo, PCorpo, true, autentica);
      if (depurando) GravaLogRequisicao(QStringLiteral("debugando JSONRetorno:"), resposta, PArquivoLog);
    } catch (const dialogs::SilentAbort &) {
      throw;
    } catch (const std::exception &x) {
      // Any failure to get an answer other than an HTTP status (the transport, the token, the
      // debug log): the API was not reached.
      const auto *http = dynamic_cast<const ZynUtils::EErroHTTP *>(&x);
      if (!http || http->Status() == 0) {
        Error->error._message = QString::fromUtf8(x.what());
        GravaLogRequisicao(enviado, Error->error._message, PArquivoLog);
        MostraErro(MovimentoImpostos::MensagemA() + PArquivoLog);
        throw dialogs::SilentAbort();
      }
      const ZynUtils::EErroHTTP &e = *http;
      Error->error.code = QString::number(e.Status());
      const QString corpo = QString::fromUtf8(e.Corpo());
      const QString erro = corpo.isEmpty() ? QString::fromUtf8(e.what()) : ClienteWeb::TrataRetornoQuorDMS(corpo);
      Error->error._message = erro;
      GravaLogRequisicao(enviado, erro, PArquivoLog);
      resultado = TextoDoErroHTTP(erro, Error->error.code);
      FResponse = resultado;
    }
    // After an HTTP error resposta is still empty, so the else branch serves both that case and a
    // successful but empty answer.
    if (!resposta.isEmpty()) {
      FResponse = resposta;
    } else {
      MostraErro(resultado.isEmpty() ? MovimentoImpostos::MensagemB() + PArquivoLog : resultado);
      FResponse = resultado;
    }
    return;
  } catch (const dialogs::SilentAbort &) {
    // Lets the abort raised above pass without a second dialog.
    throw;
  } catch (const std::exception &e) {
    Error->error._message = QString::fromUtf8(e.what());
    GravaLogRequisicao(enviado, Error->error._message, PArquivoLog);
    MostraErro(MovimentoImpostos::MensagemC() + PArquivoLog);
    FResponse.clear();
  }
  throw dialogs::SilentAbort();
}

void TMovimentoImpostosMetodos::GravaLogRequisicao(const QString &Envio, const QString &Erro, const QString &Arquivo) {
  // Appended line by line, so entries another program writes into the same day's file are kept.
  const QString carimbo = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmmss"));
  // The service's answers and our requests may carry credentials: none goes in whole.
  ZynUtils::AcrescentaLinhaLog(Arquivo, carimbo + QStringLiteral(" Envio: ") + ZynUtils::CortaSegredos(Envio));
  // The shared time stamp pairs this line with the request above it.
  ZynUtils::AcrescentaLinhaLog(Arquivo, carimbo + QStringLiteral(" Erro.: ") + ZynUtils::CortaSegredos(Erro));
}
