// What the general modules hand to the rest of the system while they live, on a real database:
// numbering and the database clock, the change log of the registration modules, the error dialog
// with its log row, the personal-data log, the web host's modal forms, and the member forwards
// of the field helpers and of the record selection.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <thread>

#include "components/buscaumregistro/BuscaUmRegistro.h"
#include "core/configuracao/Instalacao.h"
#include "core/formularios/frmMsgErro.h"
#include "core/logs/LogAlteracao.h"
#include "core/ponte/PonteWeb.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/ServicosGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ExactValue.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

using ZynUtils::Json;

namespace {

class Servicos : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    siblings::SetVODidad01(nullptr);  // a fresh default, which keeps what it is handed
    UMsgErro::DefineArquivoFalhaLog(pasta.filePath(QStringLiteral("LogErro.txt")));
  }
  void TearDown() override {
    UMsgErro::DefineArquivoFalhaLog({});
    ConexaoBanco::TearDown();
  }
  // The connection VODidad01 was last handed.
  static data::Connection *ConexaoEntregue() {
    return static_cast<siblings::DefaultVODidad01 &>(siblings::CurrentVODidad01()).Conexao();
  }
  int Conta(const QString &sql) { return Le(QStringLiteral("select count(*) from ") + sql).toInt(); }

  QTemporaryDir pasta;
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(Servicos, NumeracaoERelogioPeloModuloGeral) {
  TdmGeral geral;
  const QString tab = QStringLiteral("FAT_PEDIDO"), campo = QStringLiteral("PEDIDO");
  EXPECT_EQ(geral.BuscaProximoNumero(1, 2, tab, campo, 1), 1);
  EXPECT_EQ(ConexaoEntregue(), &dm.SQLConnection);
  EXPECT_EQ(geral.BuscaProximoNumero(1, 2, tab, campo, 5), 2);
  EXPECT_EQ(geral.BuscaProximoNumero(1, 2, tab, campo, 1), 7);
  EXPECT_EQ(geral.BuscaProximoNumero(1, 3, tab, campo, 1), 1);  // each dealership numbers its own

  // Inside the caller's transaction on the caller's connection: a rollback gives the number back.
  auto outra = db.OpenAnother();
  outra->StartTransaction();
  EXPECT_EQ(geral.BuscaProximoNumeroTran(*outra, 1, 2, tab, campo, 1), 8);
  EXPECT_EQ(ConexaoEntregue(), outra.get());
  outra->Rollback();
  EXPECT_EQ(geral.BuscaProximoNumero(1, 2, tab, campo, 1), 8);

  // The database clock crosses as text: whole seconds, the connection's own reading.
  const TDateTime relogio = dm.DataHora(true, false);
  const TDateTime lido = geral.DataHoraBD(true, false);
  const double segundos = (lido - std::floor(lido)) * 86400.0;
  EXPECT_NEAR(segundos, std::round(segundos), 1e-3);
  EXPECT_NEAR(lido, relogio, 5.0 / 86400.0);
}

TEST_F(Servicos, LogDeAlteracaoPassaPelosModulosEnquantoVivem) {
  Executa(QStringLiteral("insert into GER_ESTADO (UF, DES_ESTADO) values ('SP', 'Sao Paulo')"));
  Executa(QStringLiteral(
      "insert into GER_NUMERADOR (EMPRESA, REVENDA, TABELA, NUMERADOR, PROXIMO_NUMERO) values "
      "(1, 1, 'GER_LOG_CADASTROS', 'LOG_CADASTROS', 500)"));
  EXPECT_FALSE(ServicosGerais::GravaLogAlteracao);
  EXPECT_FALSE(ServicosGerais::EmpresasDuplicacao);
  {
    TdmGeral geral;
    TdmFuncoesGerais funcoes;
    ASSERT_TRUE(ServicosGerais::GravaLogAlteracao);
    EXPECT_TRUE(ServicosGerais::EmpresasDuplicacao);
    data::ClientDataSet &uf = geral.cdsEstado;
    uf.Open();
    uf.Edit();
    uf.FieldByName(QStringLiteral("DES_ESTADO")).SetAsString(QStringLiteral("São Paulo d'Oeste"));
    ServicosGerais::GravaLogAlteracao(uf, QStringLiteral("GER_ESTADO"), QStringLiteral("SP"), QStringLiteral("A"), -1,
                                      -1);
    uf.Post();
    // The number came through the general module (its library was handed the shared connection).
    EXPECT_EQ(ConexaoEntregue(), &dm.SQLConnection);
    EXPECT_EQ(Le(QStringLiteral("select LOG_CADASTROS || '|' || EMPRESA || '|' || REVENDA || '|' || USUARIO || '|' "
                                "|| TIPO_ALTERACAO || '|' || TABELA from GER_LOG_CADASTROS"))
                  .toString(),
              "500|1|2|7|A|GER_ESTADO");
    EXPECT_EQ(Le(QStringLiteral("select LOG_CADASTROS || '|' || CAMPO || '|' || VALOR_ANTERIOR || '|' || VALOR_ATUAL "
                                "|| '|' || CONTEUDO_CHAVE from GER_LOG_CADASTROS_ITENS"))
                  .toString(),
              "500|DES_ESTADO|Sao Paulo|São Paulo d'Oeste|SP");
    EXPECT_EQ(Le(QStringLiteral("select DES_ESTADO from GER_ESTADO")).toString(), "São Paulo d'Oeste");
  }
  // Gone with the modules: nothing left pointing at them.
  EXPECT_FALSE(ServicosGerais::GravaLogAlteracao);
  EXPECT_FALSE(ServicosGerais::EmpresasDuplicacao);
  EXPECT_FALSE(ULogAlteracao::Servicos().BuscaProximoNumero);
  EXPECT_FALSE(ULogAlteracao::Servicos().DataHoraBD);
  EXPECT_EQ(ServicosGerais::LogLgpd, nullptr);
}

TEST_F(Servicos, MensagemErroGravaALinhaEMostraOFormularioDeErro) {
  TdmGeral geral;
  QString titulo, formulario, memo;
  auto responde = [&](QWidget *w) {
    titulo = w->windowTitle();
    formulario = w->findChild<QLabel *>(QStringLiteral("labFormulario"))->text();
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("memoLog"))->toPlainText();
    w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
  };
  AoAbrirDialogo(responde);
  geral.MensagemErro(QStringLiteral("udmGeral"), QStringLiteral("Erro ao apagar configuração da grade."), {}, {}, 7,
                     0, 0, runtime::EncodeDateTime(2026, 5, 6, 7, 8, 9, 0));
  EXPECT_EQ(titulo, "Aviso de Erro");
  EXPECT_EQ(formulario, "udmGeral");
  EXPECT_EQ(memo, "Erro ao apagar configuração da grade.");
  EXPECT_EQ(Le(QStringLiteral("select USUARIO || '|' || FORMULARIO || '|' || EMPRESA || '|' || QUOR_DMS from "
                              "GER_LOG_ERRO"))
                .toString(),
            "7|udmGeral|0|N");

  // The database refuses the row: the dialog shows all the same, the row goes to the local file.
  Executa(QStringLiteral("create exception E_LOG_RECUSADO 'log recusado'"));
  Executa(QStringLiteral("create trigger T_LOG_RECUSADO for GER_LOG_ERRO before insert as begin exception "
                         "E_LOG_RECUSADO; end"));
  memo.clear();
  // The shared hooks first put the refused row before the user (reconcile dialog), who gives up.
  bool reconciliou = false;
  AoAbrirDialogo([&](QWidget *w) {
    reconciliou = w->objectName() != u"frmMsgErro";
    AoAbrirDialogo(responde);
    static_cast<QDialog *>(w)->reject();
  });
  geral.MensagemErro(QStringLiteral("frmCaixa"), QStringLiteral("Caixa fechado."), QStringLiteral("select 1"),
                     QStringLiteral("violação"), 7, 1, 2, runtime::EncodeDateTime(2026, 5, 6, 7, 8, 9, 0));
  EXPECT_TRUE(reconciliou);
  EXPECT_EQ(memo, "Caixa fechado.");
  EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO")), 1);
  QFile arq(UMsgErro::ArquivoFalhaLog());
  ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(arq.readAll());
  EXPECT_TRUE(texto.contains(QStringLiteral("Form: frmCaixa | Mensagem: Caixa fechado."))) << texto.toStdString();
  EXPECT_FALSE(geral.cdsLogErro.Active());
}

TEST_F(Servicos, LogLgpdDoModuloGeral) {
  QTemporaryDir exe;  // the queue of unsent records lives beside the executable
  Configuracao::DefineDiretorioExecutavel(exe.path());
  int gravacoes = 0;
  ServidorHTTPSLocal api([&gravacoes](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/token") {
      r.corpo = R"({"access_token":"x","expires_in":3600,"token_type":"Bearer"})";
    } else if (p.cabecalho("authorization") != "Bearer x") {
      r.status = 401;
      r.motivo = "Unauthorized";
    } else if (p.caminho == "/GerLogLgpd/Gravar" && ++gravacoes == 1) {
      r.status = 503;  // the first document waits in the queue
      r.motivo = "Service Unavailable";
    } else if (p.caminho == "/GerLogLgpd/BuscaCodCliente/123.456.789-09")
      r.corpo = "42";
    else if (p.caminho.rfind("/GerLogLgpd/BuscaCodCliente/", 0) == 0)
      r.corpo = "\"nenhum\"";
    return r;
  });
  apl.SetAPIQuorDMS(QString::fromStdString(api.url()));
  apl.SetLoginUsuario(QStringLiteral("ana"));
  apl.SetsPbSenhaUsuario(QStringLiteral("segredo"));
  {
    TdmGeral geral;
    ServicosGerais::TLogLgpd *log = ServicosGerais::LogLgpd;
    ASSERT_EQ(log, static_cast<ServicosGerais::TLogLgpd *>(&geral));

    log->AdicionaLogLgpd(3, 1, 2, 7, 55, QStringLiteral("Financiamento"), QStringLiteral("Cadastro"),
                         QStringLiteral("Banco"), QStringLiteral("00.000.000/0001-91"), {});
    EXPECT_FALSE(geral.LogContainer.TemDicionario());  // nothing before the collection is created
    log->CriaLogLgpd(3);
    log->AdicionaLogLgpd(3, 1, 2, 7, 55, QStringLiteral("Financiamento"), QStringLiteral("Cadastro"),
                         QStringLiteral("Banco"), QStringLiteral("00.000.000/0001-91"),
                         log->MontaDadosEnviadosLgpd(QStringLiteral("Ana"), QStringLiteral("Rua A"),
                                                     QStringLiteral("Recife"), QStringLiteral("Centro"),
                                                     QStringLiteral("PE"), QStringLiteral("50000-000"),
                                                     QStringLiteral("81 5555")));
    EXPECT_FALSE(log->EnviaLogLgpd(3));  // refused: queued
    EXPECT_FALSE(geral.LogContainer.TemDicionario());
    log->CriaLogLgpd(4);
    log->AdicionaLogLgpd(4, 1, 2, 7, 56, QStringLiteral("Seguro"), QStringLiteral("Cadastro"),
                         QStringLiteral("Seguradora"), QStringLiteral("11.111.111/0001-11"), {});
    EXPECT_TRUE(log->EnviaLogLgpd(4));   // the queued one first, then this one
    EXPECT_FALSE(log->EnviaLogLgpd(4));  // sent and released
    EXPECT_FALSE(geral.LogContainer.TemDicionario());

    EXPECT_EQ(log->BuscaCodCliente(QStringLiteral("123.456.789-09")), 42);
    EXPECT_EQ(log->BuscaCodCliente(QStringLiteral("111")), 0);   // not a number
    EXPECT_EQ(log->BuscaCodCliente(QStringLiteral("1/../x")), 0);  // typed text stays one path segment
  }
  Configuracao::DefineDiretorioExecutavel({});
  const auto pedidos = api.pedidos();
  std::vector<std::string> caminhos;
  for (const auto &p : pedidos) caminhos.push_back(p.metodo + " " + p.caminho);
  // Every document goes authenticated as the user, the queued one too.
  EXPECT_EQ(caminhos, (std::vector<std::string>{"POST /token", "POST /GerLogLgpd/Gravar", "POST /token",
                                                "POST /GerLogLgpd/Gravar", "POST /token", "POST /GerLogLgpd/Gravar",
                                                "POST /token", "GET /GerLogLgpd/BuscaCodCliente/123.456.789-09",
                                                "POST /token",
                                                "GET /GerLogLgpd/BuscaCodCliente/111", "POST /token",
                                                "GET /GerLogLgpd/BuscaCodCliente/1%2F..%2Fx"}));
  EXPECT_NE(pedidos[1].corpo.find("\"Nome\":\"Ana\""), std::string::npos) << pedidos[1].corpo;
  EXPECT_EQ(pedidos[3].corpo, pedidos[1].corpo);
  EXPECT_NE(pedidos[5].corpo.find("\"Cliente\":56"), std::string::npos) << pedidos[5].corpo;
  for (int i : {1, 3, 5, 7}) EXPECT_EQ(pedidos[i].cabecalho("coduser"), "7");

  // Without the module nothing is collected and nothing is sent.
  EXPECT_EQ(ServicosGerais::LogLgpd, nullptr);
}

// What the personal-data queue loses goes to the error log: a document the API refused for good,
// or the oldest one dropped past the queue's bound. The row names the document by customer code
// and process, never by the name, address or phone it carries.
TEST_F(Servicos, LogLgpdPerdidoVaiParaOLogDeErro) {
  struct Caso {
    const char *nome;
    int status;           // the API's answer to every document
    const char *limite;   // the installation's bound of the queue
    int documentos;       // sent one after the other, customers 55, 56, ...
    const char *perdido;  // what the row says of the document lost
  } casos[] = {
      {"recusado", 422, "10", 1, "recusado pela API e retirado da fila (cliente 55, Financiamento"},
      {"descartado", 503, "1", 2, "o mais antigo foi descartado (cliente 55, Financiamento"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executa(QStringLiteral("delete from GER_LOG_ERRO"));
    QTemporaryDir exe;
    Configuracao::DefineDiretorioExecutavel(exe.path());
    qputenv("QELVADI_LIMITE_FILA_LGPD", c.limite);
    ServidorHTTPSLocal api([&c](const ServidorHTTPLocal::Pedido &p) {
      ServidorHTTPLocal::Resposta r;
      if (p.caminho == "/token") {
        r.corpo = R"({"access_token":"x","expires_in":3600,"token_type":"Bearer"})";
      } else {
        r.status = c.status;
        r.motivo = "Recusado";
        r.corpo = "\"Processo inválido\"";
      }
      return r;
    });
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()));
    apl.SetLoginUsuario(QStringLiteral("ana"));
    apl.SetsPbSenhaUsuario(QStringLiteral("segredo"));
    {
      TdmGeral geral;
      ServicosGerais::TLogLgpd *log = ServicosGerais::LogLgpd;
      ASSERT_NE(log, nullptr);
      for (int i = 0; i < c.documentos; ++i) {
        log->CriaLogLgpd(1);
        log->AdicionaLogLgpd(1, 1, 2, 7, 55 + i, QStringLiteral("Financiamento"), QStringLiteral("Cadastro"),
                              QStringLiteral("Banco"), QStringLiteral("00.000.000/0001-91"),
                              log->MontaDadosEnviadosLgpd(QStringLiteral("Marta Pessoal"), QStringLiteral("Rua Oculta 9"),
                                                           QStringLiteral("Recife"), QStringLiteral("Boa Vista"),
                                                           QStringLiteral("PE"), QStringLiteral("50000-123"),
                                                           QStringLiteral("81 98765-4321")));
        EXPECT_FALSE(log->EnviaLogLgpd(1));
      }
    }
    Configuracao::DefineDiretorioExecutavel({});
    qunsetenv("QELVADI_LIMITE_FILA_LGPD");

    const QStringList linhas = PrimeiraColuna(QStringLiteral(
        "select USUARIO || '/' || FORMULARIO || '/' || EMPRESA || '/' || REVENDA || '/' || QUOR_DMS || '/' || "
        "MENSAGEM || '/' || EMESSAGE from GER_LOG_ERRO"));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("7/udmGeral/1/2/N/Fila de envio do log LGPD à API./")))
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(QString::fromUtf8(c.perdido))) << linhas[0].toStdString();
    for (const char *pessoal : {"Marta", "Pessoal", "Oculta", "Boa Vista", "50000-123", "98765"})
      EXPECT_FALSE(linhas[0].contains(QString::fromUtf8(pessoal))) << pessoal;
  }
}

TEST_F(Servicos, FormulariosModaisDosModulosPeloHostWeb) {
  TdmGeral geral;
  TdmFuncoesGerais funcoes;
  struct Caso {
    const char *classe;
    std::function<int()> mostra;
  } casos[] = {
      {"TdmGeral", [&] { return geral.ShowModalQuor(); }},
      {"TdmGeralServer", [&] { return geral.Servidor().ShowModalQuor(); }},
      {"TdmFuncoesGerais", [&] { return funcoes.ShowModalQuor(); }},
      {"TdmFuncoesGeraisServer", [&] { return funcoes.Servidor().ShowModalQuor(); }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.classe);
    Json pergunta;
    UAplicacao::TMensagemWebConfirmacao resposta;
    std::thread host([&] {
      for (int i = 0; i < 500 && apl.RetornoCallback().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const QString texto = apl.RetornoCallback();
      apl.SetRetornoCallback({});
      if (!ZynUtils::ParseJSON(texto, pergunta)) return;
      resposta.Setid(pergunta["id"].get<double>());
      resposta.SetTipo(UAplicacao::ttForm);
      resposta.SetResposta(dialogs::mrOk);
      apl.SetMensagemWebConfirmacao(&resposta);
    });
    const int r = c.mostra();
    host.join();
    EXPECT_EQ(r, dialogs::mrOk);
    EXPECT_EQ(pergunta["nomeComponente"], c.classe);
  }
}

TEST_F(Servicos, AjudantesDeCamposPeloModuloGeral) {
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (7, 'ANA', 'Ana ')"));
  TdmGeral geral;
  // Persistent fields from a statement that selects no row, on the module's own dataset.
  data::ClientDataSet destino(QStringLiteral("cdsDestino"));
  geral.PreparaCamposSds(QStringLiteral("select USUARIO, LOGIN from GER_USUARIO where USUARIO = -1"), destino, false);
  geral.IncluiCampoStringCalculado(destino, QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 20);
  ASSERT_EQ(destino.FieldCount(), 3);
  EXPECT_EQ(destino.Fields(1).FieldName(), "LOGIN");
  EXPECT_EQ(destino.Fields(2).Kind(), data::FieldKind::Calculated);

  EXPECT_EQ(geral.SelQueryStr(QStringLiteral("select NOME from GER_USUARIO where USUARIO = 7")), "Ana ");
  EXPECT_EQ(geral.SelQueryInt(QStringLiteral("select USUARIO from GER_USUARIO where LOGIN = 'ANA'")), 7);
  EXPECT_EQ(geral.SelQueryInt(QStringLiteral("execute procedure NAO_EXISTE")), -1);  // never run
  EXPECT_TRUE(TdmGeralServer::EncontrouCampo(QStringLiteral("USUARIO, LOGIN"), QStringLiteral("LOGIN")));
}

TEST_F(Servicos, SelecaoSoDeConfirmacaoPeloModuloDeFuncoes) {
  for (const char *linha : {"1, 1, 'Matriz'", "1, 2, 'Filial'"})
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (%1)")
                .arg(QString::fromLatin1(linha)));
  TdmFuncoesGerais f;
  f.FApenasConfirmaMultiSelecaoRegistros = true;
  f.FTextoJanela = QStringLiteral("Confirme as revendas");
  QString titulo;
  AoAbrirDialogo([&](QWidget *w) {
    titulo = w->windowTitle();
    qobject_cast<BuscaUmRegistro::TfrmBuscaUmRegistro *>(w)->btnOk->click();
  });
  QStringList sele;
  EXPECT_TRUE(f.SelecionaRegistros(QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA"),
                                   QStringLiteral("EMPRESA;REVENDA"), QStringLiteral("Revendas"), QString(), sele));
  EXPECT_EQ(titulo, "Confirme as revendas");
  EXPECT_EQ(sele, (QStringList{QStringLiteral("1<|>1"), QStringLiteral("1<|>2")}));
  EXPECT_FALSE(f.FApenasConfirmaMultiSelecaoRegistros);  // one call only
  // The packed keys go back into a condition through the module's own routines.
  EXPECT_EQ(f.AgrupaCamposChave(sele, QStringLiteral(","), true, QStringLiteral(".")), "'1.1','1.2'");
  EXPECT_EQ(f.SeparaCamposChave(QStringLiteral("'1.1','1.2'"), QStringLiteral(","), true, QStringLiteral(".")), sele);
}

// The copy kept before a delete holds a decimal's old and new values whole: an 18-digit
// NUMERIC(18,4) changed in its last place, a half cent, 45.90 / 3.
TEST(CopiaAntesDeExcluir, DecimaisExatosNaCopia) {
  const struct {
    const char *antes, *depois;
  } casos[] = {{"99999999999999,9999", "99999999999999,9998"}, {"0,005", "15,3"}, {"45,9", "15,3"}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.antes);
    data::ClientDataSet d;
    d.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
    d.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::BCD, 4);
    d.CreateDataSet();
    d.AppendRecord({1, QString::fromLatin1(c.antes)});
    d.MergeChangeLog();
    d.Edit();
    d.FieldByName(QStringLiteral("VALOR")).SetAsString(QString::fromLatin1(c.depois));
    d.Post();
    std::unique_ptr<data::ClientDataSet> copia;
    ServicosGerais::CopiaAntesDeExcluir(d, copia);
    ASSERT_TRUE(copia);
    const data::Field &v = copia->FieldByName(QStringLiteral("VALOR"));
    EXPECT_EQ(data::ExactOldValue(v).toString(), QString::fromLatin1(c.antes));
    EXPECT_EQ(data::ExactValue(v).toString(), QString::fromLatin1(c.depois));
  }
}
