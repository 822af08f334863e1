// The credit analysis that the dealership system's web API makes of a customer, and the queue of
// customers whose credit limit the limits interface sends.

#include <QScopeGuard>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/general/ClassesWeb.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/FloatFormat.h"

using UConsultaValor::TParam;

namespace {

// The dealership's switch that Comando reads (null read as "N"); "N" when it is not checked or
// the dealership has no row.
QString Chave(TSQLDataSet &ds, bool Verificar, const QString &Comando, int Empresa, int Revenda) {
  if (!Verificar) return QStringLiteral("N");
  const QVariant v = UConsultaValor::PrimeiroValor(ds, Comando, {TParam("Empresa", Empresa), TParam("Revenda", Revenda)});
  return v.isValid() ? v.toString() : QStringLiteral("N");
}

}  // namespace

// --- server -----------------------------------------------------------------------------------

bool TdmGeralServer::ConsultarAnaliseCreditoDeps(int piEmpresa, int piRevenda, int piCliente,
                                                 double dPfLimiteRequisitado, QString &sPfRetorno,
                                                 bool bPfVerificarUtilizaIntegracao) {
  // Without the check no analysis is ever made.
  const QString ativo = Chave(sdsConsultaLoc, bPfVerificarUtilizaIntegracao,
                              QStringLiteral("SELECT coalesce(ATIVO, 'N') AS ATIVO FROM GER_INTEGRA_DEPS WHERE "
                                             "EMPRESA = :Empresa AND REVENDA = :Revenda"),
                              piEmpresa, piRevenda);
  if (ativo != u"P" && ativo != u"H") return true;

  try {
    udmGeral::TRequestAnaliseCreditoDeps pedido;
    pedido.Empresa = piEmpresa;
    pedido.Revenda = piRevenda;
    pedido.Cliente = piCliente;
    pedido.LimiteRequisitado = runtime::FormatFloat(QStringLiteral("###,###,###,##0.00"), dPfLimiteRequisitado);
    sPfRetorno = RequisicaoJSON(ContextoAplicacao().APIQuorDMS() + QStringLiteral("/IntegracaoDeps/ConsultarAnaliseCreditoDeps"),
                                QStringLiteral("POST"), pedido.ToJsonTexto(), false, true);
    sPfRetorno = sPfRetorno.toUpper().replace(u'|', u'\r').toUpper().remove(u'"');
    // The web API approves with the answer OK CLIENTE and nothing else; an answer that only holds
    // those words ("NAO OK CLIENTE", "OK CLIENTE BLOQUEADO") is no approval.
    return sPfRetorno.trimmed() == u"OK CLIENTE";
  } catch (const std::exception &e) {
    sPfRetorno += u' ' + QString::fromUtf8(e.what());
    return false;
  }
}

void TdmGeralServer::GravaLimiteCredito(int piEmpresa, int piRevenda, int piCliente, bool pbVerificaUtilizaIntegracao) {
  if (piCliente <= 0) return;
  if (Chave(sdsConsultaLoc, pbVerificaUtilizaIntegracao,
            QStringLiteral("SELECT COALESCE(RP.UTILIZA_PLR_API, 'N') AS UtilizaPlrApi FROM REN_PARAMETRO RP WHERE "
                           "RP.EMPRESA = :Empresa AND RP.REVENDA = :Revenda"),
            piEmpresa, piRevenda) != u"S")
    return;
  const bool naFila =
      UConsultaValor::PrimeiroValor(sdsConsultaLoc,
                              QStringLiteral("SELECT RLC.CLIENTE FROM REN_LIMITE_CREDITO RLC WHERE RLC.CLIENTE = :Cliente"),
                              {TParam("Cliente", piCliente)})
          .isValid();
  udmGeral::Executa(sdsConsultaLoc,
                    naFila ? QStringLiteral("UPDATE REN_LIMITE_CREDITO SET DTA_ENVIO = NULL WHERE CLIENTE = :Cliente")
                           : QStringLiteral("INSERT INTO REN_LIMITE_CREDITO (CLIENTE) VALUES (:Cliente)"),
                    {TParam("Cliente", piCliente)});
}

// --- client -----------------------------------------------------------------------------------

bool TdmGeral::ConsultarAnaliseCreditoDeps(int piEmpresa, int piRevenda, int piCliente, double pdLimiteRequisitado,
                                           QString &psRetorno, bool pbVerificarUtilizaIntegracao) {
  // The server's request authenticates with the password in the context: read it once here.
  // Without it the web API refuses the call, and the analysis says so.
  try {
    CarregaSenhaUsuario();
  } catch (const std::exception &) {
  }
  return Servidor().ConsultarAnaliseCreditoDeps(piEmpresa, piRevenda, piCliente, pdLimiteRequisitado, psRetorno,
                                                pbVerificarUtilizaIntegracao);
}

