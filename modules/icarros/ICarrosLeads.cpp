// Leads: those of company 1, dealership 1 left to the caller (20), and the polling job (21) that
// asks iCarros, dealership by dealership, for the leads since the last poll that brought any,
// logs every answer and then sends the pending vehicle sales once.
#include "core/icarros/MensagensCatalogo.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"

namespace ICarros {

QString TICarrosMetodosClass::DataInicioLeads(TDateTime Momento) {
  int ano, mes, dia, hora, minuto, segundo, ms;
  runtime::DecodeDateTime(Momento, ano, mes, dia, hora, minuto, segundo, ms);
  return QString::asprintf("%04d%02d%02d%02d%02d%02d", ano, mes, dia, hora, minuto, segundo);
}

void TICarrosMetodosClass::ICarrosServico20(TSQLConnection &pSQLConnection) {
  TrocaICarros<TEnvioServico20Class>(
      QStringLiteral("Obtém Leads"), 20, pSQLConnection, 1, 1, [](TEnvioServico20Class &) {},
      [&] { TRetornoServico20Class().AssignFromJSON(sPvRetorno); });
}

void TICarrosMetodosClass::ICarrosServico21(TSQLConnection &pSQLConnection) {
  Servico(QStringLiteral("Obtém Leads Desde Data"), FormaErro::Padrao, [&] {
    // The library needs no per-thread preparation here. The switch is not consulted: the
    // dealerships with a priority quota are the ones polled.
    SetaConexao(pSQLConnection, 1, 1);
    struct TRevendaLeads {
      int empresa, revenda;
      QString cnpj;
      qint32 dealer;
      bool primeira;  // never polled with leads
      TDateTime ultimaBusca;
    };
    std::vector<TRevendaLeads> revendas;
    TSQLDataSet &ds = ds_->sdsListaLeads;
    Abre(ds, QStringLiteral("select A.EMPRESA, A.REVENDA, A.CNPJ, A.ID_NO_ICARROS, A.DTA_ULT_BUSCA_ICARROS_CONT"
                            "  from GER_REVENDA A"
                            " where A.ID_NO_ICARROS in (select B.ID_DEALER from ICA_PLANO_REVENDA B"
                            "                            where COALESCE(B.PRIORIDADE1, 0) > 0 or "
                            "COALESCE(B.PRIORIDADE2, 0) > 0"
                            "                               or COALESCE(B.PRIORIDADE3, 0) > 0 or "
                            "COALESCE(B.PRIORIDADE4, 0) > 0"
                            "                               or COALESCE(B.PRIORIDADE5, 0) > 0)"
                            " order by A.EMPRESA, A.REVENDA"));
    for (data::ClientDataSet &d = ds.Dados(); !d.Eof(); d.Next())
      revendas.push_back(
          {d.FieldByName(QStringLiteral("EMPRESA")).AsInteger(), d.FieldByName(QStringLiteral("REVENDA")).AsInteger(),
           d.FieldByName(QStringLiteral("CNPJ")).AsString(), d.FieldByName(QStringLiteral("ID_NO_ICARROS")).AsInteger(),
           d.FieldByName(QStringLiteral("DTA_ULT_BUSCA_ICARROS_CONT")).IsNull(),
           d.FieldByName(QStringLiteral("DTA_ULT_BUSCA_ICARROS_CONT")).AsDateTime()});
    ds.Close();
    for (const TRevendaLeads &r : revendas) {
      const TDateTime inicio = r.primeira ? Hoje() : runtime::IncMinute(r.ultimaBusca, -60);
      TEnvioServico21Class req;
      req.CNPJ = r.cnpj;
      req.DealerID = r.dealer;
      req.DataInicio = DataInicioLeads(inicio);
      Troca(21, req);
      TRetornoServico21Class resp;
      resp.AssignFromJSON(sPvRetorno);
      // The log is the only keeper of the leads: a moment moved past leads it could not take
      // would lose them for good, while an unmoved one asks for them again at the next poll.
      const bool registrado = GravaLogLeads(sPvRetorno);
      if (!resp.Leads.empty() && registrado)
        ExecutaComando(QStringLiteral("update GER_REVENDA   set DTA_ULT_BUSCA_ICARROS_CONT = :AGORA"
                                      " where EMPRESA = :EMPRESA   and REVENDA = :REVENDA"),
                       [&](data::Params &p) {
                         p.ParamByName(QStringLiteral("AGORA")).SetAsDateTime(Agora());
                         p.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(r.empresa);
                         p.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(r.revenda);
                       });
    }
    BuscaNotasPendentesTransmissaoVendas();
  });
}

}  // namespace ICarros
