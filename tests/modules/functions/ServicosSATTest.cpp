// The payment integrator's sale start and the reconciliation of its identifiers, and the DANFE
// data of a dealership, on a real database.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "modules/functions/ServicosFiscais.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/DURarorirEruvez01.h"
#include "tests/fiscal/ConectorNFeDuplo.h"
#include "tests/modules/FuncoesGeraisFixture.h"

class ServicosSAT : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetCNPJ(QStringLiteral("12345678000195"));
    apl.SetUrlVekClient(QStringLiteral("http://vek/"));
    ExecutaVarios({
        "insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, ID_PAGAMENTO_SEFAZ_SAT, "
        "ID_FILA_SEFAZ_SAT, ID_RETORNO_SEFAZ_SAT, ID_REFERENCIA_CLIENT_SAT) values (1, 2, 50, 1, 1, 7, 8, 9, 100)",
        "insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, ID_PAGAMENTO_SEFAZ_SAT, "
        "ID_FILA_SEFAZ_SAT, ID_RETORNO_SEFAZ_SAT, ID_REFERENCIA_CLIENT_SAT) values (1, 2, 50, 2, 1, 1, 2, 3, 200)",
    });
  }
  QString Ids(int referencia) {
    return Lista(QStringLiteral("select ID_PAGAMENTO_SEFAZ_SAT || '/' || ID_FILA_SEFAZ_SAT || '/' || "
                                "ID_RETORNO_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where ID_REFERENCIA_CLIENT_SAT = %1")
                     .arg(referencia));
  }
  ServicosFiscais::TServicosFiscais &s = ServicosFiscais::Servicos();
  ConectorInstalado conector;
};

TEST_F(ServicosSAT, InicioDaVenda) {
  conector->idReferencia = QStringLiteral("55");
  conector->idPagamento = QStringLiteral("66");
  QString referencia, pagamento;
  EXPECT_TRUE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "ignorado", 10, 100, referencia, pagamento, {}));
  EXPECT_EQ(conector->venda.ChaveRequisicao, "71402837-4210-7043-2017-304812740293");
  EXPECT_EQ(conector->venda.Cnpj, "12345678000195");
  EXPECT_EQ(conector->venda.UrlServico, "http://vek/");
  EXPECT_EQ(conector->venda.CodigoMoeda, "BRL");
  EXPECT_EQ(referencia, "55");
  EXPECT_EQ(pagamento, "66");
  EXPECT_TRUE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "", 10, 100, referencia, pagamento, "guid-do-pos"));
  EXPECT_EQ(conector->venda.ChaveRequisicao, "guid-do-pos");

  // The integrator out of reach, or answering without a reference: no sale started, false.
  conector->falha = QStringLiteral("sem integrador");
  EXPECT_FALSE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "", 10, 100, referencia, pagamento, {}));
  EXPECT_TRUE(referencia.isEmpty());
  EXPECT_TRUE(pagamento.isEmpty());
  conector->falha.clear();
  conector->idReferencia.clear();
  EXPECT_FALSE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "", 10, 100, referencia, pagamento, {}));
}

TEST_F(ServicosSAT, ConciliacaoGravaSoOQueMudou) {
  conector->retornoConciliacao = QStringLiteral(
      R"({"RetornoIntegradorList":[{"IdReferenciaClient":100,"IdPagamento":7,"IdFila":80,"Retorno":"90"},)"
      R"({"IdReferenciaClient":200,"IdPagamento":1,"IdFila":2,"Retorno":"3"}]})");
  EXPECT_TRUE(s.ConciliarCFeMFE(1, 2, 50, QStringLiteral("chave"), &cb));
  EXPECT_EQ(conector->url, "http://vek/Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=");
  EXPECT_EQ(Ids(100), "7/80/90");
  EXPECT_EQ(Ids(200), "1/2/3");
  EXPECT_TRUE(cb.textos.isEmpty());

  conector->retornoConciliacao = QStringLiteral(R"({"RetornoIntegradorList":[]})");
  EXPECT_TRUE(s.ConciliarCFeMFE(1, 2, 50, QStringLiteral("chave"), &cb));

  // The return is read as a number only where a row is compared with it: one of a reference no
  // condition holds is never read, and one that is not a number fails the reconciliation after
  // the identifiers of that row written before it.
  conector->retornoConciliacao = QStringLiteral(
      R"({"RetornoIntegradorList":[{"IdReferenciaClient":300,"IdPagamento":5,"IdFila":6,"Retorno":""}]})");
  EXPECT_TRUE(s.ConciliarCFeMFE(1, 2, 50, QStringLiteral("chave"), &cb));
  EXPECT_TRUE(cb.textos.isEmpty());
  conector->retornoConciliacao = QStringLiteral(
      R"({"RetornoIntegradorList":[{"IdReferenciaClient":300,"IdPagamento":5,"IdFila":6,"Retorno":""},)"
      R"({"IdReferenciaClient":100,"IdPagamento":5,"IdFila":80,"Retorno":"x"},)"
      R"({"IdReferenciaClient":200,"IdPagamento":4,"IdFila":2,"Retorno":"3"}]})");
  EXPECT_FALSE(s.ConciliarCFeMFE(1, 2, 50, QStringLiteral("chave"), &cb));
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(QStringLiteral("mtError#$#Erro ao conciliar o MFE\n"))) << cb.textos[0].toStdString();
  EXPECT_EQ(Ids(100), "5/80/90");
  EXPECT_EQ(Ids(200), "1/2/3");
}

TEST_F(ServicosSAT, DadosDoDanfe) {
  ExecutaVarios({"insert into GER_REVENDA (EMPRESA, REVENDA, LOGOMARCA) values (1, 2, 'logo.bmp')",
                 "insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 3)"});
  int integracao = -1;
  QString logo, marca = QStringLiteral("x");
  s.CriaImprimeDanfe(1, 2, QStringLiteral("chave"), integracao, logo, marca, true);
  EXPECT_EQ(integracao, 0);
  EXPECT_EQ(logo, "logo.bmp");
  EXPECT_TRUE(marca.isEmpty());
  s.CriaImprimeDanfe(1, 3, QStringLiteral("chave"), integracao, logo, marca, true);
  EXPECT_TRUE(logo.isEmpty());
}

// The certificate check runs the sibling library in a thread of its own: the caller gets control
// back before the library is done, the library gets the context and the connection module's
// connection with session 0 (no server session in the new thread), and what the library raises
// stays in that thread.
TEST_F(ServicosSAT, VerificacaoDosCertificadosEmOutraLinha) {
  struct Estado {
    std::mutex m;
    std::condition_variable cv;
    QStringList chamadas;
    std::thread::id linha;
    bool liberada = false;
  };
  struct DUR : siblings::DefaultDURarorirEruvez01 {
    DUR(std::shared_ptr<Estado> e, QObject *ctx, data::Connection *con) : e(std::move(e)), ctx(ctx), con(con) {}
    void AtualizaTAplicacaoFuncoesGerais01(QObject *c, data::Connection *k, int s) override {
      std::lock_guard l(e->m);
      e->linha = std::this_thread::get_id();
      e->chamadas << QStringLiteral("contexto %1 %2 %3").arg(c == ctx).arg(k == con).arg(s);
    }
    void VerificaCertificados(int s) override {
      const std::shared_ptr<Estado> est = e;  // outlives this double, which the test may drop first
      std::unique_lock l(est->m);
      // Waits until the caller has its answer: a check run on the caller's thread never gets on.
      if (!est->cv.wait_for(l, std::chrono::seconds(10), [&] { return est->liberada; })) return;
      est->chamadas << QStringLiteral("certificados %1").arg(s);
      est->cv.notify_all();
      throw runtime::Exception(QStringLiteral("certificado vencido"));
    }
    std::shared_ptr<Estado> e;
    QObject *ctx;
    data::Connection *con;
  };
  auto e = std::make_shared<Estado>();
  siblings::SetDURarorirEruvez01(std::make_unique<DUR>(e, &apl, &dm.SQLConnection));
  siblings::BindThreadSession(5);
  const auto livre = std::async(std::launch::async, [this] { s.VerificaCertificados(); });
  const bool voltou = livre.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  siblings::BindThreadSession(0);
  {
    std::unique_lock l(e->m);
    e->liberada = true;
    e->cv.notify_all();
    e->cv.wait_for(l, std::chrono::seconds(10), [&] { return e->chamadas.size() == 2; });
    EXPECT_TRUE(voltou);
    EXPECT_EQ(e->chamadas, (QStringList{"contexto 1 1 0", "certificados 0"}));
    EXPECT_NE(e->linha, std::this_thread::get_id());
  }
  siblings::SetDURarorirEruvez01(nullptr);
}

// The logo is an image in a binary column: each of its bytes comes back as one character of the
// code page, so the bytes are whole again (JPEG's FF D8 and the code page's five unassigned bytes
// too). Taken as UTF-8, they came back as replacement characters and the logo was lost.
TEST_F(ServicosSAT, LogoDoDanfeVoltaInteiro) {
  ExecutaVarios({"insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 2)"});
  const QByteArray logo("\xFF\xD8\xFF\xE0\x00\x10JFIF\x81\x8D\x8F\x90\x9D\x80\xE9", 17);
  auto outra = db.OpenAnother();
  auto st = outra->Prepare(QStringLiteral("update GER_REVENDA set LOGOMARCA = :L where EMPRESA = 1 and REVENDA = 2"));
  st->SetParam(QStringLiteral("L"), logo);
  st->Execute();
  int integracao = -1;
  QString texto, marca;
  s.CriaImprimeDanfe(1, 2, QStringLiteral("chave"), integracao, texto, marca, true);
  bool naPagina = false;
  EXPECT_EQ(encoding::ToWindows1252(texto, &naPagina).toHex(), logo.toHex());
  EXPECT_TRUE(naPagina);
  EXPECT_EQ(texto.size(), logo.size());
}
