#pragma once
// The HTTP JSON client of the system (libcurl): plain requests, multipart forms, the token request
// and the authenticated call to the dealership system's web API. Calls are synchronous and block
// the calling thread. The headers of an authenticated call belong to that call alone; the last
// status below is shared by all callers and meant for the user-interface thread. TLS is 1.2 or
// later and always verifies the server's certificate and host name, against the system's CA store
// or the bundle named in ConfiguracaoHTTP. Redirects are followed only to https on the host first
// asked, and never for the token request.
#include "common/json/ObjetoJSON.h"
#include "platform/runtime/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <utility>
#include <vector>

class QIODevice;

namespace ZynUtils {

struct TConfiguracaoHTTP {
  QString ArquivoCertificadosCA;       // PEM bundle of trusted CAs; empty: the system's store
  int TempoConexaoMs = 10000;          // giving up on a connection that does not open
  int TempoSemDadosS = 60;             // giving up on a server that stops sending for this long
  qint64 TamanhoMaximoResposta = 256LL * 1024 * 1024;  // larger answers are refused
};
extern TConfiguracaoHTTP ConfiguracaoHTTP;

// Status of the last request of RequisicaoHTTP that got an answer on this thread; a failed
// request keeps it. One per thread: the data-lake workers post while the screen's thread reads its
// own answer.
extern thread_local int UltimoStatusHTTP;

// A request that failed: no answer (Status 0: connection, TLS, time-out, truncated or oversized
// answer) or an answer with an error status (Status and Corpo of that answer).
class EErroHTTP : public runtime::Exception {
 public:
  EErroHTTP(const QString &mensagem, int status, QByteArray corpo = {})
      : runtime::Exception(mensagem), status_(status), corpo_(std::move(corpo)) {}
  int Status() const { return status_; }
  const QByteArray &Corpo() const { return corpo_; }

 private:
  int status_;
  QByteArray corpo_;
};

// The token request of an authenticated call failed (status and body of that answer): the call
// itself was never made, so its own route neither refused nor took anything.
class EErroAutenticacaoHTTP : public EErroHTTP {
 public:
  using EErroHTTP::EErroHTTP;
};

// A multipart form: its fields in order, each with optional content type, charset and transfer
// encoding headers.
class TFormularioMultipart {
 public:
  struct Campo {
    QString Nome, Valor, ContentType, Charset, Transferencia;
  };
  void AdicionaCampo(const QString &nome, const QString &valor, const QString &contentType = {},
                     const QString &charset = {}, const QString &transferencia = {}) {
    campos_.push_back({nome, valor, contentType, charset, transferencia});
  }
  const std::vector<Campo> &Campos() const { return campos_; }

 private:
  std::vector<Campo> campos_;
};

// The token answer of the web API.
class TRetornoAutenticacaoQuorDMS : public TObjetoJSON {
 public:
  QString access_token;
  int expires_in = 0;  // seconds
  QString token_type;
  ZYN_JSON(TRetornoAutenticacaoQuorDMS, ZYN_CAMPO_SEMPRE(access_token), ZYN_CAMPO(expires_in),
           ZYN_CAMPO(token_type))
};

// GET, POST, PUT or DELETE (exact, upper case) with JSON content; any other method sends nothing.
// GET and POST write the answer into RespostaStream when given (the result is then empty); PUT
// returns the answer; DELETE returns nothing. UTF8 false sends and reads text in Windows-1252.
// Raises EErroHTTP on failure.
QString RequisicaoHTTP(const QString &URL, const QString &Metodo, const QString &Corpo, const QString &ContentType,
                       QIODevice *RespostaStream = nullptr, bool UTF8 = true);
// Limits of one request on top of ConfiguracaoHTTP's.
struct TLimitesRequisicao {
  qint64 TamanhoMaximoResposta = 0;  // bytes; 0: ConfiguracaoHTTP's
  int TempoTotalS = 0;               // the whole exchange; 0: no limit of its own
  // Set by another thread to end the exchange at once (EErroHTTP, status 0); null: never.
  const std::atomic<bool> *Interromper = nullptr;
  // Accept-Encoding offered (as "gzip, deflate"); the answer comes back decoded. Empty: none.
  QByteArray AceitaCodificacao;
  // Client certificate for TLS: a PKCS#12 (PFX) file and its password. Empty: none.
  QString CertificadoCliente;
  QString SenhaCertificadoCliente;
};
// POST of Corpo as it stands (ContentType given) with the extra headers of this request alone and
// Aceita as the Accept header; the answer's bytes. Raises EErroHTTP on failure, with the body of
// an answer that carries an error status.
QByteArray PostaBytes(const QString &URL, const QByteArray &Corpo, const QString &ContentType,
                      const std::vector<std::pair<QString, QString>> &Cabecalhos, const QByteArray &Aceita,
                      const TLimitesRequisicao &Limites = {});
// The same for "GET" (no body sent) or "POST"; any other method raises EErroHTTP.
QByteArray RequisicaoBytes(const QString &Metodo, const QString &URL, const QByteArray &Corpo,
                           const QString &ContentType, const std::vector<std::pair<QString, QString>> &Cabecalhos,
                           const QByteArray &Aceita, const TLimitesRequisicao &Limites = {});
// What a refused request says: the body of an answer with status 400, 401, 403, 404 or 422; for
// another status its body, or the reason phrase of its status line when the body is empty; the
// message itself when no answer came (status 0).
QString TextoErroHTTP(const EErroHTTP &Erro);
// POST of a multipart form; the answer as text. Raises EErroHTTP on failure.
QString RequisicaoFormulario(const QString &URL, const TFormularioMultipart &Formulario);
// The token for the user by client credentials: token_type, a blank and access_token. Raises
// EErroHTTP also when the answer holds no token.
QString ObtemTokenAcesso(const QString &URLBase, const QString &Usuario, const QString &Senha);
// A fresh token, then the request to URLBase/Caminho with the headers Authorization and CodUser;
// a failure of the token request raises EErroAutenticacaoHTTP.
// CorpoNoDELETE: a DELETE that carries Corpo and returns the answer, for routes that name in the
// body what they delete.
QString RequisicaoAPIAutenticada(const QString &URLBase, const QString &Caminho, const QString &Metodo,
                                 const QString &Corpo, const QString &Usuario, const QString &Senha,
                                 int CodUsuario, QIODevice *RespostaStream = nullptr, bool CorpoNoDELETE = false);

}  // namespace ZynUtils
