// Small operations of the parts server module: the origin policy, the boutique documents, the
// Cummins order stamp and the history of invoiced counter-sale lines. Values are bound, never
// pasted, except where a dataset of the caller runs a statement it reads back.
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <vector>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ConsultaValor.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"

namespace {

// The columns a counter-sale line keeps in its history, by name and in this order.
const QString &ColunasPecaBalcao() {
  // GravaPecaBalcaoNFEmitida puts this one text into both the insert's column list and the select
  // that feeds it, so each value lands under its own name whatever the physical column order of
  // the two tables. A column added here must therefore exist in both PEC_PECA_BALCAO and
  // PEC_PECA_BALCAO_NFEMITIDA.
  static const QString colunas = QStringLiteral(
      "EMPRESA, REVENDA, USUARIO, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QTDE_DISPONIVEL, QUANTIDADE, QTDE_ROMANEIO, "
      "VAL_DESCONTO, VAL_UNITARIO, BASE_ICMS_RETIDO, VAL_TOTAL, VALOR_ICMS_RETIDO, AUTORIZADO, SOMA_ICMS_RETIDO, "
      "COMPROMETIDO, ROMANEIO, SITUACAO, TIPO_VENDA, QTDE_COMPROMETIDA, CALCULA_IPI, VAL_IPI, BASE_IPI, "
      "TIPO_TRANSACAO, NRO_SOLICITA_CREDITO, VAL_CUSTO, VAL_DESPESAS, RENTABILIDADE, OPERACAO_ORIGINAL, SOLICITACAO, "
      "POLITICA, ALIQUOTA_IPI, VAL_ICMS_OPER_PROPRIA, PER_DESCONTO, VAL_FRETE, VAL_TAXA, USUARIO_EXPEDICAO, "
      "USUARIO_EXP_AUTO, QTD_EXPEDICAO, DTA_EXPEDICAO, MOTIVO, DTA_VALIDADE_ATENDIMENTO, NRO_ROMANEIO, "
      "VAL_UNITARIO_4CASAS, VAL_ICMS_COMO_DESCONTO, VAL_SEGURO, VAL_EMBALAGEM, VAL_ENCARGOS_FINANCEIROS, "
      "VAL_TOTAL_ORIGINAL, MOTIVO_VENDA, CALC_ICMS_RETIDO_SEM_SOMARNF, ORDEM_COMPRA_CLIENTE, VAL_DESCONTO_IRRF, "
      "VAL_BASE_PCC, VAL_PIS_ST, VAL_COFINS_ST, VAL_CSLL, CLIENTE_ATENDIMENTO, ITEM_ESTOQUE_PUB_PAF, "
      "COD_ITEM_PEDIDO_COMPRA, CONTATO_BOUTIQUE, VAL_RETENCAO_PIS, VAL_RETENCAO_COFINS, PEDIDO, CLIENTE_ARMAZEM, "
      "VAL_BASE_PIS_ST, VAL_BASE_COFINS_ST, DTA_EXPEDICAO_FIM, ICMS_DA_NF_ENTRADA, BASE_ICMS, VALOR_ICMS, "
      "ALIQUOTA_ICMS, VAL_ISENTO, VAL_OUTROS, BASE_ICMS_FSEE, VAL_ICMS_FRETE_SEGURO, VAL_ISENTO_FSEE, "
      "VAL_OUTROS_FSEE, ENCOMENDA_VENDA_FUTURA, CONTATO_NFSIMPLES_FAT_SAI, ATUALIZAR_PRECO, PRIORIDADE_ITEM_ORDEM, "
      "VAL_BC_FCP, ALIQ_ICMS_COMB_POBRE, VAL_ICMS_COMB_POBREZA, ORDEM_DEVOLUCAO, CUSTO_FIN, PERC_CUSTO_FIN, "
      "VAL_BCFCP_ST, ALIQ_FCP_ST, VAL_FCP_ST, VAL_CUSTO_MEDIO_TERCEIROS, PCT_MARGEM_LUCRO_ITEM, CODIGO_TRIBUTACAO, "
      "ALIQ_ICMS_RETIDO, CODFISCAL_OPERACAO, DEMANDA_CRIADA, RENTABILIDADE_GRUPO, ITEM_RECON, "
      "DTA_ENTREGA_PEDIDO_WMS, ESTRATEGIA_ENTREGA_WMS, TRANSPORTADORA_WMS, EMPRESA_REFERENCIAL_ARMAZ, "
      "REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, "
      "TRANSACAO_REFERENCIAL_ARMAZ, CONTADOR_REFERENCIAL_ARMAZ, BASE_ICMS_ANTECIPADO, "
      "ALIQ_ICMS_ANTECIPADO_NF_ORIGEM, ALIQ_ICMS_ANTECIPADO_INTERNA, VAL_ICMS_ANTECIPADO, COND_BLOQUEIO_DESC, "
      "PERDESC_COND_BLOQUEADO, BASE_ICMSRET_ARECOLHER, VALOR_ICMSRET_ARECOLHER, DESCRICAO, EMPRESA_NOTA_FISCAL_E, "
      "REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, CONTADOR_E, "
      "ORDEM_ITEM_NF_E, NFE_CHAVE_ACESSO, CODTRIBUTACAO_ITEM_E, CODFISCAL_OPERACAO_E, BASE_DESCONTO_IRRF, PCT_IRRF, "
      "DESC_CATEGORIA_IRRF, INDTOT, BASE_CBSIBS, ALIQ_CBS, VAL_CBS, ALIQ_IBS_MUN, VAL_IBS_MUN, ALIQ_IBS_EST, "
      "VAL_IBS_EST, VAL_IBS_ISENTO, VAL_CBS_ISENTO, BASE_IS, ALIQ_IS, VAL_IS, CST_CBSIBS, CST_IS, "
      "COD_CLASSIF_CBSIBS, COD_CLASSIF_IS, REDALIQ_CBS, REDALIQ_IBS_MUN, REDALIQ_IBS_EST, MOTIVO_BLOQUEIO");
  return colunas;
}

// Runs one statement, binding each map entry to the parameter of the same name. The map iterates
// in key order, not in the order of the SQL text, so only the names tie a value to its place, and
// a name that stands twice in the text needs just one entry. An empty map binds nothing and the
// text runs as it is. No transaction is begun or committed here.
void ExecutaComValores(data::Connection &Conexao, const QString &Sql, const QVariantMap &Valores) {
  auto st = Conexao.Prepare(Sql);
  for (auto it = Valores.begin(); it != Valores.end(); ++it) st->SetParam(it.key(), it.value());
  st->Execute();
}

// A number the caller hands over as text (" + 2" keeps its sign): the number as SQL text, or a
// refusal when it is none.
QString NumeroComSinal(const QString &Texto) {
  QString t = Texto.trimmed();
  bool negativo = false;
  // The sign comes off before the number is read, and the second trim drops the blanks that stood
  // after it: " - 3 " becomes "- 3", then negativo is set and "3" is left.
  if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
    negativo = t.startsWith(QLatin1Char('-'));
    t = t.mid(1).trimmed();
  }
  const double v = ZynUtils::NumeroSQL(t).trimmed().toDouble();
  return ZynUtils::FloatSQL(negativo ? -v : v);
}

}  // namespace

// Returns true only when the dealership has the origin policy switched on. PPercentual is an
// output and is set on every path: 0 when the policy is off, and also 0 with a true result when
// the policy is on but its percentage is null, so the caller must go by the result and not by the
// percentage.
bool TdmPecaServer::BuscaPoliticaOrigemPecas(int PEmpresa, int PRevenda, double &PPercentual, const QString &POrigem) {
  PPercentual = 0;
  TSQLDataSet ds(QStringLiteral("sdsPoliticaOrigem"));
  ds.SQLConnection = &conexao_;
  // Closes the dataset on every return below. The guard is declared after ds, so it runs while ds
  // still exists; d is a reference and is read only before that.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = UTabelaParametro::Abre(
      ds, QStringLiteral("PEC_PARAMETRO"),
      QStringLiteral("UTILIZA_POLITICA_ORIGEM_PC_IT, PER_ORIGEM_NACIONAL_PC_IT, PER_ORIGEM_IMPORTADO_PC_IT"), PEmpresa,
      PRevenda);
  // A missing parameter row, a null flag and any value other than "S" all count as policy off. The
  // emptiness test stands first so that no field is read without a row.
  if (d.IsEmpty() || d.Fields(0).IsNull() || d.Fields(0).Value().toString() != u"S") return false;
  // The indexes follow the column order of the select above: 1 is the national percentage, 2 the
  // imported one. Only "I" picks 2; any other origin, an empty one included, takes the national
  // percentage. Reordering the columns means changing these numbers too.
  const data::Field &percentual = d.Fields(POrigem == u"I" ? 2 : 1);
  PPercentual = percentual.IsNull() ? 0 : percentual.AsFloat();
  return true;
}

// Writes the header of a boutique document. Company, dealership, user and issue date come from the
// session context, while the caller supplies the number, the direction and the note.
// InsereBoutiqueItem takes company and dealership from the same context, so header and lines meet
// only if both are called under the same context and with the same PDocumento.
void TdmPecaServer::InsereBoutiqueCapa(data::Connection &Conexao, const QString &PObservacao, const QString &PDocumento,
                                       const QString &PEntradaSaida) {
  ExecutaComValores(Conexao,
          QStringLiteral("insert into PEC_BOUTIQUE_CAPA (EMPRESA, REVENDA, DOCUMENTO, DATA_EMISSAO, USUARIO, TIPO, "
                         "ENTRADA_SAIDA, OBSERVACAO) values (:EMPRESA, :REVENDA, :DOCUMENTO, :DATA, :USUARIO, 'A', "
                         ":ES, :OBS)"),
          {{QStringLiteral("EMPRESA"), ctx_.Contexto().Empresa()},
           {QStringLiteral("REVENDA"), ctx_.Contexto().Revenda()},
           {QStringLiteral("DOCUMENTO"), NumeroComSinal(PDocumento).toLongLong()},
           {QStringLiteral("DATA"), runtime::ToQDate(ctx_.Contexto().DataProcessamento())},
           {QStringLiteral("USUARIO"), ctx_.Contexto().Usuario()},
           {QStringLiteral("ES"), PEntradaSaida},
           {QStringLiteral("OBS"), PObservacao}});
}

// Writes one line of a boutique document. The sequence is the last parameter here but comes before
// the part in the statement, so the arguments must not be matched by position. All six places are
// filled by a single arg call, which does not search inserted values for further placeholders, and
// the empty map leaves nothing to bind.
void TdmPecaServer::InsereBoutiqueItem(data::Connection &Conexao, const QString &PDocumento, const QString &PItemEstoque,
                                       const QString &PQuantidade, const QString &PSequencia) {
  // The caller's texts are numbers (the quantity with its sign); anything else is refused
  // before it reaches the statement.
  ExecutaComValores(Conexao,
          QStringLiteral("insert into PEC_BOUTIQUE_ITEM (EMPRESA, REVENDA, DOCUMENTO, SEQUENCIA, ITEM_ESTOQUE, "
                         "QUANTIDADE) values (%1, %2, %3, %4, %5, %6)")
              .arg(QString::number(ctx_.Contexto().Empresa()), QString::number(ctx_.Contexto().Revenda()),
                   NumeroComSinal(PDocumento), NumeroComSinal(PSequencia), NumeroComSinal(PItemEstoque),
                   NumeroComSinal(PQuantidade)),
          {});
}

// Stamps the order with the context's current date and time. Unlike the boutique and history
// methods, it works on the module's own connection and not on one handed in by the caller. An
// order that is not found changes no row and is not reported.
void TdmPecaServer::AtualizaPedidoCumpas(int PEmpresa, int PRevenda, const QString &PId) {
  ExecutaComValores(conexao_,
          QStringLiteral("update CUM_CUMPAS_ORDER set DTA_ATUALIZACAO_ERP = :QUANDO where EMPRESA = :EMPRESA and "
                         "REVENDA = :REVENDA and ID = :ID"),
          {{QStringLiteral("QUANDO"), runtime::ToQDateTime(ctx_.Contexto().DataHora(false, true))},
           {QStringLiteral("EMPRESA"), PEmpresa},
           {QStringLiteral("REVENDA"), PRevenda},
           {QStringLiteral("ID"), PId}});
}

bool TdmPecaServer::VerificaCancelNFRetPecasEContato(data::Connection &Conexao, int PEmpresa, int PRevenda,
                                                     int PAtendeBalcao) {
  // The parameter is asked first, so a dealership that has it off is spared the query on the
  // counter lines.
  if (!UTabelaParametro::Ligado(Conexao, QStringLiteral("PEC_PARAMETRO"), QStringLiteral("CANCEL_NF_RET_PECAS_E_CONTATO"),
                                PEmpresa, PRevenda))
    return false;
  return UConsultaValor::Primeiro(Conexao,
                                  QStringLiteral("select 1 from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and "
                                                 "REVENDA = :REVENDA and ATENDE_BALCAO = :ATENDE"),
                                  {{"EMPRESA", PEmpresa}, {"REVENDA", PRevenda}, {"ATENDE", PAtendeBalcao}})
      .TemLinha();
}

// Copies the counter lines of an attendance into the history, then thins out that history. Both
// steps depend on VerificaCancelNFRetPecasEContato: with the parameter off, or with no line under
// the attendance, neither the copy nor the clean-up happens. The copy does not look for rows
// already kept, so a second call sends the same insert again.
void TdmPecaServer::GravaPecaBalcaoNFEmitida(data::Connection &Conexao, int PEmpresa, int PRevenda,
                                             const QString &PAtendeBalcao, int PItemEstoque) {
  bool numero = false;
  // Text that is not a whole number, such as "12A", counts as attendance 0, and the check below
  // then passes only if lines exist under 0.
  const int atende = PAtendeBalcao.trimmed().toInt(&numero);
  if (!VerificaCancelNFRetPecasEContato(Conexao, PEmpresa, PRevenda, numero ? atende : 0)) return;
  QVariantMap valores{{QStringLiteral("EMPRESA"), PEmpresa},
                      {QStringLiteral("REVENDA"), PRevenda},
                      {QStringLiteral("ATENDE"), numero ? atende : 0}};
  QString copia = QStringLiteral("insert into PEC_PECA_BALCAO_NFEMITIDA (%1) select %1 from PEC_PECA_BALCAO where "
                                 "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ATENDE_BALCAO = :ATENDE")
                      .arg(ColunasPecaBalcao());
  // -1 stands for all parts of the attendance; any other value narrows the copy to that part. The
  // condition and its map entry are added together because ExecutaComValores binds every entry it
  // is given.
  if (PItemEstoque != -1) {
    copia += QStringLiteral(" and ITEM_ESTOQUE = :ITEM");
    valores.insert(QStringLiteral("ITEM"), PItemEstoque);
  }
  // The clean-up that follows covers the whole dealership, not just this attendance, so a line
  // copied here goes again at once if its attendance has an invoice past the limit. The comparison
  // is strict: a document exactly 1440 days old stays, one of 1441 days goes. An invoice with a
  // null STATUS does not meet the <> 'C' test and removes nothing.
  ExecutaComValores(Conexao, copia, valores);
  // Lines of attendances whose (not cancelled) invoice is more than 1440 days old go.
  ExecutaComValores(Conexao,
          QStringLiteral("delete from PEC_PECA_BALCAO_NFEMITIDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                         "ATENDE_BALCAO in (select FMC.CONTATO from FAT_MOVIMENTO_CAPA FMC where FMC.EMPRESA = "
                         ":EMPRESA and FMC.REVENDA = :REVENDA and FMC.CONTATO is not null and FMC.STATUS <> 'C' and "
                         "FMC.DTA_DOCUMENTO < :LIMITE)"),
          {{QStringLiteral("EMPRESA"), PEmpresa},
           {QStringLiteral("REVENDA"), PRevenda},
           {QStringLiteral("LIMITE"), runtime::ToQDate(ctx_.Contexto().DataProcessamento() - 1440)}});
}

// Ties a new order to the workshop parts still waiting without one, oldest inclusion first, until
// the ordered quantity is used up. The order is recorded as the current dealership's own, so
// DistribuiPendentes later moves a fully served row straight to '5' instead of through '1'.
void TdmPecaServer::VinculaPedidoPecaPendente(int PItemEstoque, const QString &PPedido, double PQuantidade) {
  struct TPendente {
    int Contato;
    double Quantidade;
  };
  // The waiting rows are all read before the first update, because the updates change PEDIDO, the
  // very column the query filters on. A null quantity is kept as 0: its row is still linked but
  // uses up nothing.
  std::vector<TPendente> pendentes;
  {
    // A row counts as without an order when PEDIDO is null or holds the text 'NULL'. It must also
    // have a purchase request for the same attendance and part in PEC_PECA_ORDEM_COMPRA.
    auto st = conexao_.Prepare(QStringLiteral(
        "select OPP.CONTATO, OPP.QUANTIDADE from OFI_PECA_PENDENTE OPP where OPP.EMPRESA = :EMPRESA and OPP.REVENDA = "
        ":REVENDA and OPP.ITEM_ESTOQUE = :ITEM and coalesce(OPP.PEDIDO, 'NULL') = 'NULL' and "
        "OPP.STATUS_PROVIDENCIA in ('3', '6') and exists (select 1 from PEC_PECA_ORDEM_COMPRA POC where POC.EMPRESA = "
        "OPP.EMPRESA and POC.REVENDA = OPP.REVENDA and POC.CONTATO = OPP.CONTATO and POC.ITEM_ESTOQUE = "
        "OPP.ITEM_ESTOQUE) order by OPP.DTA_INCLUSAO"));
    st->SetParam(QStringLiteral("EMPRESA"), ctx_.Contexto().Empresa());
    st->SetParam(QStringLiteral("REVENDA"), ctx_.Contexto().Revenda());
    st->SetParam(QStringLiteral("ITEM"), PItemEstoque);
    st->Execute();
    while (st->Fetch()) pendentes.push_back({st->GetInt32(0), st->IsNull(1) ? 0 : st->GetDouble(1)});
  }
  double restante = PQuantidade;
  for (const TPendente &p : pendentes) {
    // A row is linked as long as anything remains, even if that does not cover it. With 5 ordered
    // and rows of 3, 4 and 2, the first leaves 2, the second is linked and leaves -2, and the
    // third stays without an order. A quantity of 0 or less links nothing.
    if (restante <= 0) break;
    // Only the attendance's rows still waiting without an order take this one: a row of the same
    // part already on another order, or already received, keeps its own.
    ExecutaComValores(conexao_,
                      QStringLiteral("update OFI_PECA_PENDENTE set PEDIDO = :PEDIDO, REVENDA_PEDIDO = :REVENDA where "
                                     "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                                     "ITEM_ESTOQUE = :ITEM and coalesce(PEDIDO, 'NULL') = 'NULL' and "
                                     "STATUS_PROVIDENCIA in ('3', '6')"),
                      {{QStringLiteral("PEDIDO"), PPedido},
                       {QStringLiteral("EMPRESA"), ctx_.Contexto().Empresa()},
                       {QStringLiteral("REVENDA"), ctx_.Contexto().Revenda()},
                       {QStringLiteral("CONTATO"), p.Contato},
                       {QStringLiteral("ITEM"), PItemEstoque}});
    // The update links all waiting rows of the attendance at once, yet each row subtracts only its
    // own quantity. For an attendance with rows of 2 and 3, the first pass links both and takes 2;
    // the second finds nothing left to update and takes the other 3, so the sum comes out right.
    restante -= p.Quantidade;
  }
}
