// The SAT/MFE operations of the fiscal services (the payment integrator's card sale and the
// reconciliation of its identifiers into a sale's payment conditions) and the dealership data of
// a DANFE.
#include "common/callback/EnviaCallback.h"
#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/services/uNfeDMSServer.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"

#include <QScopeGuard>

namespace ServicosFiscais {

namespace {

using udmGeral::Contexto;

// The request key sent when the point of sale has none of its own.
const QString kChaveRequisicaoPadrao = QStringLiteral("71402837-4210-7043-2017-304812740293");

}  // namespace

bool TServicosFiscais::IniciaVendaSatVek(int, int, const QString &pEstabelecimento, const QString &pSerialPos,
                                         const QString &, double pIcmsBaseSAT, double pValorTotalVenda,
                                         QString &pReferenciaClient, QString &pIdPagamento, const QString &pGuidPOS) {
  try {
    const TAplicacao &apl = Contexto();
    uNfeDMSServer::TIniciaVendaVekSat v;
    v.ChaveRequisicao = pGuidPOS.isEmpty() ? kChaveRequisicaoPadrao : pGuidPOS;
    v.Estabelecimento = pEstabelecimento;
    v.SerialPos = pSerialPos;
    v.Cnpj = apl.CNPJ();
    v.IcmsBase = pIcmsBaseSAT;
    v.ValorTotalVenda = pValorTotalVenda;
    v.HabilitarMultiplosPagamentos = QStringLiteral("false");
    v.HabilitarControleAntiFraude = QStringLiteral("false");
    v.CodigoMoeda = QStringLiteral("BRL");
    v.EmitirCupomNFCE = QStringLiteral("false");
    v.OrigemPagamento = QStringLiteral("false");
    v.UrlServico = apl.UrlVekClient();
    const bool iniciada = v.Executa();
    pReferenciaClient = v.IdReferenciaClient();
    pIdPagamento = v.IdPagamento();
    // A sale the integrator did not start is no success: the point of sale would wait for a
    // payment nobody asked for.
    if (!iniciada)
      qWarning("IniciaVendaSatVek: venda não iniciada pelo integrador: %s",
               qUtf8Printable(v.Motivo().isEmpty() ? v.XmlRetorno() : v.Motivo()));
    return iniciada;
  } catch (const runtime::Exception &) {
    return false;
  }
}

bool TServicosFiscais::ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString &pChave,
                                       TDBXCallback *cbPfMensagem) {
  try {
    uNfeDMSServer::TConciliarCFeMFE c;
    c.UrlGetConciliacao = Contexto().UrlVekClient() +
                          QStringLiteral("Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=");
    c.Chave = pChave;
    c.Executa();
    NFeUtil::TValorRetorno valor;
    QString erro;
    if (!valor.FromJson(c.Retorno(), &erro)) throw runtime::Exception(erro);
    TConsultaUnidade aux2(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux2"));
    TConsultaUnidade aux(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux"));
    for (const auto &r : valor.RetornoIntegradorList) {
      data::ClientDataSet &q = udmGeral::Abre(
          aux2,
          QStringLiteral("select OPERACAO, ID_PAGAMENTO_SEFAZ_SAT, ID_FILA_SEFAZ_SAT, ID_RETORNO_SEFAZ_SAT, "
                         "ID_REFERENCIA_CLIENT_SAT from FAT_OPERACAO_CONDICAO where EMPRESA = :E and REVENDA = :R "
                         "and OPERACAO = :O and ID_REFERENCIA_CLIENT_SAT = :C"),
          {{"E", pEmpresa}, {"R", pRevenda}, {"O", pOperacao}, {"C", r->IdReferenciaClient}});
      const auto fecha = qScopeGuard([&aux2] { aux2.Close(); });
      const auto grava = [&](const char *coluna, int valor) {
        udmGeral::Executa(
            aux,
            QStringLiteral("update FAT_OPERACAO_CONDICAO set %1 = :V where EMPRESA = :E and "
                           "REVENDA = :R and OPERACAO = :O and ID_REFERENCIA_CLIENT_SAT = :C")
                .arg(QString::fromLatin1(coluna)),
            {{"V", valor}, {"E", pEmpresa}, {"R", pRevenda}, {"O", pOperacao}, {"C", r->IdReferenciaClient}});
      };
      // Row by row, each identifier that differs is written at once, one statement per identifier.
      // The integrator's return is read as a number only where a row is compared with it: an
      // unreadable one fails the reconciliation after what was written before it, and one of a
      // reference no condition holds is never read.
      for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName(QStringLiteral("ID_PAGAMENTO_SEFAZ_SAT")).AsInteger() != r->IdPagamento)
          grava("ID_PAGAMENTO_SEFAZ_SAT", r->IdPagamento);
        if (q.FieldByName(QStringLiteral("ID_FILA_SEFAZ_SAT")).AsInteger() != r->IdFila)
          grava("ID_FILA_SEFAZ_SAT", r->IdFila);
        const int retorno = runtime::StrToInt(r->Retorno);
        if (q.FieldByName(QStringLiteral("ID_RETORNO_SEFAZ_SAT")).AsInteger() != retorno)
          grava("ID_RETORNO_SEFAZ_SAT", retorno);
      }
    }
    return true;
  } catch (const std::exception &e) {
    const QString texto = dynamic_cast<const runtime::Exception *>(&e)
                              ? static_cast<const runtime::Exception &>(e).Message()
                              : QString::fromUtf8(e.what());
    UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Erro ao conciliar o MFE\n") + texto);
    return false;
  }
}

void TServicosFiscais::CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString &, int &pTipoIntegracao,
                                        QString &pLogotipo, QString &pMarcaDagua, bool) {
  TConsultaUnidade aux(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux"));
  data::ClientDataSet &q = udmGeral::Abre(
      aux,
      QStringLiteral("select LOGOMARCA, USAR_4DECIMAIS_PECAS from GER_REVENDA where EMPRESA = :E and REVENDA = :R"),
      {{"E", pEmpresa}, {"R", pRevenda}});
  // The logo is the image's bytes (a binary column): as text, one character of the system's code
  // page for each byte, which gives them back whole. Taken as UTF-8, every byte of a JPEG or a PNG
  // past ASCII became a replacement character and the logo was lost; a file name kept there reads
  // as before.
  pLogotipo = !q.IsEmpty() && !q.FieldByName(QStringLiteral("LOGOMARCA")).IsNull()
                  ? encoding::FromWindows1252(q.FieldByName(QStringLiteral("LOGOMARCA")).AsBytes())
                  : QString();
  aux.Close();
  pTipoIntegracao = 0;  // tiVeltra
  pMarcaDagua.clear();
}

}  // namespace ServicosFiscais
