// The loyalty cost of Ford parts: one part at a time from the tables, or many in a row from a
// cache of the company's parts and discount groups.
#include "common/zynutils/Numeros.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/RecordWalk.h"

namespace {

using udmGeral::Conexao;

// What the cost formula reads of a part, its Ford parameters and its discount group.
struct TValoresFidelidade {
  QString Marca;
  double PrecoAVista = 0, AliquotaIPI = 0, BasePIS = 0, BaseCOFINS = 0;
  // FatAjusteBA and FatAjusteSP are multipliers, while PercFidelidade is a percentage. Left at
  // their zero defaults, as for a dealership without a FOR_PARAMETRO row, the multipliers bring
  // the whole cost to 0.
  double PercFidelidade = 0, FatAjusteBA = 0, FatAjusteSP = 0;
  QString OpcCalcRepos;
  // Zero here means no discount, which is what a part keeps when its discount group has no row.
  double PctDesconto = 0, PctDescMonofasicas = 0;
};

const QString kSqlItens = QStringLiteral(
    "SELECT ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, ALIQUOTA_IPI, BASE_PIS, BASE_COFINS "
    "FROM PEC_ITEM_ESTOQUE WHERE EMPRESA = :EMPRESA");
const QString kSqlForParametro = QStringLiteral(
    "SELECT PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, OPC_CALC_REPOS FROM FOR_PARAMETRO "
    "WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA");
const QString kSqlGrupos =
    QStringLiteral("SELECT GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS FROM PEC_GRUPO_DESCONTO WHERE EMPRESA = :EMPRESA");

// Runs one of the queries above and copies its rows into a dataset in memory. With Indice given,
// that index is made current, which the FindKey lookups by part and by group rely on; an empty
// Indice suits a dataset read only at its first row.
std::unique_ptr<data::ClientDataSet> Carrega(const QString &Nome, const QString &Sql, int Empresa, int Revenda,
                                             const QString &Indice) {
  auto st = udmGeral::Conexao().SQLConnection.Prepare(Sql);
  st->SetParam(QStringLiteral("EMPRESA"), Empresa);
  // Only the query on FOR_PARAMETRO is per dealership; the other two have no such parameter to
  // bind.
  if (Sql.contains(QLatin1String(":REVENDA"))) st->SetParam(QStringLiteral("REVENDA"), Revenda);
  st->Execute();
  auto cds = std::make_unique<data::ClientDataSet>(Nome);
  cds->LoadFromStatement(*st);
  if (!Indice.isEmpty()) {
    cds->AddIndex(QStringLiteral("IDX_CHAVE"), Indice);
    cds->SetIndexName(QStringLiteral("IDX_CHAVE"));
  }
  return cds;
}

double Campo(const data::ClientDataSet &Ds, const char *Nome) {
  return Ds.FieldByName(QString::fromLatin1(Nome)).AsFloat();
}

// The part's own values, from its row in Ds; answers its discount group.
QString LeParte(const data::ClientDataSet &Ds, TValoresFidelidade &V) {
  V.PrecoAVista = Campo(Ds, "PRECO_A_VISTA");
  V.AliquotaIPI = Campo(Ds, "ALIQUOTA_IPI");
  V.BasePIS = Campo(Ds, "BASE_PIS");
  V.BaseCOFINS = Campo(Ds, "BASE_COFINS");
  V.Marca = Ds.FieldByName(QStringLiteral("MARCA")).AsString();
  return Ds.FieldByName(QStringLiteral("GRUPO_DESCONTO")).AsString();
}

void LeForParametro(const data::ClientDataSet &Ds, TValoresFidelidade &V) {
  V.PercFidelidade = Campo(Ds, "PERC_FIDELIDADE");
  V.FatAjusteBA = Campo(Ds, "FAT_AJUSTE_BA");
  V.FatAjusteSP = Campo(Ds, "FAT_AJUSTE_SP");
  V.OpcCalcRepos = Ds.FieldByName(QStringLiteral("OPC_CALC_REPOS")).AsString();
}

// Applies each reduction to what the previous one left, so percentages compound instead of adding
// up. With a price of 100, discount 20, factor 0.9, loyalty 5, batch 10 and IPI 8: 80, 72, 68.4,
// 61.56 and finally 57. Parts of another brand cost 0.
double CustoFidelidade(const TValoresFidelidade &V, double PercLote) {
  if (V.Marca != u"FORD") return 0;
  // The single-phase discount applies only when both the PIS and the COFINS base are zero; one
  // nonzero base is enough for the normal discount.
  const double d = V.BasePIS == 0 && V.BaseCOFINS == 0 ? V.PctDescMonofasicas : V.PctDesconto;
  double c = V.PrecoAVista - V.PrecoAVista * d / 100;
  // Every option other than B, an empty one included, takes the SP factor.
  const double f = V.OpcCalcRepos == u"B" ? V.FatAjusteBA : V.FatAjusteSP;
  // Same as c * f: a factor of 0.9 keeps 90 percent of the value.
  c = c - c * (1 - f);
  c = c - c * V.PercFidelidade / 100;
  c = c - c * PercLote / 100;
  // Reduces to c / (1 + IPI / 100), taking the IPI out of a value that includes it. It divides, so
  // 8 percent turns 108 into 100, not 99.36.
  return c - (c - c / (V.AliquotaIPI / 100 + 1));
}

}  // namespace

// With pGeral the values come from the three cached datasets, otherwise from queries run for this
// part alone. Both ways fill the same structure and end in CustoFidelidade, so a change to one
// source must be made in the other as well. An unknown part costs 0.
double TdmGeralServer::CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote,
                                              bool pGeral) {
  TValoresFidelidade v;
  QString grupo;
  if (pGeral) {
    // The cache belongs to one company and dealership pair. While the pair stays the same this
    // method does not read the tables again, so prices changed meanwhile in the database are not
    // seen here.
    if (PEmpresa != EmpresaA || PRevenda != RevendaA || !cdsPvItemEstoque) {
      // Reset first: a load that fails leaves no cache to be taken for this company later.
      EmpresaA = RevendaA = -1;
      cdsPvItemEstoque.reset();
      cdsPvForParametro.reset();
      cdsPvGrupoDesconto.reset();
      cdsPvItemEstoque = Carrega(QStringLiteral("cdsPvItemEstoque"), kSqlItens, PEmpresa, PRevenda,
                                 QStringLiteral("ITEM_ESTOQUE"));
      cdsPvForParametro = Carrega(QStringLiteral("cdsPvForParametro"), kSqlForParametro, PEmpresa, PRevenda, {});
      cdsPvGrupoDesconto = Carrega(QStringLiteral("cdsPvGrupoDesconto"), kSqlGrupos, PEmpresa, PRevenda,
                                   QStringLiteral("GRUPO_DESCONTO"));
      // The pair is recorded only after all three loads have succeeded; set earlier, it would
      // vouch for a partly filled cache.
      EmpresaA = PEmpresa;
      RevendaA = PRevenda;
    }
    data::ClientDataSet &itens = *cdsPvItemEstoque;
    if (!itens.FindKey({Codigo_Interno})) return 0;
    grupo = LeParte(itens, v);
    // Other brands end at cost 0 whatever the parameters say, so the lookup is spared for them.
    if (v.Marca == u"FORD" && !cdsPvForParametro->IsEmpty()) {
      cdsPvForParametro->First();
      LeForParametro(*cdsPvForParametro, v);
    }
    // The part's own row names the group, so this search has to come after LeParte.
    if (cdsPvGrupoDesconto->FindKey({grupo})) {
      v.PctDesconto = Campo(*cdsPvGrupoDesconto, "PCT_DESCONTO");
      v.PctDescMonofasicas = Campo(*cdsPvGrupoDesconto, "PCT_DESC_MONOFASICAS");
    }
    return CustoFidelidade(v, Perc_Lote);
  }

  data::Connection &c = udmGeral::Conexao().SQLConnection;
  auto item = c.Prepare(QStringLiteral("SELECT GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, ALIQUOTA_IPI, BASE_PIS, BASE_COFINS "
                                       "FROM PEC_ITEM_ESTOQUE WHERE EMPRESA = :EMPRESA AND ITEM_ESTOQUE = :ITEM"));
  item->SetParam(QStringLiteral("EMPRESA"), PEmpresa);
  item->SetParam(QStringLiteral("ITEM"), Codigo_Interno);
  item->Execute();
  data::ClientDataSet parte;
  parte.LoadFromStatement(*item);
  if (parte.IsEmpty()) return 0;
  parte.First();
  grupo = LeParte(parte, v);
  if (v.Marca == u"FORD") {
    const auto ford = Carrega(QString(), kSqlForParametro, PEmpresa, PRevenda, {});
    if (!ford->IsEmpty()) {
      ford->First();
      LeForParametro(*ford, v);
    }
  }
  auto g = c.Prepare(QStringLiteral("SELECT PCT_DESCONTO, PCT_DESC_MONOFASICAS FROM PEC_GRUPO_DESCONTO "
                                    "WHERE EMPRESA = :EMPRESA AND GRUPO_DESCONTO = :GRUPO"));
  g->SetParam(QStringLiteral("EMPRESA"), PEmpresa);
  g->SetParam(QStringLiteral("GRUPO"), grupo);
  g->Execute();
  // A missing group leaves both discounts at zero, and a null percentage is likewise taken as
  // zero.
  if (g->Fetch()) {
    v.PctDesconto = g->IsNull(0) ? 0 : g->GetDouble(0);
    v.PctDescMonofasicas = g->IsNull(1) ? 0 : g->GetDouble(1);
  }
  g->CloseCursor();
  return CustoFidelidade(v, Perc_Lote);
}

// Recomputes the cost columns of every line of the simulation, using the current company and
// dealership.
void TdmGeralServer::CalculaCustoFidelidadeDataset(data::ClientDataSet &pCds) {
  TAplicacao &apl = ContextoAplicacao();
  const int empresa = apl.Empresa(), revenda = apl.Revenda();
  const bool ford = apl.Marca() == u"FORD";
  const bool log = pCds.LogChanges();
  // The computed values are kept out of the dataset's change log; the guard below puts the former
  // setting back even if a line throws.
  pCds.SetLogChanges(false);
  const auto restaura = qScopeGuard([&pCds, log] { pCds.SetLogChanges(log); });
  // Reads the part from the line the dataset is on at the time of the call. Passing true selects
  // the cache, so the five or six costs of a line do not each query the database.
  auto custo = [&](double Lote) {
    return ZynUtils::ArredondaSimples(
        -2, CalculaCustoFidelidade(empresa, revenda, pCds.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger(), Lote,
                                   true));
  };
  // Order matters: position i receives the cost for DESCONTO_(i+1), so DESCONTO_1 feeds
  // CUSTO_MEDIO_CALC and DESCONTO_5 feeds LUCRO. The loop bound of 5 must follow any change in
  // length.
  static const char *const saidas[] = {"CUSTO_MEDIO_CALC", "CUSTO_TOTAL", "PUBLICO", "CUSTO_REPOSICAO", "LUCRO"};
  // The screen may sort or filter the simulation on a column computed here, which moves a line at
  // its post.
  data::ForEachRecord(pCds, [&] {
    pCds.Edit();
    // The unit value is the cost with no batch discount, and is rewritten only when the
    // application's brand is FORD.
    if (ford) pCds.FieldByName(QStringLiteral("VAL_UNITARIO")).SetAsFloat(custo(0));
    for (int i = 0; i < 5; ++i)
      pCds.FieldByName(QString::fromLatin1(saidas[i]))
          .SetAsFloat(custo(pCds.FieldByName(QStringLiteral("DESCONTO_%1").arg(i + 1)).AsFloat()));
    pCds.Post();
  });
}

