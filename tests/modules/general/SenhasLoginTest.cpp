// Passwords and login values on a real database: the check without regard to letter case, the
// daily wrong-password count and block, the password history, the values the login brings into
// the context, the scheduling dates on the working calendar, due dates past holidays and the mark
// of the production database.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "common/zynutils/ChaveCifra.h"
#include "common/zynutils/QDUtils01.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

class Senhas : public ConexaoComUsuario {
 protected:
  Senhas() : ConexaoComUsuario(QStringLiteral("Segredo1")) {}
  void SetUp() override {
    ConexaoComUsuario::SetUp();
    apl.SetDataProcessamento(D(2025, 3, 10));
    apl.SetIP(QStringLiteral("10.0.0.9"));
    Executa(QStringLiteral("update GER_USUARIO set RAMAL_TELEFONICO = '2231' where USUARIO = 7"));
  }
  static TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }
  static QString Iso(TDateTime d) { return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d); }
  void Calendario(TDateTime Dia, const char *Tipo) {
    Executa(QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, "
                           "'%1', '%2')")
                .arg(Iso(Dia), QLatin1String(Tipo)));
  }

  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(Senhas, SenhaConfereSemDiferencaDeMaiusculas) {
  TdmGeral geral;
  EXPECT_TRUE(geral.ValidaSenhaUsuario(7, QStringLiteral("Segredo1")));
  EXPECT_TRUE(geral.ValidaSenhaUsuario(7, QStringLiteral("SEGREDO1")));
  EXPECT_TRUE(geral.ValidaSenhaUsuario(7, QStringLiteral("segredo1")));
  EXPECT_FALSE(geral.ValidaSenhaUsuario(7, QStringLiteral("segredo2")));
  EXPECT_FALSE(geral.ValidaSenhaUsuario(8, QStringLiteral("Segredo1")));  // no such user
}

// A user whose password was never stored is refused whatever is typed, the empty text too.
TEST_F(Senhas, UsuarioSemSenhaGravadaNaoEntra) {
  Executa(QStringLiteral("update GER_USUARIO set SENHA = null where USUARIO = 7"));
  TdmGeral geral;
  for (const QString &digitada : {QString(), QStringLiteral(""), QStringLiteral(" "), QStringLiteral("Segredo1")})
    EXPECT_FALSE(geral.ValidaSenhaUsuario(7, digitada)) << digitada.toStdString();
}

TEST_F(Senhas, SenhasErradasContamPorDiaEBloqueiamNoLimite) {
  TdmGeral geral;
  const QString invalida = QStringLiteral("Usuário ou senha inválida.\r\n");

  // Without the control only the warning: nothing is counted.
  EXPECT_TRUE(geral.GravaSenhaErrada(7, 3, QStringLiteral("N")));
  EXPECT_TRUE(geral.GravaSenhaErrada(7, 0, QStringLiteral("S")));
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Usuário ou senha inválida."));
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  EXPECT_FALSE(Le(QStringLiteral("select NRO_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = 7")).isValid());

  EXPECT_TRUE(geral.GravaSenhaErrada(7, 3, QStringLiteral("S")));
  EXPECT_EQ(roteiro.Last().text,
            invalida + QStringLiteral("Usuário ainda possui [2] tentativas antes do bloqueio do sistema."));
  EXPECT_TRUE(geral.GravaSenhaErrada(7, 3, QStringLiteral("S")));
  EXPECT_EQ(roteiro.Last().text,
            invalida + QStringLiteral("Usuário ainda possui [1] tentativas antes do bloqueio do sistema."));

  // A new processing date starts the count again, although yesterday's was one short of the limit.
  apl.SetDataProcessamento(D(2025, 3, 11));
  EXPECT_TRUE(geral.GravaSenhaErrada(7, 3, QStringLiteral("S")));
  EXPECT_EQ(Le(QStringLiteral("select NRO_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = 7")).toInt(), 1);
  EXPECT_TRUE(geral.GravaSenhaErrada(7, 3, QStringLiteral("S")));
  EXPECT_FALSE(geral.GravaSenhaErrada(7, 3, QStringLiteral("S")));
  EXPECT_EQ(roteiro.Last().text,
            invalida + QStringLiteral("Usuário ultrapassou o limite diário de [3] senhas erradas e será bloqueado. "
                                      "\r\nFavor entrar em contato com o Administrador do Sistema para desbloqueio."));
  EXPECT_EQ(Le(QStringLiteral("select BLOQUEADO || '|' || IP_BLOQUEIO || '|' || NRO_DIGITACAO_SENHA_ERRADA || '|' || "
                              "cast(DTA_DIGITACAO_SENHA_ERRADA as date) from GER_USUARIO where USUARIO = 7"))
                .toString(),
            QStringLiteral("S|10.0.0.9|3|2025-03-11"));

  geral.InicializaContagemSenha(7);
  EXPECT_FALSE(Le(QStringLiteral("select NRO_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = 7")).isValid());
  EXPECT_FALSE(Le(QStringLiteral("select DTA_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = 7")).isValid());
}

// A wrong password the database does not let be counted is not told as counted: the user is not
// offered attempts that nothing holds back, and the attempt is refused as at the limit.
TEST_F(Senhas, SenhaErradaQueNaoSeGravaNaoPassaPorContada) {
  Executa(QStringLiteral("create exception E_SEM_CONTAGEM 'Usuario sem contagem'"));
  Executa(QStringLiteral("create trigger TG_SEM_CONTAGEM for GER_USUARIO before update as begin if "
                         "(new.NRO_DIGITACAO_SENHA_ERRADA is distinct from old.NRO_DIGITACAO_SENHA_ERRADA) then "
                         "exception E_SEM_CONTAGEM; end"));
  TdmGeral geral;
  EXPECT_FALSE(geral.GravaSenhaErrada(7, 3, QStringLiteral("S")));
  EXPECT_FALSE(Le(QStringLiteral("select NRO_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = 7")).isValid());
  EXPECT_FALSE(roteiro.Last().text.contains(QStringLiteral("tentativas"))) << qPrintable(roteiro.Last().text);
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Usuário ou senha inválida.\r\nNão foi possível registrar "
                                                            "a tentativa")))
      << qPrintable(roteiro.Last().text);
  EXPECT_TRUE(roteiro.Last().text.contains(QStringLiteral("Usuario sem contagem"))) << qPrintable(roteiro.Last().text);

  // Nor is a user row that cannot be read taken for an unknown login that has nothing to count.
  Executa(QStringLiteral("drop view GER_USUARIO_CONSULTA"));
  Executa(QStringLiteral("alter table GER_USUARIO drop IP_BLOQUEIO"));
  EXPECT_FALSE(geral.GravaSenhaErrada(7, 3, QStringLiteral("S")));
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Usuário ou senha inválida.\r\nNão foi possível registrar "
                                                            "a tentativa")))
      << qPrintable(roteiro.Last().text);
}

TEST_F(Senhas, HistoricoComparaAsUltimasSenhasCifradas) {
  TdmGeral geral;
  const QString a = ZynUtils::Cript(QStringLiteral("A1")), b = ZynUtils::Cript(QStringLiteral("B2")),
                c = ZynUtils::Cript(QStringLiteral("C3")), d = ZynUtils::Cript(QStringLiteral("D4"));
  int minuto = 0;
  for (const QString &s : {a, b, c, d})  // a the oldest, d the latest
    Executa(QStringLiteral("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (7, "
                           "'2025-01-01 10:%1:00', '%2')")
                .arg(minuto++, 2, 10, QLatin1Char('0'))
                .arg(s));
  EXPECT_TRUE(geral.VerificaUltimasSenhas(7, 3, a));   // only the three latest count
  EXPECT_FALSE(geral.VerificaUltimasSenhas(7, 3, b));
  EXPECT_FALSE(geral.VerificaUltimasSenhas(7, 3, d));
  EXPECT_FALSE(geral.VerificaUltimasSenhas(7, 4, a));
  EXPECT_TRUE(geral.VerificaUltimasSenhas(7, 0, d));
  EXPECT_TRUE(geral.VerificaUltimasSenhas(8, 3, d));

  // The history keeps the enciphered text; a password in clear is refused without being named.
  geral.GravaHistoricoSenha(7, ZynUtils::Cript(QStringLiteral("E5")));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_USUARIO_HISTORICO where USUARIO = 7")).toInt(), 5);
  EXPECT_FALSE(geral.VerificaUltimasSenhas(7, 1, ZynUtils::Cript(QStringLiteral("E5"))));
  try {
    geral.GravaHistoricoSenha(7, QStringLiteral("Clara9"));
    ADD_FAILURE() << "a password in clear was stored";
  } catch (const std::exception &e) {
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("Clara9")));
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_USUARIO_HISTORICO where SENHA = 'Clara9'")).toInt(), 0);

  // Under the program's built-in key no new password is stored (it would be as good as in
  // clear); what is stored still reads and checks.
  ZynUtils::DefineChaveCifraPadrao(true);
  const auto restaura = qScopeGuard([] { ZynUtils::DefineChaveCifraPadrao(false); });
  const QString cifrada = ZynUtils::Cript(QStringLiteral("E6"));
  try {
    geral.GravaHistoricoSenha(7, cifrada);
    ADD_FAILURE() << "a password was stored under the built-in key";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), ZynUtils::kMensagemChaveCifraPadrao);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("CHAVE_CRIPTOGRAFIA")));
  }
  EXPECT_THROW(ZynUtils::CriptSegredo(QStringLiteral("E6")), runtime::Exception);
  EXPECT_EQ(ZynUtils::DeCript(cifrada), QStringLiteral("E6"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_USUARIO_HISTORICO where USUARIO = 7")).toInt(), 5);
}

// The login takes "abc123" for "Abc123", so the history must not take it back either: a recent
// password in other letter case is refused, an old one (past the count) and another password pass.
TEST_F(Senhas, HistoricoNaoAceitaSenhaRecenteEmOutraCaixa) {
  TdmGeral geral;
  int minuto = 0;
  for (const char *s : {"Velha1", "Abc123", "Nova77"})  // the oldest first
    Executa(QStringLiteral("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (7, "
                           "'2025-01-01 10:%1:00', '%2')")
                .arg(minuto++, 2, 10, QLatin1Char('0'))
                .arg(ZynUtils::Cript(QString::fromLatin1(s))));
  const struct {
    const char *nova;
    bool aceita;
  } casos[] = {{"Abc123", false}, {"abc123", false}, {"ABC123", false}, {"nOVA77", false},
               {"velha1", true},  {"Abd123", true}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nova);
    EXPECT_EQ(geral.VerificaUltimasSenhas(7, 2, ZynUtils::Cript(QString::fromLatin1(c.nova))), c.aceita);
  }
  // A stored text that does not decipher still refuses itself, and only itself.
  Executa(QStringLiteral("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (7, "
                         "'2025-01-01 11:00:00', 'Clara9')"));
  EXPECT_FALSE(geral.VerificaUltimasSenhas(7, 1, QStringLiteral("Clara9")));
  EXPECT_TRUE(geral.VerificaUltimasSenhas(7, 1, QStringLiteral("CLARA9")));
}

TEST_F(Senhas, LoginCarregaOsValoresDoUsuario) {
  Executa(QStringLiteral("update GER_USUARIO set NRO_DIGITACAO_SENHA_ERRADA = 2, DTA_DIGITACAO_SENHA_ERRADA = "
                         "'2025-03-10' where USUARIO = 7"));
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 2, "
                         "41, 7, 5)"));
  Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 2, 5, "
                         "'A')"));
  Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, TIPO_MARCA) values (1, 2, 'Q') "
                         "matching (EMPRESA, REVENDA)"));
  apl.SetMecanicoUsuario(99);  // of another dealership: no mechanic row here, none here
  TdmGeral geral;
  QString ramal, modalidade, tipoMarca;
  int vendedor = 0, departamento = 0, mecanico = 0;
  const QString ip = QStringLiteral("10.1.1.1' or 'x'='x");  // stored as typed
  geral.AtualizaVarLogin(7, 1, 2, ip, ramal, modalidade, tipoMarca, vendedor, departamento, mecanico);
  EXPECT_EQ(ramal, QStringLiteral("2231"));
  EXPECT_EQ(vendedor, 41);
  EXPECT_EQ(departamento, 5);
  EXPECT_EQ(modalidade, QStringLiteral("A"));
  EXPECT_EQ(mecanico, 0);
  EXPECT_EQ(apl.MecanicoUsuario(), 0);
  EXPECT_EQ(tipoMarca, QStringLiteral("Q"));
  EXPECT_EQ(apl.VendedorUsuario(), 41);
  EXPECT_EQ(Le(QStringLiteral("select IP from GER_USUARIO where USUARIO = 7")).toString(), ip);
  EXPECT_FALSE(Le(QStringLiteral("select NRO_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = 7")).isValid());

  // A failure ends it quietly: the values read before it stay, the arguments keep theirs.
  Executa(QStringLiteral("update GER_USUARIO set RAMAL_TELEFONICO = '9' where USUARIO = 7"));
  ramal.clear();
  const QString longo(200, u'9');  // more than the column holds: the first step fails
  EXPECT_NO_THROW(geral.AtualizaVarLogin(7, 1, 2, longo, ramal, modalidade, tipoMarca, vendedor, departamento, mecanico));
  EXPECT_TRUE(ramal.isEmpty());
  EXPECT_EQ(apl.RamalUsuario(), QStringLiteral("2231"));
}

// The login into another dealership takes that dealership's values: a user who is salesman and
// mechanic in 1.2 but neither in 1.3 is no salesman there, and salesman 41 of 1.2 (another person's
// number in 1.3) is not carried over, nor his department's modality or the brand kind.
TEST_F(Senhas, LoginEmOutraRevendaNaoHerdaOsValoresDaAnterior) {
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 2, "
                         "41, 7, 5)"));
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 3, "
                         "41, 8, 6)"));
  Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 2, 5, "
                         "'A')"));
  Executa(QStringLiteral("insert into OFI_MECANICO (EMPRESA, REVENDA, USUARIO, MECANICO) values (1, 2, 7, 12)"));
  Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, TIPO_MARCA) values (1, 2, 'Q') "
                         "matching (EMPRESA, REVENDA)"));
  TdmGeral geral;
  QString ramal, modalidade, tipoMarca;
  int vendedor = 0, departamento = 0, mecanico = 0;
  geral.AtualizaVarLogin(7, 1, 2, QStringLiteral("10.1.1.1"), ramal, modalidade, tipoMarca, vendedor, departamento,
                         mecanico);
  EXPECT_EQ((std::vector<int>{vendedor, departamento, mecanico}), (std::vector<int>{41, 5, 12}));
  EXPECT_EQ(modalidade, QStringLiteral("A"));
  EXPECT_EQ(tipoMarca, QStringLiteral("Q"));

  geral.AtualizaVarLogin(7, 1, 3, QStringLiteral("10.1.1.1"), ramal, modalidade, tipoMarca, vendedor, departamento,
                         mecanico);
  EXPECT_EQ((std::vector<int>{vendedor, departamento, mecanico}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ((std::vector<int>{apl.VendedorUsuario(), apl.DepartamentoUsuario(), apl.MecanicoUsuario()}),
            (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(modalidade, QString());
  EXPECT_EQ(apl.Modalidade(), QString());
  EXPECT_EQ(tipoMarca, QString());  // 1.3 has no dealership row
  EXPECT_EQ(ramal, apl.RamalUsuario());  // the user's own, whatever the dealership
}

TEST_F(Senhas, DatasDaAgendaEmDiasUteis) {
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, FABRICANTE, OS_GARANTIA_FABRICA, "
                         "AGENDA_DIAS_LEMBRAR, AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, AGENDA_DIAS_TOLER_LEM) "
                         "values (1, 2, 880, 'S', 2, 0, 5, 40)"));
  // Working days from 11 March, one holiday on 12 March: only 14 of them to start with.
  TDateTime dia = D(2025, 3, 11);
  std::vector<TDateTime> uteis;
  for (int i = 0; i < 15; ++i, dia += 1) {
    if (dia == D(2025, 3, 12)) {
      Calendario(dia, "F");
      continue;
    }
    Calendario(dia, "N");
    uteis.push_back(dia);
  }
  Calendario(D(2025, 3, 10), "N");  // the processing date itself does not count
  ASSERT_EQ(uteis.size(), 14u);

  const TDateTime antes = D(2000, 1, 1);
  apl.SetDataLembrar(antes);
  apl.SetDataPreAgendado(antes);
  apl.SetDataToleranciaPre(antes);
  apl.SetDataToleranciaLem(antes);
  testsupport::MensagensCallback msgs;
  TdmGeral geral;
  int cliente = 0, lembrar = 0, pre = 0, tolPre = 0, tolLem = 0;
  bool buscar = true;
  QString dl, dp, dtp, dtl;
  geral.Servidor().AtualizaParametros(cliente, lembrar, pre, tolPre, tolLem, buscar, dl, dp, dtp, dtl, &msgs);
  EXPECT_FALSE(buscar);
  ASSERT_EQ(msgs.textos.size(), 1);
  EXPECT_EQ(msgs.textos[0], QStringLiteral("mtInformation#$#O calendário para o próximo mês não está cadastrado.\rAcesse "
                                           "o menu: Configuração > Cadastros > Calendário, e inclua os dados solicitados."));
  EXPECT_EQ(cliente, 880);
  EXPECT_EQ(apl.ClienteOSGarantiaFabrica(), 880);
  EXPECT_EQ((std::vector<int>{lembrar, pre, tolPre, tolLem}), (std::vector<int>{2, 0, 5, 40}));
  for (const QString &t : {dl, dp, dtp, dtl}) EXPECT_EQ(runtime::StrToDateTime(t), antes);

  // A fifteenth working day: the n-th day of the list for each number, the one before for 0,
  // the last listed when the list is shorter.
  Calendario(dia, "N");
  uteis.push_back(dia);
  buscar = true;
  TDateTime l = 0, p = 0, tp = 0, tl = 0;
  geral.AtualizaParametros(cliente, lembrar, pre, tolPre, tolLem, buscar, l, p, tp, tl);
  EXPECT_TRUE(buscar);
  EXPECT_EQ(l, uteis[1]);
  EXPECT_EQ(p, uteis[1]);
  EXPECT_EQ(tp, uteis[4]);
  EXPECT_EQ(tl, uteis.back());
  EXPECT_EQ(apl.DataToleranciaLem(), uteis.back());

  // Without the factory-warranty row the customer goes back to 0.
  Executa(QStringLiteral("update OFI_PARAMETRO set OS_GARANTIA_FABRICA = 'N'"));
  geral.AtualizaParametros(cliente, lembrar, pre, tolPre, tolLem, buscar, l, p, tp, tl);
  EXPECT_EQ(cliente, 0);
}

TEST_F(Senhas, ValidadePassaOsFeriados) {
  Calendario(D(2025, 4, 18), "F");
  Calendario(D(2025, 4, 19), "F");
  Calendario(D(2025, 4, 20), "D");
  Calendario(D(2025, 4, 22), "F");
  TdmGeral geral;
  const TDateTime base = D(2025, 4, 8) + runtime::EncodeTime(14, 30, 0, 0);
  EXPECT_EQ(geral.CalculaDataValidade(1, 2, 10, base), D(2025, 4, 20) + runtime::EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(geral.CalculaDataValidade(1, 2, 13, base), D(2025, 4, 21) + runtime::EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(geral.CalculaDataValidade(1, 2, 14, base), D(2025, 4, 23) + runtime::EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(geral.CalculaDataValidade(1, 3, 10, base), D(2025, 4, 18) + runtime::EncodeTime(14, 30, 0, 0));
}

TEST_F(Senhas, BaseDeProducaoMarcadaPelaPrimeiraQuePergunta) {
  TdmGeral geral;
  Executa(QStringLiteral("delete from GER_EMPRESA where EMPRESA = 1"));
  EXPECT_FALSE(geral.EhBaseDeProducao());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_EMPRESA where BASE_PRODUCAO is not null")).toInt(), 0);

  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
  EXPECT_TRUE(geral.EhBaseDeProducao());
  const QString marca = Le(QStringLiteral("select BASE_PRODUCAO from GER_EMPRESA where EMPRESA = 1")).toString();
  EXPECT_EQ(ZynUtils::DeCript(marca), (db.Path() + QStringLiteral("-ZYN")).toUpper());
  EXPECT_TRUE(geral.EhBaseDeProducao());
  apl.SetDataBase(QStringLiteral("copia.fdb"));
  EXPECT_FALSE(geral.EhBaseDeProducao());
  EXPECT_EQ(Le(QStringLiteral("select BASE_PRODUCAO from GER_EMPRESA where EMPRESA = 1")).toString(), marca);
}
