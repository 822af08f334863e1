// Part prices of the general functions module: the price of an item by valuation, the discount of
// its economic batch, the daily public-price history and the two dealership price switches.

#include "modules/tax/PrecosPecas.h"

#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"

using UConsultaValor::PrimeiroValor;

namespace PrecosPecas {

// The valuation only chooses the column expression; one query then reads it for the item. "G", "M"
// and "R" are tested before pUsaPrecoMarkUp, so warranty and cost prices ignore the markup switch.
// The comparison is exact, so "g" gets the public price. With the switch on, a null markup fails
// the case test just as 0 does: markup null and public price 50 give 50.
double RetornaPrecoPublico(const TContextoUnidade &Ctx, const QString &pValorizacao, bool pUsaPrecoMarkUp,
                           int CodItem) {
  TConsultaUnidade sdsAuxLoc(Ctx, QStringLiteral("sdsAuxLoc"));
  QString coluna;
  if (pValorizacao == u"G")
    coluna = QStringLiteral("PRECO_GARANTIA");
  else if (pValorizacao == u"M" || pValorizacao == u"R")
    coluna = QStringLiteral("PRECO_CUSTO");
  else if (pUsaPrecoMarkUp)
    coluna = QStringLiteral("case when PRECO_MARKUP > 0 then PRECO_MARKUP else PRECO_PUBLICO_ATUAL end");
  else
    coluna = QStringLiteral("PRECO_PUBLICO_ATUAL");
  return PrimeiroValor(
             sdsAuxLoc,
             QStringLiteral("select %1 from PEC_ITEM_ESTOQUE where EMPRESA = :E and ITEM_ESTOQUE = :I").arg(coluna),
             {{"E", Ctx.Contexto().Empresa()}, {"I", CodItem}})
      .toDouble();
}

double DescontoLoteEconomico(const TContextoUnidade &Ctx, int cod_item, int num_lote) {
  TConsultaUnidade sdsAuxLoc(Ctx, QStringLiteral("sdsAuxLoc"));
  // The column name comes from this whitelist only: num_lote never reaches the statement.
  if (num_lote < 1 || num_lote > 5) return 0;
  // num_lote 3 reads DESCONTO_3. The inner join drops an item whose LOTE_ECONOMICO is null or
  // names no batch of the same company, and the empty result converts to 0.
  return PrimeiroValor(sdsAuxLoc,
                       QStringLiteral("select PLE.DESCONTO_%1 from PEC_ITEM_ESTOQUE PIE "
                                      "inner join PEC_LOTE_ECONOMICO PLE on PLE.EMPRESA = PIE.EMPRESA and "
                                      "PLE.COD_LOTE = PIE.LOTE_ECONOMICO "
                                      "where PIE.EMPRESA = :E and PIE.ITEM_ESTOQUE = :I")
                           .arg(num_lote),
                       {{"E", Ctx.Contexto().Empresa()}, {"I", cod_item}})
      .toDouble();
}

bool GravaPrecoHistorico(const TContextoUnidade &Ctx, int pEmpresa, int pItemEstoque, double pPreco, bool bPfAgenda) {
  TConsultaUnidade sdsAuxLoc(Ctx, QStringLiteral("sdsAuxLoc"));
  // The price is bound, so the screen's decimal separator never reaches the statement.
  try {
    TAplicacao &apl = Ctx.Contexto();
    // The time is cut off so that calls at 09:00 and 17:00 of one processing date build the same
    // key, and the second updates the row of the first. The date enters the statement as text
    // built by DataPSql, unlike the bound keys.
    const QString dia = ZynUtils::DataPSql(apl.BancoDados(), runtime::DateOf(apl.DataProcessamento()));
    const QString chave = QStringLiteral("EMPRESA = :E and ITEM_ESTOQUE = :I and DTA_PRECO = %1").arg(dia);
    // Selecting the constant 1 instead of the price makes a row with a null PRECO_PUBLICO still
    // count as present, so it is updated and not inserted again.
    const bool existe =
        !PrimeiroValor(sdsAuxLoc, QStringLiteral("select 1 from PEC_PRECO_HISTORICO where ") + chave,
                       {{"E", pEmpresa}, {"I", pItemEstoque}})
             .isNull();
    const UConsultaValor::TParam preco("P", QVariant(pPreco), data::FieldType::Float);
    if (existe)
      UConsultaUnidade::Executa(sdsAuxLoc,
                                QStringLiteral("update PEC_PRECO_HISTORICO set PRECO_PUBLICO = :P where ") + chave,
                                {preco, {"E", pEmpresa}, {"I", pItemEstoque}});
    else
      UConsultaUnidade::Executa(sdsAuxLoc,
                                QStringLiteral("insert into PEC_PRECO_HISTORICO (EMPRESA, ITEM_ESTOQUE, DTA_PRECO, "
                                               "PRECO_PUBLICO) values (:E, :I, %1, :P)")
                                    .arg(dia),
                                {{"E", pEmpresa}, {"I", pItemEstoque}, preco});
    return true;
  } catch (const std::exception &e) {
    // Failures of the date, the lookup or the write that derive from std::exception end here.
    // Building sdsAuxLoc sits before the try, so an exception from it goes to the caller.
    sdsAuxLoc.Close();
    if (!bPfAgenda)
      UEnviaCallback::Erro(Ctx.Callback, QStringLiteral("[Erro 2442] Erro ao agendar as visitas da sistemática!\n") +
                                               QString::fromUtf8(e.what()));
    return false;
  }
}

// The switch is read for the company and dealership passed in, not the context's.
// RetornaPrecoPublico does not read it itself; it takes the answer as pUsaPrecoMarkUp.
bool UsaPrecoMarkUp(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda) {
  TConsultaUnidade sdsAuxLoc(Ctx, QStringLiteral("sdsAuxLoc"));
  return UTabelaParametro::Ligado(sdsAuxLoc, QStringLiteral("PEC_PARAMETRO"), QStringLiteral("USA_PRECO_MARKUP"), pEmpresa,
                                  pRevenda);
}

// Only an exact "S" answers true; a missing dealership row or a null column gives an empty text
// and so false. Nothing is rounded here or in RetornaPrecoPublico.
bool Usa4CasasDecimais(const TContextoUnidade &Ctx) {
  TConsultaUnidade sdsAuxLoc(Ctx, QStringLiteral("sdsAuxLoc"));
  TAplicacao &apl = Ctx.Contexto();
  return PrimeiroValor(
             sdsAuxLoc,
             QStringLiteral("select USAR_4DECIMAIS_PECAS from GER_REVENDA where EMPRESA = :E and REVENDA = :R"),
             {{"E", apl.Empresa()}, {"R", apl.Revenda()}})
             .toString() == u"S";
}

}  // namespace PrecosPecas
