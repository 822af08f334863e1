/*
 * Turns messages and error reports into JSON, hands them to the caller's callback and interprets
 * the reply. Confirma joins the steps: it sends a confirmation through Envia and lets LeResposta
 * judge the returned value under the rule the caller chose.
 */
#include "common/callback/EnviaCallback.h"

#include <string>

namespace UEnviaCallback {

using ZynUtils::Json;

QString NomeTipo(TTipoMensagem Tipo) {
  switch (Tipo) {
    case TTipoMensagem::Erro: return QStringLiteral("mtError");
    case TTipoMensagem::Aviso: return QStringLiteral("mtWarning");
    case TTipoMensagem::Informacao: return QStringLiteral("mtInformation");
    case TTipoMensagem::Confirmacao: return QStringLiteral("mtConfirmation");
    case TTipoMensagem::ConfirmacaoDLL: return QStringLiteral("mtConfirmationDLL");
    case TTipoMensagem::Personalizada: return QStringLiteral("mtCustom");
  }
  // Reached only by a value outside the enumerators, which then travels as a warning.
  return QStringLiteral("mtWarning");
}

Json Envia(TDBXCallback *cb, const TMensagem &Mensagem) {
  if (!cb) return nullptr;
  return cb->Execute(Mensagem.ParaJson());
}

bool LeResposta(const Json &Resposta, TLeituraResposta Leitura) {
  switch (Leitura) {
    case TLeituraResposta::SoVerdadeiro: return Resposta.is_boolean() && Resposta.get<bool>();
    case TLeituraResposta::VerdadeiroOuSIM:
      if (Resposta.is_boolean()) return Resposta.get<bool>();
      // The match is exact: "sim" or "Sim" does not confirm.
      return Resposta.is_string() && Resposta.get_ref<const std::string &>() == "SIM";
    // Null, a number or even the text "NAO" counts as a yes here.
    case TLeituraResposta::SalvoFalso: return !(Resposta.is_boolean() && !Resposta.get<bool>());
  }
  return false;
}

bool Confirma(TDBXCallback *cb, const QString &Texto, TLeituraResposta Leitura, bool SemCallback) {
  // Decided here because the JSON null that Envia gives without a callback would read as yes under
  // SalvoFalso and as no under the other two rules, ignoring SemCallback.
  if (!cb) return SemCallback;
  return LeResposta(Envia(cb, {TTipoMensagem::Confirmacao, Texto}), Leitura);
}

Json TRelatorioErro::ParaJson() const {
  Json r = Json::object();
  r["PForm"] = Form.toStdString();
  r["PMens"] = Mens.toStdString();
  r["PSQL"] = SQL.toStdString();
  r["PEmesage"] = Emesage.toStdString();
  r["PUsuario"] = std::to_string(Usuario);
  r["PEmpresa"] = std::to_string(Empresa);
  r["PRevenda"] = std::to_string(Revenda);
  return r;
}

void Envia(TDBXCallback *cb, const TRelatorioErro &Relatorio) {
  if (cb) cb->Execute(Relatorio.ParaJson());
}

}  // namespace UEnviaCallback
