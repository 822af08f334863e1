// Priced item selection of the general functions module: parts chosen on a screen become complete
// rows of the caller's selection dataset (identity, location, free stock, price, discount, IPI,
// ICMS bases and the substitution of the line).

#include <QScopeGuard>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "modules/stock/parts/MovimentoPecas.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

using udmGeral::Abre;
using udmGeral::Contexto;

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

}  // namespace

void TdmFuncoesGeraisServer::MontaItemSelecao(data::ClientDataSet &pcdsSelecao, int Ordem, int itemestoque,
                                              double quantidade, double valor, double desconto, double pctdesconto,
                                              double val_frete, const TArgumentosSelecao &A,
                                              const QString &pOrdemCompraCliente,
                                              const QString &pCodItemPedidoCompra) {
  TAplicacao &apl = Contexto();
  const int indicador = IndicadorLinha(A.pFisjur);
  const QString pessoa = A.pFisjur.left(1);
  const int empresa = apl.Empresa(), revenda = apl.Revenda(), cliente = apl.Codigo_do_Cliente();

  // Item data; a missing item leaves every value empty or 0.
  QString itemPub, ipiVenda, categoria, descricao, ncm, itemDeFabrica, locacao;
  double aliquotaIPI = 0, precoPublico = 0, loteEconomico = 0, pctPisImporta = 0, terceiros = 0, margem = 0;
  int codigo = 0, codigoBonif = 0, fornecedor = 0;
  double baseRetidaUnit = 0, valorEstoqueUnit = 0;
  {
    const auto fecha = qScopeGuard([this] { sdsAuxLoc.Close(); });
    data::ClientDataSet &i = Abre(
        sdsAuxLoc,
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
    if (!i.IsEmpty()) {
      const auto v = [&i](int c) { return i.Fields(c).Value(); };
      itemPub = Texto(v(0));
      aliquotaIPI = Numero(v(1));
      ipiVenda = Texto(v(2));
      precoPublico = Numero(v(3));
      codigo = Texto(v(4)).toInt();
      codigoBonif = v(5).toInt();
      descricao = Texto(v(6));
      categoria = Texto(v(7));
      loteEconomico = Numero(v(8));
      fornecedor = v(9).toInt();
      ncm = Texto(v(10));
      itemDeFabrica = Texto(v(11));
      pctPisImporta = Numero(v(12));
      const double baseRetida = Numero(v(13)), contabil = Numero(v(14)), semRetido = Numero(v(15));
      if (baseRetida > 0 && contabil > 0) baseRetidaUnit = Centavos(baseRetida / contabil);
      if (semRetido > 0 && contabil > 0) valorEstoqueUnit = Centavos(semRetido / contabil);
      terceiros = Numero(v(16));
      margem = Numero(v(A.Para_ICMS_Retido == u"V" ? 17 : 18));
      QStringList partes;
      for (int c = 19; c <= 23; ++c) partes << Texto(v(c));
      locacao = partes.join(u' ');
    }
  }

  // Tax code: the bonus one for a line outside the invoice total, then the reference's.
  if (indicador == 0 && codigoBonif > 0) codigo = codigoBonif;
  TdmGeralFiscalServer fiscal;
  const int derivado = fiscal.RetornaCodTributacao(empresa, revenda, A.TipoTransacao, codigo, cliente, ncm, 0);
  const int codigoCFOP = fiscal.UtilizaNovaRefCTCFOP() ? codigo : derivado;
  QString substituicao;
  double baseICM = 0, baseICMSNormal = 0, pctBaseRetido = 0;
  {
    const auto fecha = qScopeGuard([this] { sdsAuxLoc.Close(); });
    data::ClientDataSet &t =
        Abre(sdsAuxLoc,
             QStringLiteral("select SUBSTITUICAO, BASE_ICM, BASE_ICMS_NORMAL, PCT_BASE_ICMS_RETIDO from "
                            "GER_CODIGO_TRIBUTACAO where EMPRESA = :E and CODIGO_TRIBUTACAO = :C"),
             {{"E", empresa}, {"C", QString::number(derivado)}});
    if (!t.IsEmpty()) {
      substituicao = Texto(t.Fields(0).Value());
      baseICM = Numero(t.Fields(1).Value());
      baseICMSNormal = Numero(t.Fields(2).Value());
      pctBaseRetido = Numero(t.Fields(3).Value());
    }
  }
  if (substituicao != u"S") margem = 0;

  TdmGeralPecasServer pecas;
  const double disponivel = pecas.MovimentaItem(*sdsAux.SQLConnection, A.CEmpresa, A.CRevenda, itemestoque,
                                                QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0, true);

  data::ClientDataSet &s = pcdsSelecao;
  const auto F = [&s](const char *campo) -> data::Field & { return s.FieldByName(QLatin1String(campo)); };
  s.Append();
  F("ORDEM").SetValue(Ordem);
  F("ITEM_ESTOQUE").SetValue(itemestoque);
  F("ITEM_ESTOQUE_PUB").SetValue(itemPub);
  F("ITEM_ESTOQUE_PUB_PAF").SetValue(ZynUtils::PreencheCampo(itemPub, QStringLiteral("N"), 14));
  F("DES_ITEM_ESTOQUE").SetValue(descricao);
  F("LOTE_ECONOMICO").SetValue(loteEconomico);
  F("FORNECEDOR").SetValue(fornecedor);
  F("LOCACAO").SetValue(locacao);
  F("QUANTIDADE").SetValue(quantidade);
  F("VALOR").SetValue(valor);
  F("VAL_UNITARIO_4CASAS").SetValue(valor);
  F("PCT_MARGEM_LUCRO").SetValue(margem);
  F("PCT_PIS_IMPORTA").SetValue(pctPisImporta);
  bool ncmNumerico = false;
  const int ncmInteiro = QString(ncm).remove(u'.').toInt(&ncmNumerico);
  F("POSICAO_FISCAL").SetValue(ncmNumerico ? ncmInteiro : 0);
  F("PCT_BASE_ICMS_RETIDO").SetValue(pctBaseRetido);
  F("QTDE_DISPONIVEL").SetValue(disponivel);
  F("QTD_PERTENCE_TERCEIROS").SetValue(terceiros);
  SeExistir(s, QStringLiteral("CODIGO_TRIBUTACAO_S"), indicador == 0 && codigoBonif > 0 ? codigoBonif : derivado);

  // Discount: a value below 0.001 counts by its size; a real discount that only brings the price
  // back to the public one is no discount percentage.
  double pct = pctdesconto;
  if (desconto < 0.001) {
    desconto = std::fabs(desconto);
  } else if (RetornaPrecoPublico(A.pValorizacao, A.pUsaPrecoMarkUp, itemestoque) - (valor - desconto) <= 0.001) {
    pct = 0;
  }
  const double total = (valor - desconto) * quantidade;
  F("VALOR_DESCONTO").SetValue(desconto);
  F("VALOR_TOTAL").SetValue(total);
  F("PCT_DESCONTO").SetValue(pct);

  double baseIPI = 0, valorIPI = 0, aliqIPI = 0;
  if (apl.Tributa_IPI_Pecas()) {
    if (A.SubTipoTransacao == u"D") {
      baseIPI = valor - desconto;
      aliqIPI = aliquotaIPI;
    } else if (ipiVenda == u"S" && A.pIpiVendaTransacao == u"S" && indicador == 1 &&
               !EnquadramentoIPI(empresa, revenda, A.TipoTransacao, derivado, cliente)) {
      baseIPI = A.SubTipoTransacao == u"T" ? (A.pCalculaIPIValorizacao ? valor : precoPublico) : valor - desconto;
      aliqIPI = aliquotaIPI;
      valorIPI = Centavos((baseIPI * quantidade + val_frete) * aliqIPI / 100);
      baseIPI += val_frete;
    }
  }
  F("BASE_IPI").SetValue(baseIPI);
  F("ALIQUOTA_IPI").SetValue(aliqIPI);
  F("VALOR_IPI").SetValue(valorIPI);

  for (const char *campo : {"BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS",
                            "ICMS_RETIDO", "ICMS_INTERESTADUAL", "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA",
                            "VAL_BC_FCP", "BASE_ICMS_OPERACAO_PROPRIA", "VAL_ICMS_OPER_PROPRIA", "VAL_BCFCP_ST",
                            "VAL_FCP_ST"})
    F(campo).SetValue(0.0);
  F("CATEGORIA_PECAS_ST").SetValue(QString());
  F("BASE_ICMS").SetValue(baseICM);
  F("BASE_ICMS_NORMAL").SetValue(A.pEnquadradoSimples && baseICMSNormal != 0 ? baseICMSNormal : baseICM);
  if (!pOrdemCompraCliente.isEmpty()) SeExistir(s, QStringLiteral("ORDEM_COMPRA_CLIENTE"), pOrdemCompraCliente);
  if (!pCodItemPedidoCompra.isEmpty()) SeExistir(s, QStringLiteral("COD_ITEM_PEDIDO_COMPRA"), pCodItemPedidoCompra);
  F("INDTOT").SetValue(indicador);

  bool categoriaConfere = A.Categoria_Pecas_ST.isEmpty() || A.Categoria_Pecas_ST == categoria;
  const bool operacaoPropria =
      margem != 0 && A.CalculaICMRetVendaDE == u"S" && margem > 0 && valorEstoqueUnit > 0;
  if (operacaoPropria) categoriaConfere = false;

  const int cfop = fiscal.RetornaCFO(empresa, revenda, apl.UFRevenda(), A.TipoTransacao, cliente, codigoCFOP,
                                     QStringLiteral("P"), QString(), ncm, A.PIndicadorPresenca, 0);
  const bool temST = cfop != -1 && ((!A.Para_ICMS_Retido.isEmpty() && A.Para_ICMS_Retido != u"N" && categoriaConfere) ||
                                    operacaoPropria ||
                                    (A.pUFCliente == u"MT" && pessoa == u"F" && !A.TipoTransacao.isEmpty()));
  if (!temST) {
    s.Post();
    return;
  }

  QString somaNota, somaNotaDE, somaNotaPF, bruto;
  double aliquotaICMS = 0, icmsRetido = 0, pctFecop = 0;
  {
    const auto fecha = qScopeGuard([this] { sdsAuxLoc.Close(); });
    data::ClientDataSet &o = Abre(sdsAuxLoc,
                                  QStringLiteral("select SOMA_ICMS_RETIDO_NOTA, SOMA_ICMS_RETIDO_NOTA_DE, ALIQUOTA_ICMS, "
                                                 "ICMS_RETIDO, SOMA_ICMS_RETIDO_NOTA_PF, CALCULAR_ICMS_ST_BRUTO, "
                                                 "PCT_FECOP from FAT_CODFISCAL_OPERACAO where EMPRESA = :E and "
                                                 "REVENDA = :R and CODFISCAL_OPERACAO = :C"),
                                  {{"E", empresa}, {"R", revenda}, {"C", cfop}});
    if (!o.IsEmpty()) {
      somaNota = Texto(o.Fields(0).Value());
      somaNotaDE = Texto(o.Fields(1).Value());
      aliquotaICMS = Numero(o.Fields(2).Value());
      icmsRetido = Numero(o.Fields(3).Value());
      somaNotaPF = Texto(o.Fields(4).Value());
      bruto = Texto(o.Fields(5).Value());
      pctFecop = Numero(o.Fields(6).Value());
    }
  }
  if (A.Para_ICMS_Retido == u"V") {
    const double m = BuscaPercMargemLucro(empresa, revenda, cliente, codigoCFOP, A.TipoTransacao, apl.UFRevenda(), ncm,
                                          itemDeFabrica);
    if (m > 0) margem = m;
    F("PCT_MARGEM_LUCRO").SetValue(margem);
  }
  F("CALCULAR_ICMS_ST_BRUTO").SetValue(bruto);

  if (operacaoPropria && icmsRetido > 0) {
    double base = 0, retido = 0, propria = 0;
    CalculaValorICMSRetidoOP(quantidade, valorEstoqueUnit, total, margem, icmsRetido, base, retido, propria);
    if (retido < 0) {
      for (const char *campo :
           {"VAL_ICMS_OPER_PROPRIA", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ICMS_RETIDO", "PCT_MARGEM_LUCRO"})
        F(campo).SetValue(0.0);
    } else {
      F("BASE_ICMS_OPERACAO_PROPRIA").SetValue(valorEstoqueUnit);
      F("VAL_ICMS_OPER_PROPRIA").SetValue(propria);
      F("VALOR_ICMS_RETIDO").SetValue(retido);
      F("BASE_ICMS_RETIDO").SetValue(base);
      F("ICMS_RETIDO").SetValue(icmsRetido);
      F("PCT_MARGEM_LUCRO").SetValue(margem);
    }
    s.Post();
    return;
  }
  if (somaNota != u"S" && somaNotaDE != u"S" && somaNotaPF != u"S") {
    s.Post();
    return;
  }

  double baseST = 0, baseSTUnit = 0;
  if (A.Para_ICMS_Retido == u"B") {
    baseST = baseRetidaUnit * quantidade;
    baseSTUnit = baseRetidaUnit;
  } else if (A.Para_ICMS_Retido == u"V") {
    baseST = valorIPI + precoPublico * quantidade - desconto;
    baseSTUnit = valorIPI + precoPublico - desconto;
  } else {
    baseST = precoPublico * quantidade;
    baseSTUnit = precoPublico - desconto;
  }
  F("BASE_ICMS_RETIDO").SetValue(baseST);
  F("BASE_ICMS_RETIDO_UNITARIO").SetValue(baseSTUnit);
  if (baseST > 0) {
    const double brutoItem = bruto == u"S" ? total + desconto : total;
    const double valorST = brutoItem * (pctBaseRetido > 0 ? pctBaseRetido : baseICM) / 100;
    const double valorNormal = total * (baseICMSNormal > 0 ? baseICMSNormal : baseICM) / 100;
    sPvUFClienteAux = A.pCalculaComDifal && std::fabs(margem) < 0.001 ? A.pUFCliente : QString();
    double baseF = 0, retido = 0, propria = 0, fcp = 0;
    CalculaValorICMSRetido(A.Para_ICMS_Retido, quantidade, valorIPI, margem, baseSTUnit, valorST, aliquotaICMS,
                           icmsRetido, A.ICMS_InterEstadual, baseF, retido, propria, fcp, A.pSuframa, valorNormal,
                           A.pPctCargaTribMedia, false, A.pSomaIPIICMSCalcST, pctBaseRetido, sPvUFClienteAux,
                           pctFecop, RetornaAliqFCPST(empresa, revenda, cfop, cliente, apl.UFRevenda()),
                           RetornaFCPCompoeICMSSTDIFAL(A.pUFCliente), QStringLiteral("N"), false, 0, 0,
                           QStringLiteral("S"));
    if (retido > 0) {
      F("BASE_ICMS_RETIDO").SetValue(baseF);
      F("VALOR_ICMS_RETIDO").SetValue(retido);
      F("ALIQUOTA_ICMS").SetValue(aliquotaICMS);
      F("ICMS_RETIDO").SetValue(icmsRetido);
      F("ICMS_INTERESTADUAL").SetValue(A.ICMS_InterEstadual);
      F("CATEGORIA_PECAS_ST").SetValue(categoria);
      F("ALIQ_ICMS_COMB_POBRE").SetValue(pctFecop);
      F("VAL_ICMS_COMB_POBREZA").SetValue(fcp);
      if (fcp > 0) F("VAL_BC_FCP").SetValue(baseF);
    } else {
      for (const char *campo : {"BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS",
                                "ICMS_RETIDO", "ICMS_INTERESTADUAL", "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA",
                                "VAL_BC_FCP"})
        F(campo).SetValue(0.0);
      F("CATEGORIA_PECAS_ST").SetValue(QString());
    }
  }
  s.Post();
}

void TdmFuncoesGeraisServer::InsereSelecao(
    data::ClientDataSet &pcdsSelecao, const data::ClientDataSet &pcdsSelecionado, const QString &Para_ICMS_Retido,
    const QString &TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString &pValorizacao,
    const QString &SubTipoTransacao, const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST,
    const QString &CalculaICMRetVendaDE, const QString &pUFCliente, const QString &pFisjur, const QString &pSuframa,
    const QString &pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
    double pPctCargaTribMedia, const QString &pCampoOrdem, const QString &pCampoCodigo,
    const QString &pCampoQuantidade, const QString &pCampoPreco, const QString &pCampoDesconto,
    const QString &pCampoPreco4Casas, const QString &pCampoPerDesconto, int PIndicadorPresenca,
    bool pCalculaComDifal) {
  // Refused before any row is written: nothing to take back.
  if (pCampoCodigo.isEmpty())
    throw runtime::Exception(QStringLiteral("Seleção de itens sem o campo do código do item."));
  IndicadorLinha(pFisjur);

  const data::ClientDataSet &e = pcdsSelecionado;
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
  const int iCodigo = exige(pCampoCodigo);
  const int iOrdem = pCampoOrdem.isEmpty() ? -1 : exige(pCampoOrdem);
  const int iQuantidade = pCampoQuantidade.isEmpty() ? -1 : exige(pCampoQuantidade);
  const int iPreco = pCampoPreco.isEmpty() ? -1 : exige(pCampoPreco);
  const int iDesconto = pCampoDesconto.isEmpty() ? -1 : exige(pCampoDesconto);
  TAplicacao &apl = Contexto();
  const bool quatroCasas =
      (apl.TipoMarca() == u"P" || bPvUtiliza4DecimaisPecas) && apl.UltimoMenuChamado() == 81000;
  const int iPreco4 = quatroCasas && !pCampoPreco4Casas.isEmpty() ? exige(pCampoPreco4Casas) : iPreco;
  const int iPct = pCampoPerDesconto.isEmpty() ? -1 : exige(pCampoPerDesconto);
  const int iOrdemCompra = indice(QStringLiteral("ORDEM_COMPRA_CLIENTE"));
  const int iItemPedido = indice(QStringLiteral("COD_ITEM_PEDIDO_COMPRA"));
  const int iFrete = indice(QStringLiteral("VAL_FRETE"));

  TRowsNovas novas(pcdsSelecao);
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
      InsereUmItem(iOrdem < 0 ? 0 : valor(iOrdem).toInt(), valor(iCodigo).toInt(), quantidade, preco, desconto, pct,
                   numero(iFrete), pcdsSelecao, Para_ICMS_Retido, TipoTransacao, pEnquadradoSimples, CEmpresa, CRevenda,
                   pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST, CalculaICMRetVendaDE,
                   pUFCliente, pFisjur, pSuframa, pSomaIPIICMSCalcST, pUsaPrecoMarkUp, pCalculaIPIValorizacao,
                   ICMS_InterEstadual, pPctCargaTribMedia, Texto(valor(iOrdemCompra)), Texto(valor(iItemPedido)),
                   PIndicadorPresenca, pCalculaComDifal);
      novas.Anota();
    }
  } catch (...) {
    novas.Desfaz();
    throw;
  }
}

void TdmFuncoesGeraisServer::InsereUmItem(
    int Ordem, int itemestoque, double quantidade, double valor, double desconto, double pctdesconto,
    double val_frete, data::ClientDataSet &pcdsSelecao, const QString &Para_ICMS_Retido, const QString &TipoTransacao,
    bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString &pValorizacao, const QString &SubTipoTransacao,
    const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST, const QString &CalculaICMRetVendaDE,
    const QString &pUFCliente, const QString &pFisjur, const QString &pSuframa, const QString &pSomaIPIICMSCalcST,
    bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual, double pPctCargaTribMedia,
    const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra, int PIndicadorPresenca,
    bool pCalculaComDifal) {
  const TArgumentosSelecao A{Para_ICMS_Retido,   TipoTransacao,     pEnquadradoSimples,
                             CEmpresa,           CRevenda,          pValorizacao,
                             SubTipoTransacao,   pIpiVendaTransacao, Categoria_Pecas_ST,
                             CalculaICMRetVendaDE, pUFCliente,      pFisjur,
                             pSuframa,           pSomaIPIICMSCalcST, pUsaPrecoMarkUp,
                             pCalculaIPIValorizacao, ICMS_InterEstadual, pPctCargaTribMedia,
                             PIndicadorPresenca, pCalculaComDifal};
  try {
    MontaItemSelecao(pcdsSelecao, Ordem, itemestoque, quantidade, valor, desconto, pctdesconto, val_frete, A,
                     pOrdemCompraCliente, pCodItemPedidoCompra);
  } catch (...) {
    if (pcdsSelecao.State() != data::DataSetState::Browse) pcdsSelecao.Cancel();
    throw;
  }
}

// --- client forwards -------------------------------------------------------------------------

void TdmFuncoesGerais::InsereSelecao(
    data::ClientDataSet &pcdsSelecao, const data::ClientDataSet &pcdsSelecionado, const QString &Para_ICMS_Retido,
    const QString &TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString &pValorizacao,
    const QString &SubTipoTransacao, const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST,
    const QString &CalculaICMRetVendaDE, const QString &pUFCliente, const QString &pFisjur, const QString &pSuframa,
    const QString &pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
    double pPctCargaTribMedia, const QString &pCampoOrdem, const QString &pCampoCodigo,
    const QString &pCampoQuantidade, const QString &pCampoPreco, const QString &pCampoDesconto,
    const QString &pCampoPreco4Casas, const QString &pCampoPerDesconto, int PIndicadorPresenca,
    bool pCalculaComDifal) {
  Servidor().InsereSelecao(pcdsSelecao, pcdsSelecionado, Para_ICMS_Retido, TipoTransacao, pEnquadradoSimples, CEmpresa,
                           CRevenda, pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST,
                           CalculaICMRetVendaDE, pUFCliente, pFisjur, pSuframa, pSomaIPIICMSCalcST, pUsaPrecoMarkUp,
                           pCalculaIPIValorizacao, ICMS_InterEstadual, pPctCargaTribMedia, pCampoOrdem, pCampoCodigo,
                           pCampoQuantidade, pCampoPreco, pCampoDesconto, pCampoPreco4Casas, pCampoPerDesconto,
                           PIndicadorPresenca, pCalculaComDifal);
}

void TdmFuncoesGerais::InsereUmItem(
    int Ordem, int itemestoque, double quantidade, double valor, double desconto, double pctdesconto,
    double val_frete, data::ClientDataSet &pcdsSelecao, const QString &Para_ICMS_Retido, const QString &TipoTransacao,
    bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString &pValorizacao, const QString &SubTipoTransacao,
    const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST, const QString &CalculaICMRetVendaDE,
    const QString &pUFCliente, const QString &pFisjur, const QString &pSuframa, const QString &pSomaIPIICMSCalcST,
    bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual, double pPctCargaTribMedia,
    const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra, int PIndicadorPresenca,
    bool pCalculaComDifal) {
  Servidor().InsereUmItem(Ordem, itemestoque, quantidade, valor, desconto, pctdesconto, val_frete, pcdsSelecao,
                          Para_ICMS_Retido, TipoTransacao, pEnquadradoSimples, CEmpresa, CRevenda, pValorizacao,
                          SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST, CalculaICMRetVendaDE, pUFCliente,
                          pFisjur, pSuframa, pSomaIPIICMSCalcST, pUsaPrecoMarkUp, pCalculaIPIValorizacao,
                          ICMS_InterEstadual, pPctCargaTribMedia, pOrdemCompraCliente, pCodItemPedidoCompra,
                          PIndicadorPresenca, pCalculaComDifal);
}
