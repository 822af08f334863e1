#include "core/logs/LogErro.h"

#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/runtime/Strings.h"

namespace ULogErro {

namespace {

QString TextoOuNull(const QString &Texto) {
  return runtime::Trim(Texto).isEmpty() ? QStringLiteral("null") : runtime::QuotedStr(Texto);
}

}  // namespace

QString SQLGravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                        const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS,
                        const QString &BancoDados, TDateTime DataHora) {
  const bool semRevenda = PEmpresa < 1 || PRevenda < 1;
  const QStringList valores{QString::number(PUsuario),
                            ZynUtils::DataHoraPSql(BancoDados, DataHora),
                            TextoOuNull(PFormulario),
                            TextoOuNull(PEMessage),
                            TextoOuNull(PSQL),
                            TextoOuNull(PMensagem),
                            semRevenda ? QStringLiteral("null") : QString::number(PEmpresa),
                            semRevenda ? QStringLiteral("null") : QString::number(PRevenda),
                            runtime::QuotedStr(pQuorDMS)};
  return QStringLiteral("insert into GER_LOG_ERRO (USUARIO,    DTA_ERRO,   FORMULARIO, EMESSAGE,   SQL,        "
                        "MENSAGEM,   EMPRESA,    REVENDA,    QUOR_DMS)   values (") +
         valores.join(QStringLiteral(", ")) + QStringLiteral(" )");
}

bool GravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                  const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS) {
  if (!Aplicacao || !udmConexao::dmConexao) return false;
  const QString sql = SQLGravaLogErro(PUsuario, PFormulario, PEMessage, PSQL, PMensagem, PEmpresa, PRevenda,
                                      pQuorDMS, Aplicacao->BancoDados(), Aplicacao->DataHora(false, true));
  return udmConexao::dmConexao->ExecutaDML(sql);
}

}  // namespace ULogErro
