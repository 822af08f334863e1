#pragma once
// Workshop-order rules of the general module pair: a requested part moved into an order, expired
// open attendances of a seller, closing orders per request, open internal orders of a vehicle,
// the minimum completion of a warranty service and the days a remanufactured part may stay
// unbilled. Outside values are bound as parameters, so no statement depends on the process's
// decimal separator.

#include <QString>

#include "core/conexao/ContextoUnidade.h"
#include "platform/remote/Callback.h"

// Statements run on the context's connection module.
class TdmGeralOficinaServer {
 public:
  explicit TdmGeralOficinaServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // The request line becomes line Nro_OS of the order (a new launch number) and the part's
  // budgeted workshop quantity grows by its quantity. False when the line, its request or its
  // attendance is missing, or the stock refuses.
  bool GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao, int Nro_Lancamento, int Nro_OS,
                           TDBXCallback *cbPfMensagem);
  // Appends the seller's expired open attendances without an order to contatos ("1, 2").
  bool PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString &Tipo, QString &contatos,
                               int Cliente);
  bool EncerrarOSPorSolicitacaoScania();
  bool VeiculoPossuiOSInternaAberta(const QString &psTipoTransacao, const QString &psChassi, QString &sPfMsge);

 private:
  TContextoUnidade ctx_;
};

class TdmGeralOficina {
 public:
  explicit TdmGeralOficina(const TContextoUnidade &Ctx) : servidor_(Ctx), ctx_(Ctx) {}

  bool GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao, int Nro_Lancamento,
                           int Nro_OS);
  bool PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString &Tipo, QString &contatos,
                               int Cliente) {
    return servidor_.PossuiAtendimentoAberto(Empresa, Revenda, Vendedor, Tipo, contatos, Cliente);
  }
  bool EncerrarOSPorSolicitacaoScania() { return servidor_.EncerrarOSPorSolicitacaoScania(); }
  bool VeiculoPossuiOSInternaAberta(const QString &psTipoTransacao, const QString &psChassi, QString &sPfMsge) {
    return servidor_.VeiculoPossuiOSInternaAberta(psTipoTransacao, psChassi, sPfMsge);
  }
  // Empty, or the refusal when the service's completion (records plus dPfTempoAtual, against
  // dPfTPR) is below the dealership's minimum for warranty services; pPfMsg also shows it.
  QString VerificaTempoServicoGarantia(int iPfEmpresa, int iPfRevenda, int iPfNroOS, int iPfServico, double dPfTPR,
                                       double dPfTempoAtual, const QString &sPfTipoServ, bool pPfMsg,
                                       const QString &sPfModelo, const QString &sPfMo);
  // 999 when the document holds no remanufactured part (tipo "P", "C", "B", "O"); otherwise the
  // customer's days, else the dealership's (warning days for tipo "A").
  int VerificaRecon(int Empresa, int Revenda, int Cliente, int Contato, const QString &tipo);

  TdmGeralOficinaServer &Servidor() { return servidor_; }

 private:
  TdmGeralOficinaServer servidor_;
  TContextoUnidade ctx_;
};
