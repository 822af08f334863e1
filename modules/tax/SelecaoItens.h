#pragma once
// Priced item selection: parts chosen on a screen become complete rows of the caller's selection
// dataset (identity, location, free stock, price, discount, IPI, ICMS bases and the substitution
// of the line), for the context's company, dealership and customer. The selection dataset must
// carry the row's fields; ORDEM_COMPRA_CLIENTE, COD_ITEM_PEDIDO_COMPRA and CODIGO_TRIBUTACAO_S are
// written only when it has them.

#include <QString>

struct TContextoUnidade;
namespace data {
class ClientDataSet;
}

namespace SelecaoItens {

// What the calling module keeps: read (the dealership keeps part prices with four decimals) and
// written (the customer state the last ST calculation used for DIFAL; empty: none).
struct TEstado {
  bool Utiliza4DecimaisPecas;
  QString &UFClienteAux;
};

// The rules every row of one selection is priced by (copies: what the call writes back to the
// calling module, such as TEstado::UFClienteAux, never changes them midway).
struct TArgumentos {
  QString Para_ICMS_Retido, TipoTransacao;
  bool pEnquadradoSimples;
  int CEmpresa, CRevenda;
  QString pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST, CalculaICMRetVendaDE, pUFCliente,
      pFisjur, pSuframa, pSomaIPIICMSCalcST;
  bool pUsaPrecoMarkUp, pCalculaIPIValorizacao;
  double ICMS_InterEstadual, pPctCargaTribMedia;
};

// The parameters of InsereSelecao and of InsereUmItem, each in the order of the general functions'
// operation of the same name (A takes its members in place).
struct TSelecao {
  data::ClientDataSet &pcdsSelecao;
  const data::ClientDataSet &pcdsSelecionado;
  TArgumentos A;
  const QString &pCampoOrdem, &pCampoCodigo, &pCampoQuantidade, &pCampoPreco, &pCampoDesconto, &pCampoPreco4Casas,
      &pCampoPerDesconto;
  int PIndicadorPresenca;
  bool pCalculaComDifal;
};
struct TUmItem {
  int Ordem, itemestoque;
  double quantidade, valor, desconto, pctdesconto, val_frete;
  data::ClientDataSet &pcdsSelecao;
  TArgumentos A;
  const QString &pOrdemCompraCliente, &pCodItemPedidoCompra;
  int PIndicadorPresenca;
  bool pCalculaComDifal;
};

// Appends to pcdsSelecao one priced row per record of pcdsSelecionado, read through the field
// names given (pCampoCodigo is required). pFisjur is the person kind, optionally followed by a
// separator and a one-digit line indicator. On any failure the rows added so far are taken back,
// so the selection is as the caller had it, and the error propagates.
void InsereSelecao(const TContextoUnidade &Ctx, TEstado Estado, const TSelecao &P);

// One row from explicit values, with the same rules; a failure leaves no half-written row.
void InsereUmItem(const TContextoUnidade &Ctx, TEstado Estado, const TUmItem &P);

}  // namespace SelecaoItens
