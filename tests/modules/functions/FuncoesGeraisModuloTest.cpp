// The general functions module pair: components bound by name, the statement runner, the SQL
// Server statement as it would be sent, the update keys of the auxiliary statement and the life
// cycle of its sibling library.
#include <gtest/gtest.h>

#include "common/rewriter/ConverteSQL.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/siblings/DURarorirEruvez01.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Fixture that adds scripted dialogs to the database connection, so that messages shown by the
// module are recorded for the test to read. The script is declared before the scope object, which
// is built from it and has to be destroyed first.
class ModuloFuncoes : public ConexaoBanco {
 protected:
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(ModuloFuncoes, ComponentesLigadosPeloNomeEConjuntosEmMemoria) {
  TdmFuncoesGerais f;
  TdmFuncoesGeraisServer &s = f.Servidor();
  // Building the client module also creates its server half and publishes it through this global
  // pointer.
  EXPECT_EQ(udmFuncoesGerais::dmFuncoesGeraisServer, &s);
  // Several datasets may share one provider: cdsAux and sdsAux both use dspAux, and both halves
  // have a cdsFordFacil on dspFordFacil.
  const std::pair<data::ClientDataSet *, const char *> ligados[] = {
      {&f.cdsAux, "dspAux"},           {&f.cdsRateio, "dspRateio"},
      {&f.cdsFordFacil, "dspFordFacil"}, {&f.cdsAux2, "dspAux2"},
      {&f.cdsEnviaSMS, "dspEnviaSMS"}, {&f.cdsEmailSMS, "dspEmailSMS"},
      {&f.sdsAux, "dspAux"},           {&f.sdsAux2, "dspAux2"},
      {&f.sdsFordAux, "dspFordAux"},   {&f.cdsFordSEIS, "dspFordSEIS"},
      {&f.cdsMovtoItemSubstituido, "dspMovtoItemSubstituido"},
      {&f.cdsMovtoCapaSubstituido, "dspMovtoCapaSubstituido"},
      {&s.cdsFordFacil, "dspFordFacil"},
  };
  for (const auto &[cds, dsp] : ligados) {
    // Checked first because two null pointers would compare equal below and hide a dataset that
    // was not bound.
    ASSERT_NE(cds->GetProvider(), nullptr) << dsp;
    EXPECT_EQ(cds->GetProvider(), s.FindProvider(QString::fromLatin1(dsp))) << dsp;
  }
  EXPECT_EQ(f.cdsCamposArquivo.GetProvider(), nullptr);
  // Before a company is chosen both hold minus one, the company as a number and the dealership as
  // text.
  EXPECT_EQ(f.EmpresaA, -1);
  EXPECT_EQ(f.RevendaA, "-1");

  // The Ford registers open with their four parameters; in-memory datasets have their fields.
  for (data::ClientDataSet *cds : {&f.cdsFordFacil, &f.cdsFordSEIS}) {
    for (int i = 0; i < cds->Params().Count(); ++i) cds->Params()[i].SetAsInteger(1);
    EXPECT_NO_THROW(cds->Open()) << cds->Name.toStdString();
  }
  // There is no provider to supply the structure, so the fields must come from the dataset's own
  // definitions.
  f.cdsParametrosRel.CreateDataSet();
  EXPECT_EQ(f.cdsParametrosRel.FieldByName(QStringLiteral("VALOR_CAMPO")).Size(), 4000);
  f.cdsRelCheckListInspecao.CreateDataSet();
  EXPECT_EQ(f.cdsRelCheckListInspecao.FieldCount(), 2);
}

TEST_F(ModuloFuncoes, AuxiliarGravaPorMenuEContador) {
  Executa(QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR, DESCRICAO) values (5, 1, 'Antes')"));
  TdmFuncoesGerais f;
  data::ClientDataSet &aux = f.cdsAux;
  aux.SetCommandText(QStringLiteral("select MENU, CONTADOR, DESCRICAO from GER_AGENDAMENTO"));
  aux.Open();
  // MENU is tested by mask, since it may carry other flags too; DESCRICAO must have exactly
  // InUpdate, so it is written but takes no part in finding the row.
  EXPECT_EQ(aux.FieldByName(QStringLiteral("MENU")).ProviderFlags & data::InKey, unsigned(data::InKey));
  EXPECT_EQ(aux.FieldByName(QStringLiteral("DESCRICAO")).ProviderFlags, unsigned(data::InUpdate));
  Executa(QStringLiteral("update GER_AGENDAMENTO set USUARIO = 3"));  // someone else, meanwhile
  aux.Edit();
  aux.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Depois"));
  aux.Post();
  // Post alone has already sent the change: nothing is pending, though the test makes no separate
  // call to apply updates.
  EXPECT_EQ(aux.ChangeCount(), 0);
  EXPECT_EQ(Le(QStringLiteral("select DESCRICAO from GER_AGENDAMENTO where MENU = 5")).toString(), "Depois");
}

TEST_F(ModuloFuncoes, ExecutaDMLNaConexaoDadaSemLevantar) {
  TdmFuncoesGerais f;
  TdmFuncoesGeraisServer &s = f.Servidor();
  EXPECT_TRUE(s.ExecutaDML(dm.SQLConnection, QStringLiteral("insert into GER_MARCA (MARCA) values ('VW')")));
  EXPECT_TRUE(s.sPvMensagemErro.isEmpty());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MARCA")).toInt(), 1);

  // The same insert again is refused; the failure arrives as a false result and a text in
  // sPvMensagemErro, not as an exception.
  EXPECT_FALSE(s.ExecutaDML(dm.SQLConnection, QStringLiteral("insert into GER_MARCA (MARCA) values ('VW')")));
  const QString primeira = s.sPvMensagemErro;
  EXPECT_FALSE(primeira.isEmpty());
  EXPECT_FALSE(s.ExecutaDML(dm.SQLConnection, QStringLiteral("update TABELA_QUE_NAO_EXISTE set A = 1")));
  EXPECT_NE(s.sPvMensagemErro, primeira);
  const QString segunda = s.sPvMensagemErro;
  EXPECT_TRUE(s.ExecutaDML(dm.SQLConnection, QStringLiteral("delete from GER_MARCA")));
  EXPECT_EQ(s.sPvMensagemErro, segunda);  // a success leaves the last failure's text

  // Inside the caller's transaction the statement goes with it.
  dm.IniciaTransacao();
  EXPECT_TRUE(s.ExecutaDML(dm.SQLConnection, QStringLiteral("insert into GER_MARCA (MARCA) values ('FIAT')")));
  dm.RollbackTransacao();
  // The delete above had emptied the table, so zero means that the FIAT row went with the
  // rollback.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MARCA")).toInt(), 0);

  // Unlike ExecutaDML, an unknown dataset name raises.
  EXPECT_THROW(s.FechaSds(QStringLiteral("sdsNaoExiste")), data::DataError);
}

TEST(ModuloFuncoesSqlServer, ValoresEscritosMesmoSemSubconsultaParaARevendaUm) {
  TAplicacao apl;
  // The global points to a local object, so it is reset at the end of the test; the inner block
  // destroys the server module while the pointer is still set.
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  // Any dealership other than 1 will do: the conversion expected below is made for 1, so using the
  // current one would show.
  apl.SetRevenda(4);
  {
    TdmFuncoesGeraisServer s;
    TSQLConnection conexao;
    s.SetaConexao(conexao);
    TSQLDataSet &ds = s.sdsFordFacil;
    const QString original = ds.CommandText();
    ds.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    ds.Params().ParamByName(QStringLiteral("Revenda")).SetAsString(QStringLiteral("O'B"));
    ds.Params().ParamByName(QStringLiteral("Contato")).SetAsInteger(9);
    ds.Params().ParamByName(QStringLiteral("Providencia")).SetAsString(QString());  // stays a parameter
    // Called directly instead of through Open, so the rewritten text can be examined without
    // running it on a server.
    s.sdsPadraoBeforeOpen(ds);
    // The added space lets a parameter at the very end of the statement match the patterns below,
    // which include a trailing space.
    QString escrito = original + u' ';
    // Values are written as quoted text, even the integers, after a comment with the parameter's
    // name in capitals; the quote in O'B is doubled.
    escrito.replace(QStringLiteral(":Empresa "), QStringLiteral("/*EMPRESA*/'1' "));
    escrito.replace(QStringLiteral(":Revenda "), QStringLiteral("/*REVENDA*/'O''B' "));
    escrito.replace(QStringLiteral(":Contato "), QStringLiteral("/*CONTATO*/'9' "));
    // Untrimmed, and always for dealership 1.
    EXPECT_EQ(ds.CommandText(), ZynUtils::ConverteSQLBancoDados(escrito, QStringLiteral("SQLSERVER"), 1, false));
    // The three parameters written into the text are removed from the list; only the one with the
    // empty value remains.
    ASSERT_EQ(ds.Params().Count(), 1);
    EXPECT_EQ(ds.Params()[0].Name(), "PROVIDENCIA");
    // No cache here: the written values stay until the caller sets a new statement.
    ds.Close();
    EXPECT_TRUE(ds.CommandText().contains(QStringLiteral("/*CONTATO*/'9'")));
  }
  Aplicacao = nullptr;
}

TEST_F(ModuloFuncoes, BibliotecaRecusadaMostraAVersaoEPedeOFim) {
  // Replacement library that accepts or refuses the version as told and counts its finalisations
  // through a pointer to the test's counter.
  struct DUR : siblings::DefaultDURarorirEruvez01 {
    bool aceita;
    int *chamadas;
    DUR(bool a, int *c) : aceita(a), chamadas(c) {}
    bool InicializaFuncoesGerais01(const QString &versao, int sessao) override {
      EXPECT_EQ(versao, "2025.1");
      EXPECT_EQ(sessao, 0);
      return aceita;
    }
    QString VersaoFuncoesGerais01() override { return QStringLiteral("4.0"); }
    void FinalizaFuncoesGerais01(int) override {
      ++*chamadas;
      // Finalising happens while the module is destroyed, so this exception has to be swallowed
      // there for the test to go on.
      throw std::runtime_error("ignorado");
    }
  };
  apl.SetVersaoBD(QStringLiteral("2025.1"));
  for (bool aceita : {true, false}) {
    int finalizadas = 0, terminos = 0;
    // Installed before the module is built, because the constructor already asks the library to
    // initialise.
    siblings::SetDURarorirEruvez01(std::make_unique<DUR>(aceita, &finalizadas));
    // Counts the requests to end the program: one after a refusal, none otherwise.
    UModuloDados::PedidoTermino = [&] { ++terminos; };
    roteiro.Clear();
    {
      TdmFuncoesGerais f;
      EXPECT_EQ(f.EmpresaA, -1);  // set-up completes either way
      if (aceita) {
        EXPECT_TRUE(roteiro.Shown().empty());
      } else {
        ASSERT_EQ(roteiro.Shown().size(), 1);
        EXPECT_EQ(roteiro.Last().text, "Versão da DLL DURarorirEruvez01.dll 4.0 incompatível com banco versão 2025.1");
      }
      EXPECT_EQ(terminos, aceita ? 0 : 1);
      f.Servidor().AtualizaTAplicacaoDLL();
    }
    // Read after the inner block, when the module is gone: a refused library is finalised once
    // too, just like an accepted one.
    EXPECT_EQ(finalizadas, 1);
  }
  // Null brings the built-in library back, as the cast below confirms.
  siblings::SetDURarorirEruvez01(nullptr);
  // The hook captured a counter local to the loop, so it must not outlive it into the next module.
  UModuloDados::PedidoTermino = nullptr;

  // The built-in library keeps the context it is handed.
  TdmFuncoesGerais f;
  f.Servidor().AtualizaTAplicacaoDLL();
  auto *padrao = dynamic_cast<siblings::DefaultDURarorirEruvez01 *>(&siblings::CurrentDURarorirEruvez01());
  ASSERT_NE(padrao, nullptr);
  EXPECT_EQ(padrao->Contexto(), &apl);
  EXPECT_EQ(padrao->Conexao(), &dm.SQLConnection);
}
