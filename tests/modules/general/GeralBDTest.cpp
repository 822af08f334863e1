// The parts lookup and the users-and-groups module pairs on a fresh embedded database: the
// fields prepared once at start-up, the part selection with its availability texts, and the
// all-or-nothing grant of functions to a user, and the web host's modal forms of the modules.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/conexao/SQLConnection.h"
#include "core/ponte/PonteWeb.h"
#include "modules/general/ServicosGerais.h"
#include "modules/general/udmGeral1.h"
#include "modules/general/udmGeralBD.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Availability comes through a global callback, so a test that installs one affects every dataset
// created afterwards. The fixture removes it on the way out, and the next test starts without it.
class ModulosPecasUsuarios : public ConexaoBanco {
 protected:
  void TearDown() override {
    udmGeralBD::Disponivel = nullptr;
    ConexaoBanco::TearDown();
  }
  // The inner select sorts before list() joins the values, so the text can be compared directly.
  // With no rows list() gives null rather than an empty string, which the emptied grant relies on.
  QVariant Funcoes(int usuario) {
    return Le(QStringLiteral("select list(FUNCAO, ',') from (select FUNCAO from GER_FUNCAO_USUARIO where USUARIO = ") +
              QString::number(usuario) + QStringLiteral(" order by FUNCAO)"));
  }
};

}  // namespace

TEST_F(ModulosPecasUsuarios, PreparaCamposUmaVezEOsModulosSeRegistram) {
  TdmGeralBD bd;
  TdmGeral1 usuarios;
  // The constructors alone publish the instances in the unit globals; nothing is called in
  // between.
  EXPECT_EQ(udmGeralBD::dmGeralBD, &bd);
  EXPECT_EQ(udmGeral1::dmGeral1, &usuarios);
  EXPECT_FALSE(bd.dtsspreparados);
  bd.PreparaCampos();
  ASSERT_TRUE(bd.dtsspreparados);
  // Kept so that the second preparation can be compared with the first: a repeated call must leave
  // the same fields, not append them again.
  const int campos = bd.cdsSelPeca.FieldCount();
  EXPECT_EQ(campos, 56 + 5);  // the statement's columns and the calculated ones
  EXPECT_EQ(bd.cdsAlternativa.FieldCount(), 9);
  EXPECT_TRUE(bd.cdsSelPeca.FieldByName(QStringLiteral("PRECO_REAL")).IsCalculated());
  bd.PreparaCampos();
  EXPECT_EQ(bd.cdsSelPeca.FieldCount(), campos);
  EXPECT_EQ(bd.cdsAlternativa.FieldCount(), 9);
}

TEST_F(ModulosPecasUsuarios, SelecaoDePecasComTextosDeDisponibilidade) {
  // Item 10 carries the flag and the price, item 11 has neither. PRC_CUSTO is left out of both
  // inserts.
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, "
                         "DRT_MBB, PRECO_PUBLICO_ATUAL) values (1, 10, 'A-10', 'Filtro', 'S', 12.5)"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE) "
                         "values (1, 11, 'A-11', 'Filtro alternativo')"));
  // This link serves both halves of the test: it gives item 10 the referenced code A-11 in the
  // selection, and it is the single row of the alternatives dataset.
  Executa(QStringLiteral("insert into PEC_ITEM_ALTERNATIVO (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_REFERENCIADO) values (1, 10, 11)"));
  // Both items get stock in branch 2, the branch the callback below expects to be asked about.
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, 10, 3)"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, 11, 1)"));
  // Stands in for the stock calculation and checks its arguments on each call. The two results
  // exercise different texts: a negative number for item 10 and one that needs a thousands
  // separator for item 11.
  udmGeralBD::Disponivel = [](int e, int r, int item, const QString &opcao) {
    EXPECT_EQ(e, 1);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(opcao, QStringLiteral("BALCAO"));
    return item == 10 ? -2.0 : 1234.5;
  };

  TdmGeralBD bd;
  bd.PreparaCampos();
  // The helper receives the tail of the statement. Ordering by item makes item 10 the current row
  // after opening, and the checks below read that row.
  bd.cdsSelPeca.SetCommandText(udmGeralBD::ComandoSelPeca(QStringLiteral("where PIE.EMPRESA = 1 order by PIE.ITEM_ESTOQUE")));
  bd.cdsSelPeca.Open();
  ASSERT_EQ(bd.cdsSelPeca.RecordCount(), 2);
  // The stored 'S' is read back as a word, not as the letter.
  EXPECT_EQ(bd.cdsSelPeca.FieldValues(QStringLiteral("DRT_MBB")).toString(), QStringLiteral("Sim"));
  EXPECT_EQ(bd.cdsSelPeca.FieldValues(QStringLiteral("ITEM_PUB_REFERENCIADO")).toString(), QStringLiteral("A-11"));
  EXPECT_EQ(bd.cdsSelPeca.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).DisplayLabel, QStringLiteral("Item Estoque"));
  // The reference stays on the same field while the module's variables change below, so each
  // DisplayText() call works the text out again.
  const data::Field &disp = bd.cdsSelPeca.FieldByName(QStringLiteral("DISPONIVEL"));
  EXPECT_EQ(disp.DisplayText(), QStringLiteral("-2,000"));  // the selection shows short stock as it is
  // The pair names an item and the figure already worked out for it. As the item matches the
  // current row, the text comes from 7 and not from the callback's -2.
  bd.iPvItemEstoque = 10;
  bd.dPvDisponivel = 7;
  EXPECT_EQ(disp.DisplayText(), QStringLiteral("7,000"));  // left by the row calculation, once
  // Reading the text uses the pair up: the item goes back to 0, so the figure is not taken again
  // for a later row.
  EXPECT_EQ(bd.iPvItemEstoque, 0);
  // No cost was inserted for item 10, and the text function still returns a zero with two
  // decimals.
  EXPECT_EQ(TdmGeralBD::cdsSelPecaPRC_CUSTOGetText(bd.cdsSelPeca.FieldByName(QStringLiteral("PRC_CUSTO"))),
            QStringLiteral("0,00"));

  // The joins follow the referenced item, so the code, price and stock are those of item 11. The
  // statement returns eight columns and leaves out DISPONIVEL, which together make nine, the
  // number of fields prepared.
  bd.cdsAlternativa.SetCommandText(
      QStringLiteral("select PIA.EMPRESA, PIA.ITEM_ESTOQUE, PIA.ITEM_ESTOQUE_REFERENCIADO, PIA.COD_REFERENCIA_MBB, "
                     "PIE.ITEM_ESTOQUE_PUB, PIR.REVENDA, PIE.PRECO_PUBLICO_ATUAL PRECO, PIE.PRECO_ALTERNATIVO from "
                     "PEC_ITEM_ALTERNATIVO PIA join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIA.EMPRESA and "
                     "PIE.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO left join PEC_ITEM_REVENDA PIR on PIR.EMPRESA "
                     "= PIA.EMPRESA and PIR.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO where PIA.ITEM_ESTOQUE = 10"));
  bd.cdsAlternativa.Open();
  ASSERT_EQ(bd.cdsAlternativa.RecordCount(), 1);
  // The callback gives 1234.5 for item 11, shown with a dot for thousands, a comma for decimals
  // and three places.
  EXPECT_EQ(bd.cdsAlternativa.FieldByName(QStringLiteral("DISPONIVEL")).DisplayText(), QStringLiteral("1.234,500"));
}

TEST_F(ModulosPecasUsuarios, GravaFuncaoUsuarioTudoOuNada) {
  TdmGeral1 usuarios;
  // An empty result means success and any other text is the refusal. Spaces and double quotes
  // around the numbers are tolerated, so this list grants 1, 2 and 3.
  EXPECT_EQ(usuarios.GravaFuncaoUsuario(QStringLiteral("3, 1 \"2\""), 5), QString());
  EXPECT_EQ(Funcoes(5).toString(), QStringLiteral("1,2,3"));
  // Each list starts with a valid 4, so a grant that stopped halfway would show up as a 4 or as
  // the loss of 1, 2 and 3. What follows the comma is not a whole number.
  for (const char *ruim : {"4,x", "4,1) or (1=1", "4,2.5"}) {
    EXPECT_FALSE(usuarios.GravaFuncaoUsuario(QString::fromLatin1(ruim), 5).isEmpty()) << ruim;
    EXPECT_EQ(Funcoes(5).toString(), QStringLiteral("1,2,3")) << ruim;
  }
  // Both entries are valid numbers, so this refusal comes from the database at the second insert,
  // when the old grants are already deleted and the first 4 is in. All of it has to be undone.
  EXPECT_FALSE(usuarios.GravaFuncaoUsuario(QStringLiteral("4,4"), 5).isEmpty());  // duplicate key
  EXPECT_EQ(Funcoes(5).toString(), QStringLiteral("1,2,3"));
  // Inside a transaction the caller holds and then commits, the refused list leaves no trace
  // either: not the delete, nor the first insert.
  dm.SQLConnection.StartTransaction();
  EXPECT_FALSE(usuarios.GravaFuncaoUsuario(QStringLiteral("4,4"), 5).isEmpty());
  // The refusal must undo its own work without ending the caller's transaction. The commit that
  // follows depends on it still being open.
  ASSERT_TRUE(dm.SQLConnection.InTransaction());
  dm.SQLConnection.Commit();
  EXPECT_EQ(Funcoes(5).toString(), QStringLiteral("1,2,3"));
  // An empty list is a valid request that takes away all the functions of the user; the null below
  // is list() over no rows.
  EXPECT_EQ(usuarios.GravaFuncaoUsuario(QString(), 5), QString());
  EXPECT_TRUE(Funcoes(5).isNull());
}

TEST_F(ModulosPecasUsuarios, ShowModalQuorPedeAoHostOFormularioDoProprioModulo) {
  TdmGeralBD bd;
  TdmGeral1 usuarios;
  // Pairs a call with the component name the host should be asked for. The first two differ only
  // in the client or server side of the same module, and each must give its own name.
  struct Caso {
    std::function<int()> chama;
    const char *modulo;
  } casos[] = {
      {[&] { return bd.ShowModalQuor(); }, "TdmGeralBD"},
      {[&] { return bd.Servidor().ShowModalQuor(); }, "TdmGeralBDServer"},
      {[&] { return usuarios.ShowModalQuor(); }, "TdmGeral1Server"},  // the client forwards
  };
  for (const Caso &c : casos) {
    // Declared outside the thread because the host hands over its address; the join further down
    // comes before it goes out of scope.
    UAplicacao::TMensagemWebConfirmacao resposta;
    QString pedido;
    // ShowModalQuor returns only with the host's reply, so the reply has to come from another
    // thread while the test thread is inside the call.
    std::thread host([&] {
      // Polls at most 500 times with 10 ms pauses, about five seconds, so a request that never
      // arrives ends the loop instead of keeping it running.
      for (int i = 0; i < 500 && pedido.isEmpty(); ++i) {
        pedido = apl.RetornoCallback();
        if (pedido.isEmpty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // The request is taken off the application object; otherwise the next case would find this
      // one and answer it.
      apl.SetRetornoCallback({});
      ZynUtils::Json pergunta;
      // A request that is empty or not JSON leaves pedido as it was, and the comparison with the
      // module name then fails.
      if (!ZynUtils::ParseJSON(pedido, pergunta)) return;
      // From here pedido holds the component name instead of the raw request.
      pedido = QString::fromStdString(pergunta["nomeComponente"].get<std::string>());
      // The reply carries the id of the question, so that it belongs to this request.
      resposta.Setid(pergunta["id"].get<double>());
      resposta.SetTipo(UAplicacao::ttForm);
      resposta.SetResposta(dialogs::mrOk);
      apl.SetMensagemWebConfirmacao(&resposta);
    });
    const int r = c.chama();
    // Both threads use pedido, so it may be read only after the join.
    host.join();
    EXPECT_EQ(r, dialogs::mrOk) << c.modulo;
    EXPECT_EQ(pedido, QString::fromLatin1(c.modulo));
  }
}

// Runs without the database fixture: the statement is only prepared, not sent, so the test
// installs its own application object to choose the dialect.
TEST(ModuloPecasSqlServer, ValoresEscritosEmTodoComandoESubstituidosNaAberturaSeguinte) {
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  {
    // The inner block destroys the server module and the connection while Aplicacao still points
    // to a live object.
    TdmGeralBDServer s;
    TSQLConnection conexao;
    s.SetaConexao(conexao);
    TSQLDataSet &ds = s.sdsRevenda;  // no sub-select: the values go in all the same
    // Plays one opening up to the point where the statement is ready: new parameters, then the
    // before-open step called by hand. It returns the text that would be sent.
    auto abre = [&](int empresa, int item) {
      data::Params p;
      p.Add(QStringLiteral("Empresa")).SetAsInteger(empresa);
      p.Add(QStringLiteral("Item_Estoque")).SetAsInteger(item);
      ds.Params() = p;  // as the client's parameters arrive with every opening
      s.sdsPadraoBeforeOpen(ds);
      return ds.CommandText();
    };
    // Each parameter gives way to a comment with its name followed by the value in quotes, so 1
    // and 10 become '1' and '10'.
    const QString primeira = abre(1, 10);
    EXPECT_TRUE(primeira.contains(QStringLiteral("EMPRESA = /*Empresa*/'1' and ITEM_ESTOQUE = /*Item_Estoque*/'10' ")))
        << primeira.toStdString();
    // The text already holds the values of the first opening, and the second has to put 3 and 20
    // in their place. simplified() collapses the white space, so only the wording is compared.
    const QString segunda = abre(3, 20);
    EXPECT_TRUE(segunda.simplified().contains(
        QStringLiteral("EMPRESA = /*Empresa*/'3' and ITEM_ESTOQUE = /*Item_Estoque*/'20' ")))
        << segunda.toStdString();
    EXPECT_FALSE(segunda.contains(QStringLiteral("'10'")));
  }
  // The application object is local to this test, so the global must not keep pointing to it.
  Aplicacao = nullptr;
}

TEST(BuscaSituacaoItauTraduzida, TabelaEOutrosTextosInalterados) {
  EXPECT_EQ(TdmGeral1::BuscaSituacaoItauTraduzida(QStringLiteral("PRE_APPROVED")), QStringLiteral("Pré aprovada"));
  EXPECT_EQ(TdmGeral1::BuscaSituacaoItauTraduzida(QStringLiteral("CAN_APPROVE")), QStringLiteral("Enviar avalista"));
  // The lookup respects letter case: this text is not in the table and comes back unchanged.
  EXPECT_EQ(TdmGeral1::BuscaSituacaoItauTraduzida(QStringLiteral("approved")), QStringLiteral("approved"));
}

namespace {

class RegistrosPecas : public ModulosPecasUsuarios {
 protected:
  void SetUp() override {
    ModulosPecasUsuarios::SetUp();
    ServicosGerais::GravaLogAlteracao = [this](data::ClientDataSet &, const QString &tabela, const QString &chave,
                                               const QString &tipo, int, int) {
      log << tabela + u'|' + chave + u'|' + tipo;
    };
  }
  void TearDown() override {
    // The callback holds this fixture's address, so it is removed before the fixture goes away.
    ServicosGerais::GravaLogAlteracao = nullptr;
    ModulosPecasUsuarios::TearDown();
  }
  // The messages received by user 7 from 2024 on, opened as the messages screen opens them.
  static data::ClientDataSet &AbreRecebidas(TdmGeralBD &bd) {
    // Fields are prepared before opening, since some of them, such as LIDA, are not database
    // columns. Calling it again on a prepared module changes nothing.
    bd.PreparaCampos();
    data::ClientDataSet &ds = bd.cdsMensagemRec;
    ds.ParamByName(QStringLiteral("DataIni")).SetAsDateTime(runtime::EncodeDate(2024, 1, 1));
    ds.ParamByName(QStringLiteral("Usuario")).SetAsInteger(7);
    ds.Open();
    return ds;
  }
  QStringList log;
};

}  // namespace

TEST_F(RegistrosPecas, ObjetivoSemChaveCompletaRecusadoEmSilencio) {
  TdmGeralBD bd;
  data::ClientDataSet &ds = bd.cdsObjetivoDepartamento;
  ds.SetCommandText(QStringLiteral("select * from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = 1"));
  ds.Open();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ANO_MES")).DisplayFormat, QStringLiteral("0000/00"));
  ds.Append();
  // Fills the key except for ANO_MES, the one part whose absence should stop the post.
  for (const char *c : {"EMPRESA", "REVENDA", "DEPARTAMENTO"}) ds.FieldByName(QString::fromLatin1(c)).SetAsInteger(1);
  ds.FieldByName(QStringLiteral("VAL_DWP")).SetAsFloat(10.5);
  // The abort carries no message for the user. The record stays in insert state with its values,
  // so the missing part can be filled in and the same record posted again.
  EXPECT_THROW(ds.Post(), dialogs::SilentAbort);
  EXPECT_EQ(ds.State(), data::DataSetState::Insert);
  EXPECT_TRUE(log.isEmpty());

  ds.FieldByName(QStringLiteral("ANO_MES")).SetAsInteger(202403);
  ds.Post();  // written at once
  EXPECT_EQ(Le(QStringLiteral("select VAL_DWP from GER_OBJETIVO_DEPARTAMENTO where ANO_MES = 202403")).toDouble(), 10.5);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ANO_MES")).DisplayText(), QStringLiteral("2024/03"));
  ds.Edit();
  ds.FieldByName(QStringLiteral("VAL_DWP")).SetAsFloat(11);
  ds.Post();
  EXPECT_EQ(Le(QStringLiteral("select VAL_DWP from GER_OBJETIVO_DEPARTAMENTO where ANO_MES = 202403")).toDouble(), 11.0);
  // The key text joins company, branch, department and month with hyphens. The refused post adds
  // nothing, so there is one entry for the insert and one for the change.
  EXPECT_EQ(log, (QStringList{QStringLiteral("GER_OBJETIVO_DEPARTAMENTO|1-1-1-202403|I"),
                              QStringLiteral("GER_OBJETIVO_DEPARTAMENTO|1-1-1-202403|A")}));
}

TEST_F(RegistrosPecas, ExclusaoRecusadaDevolveORegistroSemLog) {
  Executa(QStringLiteral("insert into GER_CUSTO_RENTABILIDADE_LOTE (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, "
                         "LOTE_ECONOMICO, PERCENTUAL) values (1, 2, 3, 202401, 7, 12)"));
  // The two rows differ in LOTE_ECONOMICO and PERCENTUAL only, so the batch must be part of the
  // logged key to tell them apart.
  Executa(QStringLiteral("insert into GER_CUSTO_RENTABILIDADE_LOTE (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, "
                         "LOTE_ECONOMICO, PERCENTUAL) values (1, 2, 3, 202401, 8, 15)"));
  // The refusal has to come from the database itself, so a trigger raises for batch 8 and lets the
  // other be deleted.
  Executa(QStringLiteral("create exception E_LOTE_FECHADO 'Lote fechado'"));
  Executa(QStringLiteral("create trigger TG_LOTE_FECHADO for GER_CUSTO_RENTABILIDADE_LOTE before delete as "
                         "begin if (old.LOTE_ECONOMICO = 8) then exception E_LOTE_FECHADO; end"));
  TdmGeralBD bd;
  data::ClientDataSet &ds = bd.cdsCustoRentabilidadeLote;
  ds.SetCommandText(QStringLiteral("select * from GER_CUSTO_RENTABILIDADE_LOTE order by LOTE_ECONOMICO"));
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 2);

  // The statement orders by batch, so the last row is the protected 8 and the first is 7.
  ds.Last();
  // The deletion is sent at once. The database error does not reach the caller as an exception;
  // its effect is the restored row with nothing pending.
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 2);  // the refused record comes back
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_TRUE(log.isEmpty());

  ds.First();
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_CUSTO_RENTABILIDADE_LOTE")).toInt(), 1);
  EXPECT_EQ(log, QStringList{QStringLiteral("GER_CUSTO_RENTABILIDADE_LOTE|1-2-3-202401-7|E")});
}

TEST_F(RegistrosPecas, MensagensComCamposPreparadosELida) {
  // Addressed to user 7 and dated after 1 January 2024, so it falls within what AbreRecebidas asks
  // for.
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, "
                         "SITUACAO) values ('2024-03-01 10:00:00', 5, 7, 'Peça chegou', 'Na bancada', 'N')"));
  TdmGeralBD bd;
  bd.PreparaCampos();
  // LIDA exists before the dataset is opened because the preparation creates it. Its value follows
  // SITUACAO: 'N' reads as N, 'L' as S.
  ASSERT_NE(bd.cdsMensagemRec.FindField(QStringLiteral("LIDA")), nullptr);
  EXPECT_EQ(bd.cdsMensagemEnv.FieldCount(), bd.cdsMensagemRec.FieldCount());

  data::ClientDataSet &ds = AbreRecebidas(bd);
  ASSERT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ASSUNTO")).DisplayLabel, QStringLiteral("Assunto"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DTA_MENSAGEM")).DisplayLabel, QStringLiteral("Data/Hora"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("LIDA")).AsString(), QStringLiteral("N"));
  ds.Edit();
  ds.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("L"));
  ds.Post();
  // The calculated field already follows the local change, before anything is sent to the
  // database.
  EXPECT_EQ(ds.FieldByName(QStringLiteral("LIDA")).AsString(), QStringLiteral("S"));
  // Messages stay pending until their screen applies them, then go by their key.
  EXPECT_EQ(ds.ChangeCount(), 1);
  // The argument is the number of errors tolerated and the result the number that occurred.
  EXPECT_EQ(ds.ApplyUpdates(0), 0);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from GER_MENSAGEM")).toString(), QStringLiteral("L"));
  EXPECT_EQ(log, QStringList{QStringLiteral("GER_MENSAGEM|") + ds.FieldByName(QStringLiteral("DTA_MENSAGEM")).AsString() +
                             QStringLiteral("-5-7|A")});
}

// The "E" entry of a deleted message names it by its key as text, the moment of the message
// written as the posts write it, not as the number the date is kept in.
TEST_F(RegistrosPecas, MensagemExcluidaRegistraAChaveComADataEmTexto) {
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, "
                         "SITUACAO) values ('2024-03-01 10:00:00', 5, 7, 'Peça chegou', 'Na bancada', 'N')"));
  TdmGeralBD bd;
  data::ClientDataSet &ds = AbreRecebidas(bd);
  ASSERT_EQ(ds.RecordCount(), 1);
  // Unlike an edit, a deletion goes to the database at once, with no ApplyUpdates call.
  ds.Delete();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 0);
  EXPECT_EQ(log, QStringList{QStringLiteral("GER_MENSAGEM|01/03/2024 10:00:00-5-7|E")});
}

// A received message changed on the screen (its sender and subject, still pending) and then
// deleted: the database loses the row as it was stored, and the "E" entry names that row, by the
// key and the values it had there, not by the edit that never reached the database. The other
// message of the same moment and addressee stays.
TEST_F(RegistrosPecas, MensagemAlteradaEExcluidaRegistraAChaveGravada) {
  // The marker appears twice in the statement and both places are filled, so sender 5 writes the
  // subject 'Peça 5'. Apart from that the two messages are equal.
  for (const char *origem : {"5", "6"})
    Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                           "MENSAGEM, SITUACAO) values ('2024-03-01 10:00:00', %1, 7, 'Peça %1', 'Na bancada', 'N')")
                .arg(QString::fromLatin1(origem)));
  QString assuntoAnterior;
  // Takes the place of the fixture's callback because this test also needs the dataset, to read
  // the subject as it was stored.
  ServicosGerais::GravaLogAlteracao = [&](data::ClientDataSet &ds, const QString &tabela, const QString &chave,
                                          const QString &tipo, int, int) {
    log << tabela + u'|' + chave + u'|' + tipo;
    if (tipo == u"E") assuntoAnterior = ds.FieldByName(QStringLiteral("ASSUNTO")).OldValue().toString();
  };
  TdmGeralBD bd;
  data::ClientDataSet &ds = AbreRecebidas(bd);
  ASSERT_EQ(ds.RecordCount(), 2);
  // Read now, because the row is gone from the dataset by the time the log is compared.
  const QString dta = ds.FieldByName(QStringLiteral("DTA_MENSAGEM")).AsString();
  ASSERT_TRUE(ds.Locate(QStringLiteral("USUARIO_ORIGEM"), 5));
  ds.Edit();
  // The sender is part of the key. A deletion that looked for 9 would find no row, so it has to
  // use the stored 5.
  ds.FieldByName(QStringLiteral("USUARIO_ORIGEM")).SetAsInteger(9);
  ds.FieldByName(QStringLiteral("ASSUNTO")).SetAsString(QStringLiteral("Outro assunto"));
  ds.Post();
  ds.Delete();

  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(Le(QStringLiteral("select list(USUARIO_ORIGEM) from GER_MENSAGEM")).toString(), QStringLiteral("6"));
  // The change is logged under the edited key with sender 9, the deletion under the stored key
  // with sender 5.
  EXPECT_EQ(log, (QStringList{QStringLiteral("GER_MENSAGEM|") + dta + QStringLiteral("-9-7|A"),
                              QStringLiteral("GER_MENSAGEM|") + dta + QStringLiteral("-5-7|E")}));
  EXPECT_EQ(assuntoAnterior, QStringLiteral("Peça 5"));
}

// A planning record the database refuses leaves no change-log entry, whether the apply runs in a
// transaction of its own or in one the caller holds open and commits afterwards; the record taken
// before it, in the same transaction, keeps its entry. The entry is written on the dataset's own
// connection, as the module's change log writes it.
TEST_F(RegistrosPecas, RegistroRecusadoNaoDeixaLogTambemNaTransacaoDoChamador) {
  // The log goes to a real table here, since a list in memory would not be undone by a rollback.
  Executa(QStringLiteral("create table T_LOG_TESTE (TEXTO varchar(200))"));
  // This row holds the key that the second insert below will collide with.
  Executa(QStringLiteral("insert into GER_CUSTO_RENTABILIDADE (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, PERCENTUAL) "
                         "values (1, 2, 3, 202401, 15.3)"));
  ServicosGerais::GravaLogAlteracao = [](data::ClientDataSet &ds, const QString &tabela, const QString &chave,
                                         const QString &tipo, int, int) {
    ds.GetProvider()->GetConnection()->ExecuteDirect(QStringLiteral("insert into T_LOG_TESTE (TEXTO) values ('%1')")
                                                         .arg(tabela + u'|' + chave + u'|' + tipo));
  };
  for (const bool doChamador : {false, true}) {
    SCOPED_TRACE(doChamador ? "caller's transaction" : "own transaction");
    // The second pass starts from the same state as the first: an empty log and only the 202401
    // row.
    Executa(QStringLiteral("delete from T_LOG_TESTE"));
    Executa(QStringLiteral("delete from GER_CUSTO_RENTABILIDADE where ANO_MES <> 202401"));
    TdmGeralBD bd;
    data::ClientDataSet &ds = bd.cdscustoRentabilidade;
    // The statement leaves out 202401, so the client does not hold that row and the duplicate is
    // found by the database.
    ds.SetCommandText(QStringLiteral("select * from GER_CUSTO_RENTABILIDADE where EMPRESA = 1 and ANO_MES <> 202401"));
    ds.Open();
    if (doChamador) ASSERT_TRUE(dm.IniciaTransacao());
    auto inclui = [&ds](int anoMes) {
      ds.Append();
      // The first letter picks the value: EMPRESA gets 1 and REVENDA gets 2.
      for (const char *c : {"EMPRESA", "REVENDA"}) ds.FieldByName(QString::fromLatin1(c)).SetAsInteger(c[0] == 'E' ? 1 : 2);
      ds.FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(3);
      ds.FieldByName(QStringLiteral("ANO_MES")).SetAsInteger(anoMes);
      ds.FieldByName(QStringLiteral("PERCENTUAL")).SetAsFloat(15.3);
      ds.Post();
    };
    inclui(202402);
    inclui(202401);  // the key is taken: refused, back in edit
    // After the refusal the record is open for correction; Cancel gives it up so that nothing of
    // it remains to be sent.
    EXPECT_EQ(ds.State(), data::DataSetState::Edit);
    ds.Cancel();
    // The commit succeeds after the refusal, so only the refused record was undone and the
    // caller's transaction stayed usable.
    if (doChamador) ASSERT_TRUE(dm.ComitaTransacao());
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TEXTO from T_LOG_TESTE")),
              QStringList{QStringLiteral("GER_CUSTO_RENTABILIDADE|1-2-3-202402|I")});
    // 202401 is the row from the setup and 202402 the accepted insert; the result is the same in
    // both passes.
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ANO_MES from GER_CUSTO_RENTABILIDADE order by ANO_MES")),
              (QStringList{QStringLiteral("202401"), QStringLiteral("202402")}));
  }
}
