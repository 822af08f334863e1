// What the ICMS substitution of an outgoing line takes from the general functions module: the
// added-value margin, the FCP-ST rate of the customer's state, the state's DIFAL switches and the
// two retained-ICMS entries, whose arithmetic is the utility unit's.

#include "modules/tax/SubstituicaoTributaria.h"

#include <QScopeGuard>

#include "common/zynutils/Calculos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/ClientDataSet.h"

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;

namespace {

// A NULL and a value of blanks both come out empty, so callers need only isEmpty() to detect a
// missing one.
QString Texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// UF_ENTREGA (null or empty: `padrao`) and category of an existing customer; false without one.
bool EntregaECategoria(TSQLDataSet &ds, int cliente, const QString &padrao, QString &uf, int &categoria) {
  // Closes the query on each way out, a throw included, so the caller can run its next query on
  // the same dataset. The results are therefore read into uf and categoria before returning.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = Abre(
      ds, QStringLiteral("select UF_ENTREGA, coalesce(CATEGORIA, 0) from FAT_CLIENTE where CLIENTE = :C"), {{"C", cliente}});
  // Leaves uf and categoria as the caller set them, so both need a starting value.
  if (d.IsEmpty()) return false;
  uf = Texto(d.Fields(0).Value());
  if (uf.isEmpty()) uf = padrao;
  categoria = d.Fields(1).Value().toInt();
  return true;
}

// A margin found replaces the one before only when it is above 0.
void Substitui(double &margem, const QVariant &v) {
  // With a margin of 35 so far, a NULL or 0 keeps 35 and a 40 replaces it.
  if (!v.isNull() && v.toDouble() > 0) margem = v.toDouble();
}

}  // namespace

namespace {
// The condition is pasted into the SQL as text, so it must be a literal of this unit; the state
// goes in as a parameter. A state without a matching row gives false.
bool ChaveDoEstado(TSQLDataSet &ds, const QString &uf, const char *condicao) {
  return !PrimeiroValor(ds,
                        QStringLiteral("select 1 from GER_ESTADO where UF = :UF and %1").arg(QLatin1String(condicao)),
                        {{"UF", uf}})
              .isNull();
}
}  // namespace

namespace SubstituicaoTributaria {

// Looks from the general to the specific: the CFOP reference gives a first margin, then an NCM
// range row may replace it, and the national NCM table is asked only when no range row matches.
// The result is a percentage, 0 when nothing is found.
double BuscaPercMargemLucro(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                            const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                            const QString &PItemOriginal) {
  TConsultaUnidade sdsDisponivel(Ctx, QStringLiteral("sdsDisponivel"));
  double margem = 0;
  QString uf;
  int categoria = 0;
  const bool existe = EntregaECategoria(sdsDisponivel, pCliente, pUF, uf, categoria);
  const auto fecha = qScopeGuard([&] { sdsDisponivel.Close(); });
  // Built only after the customer lookup, which fills the state and category that it carries.
  const UConsultaValor::TParam chave[] = {{"E", pEmpresa}, {"R", pRevenda}, {"CAT", categoria}, {"TRIB", PCodTributacao},
                                    {"T", pTipoTransacao}, {"UF", uf}};
  if (existe) {
    const QString condicao = QStringLiteral(" where EMPRESA = :E and REVENDA = :R and CATEGORIA = :CAT and %1 = :TRIB "
                                            "and TIPO_TRANSACAO = :T and UF = :UF");
    // The two references are keyed differently: the new one by the original tax code, taking the
    // first row by derived code, the old one by the derived code, taking the largest margin.
    // PCodTributacao must be of the matching kind, which CodigoTributacao in the item selection
    // ensures by testing the same switch.
    const QString sql =
        TdmGeralFiscalServer(Ctx).UtilizaNovaRefCTCFOP()
            ? QStringLiteral("select PCT_MARGEM_LUCRO_CFOP from FAT_REF_CODIGO_FISCAL") +
                  condicao.arg(QLatin1String("CODIGO_TRIBUTACAO_ORI")) + QStringLiteral(" order by CODIGO_TRIBUTACAO")
            : QStringLiteral("select max(PCT_MARGEM_LUCRO_CFOP) from FAT_REF_CODIGO_FISCAL") +
                  condicao.arg(QLatin1String("CODIGO_TRIBUTACAO"));
    // max() over no rows still returns one row holding NULL, so the null test covers that case as
    // well as an empty result.
    const QVariant v = PrimeiroValor(sdsDisponivel, sql, {std::begin(chave), std::end(chave)});
    margem = v.isNull() ? 0 : v.toDouble();
  }
  if (PNCM.isEmpty()) return margem;

  const qint64 ncm = NCMNumerico(PNCM);
  std::vector<UConsultaValor::TParam> p(std::begin(chave), std::end(chave));
  p.push_back({"NCM", QVariant(ncm), data::FieldType::LargeInt});
  // Only the first row is read, so the ordering decides between overlapping ranges: the lowest
  // start wins, then the lowest end.
  data::ClientDataSet &r = Abre(sdsDisponivel,
                                QStringLiteral("select PCT_MARGEM_LUCRO_NCM, PCT_MARGEM_LUCRO_NCM_PARALELO from "
                                               "FAT_REF_NCM_COD_TRIB where EMPRESA = :E and REVENDA = :R and ") +
                                    kCondicaoFaixaNCM +
                                    QStringLiteral(" and TIPO_TRANSACAO = :T and UF = :UF and CATEGORIA = :CAT and "
                                                   "COD_TRIBUTACAO_ORI = :TRIB order by NCM_INICIAL, NCM_FINAL"),
                                p);
  // A matching row ends the search even if its margins are NULL or 0; the margin from the CFOP
  // reference then stands.
  if (!r.IsEmpty()) {
    Substitui(margem, r.Fields(0).Value());
    // Comes second so that it prevails: with 45 and 50 in the row, an item marked "S" gets 45 and
    // another gets 50, or 45 if the second is NULL or 0.
    if (PItemOriginal != u"S") Substitui(margem, r.Fields(1).Value());
    return margem;
  }
  // The range query is still open here, and the same dataset serves the next one.
  sdsDisponivel.Close();
  // The national table keys the NCM as text, so it is matched on the text as given: a number would
  // lose a leading zero ("04090000") and the dots of a code stored with them.
  Substitui(margem, PrimeiroValor(sdsDisponivel,
                                  QStringLiteral("select PCT_MARGEM_LUCRO_NCM from FAT_IMPOSTO_NCM_NBS where UF = :UF "
                                                 "and TABELA_NCM_NBS = 0 and CODIGO_NCM_NBS = :NCM"),
                                  {{"UF", uf}, {"NCM", PNCM}}));
  return margem;
}

// The rate follows the customer's delivery state, or pUFRevenda when that is blank. A missing
// customer, a missing row and a NULL rate all give 0.
double RetornaAliqFCPST(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                        const QString &pUFRevenda) {
  TConsultaUnidade sdsDisponivel(Ctx, QStringLiteral("sdsDisponivel"));
  QString uf;
  int categoria = 0;
  if (!EntregaECategoria(sdsDisponivel, pCodCliente, pUFRevenda, uf, categoria)) return 0;
  const QVariant v = PrimeiroValor(sdsDisponivel,
                                   QStringLiteral("select ALIQ_FCP_ST from FAT_CFOP_UF where EMPRESA = :E and REVENDA = "
                                                  ":R and CODFISCAL_OPERACAO = :C and UF = :UF"),
                                   {{"E", pEmpresa}, {"R", pRevenda}, {"C", pCodCFO}, {"UF", uf}});
  return v.isNull() ? 0 : v.toDouble();
}

bool RetornaICMSSTPelaDIFAL(const TContextoUnidade &Ctx, const QString &pUFCliente) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  return ChaveDoEstado(sdsAux, pUFCliente, "ICMSST_PELA_DIFAL = 'S'");
}

// Needs both switches, so it can be true only for a state where RetornaICMSSTPelaDIFAL is true as
// well.
bool CalculaStVeiculoNovoPorDIFAL(const TContextoUnidade &Ctx, const QString &pUFCliente) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  return ChaveDoEstado(sdsAux, pUFCliente, "ICMSST_PELA_DIFAL = 'S' and ICMSST_DIFAL_VEI_NOVO = 'S'");
}

bool RetornaFCPCompoeICMSSTDIFAL(const TContextoUnidade &Ctx, const QString &pUFCliente) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  return ChaveDoEstado(sdsAux, pUFCliente, "FCP_COMPOE_ICMSST_DIFAL = 'S'");
}

// P is const, yet the four results are written through it into the caller's variables; STDaNota
// reads its own locals after the call to fill the row.
void CalculaValorICMSRetido(const TContextoUnidade &Ctx, const TICMSRetido &P) {
  // The public-body, PCC-base, work-order and final-consumer arguments are the callers'; the
  // utility's calculation takes none of them.
  ZynUtils::TEntradaICMSRetido e;
  e.PPara_ICMS_Retido = P.PPara_ICMS_Retido;
  e.Quantidade = P.Quantidade;
  e.Valor_IPI = P.Valor_IPI;
  e.Pct_Margem_Lucro = P.Pct_Margem_Lucro;
  // STDaNota passes the unit base here, with the quantity as a separate input, not the base of the
  // whole line.
  e.Base_ICMS_Retido = P.Base_ICMS_Retido;
  // STDaNota has already reduced this value by the base percentage: a line of 200 with a 50% base
  // arrives as 100.
  e.Valor_Total_Item = P.Valor_Total_Item;
  e.Aliquota_ICMS = P.Aliquota_ICMS;
  e.Aliq_ICMS_Retido = P.Aliq_ICMS_Retido;
  e.ICMS_Interestadual = P.ICMS_Interestadual;
  // Taken from the context, not from P, so the caller cannot choose another dealership state.
  e.UFRevenda = Ctx.Contexto().UFRevenda();
  e.PSuframa = P.PSuframa;
  e.ValorTotalItemICMSNormal = P.ValorTotalItemICMSNormal;
  e.PPctCargaTribMedia = P.PPctCargaTribMedia;
  e.PUtilizaSuframaNordeste = P.PUtilizaSuframaNordeste;
  e.PSomaIPIICMSCalcST = P.PSomaIPIICMSCalcST;
  e.PctBaseICMSRetido = P.PctBaseICMSRetido;
  e.PUFCliente = P.PUFCliente;
  e.PPctFECP = P.PPctFECP;
  e.PAliqFCPST = P.PAliqFCPST;
  e.PbFCPCompoeICMSSTDIFAL = P.PbFCPCompoeICMSSTDIFAL;
  e.PValICMSComoDesconto = P.PValICMSComoDesconto;
  // Both an input and a result: the incoming value is handed over here, before the result
  // overwrites it below.
  e.PValFCP = P.PValFCP;
  const ZynUtils::TResultadoICMSRetido r = ZynUtils::CalculaValorICMSRetido(e);
  P.BaseF_ICMS_Retido = r.BaseF_ICMS_Retido;
  P.Valor_ICMS_Retido = r.Valor_ICMS_Retido;
  P.Valor_ICMS_Operacao_Propria = r.Valor_ICMS_Operacao_Propria;
  P.PValFCP = r.PValFCP;
}

// Takes no context because it queries nothing. The retained value can come back negative, and
// STOperacaoPropria tests for that and zeroes the row's fields instead of writing it.
void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                              double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                              double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria) {
  ZynUtils::CalculaValorICMSRetidoOP(quantidade, Base_ICMS_Operacao_Propria, Valor_Total_Item, Pct_Margem_Lucro,
                                     Aliquota_ICMS_Ret, Basef_ICMS_Retido, Valor_ICMS_Retido,
                                     Valor_ICMS_Operacao_Propria);
}

}  // namespace SubstituicaoTributaria
