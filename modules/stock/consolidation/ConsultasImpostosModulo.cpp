/*
 * Answers the tax questions of the consolidation with small selects, each read through a Consulta
 * that holds a copy of the row. ConsultasDoModulo wraps the lookups in closures, so the tax pass
 * supplies only a tax code or a CFOP while company, dealership and customer are already bound.
 * Those closures share the module's scratch datasets. CalculaICMSFSEE works without the module: it
 * reads the tax code on a dataset of its own and hands the row to the overload that does the
 * arithmetic.
 */
#include "modules/stock/consolidation/ConsultasImpostosModulo.h"

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "modules/stock/consolidation/Configuracao.h"
#include "modules/stock/consolidation/Consulta.h"

namespace consolidacao {

namespace {

// Both public overloads end here and differ only in the dataset they lend. An empty result keeps a
// missing code apart from a code whose base is 0.
std::optional<RCodigoTributacao> CodigoTributacaoEm(TSQLDataSet &ds, int Empresa, int CodTributacao) {
  const Consulta c(
      ds,
      QStringLiteral("select BASE_ICM, OPERACAO_FISCAL, CODIGO_TRIBUTACAO, SUBSTITUICAO, BCRED_ISEN_OUT "
                     "from GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
      {{"EMPRESA", Empresa}, {"CODIGO", CodTributacao}});
  if (!c.Existe()) return std::nullopt;
  // The record is filled by position, so the order here must follow its declaration. A null
  // SUBSTITUICAO reads as empty text and therefore as false.
  return RCodigoTributacao{c.F("BASE_ICM"), c.S("OPERACAO_FISCAL"), c.S("SUBSTITUICAO") == u"S",
                           c.S("BCRED_ISEN_OUT")};
}

}  // namespace

std::optional<RCodigoTributacao> BuscaCodigoTributacao(const TContextoUnidade &Ctx, const TModuloConsolidacao &s,
                                                       int CodTributacao) {
  return CodigoTributacaoEm(s.sdsAux, Ctx.Contexto().Empresa(), CodTributacao);
}

std::optional<RCodigoTributacao> BuscaCodigoTributacao(const TContextoUnidade &Ctx, int CodTributacao) {
  // This dataset lives only until the return, which is enough because the result holds copied
  // values.
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  return CodigoTributacaoEm(sdsAux, Ctx.Contexto().Empresa(), CodTributacao);
}

void BuscaAliquotaICMSDiferimento(const TModuloConsolidacao &s, int CFOP, int Empresa, int Revenda, double &Aliquota,
                                  double &AliquotaDiferimento) {
  // Cleared before the query so that an unknown CFOP cannot leave the rates of an earlier call in
  // the caller's variables.
  Aliquota = AliquotaDiferimento = 0;
  const Consulta c(s.sdsConsultaLoc1,
                   QStringLiteral("SELECT ALIQUOTA_ICMS, CALC_ICMS_DIFER_NT201305, ALIQ_DIFERIMENTO_ICMS "
                                  "FROM FAT_CODFISCAL_OPERACAO WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA "
                                  "AND CODFISCAL_OPERACAO = :CFOP"),
                   {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CFOP", CFOP}});
  if (!c.Existe()) return;
  Aliquota = c.F("ALIQUOTA_ICMS");
  // Without the "S" flag the deferral rate stays 0, even if the row carries one.
  if (c.S("CALC_ICMS_DIFER_NT201305") == u"S") AliquotaDiferimento = c.F("ALIQ_DIFERIMENTO_ICMS");
}

double BuscaPctAcrescimoCargaTributaria(const TModuloConsolidacao &s, int PEmpresa, int PRevenda, int PCliente,
                                        int PCodTributacao, const QString &PTipoTransacao, const QString &PUF) {
  QString uf;
  int categoria = 0;
  {
    // The block ends this lookup before sdsDisponivel is used again for the second one; only the
    // state and the category go on.
    const Consulta c(s.sdsDisponivel,
                     QStringLiteral("Select UF_ENTREGA, COALESCE(CATEGORIA, 0) CATEGORIA from FAT_CLIENTE "
                                    "where CLIENTE = :CLIENTE"),
                     {{"CLIENTE", PCliente}});
    if (!c.Existe()) return 0;
    uf = c.S("UF_ENTREGA");
    // S turns null into empty text and trims blanks, so both cases fall back to PUF.
    if (uf.isEmpty()) uf = PUF;
    categoria = c.I("CATEGORIA");
  }
  // MAX without grouping gives one row even when nothing matches, with a null that F reads as 0.
  // When several rows match, the highest surcharge wins.
  const Consulta r(s.sdsDisponivel,
                   QStringLiteral("Select MAX(PCT_ACRES_CARGATRIB) PCT_ACRES_CARGATRIB from FAT_REF_CODIGO_FISCAL "
                                  "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CATEGORIA = :CATEGORIA "
                                  "and CODIGO_TRIBUTACAO = :CODIGO and TIPO_TRANSACAO = :TIPO and UF = :UF"),
                   {{"EMPRESA", PEmpresa},
                    {"REVENDA", PRevenda},
                    {"CATEGORIA", categoria},
                    {"CODIGO", PCodTributacao},
                    {"TIPO", PTipoTransacao},
                    {"UF", uf}});
  return r.F("PCT_ACRES_CARGATRIB");
}

ConsultasImpostos ConsultasDoModulo(const TContextoUnidade &Ctx, const TModuloConsolidacao &s, bool EstPecas_ST,
                                    int Cliente, const QString &TipoTransacao, const QString &UFCliente) {
  ConsultasImpostos q;
  // The closures copy Ctx but hold the module by reference, so the module must outlive the
  // returned object. Company and dealership are read at each call, not when the closure is built.
  q.CodigoTributacao = [Ctx, &s](int cod) { return BuscaCodigoTributacao(Ctx, s, cod); };
  q.PctBaseICMS = [Ctx, &s, EstPecas_ST](int cod) { return BuscaPctBaseICMS(Ctx, s, cod, EstPecas_ST); };
  q.AliquotaICMS = [Ctx, &s](int cfop) {
    double aliquota = 0, diferimento = 0;
    // The lookup fills both rates; the deferral rate is dropped because this closure returns only
    // one.
    BuscaAliquotaICMSDiferimento(s, cfop, Ctx.Contexto().Empresa(), Ctx.Contexto().Revenda(), aliquota, diferimento);
    return aliquota;
  };
  q.PctAcrescimoCargaTributaria = [Ctx, &s, Cliente, TipoTransacao, UFCliente](int cod) {
    return BuscaPctAcrescimoCargaTributaria(s, Ctx.Contexto().Empresa(), Ctx.Contexto().Revenda(), Cliente, cod,
                                            TipoTransacao, UFCliente);
  };
  return q;
}

double CalculaICMSFSEE(const TContextoUnidade &Ctx, const QString &PArredonda, const QString &PBCReduz, double PValor,
                       double PAliq_ICMS, int PCodtributacao, double &PValIsento, double &PValOutros, double &PValBase,
                       double &PICMS_Reduzido, bool &PSubstituicao) {
  // The five arguments select the overload that takes an optional tax code, so a missing row
  // travels as an empty optional. The out-parameters are written only after it returns, and keep
  // their old values if the lookup raises.
  const ResultadoICMSFSEE r =
      CalculaICMSFSEE(PArredonda, PBCReduz, PValor, PAliq_ICMS, BuscaCodigoTributacao(Ctx, PCodtributacao));
  PValIsento = r.Isento;
  PValOutros = r.Outros;
  PValBase = r.Base;
  PICMS_Reduzido = r.ICMSReduzido;
  PSubstituicao = r.Substituicao;
  return r.ICMS;
}

}  // namespace consolidacao
