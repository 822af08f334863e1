// Cost price, transaction surcharge, e-commerce stamp and the parts counter checks.
#include "modules/stock/parts/RegrasPecas.h"

#include <QScopeGuard>
#include <QStringList>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/udmConexao.h"
#include "modules/ModulosServidor.h"
#include "modules/stock/parts/udmEscPecasServer.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/VODidad01.h"

namespace {

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;
using UConsultaUnidade::TextoCampo;
using UConsultaUnidade::NumeroCampo;

}  // namespace

// The filter on QTD_CONTABIL > 0 guards the division: a part with no accounting quantity gives no
// row instead of a division by zero, and CalculaPrecoCusto turns the missing value into 0. A stock
// value of 100 over 3 units gives 33.33.
QString SQLPrecoCusto(const QString &BancoDados) {
  return (BancoDados == u"INTERBASE"
              ? QStringLiteral("Select CAST((VAL_ESTOQUE / QTD_CONTABIL) AS NUMERIC(13,2)) PRECO_CUSTO")
              : QStringLiteral("Select ROUND((VAL_ESTOQUE / QTD_CONTABIL), 2) PRECO_CUSTO")) +
         QStringLiteral(" from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = "
                        ":ITEM and QTD_CONTABIL > 0");
}

// Works in three stages: the customer and the transaction type decide which surcharges may apply,
// SQLPrecoCusto gives the average cost, and the part's taxation can still cancel either surcharge.
// The queries made here share the dataset c, so each result must be closed before the next one
// opens. The two public bPv flags are written along the way, and only when a transaction type is
// given.
double TdmGeralRegrasPecasServer::CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque,
                                                   const QString &TipoTransacao, int pCliente) {
  // These starting values mean "no surcharge": with an empty transaction type, or one not found,
  // the percentages stay 0, the taxation lookup is skipped and the plain average cost comes back.
  QString acrescimo = QStringLiteral("N"), pisCofins, codigoTrib = QStringLiteral("S"), tipo;
  double pctCusto = 0, pctPisCofins = 0;
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasPecas"));
  if (!TipoTransacao.isEmpty()) {
    QString fisjur;
    {
      // The inner block ends this guard's life early, so c is closed before the transaction query
      // reuses it; fisjur and the free-zone flag are copied out first because the rows go with it.
      const auto fecha = qScopeGuard([&c] { c.Close(); });
      data::ClientDataSet &d =
          Abre(c, QStringLiteral("SELECT EH_ZONA_FRANCA_MANAUS, FISJUR FROM FAT_CLIENTE WHERE CLIENTE = :CLIENTE"),
               {{"CLIENTE", pCliente}});
      if (!d.IsEmpty()) {
        d.First();
        bPvEhZonaFrancaManaus = TextoCampo(d.FieldByName(QStringLiteral("EH_ZONA_FRANCA_MANAUS"))) == u"S";
        fisjur = TextoCampo(d.FieldByName(QStringLiteral("FISJUR")));
      } else {
        // An unknown customer resets the flag, so the answer for an earlier customer on the same
        // object does not carry over into this calculation.
        bPvEhZonaFrancaManaus = false;
      }
    }
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c,
             QStringLiteral("select VALORIZACAO, TIPO, PCT_ACRESC_CUSTO_MED, APLICA_PCT_ACRESC_CUSTOMED, "
                            "PCT_ACRE_CUSMED_PISCOF, APLICA_ACRESC_CUSTMED_PISCOF, ISENTO_CALCULA_PIS_COFINS_ZFM, "
                            "CALCULA_PIS_COFINS from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TIPO"),
             {{"TIPO", TipoTransacao}});
    if (!d.IsEmpty()) {
      d.First();
      // Only a transaction valued at "M" loads percentages. With any other value both surcharges
      // stay off, whatever the percentage columns hold.
      if (TextoCampo(d.FieldByName(QStringLiteral("VALORIZACAO"))) == u"M") {
        pctCusto = NumeroCampo(d.FieldByName(QStringLiteral("PCT_ACRESC_CUSTO_MED")));
        pctPisCofins = NumeroCampo(d.FieldByName(QStringLiteral("PCT_ACRE_CUSMED_PISCOF")));
        tipo = TextoCampo(d.FieldByName(QStringLiteral("TIPO")));
        acrescimo = TextoCampo(d.FieldByName(QStringLiteral("APLICA_PCT_ACRESC_CUSTOMED")));
        if (acrescimo.isEmpty()) acrescimo = QStringLiteral("N");
        bPvIsentoCalculaPisCofinsZFM = TextoCampo(d.FieldByName(QStringLiteral("ISENTO_CALCULA_PIS_COFINS_ZFM"))) == u"S";
        QString calcula = TextoCampo(d.FieldByName(QStringLiteral("CALCULA_PIS_COFINS")));
        // Needs the customer's free-zone flag from the query above and the transaction's exemption
        // flag from the line before. When both hold and FISJUR is not "J", the transaction's own
        // PIS/COFINS setting is overridden to "N", which also switches off the PIS/COFINS
        // surcharge decided next.
        if (fisjur != u"J" && bPvEhZonaFrancaManaus && bPvIsentoCalculaPisCofinsZFM) calcula = QStringLiteral("N");
        pisCofins = (TextoCampo(d.FieldByName(QStringLiteral("APLICA_ACRESC_CUSTMED_PISCOF"))) == u"S" && calcula == u"S")
                        ? QStringLiteral("S")
                        : QStringLiteral("N");
      }
    }
  }
  const QVariant custoV = PrimeiroValor(c, SQLPrecoCusto(ctx_.Contexto().BancoDados()),
                                        {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"ITEM", ItemEstoque}});
  // No usable accounting quantity means cost 0, and since both surcharges are percentages of this
  // cost, the final price is then 0 too.
  const double custo = custoV.isNull() ? 0.0 : custoV.toDouble();

  bool basePisCofins = false;
  // The part's taxation matters only to a surcharge, so its queries are skipped when neither one
  // is switched on.
  if (acrescimo == u"S" || pisCofins == u"S") {
    int origem = 0;
    {
      const auto fecha = qScopeGuard([&c] { c.Close(); });
      data::ClientDataSet &d = Abre(c,
                                    QStringLiteral("SELECT CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, "
                                                   "BASE_COFINS from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and "
                                                   "ITEM_ESTOQUE = :ITEM"),
                                    {{"EMPRESA", Empresa}, {"ITEM", ItemEstoque}});
      if (!d.IsEmpty()) {
        d.First();
        // The transaction's TIPO picks which of the part's two taxation codes is the starting
        // point: "E" takes the _E column, anything else the _S column. A null code becomes 0.
        const data::Field &f = d.FieldByName(tipo == u"E" ? QStringLiteral("CODIGO_TRIBUTACAO_E")
                                                          : QStringLiteral("CODIGO_TRIBUTACAO_S"));
        origem = f.IsNull() ? 0 : f.AsInteger();
        // Both bases must be above zero. A part with only one of them filled gets no PIS/COFINS
        // surcharge, even when the transaction asks for it.
        basePisCofins = NumeroCampo(d.FieldByName(QStringLiteral("BASE_PIS"))) > 0 &&
                        NumeroCampo(d.FieldByName(QStringLiteral("BASE_COFINS"))) > 0;
      }
    }
    TdmGeralFiscalServer fiscal(ctx_);
    const int tributacao = fiscal.RetornaCodTributacao(Empresa, Revenda, TipoTransacao, origem, pCliente, {}, 0);
    if (acrescimo == u"S") {
      const QVariant op = PrimeiroValor(c,
                                        QStringLiteral("select OPERACAO_FISCAL from GER_CODIGO_TRIBUTACAO where "
                                                       "EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
                                        {{"EMPRESA", Empresa}, {"CODIGO", QString::number(tributacao)}});
      // The cost percentage survives only when the resolved taxation code has fiscal operation
      // "1". A code missing from the table, or one with a null operation, cancels it just as
      // another operation does.
      codigoTrib = (!op.isNull() && op.toString().trimmed() == u"1") ? QStringLiteral("S") : QStringLiteral("N");
    }
  }
  // codigoTrib cancels only the cost percentage; the PIS/COFINS part below has its own conditions
  // and can still be added to the plain cost.
  double preco = codigoTrib == u"N" ? custo : custo * (1 + pctCusto / 100);
  // The PIS/COFINS part is taken from the plain cost, not from the raised price, and is rounded by
  // itself before the sum. With cost 33.33, 10% on cost and 9.25% PIS/COFINS: 36.663 plus 3.08
  // (from 3.083) is 39.743, returned as 39.74.
  if (pisCofins == u"S" && basePisCofins) preco += ZynUtils::ArredondaParaPar(-2, custo * pctPisCofins / 100);
  return ZynUtils::ArredondaParaPar(-2, preco);
}

// Only the transaction type and the value count; the company, dealership and part are ignored. An
// empty or unknown type, or one whose USA_PCT_ACRESC_DESC_TRAN is not "S", gives PValor back
// unchanged. With 5% a value of 200 becomes 210. Unlike CalculaPrecoCusto, this does not look at
// VALORIZACAO.
double TdmGeralRegrasPecasServer::CalculaPrecoAcrescimo(int, int, int, const QString &PTipoTransacao, double PValor) {
  if (PTipoTransacao.isEmpty()) return PValor;
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasPecas"));
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  data::ClientDataSet &d = Abre(c,
                                QStringLiteral("select PCT_ACRESC_CUSTO_MED, USA_PCT_ACRESC_DESC_TRAN from "
                                               "FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TIPO"),
                                {{"TIPO", PTipoTransacao}});
  if (d.IsEmpty()) return PValor;
  d.First();
  if (TextoCampo(d.FieldByName(QStringLiteral("USA_PCT_ACRESC_DESC_TRAN"))) != u"S") return PValor;
  return PValor * (NumeroCampo(d.FieldByName(QStringLiteral("PCT_ACRESC_CUSTO_MED"))) / 100 + 1);
}

// Looks the part up as ITEM_PUBLICO and answers with the ITEM_ESTOQUE of the first row found. 0
// means "no substitute", so callers must test for it before using the result as a part number.
int TdmGeralRegrasPecasServer::ItemSubstituido(int codempresa, int coditem) {
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasPecas"));
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  data::ClientDataSet &d = Abre(c,
                                QStringLiteral("SELECT EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE FROM PEC_ITEM_RELACAO "
                                               "WHERE EMPRESA = :EMPRESA AND ITEM_PUBLICO = :ITEM"),
                                {{"EMPRESA", codempresa}, {"ITEM", coditem}});
  if (d.IsEmpty()) return 0;
  d.First();
  const int publico = d.FieldByName(QStringLiteral("ITEM_PUBLICO")).AsInteger();
  const data::Field &estoque = d.FieldByName(QStringLiteral("ITEM_ESTOQUE"));
  const int item = estoque.IsNull() ? 0 : estoque.AsInteger();
  // A relation pointing to the part itself is no substitution: public 10 with stock 25 gives 25,
  // public 10 with stock 10 gives 0. A null stock number also ends as 0.
  return item != publico ? item : 0;
}

// Uses two datasets that belong to the shared parts-counter module, not private ones: whatever
// they held open before the call is closed and replaced, and both are closed on return.
int TdmGeralRegrasPecasServer::ImpressoraRomaneio(int Item_Estoque) {
  TAplicacao &apl = ctx_.Contexto();
  const int doUsuario = apl.ImpressoraUsuarioRomaneio();
  TdmEscPecasServer &esc = ModulosServidor::EscPecas();
  // Closes first so that the statement runs again with the new parameters. Item_Estoque is set
  // only for the part's own dataset; the printer configuration is read for the whole dealership
  // and matched in memory below.
  const auto abre = [&](TSQLDataSet &ds, bool comItem) -> data::ClientDataSet & {
    ds.Close();
    ds.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(apl.Empresa());
    ds.Params().ParamByName(QStringLiteral("Revenda")).SetAsInteger(apl.Revenda());
    if (comItem) ds.Params().ParamByName(QStringLiteral("Item_Estoque")).SetAsInteger(Item_Estoque);
    ds.Open();
    return ds.Dados();
  };
  // Set up before the first open, so the datasets are also closed on the early return for a part
  // without a row and when an open raises.
  const auto fecha = qScopeGuard([&esc] {
    esc.sdsItemRevenda.Close();
    esc.sdsConfImpressora.Close();
  });
  data::ClientDataSet &item = abre(esc.sdsItemRevenda, true);
  if (item.IsEmpty()) return doUsuario;
  item.First();
  const QString zona = TextoCampo(item.FieldByName(QStringLiteral("LOCACAO_ZONA")));
  const QString prateleira = TextoCampo(item.FieldByName(QStringLiteral("LOCACAO_PRATELEIRA")));
  // Nulls count as 0 both in the part's location and in the configured bounds. A range with both
  // ends null therefore matches only a part whose number is 0 or null.
  const auto inteiro = [](const data::Field &f) { return f.IsNull() ? 0 : f.AsInteger(); };
  const int rua = inteiro(item.FieldByName(QStringLiteral("LOCACAO_RUA")));
  const int numero = inteiro(item.FieldByName(QStringLiteral("LOCACAO_NUMERO")));
  const int estante = inteiro(item.FieldByName(QStringLiteral("LOCACAO_ESTANTE")));

  int resultado = doUsuario;
  data::ClientDataSet &conf = abre(esc.sdsConfImpressora, false);
  for (conf.First(); !conf.Eof(); conf.Next()) {
    const auto texto = [&conf](const char *n) { return TextoCampo(conf.FieldByName(QLatin1String(n))); };
    const auto num = [&conf, &inteiro](const char *n) { return inteiro(conf.FieldByName(QLatin1String(n))); };
    // Bounds are inclusive and each of the five fields is tested by itself, not as one combined
    // address: with streets 2 to 4 and numbers 1 to 10, street 3 number 15 fails. Zone and shelf
    // compare as text, character by character, so "A10" lies between "A1" and "A2", while "10"
    // sorts before "9".
    const bool casa = texto("ZONA_INI") <= zona && zona <= texto("ZONA_FIM") && texto("PRATELEIRA_INI") <= prateleira &&
                      prateleira <= texto("PRATELEIRA_FIM") && num("RUA_INI") <= rua && rua <= num("RUA_FIM") &&
                      num("NUMERO_INI") <= numero && numero <= num("NUMERO_FIM") && num("ESTANTE_INI") <= estante &&
                      estante <= num("ESTANTE_FIM");
    if (!casa) continue;
    const int impressora = num("IMPRESSORA");
    // A match on the user's own printer ends the search; other matches overwrite one another. With
    // user printer 5, matches 2, 5, 7 give 5, and matches 2, 7 give 7, so the row order matters
    // only when the user's printer is not among them.
    if (impressora == doUsuario) return impressora;
    resultado = impressora;
  }
  return resultado;
}

// Runs three updates through one helper, which adds the date-time and the current company and,
// where the statement uses it, the dealership.
void TdmGeralRegrasPecas::AtualizaDataAlteracaoEcommerce() {
  TAplicacao &apl = ctx_.Contexto();
  // The library must receive the application and the connection before it is asked for the
  // database time, because the DataHoraBD call itself passes neither.
  const auto carimbo = [this] {
    siblings::VODidad01 &lib = siblings::CurrentVODidad01();
    lib.AtualizaTAplicacaoGeral01(ctx_.Aplicacao, &ctx_.Modulo().SQLConnection, siblings::ThreadSession());
    return UConsultaValor::ParamDataHora("CARIMBO", lib.DataHoraBD(false, true, siblings::ThreadSession()));
  };
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasPecas"));
  const auto executa = [&](const QString &sql, bool comRevenda) {
    // REVENDA has to stay last: the next line shortens the list by one for a statement without
    // :REVENDA, so a parameter added after it would be the one dropped instead.
    const UConsultaValor::TParam params[] = {carimbo(), {"EMPRESA", apl.Empresa()}, {"REVENDA", apl.Revenda()}};
    UConsultaUnidade::Executa(c, sql, {std::begin(params), std::end(params) - (comRevenda ? 0 : 1)});
  };
  // Stamps a part only if it is marked integrated for this dealership and its INDICE_QUORCOMMERCE
  // is null or 0; an integrated part with index 3 keeps its old date. The stamped row is the
  // company's, so the new date is not limited to this dealership. The left join to
  // PEC_ITEM_ESTOQUE filters nothing.
  executa(QStringLiteral("UPDATE PEC_ITEM_ESTOQUE SET DTA_ALTER_PRECO_ECOMMERCE = :CARIMBO WHERE "
                         "(INDICE_QUORCOMMERCE IS NULL OR INDICE_QUORCOMMERCE = 0) AND EMPRESA = :EMPRESA AND "
                         "ITEM_ESTOQUE in (SELECT DISTINCT PIR.ITEM_ESTOQUE FROM PEC_ITEM_REVENDA PIR LEFT JOIN "
                         "PEC_ITEM_ESTOQUE PIE ON (PIE.EMPRESA = PIR.EMPRESA AND PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE) "
                         "WHERE PIR.EMPRESA = :EMPRESA AND PIR.REVENDA = :REVENDA AND PIR.ITEM_ESTOQUE IN (SELECT "
                         "PII.ITEM_ESTOQUE FROM PEC_ITENS_INTEGRADOS PII WHERE PII.EMPRESA = :EMPRESA AND "
                         "PII.REVENDA = :REVENDA AND PII.INTEGRADO = 'S'))"),
          true);
  // Kits are matched by company alone, so the statement has no :REVENDA and the helper must leave
  // that parameter out.
  executa(QStringLiteral("UPDATE PEC_KIT SET DTA_ULTIMA_ALTERACAO = :CARIMBO WHERE KIT_ATIVO = 'S' AND EMPRESA = "
                         ":EMPRESA AND KIT IN (SELECT DISTINCT KIT FROM PEC_KITS_INTEGRADOS PKI WHERE PKI.EMPRESA = "
                         ":EMPRESA AND PKI.INTEGRADO = 'S')"),
          false);
  // Here no integration mark is tested: every group row of the dealership gets the new date.
  executa(QStringLiteral("UPDATE PEC_GRUPOS_INTEGRADOS SET DTA_ALTERACAO = :CARIMBO WHERE EMPRESA = :EMPRESA AND "
                         "REVENDA = :REVENDA"),
          true);
}

// The contact and type arguments are ignored; the text depends on the part and the current company
// and dealership. These are written into the statement rather than bound, which works without
// quoting because all three are integers.
QString TdmGeralRegrasPecas::VerificaArmazem(int, int item, const QString &) {
  TAplicacao &apl = ctx_.Contexto();
  const QString e = QString::number(apl.Empresa()), r = QString::number(apl.Revenda()),
                i = QString::number(item);
  // Ties a delivery row to the storage sale it draws from, by the six key columns of that sale.
  // The argument is the alias of the delivering table, and FMC must be the alias of
  // PEC_ARMAZENAGEM in the enclosing query.
  const auto referencia = [](const char *t) {
    return QStringLiteral(
               " and %1.EMPRESA_REFERENCIAL_ARMAZ = FMC.EMPRESA and %1.REVENDA_REFERENCIAL_ARMAZ = FMC.REVENDA"
               " and %1.NOTA_FISCAL_REFERENCIAL_ARMAZ = FMC.NUMERO_NOTA_FISCAL"
               " and %1.SERIE_REFERENCIAL_ARMAZ = FMC.SERIE_NOTA_FISCAL"
               " and %1.TRANSACAO_REFERENCIAL_ARMAZ = FMC.TIPO_TRANSACAO"
               " and %1.CONTADOR_REFERENCIAL_ARMAZ = FMC.CONTADOR")
        .arg(QLatin1String(t));
  };
  // Sums what was already delivered from one stored sale: counter parts, invoice items whose
  // header has status 'F', and workshop lines with TIPO_LANCAMENTO 1 in situation 'R' or 'T'. Each
  // sum needs its COALESCE, since one null would make the whole balance null and the sale would
  // vanish from the list. In the invoice piece %1 is the dealership, not the company as in the
  // other two.
  const QString entregue =
      QStringLiteral("(COALESCE((select sum(PPB.QUANTIDADE) from PEC_PECA_BALCAO PPB where PPB.EMPRESA = %1 and "
                     "PPB.REVENDA = %2 and PPB.ITEM_ESTOQUE = %3")
              .arg(e, r, i) +
      referencia("PPB") +
      QStringLiteral("), 0) + COALESCE((select sum(FMI.QUANTIDADE) from FAT_MOVIMENTO_ITEM FMI, Fat_Movimento_Capa "
                     "CCC where FMI.REVENDA = %1 and FMI.ITEM_ESTOQUE = %2 and CCC.EMPRESA = FMI.EMPRESA and "
                     "CCC.REVENDA = FMI.REVENDA and CCC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL and "
                     "CCC.SERIE_NOTA_FISCAL = FMI.SERIE_NOTA_FISCAL and CCC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO and "
                     "CCC.CONTADOR = FMI.CONTADOR and CCC.STATUS = 'F'")
              .arg(r, i) +
      referencia("FMI") +
      QStringLiteral("), 0) + COALESCE((select sum(DEV.QUANTIDADE) from OFI_PECA_OS DEV where DEV.EMPRESA = %1 and "
                     "DEV.REVENDA = %2 and DEV.ITEM_ESTOQUE = %3 and DEV.TIPO_LANCAMENTO =1 and DEV.SITUACAO IN "
                     "('R','T')")
              .arg(e, r, i) +
      referencia("DEV") + QStringLiteral("), 0))");
  // The delivered expression appears twice, once for the QUANTIDADE_DISP column and once in the
  // filter. Both must stay the same, or rows would be chosen by another balance than the one
  // displayed. A sale of 10 with 2, 3 and 1 delivered is listed with 4 available; once all 10 are
  // delivered it drops out.
  return QStringLiteral(" select distinct FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, "
                        "FMC.TIPO_TRANSACAO, FMC.CONTADOR, FMC.DTA_VENDA as DTA_ENTRADA_SAIDA, fmc.QTDE_VENDIDA as "
                        "QUANTIDADE, (fmc.QTDE_VENDIDA - ") +
         entregue +
         QStringLiteral(") as QUANTIDADE_DISP from PEC_ARMAZENAGEM FMC, FAT_CLIENTE FC, FAT_TIPO_TRANSACAO TT"
                        " where FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO   and FC.CLIENTE = FMC.CLIENTE  "
                        " and FMC.EMPRESA = %1 and FMC.REVENDA = %2 and fmc.ITEM_ESTOQUE = %3"
                        " and TT.ARMAZENAGEM = 'S'  and fmc.QTDE_VENDIDA > 0.009  and (fmc.QTDE_VENDIDA - ")
             .arg(e, r, i) +
         entregue + QStringLiteral(")  >0");
}

namespace {

// The report's dealership list as company.dealership pairs of integers; a bare dealership is of
// the current company. Anything else raises.
QString ListaEmpresaRevenda(QString Lista, int Empresa) {
  Lista.remove(u' ');
  QStringList pares;
  // One dot anywhere puts the whole list in pair form, so the two forms cannot be mixed: "3.1,2"
  // raises. Without dots, "1,2" for company 5 becomes "5.1,5.2".
  const bool comEmpresa = Lista.contains(u'.');
  for (const QString &entrada : Lista.split(u',')) {
    const QStringList partes = entrada.split(u'.');
    bool ok = partes.size() == (comEmpresa ? 2 : 1);
    QList<int> nums;
    for (const QString &p : partes) {
      // Nine digits at most keep toInt within a 32-bit int. An empty piece is refused too, so
      // "1,,2" and "3." raise.
      bool n = !p.isEmpty() && p.size() <= 9;
      // QChar::isDigit also accepts digits of other scripts, so the code limit leaves only 0 to 9.
      for (QChar ch : p) n = n && ch.isDigit() && ch.unicode() < 128;
      ok = ok && n;
      if (n) nums << p.toInt();
    }
    // Must come before the pair is built: past this point nums surely holds the one or two numbers
    // read by index below.
    if (!ok) throw runtime::Exception(QStringLiteral("Lista de revendas inválida: ") + Lista);
    pares << (comEmpresa ? QStringLiteral("%1.%2").arg(nums[0]).arg(nums[1])
                         : QStringLiteral("%1.%2").arg(Empresa).arg(nums[0]));
  }
  return pares.join(u',');
}

}  // namespace

QString TdmGeralRegrasPecas::BloqueiaRelPecas(TDateTime PDataFim, const QString &PRevendaRel,
                                              const QString &PTipoRel) {
  // Shifted before the year and month are taken, so the year rolls over as well: type "B" with a
  // date in December 2024 requires January 2025.
  if (PTipoRel == u"B") PDataFim = runtime::IncMonth(PDataFim, 1);
  QString semBrancos = PRevendaRel;
  semBrancos.remove(u' ');
  // A blank list blocks nothing, and this holds for type "A" too, although that type does not
  // otherwise use the list.
  if (semBrancos.isEmpty()) return {};
  TAplicacao &apl = ctx_.Contexto();
  // Type "A" checks all dealerships of the current company and never parses the list, so a
  // malformed list raises only for the other types.
  const QString condicao =
      PTipoRel == u"A" ? QStringLiteral("EMPRESA = %1").arg(apl.Empresa())
                       : ZynUtils::MontaSQLEmpresaRevenda(ListaEmpresaRevenda(semBrancos, apl.Empresa()),
                                                          QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), 2);
  const int anoFim = runtime::YearOf(PDataFim), mesFim = runtime::MonthOf(PDataFim);
  QStringList atrasadas;
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasPecas"));
  {
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c, QStringLiteral("SELECT EMPRESA, REVENDA, DATA_ENCERRAMENTO FROM PEC_PARAMETRO WHERE  ") + condicao +
                    QStringLiteral(" order by EMPRESA, REVENDA"));
    for (d.First(); !d.Eof(); d.Next()) {
      const data::Field &f = d.FieldByName(QStringLiteral("DATA_ENCERRAMENTO"));
      // A dealership without a closing date gets the zero date, which makes it count as late
      // instead of being skipped.
      const TDateTime enc = f.IsNull() ? 0 : f.AsDateTime();
      const int ano = runtime::YearOf(enc), mes = runtime::MonthOf(enc);
      // Only year and month are compared. For a report ending in March 2024, a closing on 28
      // February 2024 is late, one on 1 March is enough, and December 2023 is late through its
      // year although its month number is higher.
      if (ano < anoFim || (ano == anoFim && mes < mesFim))
        atrasadas << d.FieldByName(QStringLiteral("EMPRESA")).AsString() + u'.' +
                         d.FieldByName(QStringLiteral("REVENDA")).AsString();
    }
  }
  if (atrasadas.isEmpty()) return {};
  QString msg = QStringLiteral("A classificação de itens referente ao período informado não foi realizada na(s) "
                               "revenda(s) [%1]. Esse processo deve ser realizado em Peças > Gerenciamento do "
                               "Estoque > Planejamento > Classificação por Freqüencia e Valor.")
                    .arg(atrasadas.join(u','));
  // The period shown is the shifted one that the check used, with the month unpadded: a December
  // 2024 report asks for 1/2025.
  if (PTipoRel == u"B") msg += QStringLiteral(" É necessário a classificação do período %1/%2.").arg(mesFim).arg(anoFim);
  return msg;
}
