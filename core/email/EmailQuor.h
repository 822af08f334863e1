#pragma once
// TEmailQuorObject: sends one prepared message for the system's mail senders, by SMTP (libcurl,
// with MIME parts and attachments) or, for dealerships that mail through Microsoft OAuth2,
// through the web API. Each caller makes its own object; the SMTP settings of Enviar stay from one
// call to the next. No operation raises for a failed send: it returns false and keeps the reason in
// MensagemErro. TLS always verifies the server (the CA bundle of ZynUtils::ConfiguracaoHTTP when
// set, else the system's), and credentials never cross an unencrypted connection unless
// PermiteAutenticacaoSemTLS says so.
#include <QString>
#include <QStringList>

#include "common/json/ObjetoJSON.h"
#include "core/email/MensagemEmail.h"

namespace EmailQuor {

// The settings of one SMTP client (what Enviar keeps between calls).
struct TClienteSMTP {
  enum TUseTLS { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };
  QString Host;
  int Port = 25;
  bool Autentica = false;  // default authentication with Username and Password
  QString Username;
  QString Password;
  int ReadTimeout = 0;  // ms; 0: none
  TUseTLS UseTLS = utNoTLSSupport;
  bool HandlerSSL = false;   // the TLS 1.2 client handler is bound
  bool SomenteTLS12 = false; // TLS 1.2 is the only version allowed
};

class TRevenda : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  ZYN_JSON(TRevenda, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda))
};

class TEmailMicrosoft2 : public TRevenda {
 public:
  QString Destinatario;  // the recipients, ", " between them
  QString Assunto;
  QStringList Mensagem;  // the body, one element per line
  QStringList Anexos;    // stored paths of the attachment files
  ZYN_JSON_HERDA(TEmailMicrosoft2, TRevenda, ZYN_CAMPO(Destinatario), ZYN_CAMPO(Assunto), ZYN_CAMPO(Mensagem),
                 ZYN_CAMPO(Anexos))
};

class TEmailQuorObject : public ZynUtils::TObjetoJSON {
 public:
  TEmailQuorObject();

  bool Enviar(const QString &ServidorSmtp, const QString &Usuario, const QString &Senha, int Porta, bool UtilizaSSL,
              const TMensagemEmail &Mensagem, int iLcTimeOut, bool RequerTLS);
  bool Enviar365(const QString &ServidorSmtp, const QString &Usuario, const QString &Senha, int Porta,
                 const TMensagemEmail &Mensagem, int iLcTimeOut, int Empresa, int Revenda, const QString &ApiQuorDMS);
  bool EnviarMicrosoftOAuth2(int Empresa, int Revenda, const QString &Destinatario, const QString &Assunto,
                             const QStringList &Anexos, const QStringList &Mensagem, const QString &ApiQuorDMS);
  bool RevendaUsaMicrosoftOAuth2(int Empresa, int Revenda, const QString &ApiQuorDMS);
  static QStringList ObterCaminhoDosAnexosArray(const TMensagemEmail &Mensagem);
  // The lines the web API gets as the message's text: the body's, or, when the body is empty,
  // those of the text parts in their order.
  static QStringList LinhasDoCorpo(const TMensagemEmail &Mensagem);
  static QStringList StringListToArray(const QStringList &List) { return List; }

  TClienteSMTP SMTP;     // Enviar's client settings
  QString MensagemErro;  // the last failure; a later success keeps it
  // Authenticating on a connection without TLS (the installation value
  // SMTP_AUTENTICACAO_SEM_TLS = "S"); otherwise a server that offers no STARTTLS gets no
  // credentials and the send fails.
  bool PermiteAutenticacaoSemTLS = false;

  ZYN_JSON(TEmailQuorObject, ZYN_CAMPO(MensagemErro))
};

// Sends Mensagem with the settings of Cliente. False with the reason in Erro.
bool EnviaSMTP(const TClienteSMTP &Cliente, const TMensagemEmail &Mensagem, bool PermiteAutenticacaoSemTLS,
               QString &Erro);

}  // namespace EmailQuor

using EmailQuor::TEmailQuorObject;
