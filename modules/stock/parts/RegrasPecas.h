#pragma once
// Parts rules of the general module pair: the cost price of a part for a transaction and its
// surcharge, the e-commerce price stamp, and the parts counter checks (stored sales still to
// deliver, the report block of an unfinished item classification, a part's substitute and its
// packing-list printer). Company and dealership are the application context's current ones
// unless given. Outside values are bound; lists are parsed before they reach a statement.

#include <QString>

#include "core/conexao/ContextoUnidade.h"
#include "platform/runtime/DateTime.h"

// Statements run on the context's connection module.
class TdmGeralRegrasPecasServer {
 public:
  explicit TdmGeralRegrasPecasServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // The part's average cost, raised by the transaction's percentages when the transaction is
  // valued at average cost ("M"); 2 decimals, ties to the even cent. 0 without accounting quantity.
  double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString &TipoTransacao, int pCliente);
  // PValor raised by the transaction's cost percentage when it uses it; unrounded.
  double CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque, const QString &PTipoTransacao,
                               double PValor);
  int ItemSubstituido(int codempresa, int coditem);
  // The printer of the first configuration whose location range holds the part and that is the
  // user's printer, else the last matching one, else the user's packing-list printer. Needs the
  // composition root's parts-counter module.
  int ImpressoraRomaneio(int Item_Estoque);

  bool bPvEhZonaFrancaManaus = false;
  bool bPvIsentoCalculaPisCofinsZFM = false;

 private:
  TContextoUnidade ctx_;
};

// The average-cost statement of the database kind: CAST to two decimals on "INTERBASE", ROUND
// on the others; :EMPRESA, :REVENDA, :ITEM.
QString SQLPrecoCusto(const QString &BancoDados);

class TdmGeralRegrasPecas {
 public:
  explicit TdmGeralRegrasPecas(const TContextoUnidade &Ctx) : servidor_(Ctx), ctx_(Ctx) {}

  double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString &TipoTransacao, int pCliente) {
    return servidor_.CalculaPrecoCusto(Empresa, Revenda, ItemEstoque, TipoTransacao, pCliente);
  }
  double CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque, const QString &PTipoTransacao,
                               double PValor) {
    return servidor_.CalculaPrecoAcrescimo(PEmpresa, PRevenda, PItemEstoque, PTipoTransacao, PValor);
  }
  int ItemSubstituido(int codempresa, int coditem) { return servidor_.ItemSubstituido(codempresa, coditem); }
  int ImpressoraRomaneio(int Item_Estoque) { return servidor_.ImpressoraRomaneio(Item_Estoque); }

  // Stamps the prices of the dealership's e-commerce parts, active kits and groups as changed,
  // each statement with a fresh database date-time.
  void AtualizaDataAlteracaoEcommerce();
  // The statement (not run) of the part's stored sales with a quantity still to deliver.
  QString VerificaArmazem(int Contato, int item, const QString &tipo);
  // Empty, or the message naming the dealerships whose item classification was closed before the
  // month of PDataFim (PTipoRel "B": the month after). PRevendaRel: dealerships of the current
  // company ("1, 2") or company.dealership pairs ("3.1,3.2"); anything else raises.
  QString BloqueiaRelPecas(TDateTime PDataFim, const QString &PRevendaRel, const QString &PTipoRel);

  TdmGeralRegrasPecasServer &Servidor() { return servidor_; }

 private:
  TdmGeralRegrasPecasServer servidor_;
  TContextoUnidade ctx_;
};
