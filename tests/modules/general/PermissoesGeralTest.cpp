// Menu and function permissions of the general module pair on a real database: the answers for
// users, groups and always-visible menus with their caches, the financial-origin check, the menu
// catalogue and access record, the title-maintenance functions and the allowed sale transactions.
#include <gtest/gtest.h>

#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Seeds one small permission set shared by the tests: user 7 has menus at dealerships 1/2 and 1/3,
// user 8 at 1/2, and user 9 has functions but no menu. A test that needs more rows adds them
// itself, so changing a row here can shift expectations in several tests at once.
class Permissoes : public ConexaoBanco {
 protected:
  void SetUp() override {
    // The base set-up goes first because the lines below already use the database through Executa
    // and the application context apl.
    ConexaoBanco::SetUp();
    // The group has to be other than 0: group 0 is not restricted, so with it the refusals
    // expected from the menu checks would turn into permissions.
    apl.SetGrupoUsu(3);
    for (const char *sql : {
             "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 2, 100)",
             "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 3, 200)",
             "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (8, 1, 2, 200)",
             "insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 1005)",
             "insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 997)",
             "insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (8, 50)",
             "insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (9, 1006)",
             "insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (9, 999)",
         })
      Executa(QString::fromUtf8(sql));
  }
  // The script must be declared before the scope that takes a reference to it: members are built
  // in declaration order and destroyed in reverse, so the script outlives its use.
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

// Heading and closing text are compared character by character, line breaks included. Each
// function line of a message ends in its own \r\n, so a message is the heading, zero or more lines
// and the closing text simply joined.
const QString kCabecalho =
    QStringLiteral("Não é possível prosseguir! Alteração do Título depende de permissão da função: \r\n");
const QString kFecho = QStringLiteral(
    "\r\n\r\nCaso o Título tenha sido criado de forma indesejada, cancele este Título e refaça o processo.");

}  // namespace

TEST_F(Permissoes, MenusDoUsuarioDoGrupoESempreVisiveis) {
  // One module object serves the whole table on purpose: what an earlier row left in its caches is
  // still there when the next row asks.
  TdmGeral geral;
  apl.LstMenuSempreVisivel.Add(300);
  struct Caso {
    int usuario, grupo, menu, empresa, revenda;  // empresa 0: in any company
    bool esperado;
  };
  // The order of the rows matters. User 7 fills the caches, user 8 must then be refused menu 100
  // although 7 has it, and the last three rows return to 7, who must get his own menus back. A
  // dealership check is narrower than the general one: menu 200 is allowed to user 7 in general
  // and at 1/3, but refused at 1/2.
  const Caso casos[] = {
      {7, 3, 100, 0, 0, true},  {7, 3, 200, 0, 0, true},  {7, 3, 150, 0, 0, false},
      {7, 3, 100, 1, 2, true},  {7, 3, 100, 1, 3, false}, {7, 3, 200, 1, 3, true},
      {7, 3, 300, 1, 9, true},  // always visible
      {7, 0, 999, 0, 0, true},  {7, 0, 999, 5, 5, true},  // group 0 is not restricted
      // Another user: neither cache keeps the previous user's menus.
      {8, 3, 100, 0, 0, false}, {8, 3, 100, 1, 2, false}, {8, 3, 200, 1, 2, true},
      {7, 3, 200, 1, 3, true},  {7, 3, 200, 1, 2, false}, {7, 3, 100, 0, 0, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << "usuario " << c.usuario << " menu " << c.menu << " em " << c.empresa << "/"
                                    << c.revenda);
    apl.SetUsuario(c.usuario);
    apl.SetGrupoUsu(c.grupo);
    // Company 0 in a row selects the overload without a dealership; any other value passes company
    // and dealership along.
    EXPECT_EQ(c.empresa ? geral.PermissaoMenu(c.menu, c.empresa, c.revenda) : geral.PermissaoMenu(c.menu), c.esperado);
  }

  // A user without menus reads them again on every check.
  apl.SetUsuario(9);
  // The group is still 3 from the last table row, so user 9 is really checked against the menus
  // and refused.
  EXPECT_FALSE(geral.PermissaoMenu(100));
  EXPECT_FALSE(geral.PermissaoMenu(100, 1, 2));
  // The row is added after both overloads have already answered false on this same object. If an
  // empty result were kept as a cached answer, the two checks below would still refuse.
  Executa(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (9, 1, 2, 100)"));
  EXPECT_TRUE(geral.PermissaoMenu(100, 1, 2));
  EXPECT_TRUE(geral.PermissaoMenu(100));
}

TEST_F(Permissoes, FuncoesNoClienteENoServidorEOrigemFinanceira) {
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  struct Caso {
    int usuario, funcao;
    bool esperado;
  };
  // The three entry points must agree on every row. User 0 is allowed 12345, a function no seeded
  // row grants, so that user is not restricted, while users 7 and 8 are each refused a function
  // held by the other.
  for (const Caso &c : {Caso{7, 1005, true}, Caso{7, 50, false}, Caso{8, 50, true}, Caso{8, 1005, false},
                        Caso{0, 12345, true}, Caso{7, 997, true}}) {
    SCOPED_TRACE(testing::Message() << c.usuario << "/" << c.funcao);
    EXPECT_EQ(geral.PermissaoFuncao(c.usuario, c.funcao), c.esperado);
    EXPECT_EQ(s.PermissaoFuncao(c.usuario, c.funcao), c.esperado);
    EXPECT_EQ(s.PermissaoFuncaoServer(c.usuario, c.funcao), c.esperado);
  }

  // Holding the function answers false; without it, a financial origin answers true.
  EXPECT_FALSE(geral.ValidaFuncao(1, 2, 7, 1005));
  // User 7 lacks function 50 and has no financial origin yet, so nothing can make the answer true;
  // the insert below changes just that.
  EXPECT_FALSE(geral.ValidaFuncao(1, 2, 7, 50));
  Executa(QStringLiteral("insert into FIN_USUARIO_ORIGEM (USUARIO, ORIGEM) values (7, 4)"));
  EXPECT_TRUE(geral.ValidaFuncao(1, 2, 7, 50));
  // The origin row is still there, yet holding function 1005 gives false again: the held function
  // decides before the origin is considered.
  EXPECT_FALSE(geral.ValidaFuncao(1, 2, 7, 1005));
}

TEST_F(Permissoes, CatalogoDeMenusERegistroDeAcesso) {
  TdmGeral geral;
  EXPECT_FALSE(geral.MenuAtivo());
  // The same object answered false just above, so the true below also shows that the first answer
  // was not kept.
  Executa(QStringLiteral("insert into GER_MENU (MENU) values (56950)"));
  EXPECT_TRUE(geral.MenuAtivo());

  // The processing date is fixed so that the day of the access record can be compared; the time of
  // day is dropped by the cast to date in the query.
  apl.SetDataProcessamento(runtime::EncodeDate(2025, 6, 2));
  geral.GravaLogAcessoMenu(4100);
  // Joining the columns into one string checks user, company, dealership, menu and day in a single
  // comparison.
  EXPECT_EQ(Le(QStringLiteral("select USUARIO || '/' || EMPRESA || '/' || REVENDA || '/' || MENU || '/' || "
                              "cast(DATAHORA_ACESSO as date) from GER_LOG_ACESSO_MENU"))
                .toString(),
            QStringLiteral("7/1/2/4100/2025-06-02"));

  // A record that cannot be written never fails the caller.
  apl.SetFonteDataHora([](bool, bool) -> TDateTime { throw std::runtime_error("sem relógio"); });
  EXPECT_NO_THROW(geral.GravaLogAcessoMenu(4101));
  // The count stays at 1: the record of menu 4100 is there and the failed one for 4101 left no row
  // behind.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ACESSO_MENU")).toInt(), 1);
  EXPECT_TRUE(roteiro.Shown().isEmpty());
}

TEST_F(Permissoes, ManutencaoDeTitulosPorTipoDeDocumento) {
  TdmGeral geral;
  struct Caso {
    const char *tipo, *pagarReceber;
    bool botao, titulo, outra;
    int usuario;
    bool esperado, complementares;
    QString mensagem;  // empty: none at all
  };
  const QString l1006 = QStringLiteral("[1006] MANUTENÇÃO DE TÍTULOS DO TIPO CP -> CONTAS A PAGAR\r\n");
  const QString l1000 = QStringLiteral("[1000] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CP -> CONTAS A PAGAR\r\n");
  // The rows rest on user 7 holding 1005 and 997, and user 9 holding 1006 and 999. For "CR" with
  // both flags, user 7 passes 1005 but fails 999, so the answer is false and the message carries
  // the [0999] line alone; user 9 is the mirror case and gets the [1005] line.
  const Caso casos[] = {
      // Lower case reaches 1005 (held) and 999 (not held).
      {"cr", "", false, true, false, 7, true, true, kCabecalho + kFecho},
      {"cr", "", true, false, true, 7, false, true,
       kCabecalho + QStringLiteral("[0999] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CR -> CONTAS A RECEBER\r\n") +
           kFecho},
      // Outside the list: the button's state, no message.
      {"XX", "", true, true, true, 7, true, false, {}},
      {"XX", "", false, true, true, 7, false, false, {}},
      // "AD" by to pay / to receive; anything else refuses with no line.
      {"AD", "R", false, false, true, 7, true, true, kCabecalho + kFecho},
      {"AD", "P", true, false, true, 7, false, true,
       kCabecalho + QStringLiteral("[0998] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A PAGAR)\r\n") +
           kFecho},
      {"AD", "r", true, true, true, 7, false, true, kCabecalho + kFecho},
      // Both flags: both rights are needed, and both lines can appear.
      {"CP", "", true, true, true, 7, false, true, kCabecalho + l1006 + l1000 + kFecho},
      {"CR", "", true, true, true, 7, false, true,
       kCabecalho + QStringLiteral("[0999] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CR -> CONTAS A RECEBER\r\n") +
           kFecho},
      // The other dealership's function held does not stand in for the title's one that is not.
      {"AD", "R", true, true, true, 7, false, true,
       kCabecalho + QStringLiteral("[1003] MANUTENÇÃO DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A RECEBER)\r\n") + kFecho},
      {"CR", "", true, true, true, 9, false, true,
       kCabecalho + QStringLiteral("[1005] MANUTENÇÃO DE TÍTULOS DO TIPO CR -> CONTAS A RECEBER\r\n") + kFecho},
      // Neither flag: refused with the heading and the closing sentence.
      {"CH", "", true, false, false, 7, false, false, kCabecalho + kFecho},
      // A user without any of the functions keeps the button's state.
      {"CT", "", true, true, true, 8, true, false, kCabecalho + kFecho},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.tipo << c.pagarReceber << " titulo " << c.titulo << " outra " << c.outra);
    // The flag starts as the opposite of the expected value and the message starts with old text,
    // so both outputs must be written on each call. For "XX" this means the old text has to be
    // cleared.
    bool complementares = !c.complementares;
    QString mensagem = QStringLiteral("anterior");
    EXPECT_EQ(geral.PermiteAlterarPorTipoDocumento(QString::fromUtf8(c.tipo), QString::fromUtf8(c.pagarReceber),
                                                   c.botao, c.titulo, c.outra, c.usuario, complementares, mensagem),
              c.esperado);
    EXPECT_EQ(complementares, c.complementares);
    EXPECT_EQ(mensagem, c.mensagem);
  }

  // A check that cannot be made refuses, even with the button enabled.
  Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (8, 1002)"));
  // The insert above needs the connection, so closing comes after it. The button is passed as
  // enabled: falling back to its state, as the "CT" row for this same user does, would answer
  // true, so the false comes from the failed check.
  dm.SQLConnection.Close();
  bool complementares = false;
  QString mensagem;
  EXPECT_FALSE(geral.PermiteAlterarPorTipoDocumento(QStringLiteral("CH"), {}, true, true, false, 8, complementares,
                                                    mensagem));
  EXPECT_EQ(mensagem, kCabecalho + kFecho);
}

TEST_F(Permissoes, TransacoesPermitidasDoUsuarioOuDoGrupo) {
  // Group 3 has a list, user 7 has his own list with stray blanks, user 8 has a list of blanks
  // only, and user 9 belongs to group 4, which has no row.
  Executa(QStringLiteral("insert into GER_GRUPO (GRUPO, TRANSACOES_EMITIR_NOTA) values (3, 'G1 G2')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, GRUPO, TRANSACOES_EMITIR_NOTA) values (7, 3, ' V1  V22 ')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, GRUPO, TRANSACOES_EMITIR_NOTA) values (8, 3, '   ')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, GRUPO) values (9, 4)"));
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO) values ('V2', "
                         "'VENDA BALCÃO')"));
  TdmGeral geral;
  // Blanks at the ends and doubled blanks of the stored list produce no empty codes in the filter.
  // The last argument chooses whether the text starts with " and ", to be appended to an existing
  // condition.
  EXPECT_EQ(geral.TransacoesPermitidasGrupoUsuario(7, QStringLiteral("FMC.TIPO_TRANSACAO"), true),
            QStringLiteral(" and FMC.TIPO_TRANSACAO in ('V1','V22')"));
  EXPECT_EQ(geral.TransacoesPermitidasGrupoUsuario(8, QStringLiteral("TIPO_TRANSACAO"), false),
            QStringLiteral(" TIPO_TRANSACAO in ('G1','G2')"));  // a blank list of the user: the group's
  // With neither a user list nor a group list, and for user 0, the filter is empty, which leaves a
  // query unrestricted.
  EXPECT_EQ(geral.TransacoesPermitidasGrupoUsuario(9, QStringLiteral("TIPO_TRANSACAO"), true), QString());
  EXPECT_EQ(geral.TransacoesPermitidasGrupoUsuario(0, QStringLiteral("TIPO_TRANSACAO"), true), QString());
  // The column name becomes part of the SQL text, so a value that closes a bracket and adds a
  // condition raises instead of being built into the filter.
  EXPECT_THROW(geral.TransacoesPermitidasGrupoUsuario(7, QStringLiteral("1=1) or (TIPO_TRANSACAO"), true),
               runtime::Exception);

  struct Caso {
    int usuario;
    const char *transacoes;
    bool esperado;
  };
  // Codes are compared whole, and each code in the text must be in the list: "V1 G1" fails for
  // user 7 because his own list replaces the group's. Text made only of blanks asks for nothing
  // and is accepted, as is any code for a user without a list.
  for (const Caso &c : {Caso{7, "V1", true}, Caso{7, " V22 V1 ", true}, Caso{7, "V2", false},  // V2 is part of V22
                        Caso{7, "V1  V22", false},  // two blanks: an empty code
                        Caso{7, "V1 G1", false}, Caso{8, "G2", true}, Caso{9, "XX", true}, Caso{0, "XX", true},
                        Caso{7, "  ", true}}) {
    SCOPED_TRACE(c.transacoes);
    EXPECT_EQ(geral.ValidaTransacaoGrupoUsuario(c.usuario, QString::fromUtf8(c.transacoes), false, {}), c.esperado);
  }
  EXPECT_TRUE(roteiro.Shown().isEmpty());

  // V1 passes, and both V2 and G1 are refused, yet one dialog appears and names V2: the check
  // stops at the first refused code.
  EXPECT_FALSE(geral.ValidaTransacaoGrupoUsuario(7, QStringLiteral("V1 V2 G1"), true, QStringLiteral("Veja o grupo.")));
  // This has to be an ASSERT, since the lines below read the last dialog and need one to exist.
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Usuário não possui permissão para utilização da transação 'V2' - "
                                                "VENDA BALCÃO!\r\rVeja o grupo."));
  // G1 has no row in FAT_TIPO_TRANSACAO, so the code itself stands where the description would be,
  // and an empty extra text adds no line breaks.
  EXPECT_FALSE(geral.ValidaTransacaoGrupoUsuario(7, QStringLiteral("G1"), true, {}));
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Usuário não possui permissão para utilização da transação 'G1' - G1!"));
}
