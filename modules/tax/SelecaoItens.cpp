// Priced item selection: parts chosen on a screen become complete rows of the caller's selection
// dataset (identity, location, free stock, price, discount, IPI, ICMS bases and the substitution
// of the line). The builder of one row runs its steps in order: the item, its tax code, the row's
// identity, the discount, the IPI, the ICMS bases, and the substitution block when the CFOP asks
// for it.

#include "modules/tax/SelecaoItens.h"

#include <QScopeGuard>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "modules/stock/parts/MovimentoPecas.h"
#include "modules/tax/CodigosFiscais.h"
#include "modules/tax/PrecosPecas.h"
#include "modules/tax/RegrasCST.h"
#include "modules/tax/SubstituicaoTributaria.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

using UConsultaUnidade::Abre;

namespace {

QString Texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }
double Numero(const QVariant &v) { return v.isNull() ? 0 : v.toDouble(); }
double Centavos(double v) { return ZynUtils::ArredondaSimples(-2, v); }  // halves away from zero

// The line indicator carried by pFisjur: 1 unless it holds a separator and a digit after the kind.
int IndicadorLinha(const QString &pFisjur) {
  if (pFisjur.size() < 2) return 1;
  if (pFisjur.size() < 3 || !pFisjur.at(2).isDigit() || pFisjur.at(2).digitValue() > 9)
    throw runtime::Exception(
        QStringLiteral("Tipo de pessoa inválido na seleção de itens: \"%1\" (esperado F ou J, um separador e o "
                       "indicador de 0 a 9).")
            .arg(pFisjur));
  return pFisjur.at(2).digitValue();
}

// Writes a field the selection may not carry.
void SeExistir(data::ClientDataSet &ds, const QString &campo, const QVariant &v) {
  if (data::Field *f = ds.FindField(campo)) f->SetValue(v);
}

// Takes back the rows one selection call appended, so a failure leaves the selection as it was.
class TRowsNovas {
 public:
  explicit TRowsNovas(data::ClientDataSet &ds) : ds_(ds) {}
  void Anota() { marcas_.push_back(ds_.GetBookmark()); }
  void Desfaz() {
    if (ds_.State() != data::DataSetState::Browse) ds_.Cancel();
    for (auto it = marcas_.rbegin(); it != marcas_.rend(); ++it)
      if (ds_.BookmarkValid(*it)) {
        ds_.GotoBookmark(*it);
        ds_.Delete();
      }
    marcas_.clear();
  }

 private:
  data::ClientDataSet &ds_;
  std::vector<data::Bookmark> marcas_;
};

using SelecaoItens::TArgumentos;

// The item's data; a missing item leaves every value empty or 0.
struct TItem {
  QString itemPub, ipiVenda, categoria, descricao, ncm, itemDeFabrica, locacao;
  double aliquotaIPI = 0, precoPublico = 0, loteEconomico = 0, pctPisImporta = 0, terceiros = 0, margem = 0;
  int codigo = 0, codigoBonif = 0, fornecedor = 0;
  double baseRetidaUnit = 0, valorEstoqueUnit = 0;
};

// The item's tax code (the bonus one for a line outside the invoice total), the code the
// reference derives from it, the one the CFOP is looked up by, and the derived code's bases.
struct TTributacao {
  int derivado = 0, codigoCFOP = 0;
  QString substituicao;
  double baseICM = 0, baseICMSNormal = 0, pctBaseRetido = 0;
};

// The CFOP's substitution settings.
struct TOperacao {
  QString somaNota, somaNotaDE, somaNotaPF, bruto;
  double aliquotaICMS = 0, icmsRetido = 0, pctFecop = 0;
};

// What one row is built from: the call's values, the item and the tax code found for it.
struct TLinha {
  const TContextoUnidade &Ctx;
  SelecaoItens::TEstado &Estado;
  const SelecaoItens::TUmItem &P;
  const TArgumentos &A;
  data::ClientDataSet &s;
  int empresa, revenda, cliente, indicador;
  QString pessoa;
  int itemestoque;
  double quantidade, valor, desconto, pctdesconto, val_frete;
  TItem item;
  TTributacao trib;
  double total = 0, valorIPI = 0;
  data::Field &F(const char *campo) { return s.FieldByName(QLatin1String(campo)); }
};

TItem LeItem(TSQLDataSet &ds, int empresa, int revenda, int itemestoque, const QString &Para_ICMS_Retido) {
  TItem it;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &i =
      Abre(ds,
           QStringLiteral(
               "select PIE.ITEM_ESTOQUE_PUB, PIE.ALIQUOTA_IPI, PIE.IPI_VENDA, PIE.PRECO_PUBLICO_ATUAL, "
               "PIE.CODIGO_TRIBUTACAO_S, PIE.CODIGO_TRIBUTACAO_BONIF, PIE.DES_ITEM_ESTOQUE, PIE.CATEGORIA, "
               "PIE.LOTE_ECONOMICO, PIE.FORNECEDOR, PIE.POSICAO_FISCAL, PIE.ITEM_DE_FABRICA, PIE.PCT_PIS_IMPORTA, "
               "PIR.BASE_ICMS_RETIDO, PIR.QTD_CONTABIL, PIR.VAL_ESTOQUE_SEM_ICMSRET, PIR.QTD_PERTENCE_TERCEIROS, "
               "PIR.PCT_MARGEM_LUCRO, PC.PCT_MARGEM_LUCRO, PIR.LOCACAO_ZONA, PIR.LOCACAO_RUA, PIR.LOCACAO_ESTANTE, "
               "PIR.LOCACAO_PRATELEIRA, PIR.LOCACAO_NUMERO "
               "from PEC_ITEM_ESTOQUE PIE "
               "left join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIE.EMPRESA and PIR.REVENDA = :R and "
               "PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE "
               "left join PEC_CATEGORIA PC on PC.EMPRESA = PIE.EMPRESA and PC.CATEGORIA = PIE.CATEGORIA "
               "where PIE.EMPRESA = :E and PIE.ITEM_ESTOQUE = :I"),
           {{"E", empresa}, {"R", revenda}, {"I", itemestoque}});
  if (i.IsEmpty()) return it;
  const auto v = [&i](int c) { return i.Fields(c).Value(); };
  it.itemPub = Texto(v(0));
  it.aliquotaIPI = Numero(v(1));
  it.ipiVenda = Texto(v(2));
  it.precoPublico = Numero(v(3));
  it.codigo = Texto(v(4)).toInt();
  it.codigoBonif = v(5).toInt();
  it.descricao = Texto(v(6));
  it.categoria = Texto(v(7));
  it.loteEconomico = Numero(v(8));
  it.fornecedor = v(9).toInt();
  it.ncm = Texto(v(10));
  it.itemDeFabrica = Texto(v(11));
  it.pctPisImporta = Numero(v(12));
  const double baseRetida = Numero(v(13)), contabil = Numero(v(14)), semRetido = Numero(v(15));
  if (baseRetida > 0 && contabil > 0) it.baseRetidaUnit = Centavos(baseRetida / contabil);
  if (semRetido > 0 && contabil > 0) it.valorEstoqueUnit = Centavos(semRetido / contabil);
  it.terceiros = Numero(v(16));
  it.margem = Numero(v(Para_ICMS_Retido == u"V" ? 17 : 18));
  QStringList partes;
  for (int c = 19; c <= 23; ++c) partes << Texto(v(c));
  it.locacao = partes.join(u' ');
  return it;
}

// Tax code: the bonus one for a line outside the invoice total, then the reference's; without a
// substitution the item's margin goes.
TTributacao CodigoTributacao(TLinha &l, TSQLDataSet &ds, TdmGeralFiscalServer &fiscal) {
  TTributacao t;
  int codigo = l.item.codigo;
  if (l.indicador == 0 && l.item.codigoBonif > 0) codigo = l.item.codigoBonif;
  t.derivado = fiscal.RetornaCodTributacao(l.empresa, l.revenda, l.A.TipoTransacao, codigo, l.cliente, l.item.ncm, 0);
  t.codigoCFOP = fiscal.UtilizaNovaRefCTCFOP() ? codigo : t.derivado;
  {
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &c =
        Abre(ds,
             QStringLiteral("select SUBSTITUICAO, BASE_ICM, BASE_ICMS_NORMAL, PCT_BASE_ICMS_RETIDO from "
                            "GER_CODIGO_TRIBUTACAO where EMPRESA = :E and CODIGO_TRIBUTACAO = :C"),
             {{"E", l.empresa}, {"C", QString::number(t.derivado)}});
    if (!c.IsEmpty()) {
      t.substituicao = Texto(c.Fields(0).Value());
      t.baseICM = Numero(c.Fields(1).Value());
      t.baseICMSNormal = Numero(c.Fields(2).Value());
      t.pctBaseRetido = Numero(c.Fields(3).Value());
    }
  }
  if (t.substituicao != u"S") l.item.margem = 0;
  return t;
}

// The new row with the item's identity, location, quantity, price, margin, NCM and stock.
void EscreveIdentidade(TLinha &l, int Ordem, double disponivel) {
  const TItem &it = l.item;
  l.s.Append();
  l.F("ORDEM").SetValue(Ordem);
  l.F("ITEM_ESTOQUE").SetValue(l.itemestoque);
  l.F("ITEM_ESTOQUE_PUB").SetValue(it.itemPub);
  l.F("ITEM_ESTOQUE_PUB_PAF").SetValue(ZynUtils::PreencheCampo(it.itemPub, QStringLiteral("N"), 14));
  l.F("DES_ITEM_ESTOQUE").SetValue(it.descricao);
  l.F("LOTE_ECONOMICO").SetValue(it.loteEconomico);
  l.F("FORNECEDOR").SetValue(it.fornecedor);
  l.F("LOCACAO").SetValue(it.locacao);
  l.F("QUANTIDADE").SetValue(l.quantidade);
  l.F("VALOR").SetValue(l.valor);
  l.F("VAL_UNITARIO_4CASAS").SetValue(l.valor);
  l.F("PCT_MARGEM_LUCRO").SetValue(it.margem);
  l.F("PCT_PIS_IMPORTA").SetValue(it.pctPisImporta);
  bool ncmNumerico = false;
  const int ncmInteiro = QString(it.ncm).remove(u'.').toInt(&ncmNumerico);
  l.F("POSICAO_FISCAL").SetValue(ncmNumerico ? ncmInteiro : 0);
  l.F("PCT_BASE_ICMS_RETIDO").SetValue(l.trib.pctBaseRetido);
  l.F("QTDE_DISPONIVEL").SetValue(disponivel);
  l.F("QTD_PERTENCE_TERCEIROS").SetValue(it.terceiros);
  SeExistir(l.s, QStringLiteral("CODIGO_TRIBUTACAO_S"),
            l.indicador == 0 && it.codigoBonif > 0 ? it.codigoBonif : l.trib.derivado);
}

// Discount: a value below 0.001 counts by its size; a real discount that only brings the price
// back to the public one is no discount percentage.
void EscreveDesconto(TLinha &l) {
  double pct = l.pctdesconto;
  if (l.desconto < 0.001) {
    l.desconto = std::fabs(l.desconto);
  } else if (PrecosPecas::RetornaPrecoPublico(l.Ctx, l.A.pValorizacao, l.A.pUsaPrecoMarkUp, l.itemestoque) -
                 (l.valor - l.desconto) <=
             0.001) {
    pct = 0;
  }
  l.total = (l.valor - l.desconto) * l.quantidade;
  l.F("VALOR_DESCONTO").SetValue(l.desconto);
  l.F("VALOR_TOTAL").SetValue(l.total);
  l.F("PCT_DESCONTO").SetValue(pct);
}

void EscreveIPI(TLinha &l, bool tributaIPI) {
  double baseIPI = 0, valorIPI = 0, aliqIPI = 0;
  if (tributaIPI) {
    if (l.A.SubTipoTransacao == u"D") {
      baseIPI = l.valor - l.desconto;
      aliqIPI = l.item.aliquotaIPI;
    } else if (l.item.ipiVenda == u"S" && l.A.pIpiVendaTransacao == u"S" && l.indicador == 1 &&
               !RegrasCST::EnquadramentoIPI(l.Ctx, l.empresa, l.revenda, l.A.TipoTransacao, l.trib.derivado,
                                            l.cliente)) {
      baseIPI = l.A.SubTipoTransacao == u"T" ? (l.A.pCalculaIPIValorizacao ? l.valor : l.item.precoPublico)
                                             : l.valor - l.desconto;
      aliqIPI = l.item.aliquotaIPI;
      valorIPI = Centavos((baseIPI * l.quantidade + l.val_frete) * aliqIPI / 100);
      // The row's base is a unit one, like the price it starts from and the base of a return: the
      // line's freight enters it by its share of each unit (the whole freight on every unit gave
      // 110 for 2 units of 100 with 10 of freight, whose value is worked on 210).
      baseIPI += l.quantidade > 0 ? ZynUtils::ArredondaSimples(-4, l.val_frete / l.quantidade) : l.val_frete;
    }
  }
  l.valorIPI = valorIPI;
  l.F("BASE_IPI").SetValue(baseIPI);
  l.F("ALIQUOTA_IPI").SetValue(aliqIPI);
  l.F("VALOR_IPI").SetValue(valorIPI);
}

// The substitution fields cleared, the ICMS bases, the purchase-order fields and the line indicator.
void EscreveBasesICMS(TLinha &l, const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra) {
  for (const char *campo :
       {"BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS", "ICMS_RETIDO",
        "ICMS_INTERESTADUAL", "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA", "VAL_BC_FCP",
        "BASE_ICMS_OPERACAO_PROPRIA", "VAL_ICMS_OPER_PROPRIA", "VAL_BCFCP_ST", "VAL_FCP_ST"})
    l.F(campo).SetValue(0.0);
  l.F("CATEGORIA_PECAS_ST").SetValue(QString());
  l.F("BASE_ICMS").SetValue(l.trib.baseICM);
  l.F("BASE_ICMS_NORMAL")
      .SetValue(l.A.pEnquadradoSimples && l.trib.baseICMSNormal != 0 ? l.trib.baseICMSNormal : l.trib.baseICM);
  if (!pOrdemCompraCliente.isEmpty()) SeExistir(l.s, QStringLiteral("ORDEM_COMPRA_CLIENTE"), pOrdemCompraCliente);
  if (!pCodItemPedidoCompra.isEmpty()) SeExistir(l.s, QStringLiteral("COD_ITEM_PEDIDO_COMPRA"), pCodItemPedidoCompra);
  l.F("INDTOT").SetValue(l.indicador);
}

TOperacao LeOperacao(TSQLDataSet &ds, int empresa, int revenda, int cfop) {
  TOperacao op;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &o = Abre(ds,
                                QStringLiteral("select SOMA_ICMS_RETIDO_NOTA, SOMA_ICMS_RETIDO_NOTA_DE, ALIQUOTA_ICMS, "
                                               "ICMS_RETIDO, SOMA_ICMS_RETIDO_NOTA_PF, CALCULAR_ICMS_ST_BRUTO, "
                                               "PCT_FECOP from FAT_CODFISCAL_OPERACAO where EMPRESA = :E and "
                                               "REVENDA = :R and CODFISCAL_OPERACAO = :C"),
                                {{"E", empresa}, {"R", revenda}, {"C", cfop}});
  if (!o.IsEmpty()) {
    op.somaNota = Texto(o.Fields(0).Value());
    op.somaNotaDE = Texto(o.Fields(1).Value());
    op.aliquotaICMS = Numero(o.Fields(2).Value());
    op.icmsRetido = Numero(o.Fields(3).Value());
    op.somaNotaPF = Texto(o.Fields(4).Value());
    op.bruto = Texto(o.Fields(5).Value());
    op.pctFecop = Numero(o.Fields(6).Value());
  }
  return op;
}

// The dealership's own operation: the retained ICMS over the stock value without substitution.
void STOperacaoPropria(TLinha &l, double margem, double icmsRetido) {
  double base = 0, retido = 0, propria = 0;
  SubstituicaoTributaria::CalculaValorICMSRetidoOP(l.quantidade, l.item.valorEstoqueUnit, l.total, margem, icmsRetido,
                                                   base, retido, propria);
  if (retido < 0) {
    for (const char *campo :
         {"VAL_ICMS_OPER_PROPRIA", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ICMS_RETIDO", "PCT_MARGEM_LUCRO"})
      l.F(campo).SetValue(0.0);
  } else {
    l.F("BASE_ICMS_OPERACAO_PROPRIA").SetValue(l.item.valorEstoqueUnit);
    l.F("VAL_ICMS_OPER_PROPRIA").SetValue(propria);
    l.F("VALOR_ICMS_RETIDO").SetValue(retido);
    l.F("BASE_ICMS_RETIDO").SetValue(base);
    l.F("ICMS_RETIDO").SetValue(icmsRetido);
    l.F("PCT_MARGEM_LUCRO").SetValue(margem);
  }
}

// The substitution of the invoice: the base by kind, then the retained ICMS and the poverty fund.
void STDaNota(TLinha &l, const TOperacao &op, double margem, int cfop) {
  const TArgumentos &A = l.A;
  double baseST = 0, baseSTUnit = 0;
  if (A.Para_ICMS_Retido == u"B") {
    baseST = l.item.baseRetidaUnit * l.quantidade;
    baseSTUnit = l.item.baseRetidaUnit;
  } else if (A.Para_ICMS_Retido == u"V") {
    baseST = l.valorIPI + l.item.precoPublico * l.quantidade - l.desconto;
    baseSTUnit = l.valorIPI + l.item.precoPublico - l.desconto;
  } else {
    baseST = l.item.precoPublico * l.quantidade;
    baseSTUnit = l.item.precoPublico - l.desconto;
  }
  l.F("BASE_ICMS_RETIDO").SetValue(baseST);
  l.F("BASE_ICMS_RETIDO_UNITARIO").SetValue(baseSTUnit);
  // Without a base above 0 nothing is retained, and the row ends with no ST (below).
  double baseF = 0, retido = 0, propria = 0, fcp = 0;
  if (baseST > 0) {
    const TTributacao &t = l.trib;
    const double brutoItem = op.bruto == u"S" ? l.total + l.desconto : l.total;
    const double valorST = brutoItem * (t.pctBaseRetido > 0 ? t.pctBaseRetido : t.baseICM) / 100;
    // The line's normal-ICMS share, as written in its BASE_ICMS_NORMAL: the tax code's own only for
    // a dealership in the Simples regime.
    const double baseNormal = l.F("BASE_ICMS_NORMAL").AsFloat();
    const double valorNormal = l.total * (baseNormal > 0 ? baseNormal : t.baseICM) / 100;
    l.Estado.UFClienteAux = l.P.pCalculaComDifal && std::fabs(margem) <= 0.001 ? A.pUFCliente : QString();
    const QString ufRevenda = l.Ctx.Contexto().UFRevenda();
    SubstituicaoTributaria::CalculaValorICMSRetido(
        l.Ctx, {A.Para_ICMS_Retido, l.quantidade, l.valorIPI, margem, baseSTUnit, valorST, op.aliquotaICMS,
                op.icmsRetido, A.ICMS_InterEstadual, baseF, retido, propria, fcp, A.pSuframa, valorNormal,
                A.pPctCargaTribMedia, false, A.pSomaIPIICMSCalcST, t.pctBaseRetido, l.Estado.UFClienteAux,
                op.pctFecop,
                SubstituicaoTributaria::RetornaAliqFCPST(l.Ctx, l.empresa, l.revenda, cfop, l.cliente, ufRevenda),
                SubstituicaoTributaria::RetornaFCPCompoeICMSSTDIFAL(l.Ctx, A.pUFCliente), QStringLiteral("N"), false,
                0, 0, QStringLiteral("S")});
  }
  if (retido > 0) {
    l.F("BASE_ICMS_RETIDO").SetValue(baseF);
    l.F("VALOR_ICMS_RETIDO").SetValue(retido);
    l.F("ALIQUOTA_ICMS").SetValue(op.aliquotaICMS);
    l.F("ICMS_RETIDO").SetValue(op.icmsRetido);
    l.F("ICMS_INTERESTADUAL").SetValue(A.ICMS_InterEstadual);
    l.F("CATEGORIA_PECAS_ST").SetValue(l.item.categoria);
    l.F("ALIQ_ICMS_COMB_POBRE").SetValue(op.pctFecop);
    l.F("VAL_ICMS_COMB_POBREZA").SetValue(fcp);
    if (fcp > 0) l.F("VAL_BC_FCP").SetValue(baseF);
  } else {
    for (const char *campo :
         {"BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS", "ICMS_RETIDO",
          "ICMS_INTERESTADUAL", "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA", "VAL_BC_FCP"})
      l.F(campo).SetValue(0.0);
    l.F("CATEGORIA_PECAS_ST").SetValue(QString());
  }
}

// The substitution block of a CFOP that asks for it: the margin of kind "V", then the own
// operation or the invoice's substitution.
void BlocoST(TLinha &l, TSQLDataSet &ds, int cfop, bool operacaoPropria) {
  const TOperacao op = LeOperacao(ds, l.empresa, l.revenda, cfop);
  double margem = l.item.margem;
  if (l.A.Para_ICMS_Retido == u"V") {
    const double m = SubstituicaoTributaria::BuscaPercMargemLucro(
        l.Ctx, l.empresa, l.revenda, l.cliente, l.trib.codigoCFOP, l.A.TipoTransacao, l.Ctx.Contexto().UFRevenda(),
        l.item.ncm, l.item.itemDeFabrica);
    if (m > 0) margem = m;
    l.F("PCT_MARGEM_LUCRO").SetValue(margem);
  }
  l.F("CALCULAR_ICMS_ST_BRUTO").SetValue(op.bruto);
  if (operacaoPropria && op.icmsRetido > 0) return STOperacaoPropria(l, margem, op.icmsRetido);
  if (op.somaNota != u"S" && op.somaNotaDE != u"S" && op.somaNotaPF != u"S") return;
  STDaNota(l, op, margem, cfop);
}

// The builder of one selection row (appended and posted).
void MontaItemSelecao(const TContextoUnidade &Ctx, SelecaoItens::TEstado &Estado, const SelecaoItens::TUmItem &P) {
  const TArgumentos &A = P.A;
  TAplicacao &apl = Ctx.Contexto();
  TLinha l{Ctx,
           Estado,
           P,
           A,
           P.pcdsSelecao,
           apl.Empresa(),
           apl.Revenda(),
           apl.Codigo_do_Cliente(),
           IndicadorLinha(A.pFisjur),
           A.pFisjur.left(1),
           P.itemestoque,
           P.quantidade,
           P.valor,
           P.desconto,
           P.pctdesconto,
           P.val_frete};
  TConsultaUnidade sdsAuxLoc(Ctx, QStringLiteral("sdsAuxLoc"));
  l.item = LeItem(sdsAuxLoc, l.empresa, l.revenda, P.itemestoque, A.Para_ICMS_Retido);
  TdmGeralFiscalServer fiscal(Ctx);
  l.trib = CodigoTributacao(l, sdsAuxLoc, fiscal);

  TdmGeralPecasServer pecas(Ctx);
  const double disponivel = pecas.MovimentaItem(Ctx.Banco(), A.CEmpresa, A.CRevenda, P.itemestoque,
                                                QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0, true);
  EscreveIdentidade(l, P.Ordem, disponivel);
  EscreveDesconto(l);
  EscreveIPI(l, apl.Tributa_IPI_Pecas());
  EscreveBasesICMS(l, P.pOrdemCompraCliente, P.pCodItemPedidoCompra);

  bool categoriaConfere = A.Categoria_Pecas_ST.isEmpty() || A.Categoria_Pecas_ST == l.item.categoria;
  const double margem = l.item.margem;
  const bool operacaoPropria =
      margem != 0 && A.CalculaICMRetVendaDE == u"S" && margem > 0 && l.item.valorEstoqueUnit > 0;
  if (operacaoPropria) categoriaConfere = false;

  const int cfop =
      fiscal.RetornaCFO(l.empresa, l.revenda, apl.UFRevenda(), A.TipoTransacao, l.cliente, l.trib.codigoCFOP,
                        QStringLiteral("P"), QString(), l.item.ncm, P.PIndicadorPresenca, 0);
  const bool temST =
      cfop != -1 && ((!A.Para_ICMS_Retido.isEmpty() && A.Para_ICMS_Retido != u"N" && categoriaConfere) ||
                     operacaoPropria || (A.pUFCliente == u"MT" && l.pessoa == u"F" && !A.TipoTransacao.isEmpty()));
  if (temST) BlocoST(l, sdsAuxLoc, cfop, operacaoPropria);
  P.pcdsSelecao.Post();
}

}  // namespace

namespace SelecaoItens {

void InsereSelecao(const TContextoUnidade &Ctx, TEstado Estado, const TSelecao &P) {
  // Refused before any row is written: nothing to take back.
  if (P.pCampoCodigo.isEmpty())
    throw runtime::Exception(QStringLiteral("Seleção de itens sem o campo do código do item."));
  IndicadorLinha(P.A.pFisjur);

  const data::ClientDataSet &e = P.pcdsSelecionado;
  const auto indice = [&e](const QString &campo) {
    for (int i = 0; i < e.FieldCount(); ++i)
      if (e.Fields(i).FieldName().compare(campo, Qt::CaseInsensitive) == 0) return i;
    return -1;
  };
  const auto exige = [&](const QString &campo) {
    const int i = indice(campo);
    if (i < 0) throw runtime::Exception(QStringLiteral("Campo [%1] não existe nos itens escolhidos.").arg(campo));
    return i;
  };
  const int iCodigo = exige(P.pCampoCodigo);
  const int iOrdem = P.pCampoOrdem.isEmpty() ? -1 : exige(P.pCampoOrdem);
  const int iQuantidade = P.pCampoQuantidade.isEmpty() ? -1 : exige(P.pCampoQuantidade);
  const int iPreco = P.pCampoPreco.isEmpty() ? -1 : exige(P.pCampoPreco);
  const int iDesconto = P.pCampoDesconto.isEmpty() ? -1 : exige(P.pCampoDesconto);
  TAplicacao &apl = Ctx.Contexto();
  const bool quatroCasas =
      (apl.TipoMarca() == u"P" || Estado.Utiliza4DecimaisPecas) && apl.UltimoMenuChamado() == 81000;
  const int iPreco4 = quatroCasas && !P.pCampoPreco4Casas.isEmpty() ? exige(P.pCampoPreco4Casas) : iPreco;
  const int iPct = P.pCampoPerDesconto.isEmpty() ? -1 : exige(P.pCampoPerDesconto);
  const int iOrdemCompra = indice(QStringLiteral("ORDEM_COMPRA_CLIENTE"));
  const int iItemPedido = indice(QStringLiteral("COD_ITEM_PEDIDO_COMPRA"));
  const int iFrete = indice(QStringLiteral("VAL_FRETE"));

  TRowsNovas novas(P.pcdsSelecao);
  try {
    for (int r = 0; r < e.RecordCount(); ++r) {
      const auto valor = [&e, r](int c) { return c < 0 ? QVariant() : e.ValueAt(r, c); };
      const auto numero = [&](int c) { return Numero(valor(c)); };
      double quantidade = 1, preco = 0, desconto = 0, pct = 0;
      if (iQuantidade >= 0) {
        quantidade = numero(iQuantidade);
        if (iPreco >= 0) {
          preco = numero(iPreco4);
          if (iDesconto >= 0) {
            const double d = numero(iDesconto);
            // A quantity of 0 has no unit discount (instead of a division by zero).
            desconto = std::fabs(d) > 0.005 && quantidade != 0 ? d / quantidade : 0;
            pct = numero(iPct);
          }
        }
      }
      InsereUmItem(Ctx, Estado,
                   {iOrdem < 0 ? 0 : valor(iOrdem).toInt(), valor(iCodigo).toInt(), quantidade, preco, desconto, pct,
                    numero(iFrete), P.pcdsSelecao, P.A, Texto(valor(iOrdemCompra)), Texto(valor(iItemPedido)),
                    P.PIndicadorPresenca, P.pCalculaComDifal});
      novas.Anota();
    }
  } catch (...) {
    novas.Desfaz();
    throw;
  }
}

void InsereUmItem(const TContextoUnidade &Ctx, TEstado Estado, const TUmItem &P) {
  try {
    MontaItemSelecao(Ctx, Estado, P);
  } catch (...) {
    if (P.pcdsSelecao.State() != data::DataSetState::Browse) P.pcdsSelecao.Cancel();
    throw;
  }
}

}  // namespace SelecaoItens
