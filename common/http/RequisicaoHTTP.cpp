/*
 * Runs blocking HTTP exchanges over libcurl and turns their outcome into text, bytes or an
 * EErroHTTP. The public functions fill a Pedido and hand it to Executa, which calls ExecutaUma
 * once per hop and decides whether a redirect may be followed. During a hop, curl's callbacks fill
 * a Destino that the hops share, and the caller's entry point decodes what it collected. An
 * authenticated call makes two exchanges in order: the token form first, then the real request
 * with the token in its headers. ConfiguracaoHTTP is shared by all threads, while the last status
 * is kept per thread.
 */
#include "common/http/RequisicaoHTTP.h"

#include "common/http/EnderecoHTTPS.h"

#include "platform/encoding/AnsiText.h"

#include <QFile>
#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace ZynUtils {

// Read afresh while each request is prepared, without a lock, so set it before other threads start
// sending.
TConfiguracaoHTTP ConfiguracaoHTTP;
// Written by Requisicao and RequisicaoBytes once Executa has returned. Form posts leave it alone,
// so a token request does not disturb the status of the last real call.
thread_local int UltimoStatusHTTP = 0;

namespace {

// The address as it may appear in a message: no user, password or query.
QString EnderecoVisivel(const QString &url) {
  return QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// What the callbacks and ExecutaUma share about one call. It outlives the single hop: Executa
// passes the same object to each request of a redirect chain.
struct Destino {
  QByteArray memoria;
  QIODevice *stream = nullptr;  // when given, the answer goes here instead
  qint64 limite = 0;            // bytes; 0: ConfiguracaoHTTP's
  qint64 recebidos = 0;
  // The two flags record why RecebeCorpo gave up. Curl reports both cases as the same write error,
  // so without them the messages could not differ.
  bool excedeu = false;
  bool falhaEscrita = false;
  QByteArray linhaStatus;       // of the last answer (redirects leave several)
  bool redirecionamento = false;  // the answer being received is a 3xx: its body is not kept
  qint64 Limite() const { return limite > 0 ? limite : ConfiguracaoHTTP.TamanhoMaximoResposta; }
};

// Called by curl with each piece of the body; the size argument is always 1, so n is the number of
// bytes. The limit is checked before storing: with a limit of 100, pieces of 60 and 50 bytes bring
// the count to 110, so the second is refused while the first has already been delivered. Exactly
// 100 bytes still pass.
size_t RecebeCorpo(char *dados, size_t, size_t n, void *ud) {
  auto *d = static_cast<Destino *>(ud);
  // Claiming n bytes as consumed keeps the transfer going while dropping the body, so a caller's
  // stream gets nothing from intermediate redirects.
  if (d->redirecionamento) return n;
  d->recebidos += static_cast<qint64>(n);
  if (d->recebidos > d->Limite()) {
    d->excedeu = true;
    // Returning fewer bytes than were offered is how a write callback makes curl abort the
    // transfer.
    return 0;
  }
  if (d->stream) {
    if (d->stream->write(dados, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
      d->falhaEscrita = true;
      return 0;
    }
  } else {
    d->memoria.append(dados, static_cast<qsizetype>(n));
  }
  return n;
}

// Curl calls this once per header line, before the body, so redirecionamento is already settled
// when RecebeCorpo runs. A later status line replaces an earlier one, as when an interim answer
// precedes the final one.
size_t RecebeCabecalho(char *dados, size_t, size_t n, void *ud) {
  auto *d = static_cast<Destino *>(ud);
  QByteArray linha(dados, static_cast<qsizetype>(n));
  if (linha.startsWith("HTTP/")) {
    d->linhaStatus = linha.trimmed();
    // "HTTP/1.1 302 Found" splits into "HTTP/1.1", "302", "Found", giving 302 and so a redirect. A
    // line without a second word gives 0, which is not one.
    const int status = d->linhaStatus.split(' ').value(1).toInt();
    d->redirecionamento = status >= 300 && status < 400;
  }
  return n;
}

// These three deleters let ExecutaUma throw from any step without leaking the handle, the header
// list or the form.
struct LiberaCurl {
  void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
  void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct LiberaMime {
  void operator()(curl_mime *m) const { curl_mime_free(m); }
};

// A header line from the unit's pairs; a line break in a name or value would smuggle in headers
// of its own, so it is refused.
QByteArray LinhaCabecalho(const QString &nome, const QString &valor) {
  const QByteArray linha = nome.toUtf8() + ": " + valor.toUtf8();
  if (linha.contains('\r') || linha.contains('\n'))
    throw EErroHTTP(QStringLiteral("Cabeçalho HTTP inválido [%1].").arg(nome), 0);
  return linha;
}

// Describes one request without owning its larger parts: corpo, formulario, cabecalhos and
// interromper point at the caller's objects, which must live until Executa returns.
struct Pedido {
  QString url;
  QByteArray metodo;         // GET, POST, PUT, DELETE
  const QByteArray *corpo = nullptr;
  QString contentType;
  // A builder rather than a finished form, because a curl_mime belongs to one handle and each hop
  // opens a new handle. When set, it takes precedence over metodo and corpo.
  curl_mime *(*montaMime)(CURL *, const void *) = nullptr;
  const void *formulario = nullptr;
  const std::vector<std::pair<QString, QString>> *cabecalhos = nullptr;  // of this request alone
  bool segueRedirecionamento = true;
  QByteArray aceita = "application/json";
  int tempoTotalS = 0;  // 0: no limit beyond ConfiguracaoHTTP's
  QByteArray aceitaCodificacao;  // CURLOPT_ACCEPT_ENCODING; empty: none
  const std::atomic<bool> *interromper = nullptr;
  QByteArray certificadoCliente, senhaCertificadoCliente;  // PKCS#12 file; empty: none
};

// A nonzero result makes curl stop with CURLE_ABORTED_BY_CALLBACK. Curl calls this during the
// transfer, about once a second when nothing moves, so that is how long an interruption may take
// to be noticed.
int VerificaInterrupcao(void *ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool> *>(ud)->load() ? 1 : 0;
}

// Sends one request and returns the answer's status; raises EErroHTTP when no answer came or the
// answer is an error status. A redirect's target goes to Redirecionamento instead (when given).
int ExecutaUma(const Pedido &p, Destino &destino, QString *Redirecionamento) {
  std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
  if (!curl) throw EErroHTTP(QStringLiteral("Não foi possível iniciar a requisição HTTP."), 0);
  CURL *c = curl.get();
  char erro[CURL_ERROR_SIZE] = {};
  const QByteArray url = p.url.toUtf8();

  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  // Keeps curl from using signals for its time-outs, which would not be safe with requests running
  // on several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Curl knows other schemes too, file among them; an address with one of those fails here instead
  // of being opened.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // followed by Executa, under its own rules
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy from the environment: the servers are named
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConfiguracaoHTTP.TempoConexaoMs));
  // Less than 1 byte per second during TempoSemDadosS seconds ends the transfer. A slow answer
  // that keeps moving is not cut by this, only by tempoTotalS when given.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(ConfiguracaoHTTP.TempoSemDadosS));
  // Refuses an answer whose announced length is already too large. RecebeCorpo's own count covers
  // answers that announce no length or grow when decoded.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(destino.Limite()));
  if (p.tempoTotalS > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(p.tempoTotalS));
  if (!p.aceitaCodificacao.isEmpty()) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, p.aceitaCodificacao.constData());
  if (p.interromper) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &VerificaInterrupcao);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(p.interromper));
    // Curl does not call the progress function while NOPROGRESS is on, which is its default, so
    // without this line interromper would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  // This value sets the lowest version accepted; a later one can still be negotiated.
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 is what demands that the certificate match the host name.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const QByteArray ca = ConfiguracaoHTTP.ArquivoCertificadosCA.toLocal8Bit();
  if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
  if (!p.certificadoCliente.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_SSLCERT, p.certificadoCliente.constData());
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, p.senhaCertificadoCliente.constData());
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &RecebeCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &destino);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &RecebeCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &destino);

  // Curl does not copy the header list, so its owner must stay in scope until the transfer ends.
  curl_slist *bruta = nullptr;
  std::unique_ptr<curl_slist, LiberaLista> cabecalhos;
  auto adiciona = [&](const QByteArray &linha) {
    bruta = curl_slist_append(bruta, linha.constData());
    // The append normally returns the same head it was given. Releasing first keeps reset from
    // freeing the list that bruta still points to.
    cabecalhos.release();
    cabecalhos.reset(bruta);
  };
  if (p.cabecalhos)
    for (const auto &[nome, valor] : *p.cabecalhos) adiciona(LinhaCabecalho(nome, valor));
  adiciona("Accept: " + p.aceita);
  adiciona("Expect:");  // no wait for "100 Continue" before a larger body

  std::unique_ptr<curl_mime, LiberaMime> mime;
  // With a form, curl writes the multipart Content-Type and its boundary itself, so contentType is
  // not used on this path.
  if (p.montaMime) {
    mime.reset(p.montaMime(c, p.formulario));
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  } else if (p.metodo == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    // CUSTOMREQUEST changes only the verb. A PUT goes out with its body as a POST would, and a
    // DELETE without corpo goes out as a GET would, with no body.
    if (p.metodo != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, p.metodo.constData());
    if (p.corpo) {
      if (!p.contentType.isEmpty()) adiciona(LinhaCabecalho(QStringLiteral("Content-Type"), p.contentType));
      // The explicit size lets a body contain zero bytes, which would otherwise end it. POSTFIELDS
      // keeps the pointer without copying, so corpo must stay unchanged until the transfer is
      // over.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.corpo->size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.corpo->constData());
    }
  }
  // Set only now because the branches above may still have added Content-Type.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());

  const CURLcode r = curl_easy_perform(c);
  const QString onde = EnderecoVisivel(p.url);
  if (r != CURLE_OK) {
    // The error buffer holds the more specific text but may stay empty, and then the generic text
    // for the code is used.
    QString motivo = QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(r));
    // Tested before the switch, where an oversized answer or a failed write would fall into the
    // general communication failure.
    if (destino.excedeu || r == CURLE_FILESIZE_EXCEEDED)
      throw EErroHTTP(QStringLiteral("A resposta de [%1] excede o limite de %2 bytes.")
                          .arg(onde)
                          .arg(destino.Limite()),
                      0);
    if (destino.falhaEscrita)
      throw EErroHTTP(QStringLiteral("Não foi possível gravar a resposta de [%1].").arg(onde), 0);
    switch (r) {
      case CURLE_ABORTED_BY_CALLBACK:
        throw EErroHTTP(QStringLiteral("Requisição a [%1] interrompida.").arg(onde), 0);
      case CURLE_OPERATION_TIMEDOUT:
        throw EErroHTTP(QStringLiteral("Tempo esgotado aguardando a resposta de [%1]: %2").arg(onde, motivo), 0);
      case CURLE_PARTIAL_FILE:
      case CURLE_GOT_NOTHING:
      case CURLE_RECV_ERROR:
        throw EErroHTTP(QStringLiteral("Resposta incompleta de [%1]: %2").arg(onde, motivo), 0);
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CONNECT_ERROR:
        throw EErroHTTP(QStringLiteral("Conexão segura com [%1] recusada: %2").arg(onde, motivo), 0);
      default:
        throw EErroHTTP(QStringLiteral("Falha na comunicação com [%1]: %2").arg(onde, motivo), 0);
    }
  }
  long status = 0;
  if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = -1;
  char *alvo = nullptr;
  // Curl gives the target as an absolute address even when the server sent a relative one. A 3xx
  // without a target, such as 304, leaves alvo null and goes on to be raised as an error below.
  if (Redirecionamento && status >= 300 && status < 400 &&
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &alvo) == CURLE_OK && alvo) {
    *Redirecionamento = QString::fromUtf8(alvo);
    return static_cast<int>(status);
  }
  if (status >= 300 || (status > 0 && status < 200)) {
    const QString linha = destino.linhaStatus.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                                                         : QString::fromLatin1(destino.linhaStatus);
    // The message is the raw status line, which TextoErroHTTP later takes apart. When a stream was
    // given, the body went there and the exception's Corpo is empty.
    throw EErroHTTP(linha, static_cast<int>(status), destino.memoria);
  }
  return static_cast<int>(status);
}

// A redirect is followed only to https on the host first asked, at most 15 times: the request
// may carry a password or a token, and neither goes to another host or in clear text. 303, and
// 301/302 after a POST, continue as a GET without the body, as browsers do.
int Executa(const Pedido &pedido, Destino &destino) {
  // Worked on as a copy, since a redirect may change the address, the method and the body.
  Pedido p = pedido;
  // Taken from the first address and not updated, so a chain of redirects cannot drift to another
  // host step by step.
  const QString host = QUrl(pedido.url).host();
  for (int saltos = 0;; ++saltos) {
    QString alvo;
    const int status = ExecutaUma(p, destino, &alvo);
    if (alvo.isEmpty()) return status;
    const QUrl proximo(alvo);
    // The count starts at 0, so hops 0 to 14 may be followed and the sixteenth answer must be
    // final. With segueRedirecionamento off, the first redirect already raises, with its 3xx as
    // status.
    if (!p.segueRedirecionamento || saltos >= 15 || proximo.scheme() != QLatin1String("https") ||
        proximo.host().compare(host, Qt::CaseInsensitive) != 0)
      throw EErroHTTP(QStringLiteral("Redirecionamento de [%1] para [%2] recusado.")
                          .arg(EnderecoVisivel(p.url), EnderecoVisivel(alvo)),
                      status);
    // Other cases, such as 307, 308 or a 301 after a PUT, repeat the same method and body at the
    // new address. The form builder must be cleared too, since it would win over the GET.
    if (status == 303 || ((status == 301 || status == 302) && p.metodo == "POST")) {
      p.metodo = "GET";
      p.corpo = nullptr;
      p.montaMime = nullptr;
    }
    p.url = alvo;
    destino.memoria.clear();
  }
}

// Curl copies the names, values and types given to a part, so the temporaries of each turn may go.
// The caller owns the result and frees it after the transfer.
curl_mime *MontaFormulario(CURL *c, const void *dados) {
  const auto &form = *static_cast<const TFormularioMultipart *>(dados);
  curl_mime *mime = curl_mime_init(c);
  for (const TFormularioMultipart::Campo &campo : form.Campos()) {
    curl_mimepart *parte = curl_mime_addpart(mime);
    const QByteArray nome = campo.Nome.toUtf8(), valor = campo.Valor.toUtf8();
    curl_mime_name(parte, nome.constData());
    curl_mime_data(parte, valor.constData(), static_cast<size_t>(valor.size()));
    if (!campo.ContentType.isEmpty()) {
      QByteArray tipo = campo.ContentType.toUtf8();
      // A charset is sent only as part of a content type; a field with a charset alone gets
      // neither.
      if (!campo.Charset.isEmpty()) tipo += "; charset=" + campo.Charset.toUtf8();
      curl_mime_type(parte, tipo.constData());
    }
    if (!campo.Transferencia.isEmpty()) {
      const QByteArray linha = "Content-Transfer-Encoding: " + campo.Transferencia.toUtf8();
      // The final 1 hands the list over to the part, which frees it together with the form.
      curl_mime_headers(parte, curl_slist_append(nullptr, linha.constData()), 1);
    }
  }
  return mime;
}

QString TextoRecebido(const QByteArray &bytes, bool utf8) {
  return utf8 ? QString::fromUtf8(bytes) : encoding::DecodeAnsiOrUtf8(bytes);
}

}  // namespace

namespace {

// Common path of the text requests. RespostaStream is used for GET and POST only; a PUT ignores it
// and returns its answer as text.
QString Requisicao(const QString &URL, const QString &Metodo, const QString &Corpo, const QString &ContentType,
                   QIODevice *RespostaStream, bool UTF8,
                   const std::vector<std::pair<QString, QString>> *Cabecalhos, bool CorpoNoDELETE = false) {
  Pedido p;
  p.url = URL;
  p.cabecalhos = Cabecalhos;
  p.contentType = ContentType;
  // Pedido keeps only a pointer to these bytes, so they must live in this scope until Executa
  // returns.
  const QByteArray corpo = UTF8 ? Corpo.toUtf8() : encoding::ToWindows1252(Corpo);
  Destino destino;
  if (Metodo == QLatin1String("GET")) {
    p.metodo = "GET";
    destino.stream = RespostaStream;
  } else if (Metodo == QLatin1String("POST")) {
    p.metodo = "POST";
    p.corpo = &corpo;
    destino.stream = RespostaStream;
  } else if (Metodo == QLatin1String("PUT")) {
    p.metodo = "PUT";
    p.corpo = &corpo;
  } else if (Metodo == QLatin1String("DELETE")) {
    p.metodo = "DELETE";
    if (CorpoNoDELETE) p.corpo = &corpo;
  } else {
    // Leaves before anything is sent, so UltimoStatusHTTP keeps its earlier value.
    return {};
  }
  UltimoStatusHTTP = Executa(p, destino);
  if (destino.stream || (p.metodo == "DELETE" && !CorpoNoDELETE)) return {};
  return TextoRecebido(destino.memoria, UTF8);
}

}  // namespace

QString RequisicaoHTTP(const QString &URL, const QString &Metodo, const QString &Corpo, const QString &ContentType,
                       QIODevice *RespostaStream, bool UTF8) {
  return Requisicao(URL, Metodo, Corpo, ContentType, RespostaStream, UTF8, nullptr);
}

namespace {
// Discards the status, since an error status has already been raised by then. With
// SegueRedirecionamento false, a redirect raises as well, so the form is sent once at most.
QString PostaFormulario(const QString &URL, const TFormularioMultipart &Formulario, bool SegueRedirecionamento) {
  Pedido p;
  p.url = URL;
  p.metodo = "POST";
  p.montaMime = &MontaFormulario;
  p.formulario = &Formulario;
  p.segueRedirecionamento = SegueRedirecionamento;
  Destino destino;
  Executa(p, destino);
  return encoding::DecodeAnsiOrUtf8(destino.memoria);
}
}  // namespace

bool EnderecoHTTPS(const QString &URL) {
  return QUrl(URL.trimmed()).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The request functions here do not call this themselves, so a caller that needs https must do so
// before sending.
void ExigeHTTPS(const QString &URL) {
  if (!EnderecoHTTPS(URL))
    throw EErroHTTP(QStringLiteral("Endereço [%1] recusado: este serviço só é acessado por HTTPS.").arg(URL), 0);
}

// Body and answer pass as bytes, with no text conversion in either direction. For GET, Corpo and
// ContentType are ignored.
QByteArray RequisicaoBytes(const QString &Metodo, const QString &URL, const QByteArray &Corpo,
                           const QString &ContentType, const std::vector<std::pair<QString, QString>> &Cabecalhos,
                           const QByteArray &Aceita, const TLimitesRequisicao &Limites) {
  Pedido p;
  if (Metodo == QLatin1String("GET")) {
    p.metodo = "GET";
  } else if (Metodo == QLatin1String("POST")) {
    p.metodo = "POST";
    p.corpo = &Corpo;
    p.contentType = ContentType;
  } else {
    throw EErroHTTP(QStringLiteral("Método HTTP não suportado [%1].").arg(Metodo), 0);
  }
  p.url = URL;
  p.cabecalhos = &Cabecalhos;
  p.aceita = Aceita;
  p.tempoTotalS = Limites.TempoTotalS;
  p.interromper = Limites.Interromper;
  p.aceitaCodificacao = Limites.AceitaCodificacao;
  // Curl opens the file by its name in the system's own encoding, hence encodeName rather than
  // UTF-8.
  p.certificadoCliente = QFile::encodeName(Limites.CertificadoCliente);
  p.senhaCertificadoCliente = Limites.SenhaCertificadoCliente.toUtf8();
  Destino destino;
  destino.limite = Limites.TamanhoMaximoResposta;
  UltimoStatusHTTP = Executa(p, destino);
  return destino.memoria;
}

QByteArray PostaBytes(const QString &URL, const QByteArray &Corpo, const QString &ContentType,
                      const std::vector<std::pair<QString, QString>> &Cabecalhos, const QByteArray &Aceita,
                      const TLimitesRequisicao &Limites) {
  return RequisicaoBytes(QStringLiteral("POST"), URL, Corpo, ContentType, Cabecalhos, Aceita, Limites);
}

// For the five listed statuses the body is returned even when empty, so a 404 without a body gives
// an empty text rather than its reason phrase.
QString TextoErroHTTP(const EErroHTTP &Erro) {
  const int s = Erro.Status();
  if (s <= 0) return Erro.Message();
  const QString corpo = QString::fromUtf8(Erro.Corpo());
  if (s == 400 || s == 401 || s == 403 || s == 404 || s == 422 || !corpo.isEmpty()) return corpo;
  // "HTTP/1.1 500 Internal Server Error" -> "Internal Server Error"
  const QString linha = Erro.Message();
  const qsizetype a = linha.indexOf(u' ');
  // "HTTP/2 503" has only one blank, so b stays -1 and the whole line is returned.
  const qsizetype b = a < 0 ? -1 : linha.indexOf(u' ', a + 1);
  return b < 0 ? linha : linha.mid(b + 1);
}

QString RequisicaoFormulario(const QString &URL, const TFormularioMultipart &Formulario) {
  return PostaFormulario(URL, Formulario, true);
}

// Asks for a new token on each call; expires_in is read but nothing is kept for reuse. An answer
// that cannot be used raises with status 0 although it arrived, so TextoErroHTTP shows the
// message, while Corpo still holds the answer.
QString ObtemTokenAcesso(const QString &URLBase, const QString &Usuario, const QString &Senha) {
  TFormularioMultipart form;
  form.AdicionaCampo(QStringLiteral("username"), Usuario);
  form.AdicionaCampo(QStringLiteral("password"), Senha, QStringLiteral("application/json"), QStringLiteral("utf-8"),
                     QStringLiteral("8bit"));
  form.AdicionaCampo(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
  const QString url = URLBase + QStringLiteral("/token");
  // The form carries the password: it goes to the address asked for and nowhere else.
  const QString resposta = PostaFormulario(url, form, false);

  TRetornoAutenticacaoQuorDMS retorno;
  QString erro;
  Json valor;
  // A blank token would only come back later as a puzzling refusal of the real call.
  if (!ParseJSON(resposta, valor, &erro) || !valor.is_object() || !retorno.FromJson(valor, &erro) ||
      retorno.access_token.isEmpty())
    throw EErroHTTP(QStringLiteral("Resposta inválida do serviço de autenticação [%1]%2")
                        .arg(EnderecoVisivel(url), erro.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + erro),
                    0, resposta.toUtf8());
  // Ready to be the value of an Authorization header: "Bearer" and "abc" give "Bearer abc".
  return retorno.token_type + QLatin1Char(' ') + retorno.access_token;
}

// EErroAutenticacaoHTTP derives from EErroHTTP, so a caller that tells the two apart must catch it
// first. Once the token is obtained, failures of the route itself pass through as plain EErroHTTP.
QString RequisicaoAPIAutenticada(const QString &URLBase, const QString &Caminho, const QString &Metodo,
                                 const QString &Corpo, const QString &Usuario, const QString &Senha,
                                 int CodUsuario, QIODevice *RespostaStream, bool CorpoNoDELETE) {
  QString token;
  try {
    token = ObtemTokenAcesso(URLBase, Usuario, Senha);
  } catch (const EErroHTTP &e) {
    // A caller that keeps what the route refused for good must not take the token's refusal
    // (a changed password, say) for the route's.
    throw EErroAutenticacaoHTTP(e.Message(), e.Status(), e.Corpo());
  }
  // The headers travel with this call only: another thread's request never carries this token.
  const std::vector<std::pair<QString, QString>> cabecalhos{
      {QStringLiteral("Authorization"), token}, {QStringLiteral("CodUser"), QString::number(CodUsuario)}};
  // The slash is added here, so Caminho comes without one at its start. Text is UTF-8 in both
  // directions on this path.
  return Requisicao(URLBase + QLatin1Char('/') + Caminho, Metodo, Corpo, QStringLiteral("application/json"),
                    RespostaStream, true, &cabecalhos, CorpoNoDELETE);
}

}  // namespace ZynUtils
