#pragma once
// Bindings of the uses of two-taxation parts to their entry batches, oldest batch first: the
// batches of an issued invoice (through the web API), workshop-order and budget lines, and invoice
// lines. Statements run through the context's connection module in the caller's transaction; a
// refusal raises with the database's reason. New entry numbers come from the numbering handed in.

#include <QString>
#include <functional>
#include <memory>

#include "modules/tax/twotax/Bitributacao.h"

struct TContextoUnidade;
namespace data {
class ClientDataSet;
}

namespace PostagensDuasTributacoes {

// The dealership's numbering: the next number of a table's counter for a document.
using TNumerador =
    std::function<qint64(int Empresa, int Revenda, const QString &Tabela, const QString &Campo, int Incremento)>;

// Asks the web API to record the batches of an issued invoice; a failure (also the
// "Código Erro:" answer of a failed request) is shown as a warning.
void ChamaGravaNotaPecPecaDuasTributacoes(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda,
                                          double pNumeroNotaFiscal, const QString &pSerieNotaFiscal,
                                          const QString &pTipoTransacao, int pContador);

// Binds every part line of the workshop request (order "O", else budget) to its batch.
void ChamaGravaOSPecPecaDuasTributacoes(const TContextoUnidade &Ctx, const TNumerador &Numera,
                                        TNFRequest_Bitrib_Oficina &R);

// The part's batches with a balance, oldest first.
std::unique_ptr<data::ClientDataSet> BuscaQtdDisponivel_PecPecaDuasTributacoes(const TContextoUnidade &Ctx, int Empresa,
                                                                               int Revenda, int pItemEstoque);

bool VerificaSeJaTemLancamentoNoOrcamento(const TContextoUnidade &Ctx, int pOrcamento, int pNroLancamento,
                                          int pItemEstoque, const TNFRequest_Bitrib_Oficina &R);

// Binds one workshop-order or budget line to a batch; answers the quantity taken from it (0
// without a batch; a budget line already bound answers the quantity asked for). Only an order
// line lowers the batch's balance.
double GravaOficinaMaisTrib(const TContextoUnidade &Ctx, const TNumerador &Numera, TNFRequest_Bitrib_Oficina &R,
                            int pItemEstoque, double pQuantidade);

// Binds an invoice line to a batch (pComandText, when given, is a statement of the calling
// program that lists the batches; it is then the quantity asked for that is taken). Answers the
// quantity taken, or 100000 when no batch exists (nothing written). Option "E" leaves the
// balance; otherwise it is lowered only after the binding was written.
double GravaFatMovimentoItemReferencia(const TContextoUnidade &Ctx, const TNFRequest_bitributacao &R, int pItemEstoque,
                                       int pOrdem, double pQuantidade, data::ClientDataSet * /*cdsConsultaInvent*/,
                                       const QString &pComandText, const QString &pOpcao);

}  // namespace PostagensDuasTributacoes
