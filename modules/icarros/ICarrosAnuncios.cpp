// Market prices (10), the dealers' advertising plans and how much of them is in use (11, 12), and
// the dealership's ads with their pictures (13 to 19). An ad published, removed or moved between
// priorities moves the usage counters of its plan by one; 12 sets them right from iCarros' view.
// Plates, ad texts, vehicle codes and ids go bound: an apostrophe in an ad text is stored.
#include "core/icarros/MensagensCatalogo.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"

#include <QHash>

namespace ICarros {

// ---- plan counters ------------------------------------------------------------------------------

namespace {

// An answer whose status is not 0 ("Código=... Descrição=..."): nothing of it is to be written.
[[noreturn]] void FalhaStatus(const TStatusClass *Status) {
  // A missing Status leaves both parts of the message empty. Both values go in with one arg call,
  // so a "%1" inside the description stays plain text.
  throw runtime::Exception(QStringLiteral("Código=%1 Descrição=%2")
                               .arg(Status ? QString::number(Status->Codigo) : QString(),
                                    Status ? Status->Descricao : QString()));
}

// A counter going down stops at 0: an ad whose plan was recounted (12) without it, or one given
// back by every plan of its vehicle's condition, would leave the plan owing a negative use, room
// for one more ad than it holds.
QString Movimento(const QString &Coluna, int Sentido) {
  // The column name stands in the text several times and arg fills them all. A null counter counts
  // as 0: going down, 3 becomes 2 while 0 and null become 0; going up, null becomes 1.
  if (Sentido < 0)
    return QStringLiteral("%1 = case when coalesce(%1, 0) > 0 then coalesce(%1, 0) - 1 else 0 end").arg(Coluna);
  return QStringLiteral("%1 = coalesce(%1, 0) + 1").arg(Coluna);
}

}  // namespace

// Adds one assignment to the update being built; nothing reaches the database until MoveContadores
// or MoveContadoresDoVeiculo runs it. A number outside 1 to 5 adds nothing, so an ad with priority
// 0 moves no priority counter and no column such as PRIORIDADE6_UTILIZADA gets into the statement.
void TContadoresPlano::Prioridade(int n, int Sentido) {
  if (n < 1 || n > 5) return;
  // The first assignment brings the " set " and later ones a comma, whichever of the two methods
  // comes first. Asking twice for the same priority would name its column twice in one update,
  // which is why callers compare old and new before they add a pair.
  atribuicoes_ += (Vazio() ? QStringLiteral(" set ") : QStringLiteral(" , ")) +
                  Movimento(QStringLiteral("PRIORIDADE%1_UTILIZADA").arg(n), Sentido);
}

void TContadoresPlano::Recurso1(int Sentido) {
  atribuicoes_ += (Vazio() ? QStringLiteral(" set ") : QStringLiteral(" , ")) + QLatin1Char(' ') +
                  Movimento(QStringLiteral("RECURSO1_UTILIZADO"), Sentido);
}

// Usable only after at least one assignment: with none the text would be an update without its set
// part. MoveContadores tests Vazio for that before it asks for the statement.
QString TContadoresPlano::PorPlano() const {
  return QStringLiteral("update ICA_PLANO_REVENDA") + atribuicoes_ +
         QStringLiteral(" where ID_DEALER = :ID_DEALER and   ID_PLANO  = :ID_PLANO");
}

// For an ad whose plan is not known. It moves the counters of every plan the dealer has for the
// vehicle's condition: with plans 7 and 9 both for used vehicles, a used vehicle's ad moves both.
// When the vehicle is not found the inner select is empty and no plan changes. It too needs an
// assignment first.
QString TContadoresPlano::PorCondicaoDoVeiculo() const {
  return QStringLiteral("update ICA_PLANO_REVENDA") + atribuicoes_ +
         QStringLiteral(
             " where ID_DEALER = :ID_DEALER and   NOVO_USADO IN (select NOVO_USADO from "
             "VEI_VEICULO "
             "                      where EMPRESA = :EMPRESA"
             "                      and   VEICULO = :VEICULO"
             "                      and   NOVO_USADO = ICA_PLANO_REVENDA.NOVO_USADO)");
}

// Runs one writing statement on the dataset that these writes share, so it is closed before it
// gets a new text. Valores comes after SetCommandText because it looks up parameters by the names
// in that text; it may be left empty for a statement without parameters.
void TICarrosMetodosClass::Executa(const QString &Comando, const std::function<void(data::Params &)> &Valores) {
  TSQLDataSet &ds = ds_->sdsExecutaDML;
  ds.Close();
  ds.SetCommandText(Comando);
  if (Valores) Valores(ds.Params());
  ds.ExecSQL();
}

// Moves the gathered counters on one plan of the current dealer, in a single update. A plan that
// is not in ICA_PLANO_REVENDA for that dealer matches no row, so the ad simply goes uncounted
// there.
void TICarrosMetodosClass::MoveContadores(const TContadoresPlano &Contadores, int PlanID) {
  if (Contadores.Vazio()) return;
  Executa(Contadores.PorPlano(), [&](data::Params &p) {
    p.ParamByName(QStringLiteral("ID_DEALER")).SetAsInteger(iPvDealerID);
    p.ParamByName(QStringLiteral("ID_PLANO")).SetAsInteger(PlanID);
  });
}

// Recounts from zero instead of moving by one. The plans of the dealer are read first, then Conta
// is handed a function to call with plan, priority and resource for each use it finds, and the
// totals are written at the end. The caller thus walks its own answer type while the counting
// rules stay here.
void TICarrosMetodosClass::RecontaPlanos(
    const TStatusClass *Status, const std::function<void(const std::function<void(qint64, int, bool)> &)> &Conta) {
  // Recounted, an error answer would set every counter of the dealer to 0.
  if (Status && Status->Codigo != 0) FalhaStatus(Status);
  // What one plan has in use. The array starts at 0, so priority 1 is counted in prioridades[0]
  // and priority 5 in prioridades[4].
  struct TUso {
    qint64 plano;
    int prioridades[5] = {};
    int recurso1 = 0;
  };
  // The vector keeps the order of ID_PLANO for the updates and the hash finds a plan's place in
  // it. The hash holds positions, not pointers, because the vector may move its elements while it
  // grows.
  std::vector<TUso> planos;
  QHash<qint64, std::size_t> porPlano;
  TSQLDataSet &ds = ds_->sdsAux1;
  Abre(ds, QStringLiteral("select ID_PLANO from ICA_PLANO_REVENDA where ID_DEALER = :ID_DEALER order by ID_PLANO"),
       {{"ID_DEALER", iPvDealerID}});
  for (data::ClientDataSet &d = ds.Dados(); !d.Eof(); d.Next()) {
    const qint64 plano = d.Fields(0).Value().toLongLong();
    // Must come before the push_back: the size at this moment is the position the plan is about to
    // take, 0 for the first one.
    porPlano.insert(plano, planos.size());
    planos.push_back({plano});
  }
  ds.Close();
  Conta([&](qint64 Plano, int Prioridade, bool Recurso1) {
    // A plan the dealer does not have here (another dealer's, or not downloaded yet) is not
    // counted.
    const auto i = porPlano.constFind(Plano);
    if (i == porPlano.cend()) return;
    TUso &uso = planos[*i];
    // The two counts are independent: a use with priority 2 and the resource adds one to
    // prioridades[1] and one to recurso1, while priority 0 with the resource adds only to
    // recurso1.
    if (Prioridade >= 1 && Prioridade <= 5) ++uso.prioridades[Prioridade - 1];
    if (Recurso1) ++uso.recurso1;
  });
  // Plans without a single use are written as well. Their counters go back to 0, which clears what
  // earlier moves by one had left on them.
  for (const TUso &uso : planos)
    Executa(QStringLiteral("update ICA_PLANO_REVENDA  set PRIORIDADE1_UTILIZADA = :P1 ,   PRIORIDADE2_UTILIZADA = "
                           ":P2 "
                           ",   PRIORIDADE3_UTILIZADA = :P3 ,   PRIORIDADE4_UTILIZADA = :P4 ,   "
                           "PRIORIDADE5_UTILIZADA "
                           "= :P5 ,   RECURSO1_UTILIZADO    = :R1 where ID_DEALER = :ID_DEALER and   ID_PLANO  = "
                           ":ID_PLANO"),
            [&](data::Params &p) {
              // P1 to P5 in the statement match priorities 1 to 5, hence the n - 1 for the array.
              for (int n = 1; n <= 5; ++n)
                p.ParamByName(QStringLiteral("P%1").arg(n)).SetAsInteger(uso.prioridades[n - 1]);
              p.ParamByName(QStringLiteral("R1")).SetAsInteger(uso.recurso1);
              p.ParamByName(QStringLiteral("ID_DEALER")).SetAsInteger(iPvDealerID);
              p.ParamByName(QStringLiteral("ID_PLANO")).SetAsLargeInt(uso.plano);
            });
}

// ---- the local ad rows
// ----------------------------------------------------------------------------

namespace {

// Stores an empty text as null. Clear has to come after the set, since a set after it would put
// the empty text back.
void TextoOuNulo(data::Param &p, const QString &Texto) {
  p.SetAsString(Texto);
  if (Texto.isEmpty()) p.Clear();
}

}  // namespace

// Fills the insert or the update by parameter name. Parameters that both statements have are taken
// with ParamByName; those found in only one, or only when there is a plan, go through FindParam
// and are skipped when absent. A column added to just one of the statements needs the second way.
void TICarrosMetodosClass::GravaAnuncio(const QString &Comando, const TAnuncioLocal &a) {
  // The insert and the in-place update write the same columns; the moment is the creation's or
  // the change's, whichever the statement has.
  Executa(Comando, [&](data::Params &p) {
    p.ParamByName(QStringLiteral("ID")).SetAsString(a.Id);
    p.ParamByName(QStringLiteral("ID_VERSAO")).SetAsInteger(a.Versao);
    p.ParamByName(QStringLiteral("ANO_FABRICACAO")).SetAsInteger(a.AnoProd);
    p.ParamByName(QStringLiteral("ANO_MODELO")).SetAsInteger(a.AnoModelo);
    p.ParamByName(QStringLiteral("PORTAS")).SetAsInteger(a.Portas);
    p.ParamByName(QStringLiteral("ID_COR")).SetAsInteger(a.Cor);
    p.ParamByName(QStringLiteral("KILOMETRAGEM")).SetAsInteger(a.Km);
    p.ParamByName(QStringLiteral("PRECO")).SetAsFloat(a.Preco);
    p.ParamByName(QStringLiteral("PRECO_REVENDA")).SetAsFloat(a.PrecoRevenda);
    p.ParamByName(QStringLiteral("ID_COMBUSTIVEL")).SetAsInteger(a.Combustivel);
    TextoOuNulo(p.ParamByName(QStringLiteral("PLACA")), a.Placa);
    TextoOuNulo(p.ParamByName(QStringLiteral("DESCRICAO")), a.Texto);
    TextoOuNulo(p.ParamByName(QStringLiteral("VEICULO")), a.Veiculo);
    for (const char *momento : {"DTA_CRIACAO", "DTA_ALTERACAO"})
      if (data::Param *m = p.FindParam(QLatin1StringView(momento))) m->SetAsDateTime(Agora());
    // Company and dealership come from the object's current state, not from the ad passed in.
    p.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    p.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    p.ParamByName(QStringLiteral("PRIORIDADE")).SetAsInteger(a.Prioridade);
    // RecontaAlteracao and RetiraAnuncio compare with exactly this "S" to know whether the ad
    // holds the resource, so the letter must stay the same in the three places.
    p.ParamByName(QStringLiteral("RECURSO1")).SetAsString(a.Recurso1 ? QStringLiteral("S") : QStringLiteral("N"));
    // Only the insert has TIPO, so a later update leaves the kind given at creation.
    if (data::Param *tipo = p.FindParam(QStringLiteral("TIPO"))) tipo->SetAsString(a.Tipo);
    // Null means that the plan is not known, and it decides later whether the counters are
    // released by plan or by the vehicle's condition. The clearing matters to the insert alone, as
    // the update names ID_PLANO only when there is a plan.
    if (data::Param *plano = p.FindParam(QStringLiteral("ID_PLANO"))) {
      plano->SetAsInteger(a.Plano.value_or(0));
      if (!a.Plano) plano->Clear();
    }
  });
}

// Stores the row and leaves the counters alone. Whoever calls it must have them moved:
// PublicaAnuncio does so for a new ad, RecontaAlteracao for an ad that came back under another id.
void TICarrosMetodosClass::InsereAnuncio(const TAnuncioLocal &a) {
  GravaAnuncio(QStringLiteral("insert into ICA_ANUNCIO (ID, ID_VERSAO, ANO_FABRICACAO, ANO_MODELO, PORTAS, ID_COR, "
                              "KILOMETRAGEM, PRECO, PRECO_REVENDA, ID_COMBUSTIVEL, PLACA, DESCRICAO, DTA_CRIACAO, "
                              "EMPRESA, REVENDA, VEICULO, PRIORIDADE, RECURSO1, TIPO, ID_PLANO) values (:ID, "
                              ":ID_VERSAO, :ANO_FABRICACAO, :ANO_MODELO, :PORTAS, :ID_COR, :KILOMETRAGEM, :PRECO, "
                              ":PRECO_REVENDA, :ID_COMBUSTIVEL, :PLACA, :DESCRICAO, :DTA_CRIACAO, :EMPRESA, :REVENDA, "
                              ":VEICULO, :PRIORIDADE, :RECURSO1, :TIPO, :ID_PLANO)"),
               a);
}

// Stores a new ad and counts it in its plan. An ad of priority 2 with the resource raises
// PRIORIDADE2_UTILIZADA and RECURSO1_UTILIZADO by one in the same update. The row is inserted
// first, so an insert that raises leaves the counters as they were.
void TICarrosMetodosClass::PublicaAnuncio(const TAnuncioLocal &a, int PlanID) {
  TAnuncioLocal noPlano = a;
  // The plan is kept on the row so that a later change or removal can release exactly this plan.
  noPlano.Plano = PlanID;
  InsereAnuncio(noPlano);
  TContadoresPlano contadores;
  contadores.Prioridade(a.Prioridade, +1);
  if (a.Recurso1) contadores.Recurso1(+1);
  MoveContadores(contadores, PlanID);
}

// Rewrites the row in place, found by an id that must not have changed. Without a plan in the ad
// the stored ID_PLANO is left as it is instead of becoming null. The old priority and resource are
// overwritten here, so RecontaAlteracao has to read them before this runs.
void TICarrosMetodosClass::AtualizaAnuncio(const TAnuncioLocal &a) {
  GravaAnuncio(QStringLiteral("update ICA_ANUNCIO set ID_VERSAO = :ID_VERSAO ,   ANO_FABRICACAO = :ANO_FABRICACAO ,   "
                              "ANO_MODELO = :ANO_MODELO ,   PORTAS = :PORTAS ,   ID_COR = :ID_COR ,   KILOMETRAGEM = "
                              ":KILOMETRAGEM ,   PRECO = :PRECO ,   PRECO_REVENDA = :PRECO_REVENDA ,   ID_COMBUSTIVEL "
                              "= :ID_COMBUSTIVEL ,   PLACA = :PLACA ,   DESCRICAO = :DESCRICAO ,   DTA_ALTERACAO  = "
                              ":DTA_ALTERACAO ,   EMPRESA = :EMPRESA ,   REVENDA = :REVENDA ,   VEICULO = :VEICULO ,   "
                              "PRIORIDADE = :PRIORIDADE ,   RECURSO1 = :RECURSO1") +
                   (a.Plano ? QStringLiteral(" ,   ID_PLANO = :ID_PLANO") : QString()) +
                   QStringLiteral(" where ID = :ID"),
               a);
}

// Moves the counters from what the stored ad holds to what the change gives it. It must run while
// the old row still stands. With no plan given and none stored it goes by the vehicle's condition;
// with two different plans it releases one and counts in the other; on the same plan it moves only
// what differs.
void TICarrosMetodosClass::RecontaAlteracao(const QString &IdAntigo, std::optional<int> Plano, int Prioridade,
                                            bool Recurso1) {
  // The ad as stored before the change, under the id it had: when iCarros gives it a new id
  // the old priority is still the one to release.
  TSQLDataSet &ds = ds_->sdsAux1;
  Abre(ds, QStringLiteral("select PRIORIDADE, RECURSO1, ID_PLANO, EMPRESA, VEICULO from ICA_ANUNCIO where ID = :ID"),
       {{"ID", IdAntigo}});
  // The fields are copied out before the dataset is closed. With no row the old priority is 0,
  // which Prioridade ignores, and the old resource is false: given a plan, the ad is then counted
  // in full and nothing is released.
  const bool existe = !ds.Dados().IsEmpty();
  const int prioridadeAntiga = existe ? ds.Dados().FieldByName(QStringLiteral("PRIORIDADE")).AsInteger() : 0;
  // Only a stored "S" took resource 1 of the plan; a missing row or mark gives none back.
  const bool recursoAntigo = existe && ds.Dados().FieldByName(QStringLiteral("RECURSO1")).AsString() == u"S";
  const bool temPlano = existe && !ds.Dados().FieldByName(QStringLiteral("ID_PLANO")).IsNull();
  const int planoGuardado = temPlano ? ds.Dados().FieldByName(QStringLiteral("ID_PLANO")).AsInteger() : 0;
  const int empresa = existe ? ds.Dados().FieldByName(QStringLiteral("EMPRESA")).AsInteger() : 0;
  const QString veiculo = existe ? ds.Dados().FieldByName(QStringLiteral("VEICULO")).AsString() : QString();
  ds.Close();
  if (!Plano && !temPlano) {
    // A row kept without its plan (stored before the plan was kept on it) is released by its
    // removal from the plans of its vehicle's condition, by the priority and resource the row
    // holds then. The change rewrites them, so the counters follow them there: left alone, the
    // removal gave back the new priority, which was never counted, and the old one stayed counted.
    if (!existe) return;
    TContadoresPlano contadores;
    // Equal priorities are left out altogether: plus one and minus one would otherwise assign the
    // same column twice in a single update.
    if (prioridadeAntiga != Prioridade) {
      contadores.Prioridade(Prioridade, +1);
      contadores.Prioridade(prioridadeAntiga, -1);
    }
    // At most one step: true to false gives the resource back, false to true takes it, and no
    // change adds nothing.
    if (recursoAntigo != Recurso1) contadores.Recurso1(Recurso1 ? +1 : -1);
    MoveContadoresDoVeiculo(contadores, empresa, veiculo);
    return;
  }
  const int PlanID = Plano ? *Plano : planoGuardado;
  // A row without a stored plan is treated as already counted in the plan now given, so only the
  // difference moves. Stored with priority 2 and changed to plan 9 with priority 3, plan 9 gets
  // one more of priority 3 and one less of priority 2.
  const int planoAntigo = temPlano ? planoGuardado : PlanID;
  if (planoAntigo != PlanID) {
    // Moved to another plan: the old plan gives back what the ad held there, the new one
    // counts it.
    TContadoresPlano sai, entra;
    // Two updates, since two plan rows change. An ad leaving plan 7 with priority 2 and the
    // resource, for plan 9 with priority 3 and no resource, takes one off both counters of plan 7
    // and adds one to priority 3 of plan 9. Equal priorities still have to move here.
    sai.Prioridade(prioridadeAntiga, -1);
    if (recursoAntigo) sai.Recurso1(-1);
    entra.Prioridade(Prioridade, +1);
    if (Recurso1) entra.Recurso1(+1);
    MoveContadores(sai, planoAntigo);
    MoveContadores(entra, PlanID);
  } else {
    TContadoresPlano contadores;
    // Same plan: going from priority 2 to 3 is one update that raises the third counter and lowers
    // the second. When neither priority nor resource changed the set stays empty and
    // MoveContadores sends nothing.
    if (prioridadeAntiga != Prioridade) {
      contadores.Prioridade(Prioridade, +1);
      contadores.Prioridade(prioridadeAntiga, -1);
    }
    if (recursoAntigo != Recurso1) contadores.Recurso1(Recurso1 ? +1 : -1);
    MoveContadores(contadores, PlanID);
  }
}

// Deletes the pictures before the ad they refer to, so none is left pointing at a row that is
// gone. The counters are not touched: the row holds what has to be released, so that must be read
// before this call.
void TICarrosMetodosClass::ExcluiAnuncio(const QString &Id) {
  const auto porId = [&](data::Params &p) { p.ParamByName(QStringLiteral("ID")).SetAsString(Id); };
  Executa(QStringLiteral("delete from ICA_ANUNCIO_FOTO where ID_ANUNCIO = :ID"), porId);
  Executa(QStringLiteral("delete from ICA_ANUNCIO where ID = :ID"), porId);
}

// Both ids go into the condition, so a picture is removed only when it belongs to the ad named. No
// plan counter depends on pictures.
void TICarrosMetodosClass::ExcluiFoto(const QString &Anuncio, const QString &Foto) {
  Executa(QStringLiteral("delete from ICA_ANUNCIO_FOTO where ID_ANUNCIO = :ID_ANUNCIO and   "
                         "ID_FOTO    = :ID_FOTO"),
          [&](data::Params &p) {
            p.ParamByName(QStringLiteral("ID_ANUNCIO")).SetAsString(Anuncio);
            p.ParamByName(QStringLiteral("ID_FOTO")).SetAsString(Foto);
          });
}

// Takes an ad out locally: reads what it holds, gives that back to the plan, then deletes it.
// Reading has to come first because the deletion removes the only record of its priority, resource
// and plan.
void TICarrosMetodosClass::RetiraAnuncio(const QString &Id) {
  TSQLDataSet &ds = ds_->sdsAux1;
  Abre(ds, QStringLiteral("select PRIORIDADE, RECURSO1, EMPRESA, VEICULO, ID_PLANO from ICA_ANUNCIO where ID = :ID"),
       {{"ID", Id}});
  TContadoresPlano contadores;
  int empresa = 0;
  QString veiculo;
  std::optional<int> plano;
  // With no row nothing is gathered, so the counter call below returns without a statement.
  // ExcluiAnuncio still runs and clears picture rows kept under that id.
  if (!ds.Dados().IsEmpty()) {
    const data::ClientDataSet &d = ds.Dados();
    contadores.Prioridade(d.FieldByName(QStringLiteral("PRIORIDADE")).AsInteger(), -1);
    if (d.FieldByName(QStringLiteral("RECURSO1")).AsString() == u"S") contadores.Recurso1(-1);
    empresa = d.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
    veiculo = d.FieldByName(QStringLiteral("VEICULO")).AsString();
    const data::Field &p = d.FieldByName(QStringLiteral("ID_PLANO"));
    // Kept optional so that an unknown plan is not mistaken for a plan numbered 0.
    if (!p.IsNull()) plano = p.AsInteger();
  }
  ds.Close();
  if (plano)
    MoveContadores(contadores, *plano);
  else
    MoveContadoresDoVeiculo(contadores, empresa, veiculo);
  ExcluiAnuncio(Id);
}

// The counterpart of MoveContadores for ads without a plan. Empresa here is the parameter, the
// company stored on the ad, and hides the name that GravaAnuncio uses for the current company.
void TICarrosMetodosClass::MoveContadoresDoVeiculo(const TContadoresPlano &Contadores, int Empresa,
                                                   const QString &Veiculo) {
  if (Contadores.Vazio()) return;
  Executa(Contadores.PorCondicaoDoVeiculo(), [&](data::Params &p) {
    p.ParamByName(QStringLiteral("ID_DEALER")).SetAsInteger(iPvDealerID);
    p.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    // An ad stored without a vehicle code, or with one that is no vehicle number, belongs to no
    // vehicle: it goes on and no plan moves.
    bool numero = false;
    // Spaces around the code are allowed: " 123 " gives 123. An empty or non-numeric code gives 0
    // with numero false, and the parameter is then cleared, because a comparison with null matches
    // no vehicle while 0 could match one.
    const qint64 codigo = Veiculo.trimmed().toLongLong(&numero);
    data::Param &v = p.ParamByName(QStringLiteral("VEICULO"));
    v.SetAsLargeInt(codigo);
    if (!numero) v.Clear();
  });
}

// ---- prices and plans
// -----------------------------------------------------------------------------

void TICarrosMetodosClass::ICarrosServico10(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pAno,
                                            int pKm, double pVersaoID, double &pPrecoFipe, double &pPrecoFipeBrasil,
                                            double &pPrecoMaximoBrasil, double &pPrecoMinimoBrasil,
                                            double &pPrecoMedioBrasil, double &pPrecoFipeUF, double &pPrecoMaximoUF,
                                            double &pPrecoMinimoUF, double &pPrecoMedioUF) {
  // The pattern the services here share: TrocaICarros gets one function that fills the request and
  // another that reads the answer from sPvRetorno. The outputs are assigned only after the status
  // test, so on an error answer they keep the values the caller had in them.
  TrocaICarros<TEnvioServico10Class>(
      QStringLiteral("Obtém Preços de um determinado modelo/ano/km"), 10, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico10Class &req) {
        req.Ano = pAno;
        req.Km = pKm;
        req.UF = sPvUF;
        req.VersaoID = pVersaoID;
      },
      [&] {
        TRetornoServico10Class resp;
        resp.AssignFromJSON(sPvRetorno);
        // An error answer has no prices either: read as zeros it would pass for iCarros' quotation.
        if (resp.Status && resp.Status->Codigo != 0) FalhaStatus(resp.Status.get());
        // No prices, or a quotation block missing: zeros.
        const TPrecosClass *precos = resp.Precos.get();
        // The blocks are tested one by one, so a missing one empties only its own outputs. With a
        // precoFipe of 50000 and no cotacaoUF, pPrecoFipe is 50000 and the four UF prices are 0.
        const TCotacaoBrasilClass *brasil = precos ? precos->cotacaoBrasil.get() : nullptr;
        const TCotacaoUFClass *uf = precos ? precos->cotacaoUF.get() : nullptr;
        pPrecoFipe = precos ? precos->precoFipe : 0;
        pPrecoFipeBrasil = brasil ? brasil->precoFipe : 0;
        pPrecoMaximoBrasil = brasil ? brasil->precoMaximo : 0;
        pPrecoMinimoBrasil = brasil ? brasil->precoMinimo : 0;
        pPrecoMedioBrasil = brasil ? brasil->precoMedio : 0;
        pPrecoFipeUF = uf ? uf->precoFipe : 0;
        pPrecoMaximoUF = uf ? uf->precoMaximo : 0;
        pPrecoMinimoUF = uf ? uf->precoMinimo : 0;
        pPrecoMedioUF = uf ? uf->precoMedio : 0;
      });
}

// Stores the plans of the dealers in the answer, not just the current one: the dealer id is taken
// from the plan itself. Plans the answer no longer brings stay in the table, as nothing is deleted
// here.
void TICarrosMetodosClass::ICarrosServico11(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  TrocaICarros<TEnvioServico11Class>(
      QStringLiteral("Obtém Dealers"), 11, pSQLConnection, pEmpresa, pRevenda, [](TEnvioServico11Class &) {},
      [&] {
        TRetornoServico11Class resp;
        resp.AssignFromJSON(sPvRetorno);
        // An answer without a status is refused like an error status, before anything is written.
        if (!resp.Status || resp.Status->Codigo != 0) FalhaStatus(resp.Status.get());
        // The pairs the table held when the pass began, looked up by key instead of scanned.
        QSet<QPair<qint64, qint64>> existentes;
        TSQLDataSet &ds = ds_->sdsAux1;
        Abre(ds, QStringLiteral("select ID_DEALER, ID_PLANO from ICA_PLANO_REVENDA"));
        for (data::ClientDataSet &d = ds.Dados(); !d.Eof(); d.Next())
          existentes.insert({d.Fields(0).Value().toLongLong(), d.Fields(1).Value().toLongLong()});
        ds.Close();
        for (const auto &dealer : resp.Dealers)
          if (dealer)
            for (const auto &plano : dealer->dealerPublishPlans)
              if (plano) GravaPlano(*plano, existentes.contains({plano->dealerId, plano->id}));
      });
}

// Existe picks update or insert; both use the same parameter names, so one filling serves the two.
// Neither names the usage columns: an update keeps the counts of a known plan, and service 12
// recounts them.
void TICarrosMetodosClass::GravaPlano(const TDealerPublishPlansClass &pl, bool Existe) {
  Executa(
      Existe ? QStringLiteral("update ICA_PLANO_REVENDA  set ID_PROVEDOR = :ID_PROVEDOR ,   NOVO_USADO  = "
                              ":NOVO_USADO ,   PRIORIDADE1 = :PRIORIDADE1 ,   PRIORIDADE2 = :PRIORIDADE2 ,   "
                              "PRIORIDADE3 = :PRIORIDADE3 ,   PRIORIDADE4 = :PRIORIDADE4 ,   PRIORIDADE5 = "
                              ":PRIORIDADE5 ,   RECURSO1    = :RECURSO1 ,   RECURSO2    = :RECURSO2 ,   "
                              "RECURSO3    = :RECURSO3 where ID_DEALER = :ID_DEALER and   ID_PLANO  = :ID_PLANO")
             : QStringLiteral("insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, ID_PROVEDOR, NOVO_USADO, "
                              "PRIORIDADE1, PRIORIDADE2, PRIORIDADE3, PRIORIDADE4, PRIORIDADE5, RECURSO1, "
                              "RECURSO2, RECURSO3) values (:ID_DEALER, :ID_PLANO, :ID_PROVEDOR, :NOVO_USADO, "
                              ":PRIORIDADE1, :PRIORIDADE2, :PRIORIDADE3, :PRIORIDADE4, :PRIORIDADE5, "
                              ":RECURSO1, :RECURSO2, :RECURSO3)"),
      [&](data::Params &p) {
        p.ParamByName(QStringLiteral("ID_DEALER")).SetAsInteger(pl.dealerId);
        p.ParamByName(QStringLiteral("ID_PLANO")).SetAsInteger(pl.id);
        p.ParamByName(QStringLiteral("ID_PROVEDOR")).SetAsInteger(pl.publishProviderId);
        // These letters are what PorCondicaoDoVeiculo compares with NOVO_USADO of VEI_VEICULO, so
        // they must stay the codes the vehicle table uses.
        p.ParamByName(QStringLiteral("NOVO_USADO")).SetAsString(pl.zeroKm ? QStringLiteral("N") : QStringLiteral("U"));
        // What the plan allows for each priority, in order, so that priority1Qty lands in
        // PRIORIDADE1. What is in use is kept apart, in the columns ending in _UTILIZADA.
        const qint32 quantidades[] = {pl.priority1Qty, pl.priority2Qty, pl.priority3Qty, pl.priority4Qty,
                                      pl.priority5Qty};
        for (int n = 1; n <= 5; ++n)
          p.ParamByName(QStringLiteral("PRIORIDADE%1").arg(n)).SetAsInteger(quantidades[n - 1]);
        p.ParamByName(QStringLiteral("RECURSO1")).SetAsInteger(pl.feature1Qty);
        p.ParamByName(QStringLiteral("RECURSO2")).SetAsInteger(pl.feature2Qty);
        p.ParamByName(QStringLiteral("RECURSO3")).SetAsInteger(pl.feature3Qty);
      });
}

// Replaces the dealer's usage counters with what iCarros reports. It goes by publications and not
// by ads, so an ad published in two plans counts in both. The rows of ICA_ANUNCIO are neither read
// nor changed.
void TICarrosMetodosClass::ICarrosServico12(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  TrocaICarros<TEnvioServico12Class>(
      QStringLiteral("Obtém Anúncios"), 12, pSQLConnection, pEmpresa, pRevenda, [](TEnvioServico12Class &) {},
      [&] {
        TRetornoServico12Class resp;
        resp.AssignFromJSON(sPvRetorno);
        RecontaPlanos(resp.Status.get(), [&](const std::function<void(qint64, int, bool)> &Uso) {
          for (const auto &anuncio : resp.Anuncios)
            if (anuncio)
              for (const auto &pub : anuncio->Publishes)
                if (pub) {
                  // Only a priority equal to a whole number from 1 to 5 counts.
                  const double n = pub->priority;
                  // A priority of 2.0 is passed as 2; 2.5, 0 and 6 are passed as 0, which counts
                  // no priority but still lets feature1 count. The range is tested before the
                  // conversion because turning a double that does not fit into an int is undefined
                  // in C++.
                  Uso(pub->planId, n >= 1 && n <= 5 && n == std::floor(n) ? int(n) : 0, pub->feature1);
                }
        });
      });
}

// ---- ads
// ------------------------------------------------------------------------------------------

std::vector<qint32> TICarrosMetodosClass::ListaOpcionais(const QString &pOpcionais) {
  // Turns "12, 7" into 12 and 7, in the order given. An empty text is an empty list, but an empty
  // part is an error: "12,,7" raises, and so does a comma at the end.
  std::vector<qint32> ids;
  if (pOpcionais.isEmpty()) return ids;
  const int pedacos = ContaTrechos(QStringLiteral(","), pOpcionais) + 1;
  const QStringList partes = pOpcionais.split(u',');
  for (int i = 0; i < pedacos; ++i) {
    // value gives an empty text for a position past the end, so a piece count larger than the
    // split would end in the exception below and not in a read outside the list.
    const QString parte = partes.value(i);
    bool ok = false;
    const qint32 id = parte.trimmed().toInt(&ok);
    if (!ok || parte.trimmed().isEmpty())
      throw runtime::Exception(QStringLiteral("'%1' is not a valid integer value").arg(parte));
    ids.push_back(id);
  }
  return ids;
}

namespace {

// A service's ad id: raises when it is not an integer (the ad then exists at iCarros only).
qint64 IdDoAnuncio(const QString &Retorno) {
  bool ok = false;
  const qint64 id = Retorno.trimmed().toLongLong(&ok);
  if (!ok) throw runtime::Exception(QStringLiteral("'%1' is not a valid integer value").arg(Retorno));
  return id;
}

// Builds the ad that services 13 and 16 send, with a single publication holding plan, priority and
// resource. The id is not set here; service 16 adds it. Many neighbouring parameters are plain
// ints, so two swapped arguments would still compile: model year comes before production year.
std::unique_ptr<TAnuncioClass> AnuncioDoPedido(int DealerID, int pCor, int pPorta, int pCombustivel, int pKm,
                                               int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade,
                                               double pPreco, double pPrecoRevenda, const QString &pPlaca,
                                               const QString &pTexto, const QString &pOpcionais, bool pRecurso1) {
  auto a = std::make_unique<TAnuncioClass>();
  a->dealerId = DealerID;
  a->colorId = pCor;
  a->doors = pPorta;
  a->fuelId = pCombustivel;
  a->km = pKm;
  a->modelYear = PAnoModelo;
  a->productionYear = pAnoProd;
  a->trimId = pVersao;
  a->plate = pPlaca;
  a->price = pPreco;
  a->priceResale = pPrecoRevenda;
  a->text = pTexto;
  // Raises on a bad list, and that happens while the request is still being filled.
  a->equipmentsIds = TICarrosMetodosClass::ListaOpcionais(pOpcionais);
  auto pub = std::make_unique<TPublishesClass>();
  pub->planId = pPlanID;
  pub->priority = pPrioridade;
  pub->feature1 = pRecurso1;
  a->publishes.push_back(std::move(pub));
  return a;
}

}  // namespace

// Publishes an ad and returns the text iCarros answered. The local row and the counters follow
// only once an id has come back, so a refused ad leaves no trace here.
QString TICarrosMetodosClass::ICarrosServico13(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm,
                                               int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade,
                                               double pPreco, double pPrecoRevenda, const QString &pPlaca,
                                               const QString &pTexto, const QString &pOpcionais, bool pRecurso1) {
  QString resultado;
  TrocaICarros<TEnvioServico13Class>(
      QStringLiteral("Envia Anúncio"), 13, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico13Class &req) {
        req.Anuncio =
            AnuncioDoPedido(iPvDealerID, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pPlanID,
                            pPrioridade, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pRecurso1);
      },
      [&] {
        TRetornoServico13Class resp;
        resp.AssignFromJSON(sPvRetorno);
        resultado = resp.Retorno;
        // An empty text or "0" means no ad id: the caller gets it back as it is and nothing is
        // stored.
        if (resultado.isEmpty() || resultado == u"0") return;
        // The values go in by position: here production year comes before model year, the reverse
        // of the parameter order above. The id is read as a number and written out again, so the
        // row holds plain digits.
        PublicaAnuncio({QString::number(IdDoAnuncio(resultado)), pVersao, pAnoProd, PAnoModelo, pPorta, pCor, pKm,
                        pCombustivel, pPrioridade, pPreco, pPrecoRevenda, pPlaca, pTexto, pVeiculo,
                        QStringLiteral("ICA"), pRecurso1},
                       pPlanID);
      });
  return resultado;
}

// Removes the ad at iCarros first and here afterwards. Only the exact answer "true" leads to the
// local removal; with another text the row, its pictures and the counters stay, and the caller
// sees the text in the result.
QString TICarrosMetodosClass::ICarrosServico14(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               int pAnuncioID) {
  QString resultado;
  TrocaICarros<TEnvioServico14Class>(
      QStringLiteral("Exclui Anúncio"), 14, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico14Class &req) { req.AnuncioID = pAnuncioID; },
      [&] {
        TRetornoServico14Class resp;
        resp.AssignFromJSON(sPvRetorno);
        resultado = resp.Retorno;
        if (resultado == u"true") RetiraAnuncio(QString::number(pAnuncioID));
      });
  return resultado;
}

void TICarrosMetodosClass::ICarrosServico15(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                            int pAnuncioID) {
  // The answer is read into a temporary object that is dropped at once: nothing from it is
  // returned or stored by this method.
  TrocaICarros<TEnvioServico15Class>(
      QStringLiteral("Informações Anúncio"), 15, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico15Class &req) { req.AnuncioID = pAnuncioID; },
      [&] { TRetornoServico15Class().AssignFromJSON(sPvRetorno); });
}

// Sends the changed ad and then brings the local row and the counters into line with the id that
// comes back, which may be the old one or a new one. An empty answer or "0" changes nothing here.
QString TICarrosMetodosClass::ICarrosServico16(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm,
                                               int PAnoModelo, int pAnoProd, int pVersao, int pAnuncio, int pPlanID,
                                               int pPrioridade, double pPreco, double pPrecoRevenda,
                                               const QString &pPlaca, const QString &pTexto, const QString &pOpcionais,
                                               bool pRecurso1) {
  QString resultado;
  TrocaICarros<TEnvioServico16Class>(
      QStringLiteral("Atualiza Anúncio"), 16, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico16Class &req) {
        req.Anuncio =
            AnuncioDoPedido(iPvDealerID, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pPlanID,
                            pPrioridade, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pRecurso1);
        req.Anuncio->id = pAnuncio;
      },
      [&] {
        TRetornoServico16Class resp;
        resp.AssignFromJSON(sPvRetorno);
        resultado = resp.Retorno;
        if (resultado.isEmpty() || resultado == u"0") return;
        const QString novoId = QString::number(IdDoAnuncio(resultado));
        const QString antigoId = QString::number(pAnuncio);
        // Has to stay ahead of the update and the deletion below, as both destroy the old
        // priority, resource and plan it reads. It goes by the old id, the one the row still has.
        RecontaAlteracao(antigoId, pPlanID, pPrioridade, pRecurso1);
        TAnuncioLocal local{novoId,        pVersao, pAnoProd,     PAnoModelo,  pPorta,
                            pCor,          pKm,     pCombustivel, pPrioridade, pPreco,
                            pPrecoRevenda, pPlaca,  pTexto,       pVeiculo,    QStringLiteral("ICA"),
                            pRecurso1};
        local.Plano = pPlanID;
        // The same id keeps the row, and with it the pictures, the creation moment and the kind.
        if (resultado == antigoId) {
          AtualizaAnuncio(local);
        } else {
          // Under a new id the old row goes with its pictures, and the ad is inserted with a new
          // creation moment. This uses InsereAnuncio and not PublicaAnuncio because
          // RecontaAlteracao has already moved the counters; publishing would count the ad twice.
          ExcluiAnuncio(antigoId);
          InsereAnuncio(local);
        }
      });
  return resultado;
}

// Sends one picture with its type, the content passed on just as the caller gave it. No row is
// written to ICA_ANUNCIO_FOTO here, so a caller that wants the picture kept locally has to store
// it with the number returned.
int TICarrosMetodosClass::ICarrosServico17(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID,
                                           const QString &pFoto, const QString &pTipoFoto) {
  // Replaced only when an answer is read.
  int resultado = -1;
  TrocaICarros<TEnvioServico17Class>(
      QStringLiteral("Envia Imagem Anúncio"), 17, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico17Class &req) {
        req.AnuncioID = pAnuncioID;
        req.Imagem = std::make_unique<TImagemClass>();
        req.Imagem->conteudo = pFoto;
        req.Imagem->mimetype = pTipoFoto;
      },
      [&] {
        TRetornoServico17Class resp;
        resp.AssignFromJSON(sPvRetorno);
        resultado = resp.Retorno;
      });
  return resultado;
}

// As with the removal of an ad, the local picture row goes only after the exact answer "true";
// otherwise it stays and the text is returned for the caller to judge.
QString TICarrosMetodosClass::ICarrosServico18(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               int pAnuncioID, int pImagemID) {
  QString resultado;
  TrocaICarros<TEnvioServico18Class>(
      QStringLiteral("Exclui Imagem de Anúncio"), 18, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico18Class &req) {
        req.AnuncioID = pAnuncioID;
        req.ImagemID = pImagemID;
      },
      [&] {
        TRetornoServico18Class resp;
        resp.AssignFromJSON(sPvRetorno);
        resultado = resp.Retorno;
        if (resultado == u"true") ExcluiFoto(QString::number(pAnuncioID), QString::number(pImagemID));
      });
  return resultado;
}

// Passes the order text on unchecked and returns the answer's text. The order is not recorded in
// the local tables by this method.
QString TICarrosMetodosClass::ICarrosServico19(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pOrdem, int pAnuncioID) {
  QString resultado;
  TrocaICarros<TEnvioServico19Class>(
      QStringLiteral("Ordena Imagens"), 19, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico19Class &req) {
        req.AnuncioID = pAnuncioID;
        req.Ordem = pOrdem;
      },
      [&] {
        TRetornoServico19Class resp;
        resp.AssignFromJSON(sPvRetorno);
        resultado = resp.Retorno;
      });
  return resultado;
}

}  // namespace ICarros
