#pragma once
// The mail senders' common ground: the current dealership's mail settings (the general set and the
// invoice set of GER_REVENDA), the address lists as users type them, the HTML document of the
// automatic mails, the send through TEmailQuorObject (SMTP, or the Office 365 route) and the
// report of a failure to the dealership's return user. A send that answers false is a failure
// like any other: Envia raises it with the sender's MensagemErro.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/email/MensagemEmail.h"

class TSQLDataSet;

namespace EmailRevenda {

// One set of SMTP settings of a dealership.
struct TConfiguracao {
  QString Host, Usuario, Senha;  // the password deciphered
  int Porta = 0;
  bool SSL = false, TLS = false, Office365 = false;
  int TimeOut = 10;  // seconds: READTIMEOUT when above 0
};

// The mail columns of one GER_REVENDA row; all empty (flags off, port 0) without the row.
struct TRevendaEmail {
  bool Existe = false;
  TConfiguracao Geral, NFe;
  QString EmailAgenda, NomeFantasia;
  QString NFeEmailEnvio, NFeMensagemEmail, NFeAssuntoEmail;
  QVariant UsuarioRetorno;  // null: nobody is told of a failure
};

// READTIMEOUT as the senders use it: the value when above 0, else 10.
int TimeOut(const QVariant &ReadTimeout);

// Reads the row of the dealership through ds ("select * from GER_REVENDA ...", bound), closing it
// again. Database errors raise.
TRevendaEmail LeRevenda(TSQLDataSet &ds, int Empresa, int Revenda);

// "a@x; b@y, Nome <c@z>" as addresses (";" or "," between them, blanks trimmed, empty ones
// dropped); "Nome <c@z>" gives the name and the address apart.
QList<EmailQuor::TEnderecoEmail> Enderecos(const QString &Lista);
EmailQuor::TEnderecoEmail Endereco(const QString &Texto);

// The HTML document of the automatic mails for Conteudo (the head, a paragraph per line, the
// end), one element per line.
QStringList DocumentoHTML(const QString &Conteudo);
extern const char *const kTipoHTML;       // the document part's content type
extern const char *const kTipoMensagem;   // the message's own content type

// Sends Mensagem with the settings, through the Office 365 route when they say so (with the
// context's company, dealership and web API). Raises runtime::Exception on any failure.
void Envia(const TConfiguracao &Configuracao, const EmailQuor::TMensagemEmail &Mensagem);

// The internal message (from user 0) to the return user (with SemAspas every single quote removed from
// the text); nothing when UsuarioRetorno is null. Needs the general server module.
void ReportaFalha(const QVariant &UsuarioRetorno, const QString &Assunto, const QString &Texto, bool SemAspas = true);

// "Ana maria DA silva" -> "Ana Maria Da Silva": a capital after a blank and at the start, small
// letters elsewhere.
QString NomeProprio(const QString &Texto);

}  // namespace EmailRevenda
