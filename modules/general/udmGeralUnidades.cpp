// The client entry of the incoming-invoice consolidation, kept whole here: it only moves the
// screen's header to the server as a packet and the result back (the server's operation is
// generated from udmGeral.par and hands the run to modules/stock/consolidation).

#include <QApplication>
#include <QScopeGuard>
#include <exception>

#include "common/callback/DlgFrontend.h"
#include "components/controles/DataSource.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "platform/data/ExactValue.h"

bool TdmGeral::ValidaItensNotaEntrada(Controles::TDataSource &dtsNota, Controles::TDataSource & /*dtsItens*/,
                                      Controles::TDataSource &dtsNCMsDaDI, bool GravarDados, bool ImprimeNota,
                                      bool EstPecas_ST, bool Soma_FretePF_ICMRet, bool PedeCodTributacao,
                                      int Tipo_Desconto, double Margem_Lucro, bool Nota_Devolvida, bool Conferencia,
                                      double TotMercadoria_devol, bool UsarEstesVlrsICMSRet,
                                      bool CalculaICMSRetARessarcir, bool UsarEstesVlrsICMSNormal,
                                      bool UsarEstesVlrsPisCofins, bool UsarEsteVlrFreteRateio,
                                      bool UsarEstesVlrsICMSOutros, bool UsarBasePisCofinsInformada,
                                      bool UsarEstesVlrsICMSRetRecol, bool bPbUsarCustoMedio, bool PAjustarDiferencas,
                                      double AliqICMSDiferRev, ZynUtils::TDlgFrontend &MsgFront) {
  // The error flag is not cleared here: a true left by an earlier run stays, and the screen that
  // reads it clears it itself before a run when it wants this run's answer alone.
  const int usuario = udmGeral::Contexto().Usuario();
  auto aviso = [&](const QString &Texto) { MsgFront.DialogoAviso(Texto, usuario, ZynUtils::itExit, 0); };
  auto mensagem = [](const std::exception &e) { return QString::fromUtf8(e.what()); };

  data::ClientDataSet *nota = dtsNota.DataSet;
  try {
    if (!nota) throw runtime::Exception(QStringLiteral("Fonte de dados sem conjunto de dados."));
    const QString status = nota->FieldByName(QStringLiteral("STATUS")).AsString().trimmed();
    if (status == u"F" || status == u"C") {
      aviso(QStringLiteral("NF já consolidada, não permite alteração!"));
      return false;
    }
  } catch (const std::exception &e) {
    aviso(QStringLiteral("Erro ao acessar os dados da nota - ") + mensagem(e));
    return false;
  }

  const bool comCursor = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
  if (comCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([comCursor] {
    if (comCursor) QApplication::restoreOverrideCursor();
  });
  // The screen's after-post event is away only while the returned header is copied in, and comes
  // back whatever happens meanwhile.
  const data::ClientDataSet::Event depoisDoPost = nota->AfterPost;
  const auto devolveEvento = qScopeGuard([nota, &depoisDoPost] { nota->AfterPost = depoisDoPost; });

  QString passo;
  bool resultado = false;
  try {
    passo = QStringLiteral("01");
    data::ClientDataSet poNota;
    poNota.CopyDataFrom(*nota);
    poNota.EmptyDataSet();
    poNota.Append();
    for (int i = 0; i < poNota.FieldCount(); ++i)
      poNota.Fields(i).SetValue(nota->FieldValues(poNota.Fields(i).FieldName()));
    poNota.Post();

    passo = QStringLiteral("02");
    data::ClientDataSet poNCMsDaDI;
    if (data::ClientDataSet *ncms = dtsNCMsDaDI.DataSet) {
      poNCMsDaDI.CopyDataFrom(*ncms);
      poNCMsDaDI.EmptyDataSet();
      passo = QStringLiteral("03");
      for (ncms->First(); !ncms->Eof(); ncms->Next()) {
        poNCMsDaDI.Append();
        for (int i = 0; i < poNCMsDaDI.FieldCount(); ++i)
          poNCMsDaDI.Fields(i).SetValue(ncms->FieldValues(poNCMsDaDI.Fields(i).FieldName()));
        poNCMsDaDI.Post();
      }
      passo = QStringLiteral("03.1");
    }

    passo = QStringLiteral("04");
    resultado = Servidor().ValidaItensNotaEntrada(
        poNota, poNCMsDaDI, GravarDados, ImprimeNota, EstPecas_ST, Soma_FretePF_ICMRet, PedeCodTributacao,
        Tipo_Desconto, Margem_Lucro, Nota_Devolvida, Conferencia, TotMercadoria_devol, UsarEstesVlrsICMSRet,
        CalculaICMSRetARessarcir, UsarEstesVlrsICMSNormal, UsarEstesVlrsPisCofins, UsarEsteVlrFreteRateio,
        UsarEstesVlrsICMSOutros, UsarBasePisCofinsInformada, UsarEstesVlrsICMSRetRecol, bPbNotaEntradaERRO,
        udmGeral::CallbackMensagem, bPbUsarCustoMedio, PAjustarDiferencas, AliqICMSDiferRev);

    passo = QStringLiteral("05");
    data::ClientDataSet retorno;
    retorno.AfterPost = depoisDoPost;
    passo = QStringLiteral("06");
    retorno.CopyDataFrom(poNota);
    retorno.First();
    nota->AfterPost = nullptr;

    // The header's key is the screen's: a packet never moves the record to another invoice.
    passo = QStringLiteral("07");
    static const QStringList chaves{
        QStringLiteral("EMPRESA"),           QStringLiteral("REVENDA"),        QStringLiteral("NUMERO_NOTA_FISCAL"),
        QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("CONTADOR")};
    nota->Edit();
    for (int i = 0; i < retorno.FieldCount(); ++i) {
      const QString nome = retorno.Fields(i).FieldName();
      if (chaves.contains(nome, Qt::CaseInsensitive)) continue;
      if (data::Field *f = nota->FindField(nome)) data::CopyValue(*f, retorno.Fields(i));
    }
    nota->Post();
    passo = QStringLiteral("08");
  } catch (const std::exception &e) {
    aviso(QStringLiteral("Erro ao executar a rotina ValidaItensNotaEntrada passo[") + passo + QStringLiteral("] - ") +
          mensagem(e));
  }
  return resultado;
}
