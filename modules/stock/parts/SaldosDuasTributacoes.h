#pragma once
// Balances of the entry batches of parts kept under two taxations, moved when a workshop order or
// budget uses, returns or removes such a part, on the context's connection. Nothing moves unless
// the context's application works with two taxations.

#include <QString>

struct TContextoUnidade;

namespace SaldosDuasTributacoes {

// With TAplicacao::Bitributacao off nothing runs and the order operations answer true. The
// balance statements carry the quantity with two decimals and are appended to the process log
// before they run; their database errors reach the caller.
void SomaQuantidadePecPecaDuasTributacoes(const TContextoUnidade &Ctx, int Empresa, int Revenda, int NumeroNotaFiscal,
                                          const QString &SerieNotaFiscal, const QString &TipoTransacao, int Contador,
                                          int ItemEstoque, int OrdemItemNf, double quantidadeDevolvida);

void SubtraiQuantidadePecPecaDuasTributacoes(const TContextoUnidade &Ctx, int Empresa, int Revenda,
                                             int NumeroNotaFiscal, const QString &SerieNotaFiscal,
                                             const QString &TipoTransacao, int Contador, int ItemEstoque,
                                             int OrdemItemNf, double quantidadeUtilizada);

// A budget line used ("S": its allocated quantity leaves the batch) or
// released (any other text: it comes back). Always true.
bool Orcamento_OperacoesNaPecPecaDuasTrib(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Contato,
                                          int NroOrcamento, int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                          const QString &TipoOperacao);

// A part returned from a workshop order goes back to its batch; false when anything failed.
bool DevolveItemOS(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Contato, int NroSolicitacao,
                   int NroLancamento, double Quantidade);

// Order lines removed (NroLancamento 0: every line of the request): what they still hold goes
// back to the batches and their bindings are deleted; false when anything failed.
bool ExclusaoItemOS(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Contato, int NroSolicitacao,
                    int NroLancamento);

}  // namespace SaldosDuasTributacoes
