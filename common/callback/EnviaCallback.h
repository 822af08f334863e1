#pragma once
// The server side of the callback messages (the client side is MessageCallback.h and the general
// data module's RespondeCallback): what a server operation sends to its caller while it runs, built
// in one place so the bytes on the wire are the same everywhere. A message travels as one JSON
// text "<kind>#$#<text>"; an error report as a JSON object of texts. No callback: nothing is sent.

#include <QString>

#include "common/json/Json.h"
#include "platform/remote/Callback.h"

namespace UEnviaCallback {

// The kinds the client tells apart (by name, anywhere in the text).
enum class TTipoMensagem { Erro, Aviso, Informacao, Confirmacao, ConfirmacaoDLL, Personalizada };

// "mtError", "mtWarning", "mtInformation", "mtConfirmation", "mtConfirmationDLL", "mtCustom".
QString NomeTipo(TTipoMensagem Tipo);
inline const QString kSeparador = QStringLiteral("#$#");

struct TMensagem {
  TTipoMensagem Tipo;
  QString Texto;
  QString TextoCompleto() const { return NomeTipo(Tipo) + kSeparador + Texto; }
  ZynUtils::Json ParaJson() const { return TextoCompleto().toStdString(); }
};

// Sends the message and answers what the caller answered (JSON null without a callback).
ZynUtils::Json Envia(TDBXCallback *cb, const TMensagem &Mensagem);
inline void Erro(TDBXCallback *cb, const QString &Texto) { Envia(cb, {TTipoMensagem::Erro, Texto}); }
inline void Aviso(TDBXCallback *cb, const QString &Texto) { Envia(cb, {TTipoMensagem::Aviso, Texto}); }
inline void Informacao(TDBXCallback *cb, const QString &Texto) { Envia(cb, {TTipoMensagem::Informacao, Texto}); }

// How the answer to a confirmation is read: callers have read it three ways, kept apart here.
enum class TLeituraResposta {
  SoVerdadeiro,     // only JSON true confirms
  VerdadeiroOuSIM,  // JSON true, or the text "SIM" (a library host's answer)
  SalvoFalso,       // everything but JSON false confirms
};
bool LeResposta(const ZynUtils::Json &Resposta, TLeituraResposta Leitura);

// Asks Texto as an "mtConfirmation" message; SemCallback is the answer when there is no callback.
bool Confirma(TDBXCallback *cb, const QString &Texto, TLeituraResposta Leitura, bool SemCallback);

// An error report for the client's error form and log: texts under "PForm", "PMens", "PSQL",
// "PEmesage", and the three numbers as decimal texts under "PUsuario", "PEmpresa", "PRevenda".
struct TRelatorioErro {
  QString Form, Mens, SQL, Emesage;
  int Usuario = 0, Empresa = 0, Revenda = 0;
  ZynUtils::Json ParaJson() const;
};
void Envia(TDBXCallback *cb, const TRelatorioErro &Relatorio);

}  // namespace UEnviaCallback
