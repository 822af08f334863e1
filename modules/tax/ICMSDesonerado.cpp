// Relieved ICMS (ICMS desonerado) of one invoice line of the general functions module: the ICMS a
// state does not charge because the line's tax code exempts it, does not tax it, suspends it or
// reduces its base, with the SUFRAMA rules of the dealership and of the free-zone customers.

#include "modules/tax/ICMSDesonerado.h"

#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;

namespace {

// Null and blank database values both come out as empty text, so the comparisons below need no
// null check of their own.
QString Texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }
double Numero(const QVariant &v) { return v.isNull() ? 0 : v.toDouble(); }
// A flag counts as on for a capital "S" alone; null, "N" or a lower-case "s" is off.
bool Ligado(const QVariant &v) { return Texto(v) == u"S"; }
double Arred(double v) { return ZynUtils::Arredonda(-2, v); }

// Decides where Calcula gets the CFOP and the PIS/COFINS amount, and whether a partial ICMS base
// is inverted.
enum class TTipoLinha { Item, Veiculo, DescLivre };

// What one kind of line brings to the shared calculation.
struct TLinha {
  // The members up to IndicadorPresenca have no default and are filled by position in the three
  // entry functions, so reordering them silently shifts values between the numeric ones.
  TTipoLinha Tipo;
  int Cliente;
  QString Transacao;
  int CodigoProprio;  // the line's own tax code
  double Valor;
  int Empresa, Revenda, IndicadorPresenca;  // -1: the context's company or dealership
  bool ConsumidorFinal = false;
  double BasePis = 0, BaseCofins = 0;  // part and vehicle: base percentages of PIS and COFINS
  double PisMaisCofins = 0;            // free-description line: the caller's PIS plus COFINS
  QString NCM = {};                   // part only
  // Stays -1 for parts and vehicles, whose code Calcula looks up; -1 after that step means no code
  // was found.
  int CFOP = -1;                       // free-description line only
};

const QString kErro2081 = QStringLiteral(
    "[Erro 2081] Não foram encontradas operações fiscais para esta situação. \r\n\r\n"
    "A referência deve ser cadastrada em [Faturamento - Cadastros - Referência Código Fiscal Operação] ou "
    "[Faturamento - Cadastros - Ref. NCM x Cód. Trib x CFOP].Não irá calcular o valor do ICMS!");

// The match is on the whole text, so each code is listed both with and without its leading zero.
const QStringList kCSTIsentos = {QStringLiteral("030"), QStringLiteral("30"), QStringLiteral("040"),
                                 QStringLiteral("40"),  QStringLiteral("041"), QStringLiteral("41"),
                                 QStringLiteral("050"), QStringLiteral("50"), QStringLiteral("090"),
                                 QStringLiteral("90")};
const QStringList kCSTReducao = {QStringLiteral("020"), QStringLiteral("20"), QStringLiteral("070"),
                                 QStringLiteral("70")};

}  // namespace

namespace {

// The steps the three calculations share.
double Calcula(const TContextoUnidade &Ctx, TLinha L) {
  TAplicacao &apl = Ctx.Contexto();
  TConsultaUnidade ds(Ctx, QStringLiteral("sdsAux"));
  // Closes the query on each early return below and on an exception as well.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  // L is a by-value copy, so resolving -1 here leaves the caller's line alone. It must come before
  // the first query, which already filters by both keys.
  if (L.Empresa == -1) L.Empresa = apl.Empresa();
  if (L.Revenda == -1) L.Revenda = apl.Revenda();

  QString ufRevenda;
  double pctPis = 0, pctCofins = 0;
  bool suframa = false, excluiPisCofins = false;
  {
    // With no dealership row the state stays empty, the rates 0 and both flags off. The values are
    // copied out because ds is closed and reused for the next query.
    data::ClientDataSet &r = Abre(ds,
                                  QStringLiteral("select UF, PCT_PIS, PCT_COFINS, UTILIZA_SUFRAMA_NORDESTE, "
                                                 "EXCL_PIS_COFINS_SUFRAMA_NORDT from GER_REVENDA where EMPRESA = :E "
                                                 "and REVENDA = :R"),
                                  {{"E", L.Empresa}, {"R", L.Revenda}});
    if (!r.IsEmpty()) {
      ufRevenda = Texto(r.Fields(0).Value());
      pctPis = Numero(r.Fields(1).Value());
      pctCofins = Numero(r.Fields(2).Value());
      suframa = Ligado(r.Fields(3).Value());
      excluiPisCofins = Ligado(r.Fields(4).Value());
    }
    ds.Close();
  }
  // For the context's own dealership the application's state replaces the one just read; another
  // dealership keeps the state of its row.
  if (L.Empresa == apl.Empresa() && L.Revenda == apl.Revenda()) ufRevenda = apl.UFRevenda();

  const bool zonaFranca =
      Ligado(PrimeiroValor(ds, QStringLiteral("select EH_ZONA_FRANCA_MANAUS from FAT_CLIENTE where CLIENTE = :C"),
                           {{"C", L.Cliente}}));
  // "N" ends the calculation with 0 further down, "D" selects the tax-inclusive formula, and other
  // values take the plain base times rate at the end.
  const QString formula = ICMSDesonerado::RetornaICMSDESONERADO_NOVAFORMULA(Ctx, L.Cliente);

  TdmGeralFiscalServer fiscal(Ctx);
  // The code derived from transaction and customer selects the tax-code row below, which supplies
  // operation, base, reduction and CST.
  const int derivado =
      fiscal.RetornaCodTributacao(L.Empresa, L.Revenda, L.Transacao, L.CodigoProprio, L.Cliente, QString(), 0);
  // UtilizaNovaRefCTCFOP currently answers true, so the CFOP lookup gets the line's own tax code
  // and not the derived one.
  const int codigoCFOP = fiscal.UtilizaNovaRefCTCFOP() ? L.CodigoProprio : derivado;

  double pisCofins = L.PisMaisCofins;
  // A free-description line keeps the caller's sum. Parts and vehicles compute theirs, and only if
  // the transaction calculates PIS/COFINS, the dealership has both SUFRAMA flags and both bases
  // are positive. A final consumer in the free zone is left out when the transaction exempts that
  // case.
  if (L.Tipo != TTipoLinha::DescLivre) {
    pisCofins = 0;
    data::ClientDataSet &t = Abre(ds,
                                  QStringLiteral("select CALCULA_PIS_COFINS, ISENTO_CALCULA_PIS_COFINS_ZFM from "
                                                 "FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :T"),
                                  {{"T", L.Transacao}});
    const bool calcula = !t.IsEmpty() && Ligado(t.Fields(0).Value());
    const bool isentoZFM = !t.IsEmpty() && Ligado(t.Fields(1).Value());
    ds.Close();
    if (calcula && suframa && excluiPisCofins && L.BasePis > 0 && L.BaseCofins > 0 &&
        !(L.ConsumidorFinal && zonaFranca && isentoZFM)) {
      // The base is a percentage, so value times base is rounded first and then divided by 100.
      // With value 1000, base 100 and rate 1.65 this is 100000 / 100 * 1.65 / 100 = 16.50; a
      // COFINS rate of 7.6 gives 76.00, together 92.50.
      const double pis = Arred(Arred(L.Valor * L.BasePis) / 100 * pctPis / 100);
      const double cofins = Arred(Arred(L.Valor * L.BaseCofins) / 100 * pctCofins / 100);
      pisCofins = pis + cofins;
    }
  }

  // These defaults stand when the tax code has no row: operation 0 then ends at the next test
  // unless the dealership has SUFRAMA.
  int operacaoFiscal = 0;
  double baseICM = 0, reducao = 0;
  bool substituicao = false;
  QString cst;
  {
    data::ClientDataSet &t = Abre(ds,
                                  QStringLiteral("select OPERACAO_FISCAL, BASE_ICM, PERC_RED_BASE_ICM, SUBSTITUICAO, "
                                                 "CODIGO_CST from GER_CODIGO_TRIBUTACAO where EMPRESA = :E and "
                                                 "CODIGO_TRIBUTACAO = :C"),
                                  {{"E", L.Empresa}, {"C", QString::number(derivado)}});
    if (!t.IsEmpty()) {
      operacaoFiscal = Texto(t.Fields(0).Value()).toInt();
      baseICM = Numero(t.Fields(1).Value());
      reducao = Numero(t.Fields(2).Value());
      substituicao = Ligado(t.Fields(3).Value());
      cst = Texto(t.Fields(4).Value());
    }
    ds.Close();
  }
  // Without SUFRAMA only fiscal operation 1 without substitution goes on; with it, any tax code
  // does.
  if (!suframa && !(operacaoFiscal == 1 && !substituicao)) return 0;
  if (formula == u"N") return 0;

  int cfop = L.CFOP;
  // Type "P" sends the part's NCM along, while type "V" sends none. A free-description line skips
  // both branches and keeps the code its caller passed.
  if (L.Tipo == TTipoLinha::Item)
    cfop = fiscal.RetornaCFO(L.Empresa, L.Revenda, ufRevenda, L.Transacao, L.Cliente, codigoCFOP, QStringLiteral("P"),
                             QString(), L.NCM, L.IndicadorPresenca, 0);
  else if (L.Tipo == TTipoLinha::Veiculo)
    cfop = fiscal.RetornaCFO(L.Empresa, L.Revenda, ufRevenda, L.Transacao, L.Cliente, codigoCFOP, QStringLiteral("V"),
                             QString(), QString(), L.IndicadorPresenca, 0);
  if (cfop == -1) {
    UEnviaCallback::Aviso(Ctx.Callback, kErro2081);
    return 0;
  }

  // The FCP rate belongs to the line's dealership, like the operation code and rate it adds to.
  double fcp = 0;
  // Outside RJ the extra rate stays 0. Only formula "D" uses it; the plain formula at the end
  // leaves it out.
  if (ufRevenda == u"RJ")
    fcp = Numero(PrimeiroValor(ds,
                               QStringLiteral("select ALIQ_ICMS_COMB_POBRE from FAT_CFOP_UF where EMPRESA = :E and "
                                              "REVENDA = :R and CODFISCAL_OPERACAO = :C and UF = :UF"),
                               {{"E", L.Empresa}, {"R", L.Revenda}, {"C", cfop}, {"UF", ufRevenda}}));

  double aliquota = 0;
  bool antecipacao = false, retidoSubst = false;
  {
    data::ClientDataSet &o = Abre(ds,
                                  QStringLiteral("select ALIQUOTA_ICMS, ANTECIPACAO, ICMS_RETIDO_SUBST from "
                                                 "FAT_CODFISCAL_OPERACAO where EMPRESA = :E and REVENDA = :R and "
                                                 "CODFISCAL_OPERACAO = :C"),
                                  {{"E", L.Empresa}, {"R", L.Revenda}, {"C", cfop}});
    if (!o.IsEmpty()) {
      aliquota = Numero(o.Fields(0).Value());
      antecipacao = Ligado(o.Fields(1).Value());
      retidoSubst = Ligado(o.Fields(2).Value());
    }
    ds.Close();
  }
  // A missing operation row leaves the rate at 0 and ends here. SUFRAMA overrides the anticipation
  // and withheld-tax flags, but not the need for a positive rate.
  if (!(aliquota > 0 && (suframa || (!antecipacao && !retidoSubst)))) return 0;

  const double V = L.Valor;
  if (formula == u"D") {
    // Rate and extra rate become one fraction: 18 and 2 give a = 0.20. A CST in neither list
    // leaves the result at 0, and PIS/COFINS are not added in this formula.
    const double a = (aliquota + fcp) / 100;
    double valor = 0;
    if (kCSTIsentos.contains(cst)) {
      // The value is net of tax, so it is grossed up first: 1000 at a = 0.20 means a price of 1250
      // and a relieved tax of 0.20 * 1000 / 0.80 = 250.
      valor = Arred(a * V / (1 - a));
    } else if (kCSTReducao.contains(cst)) {
      // The base percentage stands in when no reduction is recorded. The result is that share of
      // the full relief: 1000 with a = 0.20 and r = 40 gives 1000 * 0.88 / 0.80 - 1000 = 100,
      // which is 40% of 250. With r = 0 it is 0.
      const double r = reducao > 0 ? reducao : baseICM;
      valor = Arred(V * (1 - (1 - r / 100) * a) / (1 - a) - V);
    }
    return Arred(valor);
  }

  double B = baseICM;
  // A vehicle's partial base is turned into its complement, so 30 becomes 70. The tolerance leaves
  // 0 and 100 as they are, and parts and free-description lines use the base unchanged.
  if (L.Tipo == TTipoLinha::Veiculo && baseICM > 0.000001 && baseICM < 100 - 0.000001) B = 100 - baseICM;
  // As with PIS, value times percentage is rounded before the division: 1000 with base 70 and rate
  // 18 gives 0.18 * 70000 / 100 = 126.
  const double J = Arred(aliquota / 100 * Arred(V * B) / 100);
  // The flag matters mainly for free-description lines, whose caller-supplied sum has not been
  // tested against it; computed sums already required it.
  return Arred(J) + (excluiPisCofins ? pisCofins : 0);
}

}  // namespace

namespace ICMSDesonerado {

// Two lookups on one query object: the customer row gives the state, and the state row gives the
// formula letter Calcula branches on.
QString RetornaICMSDESONERADO_NOVAFORMULA(const TContextoUnidade &Ctx, int PCodigoClienteNFrm) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  const auto fecha = qScopeGuard([&] { sdsAux.Close(); });
  data::ClientDataSet &c =
      Abre(sdsAux, QStringLiteral("select ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA from FAT_CLIENTE where CLIENTE = :C"),
           {{"C", PCodigoClienteNFrm}});
  QString uf;
  if (!c.IsEmpty()) {
    // ENDERECO_MALA 1 picks the delivery state, anything else the billing state. A blank state
    // falls back to the dealership's, but an unknown customer does not reach that fallback and
    // leaves uf empty.
    uf = Texto(c.Fields(c.Fields(0).Value().toInt() == 1 ? 1 : 2).Value());
    if (uf.isEmpty()) uf = Ctx.Contexto().UFRevenda();
  }
  // The same query object is reopened next; c must not be read after this, which is why uf was
  // copied out.
  sdsAux.Close();
  const QVariant v = PrimeiroValor(
      sdsAux, QStringLiteral("select coalesce(ICMSDESONERADO_NOVAFORMULA, 'S') from GER_ESTADO where UF = :UF"),
      {{"UF", uf}});
  return v.isNull() ? QStringLiteral("S") : Texto(v);
}

double CalculaICMSItem(const TContextoUnidade &Ctx, int PCodigoItem, int PCodigoCliente,
                       const QString &PCodigoTransacao, double PValLiquidoItem_I, int pEmpresa, int pRevenda,
                       int PIndicadorPresenca, bool PConsumidorFinal) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  TAplicacao &apl = Ctx.Contexto();
  // Resolved here because the part is read before Calcula does its own resolving; L still carries
  // the raw -1.
  const int empresa = pEmpresa == -1 ? apl.Empresa() : pEmpresa;
  // Customer 0 means the application's current customer, a substitution made for parts only. The
  // tax code starts at 0 and is filled from the part's row.
  TLinha L{TTipoLinha::Item,  PCodigoCliente == 0 ? apl.Codigo_do_Cliente() : PCodigoCliente,
           PCodigoTransacao,  0,
           PValLiquidoItem_I, pEmpresa,
           pRevenda,          PIndicadorPresenca,
           PConsumidorFinal};
  {
    const auto fecha = qScopeGuard([&] { sdsAux.Close(); });
    data::ClientDataSet &i = Abre(sdsAux,
                                  QStringLiteral("select CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS, POSICAO_FISCAL from "
                                                 "PEC_ITEM_ESTOQUE where EMPRESA = :E and ITEM_ESTOQUE = :I"),
                                  {{"E", empresa}, {"I", PCodigoItem}});
    // An unknown part is not an error: it goes on with tax code 0, no NCM and zero bases, so no
    // PIS/COFINS is added.
    if (!i.IsEmpty()) {
      L.CodigoProprio = Texto(i.Fields(0).Value()).toInt();
      L.BasePis = Numero(i.Fields(1).Value());
      L.BaseCofins = Numero(i.Fields(2).Value());
      L.NCM = Texto(i.Fields(3).Value());
    }
  }
  return Calcula(Ctx, L);
}

double CalculaICMSDesoneradoVeiculo(const TContextoUnidade &Ctx, const QString &PVeiculo, int PCodigoCliente,
                                    const QString &PCodigoTransacao, int PCodigoTributacaoVeiculo,
                                    double PValLiquidoVeiculo, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                    bool PConsumidorFinal) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  bool numero = false;
  // Surrounding spaces are accepted, but empty or non-numeric text raises before any query runs.
  const int veiculo = PVeiculo.trimmed().toInt(&numero);
  if (!numero) throw runtime::Exception(QStringLiteral("Veículo inválido: \"%1\"").arg(PVeiculo));
  TAplicacao &apl = Ctx.Contexto();
  const int empresa = pEmpresa == -1 ? apl.Empresa() : pEmpresa;
  TLinha L{TTipoLinha::Veiculo, PCodigoCliente, PCodigoTransacao,   PCodigoTributacaoVeiculo, PValLiquidoVeiculo,
           pEmpresa,            pRevenda,       PIndicadorPresenca, PConsumidorFinal};
  {
    const auto fecha = qScopeGuard([&] { sdsAux.Close(); });
    data::ClientDataSet &v = Abre(sdsAux,
                                  QStringLiteral("select TRIBUTA_VEICULO, PCT_BASE_PIS, PCT_BASE_COFINS from VEI_VEICULO "
                                                 "where EMPRESA = :E and VEICULO = :V"),
                                  {{"E", empresa}, {"V", veiculo}});
    if (!v.IsEmpty()) {
      // A tax code of 1 or more from the caller wins over the vehicle's own; 0 or less takes the
      // one stored on the vehicle. The PIS and COFINS bases come from the row in both cases.
      if (PCodigoTributacaoVeiculo < 1) L.CodigoProprio = v.Fields(0).Value().toInt();
      L.BasePis = Numero(v.Fields(1).Value());
      L.BaseCofins = Numero(v.Fields(2).Value());
    }
  }
  return Calcula(Ctx, L);
}

double CalculaICMSDesoneradoDescLivre(const TContextoUnidade &Ctx, int PCodigoCliente, const QString &PCodigoTransacao,
                                      int PCodigoTributacao, int PCodigoOperacao, double PValLiquido, int pEmpresa,
                                      int pRevenda, int PIndicadorPresenca, double PValorPisMaisValorCofins) {
  // Nothing is read here. The final-consumer flag and bases keep their defaults, which Calcula
  // does not use for this kind of line.
  TLinha L{TTipoLinha::DescLivre, PCodigoCliente, PCodigoTransacao, PCodigoTributacao, PValLiquido, pEmpresa,
           pRevenda,              PIndicadorPresenca};
  L.PisMaisCofins = PValorPisMaisValorCofins;
  // Used as given, without a lookup; -1 leads to the warning and a result of 0 if the earlier
  // tests let the line through.
  L.CFOP = PCodigoOperacao;
  return Calcula(Ctx, L);
}

}  // namespace ICMSDesonerado
