// The general data module pair on a real database: every dataset bound and opening on the schema,
// the update keys the server marks, the statement as SQL Server would receive it, the messages
// and error reports of server code, the sibling libraries' life cycle and the library list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include "common/rewriter/ConverteSQL.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/siblings/DOVodir01.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"

using ZynUtils::Json;

namespace {

// Sibling libraries that answer as a test says and count their finalisations.
struct Bibliotecas {
  // The counter is a pointer into Bibliotecas because the library object is handed over to the
  // siblings registry, while the count must be readable by the test.
  struct VOD : siblings::DefaultVODidad01 {
    bool aceita = true;
    int *finalizadas;
    explicit VOD(int *f) : finalizadas(f) {}
    bool InicializaGeral01(const QString &, int) override { return aceita; }
    QString VersaoGeral01() override { return QStringLiteral("7.1"); }
    void FinalizaGeral01(int) override {
      // The call is counted before it raises, so the total shows that finalisation was reached
      // even though it failed.
      ++*finalizadas;
      throw std::runtime_error("falha ao finalizar");  // must not escape
    }
  };
  struct DOV : siblings::DefaultDOVodir01 {
    bool aceita = true;
    int *finalizadas;
    explicit DOV(int *f) : finalizadas(f) {}
    bool InicializaPecas01(const QString &, int) override { return aceita; }
    QString VersaoPecas01() override { return QStringLiteral("3.2"); }
    void FinalizaPecas01(int) override { ++*finalizadas; }
  };
  // Hands both libraries to the registry. It must run before a TdmGeral is created, because
  // creating the module is what initialises them and may refuse the version.
  Bibliotecas(bool AceitaGeral, bool AceitaPecas) {
    auto v = std::make_unique<VOD>(&finalizadas);
    v->aceita = AceitaGeral;
    auto d = std::make_unique<DOV>(&finalizadas);
    d->aceita = AceitaPecas;
    siblings::SetVODidad01(std::move(v));
    siblings::SetDOVodir01(std::move(d));
    // The module's request to end the program is only counted here, so the test can go on after a
    // refused version.
    UModuloDados::PedidoTermino = [this] { ++terminos; };
  }
  // The registry and the callback are global and the callback holds this object's address, so all
  // three are reset before the object goes.
  ~Bibliotecas() {
    siblings::SetVODidad01(nullptr);
    siblings::SetDOVodir01(nullptr);
    UModuloDados::PedidoTermino = nullptr;
  }
  int finalizadas = 0;
  int terminos = 0;
};

// Gives the tests a known database version and scripted dialogs, so that messages are recorded and
// answered without a user.
class ModuloGeral : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    // This version appears word for word in the incompatibility messages of the sibling libraries
    // test.
    apl.SetVersaoBD(QStringLiteral("2025.1"));
  }
  dialogs::ScriptedDialogs roteiro;
  // Declared after roteiro because it is built on it; members are destroyed in reverse order, so
  // the scope ends while the script still exists.
  dialogs::ScopedDialogs escopo{roteiro};
};

// A value for every parameter of a design statement, by the parameter's meaning.
void PreencheParametros(data::Params &Params) {
  for (data::Param &p : Params) {
    // Comparing in upper case makes DataValidade and DATAVALIDADE the same: both get a date, while
    // a name that fits none of the tests, such as Empresa, gets 1.
    const QString n = p.Name().toUpper();
    if (n.startsWith(u"DATA"))
      p.SetAsDateTime(runtime::EncodeDate(2025, 3, 10));
    else if (n == u"LOGIN" || n == u"FORMULARIO" || n == u"POPUP" || n == u"STATUS" || n.startsWith(u"SERIE") ||
             n.contains(u"TRANSACAO"))
      p.SetAsString(QStringLiteral("N"));
    else
      p.SetAsInteger(1);
  }
}

}  // namespace

TEST_F(ModuloGeral, CadaConjuntoLigadoAoSeuProvedorEAbreNoEsquema) {
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // Client and server must agree on the type of this counter, so it is checked on both sides
  // before any dataset is opened.
  EXPECT_EQ(geral.cdsDefault.ParamByName(QStringLiteral("CONTADOR1")).DataType(), data::FieldType::BCD);
  EXPECT_EQ(s.cdsDefault.ParamByName(QStringLiteral("CONTADOR1")).DataType(), data::FieldType::BCD);
  int abertos = 0;
  for (const auto &d : s.SQLDataSets()) {
    TSQLDataSet *sds = d.get();
    // Datasets without a statement of their own receive it at run time, so there is nothing to
    // open here.
    if (sds->CommandText().isEmpty()) continue;
    SCOPED_TRACE(sds->Name.toStdString());
    // The three-letter prefix is dropped to reach the partners by name: sdsMenu gives Menu, and
    // from it cdsMenu and dspMenu.
    const QString sufixo = sds->Name.mid(3);
    data::ClientDataSet *cds = geral.FindClientDataSet(QStringLiteral("cds") + sufixo);
    // Used when the client module has no dataset of that name. It is bound to the matching
    // provider and given the same parameter names, so the server's statement is still opened
    // against the schema.
    data::ClientDataSet proprio(QStringLiteral("cds") + sufixo);  // the server's own datasets
    if (!cds) {
      proprio.SetProvider(s.FindProvider(QStringLiteral("dsp") + sufixo));
      for (const data::Param &p : sds->Params()) proprio.Params().Add(p.Name());
      cds = &proprio;
    }
    // An assertion rather than an expectation: opening through another provider would test a
    // different statement.
    ASSERT_EQ(cds->GetProvider(), s.FindProvider(QStringLiteral("dsp") + sufixo));
    ASSERT_EQ(cds->Params().Count(), sds->Params().Count());
    PreencheParametros(cds->Params());
    EXPECT_NO_THROW(cds->Open());
    EXPECT_TRUE(cds->Active());
    cds->Close();
    ++abertos;
  }
  // A floor on the number opened, so the test cannot pass because the loop skipped nearly
  // everything.
  EXPECT_GE(abertos, 78);

  // The free statements reach their provider too, and unbound datasets stay in memory.
  EXPECT_EQ(geral.sdsConsulta.GetProvider(), s.FindProvider(QStringLiteral("dspConsulta")));
  EXPECT_EQ(geral.cdsConsulta.GetProvider(), s.FindProvider(QStringLiteral("dspConsulta")));
  EXPECT_EQ(geral.cdsGrupoMenu.GetProvider(), s.FindProvider(QStringLiteral("dspGrupoMenu")));
  EXPECT_EQ(geral.cdsPermissaoMenuA.GetProvider(), s.FindProvider(QStringLiteral("dspPermissaoMenuA")));
  EXPECT_EQ(geral.cdsPermissaoMenuB.GetProvider(), nullptr);
  // This server dataset has no provider under the usual name, so clients cannot reach it that way.
  EXPECT_EQ(s.FindProvider(QStringLiteral("dspConsultaLoc")), nullptr);

  geral.sdsAux.SetCommandText(QStringLiteral("select count(*) from GER_EMPRESA"));
  geral.sdsAux.Open();
  EXPECT_EQ(geral.sdsAux.RecordCount(), 1);
  // An unknown name raises an error instead of being ignored, while a known dataset can be closed
  // by name.
  EXPECT_THROW(s.FechaSds(QStringLiteral("sdsNaoExiste")), data::DataError);
  EXPECT_NO_THROW(s.FechaSds(QStringLiteral("sdsAux")));
}

TEST_F(ModuloGeral, SessoesAtivasContamSoAsAplicacoesDoSistema) {
  // The three users cover the cases: 31 is active and holds function 40, 32 is active without it,
  // and 33 holds it but is inactive.
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO) values (31, 'ANA', 'Ana', 'S')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO) values (32, 'BIA', 'Bia', 'S')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO) values (33, 'CAU', 'Cau', 'N')"));
  Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (FUNCAO, USUARIO) values (40, 31)"));
  Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (FUNCAO, USUARIO) values (40, 33)"));
  int id = 1;
  // All four sessions belong to user 31. Three names count and 'outro' does not, so the expected
  // figure is 3; lower case and endings such as ".exe" or " web" do not keep a name from counting.
  for (const char *app : {"veltra.exe", "Dorvex", "outro", "QUORVANTOREK web"})
    Executa(QStringLiteral("insert into GER_SESSAO_USUARIO (ID, USUARIO, NOME_APLICATIVO) values (%1, 31, '%2')")
                .arg(id++)
                .arg(QString::fromLatin1(app)));
  TdmGeral geral;
  data::ClientDataSet &c = geral.cdsUsuarioConFunc;
  c.ParamByName(QStringLiteral("FUNCAO")).SetAsInteger(40);
  // The user given here is listed even without the function, which is why Bia appears beside Ana.
  c.ParamByName(QStringLiteral("Usuario")).SetAsInteger(32);
  c.Open();
  ASSERT_EQ(c.RecordCount(), 2);  // the inactive holder of the function is left out
  EXPECT_EQ(c.FieldByName(QStringLiteral("NOME")).AsString(), "Ana");
  EXPECT_EQ(c.FieldByName(QStringLiteral("SESSOES_ATIVAS")).AsInteger(), 3);
  c.Next();
  EXPECT_EQ(c.FieldByName(QStringLiteral("NOME")).AsString(), "Bia");
  // A user with no sessions stays in the result and reads as 0.
  EXPECT_EQ(c.FieldByName(QStringLiteral("SESSOES_ATIVAS")).AsInteger(), 0);
}

TEST_F(ModuloGeral, ChavesMarcadasDecidemOQueAAtualizacaoEscreve) {
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (5, 'Cliente')"));
  // The campaign runs through 2025, so the date of 1 June passed below falls within its validity
  // and the contact is returned.
  Executa(QStringLiteral(
      "insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, DTA_VALIDADE_INI, DTA_VALIDADE_FIM, DESTINO, TIPO) "
      "values (1, 3, 'Recall', '2025-01-01', '2025-12-31', 'M', 'R')"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, CAMPANHA) values (1, 2, 8, 5, 3)"));
  Executa(QStringLiteral("insert into GER_MENU (MENU, DESCRICAO, ICONE) values (10, 'Cadastros', 'a')"));
  TdmGeral geral;

  // A campaign contact: the joined campaign columns are never written back.
  data::ClientDataSet &camp = geral.cdsConCampanha;
  camp.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  camp.ParamByName(QStringLiteral("Revenda")).SetAsInteger(2);
  camp.ParamByName(QStringLiteral("Cliente")).SetAsInteger(5);
  camp.ParamByName(QStringLiteral("DataValidade")).SetAsDateTime(runtime::EncodeDate(2025, 6, 1));
  camp.Open();
  ASSERT_EQ(camp.RecordCount(), 1);
  // Masking with InKey tests that one flag and leaves the others free; the joined column below
  // must have no flags at all.
  EXPECT_EQ(camp.FieldByName(QStringLiteral("CONTATO")).ProviderFlags & data::InKey, unsigned(data::InKey));
  EXPECT_EQ(camp.FieldByName(QStringLiteral("DES_CAMPANHA")).ProviderFlags, 0u);
  // Two columns change on screen, but only OBSERVACAO belongs to the contact. The campaign name
  // has to remain 'Recall' in its own table.
  camp.Edit();
  camp.FieldByName(QStringLiteral("OBSERVACAO")).SetAsString(QStringLiteral("ligou"));
  camp.FieldByName(QStringLiteral("DES_CAMPANHA")).SetAsString(QStringLiteral("mudou na tela"));
  camp.Post();
  // Post sends the change at once, so a count of 0 means that it was applied and nothing waits.
  EXPECT_EQ(camp.ChangeCount(), 0);
  EXPECT_EQ(Le(QStringLiteral("select OBSERVACAO from CAC_CONTATO where CONTATO = 8")).toString(), "ligou");
  EXPECT_EQ(Le(QStringLiteral("select DES_CAMPANHA from CAC_CAMPANHA where CAMPANHA = 3")).toString(), "Recall");

  // A menu row: ICONE never written; the row is found by MENU alone, so a change made meanwhile
  // by someone else to another column does not stop the update.
  data::ClientDataSet &menu = geral.cdsMenu;
  menu.Open();
  EXPECT_EQ(menu.FieldByName(QStringLiteral("ICONE")).ProviderFlags, 0u);
  // Changes the row behind the open dataset, whose copy now differs from the database in
  // TIPO_TELA.
  Executa(QStringLiteral("update GER_MENU set TIPO_TELA = 'X' where MENU = 10"));
  menu.Edit();
  menu.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Registros"));
  menu.FieldByName(QStringLiteral("ICONE")).SetAsString(QStringLiteral("b"));
  menu.Post();
  EXPECT_EQ(menu.ChangeCount(), 0);
  EXPECT_EQ(Le(QStringLiteral("select DESCRICAO from GER_MENU where MENU = 10")).toString(), "Registros");
  EXPECT_EQ(Le(QStringLiteral("select cast(ICONE as varchar(10)) from GER_MENU where MENU = 10")).toString(), "a");
  // The key marks are set when the dataset opens, so it must be closed and opened again for the
  // switch below to take effect.
  menu.Close();

  // Without the marking the provider's own flags hold: MENU is no longer the key.
  geral.SetsdsMenuAfterOpen(true);
  menu.Open();
  EXPECT_EQ(menu.FieldByName(QStringLiteral("MENU")).ProviderFlags & data::InKey, 0u);
  EXPECT_NE(menu.FieldByName(QStringLiteral("ICONE")).ProviderFlags, 0u);
  menu.Close();
  // Passing false brings the marking back at the next opening, and MENU is the key again.
  geral.SetsdsMenuAfterOpen(false);
  menu.Open();
  EXPECT_EQ(menu.FieldByName(QStringLiteral("MENU")).ProviderFlags & data::InKey, unsigned(data::InKey));
}

TEST(ModuloGeralSqlServer, ValoresEscritosNoComandoEOComandoOriginalDepoisDeFechar) {
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  // The branch is an input of the statement conversion; the same 4 is passed when the expected
  // text is built below.
  apl.SetRevenda(4);
  {
    TdmGeralServer s;
    TSQLConnection conexao;
    s.SetaConexao(conexao);
    // A sub-select: the values go into the text, apostrophes doubled, and the parameters go.
    TSQLDataSet &ds = s.sdsUsuarioConFunc;
    // Kept because the before-open step overwrites the command text, and closing must bring back
    // exactly this one.
    const QString original = ds.CommandText();
    ds.Params().ParamByName(QStringLiteral("FUNCAO")).SetAsInteger(40);
    // The apostrophe belongs to the value. Doubled and put in quotes, 7' is written as '7'''.
    ds.Params().ParamByName(QStringLiteral("Usuario")).SetAsString(QStringLiteral("7'"));
    s.sdsPadraoBeforeOpen(ds);
    QString escrito = original + u' ';
    escrito.replace(QStringLiteral(":FUNCAO)"), QStringLiteral("/*FUNCAO*/'40')"));
    // Markers carry the parameter's name as the dataset holds it (upper case).
    escrito.replace(QStringLiteral(":Usuario)"), QStringLiteral("/*USUARIO*/'7''')"));
    // The expected text goes through the same conversion, so the comparison is about how the
    // values are written and not about the dialect rules.
    EXPECT_EQ(ds.CommandText(),
              ZynUtils::ConverteSQLBancoDados(escrito, QStringLiteral("SQLSERVER"), 4, false).trimmed());
    EXPECT_EQ(ds.Params().Count(), 0);
    // Called by hand, as no real opening took place. Without the restored text and its two
    // parameters, a second opening would have nowhere to put new values.
    s.sdsPadraoAfterClose(ds);
    EXPECT_EQ(ds.CommandText(), original);
    EXPECT_EQ(ds.Params().Count(), 2);

    // Without a sub-select the statement and its parameters go as they are.
    TSQLDataSet &rev = s.sdsRevendaAtual;
    const QString texto = rev.CommandText();
    // The parameters hold values, so their staying in place is due to the form of the statement
    // and not to their being empty.
    PreencheParametros(rev.Params());
    s.sdsPadraoBeforeOpen(rev);
    EXPECT_EQ(rev.CommandText(), texto);
    EXPECT_EQ(rev.Params().Count(), 2);
  }
  Aplicacao = nullptr;
}

TEST_F(ModuloGeral, MensagensDoServidorChegamAoDialogoEAResposta) {
  TdmGeral geral;
  // Creates the object behind udmGeral::CallbackMensagem, so it has to come before the reference
  // taken on the next line.
  udmGeral::TMessageCallback::CreateCallback();
  TDBXCallback &cb = *udmGeral::CallbackMensagem;
  struct Caso {
    const char *mensagem;
    dialogs::Kind tipo;
    const char *texto;
    int resposta;  // modal result queued; 0: none
    // Plain messages return false; a confirmation returns true only when the answer is yes.
    Json esperado;
  };
  // The part before the first "#$#" chooses the dialog and the rest is its text. An unknown kind,
  // or a message with no separator, is shown as a warning.
  const Caso casos[] = {
      {"mtInformation#$#Feito.", dialogs::Kind::Information, "Feito.", 0, false},
      {"mtError#$#[Erro 9] Falhou.", dialogs::Kind::Error, "[Erro 9] Falhou.", 0, false},
      {"mtConfirmation#$#Continuar?", dialogs::Kind::Confirmation, "Continuar?", dialogs::mrYes, true},
      {"mtConfirmation#$#Continuar?", dialogs::Kind::Confirmation, "Continuar?", dialogs::mrNo, false},
      {"mtCustom#$#Livre", dialogs::Kind::Custom, "Livre", 0, false},
      {"mtWarning#$#Cuidado", dialogs::Kind::Warning, "Cuidado", 0, false},
      {"mtQualquer#$#Desconhecido", dialogs::Kind::Warning, "Desconhecido", 0, false},
      {"Sem separador", dialogs::Kind::Warning, "Sem separador", 0, false},
      // The kind is the head's: a text that names another kind does not change it.
      {"mtWarning#$#texto com mtError", dialogs::Kind::Warning, "texto com mtError", 0, false},
      {"mtWarning#$#Responda mtConfirmation", dialogs::Kind::Warning, "Responda mtConfirmation", 0, false},
      {"mtConfirmation#$#Ignorar o mtInformation?", dialogs::Kind::Confirmation, "Ignorar o mtInformation?",
       dialogs::mrYes, true},
      {"mtError#$#Falhou: InputBox#$#a", dialogs::Kind::Error, "Falhou: InputBox#$#a", 0, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.mensagem);
    // Drops the dialogs of the previous case, so that exactly one is expected each time.
    roteiro.Clear();
    // The answer is queued before the call because the dialog takes it as soon as it is shown.
    if (c.resposta) roteiro.Answer(c.resposta);
    EXPECT_EQ(cb.Execute(Json(c.mensagem)), c.esperado);
    ASSERT_EQ(roteiro.Shown().size(), 1);
    EXPECT_EQ(roteiro.Last().kind, c.tipo);
    EXPECT_EQ(roteiro.Last().text, QString::fromUtf8(c.texto));
  }

  roteiro.Clear();
  // An input request carries title, question and initial value after its head. The typed text
  // comes back as a string, "12", not as a number.
  roteiro.AnswerText(QStringLiteral("12"));
  EXPECT_EQ(cb.Execute(Json("InputBox#$#Quantidade#$#Quantas?#$#1")), Json("12"));
  ASSERT_TRUE(roteiro.Last().input);
  EXPECT_EQ(roteiro.Last().caption, "Quantidade");
  EXPECT_EQ(roteiro.Last().text, "Quantas?");
  EXPECT_EQ(roteiro.Last().value, "1");
  // Cancelling returns the initial value, so the caller gets "1" as if it had been accepted.
  roteiro.CancelInput();
  EXPECT_EQ(cb.Execute(Json("InputBox#$#Quantidade#$#Quantas?#$#1")), Json("1"));

  // A value that is neither a text nor an error report gets false as its answer.
  EXPECT_EQ(cb.Execute(Json(42)), Json(false));
}

TEST_F(ModuloGeral, RelatorioDeErroDoServidorEhGravadoEMostradoDepoisDaOperacao) {
  TdmGeral geral;
  udmGeral::TMessageCallback::CreateCallback();
  roteiro.Clear();
  // The server hands the report to the callback, which fills the client module's fields. The
  // double quotes in the message are dropped on the way, while the line break in the SQL is kept.
  geral.Servidor().MensagemErro(QStringLiteral("frmNota"), QStringLiteral("Nota \"recusada\"."),
                                QStringLiteral("select 1\nfrom DUAL"), QStringLiteral("violação"), 7, 1, 2,
                                QStringLiteral("10/03/2025 10:00:00"), udmGeral::CallbackMensagem);
  // Nothing shows while the server operation runs; the timer shows it afterwards.
  EXPECT_TRUE(roteiro.Shown().empty());
  EXPECT_TRUE(geral.tmrMensagemErro.isActive());
  EXPECT_EQ(geral.sPtMens, "Nota recusada.");
  EXPECT_EQ(geral.sPtSQL, "select 1\nfrom DUAL");
  EXPECT_EQ(geral.iPtRevenda, 2);

  QString titulo, memo;
  // Registered before the timer step, because that step opens a modal dialog and does not return
  // until something closes it.
  AoAbrirDialogo([&](QWidget *w) {
    titulo = w->windowTitle();
    // The text is read before the click, while the window is still open.
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("memoLog"))->toPlainText();
    w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
  });
  // Called directly instead of waiting for the timer; it also stops the timer, so the report is
  // not shown a second time.
  geral.tmrMensagemErroTimer();
  EXPECT_FALSE(geral.tmrMensagemErro.isActive());
  EXPECT_EQ(titulo, "Aviso de Erro");
  EXPECT_EQ(memo, "Nota recusada.");
  // The search uses the form, user, company and branch passed above, so a value stored in the
  // wrong column gives 0 rows.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO where FORMULARIO = 'frmNota' and USUARIO = 7 and "
                              "EMPRESA = 1 and REVENDA = 2"))
                .toInt(),
            1);

  // A report whose user is no number fails back to the server operation.
  Json ruim = {{"PForm", "x"}, {"PUsuario", "sete"}};
  EXPECT_THROW(udmGeral::CallbackMensagem->Execute(ruim), std::exception);
}

TEST_F(ModuloGeral, BibliotecasIrmasInicializadasEFinalizadas) {
  struct Caso {
    bool geral, pecas;
    const char *mensagem;  // empty: accepted
  };
  // The message depends on which library refuses: for the first it names that one alone, for the
  // second it names both with their versions.
  const Caso casos[] = {
      {true, true, ""},
      {false, true, "Versão da DLL VODidad01.dll 7.1 incompatível com banco versão 2025.1"},
      {true, false, "Versão da DLL VODidad01.dll 7.1 e DOVodir01.dll 3.2 incompatível com banco versão 2025.1"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.mensagem);
    Bibliotecas libs(c.geral, c.pecas);
    roteiro.Clear();
    {
      // The inner block ends the module's life before the finalisations are counted, while libs is
      // still there to receive them.
      TdmGeral geral;
      EXPECT_EQ(geral.bPbNaoMostraTela, false);
      if (*c.mensagem) {
        ASSERT_EQ(roteiro.Shown().size(), 1);
        EXPECT_EQ(roteiro.Last().text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
        // A refused version leads to exactly one request to end the program.
        EXPECT_EQ(libs.terminos, 1);
      } else {
        EXPECT_TRUE(roteiro.Shown().empty());
        EXPECT_EQ(libs.terminos, 0);
      }
    }
    // Both libraries are finalised in the refused cases too, not only when their versions were
    // accepted.
    EXPECT_EQ(libs.finalizadas, 2);  // both, though the first one raised
  }
}

TEST_F(ModuloGeral, ListaDLLDaPastaDoExecutavel) {
  QTemporaryDir pasta;
  // Two libraries with different letter case, a text file and a hidden one; the last two must not
  // appear in the list.
  for (const char *nome : {"VODidad01.dll", "Pacote.BPL", "leia.txt", ".oculta.dll"}) {
    QFile f(pasta.filePath(QString::fromLatin1(nome)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A folder whose name ends like a library is listed along with the files.
  QDir(pasta.path()).mkdir(QStringLiteral("Antigas.dll"));
  {
    // Milliseconds are dropped: half a second past midnight lists as the date alone.
    QFile f(pasta.filePath(QStringLiteral("Pacote.BPL")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The time is set in UTC, half a second past midnight on 2 January 2020, and the list is
    // expected to show that same day.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(0, 0, 0, 500), QTimeZone::utc()),
                              QFileDevice::FileModificationTime));
  }
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  TdmGeral geral;
  const QStringList linhas = geral.ListaDLL().split(u'\n');
  // The folder is a global setting, so it is reset before the first assertion that could leave the
  // test early.
  Configuracao::DefineDiretorioExecutavel({});
  // The heading, three entries and the empty piece after the final line break make five.
  ASSERT_EQ(linhas.size(), 5);
  EXPECT_EQ(linhas[0], QStringLiteral("DLL pasta Client ") + pasta.path());
  // Matches the usual form of an entry, date and time to the second, for files whose time is
  // simply when the test ran.
  const QRegularExpression data(QStringLiteral("^\\|\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
  EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Antigas.dll|")));
  EXPECT_EQ(linhas[2], QStringLiteral("Pacote.BPL|02/01/2020"));
  EXPECT_TRUE(linhas[3].startsWith(QStringLiteral("VODidad01.dll|")));
  // Skips the 13 characters of "VODidad01.dll", so the pattern starts at the separator.
  EXPECT_TRUE(data.match(linhas[3].mid(13)).hasMatch()) << linhas[3].toStdString();
  EXPECT_EQ(linhas[4], QString());
}
