/*
 * Builds a MIME message from addresses, texts and attachments and sends it, over SMTP with libcurl
 * or by posting JSON to a web API. Enviar fills the client settings stored in the object and
 * Enviar365 a client of its own; both then hand over to EnviaSMTP, which does the whole transfer
 * in one blocking call. Enviar365 first asks the web API whether the dealership uses the OAuth2
 * route and, if it does, sends there and does not fall back to SMTP. Failures end as false with
 * the reason in MensagemErro.
 */
#include "core/email/EmailQuor.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "common/http/EnderecoHTTPS.h"
#include "common/http/RequisicaoHTTP.h"
#include "core/configuracao/Instalacao.h"
#include "platform/encoding/AnsiText.h"

namespace EmailQuor {

// ---- the message ----------------------------------------------------------------------------

void TMensagemEmail::AdicionaTexto(const QString &Texto, const QString &Tipo) {
  TParteEmail p;
  p.Texto = Texto;
  p.ContentType = Tipo;
  MessageParts.push_back(std::move(p));
}

void TMensagemEmail::AdicionaAnexo(const QString &Arquivo, const QString &Nome) {
  TParteEmail p;
  p.Anexo = true;
  p.StoredPathName = Arquivo;
  p.FileName = Nome;
  MessageParts.push_back(std::move(p));
}

// Covers the main recipients only; copies and blind copies are left out.
QString TMensagemEmail::EnderecosDestinatarios() const {
  QStringList r;
  for (const TEnderecoEmail &e : Recipients) r << e.Address;
  return r.join(QStringLiteral(", "));
}

// ---- SMTP through libcurl -------------------------------------------------------------------

namespace {

// These three deleters let unique_ptr release the libcurl objects on every return path of
// EnviaSMTP, including the early ones.
struct LiberaCurl {
  void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct LiberaMime {
  void operator()(curl_mime *m) const { curl_mime_free(m); }
};
struct LiberaLista {
  void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// A header value never carries a line break: that would let a subject or a name add headers.
QString SemQuebras(QString s) {
  s.replace(u'\r', u' ').replace(u'\n', u' ');
  return s;
}

// RFC 2047 encoded words for text outside ASCII, cut on whole characters so that no word passes
// the line limit.
QByteArray CodificaCabecalho(const QString &Texto) {
  const QString limpo = SemQuebras(Texto);
  bool ascii = true;
  for (QChar c : limpo)
    if (c.unicode() > 126) ascii = false;
  if (ascii) return limpo.toUtf8();
  QByteArray r;
  QByteArray pedaco;
  // Closes the current piece as one encoded word. Words are separated by a folded line break, and
  // mail readers drop the white space between adjacent encoded words, so the text joins up again.
  auto fecha = [&] {
    if (pedaco.isEmpty()) return;
    if (!r.isEmpty()) r += "\r\n ";
    r += "=?UTF-8?B?" + pedaco.toBase64() + "?=";
    pedaco.clear();
  };
  for (qsizetype i = 0; i < limpo.size(); ++i) {
    QString ch(limpo[i]);
    // A surrogate pair is taken as one character; converting its halves separately would not give
    // valid UTF-8.
    if (limpo[i].isHighSurrogate() && i + 1 < limpo.size()) ch += limpo[++i];
    const QByteArray bytes = ch.toUtf8();
    // 45 bytes become 60 Base64 characters, and the 12 of "=?UTF-8?B?" and "?=" make 72, under the
    // 75 that RFC 2047 allows for one word.
    if (pedaco.size() + bytes.size() > 45) fecha();
    pedaco += bytes;
  }
  fecha();
  return r;
}

QByteArray Endereco(const TEnderecoEmail &e) {
  // Angle brackets are removed because the address is itself wrapped in them when a name goes with
  // it.
  const QByteArray addr = SemQuebras(e.Address).remove(u'<').remove(u'>').trimmed().toUtf8();
  if (e.Name.trimmed().isEmpty()) return addr;
  QString nome = SemQuebras(e.Name);
  // A quote inside the name would end the quoted string early.
  nome.remove(u'"');
  const QByteArray cod = CodificaCabecalho(nome);
  // An encoded word is not recognised inside quotes, so only a plain name gets them.
  return (cod.startsWith("=?") ? cod : '"' + cod + '"') + " <" + addr + '>';
}

QByteArray ListaEnderecos(const QList<TEnderecoEmail> &Lista) {
  QByteArray r;
  for (const TEnderecoEmail &e : Lista) {
    if (!r.isEmpty()) r += ", ";
    r += Endereco(e);
  }
  return r;
}

// "Sun, 13 Dec 2026 10:17:05 -0300": English names and a numeric offset, whatever the locale.
QByteArray DataRFC5322(const QDateTime &Momento) {
  // The sign is split off so that hours and minutes can be padded as positive numbers: -10800
  // seconds is -180 minutes, then 180 gives 3 and 0, written "-0300".
  const int desvio = Momento.offsetFromUtc() / 60;
  const int absoluto = desvio < 0 ? -desvio : desvio;
  return (QLocale::c().toString(Momento, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) +
          (desvio < 0 ? u'-' : u'+') + QStringLiteral("%1%2").arg(absoluto / 60, 2, 10, QChar(u'0')).arg(absoluto % 60, 2, 10, QChar(u'0')))
      .toUtf8();
}

QString TipoDoArquivo(const QString &Nome) {
  static const QMimeDatabase db;
  // Goes by the extension alone and does not open the file; an unknown extension gives
  // application/octet-stream.
  return db.mimeTypeForFile(Nome, QMimeDatabase::MatchExtension).name();
}

}  // namespace

// Sets up one libcurl handle, builds the envelope, headers and MIME parts, then performs the
// transfer. libcurl does not copy the recipient and header lists, so they must live until
// curl_easy_perform returns. The handle is declared first and thus released last, after the lists
// and the MIME tree that were attached to it.
bool EnviaSMTP(const TClienteSMTP &Cliente, const TMensagemEmail &Mensagem, bool PermiteAutenticacaoSemTLS,
               QString &Erro) {
  std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
  if (!curl) {
    Erro = QStringLiteral("Não foi possível iniciar o envio.");
    return false;
  }
  CURL *c = curl.get();
  char erro[CURL_ERROR_SIZE] = {};

  // Only this case speaks TLS from the first byte (smtps). The other modes connect as plain smtp
  // and may upgrade through STARTTLS.
  const bool implicito = Cliente.HandlerSSL && Cliente.UseTLS == TClienteSMTP::utUseImplicitTLS;
  const QByteArray url = QStringLiteral("%1://%2:%3")
                             .arg(implicito ? QStringLiteral("smtps") : QStringLiteral("smtp"), Cliente.Host)
                             .arg(Cliente.Port)
                             .toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  // Keeps libcurl from using signals for its timeouts, which would be a problem in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ZynUtils::ConfiguracaoHTTP.TempoConexaoMs));
  if (Cliente.ReadTimeout > 0) {
    // ReadTimeout acts as a stall limit, not a limit on the whole send: the transfer is dropped
    // when it stays below 1 byte per second for that long. 30000 ms gives 30 seconds, and 500 ms
    // is raised to 1, since a zero would turn the limit off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(Cliente.ReadTimeout / 1000)));
  }

  // STARTTLS whenever the server offers it; required when asked for, and whenever credentials
  // would otherwise travel in clear.
  const bool exigeTLS = Cliente.UseTLS == TClienteSMTP::utUseRequireTLS ||
                        (Cliente.Autentica && !PermiteAutenticacaoSemTLS);
  // CURLUSESSL_TRY goes on unencrypted when the server offers no STARTTLS; CURLUSESSL_ALL fails
  // instead. utUseExplicitTLS alone does not require encryption: it is the credentials, with
  // PermiteAutenticacaoSemTLS false, that do.
  if (!implicito) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(exigeTLS ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  // CURL_SSLVERSION_TLSv1_2 alone is a minimum that still allows later versions; the MAX flag adds
  // the upper bound.
  curl_easy_setopt(c, CURLOPT_SSLVERSION,
                   Cliente.SomenteTLS12 ? (static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2))
                                        : static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl check that the certificate was issued for the host name being
  // contacted.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const QByteArray ca = ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA.toLocal8Bit();
  if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());

  const QByteArray usuario = Cliente.Username.toUtf8(), senha = Cliente.Password.toUtf8();
  if (Cliente.Autentica) {
    curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
  }

  // Envelope: every recipient, blind copies included; headers show only the visible ones.
  const QByteArray de = '<' + SemQuebras(Mensagem.From.Address).trimmed().toUtf8() + '>';
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData());
  std::unique_ptr<curl_slist, LiberaLista> destinos;
  for (const auto *lista : {&Mensagem.Recipients, &Mensagem.CCList, &Mensagem.BccList})
    for (const TEnderecoEmail &e : *lista) {
      const QByteArray a = '<' + SemQuebras(e.Address).trimmed().toUtf8() + '>';
      // The list is released before the append, which returns the same head once the list has one.
      // If the pointer still owned it, reset would free the list just extended. Duplicate
      // addresses are not filtered out.
      destinos.reset(curl_slist_append(destinos.release(), a.constData()));
    }
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinos.get());

  std::unique_ptr<curl_slist, LiberaLista> cabecalhos;
  auto cabecalho = [&](const QByteArray &h) { cabecalhos.reset(curl_slist_append(cabecalhos.release(), h.constData())); };
  cabecalho("Date: " + DataRFC5322(QDateTime::currentDateTime()));
  cabecalho("From: " + Endereco(Mensagem.From));
  // The address headers are left out when their list is empty. Blind copies get no header at all,
  // so they appear only in the envelope above.
  if (!Mensagem.Recipients.isEmpty()) cabecalho("To: " + ListaEnderecos(Mensagem.Recipients));
  if (!Mensagem.CCList.isEmpty()) cabecalho("Cc: " + ListaEnderecos(Mensagem.CCList));
  if (!Mensagem.ReplyTo.isEmpty()) cabecalho("Reply-To: " + ListaEnderecos(Mensagem.ReplyTo));
  cabecalho("Subject: " + CodificaCabecalho(Mensagem.Subject));
  // Takes what follows the first '@' of the sender; an address without one gives an empty text,
  // and the Message-ID then ends in "localhost".
  const QByteArray dominio = Mensagem.From.Address.section(u'@', 1).toUtf8();
  cabecalho("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + '@' +
            (dominio.isEmpty() ? QByteArray("localhost") : dominio) + '>');
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());

  std::unique_ptr<curl_mime, LiberaMime> mime(curl_mime_init(c));
  std::vector<QByteArray> guarda;  // what the parts point at lives until the send ends
  auto texto = [&](const QString &conteudo, const QString &tipo) {
    curl_mimepart *p = curl_mime_addpart(mime.get());
    // The bytes in the charset the part announces: a Latin-1 text sent as UTF-8 would show its
    // accents garbled.
    const QString charset = tipo.section(QStringLiteral("charset="), 1).section(u';', 0, 0).trimmed().toLower();
    // For "text/html; charset=ISO-8859-1; format=flowed" the charset comes out as "iso-8859-1",
    // already in lower case. A type that names no charset takes the UTF-8 branch.
    if (charset == u"iso-8859-1" || charset == u"latin1")
      guarda.push_back(conteudo.toLatin1());
    else if (charset == u"windows-1252")
      guarda.push_back(encoding::ToWindows1252(conteudo));
    else
      guarda.push_back(conteudo.toUtf8());
    curl_mime_data(p, guarda.back().constData(), static_cast<size_t>(guarda.back().size()));
    // The declared type must agree with the bytes stored above: an empty type becomes "text/plain;
    // charset=UTF-8", and a type that already names a charset goes out as given.
    guarda.push_back((tipo.isEmpty() ? QStringLiteral("text/plain") : tipo).toUtf8() +
                     (tipo.contains(QLatin1String("charset"), Qt::CaseInsensitive) ? "" : "; charset=UTF-8"));
    curl_mime_type(p, guarda.back().constData());
    // Keeps accented text within 7-bit characters and short lines, whatever the server supports.
    curl_mime_encoder(p, "quoted-printable");
  };
  // The body, when there is one, becomes the first part, ahead of the text parts and attachments,
  // which follow in their own order.
  if (!Mensagem.Body.isEmpty()) texto(Mensagem.Body.join(QStringLiteral("\r\n")), Mensagem.ContentType);
  for (const TParteEmail &parte : Mensagem.MessageParts) {
    if (!parte.Anexo) {
      texto(parte.Texto, parte.ContentType);
      continue;
    }
    curl_mimepart *p = curl_mime_addpart(mime.get());
    guarda.push_back(QFile::encodeName(parte.StoredPathName));
    // libcurl checks here that the file can be read, so a missing attachment stops the send before
    // any connection is made.
    if (curl_mime_filedata(p, guarda.back().constData()) != CURLE_OK) {
      Erro = QStringLiteral("Anexo não encontrado: %1").arg(parte.StoredPathName);
      return false;
    }
    // With no FileName, a stored path such as "/tmp/nota.pdf" is shown to the recipient as
    // "nota.pdf".
    const QString nome = parte.FileName.isEmpty() ? QFileInfo(parte.StoredPathName).fileName() : parte.FileName;
    guarda.push_back(SemQuebras(nome).toUtf8());
    // Must come after curl_mime_filedata, which sets the part's name from the stored path; this
    // replaces it with the name chosen above.
    curl_mime_filename(p, guarda.back().constData());
    guarda.push_back(TipoDoArquivo(nome).toUtf8());
    curl_mime_type(p, guarda.back().constData());
    curl_mime_encoder(p, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

  const CURLcode r = curl_easy_perform(c);
  if (r != CURLE_OK) {
    // The buffer holds libcurl's detailed message when there is one; otherwise the general text
    // for the code is used.
    Erro = QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(r));
    return false;
  }
  return true;
}

// ---- TEmailQuorObject -----------------------------------------------------------------------

TEmailQuorObject::TEmailQuorObject()
    : PermiteAutenticacaoSemTLS(
          Configuracao::ValorInstalacao(QStringLiteral("SMTP_AUTENTICACAO_SEM_TLS"), QStringLiteral("N")) == u"S") {}

// Copies the arguments into SMTP and sends with it. With UtilizaSSL false the two TLS fields are
// not touched, so an object that has already sent with TLS keeps that mode.
bool TEmailQuorObject::Enviar(const QString &ServidorSmtp, const QString &Usuario, const QString &Senha, int Porta,
                              bool UtilizaSSL, const TMensagemEmail &Mensagem, int iLcTimeOut, bool RequerTLS) {
  SMTP.Host = ServidorSmtp;
  SMTP.Port = Porta;
  // Both the user and the password must have text other than spaces; otherwise both are cleared
  // and the send goes without authentication.
  SMTP.Autentica = !Usuario.trimmed().isEmpty() && !Senha.trimmed().isEmpty();
  SMTP.Username = SMTP.Autentica ? Usuario : QString();
  SMTP.Password = SMTP.Autentica ? Senha : QString();
  // The argument is in seconds and the setting in milliseconds: 30 becomes 30000.
  SMTP.ReadTimeout = iLcTimeOut * 1000;
  if (UtilizaSSL) {
    SMTP.HandlerSSL = true;
    SMTP.UseTLS = RequerTLS ? TClienteSMTP::utUseRequireTLS : TClienteSMTP::utUseImplicitTLS;
  }
  QString erro;
  if (EnviaSMTP(SMTP, Mensagem, PermiteAutenticacaoSemTLS, erro)) return true;
  MensagemErro = QStringLiteral("Erro ao enviar e-mail: ") + erro;
  return false;
}

bool TEmailQuorObject::Enviar365(const QString &ServidorSmtp, const QString &Usuario, const QString &Senha, int Porta,
                                 const TMensagemEmail &Mensagem, int iLcTimeOut, int Empresa, int Revenda,
                                 const QString &ApiQuorDMS) {
  // The cheap tests come first, so the web API is not asked without a company, a dealership and an
  // address. A failed query counts as "no" here, and the message then goes by SMTP.
  if (Empresa > 0 && Revenda > 0 && !ApiQuorDMS.isEmpty() && RevendaUsaMicrosoftOAuth2(Empresa, Revenda, ApiQuorDMS)) {
    // The web API takes one list of recipients and no part of its own: the text goes as the body
    // lines, and a message without a recipient would be accepted there and reach nobody. The
    // copies go too: those in CC with the recipients (they see each other there as well), each
    // blind copy in a send of its own, so that no one reads its address. Left out, the copy to
    // the user or to the dealership's archive was lost while the send said it went.
    QStringList visiveis;
    for (const auto *lista : {&Mensagem.Recipients, &Mensagem.CCList})
      for (const TEnderecoEmail &e : *lista) visiveis << e.Address;
    if (visiveis.isEmpty() && Mensagem.BccList.isEmpty()) {
      MensagemErro = QStringLiteral("Erro ao enviar e-mail: nenhum destinatário informado.");
      return false;
    }
    const QStringList anexos = ObterCaminhoDosAnexosArray(Mensagem), linhas = LinhasDoCorpo(Mensagem);
    // If the visible recipients cannot be reached, the blind copies are not tried, and
    // MensagemErro already holds the reason.
    if (!visiveis.isEmpty() && !EnviarMicrosoftOAuth2(Empresa, Revenda, visiveis.join(QStringLiteral(", ")),
                                                      Mensagem.Subject, anexos, linhas, ApiQuorDMS))
      return false;
    QStringList falhas;
    // One failed blind copy does not stop the others. Each failure takes its reason from
    // MensagemErro at once, before the next call can overwrite it.
    for (const TEnderecoEmail &oculto : Mensagem.BccList)
      if (!EnviarMicrosoftOAuth2(Empresa, Revenda, oculto.Address, Mensagem.Subject, anexos, linhas, ApiQuorDMS))
        falhas << QStringLiteral("cópia oculta para %1: %2").arg(oculto.Address, MensagemErro);
    if (falhas.isEmpty()) return true;
    // The result is false although the visible recipients already have the message, and the prefix
    // says so; calling again would send it to them a second time.
    MensagemErro = (visiveis.isEmpty() ? QString() : QStringLiteral("Mensagem enviada aos destinatários; ")) +
                   falhas.join(QStringLiteral("; "));
    return false;
  }

  TClienteSMTP cliente;  // this call's own: the object's client keeps its settings
  cliente.Host = ServidorSmtp;
  cliente.Port = Porta;
  // Authentication is set without looking at the user or password, so STARTTLS is required unless
  // PermiteAutenticacaoSemTLS is on.
  cliente.Autentica = true;
  cliente.Username = Usuario;
  cliente.Password = Senha;
  cliente.ReadTimeout = iLcTimeOut * 1000;
  cliente.UseTLS = TClienteSMTP::utUseExplicitTLS;
  cliente.HandlerSSL = true;
  cliente.SomenteTLS12 = true;
  QString erro;
  if (EnviaSMTP(cliente, Mensagem, PermiteAutenticacaoSemTLS, erro)) return true;
  MensagemErro = QStringLiteral("Erro ao enviar e-mail: ") + erro;
  return false;
}

bool TEmailQuorObject::RevendaUsaMicrosoftOAuth2(int Empresa, int Revenda, const QString &ApiQuorDMS) {
  TRevenda r;
  r.Empresa = Empresa;
  r.Revenda = Revenda;
  try {
    ZynUtils::ExigeHTTPS(ApiQuorDMS);
    const QString resposta = ZynUtils::RequisicaoHTTP(ApiQuorDMS + QStringLiteral("/Geral/EmailNFeOAuth2/NFeUsaMicrosoftOAuth2"),
                                                      QStringLiteral("POST"), r.ToJsonTexto(), QStringLiteral("application/json"));
    // Looks for the lower-case word anywhere in the reply, without parsing it as JSON; "True"
    // would not match.
    return resposta.contains(QLatin1String("true"), Qt::CaseSensitive);
  } catch (const std::exception &e) {
    MensagemErro = QStringLiteral("Erro ao buscar parâmetro: ") + QString::fromUtf8(e.what());
    // False means either "no" or a failed query; only the latter writes MensagemErro.
    return false;
  }
}

bool TEmailQuorObject::EnviarMicrosoftOAuth2(int Empresa, int Revenda, const QString &Destinatario,
                                             const QString &Assunto, const QStringList &Anexos,
                                             const QStringList &Mensagem, const QString &ApiQuorDMS) {
  TEmailMicrosoft2 m;
  m.Empresa = Empresa;
  m.Revenda = Revenda;
  m.Destinatario = Destinatario;
  m.Assunto = Assunto;
  m.Mensagem = StringListToArray(Mensagem);
  // The attachments travel as path strings; the files are not opened here.
  m.Anexos = Anexos;
  try {
    // The message, its recipients and attachments: never in clear.
    ZynUtils::ExigeHTTPS(ApiQuorDMS);
    // The reply is not examined: a send counts as done when no exception is thrown.
    ZynUtils::RequisicaoHTTP(ApiQuorDMS + QStringLiteral("/Geral/EmailNFeOAuth2/EnviarEmail"), QStringLiteral("POST"),
                             m.ToJsonTexto(), QStringLiteral("application/json"));
    return true;
  } catch (const std::exception &e) {
    MensagemErro = QStringLiteral("Erro ao enviar e-mail: ") + QString::fromUtf8(e.what());
    return false;
  }
}

QStringList TEmailQuorObject::LinhasDoCorpo(const TMensagemEmail &Mensagem) {
  if (!Mensagem.Body.isEmpty()) return StringListToArray(Mensagem.Body);
  // Senders that put their text (mostly HTML) in a part of its own leave the body empty.
  static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
  // Each text part is split on its own, so it starts a new line in the result. "\r\n" stands first
  // in the pattern so that a CR LF counts as one break: "a\r\nb" gives two lines, with no empty
  // one between them.
  QStringList r;
  for (const TParteEmail &p : Mensagem.MessageParts)
    if (!p.Anexo) r << p.Texto.split(quebra);
  return r;
}

QStringList TEmailQuorObject::ObterCaminhoDosAnexosArray(const TMensagemEmail &Mensagem) {
  // Follows the order of the parts and skips the text ones; a message without attachments gives an
  // empty list.
  QStringList r;
  for (const TParteEmail &p : Mensagem.MessageParts)
    if (p.Anexo) r << p.StoredPathName;
  return r;
}

}  // namespace EmailQuor
