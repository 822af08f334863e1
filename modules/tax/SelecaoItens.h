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

// Appends to pcdsSelecao one priced row per record of pcdsSelecionado, read through the field
// names given (pCampoCodigo is required). pFisjur is the person kind, optionally followed by a
// separator and a one-digit line indicator. On any failure the rows added so far are taken back,
// so the selection is as the caller had it, and the error propagates.
void InsereSelecao(const TContextoUnidade &Ctx, TEstado Estado, data::ClientDataSet &pcdsSelecao,
                   const data::ClientDataSet &pcdsSelecionado, const QString &Para_ICMS_Retido,
                   const QString &TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda,
                   const QString &pValorizacao, const QString &SubTipoTransacao, const QString &pIpiVendaTransacao,
                   const QString &Categoria_Pecas_ST, const QString &CalculaICMRetVendaDE, const QString &pUFCliente,
                   const QString &pFisjur, const QString &pSuframa, const QString &pSomaIPIICMSCalcST,
                   bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
                   double pPctCargaTribMedia, const QString &pCampoOrdem, const QString &pCampoCodigo,
                   const QString &pCampoQuantidade, const QString &pCampoPreco, const QString &pCampoDesconto,
                   const QString &pCampoPreco4Casas, const QString &pCampoPerDesconto, int PIndicadorPresenca,
                   bool pCalculaComDifal);

// One row from explicit values, with the same rules; a failure leaves no half-written row.
void InsereUmItem(const TContextoUnidade &Ctx, TEstado Estado, int Ordem, int itemestoque, double quantidade,
                  double valor, double desconto, double pctdesconto, double val_frete, data::ClientDataSet &pcdsSelecao,
                  const QString &Para_ICMS_Retido, const QString &TipoTransacao, bool pEnquadradoSimples, int CEmpresa,
                  int CRevenda, const QString &pValorizacao, const QString &SubTipoTransacao,
                  const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST,
                  const QString &CalculaICMRetVendaDE, const QString &pUFCliente, const QString &pFisjur,
                  const QString &pSuframa, const QString &pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp,
                  bool pCalculaIPIValorizacao, double ICMS_InterEstadual, double pPctCargaTribMedia,
                  const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra, int PIndicadorPresenca,
                  bool pCalculaComDifal);

}  // namespace SelecaoItens
