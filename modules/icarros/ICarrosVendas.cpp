// Vehicle sales reported to the bank (80) and their cancellations (81), and the sweep that sends
// whatever is still to be reported. FAT_MOVIMENTO_VEICULO keeps the state: ID_REQUISICAO_VENDA
// null (to report), the operation id or -2; PENDENTE_ICA null (cancellation to report), 'N' or 'S'.
#include "core/icarros/MensagensCredito.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"

#include "platform/runtime/DateFormat.h"

#include <set>

namespace ICarros {

namespace {

// Starts at "from", so each query of the sweep puts its select list in front and its further joins
// or where clause behind. Those pieces rely on the aliases FMC (invoice header), FMV (its vehicle
// row) and REV (the dealership, for its integration switch). The joins are inner: an invoice
// without a vehicle row is not found at all, and one with several vehicle rows comes back once for
// each.
const QString kJuncaoNota = QStringLiteral(
    "  from FAT_MOVIMENTO_CAPA FMC"
    " inner join FAT_MOVIMENTO_VEICULO FMV"
    "    on (FMV.EMPRESA = FMC.EMPRESA and FMV.REVENDA = FMC.REVENDA"
    "   and FMV.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and FMV.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL"
    "   and FMV.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FMV.CONTADOR = FMC.CONTADOR)"
    " inner join GER_REVENDA REV on (REV.EMPRESA = FMC.EMPRESA and REV.REVENDA = FMC.REVENDA)");

// One invoice waiting in the sweep's lists. The first six fields are its key; proposta is filled
// only for a sale and idOperacao only for a cancellation, and the unused one stays 0.
struct TNotaPendente {
  int empresa, revenda, numero, contador;
  QString serie, transacao;
  int proposta = 0;
  double idOperacao = 0;
};

// CPF and CGC are numeric columns: a document that begins with 0 reads back without its leading
// zeros, which go back on to its width (11 for a CPF, 14 for a CNPJ). No document stays none.
QString DocumentoInteiro(const data::Field &Campo, int Largura) {
  const QString numero = Campo.AsString().trimmed();
  // Pads on the left only: "1234567890" at width 11 becomes "01234567890". Text already at the
  // width or beyond it comes back unchanged. The empty test comes first because padding would turn
  // a missing document into a row of zeros.
  return numero.isEmpty() ? numero : numero.rightJustified(Largura, u'0');
}

// Reads the key from the current row, so a query whose rows come here must select all six columns
// under these names. The caller adds the proposal or the operation id itself.
TNotaPendente LeNota(const data::ClientDataSet &d) {
  TNotaPendente n;
  n.empresa = d.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
  n.revenda = d.FieldByName(QStringLiteral("REVENDA")).AsInteger();
  n.numero = d.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger();
  n.serie = d.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).AsString();
  n.transacao = d.FieldByName(QStringLiteral("TIPO_TRANSACAO")).AsString();
  n.contador = d.FieldByName(QStringLiteral("CONTADOR")).AsInteger();
  return n;
}

// The key as one text for the set of invoices already seen. The separator keeps neighbouring parts
// apart: number 1 with series "23" and number 12 with series "3" would otherwise both read "123".
QString ChaveTexto(const TNotaPendente &n) {
  return QStringList{QString::number(n.empresa), QString::number(n.revenda), QString::number(n.numero), n.serie,
                     n.transacao, QString::number(n.contador)}
      .join(QStringLiteral("<|>"));
}

// The values for kOndeNota; the names here must match its parameters one for one. Service 80 uses
// the pair to read the invoice header and MarcaVenda to update the vehicle row.
std::vector<TParam> ChaveNota(int Empresa, int Revenda, int NumeroNota, const QString &SerieNota,
                              const QString &Transacao, int Contador) {
  return {{"EMPRESA", Empresa},          {"REVENDA", Revenda},        {"NUMERO_NOTA_FISCAL", NumeroNota},
          {"SERIE_NOTA_FISCAL", SerieNota}, {"TIPO_TRANSACAO", Transacao}, {"CONTADOR", Contador}};
}

// The column names carry no alias, so this fits a statement on a single table that has all six key
// columns, and it would be ambiguous in a join such as kJuncaoNota.
const QString kOndeNota = QStringLiteral(
    " where EMPRESA = :EMPRESA   and REVENDA = :REVENDA   and NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL"
    "   and SERIE_NOTA_FISCAL = :SERIE_NOTA_FISCAL   and TIPO_TRANSACAO = :TIPO_TRANSACAO   and CONTADOR = :CONTADOR");

}  // namespace

// Runs two passes, each reading its whole list before sending anything. The cancellations are
// queried after the sales have been sent, so an operation id stored by the first pass can already
// count in the second. The services are called without a connection, so SetaConexao must have been
// called on this object beforehand.
void TICarrosMetodosClass::BuscaNotasPendentesTransmissaoVendas() {
  // The sweep reads on sdsAux2 because service 80 opens its own queries on sdsAux1.
  TSQLDataSet &ds = ds_->sdsAux2;
  const TDateTime hoje = Hoje();

  std::vector<TNotaPendente> vendas;
  // The window runs from one month back to one day ahead, both ends included: with hoje at 15
  // March it spans 15 February to 16 March. A sale still unreported after that month is no longer
  // picked up here.
  Abre(ds,
       QStringLiteral("select FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL,"
                      "       FMC.TIPO_TRANSACAO, FMC.CONTADOR, PROP.PROPOSTA") +
           kJuncaoNota +
           QStringLiteral(
               " inner join FAT_TIPO_TRANSACAO TR on (TR.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO)"
               " inner join GER_DEPARTAMENTO DP"
               "    on (DP.EMPRESA = FMC.EMPRESA and DP.REVENDA = FMC.REVENDA and DP.DEPARTAMENTO = FMC.DEPARTAMENTO)"
               // A sale is reported with the proposal of its own vehicle. An invoice whose vehicle is
               // on none of its contact's proposals is not reported with another proposal: that
               // one's chassis, customer and financing are another sale's. It stays unreported
               // (pending) until its proposal names it. An invoice that records no vehicle has only
               // its contact to go by.
               " inner join VEI_PROPOSTA PROP"
               "    on (PROP.EMPRESA = FMC.EMPRESA and PROP.REVENDA = FMC.REVENDA and PROP.CONTATO = FMC.CONTATO"
               "        and (FMV.VEICULO is null or PROP.VEICULO = FMV.VEICULO))"
               " where DP.IDENTIFICACAO = 'V'"
               "   and REV.USA_INTEGRACAO_FINAN_ITAU = 'S'"
               "   and TR.TIPO = 'S'"
               "   and TR.SUBTIPO_TRANSACAO = 'N'"
               "   and TR.UTILIZA_VEICULOS = 'S'"
               "   and FMV.ID_REQUISICAO_VENDA is null"
               "   and FMC.DTA_ENTRADA_SAIDA between :DATA_INICIAL and :DATA_FINAL"
               // The contact may hold several proposals, but the invoice is one sale: it is
               // reported once.
               " order by PROP.PROPOSTA"),
       {ParamData("DATA_INICIAL", runtime::IncMonth(hoje, -1)), ParamData("DATA_FINAL", hoje + 1)});
  std::set<QString> notasVistas;
  for (data::ClientDataSet &d = ds.Dados(); !d.Eof(); d.Next()) {
    TNotaPendente n = LeNota(d);
    // The rows come in proposal order, so the first one seen for an invoice wins: if it matches
    // proposals 120 and 135, it is reported with 120 and the second row is skipped. Repeated rows
    // from several vehicle rows of one invoice fall away in the same way.
    if (!notasVistas.insert(ChaveTexto(n)).second) continue;
    vendas.push_back(n);
    vendas.back().proposta = d.FieldByName(QStringLiteral("PROPOSTA")).AsInteger();
  }
  ds.Close();
  for (const TNotaPendente &n : vendas)
    ICarrosServico80(nullptr, n.empresa, n.revenda, n.proposta, n.numero, n.serie, n.transacao, n.contador);

  std::vector<TNotaPendente> cancelamentos;
  // Takes cancelled invoices whose sale has already been marked and whose cancellation has no
  // answer recorded yet. Unlike the sales there is no date window, so an old invoice cancelled
  // today is still found. Service 81 fills PENDENTE_ICA with either answer, which takes the
  // invoice out of this query.
  Abre(ds,
       QStringLiteral("select FMC.EMPRESA, FMC.REVENDA, FMV.ID_REQUISICAO_VENDA, FMC.NUMERO_NOTA_FISCAL,"
                      "       FMC.SERIE_NOTA_FISCAL, FMC.TIPO_TRANSACAO, FMC.CONTADOR") +
           kJuncaoNota +
           QStringLiteral(" where REV.USA_INTEGRACAO_FINAN_ITAU = 'S'"
                          "   and FMV.ID_REQUISICAO_VENDA is not null"
                          "   and FMV.PENDENTE_ICA is null"
                          "   and FMC.STATUS = 'C'"));
  for (data::ClientDataSet &d = ds.Dados(); !d.Eof(); d.Next()) {
    cancelamentos.push_back(LeNota(d));
    cancelamentos.back().idOperacao = d.FieldByName(QStringLiteral("ID_REQUISICAO_VENDA")).AsFloat();
  }
  ds.Close();
  for (const TNotaPendente &n : cancelamentos)
    ICarrosServico81(nullptr, n.empresa, n.revenda, n.idOperacao, n.numero, n.serie, n.transacao, n.contador);
}

// Atribuicao is the SQL text that follows "set", and Valor supplies the parameters that text
// names. The invoice key is bound here, so callers pass only what changes.
void TICarrosMetodosClass::MarcaVenda(const QString &Atribuicao, const std::function<void(data::Params &)> &Valor,
                                      int pEmpresa, int pRevenda, int NumeroNota, const QString &SerieNota,
                                      const QString &Transacao, int Contador) {
  ExecutaComando(QStringLiteral("update FAT_MOVIMENTO_VEICULO    set ") + Atribuicao + kOndeNota,
                 [&](data::Params &p) {
                   // Service 81 writes a literal and passes no function; calling an empty
                   // std::function would throw.
                   if (Valor) Valor(p);
                   UConsultaValor::AtribuiParametros(p, ChaveNota(pEmpresa, pRevenda, NumeroNota, SerieNota, Transacao, Contador));
                 });
}

// Fills the request from four queries, sends it and records the outcome on the invoice. Customer,
// vehicle and financing come from the proposal; date and value come from the invoice. A query
// without a row does not stop the report: its part of the request keeps its initial values. The
// queries share sdsAux1, so each is read out and closed before the next one opens.
void TICarrosMetodosClass::ICarrosServico80(TSQLConnection *pSQLConnection, int pEmpresa, int pRevenda, int Proposta,
                                            int NumeroNota, const QString &SerieNota, const QString &Transacao,
                                            int Contador) {
  Servico(QStringLiteral("Envio de dados da venda (80)"), FormaErro::MantemRetorno, [&] {
    // Must come before the dealership's data and the queries, which run on the bound connection.
    if (pSQLConnection) SetaConexao(*pSQLConnection, pEmpresa, pRevenda);
    TOperacaoVenda req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    TOperacaoVendaDetalhe &venda = *req.Venda;
    TSQLDataSet &ds = ds_->sdsAux1;
    const std::vector<TParam> proposta{{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}, {"PROPOSTA", Proposta}};

    // The customer is reached through the proposal's contact. The person tables are left-joined
    // because a customer with a row in only one of them must still be found.
    Abre(ds,
         QStringLiteral("select FC.NOME, FC.FISJUR, PF.CPF, PJ.CGC    from FAT_CLIENTE FC"
                        "   left join FAT_PESSOA_FISICA PF     on (FC.CLIENTE = PF.CLIENTE)"
                        "   left join FAT_PESSOA_JURIDICA PJ     on (FC.CLIENTE = PJ.CLIENTE)"
                        "  where FC.CLIENTE = (select CC.CLIENTE from CAC_CONTATO CC, VEI_PROPOSTA VP"
                        "                       where CC.EMPRESA = VP.EMPRESA and CC.REVENDA = VP.REVENDA"
                        "                         and CC.CONTATO = VP.CONTATO"
                        "                         and VP.EMPRESA = :EMPRESA"
                        "                         and VP.REVENDA =  :REVENDA"
                        "                         and VP.PROPOSTA = :PROPOSTA)"),
         proposta);
    if (!ds.Dados().IsEmpty()) {
      const data::ClientDataSet &d = ds.Dados();
      const QString fisjur = d.FieldByName(QStringLiteral("FISJUR")).AsString();
      // Only "F" selects the CPF; any other FISJUR, a blank one included, takes the CGC column at
      // 14 digits.
      venda.Cliente->CPFCNPJ = fisjur == u"F" ? DocumentoInteiro(d.FieldByName(QStringLiteral("CPF")), 11)
                                              : DocumentoInteiro(d.FieldByName(QStringLiteral("CGC")), 14);
      venda.Cliente->TipoPessoa = fisjur;
      venda.Cliente->Nome = d.FieldByName(QStringLiteral("NOME")).AsString().left(50);
    }
    ds.Close();

    // The brand is stored on the model's family, hence the chain from vehicle to model to family.
    // The joins are inner, so one missing link leaves the whole vehicle part unfilled, chassis
    // included.
    Abre(ds,
         QStringLiteral("select VEI.CHASSI,        VEI.NOVO_USADO,        FAM.MARCA,        MO.DES_MODELO,"
                        "        MO.VERSAO_VEICULO   from VEI_PROPOSTA PROP,        VEI_VEICULO VEI,"
                        "         VEI_MODELO MO,        VEI_FAMILIA FAM"
                        "  where VEI.EMPRESA = PROP.EMPRESA and VEI.VEICULO = PROP.VEICULO"
                        "    and MO.EMPRESA = VEI.EMPRESA and MO.MODELO = VEI.MODELO"
                        "    and FAM.EMPRESA = MO.EMPRESA and FAM.FAMILIA = MO.FAMILIA"
                        "    and PROP.EMPRESA = :EMPRESA and PROP.REVENDA = :REVENDA and PROP.PROPOSTA = :PROPOSTA"),
         proposta);
    if (!ds.Dados().IsEmpty()) {
      const data::ClientDataSet &d = ds.Dados();
      venda.Veiculo->Chassi = d.FieldByName(QStringLiteral("CHASSI")).AsString();
      venda.Veiculo->Marca = d.FieldByName(QStringLiteral("MARCA")).AsString().left(20);
      venda.Veiculo->Modelo = d.FieldByName(QStringLiteral("DES_MODELO")).AsString().left(20);
      venda.Veiculo->Versao = d.FieldByName(QStringLiteral("VERSAO_VEICULO")).AsString().left(20);
      venda.Veiculo->ZeroKm = d.FieldByName(QStringLiteral("NOVO_USADO")).AsString() == u"N";
    }
    ds.Close();

    // An invoice without a discount is worth its total, not nothing.
    Abre(ds,
         QStringLiteral("select DTA_ENTRADA_SAIDA, (TOT_NOTA_FISCAL - coalesce(VALDESCONTO, 0)) TOTAL_NF"
                        "   from FAT_MOVIMENTO_CAPA") +
             kOndeNota,
         ChaveNota(pEmpresa, pRevenda, NumeroNota, SerieNota, Transacao, Contador));
    // Set outside the row test, so the number is sent even when the invoice header is not found.
    venda.Negociacao->NumeroNota = NumeroNota;
    if (!ds.Dados().IsEmpty()) {
      const data::ClientDataSet &d = ds.Dados();
      const data::Field &data = d.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"));
      if (!data.IsNull())
        venda.Negociacao->DataVenda = runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), data.AsDateTime());
      // The value goes out in whole units. Rounding comes before the cast because the cast alone
      // drops the fraction: 48499.75 would become 48499. An invoice of 50000 with a discount of
      // 1500 is sent as 48500.
      venda.Negociacao->ValorVenda = qint32(ZynUtils::Arredonda(0, d.FieldByName(QStringLiteral("TOTAL_NF")).AsFloat()));
    }
    ds.Close();

    // Only the negotiation the proposal names as final counts. The financing company is
    // left-joined, so a negotiation without one still yields its financed value, and min() keeps
    // the subquery to one CNPJ if the company has several rows.
    Abre(ds,
         QStringLiteral("select A.VAL_VEICULO,        A.VAL_FINANCIADO,        C.NOME NOME_FINANCEIRA,"
                        "        (select min(D.CGC) from FAT_PESSOA_JURIDICA D          where D.CLIENTE = C.CLIENTE) CNPJ,"
                        "        B.PROPOSTA   from VEI_PROPOSTA B,        VEI_NEGOCIACAO A"
                        "  left join FAT_CLIENTE C     on (A.FINANCEIRA = C.CLIENTE)"
                        "  where A.EMPRESA = B.EMPRESA and A.REVENDA = B.REVENDA and A.PROPOSTA = B.PROPOSTA"
                        "    and A.NEGOCIACAO = B.NEGOCIACAO_FINAL"
                        "    and A.EMPRESA = :EMPRESA and A.REVENDA = :REVENDA and B.PROPOSTA = :PROPOSTA"),
         proposta);
    if (!ds.Dados().IsEmpty()) {
      const data::ClientDataSet &d = ds.Dados();
      venda.Negociacao->ValorFinanciado =
          qint32(ZynUtils::Arredonda(0, d.FieldByName(QStringLiteral("VAL_FINANCIADO")).AsFloat()));
      venda.Financeira->CNPJ = DocumentoInteiro(d.FieldByName(QStringLiteral("CNPJ")), 14);
      venda.Financeira->Nome = d.FieldByName(QStringLiteral("NOME_FINANCEIRA")).AsString().left(50);
    }
    ds.Close();

    TOperacaoVendaRetorno resp;
    resp.AssignFromJSON(Integra(80, req.AsJSON()));
    // Three outcomes follow. An id of 123 is stored as 123. No id with status "Ok" in any letter
    // case, or with no status at all, is stored as -2, which is not null and so takes the sale out
    // of the sweep. No id with another status returns before the update and leaves the column
    // null.
    const double id = resp.OperacaoId;
    // A sale the bank refused (its status other than "Ok", and no operation id) was not reported:
    // marked -2 it would never be sent again. It stays pending for the next sweep.
    if (id <= 0 && resp.Status && resp.Status->Descricao.trimmed().compare(u"Ok", Qt::CaseInsensitive) != 0) return;
    MarcaVenda(QStringLiteral("ID_REQUISICAO_VENDA = :ID_REQUISICAO_VENDA "),
               [&](data::Params &p) {
                 p.ParamByName(QStringLiteral("ID_REQUISICAO_VENDA")).SetAsLargeInt(id <= 0 ? -2 : qint64(id));
               },
               pEmpresa, pRevenda, NumeroNota, SerieNota, Transacao, Contador);
  });
}

// Sends the operation id that service 80 stored and records the answer on the same invoice. An
// exception during the exchange skips the update, so PENDENTE_ICA stays null and the next sweep
// finds the cancellation again.
void TICarrosMetodosClass::ICarrosServico81(TSQLConnection *pSQLConnection, int pEmpresa, int pRevenda,
                                            double IdOperacao, int NumeroNota, const QString &SerieNota,
                                            const QString &Transacao, int Contador) {
  Servico(QStringLiteral("Cancelamento de Venda (81)"), FormaErro::MantemRetorno, [&] {
    if (pSQLConnection) SetaConexao(*pSQLConnection, pEmpresa, pRevenda);
    TCancelamentoVenda req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.OperacaoId = IdOperacao;
    TCancelamentoVendaRetorno resp;
    resp.AssignFromJSON(Integra(81, req.AsJSON()));
    // An answer without a status counts as not accepted and is recorded as 'S', like one with any
    // other description.
    const bool aceito = resp.Status && resp.Status->Descricao == u"Ok";
    MarcaVenda(aceito ? QStringLiteral("PENDENTE_ICA = 'N' ") : QStringLiteral("PENDENTE_ICA = 'S' "), {}, pEmpresa,
               pRevenda, NumeroNota, SerieNota, Transacao, Contador);
  });
}

}  // namespace ICarros
