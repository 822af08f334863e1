// Individual discount check, markup switch and promotions of parts.
#include "modules/stock/parts/DescontoPecas.h"

#include <QScopeGuard>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/StringLista.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/TabelaParametro.h"
#include "core/conexao/udmConexao.h"
#include "core/permissoes/Permissoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateFormat.h"

namespace {

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;
using UConsultaUnidade::TextoCampo;
using UConsultaUnidade::NumeroCampo;

// What the discount rules compare against, 0 when not found.
struct Referencia {
  // estoque is the value of the whole stock, not a unit cost; dividing it by quantidade gives the
  // average cost.
  double publico = 0, markup = 0, maximo = 0, estoque = 0, quantidade = 0;
  bool comEstoque = false;  // the row read held the dealership's stock value and quantity
};

// Reads the first row's columns that d has into r; false without a row.
bool Le(data::ClientDataSet &d, Referencia &r, const char *ColunaMaximo) {
  if (d.IsEmpty()) return false;
  d.First();
  r.publico = NumeroCampo(d.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")));
  r.markup = NumeroCampo(d.FieldByName(QStringLiteral("PRECO_MARKUP")));
  // The statements name the maximum discount differently, so the caller passes the column that its
  // own statement selects.
  r.maximo = NumeroCampo(d.FieldByName(QLatin1String(ColunaMaximo)));
  // Only the dealership statement selects the stock columns. When they are missing, comEstoque
  // stays false, which makes Desconto_Individual read the stock separately.
  if (data::Field *f = d.FindField(QStringLiteral("VAL_ESTOQUE"))) {
    r.estoque = NumeroCampo(*f);
    r.comEstoque = true;
  }
  if (data::Field *f = d.FindField(QStringLiteral("QTD_CONTABIL"))) r.quantidade = NumeroCampo(*f);
  return true;
}

}  // namespace

// Returns 0 when no rule objects, otherwise the code of the last rule that did, since later checks
// overwrite earlier ones: 1 above the part's maximum, 2 above the user's limit, 3 below average
// cost, 4 surcharge or no valid item, 5 to 7 against the part's own policy, 8 above the customer's
// limit, 9 above the customer segment's limit. Reordering the checks changes which code the caller
// gets.
int TdmGeralDescontoServer::Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca,
                                                bool VerificarPermissaoItem, int Nro_cliente, int Politica,
                                                const QString &OrigemContato) {
  TAplicacao &apl = ctx_.Contexto();
  const int empresa = apl.Empresa(), revenda = apl.Revenda();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsDescontoPecas"));
  bool porLote = false;
  {
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        UTabelaParametro::Abre(c, QStringLiteral("PEC_PARAMETRO"), QStringLiteral("*"), empresa, revenda);
    if (!d.IsEmpty()) {
      d.First();
      const data::Field *f = d.FindField(QStringLiteral("CONSISTE_DESC_LOTE"));
      // Without a parameter row or without this column, the batch rule stays off.
      porLote = f && TextoCampo(*f) == u"S";
    }
  }
  // Refreshes bpvUsaPrecoMarkUp, which the choice of reference price below depends on, so it has
  // to run before that choice.
  DefinirUtilizaPrecoMarkup(apl.DepartamentoUsuario());
  // This 4 leaves at once, so the permission check below, which can turn a surcharge's 4 into 0,
  // never sees it.
  if (Item_Estoque <= 0) return 4;

  // Declared outside the block because the guard closes the query at the block's end and the rules
  // below still need the values.
  Referencia ref;
  {
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    bool achou = false;
    if (porLote) {
      achou = Le(Abre(c,
                      QStringLiteral("SELECT PIE.PRECO_PUBLICO_ATUAL, PIE.PRECO_MARKUP, EC.DESCONTO_MAXIMO FROM "
                                     "PEC_ITEM_ESTOQUE PIE, PEC_LOTE_ECONOMICO EC WHERE PIE.EMPRESA = :EMPRESA AND "
                                     "PIE.ITEM_ESTOQUE = :ITEM AND EC.EMPRESA = PIE.EMPRESA AND PIE.LOTE_ECONOMICO = "
                                     "EC.COD_LOTE"),
                      {{"EMPRESA", empresa}, {"ITEM", Item_Estoque}}),
                 ref, "DESCONTO_MAXIMO");
    } else {
      achou = Le(Abre(c,
                      QStringLiteral("select PIR.VAL_ESTOQUE, PIR.QTD_CONTABIL, PIE.PRECO_PUBLICO_ATUAL, "
                                     "PIE.PRECO_MARKUP, PGD.PCT_DESCONTO_VENDA from PEC_ITEM_REVENDA PIR, "
                                     "PEC_ITEM_ESTOQUE PIE, PEC_GRUPO_DESCONTO PGD where PIR.EMPRESA = :Empresa and\n"
                                     "PIR.REVENDA = :Revenda and PIR.ITEM_ESTOQUE = :Item_Estoque and PIE.EMPRESA = "
                                     "PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE and  PGD.GRUPO_DESCONTO = "
                                     "PIE.GRUPO_DESCONTO  and  PGD.EMPRESA = PIE.EMPRESA"),
                      {{"Empresa", empresa}, {"Revenda", revenda}, {"Item_Estoque", Item_Estoque}}),
                 ref, "PCT_DESCONTO_VENDA");
    }
    // Reached when the part has no matching economic batch, or no stock row at this dealership. If
    // this read fails as well, ref keeps its zeros, and a zero maximum or a zero cost switches off
    // its own check.
    if (!achou)
      achou = Le(Abre(c,
              QStringLiteral("SELECT PIE.PRECO_PUBLICO_ATUAL, PIE.PRECO_MARKUP, PGD.PCT_DESCONTO_VENDA FROM "
                             "PEC_ITEM_ESTOQUE PIE, PEC_GRUPO_DESCONTO PGD WHERE PIE.EMPRESA = :EMPRESA AND "
                             "PIE.ITEM_ESTOQUE = :ITEM AND PGD.EMPRESA = PIE.EMPRESA AND PGD.GRUPO_DESCONTO = "
                             "PIE.GRUPO_DESCONTO"),
              {{"EMPRESA", empresa}, {"ITEM", Item_Estoque}}),
         ref, "PCT_DESCONTO_VENDA");
    // The maximum may come from the economic batch or the part's group alone, but the average
    // cost is the part's at the dealership all the same: without it a price below cost passed as
    // allowed whenever the batch switch was on, since neither of its statements reads the stock.
    if (achou && !ref.comEstoque) {
      c.Close();
      data::ClientDataSet &d = Abre(c,
                                    QStringLiteral("select VAL_ESTOQUE, QTD_CONTABIL from PEC_ITEM_REVENDA where "
                                                   "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                                    {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"ITEM", Item_Estoque}});
      // With no stock row both figures stay 0 and the cost check below has nothing to object to.
      if (!d.IsEmpty()) {
        d.First();
        ref.estoque = NumeroCampo(d.FieldByName(QStringLiteral("VAL_ESTOQUE")));
        ref.quantidade = NumeroCampo(d.FieldByName(QStringLiteral("QTD_CONTABIL")));
      }
    }
  }

  // A part without a markup price falls back to the public price even when the markup switch is
  // on.
  const double referencia = (bpvUsaPrecoMarkUp && ref.markup > 0) ? ref.markup : ref.publico;
  const double base = Vlr_Peca > 0 ? Vlr_Peca : referencia;
  // Above 100 % the percentage is a surcharge: the net price is that share of the base.
  const double liquido = Pct_Desconto > 100 ? base * Pct_Desconto / 100 : base - base * Pct_Desconto / 100;

  int codigo = 0;
  // A surcharge skips both limits, and the part's maximum is tested before the user's. With a
  // maximum of 10 and a user limit of 5, a discount of 12 gives 1 and one of 8 gives 2. A maximum
  // of 0 means no limit for the part.
  if (Pct_Desconto > 100)
    codigo = 4;
  else if (ref.maximo > 0.009 && Pct_Desconto > ref.maximo)
    codigo = 1;
  else if (Pct_Desconto - apl.Pct_Usuario() > 0.00001)
    codigo = 2;

  // Both figures must be positive, which also keeps the division away from zero. A stock value of
  // 1000.00 over 8 units costs 125.00 each.
  const double custo =
      ZynUtils::Arredonda(-2, (ref.estoque > 0 && ref.quantidade > 0) ? ref.estoque / ref.quantidade : 0.0);
  // Selling below cost outranks codes 1, 2 and 4; a net price equal to the cost passes, the 0.001
  // absorbing binary noise.
  if (custo - liquido > 0.001) codigo = 3;

  // When this is false, a surcharge keeps its 4 and the customer's own limit is not consulted,
  // though the segment limit further down still is.
  if (VerificarPermissaoItem) {
    const QString politica =
        PrimeiroValor(c,
                      QStringLiteral("SELECT ACRESCIMO_DESCONTO FROM PEC_ITEM_ESTOQUE WHERE EMPRESA = :EMPRESA AND "
                                     "ITEM_ESTOQUE = :ITEM"),
                      {{"EMPRESA", empresa}, {"ITEM", Item_Estoque}})
            .toString()
            .trimmed();
    if (!politica.isEmpty()) {
      // The yardstick for the policy is the public price, or the caller's Vlr_Peca when Politica
      // is not 0; a promotional price in force replaces either.
      double comparacao = ref.publico;
      if (Politica != 0) comparacao = Vlr_Peca;
      double promocional = 0;
      if (ItemEmPromocao(empresa, revenda, Item_Estoque, promocional,
                         runtime::DateTimeToStr(apl.DataProcessamento())) > 0)
        comparacao = promocional;
      // N refuses whatever the price is, D refuses a net price above the yardstick and A one below
      // it. A surcharge that breaks none of these is accepted, while codes 1 to 3 stay. Against a
      // yardstick of 100.00, a net price of 110.00 from a surcharge gives 6 under D and 0 under A.
      if (politica == u"N")
        codigo = 5;
      else if (politica == u"D" && liquido > comparacao)
        codigo = 6;
      else if (politica == u"A" && liquido < comparacao)
        codigo = 7;
      else if (codigo == 4)
        codigo = 0;
    } else if (codigo == 4) {
      // A part without a policy accepts the surcharge.
      codigo = 0;
    }
    if (Nro_cliente > 0 && Pct_Desconto <= 100) {
      const QVariant pct =
          PrimeiroValor(c, QStringLiteral("SELECT PCT_DESCONTO FROM FAT_CLIENTE WHERE CLIENTE = :CLIENTE"),
                        {{"CLIENTE", Nro_cliente}});
      const double p = pct.isNull() ? 0.0 : pct.toDouble();
      // A missing or zero percentage means the customer has no limit. With a limit of 5, a
      // discount of 8 gives 8 and replaces any earlier code.
      if (p > 0 && p < Pct_Desconto) codigo = 8;
    }
  }
  // The segment limit applies only to contacts of origin P and gives way to the customer's own
  // limit, yet it replaces codes 0 to 7. A customer without a matching segment returns no row and
  // so has no limit.
  if (Nro_cliente > 0 && Pct_Desconto <= 100 && OrigemContato == u"P" && codigo != 8) {
    const QVariant pct = PrimeiroValor(c,
                                       QStringLiteral("SELECT FS.PCTO_DESC_PERMITIDO FROM FAT_CLIENTE FC INNER JOIN "
                                                      "FAT_SEGMENTO FS on (FS.SEGMENTO = FC.SEGMENTO_PADRAO) WHERE "
                                                      "FC.CLIENTE = :CLIENTE"),
                                       {{"CLIENTE", Nro_cliente}});
    const double p = pct.isNull() ? 0.0 : pct.toDouble();
    if (p > 0 && p < Pct_Desconto) codigo = 9;
  }
  return codigo;
}

// Leaves its answer in bpvUsaPrecoMarkUp and returns nothing. The parameter switch decides first;
// if it is on, a department list can still turn it off for users who are not exempt from that
// list.
void TdmGeralDescontoServer::DefinirUtilizaPrecoMarkup(int Departamento) {
  TAplicacao &apl = ctx_.Contexto();
  const int empresa = apl.Empresa(), revenda = apl.Revenda();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsDescontoPecas"));
  QString usa, lista;
  {
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        UTabelaParametro::Abre(c, QStringLiteral("PEC_PARAMETRO"),
                               QStringLiteral("USA_PRECO_MARKUP, DEPTOS_USAM_PRECO_MARCKUP"), empresa, revenda);
    if (!d.IsEmpty()) {
      d.First();
      usa = TextoCampo(d.FieldByName(QStringLiteral("USA_PRECO_MARKUP")));
      lista = TextoCampo(d.FieldByName(QStringLiteral("DEPTOS_USAM_PRECO_MARCKUP")));
    }
  }
  // With no parameter row, usa is empty and the markup price is off.
  bpvUsaPrecoMarkUp = usa == u"S";
  if (!bpvUsaPrecoMarkUp) return;
  const int usuario = apl.Usuario();
  // Returning here leaves the switch on: user 0 and holders of function 566 are not bound by the
  // department list.
  if (usuario == 0 || Permissoes::PossuiFuncao(ctx_.Modulo().SQLConnection, usuario, 566)) return;
  // An empty list restricts nobody. Otherwise the query below must find Departamento both
  // registered at this dealership and in the list, or the switch goes off.
  if (lista.isEmpty()) return;
  // The stored list is a setting; it joins the statement only as a list of literals.
  bpvUsaPrecoMarkUp =
      !PrimeiroValor(c,
                     QStringLiteral("select DEPARTAMENTO from GER_DEPARTAMENTO where EMPRESA = :EMPRESA and "
                                    "REVENDA = :REVENDA and DEPARTAMENTO = :DEPARTAMENTO and DEPARTAMENTO IN ( ") +
                         ZynUtils::ListaLiteraisSQL(lista) + QStringLiteral(" )"),
                     {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"DEPARTAMENTO", Departamento}})
           .isNull();
}

// Returns the number of the promotion that holds the part, with its price in PrecoPromocao, or 0
// with PrecoPromocao left untouched. The promotions in force are kept between calls, so checking
// many parts on one day costs one query for the list plus the item lookups.
int TdmGeralDescontoServer::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double &PrecoPromocao,
                                           const QString &PData) {
  // Dropping the time makes calls on the same day share one list. It also keeps a promotion whose
  // DTA_FIM is 00:00 of that day in force, which a time of 14:30 would exclude.
  const TDateTime data = std::floor(runtime::StrToDateTime(PData));
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsDescontoPecas"));
  // The list depends on company, dealership, department and day, so a change in any one of them
  // forces a reload. A new filter in the query needs its own key here, or a stale list would be
  // used.
  if (!bPvPromocoesCarregadas || PEmpresa != iPvEmpresaPromocaoAnt || PRevenda != iPvRevendaPromocaoAnt ||
      sPbDepartamentoPromocao != sPvDepartamentoPromocaoAnt || data != tLcDataPromocaoAnt) {
    iPvEmpresaPromocaoAnt = PEmpresa;
    iPvRevendaPromocaoAnt = PRevenda;
    sPvDepartamentoPromocaoAnt = sPbDepartamentoPromocao;
    tLcDataPromocaoAnt = data;
    sPvPromocoes.clear();
    // Stays false until the loop below has finished. If the query throws, the next call reloads
    // although the keys already match, instead of trusting an empty or partial list.
    bPvPromocoesCarregadas = false;
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    // DTA_INICIO carries the time of day: a promotion that starts later on the day is in force on
    // it (the parts lookup reads the promotions of its day the same way).
    data::ClientDataSet &d = Abre(c,
                                  QStringLiteral("select PROMOCAO, DEPARTAMENTOS_VALIDADE from PEC_PROMOCAO where "
                                                 "EMPRESA = :EMPRESA and REVENDA = :REVENDA and DTA_INICIO < :SEGUINTE "
                                                 "and DTA_FIM >= :FIM order by PROMOCAO"),
                                  {{"EMPRESA", PEmpresa},
                                   {"REVENDA", PRevenda},
                                   UConsultaValor::ParamDataHora("SEGUINTE", data + 1),
                                   UConsultaValor::ParamDataHora("FIM", data)});
    for (d.First(); !d.Eof(); d.Next()) {
      QString resultado;
      // With no department set, every promotion of the period counts, whatever departments it is
      // limited to.
      if (!sPbDepartamentoPromocao.isEmpty() &&
          ValidaDepartamentoPromocao(TextoCampo(d.FieldByName(QStringLiteral("DEPARTAMENTOS_VALIDADE"))),
                                     sPbDepartamentoPromocao, resultado) != u"S")
        continue;
      sPvPromocoes << TextoCampo(d.FieldByName(QStringLiteral("PROMOCAO")));
    }
    bPvPromocoesCarregadas = true;
  }
  // The list is ordered by promotion number, so when several promotions hold the part the lowest
  // number wins, not the lowest price: with the part in 12 and 15, the price of 12 is returned.
  for (const QString &promocao : sPvPromocoes) {
    // Closes the query on each way out of the iteration, so the next promotion can open it again.
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c,
             QStringLiteral("select PRECO_PROMOCAO from PEC_ITEM_PROMOCAO where EMPRESA = :EMPRESA "
                            "and REVENDA = :REVENDA and PROMOCAO = :PROMOCAO and ITEM_ESTOQUE = "
                            ":ITEM"),
             {{"EMPRESA", PEmpresa}, {"REVENDA", PRevenda}, {"PROMOCAO", promocao.toInt()}, {"ITEM", CodigoInterno}});
    if (d.IsEmpty()) continue;
    d.First();
    // Taken by position, so PRECO_PROMOCAO has to stay the first column of the select.
    PrecoPromocao = NumeroCampo(d.Fields(0));
    return promocao.toInt();
  }
  return 0;
}

QString TdmGeralDescontoServer::ValidaDepartamentoPromocao(const QString &Departamentos, const QString &Departamento,
                                                           QString &Resultado) {
  // The same S or N goes out through both the parameter and the return value; ItemEmPromocao uses
  // the returned one.
  Resultado = ZynUtils::EncontrouCampo(Departamentos, Departamento) ? QStringLiteral("S") : QStringLiteral("N");
  return Resultado;
}

// The server method takes its date as text and parses it back, so the date is converted here with
// the matching runtime function.
int TdmGeralDesconto::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double &PrecoPromocao,
                                     TDateTime PData) {
  return servidor_.ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, PrecoPromocao, runtime::DateTimeToStr(PData));
}

// Without a date, the application's processing date decides which promotions are in force, not the
// computer's clock.
int TdmGeralDesconto::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double &PrecoPromocao) {
  return ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, PrecoPromocao, ctx_.Contexto().DataProcessamento());
}

// For callers that need only the promotion number; the price found is discarded.
int TdmGeralDesconto::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno) {
  double preco = 0;
  return ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, preco);
}
