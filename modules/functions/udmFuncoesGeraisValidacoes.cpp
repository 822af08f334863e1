// Validators, formatters and personal-data masking of the general functions facade: the rules are
// pure functions (Validadores.h, AnonimizacaoLGPD.h); here they meet the context's brand and
// state, the dialogs, the database and the NF-e services.

#include <QScopeGuard>
#include <memory>

#include "common/zynutils/Calculos.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "fiscal/model/Rotinas.h"
#include "modules/functions/AnonimizacaoLGPD.h"
#include "modules/functions/Validadores.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace {

// A key's issuer state code (characters 1-2): two digits, or -1.
int CodigoUfDaChave(const QString &Chave) {
  // The range test takes ASCII digits only; QChar's own digit test would also accept digits of
  // other scripts.
  const auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };
  // The size test comes first because at() needs a valid index. "35..." goes on to give 35, while
  // "3A..." and a one-character key give -1, a value no pair of digits can produce.
  if (Chave.size() < 2 || !digito(Chave.at(0)) || !digito(Chave.at(1))) return -1;
  return Chave.left(2).toInt();
}

// Recomputes the check digit over the first 43 characters and compares it, as text, with character
// 44. Copy counts positions from 1.
bool DigitoConfere(const QString &Chave) {
  try {
    return uNotaFiscalEletronicaObj::CalculaDVModulo11(runtime::Copy(Chave, 1, 43), 9, false) ==
           runtime::Copy(Chave, 44, 1);
  } catch (const runtime::EConvertError &) {
    return false;  // a character other than a digit: no valid key
  }
}

}  // namespace

int TdmFuncoesGerais::ChassiValido(const QString &chassi) {
  return Validadores::ChassiValido(chassi, ContextoAplicacao().TipoMarca());
}

// Runs the cheap checks first and stops at the first one that fails. An empty key is accepted, a
// key of a model other than 55 gets local checks only, and a model 55 key must pass the local
// checks, then the service check, then the query itself. Each refusal goes through recusa, so
// false comes with a warning already shown.
bool TdmFuncoesGerais::ValidaChaveAcesso(int pEmpresa, int pRevenda, const QString &pChaveAcesso) {
  if (pChaveAcesso.isEmpty()) return true;
  const auto recusa = [](const QString &Motivo, const QString &Descricao) {
    dialogs::Current().Warning(QStringLiteral("[Erro 2647] Não foi possível validar a chave de acesso.\r\n") +
                               QStringLiteral("Motivo [%1] - [%2] ").arg(Motivo, Descricao));
    return false;
  };
  const QString invalida = QStringLiteral("Chave de Acesso da Nota Fiscal Eletrônica inválida.");
  // Characters 21 and 22 hold the document model, which decides whether the key is queried at all.
  if (runtime::Copy(pChaveAcesso, 21, 2) != u"55") {
    // A key of another model (an NFC-e, 65) is not asked of the authority here, but a key of 44
    // characters whose check digit does not match is no key of any model: a mistyped digit, the
    // model's own included ("56" for "55"), passed as valid.
    if (pChaveAcesso.size() == 44 && !DigitoConfere(pChaveAcesso)) return recusa(QStringLiteral("99"), invalida);
    return true;
  }
  const int codigoUf = CodigoUfDaChave(pChaveAcesso);
  // Both tests need nothing but the key, so a mistyped one is refused before any service or
  // database is used. Refusals decided here carry the reason "99", as no service status exists
  // yet.
  if (codigoUf < 0 || !DigitoConfere(pChaveAcesso)) return recusa(QStringLiteral("99"), invalida);

  // The two are passed to VerificaServidoNFeZyn as description first and status second, but to
  // recusa the other way round. Both are plain strings, so the compiler would not notice a swap.
  QString status, descricao;
  if (!VerificaServidoNFeZyn(pEmpresa, pRevenda, descricao, status, false, QStringLiteral("NFe")))
    return recusa(status, descricao);

  TAplicacao &apl = ContextoAplicacao();
  // The query address and state code belong to the application context, which outlives this call.
  // Their current values are copied into the guard before either is changed, and are put back on
  // each way out, also when ConsultaNfe throws.
  const auto restaura = qScopeGuard([&apl, ws = apl.WsNfeConsultaProtocolo(), uf = apl.NfeCodigoUf()] {
    apl.SetWsNfeConsultaProtocolo(ws);
    apl.SetNfeCodigoUf(uf);
  });
  std::unique_ptr<data::ClientDataSet> ws;
  // The address is looked up for the state that issued the key, not for the branch's own state.
  // The code put into the SQL text is an integer from 0 to 99, built from two checked digits.
  udmConexao::Conexao().RetornaDataset(
      ws, QStringLiteral("select W.PRO_NFECONSULTAPROTOCOLO, W.HOM_NFECONSULTAPROTOCOLO, E.UF "
                         "from GER_NFE_WEBSERVICE W join GER_ESTADO E on E.UF = W.WS_UF where E.COD_UF = %1")
              .arg(codigoUf));
  // Stays empty when the state has no row, and is set in the context even then, so the previous
  // state's address is not used for this key.
  QString endereco;
  if (ws && !ws->IsEmpty())
    endereco = ws->FieldByName(apl.NfeAmbiente() == 1 ? QStringLiteral("PRO_NFECONSULTAPROTOCOLO")
                                                      : QStringLiteral("HOM_NFECONSULTAPROTOCOLO"))
                   .AsString();
  ws.reset();
  apl.SetWsNfeConsultaProtocolo(endereco);
  apl.SetNfeCodigoUf(codigoUf);

  QString motivo, protocolo;
  TDateTime processamento = 0;
  // VerificaServidoNFeZyn received this same variable, so it is emptied to keep an earlier status
  // from being read as the answer of the query.
  status.clear();
  ConsultaNfe(pChaveAcesso, status, motivo, protocolo, processamento, 0);
  // These three statuses accept the key. Any other one, an empty one included, is refused with the
  // status and reason the query gave.
  if (status == u"100" || status == u"150" || status == u"124") return true;
  return recusa(status, motivo);
}

bool TdmFuncoesGerais::ChecaCEP(int pfCep, const QString &pfEstado) { return Validadores::ChecaCEP(pfCep, pfEstado); }
QString TdmFuncoesGerais::FaixaCEPValidos(const QString &pfEstado) { return Validadores::FaixaCEPValidos(pfEstado); }

// The return value lists what is missing and is empty when nothing is. It does not depend on
// bExibeMensagem or on the brand tests, which only decide whether the same text is also shown.
QString TdmFuncoesGerais::ValidarNumeroDN(const QString &sNumeroDN, const QString &sDigitoDN, const QString &sMarca,
                                          bool bExibeMensagem, const QString &sMsg) {
  const QString faltas = Validadores::ValidarNumeroDN(sNumeroDN, sDigitoDN, sMarca, sMsg);
  if (bExibeMensagem && !faltas.isEmpty()) {
    const QString marca = ZynUtils::MaiusculasComAcento(sMarca);
    // Two brands are tested: the one passed in, upper-cased first, and the context's, compared as
    // it stands. Either can bring up the dialog.
    const QString &daRevenda = ContextoAplicacao().Marca();
    if (marca == u"JEEP" || marca == u"CHRY" || marca == u"PEUG" || daRevenda == u"LEAP" ||
        ZynUtils::MarcaFiat(daRevenda, true))
      dialogs::Current().Warning(QStringLiteral("Informações Obrigatórias no Módulo: ") + faltas);
  }
  return faltas;
}

// The second argument is ignored; the brand used for formatting is the context's.
QString TdmFuncoesGerais::FormataNumeroDN(const QString &sPvNumeroDN, const QString &, bool bFormata) {
  return Validadores::FormataNumeroDN(sPvNumeroDN, bFormata, ContextoAplicacao().Marca());
}

QString TdmFuncoesGerais::ExtraiDigito7DoNumeroDN(const QString &sPfNumeroDN) {
  return Validadores::ExtraiDigito7DoNumeroDN(sPfNumeroDN);
}
QString TdmFuncoesGerais::IncluiDigito7NoNumeroDN(const QString &sPfNumeroDN, const QString &sPfTabela) {
  return Validadores::IncluiDigito7NoNumeroDN(sPfNumeroDN, sPfTabela);
}
QString TdmFuncoesGerais::FormataCNPJCPF(const QString &sPfCNPJCPF) { return Validadores::FormataCNPJCPF(sPfCNPJCPF); }
QString TdmFuncoesGerais::ValidarFormatoAnoMes(const QString &sPfAnoMes) {
  return Validadores::ValidarFormatoAnoMes(sPfAnoMes);
}

// True means the text was found and the user has been warned, so callers must treat true as the
// refusal. pCaracter is searched as one sequence: "./" matches only where both characters stand
// together.
bool TdmFuncoesGerais::ProcuraStringEmString(const QString &pCampo, const QString &pCaracter) {
  // The empty case is tested apart because QString::contains finds an empty string in any text,
  // which would warn on each field.
  if (pCaracter.isEmpty() || !pCampo.contains(pCaracter)) return false;
  dialogs::Current().Warning(QStringLiteral("Campo não pode conter o(s) caracter(es) [%1].").arg(pCaracter));
  return true;
}

bool TdmFuncoesGerais::ValidaMarca() { return Validadores::ValidaMarca(ContextoAplicacao().Marca()); }

QString TdmFuncoesGerais::RetornaCodigoMD5() {
  // The state's row answers with its code, a null one included; only a state without a row
  // falls back to SP's.
  for (const QString &uf : {ContextoAplicacao().UFRevenda(), QStringLiteral("SP")}) {
    const UConsultaValor::TValor v = UConsultaValor::Primeiro(
        Servidor().sdsAux, QStringLiteral("select CODIGO_MD5 from GER_DADOS_PAF_ECF  where UF = ") + runtime::QuotedStr(uf));
    if (v.TemLinha()) return v.Texto();
  }
  // Reached only when neither the branch's state nor SP has a row.
  return {};
}

QString TdmFuncoesGerais::RetiraZeros(const QString &Codigo) { return Validadores::RetiraZeros(Codigo); }
QString TdmFuncoesGerais::RetiraBarras(const QString &Codigo) { return Validadores::RetiraBarras(Codigo); }
QString TdmFuncoesGerais::RetiraEspacos(const QString &Codigo) { return Validadores::RetiraEspacos(Codigo); }
QString TdmFuncoesGerais::RetiraPontos(const QString &Codigo) { return Validadores::RetiraPontos(Codigo); }
QString TdmFuncoesGerais::Retiratraco(const QString &Codigo) { return Validadores::Retiratraco(Codigo); }

// Both the brand and the brand type come from the context, so the same text may be masked
// differently in another installation.
QString TdmFuncoesGerais::RetornaAnonimizado(const QString &sPbInformacao, TTipoCampoAnonimizacao iPbTipo) {
  TAplicacao &apl = ContextoAplicacao();
  return AnonimizacaoLGPD::RetornaAnonimizado(sPbInformacao, iPbTipo, apl.Marca(), apl.TipoMarca());
}
QString TdmFuncoesGerais::AjustaNomeClienteLGPD(const QString &pNome, const QString &sLcMarca) {
  return AnonimizacaoLGPD::AjustaNomeClienteLGPD(pNome, sLcMarca);
}
QString TdmFuncoesGerais::AjustaPlacaLGPD(const QString &Placa) { return AnonimizacaoLGPD::AjustaPlacaLGPD(Placa); }
