// The registration datasets of the general module on a real database: the change log of inserts,
// changes and deletions written with the record (a refused record leaves none), the refusals of
// menu items and numerators, defaults on insert; companies and dealerships: the CNPJ checks,
// FlyChat, the executive-information link, the head office and the replication of the settings.
#include <gtest/gtest.h>

#include "modules/general/udmGeral.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/modules/GoldenSQL.h"

namespace {

// Drives the module's datasets as a screen would: open, append or edit, post or delete, and then
// the tables are read back by SQL. A test thus sees both the state left in the dataset and what
// reached the database. A refusal by the module's own rules arrives as SilentAbort with its text
// in roteiro, while a refusal by the database goes to the reconcile handler, which recusas stands
// in for. The module is made anew for each test, so datasets start closed and nothing stays from
// the test before.
class Cadastros : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    g = std::make_unique<TdmGeral>();
  }
  void TearDown() override {
    // The module goes before the base class tears down, the reverse of SetUp. Left to the
    // destructor of the fixture, g and its datasets would outlive whatever the base takes down
    // here.
    g.reset();
    FuncoesBanco::TearDown();
  }
  // The log entries of a table, as "kind key" in their order.
  QString Log(const char *Tabela) {
    // One string per entry, its kind and the key of one of its items, ordered by entry number.
    // Inserting SP, then changing and deleting RJ, reads "I SP A RJ E RJ". As || with a null gives
    // null, an entry without items would lose its kind too.
    return Lista(QStringLiteral("select C.TIPO_ALTERACAO || ' ' || (select first 1 I.CONTEUDO_CHAVE from "
                                "GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = C.LOG_CADASTROS) from "
                                "GER_LOG_CADASTROS C where C.TABELA = '") +
                 QString::fromLatin1(Tabela) + QStringLiteral("' order by C.LOG_CADASTROS"));
  }
  // Records what reaches the reconcile handler instead of showing the dialog.
  void SemDialogoDeReconciliacao(data::ClientDataSet &ds) {
    // The handler captures the fixture, so the dataset must not outlive it; TearDown sees to that
    // by dropping g. The action parameter is left as it came, and what becomes of the row is for
    // the dataset to decide.
    ds.OnReconcileError = [this](data::ClientDataSet &, data::ReconcileError &e, data::UpdateKind,
                                 data::ReconcileAction &) { recusas << e.Message(); };
  }
  // Makes the database itself refuse an operation, which the module cannot foresee. Evento and
  // Condicao are pasted into the trigger as they are, so the condition may use old. and new. as
  // far as the event has them: a delete has only old.
  void Recusar(const char *Tabela, const char *Evento, const char *Condicao) {
    static int n = 0;
    // The counter lives as long as the process, so two triggers never share a name, whichever test
    // makes them.
    const QString nome = QStringLiteral("TG_RECUSA_%1").arg(++n);
    // The exception comes first because the trigger's body names it and would not compile without
    // it.
    ExecutaVarios({"create exception E_RECUSA 'Recusado'"});
    Executa(QStringLiteral("create trigger ") + nome + QStringLiteral(" for ") + QString::fromLatin1(Tabela) +
            u' ' + QString::fromLatin1(Evento) + QStringLiteral(" as begin if (") + QString::fromLatin1(Condicao) +
            QStringLiteral(") then exception E_RECUSA; end"));
  }

  // Posts a numerator of dealership 1.Revenda with its next number: refused with the minimum's
  // message when Minimo is given (the row cancelled), else accepted without a word (and deleted).
  void PostaNumerador(data::ClientDataSet &ds, int Revenda, const char *Tabela, const char *Numerador, int Proximo,
                      int Minimo) {
    // Dialogs of an earlier case are forgotten, so that both the last text and the empty list
    // below speak of this post alone.
    roteiro.Clear();
    ds.Append();
    ds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    ds.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    ds.SetFieldValues(QStringLiteral("TABELA"), QString::fromLatin1(Tabela));
    ds.SetFieldValues(QStringLiteral("NUMERADOR"), QString::fromLatin1(Numerador));
    ds.FieldByName(QStringLiteral("PROXIMO_NUMERO")).SetAsInteger(Proximo);
    if (Minimo) {
      // The refused row is still in insert when Post throws. Cancel drops it, or the next Append
      // would meet a half-filled row.
      EXPECT_THROW(ds.Post(), dialogs::SilentAbort);
      EXPECT_EQ(roteiro.Last().text,
                QStringLiteral("Número menor que o mínimo [%1] aceitável para esta tabela").arg(Minimo));
      ds.Cancel();
    } else {
      ds.Post();
      EXPECT_TRUE(roteiro.Shown().isEmpty());
      // The accepted row is taken out again, so a later case with the same table and numerator
      // does not run into it.
      ds.Delete();
    }
  }

  // The order of these members matters: escopo holds on to roteiro, and as members die in reverse
  // order, the scope ends before the script it points to.
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  std::unique_ptr<TdmGeral> g;
  QStringList recusas;
};

}  // namespace

// No call applies the changes: each Post or Delete is expected to reach the database at once, with
// its log entry. RJ is put in by plain SQL, past the dataset, so it has no "I" entry, while SP,
// appended here, has one.
TEST_F(Cadastros, LogDeInclusaoAlteracaoEExclusaoComORegistro) {
  ExecutaVarios({"insert into GER_ESTADO (UF, DES_ESTADO) values ('RJ', 'Rio')"});
  data::ClientDataSet &ds = g->cdsEstado;
  ds.Open();
  ds.Append();
  ds.SetFieldValues(QStringLiteral("UF"), QStringLiteral("SP"));
  ds.SetFieldValues(QStringLiteral("DES_ESTADO"), QStringLiteral("São Paulo"));
  ds.Post();
  // After the insert the current row is SP, so the edit needs a move back to RJ. The Delete
  // further down relies on RJ still being current after its Post.
  ASSERT_TRUE(ds.Locate(QStringLiteral("UF"), QStringLiteral("RJ")));
  ds.Edit();
  ds.SetFieldValues(QStringLiteral("DES_ESTADO"), QStringLiteral("Rio de Janeiro"));
  ds.Post();
  ds.Delete();
  EXPECT_EQ(Lista(QStringLiteral("select UF from GER_ESTADO")), QStringLiteral("SP"));
  EXPECT_EQ(Log("GER_ESTADO"), QStringLiteral("I SP A RJ E RJ"));

  // A change the database refuses leaves no entry and the row in edit; a refused delete brings
  // the row back, unlogged.
  Recusar("GER_ESTADO", "before update or delete", "old.UF = 'SP'");
  // Has to be in place before the first refused post, since the error would otherwise go to the
  // dialog.
  SemDialogoDeReconciliacao(ds);
  ASSERT_TRUE(ds.Locate(QStringLiteral("UF"), QStringLiteral("SP")));
  ds.Edit();
  ds.SetFieldValues(QStringLiteral("DES_ESTADO"), QStringLiteral("SP!"));
  ds.Post();
  // Post does not throw here; the refusal shows only in the state, which goes back to Edit with
  // the typed value still there. Cancel is needed before the Delete, which is to be refused on its
  // own account.
  EXPECT_EQ(ds.State(), data::DataSetState::Edit);
  ds.Cancel();
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 1);
  // One refusal for the update and one for the delete.
  EXPECT_EQ(recusas.size(), 2);
  EXPECT_EQ(Log("GER_ESTADO"), QStringLiteral("I SP A RJ E RJ"));
  EXPECT_EQ(Lista(QStringLiteral("select DES_ESTADO from GER_ESTADO")), QStringLiteral("São Paulo"));
}

TEST_F(Cadastros, ItemDeMenuComSubItensGruposOuUsuarios) {
  // Item 10 has a sub-item and also a group, so it shows which check comes first: the sub-items.
  // Its sub-item 11 is inactive, which still blocks the deletion of 10 but, further down, not its
  // deactivation. Item 20 has two groups and item 30 one user, so each of them meets one check
  // only.
  ExecutaVarios({
      "insert into GER_MENU (MENU, DESCRICAO, ATIVO) values (10, 'Pai', 'S')",
      "insert into GER_MENU (MENU, DESCRICAO, MENU_PAI, ATIVO) values (11, 'Filho', 10, 'N')",
      "insert into GER_MENU (MENU, DESCRICAO, ATIVO) values (20, 'Grupos', 'S')",
      "insert into GER_MENU (MENU, DESCRICAO, ATIVO) values (30, 'Usuarios', 'S')",
      "insert into GER_GRUPO_MENU (EMPRESA, REVENDA, GRUPO, MENU) values (1, 1, 1, 20)",
      "insert into GER_GRUPO_MENU (EMPRESA, REVENDA, GRUPO, MENU) values (1, 1, 2, 20)",
      "insert into GER_GRUPO_MENU (EMPRESA, REVENDA, GRUPO, MENU) values (1, 1, 2, 10)",
      "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 1, 30)",
  });
  data::ClientDataSet &ds = g->cdsMenu;
  ds.Open();
  struct Caso {
    int menu;
    const char *aviso;
  };
  for (const Caso &c : {Caso{10, "Este item de menu possui [1] sub-menus. Impossível excluir."},
                        Caso{20, "Este item de menu está liberado para [2] Grupos de Usuários. Impossível excluir."},
                        Caso{30, "Este item de menu está liberado para [1] Usuários. Impossível excluir."}}) {
    SCOPED_TRACE(c.menu);
    roteiro.Clear();
    ASSERT_TRUE(ds.Locate(QStringLiteral("MENU"), c.menu));
    // The check speaks before anything is sent to the database, so the row stays where it was and
    // the next case can go on with the same open dataset.
    EXPECT_THROW(ds.Delete(), dialogs::SilentAbort);
    ASSERT_EQ(roteiro.Shown().size(), 1);  // only the first count that holds
    EXPECT_EQ(roteiro.Last().text, QString::fromUtf8(c.aviso));
  }
  // All four rows are still there, the sub-item 11 included.
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from GER_MENU")), QStringLiteral("4"));

  // Deactivating a parent is refused only while a sub-item is active; the refused edit goes.
  ASSERT_TRUE(ds.Locate(QStringLiteral("MENU"), 10));
  ds.Edit();
  ds.SetFieldValues(QStringLiteral("ATIVO"), QStringLiteral("N"));
  // Accepted, as the only sub-item, 11, has ATIVO = 'N'.
  ds.Post();
  EXPECT_EQ(Lista(QStringLiteral("select ATIVO from GER_MENU where MENU = 10")), QStringLiteral("N"));
  // Written behind the dataset's back. Without the Close and Open below it would still hold 'N'
  // for item 10, and setting 'N' again would be no change.
  ExecutaVarios({"update GER_MENU set ATIVO = 'S' where MENU in (10, 11)"});
  ds.Close();
  ds.Open();
  ASSERT_TRUE(ds.Locate(QStringLiteral("MENU"), 10));
  ds.Edit();
  ds.SetFieldValues(QStringLiteral("ATIVO"), QStringLiteral("N"));
  ds.SetFieldValues(QStringLiteral("DESCRICAO"), QStringLiteral("Outro"));
  roteiro.Clear();
  EXPECT_THROW(ds.Post(), dialogs::SilentAbort);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Este item de menu possui [1] sub-menus. Impossível Desativá-lo"));
  // Unlike a refusal by the database, which leaves the row in Edit, this one cancels the edit as a
  // whole: the new description, which was not at fault, is lost as well and reads 'Pai' again.
  EXPECT_EQ(ds.State(), data::DataSetState::Browse);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DESCRICAO")).AsString(), QStringLiteral("Pai"));
}

// The number in the message is the highest one already used, and the next number must be above it,
// not equal to it. With users 41 and 42, a next number of 42 is refused with [42] and 43 passes.
TEST_F(Cadastros, NumeradorAcimaDoMaiorUsado) {
  ExecutaVarios({
      "insert into GER_USUARIO (USUARIO, LOGIN) values (41, 'A')",
      "insert into GER_USUARIO (USUARIO, LOGIN) values (42, 'B')",
      "create table TST_CUPOM (EMPRESA integer, REVENDA integer, NUMERO_CUPOM integer)",
  });
  // Each row tempts the check with a wrong answer for coupons of dealership 1.2: 999 is in the
  // column itself, 80 belongs to an incoming transaction and 90 to dealership 1.3. Only 50 is an
  // ECF invoice of an outgoing transaction of 1.2, so 50 is refused and 51 passes.
  ExecutaVarios({
      "insert into TST_CUPOM values (1, 2, 999)",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('V1', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('E1', 'E')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR) values (1, 2, 50, 'ECF', 'V1', 1)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR) values (1, 2, 80, 'ECF', 'E1', 1)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR) values (1, 3, 90, 'ECF', 'V1', 1)",
  });
  data::ClientDataSet &ds = g->cdsMntNumerador;
  ds.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  ds.ParamByName(QStringLiteral("Revenda")).SetAsInteger(2);
  ds.Open();
  struct Caso {
    const char *tabela, *numerador;
    int proximo;
    int minimo;  // 0: accepted
  };
  const Caso casos[] = {
      {"GER_USUARIO", "USUARIO", 42, 42},
      {"GER_USUARIO", "USUARIO", 43, 0},
      {"GER_USUARIO", "NAO_EXISTE", 1, 0},           // no such column: nothing read
      {"TST_CUPOM", "NUMERO_CUPOM", 50, 50},          // the ECF invoices of outgoing sales, not the column
      {"TST_CUPOM", "NUMERO_CUPOM", 51, 0},
      {"GER_USUARIO where 1 = 0 --", "USUARIO", 1, 0},  // not a table: never pasted
  };
  for (const Caso &c : casos) {
    // The assertions sit in PostaNumerador, where every case fails on the same line; the trace
    // tells which case it was.
    SCOPED_TRACE(std::string(c.tabela) + "." + c.numerador + " " + std::to_string(c.proximo));
    PostaNumerador(ds, 2, c.tabela, c.numerador, c.proximo, c.minimo);
  }
}

// The numerator of another dealership than the one logged in (1.2) is measured against its own
// numbers: 1.3 has used up to 500, so 200 would hand out numbers it already has.
TEST_F(Cadastros, NumeradorDeOutraRevendaMedidoPelosSeusNumeros) {
  ExecutaVarios({"create table TST_NUM (EMPRESA integer, REVENDA integer, NUMERO integer, NUMERO_CUPOM integer)"});
  // The logged-in dealership has the lower numbers on purpose of contrast: 200 is above its 10 and
  // 60 above its 50, so both would pass if measured there. Against 1.3 they are refused with 500
  // and 90. The coupon column stays null since that numerator is read from the invoices.
  ExecutaVarios({
      "insert into TST_NUM values (1, 2, 10, null)",
      "insert into TST_NUM values (1, 3, 500, null)",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('V1', 'S')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR) values (1, 2, 50, 'ECF', 'V1', 1)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR) values (1, 3, 90, 'ECF', 'V1', 1)",
  });
  data::ClientDataSet &ds = g->cdsMntNumerador;
  ds.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  ds.ParamByName(QStringLiteral("Revenda")).SetAsInteger(3);
  ds.Open();
  const struct {
    const char *numerador;
    int proximo, minimo;  // minimo 0: accepted
  } casos[] = {{"NUMERO", 200, 500}, {"NUMERO", 501, 0}, {"NUMERO_CUPOM", 60, 90}, {"NUMERO_CUPOM", 91, 0}};
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.numerador) + " " + std::to_string(c.proximo));
    // The helper writes this 3 into the row's REVENDA, which is the one whose numbers must count.
    PostaNumerador(ds, 3, "TST_NUM", c.numerador, c.proximo, c.minimo);
  }
}

TEST_F(Cadastros, CodigoDeTributacaoRecusadoPorCheckPedeOScriptComplementar) {
  // The constraint gives the database a reason of its own to refuse the value 'X'. The dataset
  // answers with a fixed text in one error dialog instead of passing on the database's message,
  // and it does not throw, so Post returns as usual.
  ExecutaVarios({"alter table GER_CODIGO_TRIBUTACAO add constraint CK_TST_DES check (DES_CODIGO_TRIBUTACAO <> 'X')"});
  data::ClientDataSet &ds = g->cdsCodigoTributacaoSai;
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
  ds.Open();
  ds.Append();
  ds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
  ds.SetFieldValues(QStringLiteral("CODIGO_TRIBUTACAO"), QStringLiteral("T1"));
  ds.SetFieldValues(QStringLiteral("DES_CODIGO_TRIBUTACAO"), QStringLiteral("X"));
  ds.Post();
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Execute o scrip complementar da versão 2.07."));
  EXPECT_EQ(ds.State(), data::DataSetState::Edit);  // still to be corrected
  EXPECT_EQ(Log("GER_CODIGO_TRIBUTACAO"), QString());
}

// The defaults are checked between Append and Post, before the test sets a field, so what is read
// there can come only from the insert itself.
TEST_F(Cadastros, PadroesNaInclusaoEGruposDeMenus) {
  ExecutaVarios({
      "insert into GER_REVENDA (EMPRESA, REVENDA, NFE_ENVIA_PDF) values (1, 2, 'X')",
      "insert into GER_GRUPO (GRUPO, DES_GRUPO) values (1, 'Um')",
      "insert into GER_GRUPO (GRUPO, DES_GRUPO) values (2, 'Dois')",
      "insert into GER_GRUPO_MENU (EMPRESA, REVENDA, GRUPO, MENU) values (1, 1, 2, 500)",
  });
  data::ClientDataSet &dep = g->cdsCadDepartamento;
  dep.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
  dep.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(2);
  dep.Open();
  dep.Append();
  EXPECT_EQ(dep.FieldByName(QStringLiteral("COBRA_TAXA")).AsString(), QStringLiteral("N"));
  EXPECT_EQ(dep.FieldByName(QStringLiteral("NFE_ENVIA_PDF")).AsString(), QStringLiteral("N"));  // not "S"
  dep.Cancel();
  // dep stays open across this update and the next Append already gives 'S', so the setting is
  // looked up at each insert and not kept from Open. Any value but 'S' is to count as 'N', which
  // the 'X' stored before has shown.
  ExecutaVarios({"update GER_REVENDA set NFE_ENVIA_PDF = 'S'"});
  dep.Append();
  EXPECT_EQ(dep.FieldByName(QStringLiteral("NFE_ENVIA_PDF")).AsString(), QStringLiteral("S"));
  dep.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
  dep.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(2);
  dep.FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(5);
  dep.Post();
  // MODALIDADE was never set here, so the stored 'V' is a default as well.
  EXPECT_EQ(Lista(QStringLiteral("select MODALIDADE from GER_DEPARTAMENTO")), QStringLiteral("V"));

  g->cdsDocumento.Open();
  g->cdsDocumento.Append();
  EXPECT_EQ(g->cdsDocumento.FieldByName(QStringLiteral("EMPRESA")).AsInteger(), 1);
  EXPECT_EQ(g->cdsDocumento.FieldByName(QStringLiteral("TIPO")).AsString(), QStringLiteral("C"));
  g->cdsDocumento.Cancel();

  // The group's menus follow the group list, and a new right takes the current group.
  g->cdsGrupoMenu.Open();  // opens the groups too, on the first one
  EXPECT_TRUE(g->cdsGrupo.Active());
  EXPECT_EQ(g->cdsGrupoMenu.RecordCount(), 0);
  // Moving the group list is enough to reload its menus: group 1 has none and group 2 has the one
  // inserted above. No call touches cdsGrupoMenu in between.
  g->cdsGrupo.Next();
  EXPECT_EQ(g->cdsGrupoMenu.RecordCount(), 1);
  g->cdsGrupoMenu.Append();
  EXPECT_EQ(g->cdsGrupoMenu.FieldByName(QStringLiteral("GRUPO")).AsInteger(), 2);
  g->cdsGrupoMenu.Cancel();
}

namespace {

// Lays out dealerships so that the rules between companies can be told apart. Each company has one
// dealership with a CNPJ root of its own, and 1/1 is the head office. Company 3 has a dealership 2
// but no dealership 1, which matters wherever something is looked up under the same dealership
// number. The tests move cdsEmpresa to pick a company and then work on rev(), which follows it.
class EmpresasRevendas : public Cadastros {
 protected:
  void SetUp() override {
    Cadastros::SetUp();
    ExecutaVarios({
        "insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')",
        "insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Dois')",
        "insert into GER_EMPRESA (EMPRESA, NOME) values (3, 'Tres')",
        "insert into GER_EMPRESA (EMPRESA, NOME) values (1000, 'Fora')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, EMPRESA_REVENDA_MATRIZ) values (1, 1, '11222333000181', 'S')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, EMPRESA_REVENDA_MATRIZ) values (2, 1, '09988777000180', 'N')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, EMPRESA_REVENDA_MATRIZ) values (3, 2, '99887766000105', 'N')",
    });
    // apl is shared by the whole program, so the company and system are set for each test rather
    // than taken from whatever ran before. The tests that need other values change them after
    // this.
    apl.SetEmpresa(1);
    apl.SetSistema(QStringLiteral("NFE"));
  }
  // A method and not a reference member, because g is empty until SetUp has run.
  data::ClientDataSet &rev() { return g->cdsRevenda; }
  // Leaves the row in insert for the caller to post or cancel. EMPRESA is not set, as the insert
  // takes it from the current company, and the CNPJ given replaces the root that the insert had
  // filled in.
  void Novo(int Revenda, const QString &Cnpj) {
    rev().Append();
    rev().FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    rev().SetFieldValues(QStringLiteral("CNPJ"), Cnpj);
  }
};

}  // namespace

TEST_F(EmpresasRevendas, ListaDeRevendasSegueAEmpresaENovaRevendaTemPadroes) {
  // Opening the dealerships opens the companies too and stands on the first one, company 1.
  rev().Open();
  EXPECT_TRUE(g->cdsEmpresa.Active());
  EXPECT_EQ(g->cdsEmpresa.RecordCount(), 3);  // 1000 and above never listed
  EXPECT_EQ(rev().RecordCount(), 1);
  rev().Append();
  EXPECT_EQ(rev().FieldByName(QStringLiteral("EMPRESA")).AsInteger(), 1);
  // The root is the first eight digits of dealership 1's CNPJ: 11222333000181 gives 11222333, left
  // for the user to complete.
  EXPECT_EQ(rev().FieldByName(QStringLiteral("CNPJ")).AsString(), QStringLiteral("11222333"));
  EXPECT_EQ(rev().FieldByName(QStringLiteral("DESC_ICMS")).AsString(), QStringLiteral("N"));
  EXPECT_EQ(rev().FieldByName(QStringLiteral("EH_ENCERRAMES_CONVERSAO")).AsString(), QStringLiteral("S"));
  EXPECT_EQ(rev().FieldByName(QStringLiteral("PCT_PIS")).AsFloat(), 0.0);
  rev().Cancel();

  // Moving the company list reloads the dealerships; rev() is not touched here and still shows
  // company 3's dealership 2 afterwards.
  ASSERT_TRUE(g->cdsEmpresa.Locate(QStringLiteral("EMPRESA"), 3));
  EXPECT_EQ(apl.Empresa(), 1);  // put back after the list opened
  EXPECT_EQ(rev().RecordCount(), 1);
  EXPECT_EQ(rev().FieldByName(QStringLiteral("REVENDA")).AsInteger(), 2);
  rev().Append();  // company 3 has no dealership 1: no root
  EXPECT_EQ(rev().FieldByName(QStringLiteral("CNPJ")).AsString(), QString());
  rev().Cancel();
}

// Two checks in a row: first the number must be valid by itself, then its first eight digits must
// match those of the company's other dealerships. The kind of dialog tells them apart, a warning
// for the first and an error for the second.
TEST_F(EmpresasRevendas, CNPJValidoEComARaizDasOutras) {
  rev().Open();
  struct Caso {
    const char *cnpj;
    const char *aviso;  // null: accepted
    dialogs::Kind tipo;
  };
  // The base 112223330001 ends in 81, so 82 fails on the last check digit. The second has 13
  // digits and, with a zero in front, its check digits are wrong too. The third is valid but has
  // another root than 1/1. The last has the root 11222333 and the right ending, 62, for its branch
  // 0002.
  const Caso casos[] = {
      {"11222333000182", "CNPJ informado não é válido.", dialogs::Kind::Warning},
      {"1122233300018", "CNPJ informado não é válido.", dialogs::Kind::Warning},
      {"09988777000180", "[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas cadastradas.",
       dialogs::Kind::Error},
      {"11222333000262", nullptr, dialogs::Kind::Warning},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.cnpj);
    roteiro.Clear();
    Novo(2, QString::fromLatin1(c.cnpj));
    if (c.aviso) {
      EXPECT_THROW(rev().Post(), dialogs::SilentAbort);
      EXPECT_EQ(roteiro.Last().text, QString::fromUtf8(c.aviso));
      EXPECT_EQ(roteiro.Last().kind, c.tipo);
      // The row stays in insert for the user to correct, so the test has to cancel it before the
      // next case appends.
      EXPECT_EQ(rev().State(), data::DataSetState::Insert);
      rev().Cancel();
    } else {
      rev().Post();
      EXPECT_TRUE(roteiro.Shown().isEmpty());
    }
  }
  // An edited dealership is compared with the others only, never with its own stored CNPJ: the
  // only dealership of company 2 takes another root, while dealership 2 of company 1 is still held
  // to the root of dealership 1.
  struct Edicao {
    int empresa, revenda;
    bool recusa;
  };
  for (const Edicao &e : {Edicao{2, 1, false}, Edicao{1, 2, true}}) {
    SCOPED_TRACE(e.empresa);
    roteiro.Clear();
    // The company has to be chosen first, since rev() holds only the dealerships of the current
    // one. Company 1 now has a dealership 2, left by the accepted case of the loop above.
    ASSERT_TRUE(g->cdsEmpresa.Locate(QStringLiteral("EMPRESA"), e.empresa));
    ASSERT_TRUE(rev().Locate(QStringLiteral("REVENDA"), e.revenda));
    rev().Edit();
    rev().SetFieldValues(QStringLiteral("CNPJ"), QStringLiteral("01234567000195"));
    if (e.recusa) {
      EXPECT_THROW(rev().Post(), dialogs::SilentAbort);
      EXPECT_EQ(roteiro.Last().text,
                QStringLiteral("[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas cadastradas."));
      rev().Cancel();
    } else {
      rev().Post();
      EXPECT_TRUE(roteiro.Shown().isEmpty());
    }
  }
  // The refused edit of 1/2 left 11222333000262 as it was, while 2/1 took the new root.
  EXPECT_EQ(Lista(QStringLiteral("select CNPJ from GER_REVENDA where EMPRESA < 3 order by EMPRESA, REVENDA")),
            QStringLiteral("11222333000181 11222333000262 01234567000195"));
  // 13 digits are padded with a zero before the check digits are tested.
  ASSERT_TRUE(g->cdsEmpresa.Locate(QStringLiteral("EMPRESA"), 3));
  ExecutaVarios({"delete from GER_REVENDA where EMPRESA = 3"});
  // The rows of company 3 were deleted by SQL while rev() still showed them. Closing the list and
  // moving the company away and back reads them anew; Novo appends right after, so the move also
  // has to open the list again.
  rev().Close();
  ASSERT_TRUE(g->cdsEmpresa.Locate(QStringLiteral("EMPRESA"), 2));
  ASSERT_TRUE(g->cdsEmpresa.Locate(QStringLiteral("EMPRESA"), 3));
  roteiro.Clear();
  // Becomes 01234567000195, the very number 2/1 has just taken. It is accepted, because roots are
  // compared within one company and company 3 has no dealership left to compare with.
  Novo(1, QStringLiteral("1234567000195"));
  rev().Post();
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  // The key of this table is company and dealership. Three posts went through and three entries
  // exist; the refused ones left nothing.
  EXPECT_EQ(Log("GER_REVENDA"), QStringLiteral("I 1-2 A 2-1 I 3-1"));
}

TEST_F(EmpresasRevendas, FlyChatPedeOsQuatroCampos) {
  rev().Open();
  rev().Edit();
  rev().SetFieldValues(QStringLiteral("USA_INTEGRACAO_FLYCHAT"), QStringLiteral("S"));
  // Every empty field is named in one message, in a fixed order, not just the first. The edit
  // stays open after the refusal, which is why the fields below are set without another Edit.
  EXPECT_THROW(rev().Post(), dialogs::SilentAbort);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("ATENÇÃO. É necessário informar os campos abaixo: \r\n"
                                                "Tipos de Transação na aba FlyChats.\r\n"
                                                "Usuário na aba FlyChats.\r\n"
                                                "Vendedores na aba FlyChats.\r\n"
                                                "Departamento na aba FlyChats.\r\n"));
  rev().SetFieldValues(QStringLiteral("TIPO_TRANSACAO_FLYCHAT"), QStringLiteral("V1"));
  rev().FieldByName(QStringLiteral("USUARIO_FLYCHAT")).SetAsInteger(7);
  rev().SetFieldValues(QStringLiteral("VENDEDORES_FLYCHAT"), QStringLiteral("1,2"));
  EXPECT_THROW(rev().Post(), dialogs::SilentAbort);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("ATENÇÃO. É necessário informar os campos abaixo: \r\nDepartamento na aba FlyChats.\r\n"));
  rev().FieldByName(QStringLiteral("DEPARTAMENTO_FLYCHAT")).SetAsInteger(3);
  rev().Post();
  // Three posts were tried and one succeeded, so there is one entry.
  EXPECT_EQ(Log("GER_REVENDA"), QStringLiteral("A 1-1"));
}

// Posting a dealership here does two things beyond its own row. Marking it as head office takes
// the mark from the others, also in other companies, and the two iPb codes held by the module say
// which register row it is to be linked to.
TEST_F(EmpresasRevendas, MatrizUnicaEntreEmpresasEVinculoEIS) {
  apl.SetSistema(QStringLiteral("VELTRA"));
  ExecutaVarios({"insert into EIS_EMPRESA (EMPRESA) values (10)",
                 "insert into EIS_REVENDA (EMPRESA, REVENDA, EMPRESA_VELTRA, REVENDA_VELTRA) values (10, 1, 2, 1)"});
  rev().Open();
  ASSERT_TRUE(g->cdsEmpresa.Locate(QStringLiteral("EMPRESA"), 2));
  // Read at Post, so they must be set before it. The register links 10/1 to dealership 2/1 so far,
  // and these codes ask for 10/2, which does not exist yet.
  g->iPbEmpresaEIS = 10;
  g->iPbRevendaEIS = 2;
  rev().Edit();
  rev().SetFieldValues(QStringLiteral("EMPRESA_REVENDA_MATRIZ"), QStringLiteral("S"));
  rev().Post();
  // 1/1 loses its 'S' although it belongs to another company than the edited 2/1.
  EXPECT_EQ(Lista(QStringLiteral("select EMPRESA || '/' || REVENDA || EMPRESA_REVENDA_MATRIZ from GER_REVENDA order by "
                                 "EMPRESA, REVENDA")),
            QStringLiteral("1/1N 2/1S 3/2N"));
  // 10/1 no longer points anywhere, 10/2 made and linked to 2/1, the register's company kept.
  EXPECT_EQ(Lista(QStringLiteral("select EMPRESA || '/' || REVENDA || '>' || EMPRESA_VELTRA || '/' || REVENDA_VELTRA "
                                 "from EIS_REVENDA order by EMPRESA, REVENDA")),
            QStringLiteral("10/1>0/0 10/2>2/1"));
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from EIS_EMPRESA")), QStringLiteral("1"));

  // No codes: the link is only cleared; a new register company is made once.
  g->iPbEmpresaEIS = 0;
  rev().Edit();
  // Nothing was changed in the row, yet the link is still cleared. The log at the end shows a
  // single entry for 2-1, so this empty post writes none.
  rev().Post();
  EXPECT_EQ(Lista(QStringLiteral("select REVENDA_VELTRA from EIS_REVENDA order by EMPRESA, REVENDA")),
            QStringLiteral("0 0"));
  g->LimpaRevendaEIS(3, 2, 20, 1);
  // The second link goes to company 20 again with another dealership; the list below has 20 once,
  // so an existing register company is reused.
  g->LimpaRevendaEIS(1, 1, 20, 2);
  EXPECT_EQ(Lista(QStringLiteral("select EMPRESA from EIS_EMPRESA order by EMPRESA")), QStringLiteral("10 20"));

  // The single dealership dataset neither marks the head office nor touches the link.
  data::ClientDataSet &atual = g->cdsRevendaAtual;
  atual.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  atual.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
  atual.Open();
  atual.Edit();
  atual.SetFieldValues(QStringLiteral("EMPRESA_REVENDA_MATRIZ"), QStringLiteral("S"));
  atual.Post();
  // Two head offices at this point, 2/1 from before and 1/1 from here: this dataset stores the
  // mark as an ordinary field and does not take it from the others.
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from GER_REVENDA where EMPRESA_REVENDA_MATRIZ = 'S'")),
            QStringLiteral("2"));
  EXPECT_EQ(Log("GER_REVENDA"), QStringLiteral("A 2-1 A 1-1"));
}

TEST_F(EmpresasRevendas, VinculoEISLimpaTodasAsLinhasDaRevenda) {
  // The register links 30/1 and 30/2 both to dealership 3/2 (and 30/9 to another one): moving 3/2
  // to 30/3 leaves neither old code standing for it, or its figures would count twice there.
  ExecutaVarios({"insert into EIS_EMPRESA (EMPRESA) values (30)",
                 "insert into EIS_REVENDA (EMPRESA, REVENDA, EMPRESA_VELTRA, REVENDA_VELTRA) values (30, 1, 3, 2)",
                 "insert into EIS_REVENDA (EMPRESA, REVENDA, EMPRESA_VELTRA, REVENDA_VELTRA) values (30, 2, 3, 2)",
                 "insert into EIS_REVENDA (EMPRESA, REVENDA, EMPRESA_VELTRA, REVENDA_VELTRA) values (30, 9, 1, 1)"});
  // The old rows are kept with their link set to 0/0, not deleted; 30/3 is missing and gets
  // created. 30/9 belongs to 1/1 and must come through unchanged.
  g->LimpaRevendaEIS(3, 2, 30, 3);
  EXPECT_EQ(Lista(QStringLiteral("select EMPRESA || '/' || REVENDA || '>' || EMPRESA_VELTRA || '/' || REVENDA_VELTRA "
                                 "from EIS_REVENDA order by EMPRESA, REVENDA")),
            QStringLiteral("30/1>0/0 30/2>0/0 30/3>3/2 30/9>1/1"));
}

TEST_F(EmpresasRevendas, FalhaDaReplicacaoEContadaEARevendaFica) {
  ExecutaVarios({"update GER_EMPRESA set EMPRESA_MASTER = 'S', EMPRESAS_DESTINO = '2' where EMPRESA = 1"});
  // Any update of a company 2 row now fails. That hits the two steps that follow the post and
  // write to other companies, while the edited row of company 1 itself can be saved.
  Recusar("GER_REVENDA", "before update", "new.EMPRESA = 2");
  apl.SetLojaZEV(true);
  rev().Open();
  rev().Edit();
  rev().SetFieldValues(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Alfa"));
  rev().Post();
  // The failures come after the record is saved, so they do not undo it or put it back in edit.
  // They are gathered and shown as one message, the parts joined by a line break.
  EXPECT_EQ(rev().State(), data::DataSetState::Browse);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  // 1/1 is the head office, so the mark that touches company 2 is refused as well: both told.
  const QString texto = roteiro.Last().text;
  EXPECT_TRUE(texto.startsWith(QStringLiteral("Não foi possível marcar a revenda matriz: "))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("\r\nNão foi possível replicar os parâmetros da revenda para a empresa 2: ")))
      << texto.toStdString();
  EXPECT_EQ(Lista(QStringLiteral("select RAZAO_SOCIAL from GER_REVENDA where EMPRESA = 1")), QStringLiteral("Alfa"));
  EXPECT_EQ(Log("GER_REVENDA"), QStringLiteral("A 1-1"));
}

// Company 1 loses its only dealership and its change goes unlogged; the same change to company 2,
// which has one, is logged as "A 2". The edit itself is made in the same way in both.
TEST_F(EmpresasRevendas, EmpresaSemRevendasNaoVaiAoLog) {
  ExecutaVarios({"delete from GER_REVENDA where EMPRESA = 1"});
  data::ClientDataSet &emp = g->cdsEmpresa;
  emp.Open();
  emp.Edit();
  emp.SetFieldValues(QStringLiteral("NOME"), QStringLiteral("Um!"));
  emp.Post();
  EXPECT_EQ(Log("GER_EMPRESA"), QString());
  ASSERT_TRUE(emp.Locate(QStringLiteral("EMPRESA"), 2));
  emp.Edit();
  emp.SetFieldValues(QStringLiteral("NOME"), QStringLiteral("Dois!"));
  emp.Post();
  EXPECT_EQ(Log("GER_EMPRESA"), QStringLiteral("A 2"));
}

namespace {

// One item per line.
QString Linhas(QString s) { return s.replace(QStringLiteral(", "), QStringLiteral(",\n")); }

}  // namespace

// A plain TEST, since the list and the text come from static methods and need no database. The
// INTERBASE form is run for real in the next test; these two can only be compared as text.
TEST(ReplicaParametrosRevenda, TextosOracleESQLServer) {
  EXPECT_EQ(TdmGeral::ParametrosReplicados().size(), 306);
  for (const char *banco : {"ORACLE", "SQLSERVER"}) {
    const QString texto = TdmGeral::SQLReplicaParametrosRevenda(QString::fromLatin1(banco), 1, 4, 2);
    const QString nome = QStringLiteral("replica_revenda.%1.sql").arg(QString::fromLatin1(banco).toLower());
    // Both sides are split to one item per line, so a changed column shows up as a single
    // differing line instead of one very long one.
    EXPECT_EQ(Linhas(texto), Golden(nome, Linhas(texto))) << banco;
  }
}

TEST_F(EmpresasRevendas, ReplicacaoCopiaOs306ParametrosSoParaQuemTemARevenda) {
  // The origin gets a value of its own in every setting, by the column's type.
  const QStringList &colunas = TdmGeral::ParametrosReplicados();
  QStringList sets;
  {
    // A second connection just for reading the catalogue, closed with this block, so it is gone
    // before the origin row is updated.
    auto outra = db.OpenAnother();
    for (int i = 0; i < colunas.size(); ++i) {
      auto st = outra->Prepare(QStringLiteral("select f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_SCALE from "
                                              "RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
                                              "rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = 'GER_REVENDA' and "
                                              "rf.RDB$FIELD_NAME = '") +
                               colunas[i] + u'\'');
      st->Execute();
      ASSERT_TRUE(st->Fetch()) << colunas[i].toStdString();
      // The length is null for columns that are not text and reads as 0, but it is used only for
      // the text types.
      const int tipo = st->GetValue(0).toInt(), tamanho = st->GetValue(1).toInt();
      st->CloseCursor();
      QString valor;
      // Type 35 takes a timestamp, with the day kept within 1 to 28: i = 30 gives day 3. Types 14
      // and 37 take a text cut from the left to fit, so the digits that vary survive: "v123" in a
      // column of two becomes "23". The rest take i + 1, so that no number is 0 and could pass for
      // a value never copied.
      if (tipo == 35) valor = QStringLiteral("'2024-01-%1 10:00:00'").arg(1 + i % 28);
      else if (tipo == 14 || tipo == 37) valor = u'\'' + QStringLiteral("v%1").arg(i).right(tamanho) + u'\'';
      else valor = QString::number(i + 1);
      sets << colunas[i] + QStringLiteral(" = ") + valor;
    }
  }
  Executa(QStringLiteral("update GER_REVENDA set ") + sets.join(QStringLiteral(", ")) +
          QStringLiteral(" where EMPRESA = 1 and REVENDA = 1"));
  // Of the three targets only company 2 can receive anything: company 3 has no dealership 1 to
  // match the origin 1/1, and there is no company 0.
  ExecutaVarios({"update GER_EMPRESA set EMPRESA_MASTER = 'S', EMPRESAS_DESTINO = '2,3,0' where EMPRESA = 1"});
  const QString antes3 = Lista(QStringLiteral("select PCT_PIS || '/' || coalesce(TIPO_MARCA, '-') from GER_REVENDA "
                                              "where EMPRESA = 3"));
  apl.SetLojaZEV(true);

  rev().Open();
  rev().Edit();
  // One edited field is enough for the whole list of settings to be copied, including those set by
  // SQL before the dataset was opened.
  rev().SetFieldValues(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Alfa"));
  rev().Post();

  const QString lista = colunas.join(QStringLiteral(", "));
  // Another connection sees only what has been committed, so the comparison below covers the
  // commit as well as the copy.
  auto outra = db.OpenAnother();
  auto linha = [&](int e, int r) {
    auto st = outra->Prepare(QStringLiteral("select ") + lista + QStringLiteral(" from GER_REVENDA where EMPRESA = ") +
                             QString::number(e) + QStringLiteral(" and REVENDA = ") + QString::number(r));
    st->Execute();
    QVariantList v;
    // Without a row the list stays empty. The size checks below stop the test then, before the
    // loop would index into it.
    if (st->Fetch())
      for (int i = 0; i < colunas.size(); ++i) v << st->GetValue(i);
    st->CloseCursor();
    return v;
  };
  const QVariantList origem = linha(1, 1), destino = linha(2, 1);
  ASSERT_EQ(origem.size(), 306);
  ASSERT_EQ(destino.size(), 306);
  for (int i = 0; i < colunas.size(); ++i) EXPECT_EQ(destino[i], origem[i]) << colunas[i].toStdString();
  // The CNPJ is the dealership's own and not among the copied settings.
  EXPECT_EQ(Lista(QStringLiteral("select CNPJ from GER_REVENDA where EMPRESA = 2")), QStringLiteral("09988777000180"));
  // Company 3 has no dealership 1: nothing made, its dealership 2 untouched.
  EXPECT_EQ(Lista(QStringLiteral("select REVENDA from GER_REVENDA where EMPRESA = 3")), QStringLiteral("2"));
  EXPECT_EQ(Lista(QStringLiteral("select PCT_PIS || '/' || coalesce(TIPO_MARCA, '-') from GER_REVENDA where EMPRESA = 3")),
            antes3);

  // The single dealership dataset does not replicate.
  data::ClientDataSet &atual = g->cdsRevendaAtual;
  atual.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  atual.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
  atual.Open();
  atual.Edit();
  atual.SetFieldValues(QStringLiteral("TIPO_MARCA"), QStringLiteral("Q"));
  atual.Post();
  // The expected value is the one copied earlier, so the 'Q' just posted in 1/1 has not travelled
  // to company 2.
  EXPECT_EQ(Lista(QStringLiteral("select TIPO_MARCA from GER_REVENDA where EMPRESA = 2")), destino[colunas.indexOf(QStringLiteral("TIPO_MARCA"))].toString());
}

// The stamp goes to the dealership whose pricing changed, also when it is not the one logged in:
// dealership 1 repriced from dealership 2 leaves dealership 2's parts and groups alone.
TEST_F(EmpresasRevendas, PrecificacaoDoEcommerceCarimbaADaRevendaEditada) {
  // Dealership 1.1 holds parts 1 and 3, and 1.2 holds part 2. The stamp on a part is in
  // PEC_ITEM_ESTOQUE, which is kept by company, so the dealership has to be found through
  // PEC_ITEM_REVENDA and PEC_ITENS_INTEGRADOS.
  ExecutaVarios({
      "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, EMPRESA_REVENDA_MATRIZ) values (1, 2, '11222333000262', 'N')",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 1)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 2)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 3)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 1, 1)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 1, 3)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 2)",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 1, 1, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 1, 3, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 2, 'S')",
      "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 1, 1)",
      "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 2, 1)",
  });
  apl.SetRevenda(2);
  rev().Open();
  const auto reprecifica = [this](int Revenda, double Coeficiente) {
    // A failed ASSERT leaves only this lambda, not the test, so the comparison after the call
    // would still run.
    ASSERT_TRUE(rev().Locate(QStringLiteral("REVENDA"), Revenda));
    rev().Edit();
    rev().FieldByName(QStringLiteral("COEF_PADRAO_QUORCOMMERCE")).SetAsFloat(Coeficiente);
    rev().Post();
  };
  // Parts before the bar, dealerships of the stamped groups after it: "1 3|1" means parts 1 and 3
  // and the group row of dealership 1.
  const auto carimbados = [this] {
    return Lista(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where DTA_ALTER_PRECO_ECOMMERCE is not "
                                "null order by ITEM_ESTOQUE")) +
           u'|' +
           Lista(QStringLiteral("select REVENDA from PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null order by "
                                "REVENDA"));
  };
  reprecifica(1, 1.25);
  EXPECT_EQ(carimbados(), QStringLiteral("1 3|1"));
  // Stamps are not taken back, so the second result holds those of the first as well.
  reprecifica(2, 1.4);
  EXPECT_EQ(carimbados(), QStringLiteral("1 2 3|1 2"));
}

TEST_F(EmpresasRevendas, PrecificacaoDoEcommerceCarimbaOsIntegrados) {
  // Besides part 1, each part differs in one point. Part 2 has an index of its own, 5, and so does
  // not depend on the dealership's coefficient; part 4 has 0, which counts as none; part 3 belongs
  // to dealership 9. Kit 2 is inactive. The rows of company 2 are there to show that nothing
  // crosses the company.
  ExecutaVarios({
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 1)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, INDICE_QUORCOMMERCE) values (1, 2, 5)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 3)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, INDICE_QUORCOMMERCE) values (1, 4, 0)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 5)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (2, 1)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 1)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 2)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 9, 3)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 4)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (2, 2, 1)",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 1, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 2, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 9, 3, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 4, 'S')",
      // integrated for the dealership, but the dealership holds no row of it
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 5, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (2, 2, 1, 'S')",
      "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 1, 'S')",
      "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 2, 'N')",
      "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 3, 'S')",
      "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (2, 1, 'S')",
      "insert into PEC_KITS_INTEGRADOS (EMPRESA, REVENDA, KIT, INTEGRADO) values (1, 2, 1, 'S')",
      "insert into PEC_KITS_INTEGRADOS (EMPRESA, REVENDA, KIT, INTEGRADO) values (1, 2, 2, 'S')",
      // a kit is the company's: integrated through another dealership still counts
      "insert into PEC_KITS_INTEGRADOS (EMPRESA, REVENDA, KIT, INTEGRADO) values (1, 7, 3, 'S')",
      "insert into PEC_KITS_INTEGRADOS (EMPRESA, REVENDA, KIT, INTEGRADO) values (2, 2, 1, 'S')",
      "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 2, 1)",
      "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 3, 1)",
      "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, EMPRESA_REVENDA_MATRIZ) values (1, 2, '11222333000262', 'N')",
  });
  apl.SetRevenda(2);
  // The stamp takes the processing date, not the server's (with the hour shift).
  apl.SetDataProcessamento(runtime::EncodeDate(2020, 1, 15));
  rev().Open();
  ASSERT_TRUE(rev().Locate(QStringLiteral("REVENDA"), 2));
  rev().Edit();
  rev().SetFieldValues(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("sem preço"));
  // A post that leaves the pricing alone must not stamp anything, or each small correction would
  // mark all integrated parts as repriced.
  rev().Post();
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null")),
            QStringLiteral("0"));
  rev().Edit();
  rev().FieldByName(QStringLiteral("COEF_PADRAO_QUORCOMMERCE")).SetAsFloat(1.5);
  rev().Post();
  // Parts 2, 3 and 5 and the part of company 2 are left out, for the reasons given with the rows.
  EXPECT_EQ(Lista(QStringLiteral("select EMPRESA || '.' || ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where "
                                 "DTA_ALTER_PRECO_ECOMMERCE is not null order by EMPRESA, ITEM_ESTOQUE")),
            QStringLiteral("1.1 1.4"));
  // Kit 3 is stamped although dealership 1/2 has no link to it, while kit 2 is left out for being
  // inactive.
  EXPECT_EQ(Lista(QStringLiteral("select EMPRESA || '.' || KIT from PEC_KIT where DTA_ULTIMA_ALTERACAO is not null "
                                 "order by EMPRESA, KIT")),
            QStringLiteral("1.1 1.3"));
  EXPECT_EQ(Lista(QStringLiteral("select REVENDA from PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null")),
            QStringLiteral("2"));
  // Cast to a date first, so the time of day that the stamp may carry does not matter; distinct
  // leaves one row if all stamps share the day.
  EXPECT_EQ(Lista(QStringLiteral("select distinct cast(cast(DTA_ALTERACAO as date) as varchar(10)) from PEC_GRUPOS_INTEGRADOS where "
                                 "DTA_ALTERACAO is not null")),
            QStringLiteral("2020-01-15"));
}
