#pragma once
// The movement taxes (CBS, IBS, IS) of every item of an invoice: asked of the tax web API or
// copied from the referenced invoice, one FAT_MOVIMENTO_IMPOSTOS row per item, then the header.
// Writes go through the context's connection module in the caller's transaction; the steps that
// belong to the general functions module (the reform switch, the item statement, the web API
// call, the back-office rule) and the numbering come in as services.

#include <QString>
#include <functional>

#include "modules/tax/reform/CapaMovimentoImpostos.h"
#include "modules/tax/reform/MovimentoImpostos.h"

struct TContextoUnidade;
namespace data {
class ClientDataSet;
}

namespace ImpostosReforma {

// What the run asks of the general functions module and of the numbering.
struct TServicos {
  std::function<bool()> ConsideraReforma;  // the tax reform applies to this installation
  // The statement of the invoice's items of a kind (empty for an unknown kind).
  std::function<QString(int Nota, const QString &Serie, const QString &Transacao, const QString &TipoItem, int Contador,
                        int Empresa, int Revenda)>
      SQLItens;
  // One item through the tax-calculation web API: its answer text.
  std::function<QString(int Empresa, int Revenda, const QString &Transacao, const QString &Origem,
                        const QString &RealizaGravacao, int Contato, int Cliente, const QString &VeiculoServico,
                        int ItemEstoque, int Ordem, const QString &NCM, double Base, int Proposta, int Negociacao,
                        int NroOs, int NroLancamento, int NroSolicitacao, int NroLancamentoSol, double NBSServico,
                        double Quantidade, const QString &Uf, const QString &Municipio, int Categoria)>
      CalculaItem;
  // The back office enters the invoice's reform values (modality and credit/debit kind).
  std::function<bool(const QString &Modalidade, const QString &TipoNotaCredDeb)> EntraComValoresRTC;
  CapaMovimentoImpostos::TProximoNumero ProximoNumero;
};

// Steps of InsereMovimentoImpostos.
// The item's calculation base: value plus extra less taxes, less the ICMS kept off the invoice
// when its operation says so; a negative base falls back to the taxes ("L") or the value.
double CalculaBaseImpostosReforma(const QString &sPfTipoItem, const QString &sPfCalculaIcmsNaoGrava,
                                  double dPfValorItem, double dPfImpostos, double dPfAuxOutros, double dPfExtra,
                                  double dPfExtraImpostos);

// "1" for an entry of used movable goods from a person without state registration or a MEI, else
// "null" (the text written into the header).
QString RetornaIndBemMovelUsado(const data::ClientDataSet &d);

bool ValidaCst400(int iPfCst, const QString &sPfOrigem, bool bPfEhNFEletronicaServicos, bool bPfFormularioEhNFe);

// The taxes of the item of the invoice whose access key is sPfChave (searched in the given
// company and dealership), the amounts scaled to dPfQuantidade; false when no row is found.
bool CopiaImpostosNotaReferenciada(const TContextoUnidade &Ctx, const QString &sPfChave, const QString &sPfCodigoItem,
                                   double dPfQuantidade, const QString &sPfOrigem, int iPfEmpresaOrig,
                                   int iPfRevendaOrig, TResponse_GeraMovimentoImpostos &r);

// The return invoice that copies the taxes: its earlier partial returns of the same referenced
// item are read so that the return that completes the item's quantity takes what they left.
struct TNotaDevolucao {
  int Empresa = 0, Revenda = 0;
  double Numero = 0;
  QString Serie, TipoTransacao;
  int Contador = 0;
};
bool CopiaImpostosNotaReferenciada(const TContextoUnidade &Ctx, const QString &sPfChave, const QString &sPfCodigoItem,
                                   double dPfQuantidade, const QString &sPfOrigem, int iPfEmpresaOrig,
                                   int iPfRevendaOrig, TResponse_GeraMovimentoImpostos &r,
                                   const TNotaDevolucao *Devolucao);

void GravaMovimentoImpostos(const TContextoUnidade &Ctx, const CapaMovimentoImpostos::TProximoNumero &ProximoNumero,
                            const data::ClientDataSet &d, const TResponse_GeraMovimentoImpostos &r,
                            const QString &sPfOrigem, double dPfValorReferencia, QString &sPfSQLInsert);

void AtualizaValoresGovernoRetaguarda(const TContextoUnidade &Ctx, const data::ClientDataSet &d,
                                      const TResponse_GeraMovimentoImpostos &r, const QString &sPfOrigem,
                                      double dPfValorReferencia, QString &sPfSQLInsert);

// The invoice, what is asked and the answers (by reference) of InsereMovimentoImpostos, in the order of the
// general functions' operation.
struct TInsercao {
  int iPfNumeroNota;
  const QString &sPfSerieNota, &sPfTipoTransacao, &sPfTipoItem, &sPfOrigemDaTabelaImpostos;
  int iPfContato, iPfContadorNota, iPfNumeroOs;
  bool bPfEhNFEletronicaServicos, bPfFormularioEhNFe;
  QString &sPfMensagem;
  bool &bPfEmitiuNFeDePecas;
  QString &sPfSQLInsert, &sPfMsgException;
  int iPfEmpresaDest, iPfRevendaDest, iPfEmpresaOrig, iPfRevendaOrig;
};

// The CBS, IBS and IS of every item of kind sPfTipoItem ("P", "L", "S", "V") of the invoice of
// the "Dest" company and dealership (0: the context's): asked of the tax web API, or copied in
// proportion to the quantity from the referenced invoice, searched in the "Orig" pair; one
// FAT_MOVIMENTO_IMPOSTOS row per item (or, for back-office values of modality "F", the
// government values updated), then the header totals. Runs inside the caller's transaction and
// rolls it back only when an item's or the header's write fails: false, with the reason (or error
// 2133 for the header) in sPfMsgException.
// False with sPfMensagem for a customer without postal code, a CST 400 outside service invoices
// or a referenced invoice without the item's taxes; false after the request layer's dialog for
// an unusable answer. Reform not in force: true, bPfEmitiuNFeDePecas raised, nothing written.
// Numbers go into the text with a point whatever the screen's settings; texts are bound, so
// sPfSQLInsert (the last statement written) shows them as parameters.
bool InsereMovimentoImpostos(const TContextoUnidade &Ctx, const TServicos &Servicos, const TInsercao &P);

}  // namespace ImpostosReforma
