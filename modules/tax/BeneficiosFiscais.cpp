// Tax-benefit codes and presumed credit. The NCM is bound as a number (NCMNumerico), so the range
// test stays numeric and nothing typed reaches the statement's text.
#include "modules/tax/BeneficiosFiscais.h"

#include <QScopeGuard>
#include <algorithm>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"

namespace {

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;

// A null and a text of only blanks both end as the empty string, so the callers have one test,
// isEmpty(), for "no code".
QString Texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// The code of one column (COD_BENEF_FISCAL_RBC or COD_BENEF_CREDPRESUMIDO): the fiscal
// reference of the customer's state and category first, then the NCM rule.
QString CodigoBeneficio(const TContextoUnidade &Ctx, const char *Coluna, int pEmpresa, int pRevenda, int pCliente,
                        int PCodTributacao, const QString &pTipoTransacao, const QString &pUF,
                        const QString &PNCM, int PIndicadorPresenca) {
  // The NCM is checked before anything is read.
  const bool temNCM = !PNCM.isEmpty();
  // The 0 is never bound: without an NCM the function returns before the statement that uses it.
  const qint64 ncm = temNCM ? NCMNumerico(PNCM) : 0;
  TConsultaUnidade c(Ctx.ComoEscrito(), QStringLiteral("sdsBeneficiosFiscais"));
  QString estado;
  int categoria = 0;
  // Keeps a customer that was not found apart from one whose category is 0; only the first case
  // skips the fiscal reference.
  bool achouCliente = false;
  {
    // The same c runs the next statements, so it is closed at the end of this block, also when a
    // field read throws. That is why the state and category are copied to locals that outlive the
    // block.
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c,
             QStringLiteral("Select UF_ENTREGA, COALESCE(CATEGORIA, 0) CATEGORIA from FAT_CLIENTE where CLIENTE = "
                            ":CLIENTE"),
             {{"CLIENTE", pCliente}});
    if (!d.IsEmpty()) {
      d.First();
      achouCliente = true;
      const data::Field &uf = d.FieldByName(QStringLiteral("UF_ENTREGA"));
      const QString entrega = uf.IsNull() ? QString() : uf.AsString().trimmed();
      // Indicators 0 and 1 take the caller's state; the others take the delivery state, or the
      // caller's when there is none. With pUF "PR" and UF_ENTREGA "SP", indicator 1 gives "PR" and
      // indicator 2 gives "SP".
      estado = (PIndicadorPresenca == 0 || PIndicadorPresenca == 1 || entrega.isEmpty()) ? pUF : entrega;
      categoria = d.FieldByName(QStringLiteral("CATEGORIA")).AsInteger();
    }
  }
  // A column name cannot be a bound parameter, so it enters the text through %1; both callers pass
  // a literal.
  const QString coluna = QLatin1String(Coluna);
  if (achouCliente) {
    const QString codigo = Texto(PrimeiroValor(
        c,
        QStringLiteral("Select %1 from FAT_REF_CODIGO_FISCAL where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "CATEGORIA = :CATEGORIA and CODIGO_TRIBUTACAO = :TRIBUTACAO and TIPO_TRANSACAO = :TIPO and "
                       "UF = :UF")
            .arg(coluna),
        {{"EMPRESA", pEmpresa},
         {"REVENDA", pRevenda},
         {"CATEGORIA", categoria},
         {"TRIBUTACAO", PCodTributacao},
         {"TIPO", pTipoTransacao},
         {"UF", estado}}));
    // A row whose code is null or blank counts as no answer and falls through to the NCM rule.
    if (!codigo.isEmpty()) return codigo;
  }
  if (!temNCM) return {};
  // The tax code is matched with COD_TRIBUTACAO_DEST here, while RetornaPctPisPctCofins matches
  // the same table by COD_TRIBUTACAO_ORI. The NCM parameter belongs to kCondicaoFaixaNCM.
  return Texto(PrimeiroValor(
      c,
      QStringLiteral("SELECT %1 FROM FAT_REF_NCM_COD_TRIB WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND ")
              .arg(coluna) +
          kCondicaoFaixaNCM +
          QStringLiteral(" AND TIPO_TRANSACAO = :TIPO AND UF = :UF AND CATEGORIA = :CATEGORIA AND "
                         "COD_TRIBUTACAO_DEST = :TRIBUTACAO"),
      {{"EMPRESA", pEmpresa},
       {"REVENDA", pRevenda},
       {"NCM", QVariant(ncm), data::FieldType::LargeInt},
       {"TIPO", pTipoTransacao},
       {"UF", estado},
       {"CATEGORIA", categoria},
       {"TRIBUTACAO", PCodTributacao}}));
}

}  // namespace

// Unlike the base-reduction code, this one is looked up whatever the CST or the start date.
QString TdmGeralBeneficioServer::RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente,
                                                              int PCodTributacao, const QString &pTipoTransacao,
                                                              const QString &pUF, const QString &PNCM,
                                                              int PIndicadorPresenca) {
  return CodigoBeneficio(ctx_, "COD_BENEF_CREDPRESUMIDO", pEmpresa, pRevenda, pCliente, PCodTributacao,
                         pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

QString TdmGeralBeneficioServer::RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente,
                                                          int PCodTributacao, const QString &pTipoTransacao,
                                                          const QString &pUF, const QString &PNCM,
                                                          int PIndicadorPresenca) {
  // Called only for its exception: a malformed NCM raises even when the tests below would return
  // an empty code.
  if (!PNCM.isEmpty()) NCMNumerico(PNCM);
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsBeneficiosFiscais"));
  const QString cst = Texto(PrimeiroValor(
      c,
      QStringLiteral("select CODIGO_CST from GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = "
                     ":CODIGO"),
      {{"EMPRESA", pEmpresa}, {"CODIGO", QString::number(PCodTributacao)}}));
  if (cst != u"51") return {};
  // Environment 1 reads the PROD parameter; every other value reads the HOM one.
  const QString parametro = ctx_.Contexto().NfeAmbiente() == 1 ? QStringLiteral("NT2019.001_PROD_CBENEFRBC")
                                                                    : QStringLiteral("NT2019.001_HOM_CBENEFRBC");
  {
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c, QStringLiteral("SELECT VALOR FROM GER_PARAM_CORINGA where PARAMETRO = :P"), {{"P", parametro}});
    // A missing row switches the code off, whereas a row with a null or blank value leaves it on
    // from date 0.
    if (d.IsEmpty()) return {};
    d.First();
    const QString valor = Texto(d.Fields(0).IsNull() ? QVariant() : QVariant(d.Fields(0).AsString()));
    // The stored text is read with the process's format settings; a null start is in force.
    const TDateTime inicio = valor.isEmpty() ? TDateTime(0) : runtime::StrToDateTime(valor);
    // The comparison is strict: at the very instant of the start the code is still empty.
    if (!(runtime::Now() > inicio)) return {};
  }
  return CodigoBeneficio(ctx_, "COD_BENEF_FISCAL_RBC", pEmpresa, pRevenda, pCliente, PCodTributacao,
                         pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

void TdmGeralBeneficioServer::CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS,
                                                        int PCodFiscal, double &pAliqICMSEFetiva,
                                                        double &pValCredPresumido) {
  // Both are cleared first, so each early return leaves zeros and not what the caller passed in.
  pAliqICMSEFetiva = 0;
  pValCredPresumido = 0;
  // The item's rate only takes part in this test; the credit comes from the base, the ICMS value
  // and the effective rate.
  if (pBaseICMS <= 0 || pAliqICMS <= 0 || pValICMS <= 0) return;
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsBeneficiosFiscais"));
  const QVariant v =
      PrimeiroValor(c, QStringLiteral("select ALIQ_ICMS_EF from FAT_ALIQ_EFETIVA where CODFISCAL_OPERACAO = :CFOP"),
                    {{"CFOP", PCodFiscal}});
  const double efetiva = v.isNull() ? 0.0 : v.toDouble();
  if (efetiva <= 0) return;
  // Set before the credit is worked out, so the rate is returned even when the credit is held at
  // 0. Base 1000.00, ICMS 180.00 and an effective 4 % give 180.00 - 40.00 = 140.00.
  pAliqICMSEFetiva = efetiva;
  // An effective rate above the item's leaves no credit to present, not a negative one: the
  // NF-e's vCredPresumido takes no sign, and 2.00 of ICMS at an effective 4 % over 100.00 gave -2.00.
  pValCredPresumido = std::max(0.0, pValICMS - ZynUtils::Arredonda(-2, pBaseICMS * efetiva / 100));
}
