#pragma once
// The individual discount check of a part, the markup-price switch of the user's department and
// the promotional price of a part, for the general module pair. Company and dealership are the
// application context's current ones unless given. The promotions valid on a date are kept per
// company, dealership, department and date; one instance serves one caller at a time.

#include <QString>
#include <QStringList>

#include "core/conexao/ContextoUnidade.h"
#include "platform/runtime/DateTime.h"

// Statements run on the context's connection module.
class TdmGeralDescontoServer {
 public:
  explicit TdmGeralDescontoServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // The first rule the discount breaks: 0 allowed, 1 item maximum, 2 user limit, 3 below the
  // average cost, 4 invalid item or a surcharge (above 100 %) nothing cleared, 5 no discount
  // admitted, 6 discounts only, 7 surcharges only, 8 customer's discount, 9 segment's discount.
  int Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                          int Nro_cliente, int Politica, const QString &OrigemContato);
  void DefinirUtilizaPrecoMarkup(int Departamento);
  // The promotion code holding the part on PData (the process's date format), 0 when none;
  // PrecoPromocao is set only when one holds it.
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double &PrecoPromocao, const QString &PData);
  QString ValidaDepartamentoPromocao(const QString &Departamentos, const QString &Departamento, QString &Resultado);

  bool bpvUsaPrecoMarkUp = false;
  QString sPbDepartamentoPromocao;  // the department promotions must be valid for; empty: any

 private:
  QStringList sPvPromocoes;
  int iPvEmpresaPromocaoAnt = -1;
  int iPvRevendaPromocaoAnt = -1;
  TDateTime tLcDataPromocaoAnt = -1;
  QString sPvDepartamentoPromocaoAnt;
  bool bPvPromocoesCarregadas = false;
  TContextoUnidade ctx_;
};

class TdmGeralDesconto {
 public:
  explicit TdmGeralDesconto(const TContextoUnidade &Ctx) : servidor_(Ctx), ctx_(Ctx) {}

  int Desconto_Individual(int Item_Estoque, double Pct_Desconto, bool VerificarPermissaoItem, int Nro_cliente,
                          const QString &OrigemContato) {
    return Desconto_Individual(Item_Estoque, Pct_Desconto, 0, VerificarPermissaoItem, Nro_cliente, 0, OrigemContato);
  }
  int Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                          int Nro_cliente, int Politica, const QString &OrigemContato) {
    return servidor_.Desconto_Individual(Item_Estoque, Pct_Desconto, Vlr_Peca, VerificarPermissaoItem, Nro_cliente,
                                         Politica, OrigemContato);
  }
  // The date goes as text in the process's date-time format.
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double &PrecoPromocao, TDateTime PData);
  // On the context's processing date.
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double &PrecoPromocao);
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno);

  TdmGeralDescontoServer &Servidor() { return servidor_; }

 private:
  TdmGeralDescontoServer servidor_;
  TContextoUnidade ctx_;
};
