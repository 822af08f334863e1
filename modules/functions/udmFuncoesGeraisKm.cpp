// The km of a vehicle: the check of a new work order's km against the chassis' latest order and
// the average km per month since the sale.

#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Calculos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/DateFormat.h"

namespace {

using udmGeral::Abre;

// The chassis' work orders (leaving out situation 7) through the attendance that ties them to it.
const char kOrdensChassi[] =
    "from OFI_ORDEM_SERVICO OS join OFI_ATENDIMENTO A on A.EMPRESA = OS.EMPRESA and A.REVENDA = OS.REVENDA and "
    "A.CONTATO = OS.CONTATO where A.CHASSI = :CH and coalesce(OS.SITUACAO_OS, 0) <> 7";

}  // namespace

bool TdmFuncoesGeraisServer::KmValida(data::Connection &Conexao, const QString &pChassi, int pKM,
                                      TDBXCallback *cbPfMensagem, int pNroVirada, const QString &pDataEmissao) {
  if (pChassi.isEmpty()) return false;
  TSQLDataSet &ds = sdsAux2;
  ds.SQLConnection = &Conexao;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });

  // The latest order among those that are the latest of their own attendance.
  const QVariant ultima = UConsultaValor::PrimeiroValor(
      ds,
      QStringLiteral("select max(OS.DTA_EMISSAO) ") + QString::fromLatin1(kOrdensChassi) +
          QStringLiteral(" and OS.NRO_OS = (select max(O2.NRO_OS) from OFI_ORDEM_SERVICO O2 where O2.EMPRESA = "
                         "OS.EMPRESA and O2.REVENDA = OS.REVENDA and O2.CONTATO = OS.CONTATO)"),
      {{"CH", pChassi}});
  const bool haOrdem = ultima.isValid() && !ultima.isNull();
  const TDateTime dataUltima = haOrdem ? ultima.toDouble() : 0;

  int revenda = 0, nroOS = 0, virada = 0, km = 0;
  if (haOrdem) {
    // Orders issued at the same moment (two dealerships, dates without a time) are read as one
    // reading, the greatest, turn count first, and named by that order: the greatest of each
    // column mixed them, naming an order that does not exist and pairing one's turn count with
    // the other's km, which refused the km that follows the turned-over counter.
    data::ClientDataSet &o = Abre(
        ds,
        QStringLiteral("select OS.REVENDA, OS.NRO_OS, coalesce(OS.NRO_VIRADA, 0) NRO_VIRADA, "
                       "coalesce(OS.KILOMETRAGEM, 0) KILOMETRAGEM ") +
            QString::fromLatin1(kOrdensChassi) +
            QStringLiteral(" and OS.DTA_EMISSAO = :D order by 3 desc, 4 desc, OS.REVENDA desc, OS.NRO_OS desc"),
        {{"CH", pChassi}, UConsultaValor::ParamDataHora("D", dataUltima)});
    if (!o.IsEmpty()) {
      o.First();
      revenda = o.FieldByName(QStringLiteral("REVENDA")).AsInteger();
      nroOS = o.FieldByName(QStringLiteral("NRO_OS")).AsInteger();
      virada = o.FieldByName(QStringLiteral("NRO_VIRADA")).AsInteger();
      km = o.FieldByName(QStringLiteral("KILOMETRAGEM")).AsInteger();
    }
    ds.Close();
  }

  // The strict rule refuses a km equal to the last order's. A chassis with no order has no km to
  // repeat: its first order (a new vehicle at 0 km) goes by the lenient rule, and is not refused
  // with a warning that names an order that does not exist.
  const bool estrita = haOrdem && ContextoAplicacao().Marca() == u"MBB" &&
                       (pDataEmissao.isEmpty() ||
                        runtime::DateOf(runtime::StrToDateTime(pDataEmissao)) != runtime::DateOf(dataUltima));
  bool aceita;
  QString aviso;
  if (estrita) {
    aceita = pNroVirada > virada || ((pNroVirada == virada || pNroVirada == -1) && pKM > km);
    aviso = QStringLiteral("Quilometragem do veículo inferior/igual a quilometragem anterior. Revenda [%1] O.S. [%2] "
                           "KM [%3][%4]");
  } else {
    aceita = pKM >= km ? (pNroVirada >= virada || pNroVirada == -1) : pNroVirada > virada;
    aviso = QStringLiteral("Quilometragem do veículo inferior a quilometragem da O.S. anterior. Revenda [%1] O.S. "
                           "[%2] KM [%3][%4]");
  }
  if (!aceita) UEnviaCallback::Aviso(cbPfMensagem, aviso.arg(revenda).arg(nroOS).arg(virada).arg(km));
  return aceita;
}

int TdmFuncoesGeraisServer::CalculaKmMedia(int KmAtual, TDateTime DtaVenda) {
  return ZynUtils::CalculaKmMedia(KmAtual, DtaVenda, ContextoAplicacao().DataProcessamento());
}

int TdmFuncoesGerais::CalculaKmMedia(TDateTime DtaVenda, int KmAtual) {
  return ZynUtils::CalculaKmMedia(KmAtual, DtaVenda, ContextoAplicacao().DataProcessamento());
}
