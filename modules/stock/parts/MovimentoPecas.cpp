/*
 * Forwards part movements, replacement cost and movement closing to the sibling libraries and adds
 * no calculation of its own. The client overloads of MovimentaItem fill in the transaction flag,
 * then the connection, until the fullest one reaches the server module. The server module hands
 * the library its context and makes the call on that same library object. Movements and closing go
 * through DOVodir01, the replacement cost through VODidad01. A refused movement or closing is told
 * by the return value, with its text left on the connection module.
 */
#include "modules/stock/parts/MovimentoPecas.h"

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/runtime/DateFormat.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/DOVodir01.h"
#include "platform/siblings/VODidad01.h"

namespace {

// The reference library call: the unit's context first, with the session fetched for it.
siblings::DOVodir01 &Pecas01(const TContextoUnidade &Ctx) {
  siblings::DOVodir01 &lib = siblings::CurrentDOVodir01();
  lib.AtualizaTAplicacaoPecas01(Ctx.Aplicacao, &Ctx.Modulo().SQLConnection, siblings::ThreadSession());
  return lib;
}

}  // namespace

// PConexao may differ from the module's connection that Pecas01 hands over with the context; the
// movement itself is given PConexao.
double TdmGeralPecasServer::MovimentaItem(data::Connection &PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                                          const QString &PCampo, const QString &Opcao, double Quantidade,
                                          bool UsaTransacao) {
  siblings::DOVodir01 &lib = Pecas01(ctx_);
  const double r = lib.MovimentaItemCon(PConexao, PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao, Quantidade,
                                        UsaTransacao, 0);
  // A free stock of -1 is a value, not a refusal: only a reason replaces the last error.
  if (r == -1 && !lib.MensagemErro().isEmpty()) ctx_.Modulo().SetMensagemErro(lib.MensagemErro());
  return r;
}

double TdmGeralPecasServer::CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno) {
  siblings::VODidad01 &lib = siblings::CurrentVODidad01();
  // VODidad01 has its own context call, so Pecas01 does not prepare it.
  lib.AtualizaTAplicacaoGeral01(ctx_.Aplicacao, &ctx_.Modulo().SQLConnection, siblings::ThreadSession());
  return lib.CalculaCustoReposicao(PEmpresa, PRevenda, Codigo_Interno, 0);
}

bool TdmGeralPecasServer::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                                                const QString &pDataInicialMovimento, bool pEncerramento) {
  const TDateTime data = runtime::StrToDateTime(pDataInicialMovimento);
  siblings::DOVodir01 &lib = Pecas01(ctx_);
  const bool ok = lib.LancaEncerramentoItem(PEmpresa, PRevenda, Codigo_Interno, data, 0, pEncerramento);
  // False is unambiguous here, unlike the -1 of MovimentaItem, so the library's text replaces the
  // last error without a test for empty.
  if (!ok) ctx_.Modulo().SetMensagemErro(lib.MensagemErro());
  return ok;
}

double TdmGeralPecas::MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString &PCampo,
                                    const QString &Opcao, double Quantidade) {
  return MovimentaItem(PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao, Quantidade, true);
}

double TdmGeralPecas::MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString &PCampo,
                                    const QString &Opcao, double Quantidade, bool UsaTransacao) {
  // This overload is bound to the module's connection. A caller whose transaction runs on another
  // connection has to use the overload that takes PConexao, or the movement falls outside that
  // transaction.
  return MovimentaItem(ctx_.Modulo().SQLConnection, PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao,
                       Quantidade, UsaTransacao);
}

double TdmGeralPecas::MovimentaItem(data::Connection &PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                                    const QString &PCampo, const QString &Opcao, double Quantidade,
                                    bool UsaTransacao) {
  return servidor_.MovimentaItem(PConexao, PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao, Quantidade,
                                 UsaTransacao);
}

double TdmGeralPecas::CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno) {
  return servidor_.CalculaCustoReposicao(PEmpresa, PRevenda, Codigo_Interno);
}

bool TdmGeralPecas::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                                          TDateTime pDataInicialMovimento, bool pEncerramento) {
  // Milliseconds would not survive the text; the time of day does, to the second.
  return servidor_.LancaEncerramentoItem(PEmpresa, PRevenda, Codigo_Interno,
                                         runtime::DateTimeToStr(pDataInicialMovimento), pEncerramento);
}
