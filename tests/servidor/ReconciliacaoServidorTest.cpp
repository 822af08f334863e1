// The data layer's reconcile actions other than skip and abort, on records that another desktop
// changed or removed through the same server: what each leaves in the database and in the
// dataset of the desktop that lost, and what its next write does.
#include <gtest/gtest.h>

#include "tests/servidor/InstalacaoServidor.h"

namespace {

using data::ReconcileAction;
using testsupport::ClienteServidor;

// A answers its conflict with Acao; B wrote VALOR 20 over the 10 that A read, A wanted 30.
TEST(ReconciliacaoServidor, AcoesNumConflitoDeAlteracao) {
  struct Caso {
    const char *nome;
    ReconcileAction acao;
    int valorEmA;       // VALOR of record 1 in A's dataset afterwards
    int pendentes;      // A's change log afterwards
    bool proximaGrava;  // A's next change of record 1 (to 50) reaches the database
  };
  const Caso casos[] = {
      {"Unir", ReconcileAction::Merge, 30, 0, false},        // A's value kept as read, not written
      {"Cancelar", ReconcileAction::Cancel, 10, 0, false},   // back to what A had read
      {"Reler", ReconcileAction::Refresh, 20, 0, true},      // what the database holds now
      {"Corrigir", ReconcileAction::Correct, 40, 1, false},  // the handler's value, still pending
  };
  testsupport::InstalacaoServidor inst;
  for (const Caso &caso : casos) {
    SCOPED_TRACE(caso.nome);
    auto c = inst.Conecta();
    c->ExecuteDirect(QStringLiteral("delete from MOV_TESTE"));
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 1, 1, 'Pneu', 10)"));
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (2, 1, 1, 'Óleo', 5)"));
    ClienteServidor a(inst.Conecta(), data::UpdateMode::WhereAll), b(inst.Conecta(), data::UpdateMode::WhereAll);
    b.Altera(1, 20);
    ASSERT_EQ(b.cds.ApplyUpdates(-1), 0);

    int vezes = 0;
    a.cds.OnReconcileError = [&](data::ClientDataSet &, data::ReconcileError &e, data::UpdateKind kind,
                                 ReconcileAction &acao) {
      ++vezes;
      EXPECT_EQ(kind, data::UpdateKind::Modify);
      const data::ReconcileFieldValue *v = e.Find(QStringLiteral("VALOR"));
      EXPECT_EQ(v->oldValue.toInt(), 10);
      EXPECT_EQ(v->newValue.toInt(), 30);
      EXPECT_EQ(v->curValue.toInt(), 20);
      if (caso.acao == ReconcileAction::Correct) e.SetNewValue(QStringLiteral("VALOR"), 40);
      acao = caso.acao;
    };
    a.Altera(1, 30);
    a.Altera(2, 6);  // no conflict: written whatever A answers for record 1
    EXPECT_EQ(a.cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(vezes, 1);
    EXPECT_EQ(inst.Valor(1), 20);
    EXPECT_EQ(inst.Valor(2), 6);
    EXPECT_EQ(a.ValorNoCds(1), caso.valorEmA);
    EXPECT_EQ(a.ValorNoCds(2), 6);
    EXPECT_EQ(a.cds.ChangeCount(), caso.pendentes);

    a.cds.CancelUpdates();
    a.cds.OnReconcileError = [](data::ClientDataSet &, data::ReconcileError &, data::UpdateKind, ReconcileAction &) {};
    a.Altera(1, 50);
    a.cds.ApplyUpdates(-1);
    EXPECT_EQ(inst.Valor(1), caso.proximaGrava ? 50 : 20);
  }
}

// Reler a record that B removed takes it out of A's dataset; Corrigir a new record whose key B
// took first lets A write it under the key the handler gave it.
TEST(ReconciliacaoServidor, RelerRegistroRemovidoECorrigirChave) {
  testsupport::InstalacaoServidor inst;
  {
    auto c = inst.Conecta();
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 1, 1, 'Pneu', 10)"));
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (2, 1, 1, 'Óleo', 5)"));
  }
  ClienteServidor a(inst.Conecta(), data::UpdateMode::WhereAll);
  inst.Conecta()->ExecuteDirect(QStringLiteral("delete from MOV_TESTE where ID = 2"));
  inst.Conecta()->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (3, 1, 1, 'Filtro', 7)"));

  std::vector<data::UpdateKind> tipos;
  a.cds.OnReconcileError = [&](data::ClientDataSet &, data::ReconcileError &e, data::UpdateKind kind,
                               ReconcileAction &acao) {
    tipos.push_back(kind);
    if (kind == data::UpdateKind::Insert) {
      e.SetNewValue(QStringLiteral("ID"), 4);
      acao = ReconcileAction::Correct;
    } else {
      acao = ReconcileAction::Refresh;
    }
  };
  a.Altera(2, 6);
  a.cds.Append();
  a.cds.FieldByName(QStringLiteral("ID")).SetAsInteger(3);
  a.cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Vela"));
  a.cds.FieldByName(QStringLiteral("VALOR")).SetAsInteger(9);
  a.cds.Post();

  EXPECT_EQ(a.cds.ApplyUpdates(-1), 2);
  EXPECT_EQ(tipos, (std::vector<data::UpdateKind>{data::UpdateKind::Modify, data::UpdateKind::Insert}));
  EXPECT_FALSE(a.cds.Locate(QStringLiteral("ID"), 2));
  EXPECT_EQ(a.cds.ChangeCount(), 1);
  EXPECT_EQ(a.cds.ApplyUpdates(-1), 0);
  EXPECT_EQ(inst.Numero(QStringLiteral("select VALOR from MOV_TESTE where ID = 4 and DESCRICAO = 'Vela'")), 9);
  EXPECT_EQ(inst.Valor(3), 7);
  EXPECT_EQ(inst.Numero(QStringLiteral("select count(*) from MOV_TESTE")), 3);
}

}  // namespace
