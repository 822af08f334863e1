// The users-and-groups module on a fresh embedded database: the paged on-demand query (pages,
// end, failures), the services behind the plug-in points (trigger generator, XML signer,
// marketplace, personal-data log) with their defaults, and the users' change log.
#include <gtest/gtest.h>

#include <functional>

#include "common/zynutils/QDUtils01.h"
#include "core/conexao/SQLConnection.h"
#include "modules/general/ServicosGerais.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral1.h"
#include "platform/data/ClientDataSet.h"
#include "platform/siblings/QDUtils01.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Shared fixture: each test starts with five users whose USUARIO and CPF equal their number and
// whose LOGIN is U plus that number. The page counts, logins and log rows expected further down
// rest on exactly these five rows, so a change here means recounting them.
class ModuloUsuarios : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    // A single arg call fills every %1 in the text, so for u = 3 the values become (3, 'U3',
    // 'Usuário 3', 3).
    for (int u = 1; u <= 5; ++u)
      Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, NOME, CPF) values (%1, 'U%1', 'Usuário %1', %1)")
                  .arg(u));
  }
  void TearDown() override {
    // The service slots are global and outlive a test, while several tests put lambdas capturing
    // their own locals, or the address of a local object, into them. Clearing each one here keeps
    // the next test on the defaults and away from destroyed variables.
    ServicosGerais::CriaLogSistema = nullptr;
    ServicosGerais::InstalaAssinadorXml(nullptr);
    ServicosGerais::CriaICarrosMetodos = nullptr;
    ServicosGerais::LogLgpd = nullptr;
    ServicosGerais::GravaLogAlteracao = nullptr;
    ConexaoBanco::TearDown();
  }
};

// One step of a paged read: how many rows came and whether the call reported the end. The
// defaulted comparison is what lets whole vectors of pages be checked with EXPECT_EQ.
struct Pagina {
  int registros;
  bool completo;
  bool operator==(const Pagina &) const = default;
};

// Reads a query to its end: the first call passes continuacao as false to start it, the later ones
// pass true to go on with it. When logins is given, the query must select LOGIN; the names are
// gathered across pages, so a row lost or repeated at a page border shows.
std::vector<Pagina> LeTudo(TdmGeral1 &m, const QString &sql, int tamanho, QStringList *logins = nullptr) {
  std::vector<Pagina> paginas;
  data::ClientDataSet pagina;
  bool continuacao = false;
  // The cap of ten calls ends the loop even if the query never reports completion; the page list
  // then differs from the expected one and the test fails instead of hanging. The longest case
  // here needs three calls.
  for (int i = 0; i < 10; ++i) {
    const bool completo = m.ConsultaSobDemanda(sql, tamanho, continuacao, pagina);
    paginas.push_back({pagina.RecordCount(), completo});
    // First runs even without a login list; the null check in the condition then skips the loop
    // before any field is read.
    for (pagina.First(); logins && !pagina.Eof(); pagina.Next())
      *logins << pagina.FieldByName(QStringLiteral("LOGIN")).AsString();
    if (completo) break;
    continuacao = true;
  }
  return paginas;
}

}  // namespace

TEST_F(ModuloUsuarios, ConsultaSobDemandaDevolveTodasAsPaginas) {
  TdmGeral1 m;
  const QString sql = QStringLiteral("select USUARIO, LOGIN, CPF from GER_USUARIO order by USUARIO");
  // Five rows in pages of 2 come as 2, 2 and 1, and the short page already reports the end. Size 9
  // and size 0 both give all five rows in one complete page, so zero means no limit rather than an
  // empty page.
  struct Caso {
    int tamanho;
    std::vector<Pagina> esperado;
  };
  // A page that ends exactly at the last row cannot know it: the next one comes empty and whole.
  for (const Caso &c : {Caso{2, {{2, false}, {2, false}, {1, true}}}, Caso{5, {{5, false}, {0, true}}},
                        Caso{9, {{5, true}}}, Caso{0, {{5, true}}}}) {
    QStringList logins;
    EXPECT_EQ(LeTudo(m, sql, c.tamanho, &logins), c.esperado) << c.tamanho;
    EXPECT_EQ(logins.join(u','), QStringLiteral("U1,U2,U3,U4,U5")) << c.tamanho;
    EXPECT_EQ(m.Servidor().SQLConnAux, nullptr) << "the private connection outlived the query";
  }

  // Between pages the query keeps its own session; the page has the result's fields.
  data::ClientDataSet pagina;
  // Two of five rows are read, so the call answers false and leaves the query open, which the next
  // checks depend on.
  EXPECT_FALSE(m.ConsultaSobDemanda(sql, 2, false, pagina));
  ASSERT_NE(m.Servidor().SQLConnAux, nullptr);
  EXPECT_NE(m.Servidor().SQLConnAux.get(), m.Servidor().Conexao());
  EXPECT_EQ(pagina.FieldNames().join(u','), QStringLiteral("USUARIO,LOGIN,CPF"));
  // A page arrives standing on its first row, and its loaded rows do not count as pending changes.
  EXPECT_EQ(pagina.RecNo(), 1);
  EXPECT_EQ(pagina.FieldByName(QStringLiteral("CPF")).AsFloat(), 1.0);
  EXPECT_EQ(pagina.ChangeCount(), 0);
  // A new query drops the old one.
  EXPECT_TRUE(m.ConsultaSobDemanda(QStringLiteral("select LOGIN from GER_USUARIO where USUARIO = 3"), 2, false, pagina));
  EXPECT_EQ(pagina.FieldByName(QStringLiteral("LOGIN")).AsString(), QStringLiteral("U3"));
  // One row is fewer than the page size of 2, so the replacing query finished in a single call and
  // its connection was released at once.
  EXPECT_EQ(m.Servidor().SQLConnAux, nullptr);
}

TEST_F(ModuloUsuarios, ConsultaSobDemandaFalhaComoFalha) {
  TdmGeral1 m;
  data::ClientDataSet pagina;
  EXPECT_THROW(m.ConsultaSobDemanda(QStringLiteral("select NADA from GER_USUARIO"), 2, false, pagina),
               data::DatabaseError);
  // A query that fails on its first call must release the private connection as well, not only one
  // that reaches its end.
  EXPECT_EQ(m.Servidor().SQLConnAux, nullptr);

  // The fifth row fails while the pages are read: the pages before are whole rows, and the
  // failure is raised, never taken for the end of the result.
  const QString sql = QStringLiteral("select USUARIO, 10 / (5 - USUARIO) Q from GER_USUARIO order by USUARIO");
  int lidos = 0;
  bool continuacao = false, falhou = false;
  try {
    for (int i = 0; i < 5; ++i) {
      const bool completo = m.ConsultaSobDemanda(sql, 2, continuacao, pagina);
      // A fatal assertion returns from the test, so a wrong end of result is reported here and
      // does not run on into the checks after the loop.
      ASSERT_FALSE(completo) << "a failed query reported complete";
      lidos += pagina.RecordCount();
      continuacao = true;
    }
  } catch (const data::DatabaseError &) {
    falhou = true;
  }
  EXPECT_TRUE(falhou);
  // Only four rows can be computed. The check is an upper bound because it does not fix which call
  // raises the error.
  EXPECT_LE(lidos, 4);
  EXPECT_EQ(m.Servidor().SQLConnAux, nullptr);
  // Nothing runs any more: a continuation finds nothing and ends.
  EXPECT_TRUE(m.ConsultaSobDemanda(sql, 2, true, pagina));
  EXPECT_EQ(pagina.RecordCount(), 0);
}

namespace {

// Trigger generator whose connection step can be made to fail. The caller receives it in a
// unique_ptr, so what it was asked for is written to a string owned by the test, readable after
// the generator is gone.
struct GeradorFalso : ServicosGerais::TGeradorGatilho {
  bool aceita;
  QString *recebido;
  GeradorFalso(bool a, QString *r) : aceita(a), recebido(r) {}
  bool SetaConexao(TSQLConnection &) override { return aceita; }
  QString CriaGatilho(const QString &g, const QString &t, const QString &tipo, const QString &c,
                      const QString &banco) override {
    *recebido = QStringList{g, t, tipo, c, banco}.join(u'|');
    // An empty text means the trigger was created; any other text is the error message.
    return {};
  }
};

// Signer that records the tag, serial, path and password it is given, so that a test can see which
// certificate data reached it. The password goes last, although the signature has the same order
// only with the two output texts in between.
struct AssinadorFalso : ServicosGerais::TAssinadorXml {
  QString *recebido;
  explicit AssinadorFalso(QString *r) : recebido(r) {}
  bool AssinaXml(const QString &tag, const QString &xml, const QString &serie, QString &assinado, QString &msg,
                 const QString &caminho, const QString &senha) override {
    *recebido = QStringList{tag, serie, caminho, senha}.join(u'|');
    // The refusal path: the message is set, the signed text is left untouched and false is
    // returned.
    if (xml.isEmpty()) {
      msg = QStringLiteral("XML vazio");
      return false;
    }
    assinado = xml + QStringLiteral("<Signature/>");
    return true;
  }
};

}  // namespace

TEST_F(ModuloUsuarios, GatilhoPeloGeradorDoSistemaOuPeloInstalado) {
  TdmGeral1 m;
  // The system's generator by default: a bad name is refused before anything runs, and this
  // database has no catalogue of the SQL Server form the context's kind falls to.
  EXPECT_EQ(m.CriaGatilho(QStringLiteral("TG;X"), QStringLiteral("GER_USUARIO"), QStringLiteral("A"),
                          QStringLiteral("LOGIN"), QStringLiteral("ORACLE")),
            QStringLiteral("Nome de trigger inválido: [TG;X]"));
  EXPECT_THROW(m.CriaGatilho(QStringLiteral("TG"), QStringLiteral("GER_USUARIO"), QStringLiteral("A"),
                             QStringLiteral("LOGIN"), QStringLiteral("ORACLE")),
               data::DatabaseError);

  QString recebido;
  // This generator refuses the connection, so the module must give its own error text and must not
  // go on to CriaGatilho; the still empty record proves the second part.
  ServicosGerais::CriaLogSistema = [&] { return std::make_unique<GeradorFalso>(false, &recebido); };
  EXPECT_EQ(m.CriaGatilho(QStringLiteral("TG"), QStringLiteral("GER_USUARIO"), QStringLiteral("A"),
                          QStringLiteral("LOGIN"), QStringLiteral("ORACLE")),
            QStringLiteral("Erro ao criar a Trigger"));
  EXPECT_TRUE(recebido.isEmpty());
  ServicosGerais::CriaLogSistema = [&] { return std::make_unique<GeradorFalso>(true, &recebido); };
  EXPECT_EQ(m.CriaGatilho(QStringLiteral("TG"), QStringLiteral("GER_USUARIO"), QStringLiteral("A"),
                          QStringLiteral("LOGIN"), QStringLiteral("ORACLE")),
            QString());
  // The call asked for ORACLE, yet INTERBASE reaches the generator: the database argument passed
  // by the caller does not decide the kind.
  EXPECT_EQ(recebido, QStringLiteral("TG|GER_USUARIO|A|LOGIN|INTERBASE"));  // the context's kind
}

TEST_F(ModuloUsuarios, AssinaturaComOCertificadoDaRevenda) {
  // The secret has to be in place before Cript ciphers the password below, and the same secret
  // must still hold when the module reads it back.
  siblings::SetQDUtils01CipherSecret("segredo da instalação de teste");
  // The destructor runs on every way out of the test, and since it is declared before the module
  // it runs after the module is destroyed.
  struct Fim {
    ~Fim() { siblings::SetQDUtils01(nullptr); }
  } fim;
  {
    // The dealer row is written over a separate connection, closed at the end of this block before
    // the module exists. Company 1 and dealer 2 are the same pair that the registration log test
    // finds as the session's.
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, PATH_CERTIFICADO, "
                                            "PASSWORD_CERTIFICADO, NFE_CERTIFICADO) values (1, 2, "
                                            "'/certs/revenda.pfx', :SENHA, 'AB12')"));
    st->SetParam(QStringLiteral("SENHA"), ZynUtils::Cript(QStringLiteral("s3nh@")));
    st->Execute();
  }
  TdmGeral1 m;
  const QString xml = QStringLiteral("<NFe><infNFe Id=\"NFe1\"><xNome>Açaí</xNome></infNFe></NFe>");

  QString msg, assinado;
  // With no signer installed the default one still answers: false plus a message.
  // ExecutaAssinatura turns that refusal into an empty result, so its callers must test for empty.
  EXPECT_FALSE(ServicosGerais::AssinadorXml().AssinaXml(QStringLiteral("infNFe"), xml, {}, assinado, msg, {}, {}));
  EXPECT_EQ(msg, QStringLiteral("Assinatura digital de XML não disponível nesta instalação."));
  EXPECT_TRUE(m.ExecutaAssinatura(xml, QStringLiteral("infNFe")).isEmpty());

  QString recebido;
  ServicosGerais::InstalaAssinadorXml(std::make_unique<AssinadorFalso>(&recebido));
  const QByteArray r = m.ExecutaAssinatura(xml, QStringLiteral("infNFe"));
  // Serial and path arrive as stored in the dealer row, while the password arrives deciphered,
  // though the column holds the ciphered form.
  EXPECT_EQ(recebido, QStringLiteral("infNFe|AB12|/certs/revenda.pfx|s3nh@"));
  // The literal is split after \xE7 because a hex escape takes in every hex digit that follows,
  // and the letter a is one.
  EXPECT_TRUE(r.contains("<xNome>A\xE7" "a\xED</xNome>")) << r.toHex().constData();  // single-byte text
  EXPECT_TRUE(r.endsWith("<Signature/>"));
  EXPECT_TRUE(m.ExecutaAssinatura({}, QStringLiteral("infNFe")).isEmpty());  // the signer's refusal
}

namespace {

// Marketplace client that keeps the address of the connection it is handed, in a pointer owned by
// the test, so the test can check which connection the module passes. Most services are empty; the
// ones that answer do so with fixed or echoed values.
struct ICarrosFalso : ServicosGerais::TICarrosMetodosClass {
  TSQLConnection **conexao;
  explicit ICarrosFalso(TSQLConnection **c) : conexao(c) {}
  void SetaConexao(TSQLConnection &c, int, int) override { *conexao = &c; }
  bool AnaliseCreditoCPF(double CPF, int, int, bool &aprovada, QString &msg, const QString &) override {
    aprovada = CPF > 0;
    msg.clear();
    return true;
  }
  bool AnaliseCreditoRealizada(double, double, int, int, bool &aprovada, const QString &) override {
    aprovada = true;
    return true;
  }
  QString ICarrosServico30(TSQLConnection &c, int e, int r, const QString &cnpj, const QString &, const QString &,
                           bool, bool) override {
    *conexao = &c;
    return QStringLiteral("%1/%2/%3").arg(e).arg(r).arg(cnpj);
  }
  void ICarrosServico60(TSQLConnection &, int, int, int, int, const QString &, double, double, double, int) override {}
  void ICarrosServico61(TSQLConnection &, int, int, int, int, const QString &, double, double, double,
                        data::ClientDataSet &, QString &msg) override {
    msg.clear();
  }
  void ICarrosSimulacao61(TSQLConnection &, int, int, int, int, int, int, const QString &, const QString &, double,
                          double, double, data::ClientDataSet &, QString &msg) override {
    msg.clear();
  }
  // On success only the value, the term, the situation and the message are written; the other
  // output parameters keep what the caller put in them.
  bool ICarrosServico62(TSQLConnection &, int, int, const QString &id, double &v, double &, double &, double &,
                        double &, int &prazo, bool &, QString &, QString &, QString &situacao, QString &msg) override {
    if (id == u"RECUSADA") {  // the marketplace's answer is not "Ok"
      msg = QStringLiteral("Proposta sem análise de crédito");
      return false;
    }
    v = 50000;
    prazo = 48;
    situacao = QStringLiteral("APPROVED");
    msg.clear();
    return true;
  }
  QString ICarrosServico76(TSQLConnection &, int, int, const QString &placa) override { return placa; }
};

}  // namespace

TEST_F(ModuloUsuarios, ServicosDoICarros) {
  TdmGeral1 m;
  bool aprovada = true;
  QString msg;
  // No marketplace client installed: every service refuses, as the missing library does, in place
  // of answering with empty results that look like an answer.
  const auto recusa = [](const std::function<void()> &chamada) {
    // Turns the outcome into text: the message of a raised runtime::Exception, or "(respondeu)"
    // when the call returns. A service that answers thus fails the comparison with a readable
    // value, and any other kind of exception still escapes.
    try {
      chamada();
    } catch (const runtime::Exception &e) {
      return e.Message();
    }
    return QStringLiteral("(respondeu)");
  };
  const QString indisponivel = QStringLiteral("Integração com o iCarros não disponível nesta instalação.");
  data::ClientDataSet prazos;
  EXPECT_EQ(recusa([&] { m.AnaliseCreditoCPF(12345678909., 1, 2, aprovada, msg, QStringLiteral("VENDA")); }),
            indisponivel);
  EXPECT_EQ(recusa([&] { m.ICarrosServico61(1, 2, 10, 1, QStringLiteral("V"), 1, 2, 3, prazos, msg); }),
            indisponivel);
  EXPECT_EQ(recusa([&] { m.ICarrosServico76(1, 2, QStringLiteral("ABC1D23")); }), indisponivel);
  EXPECT_EQ(recusa([&] { m.ICarrosServico30(1, 2, QStringLiteral("1"), QStringLiteral("S"), QStringLiteral("O"),
                                            true, false); }),
            indisponivel);

  TSQLConnection *usada = nullptr;
  ServicosGerais::CriaICarrosMetodos = [&](bool usa) {
    EXPECT_TRUE(usa);
    return std::make_unique<ICarrosFalso>(&usada);
  };
  EXPECT_TRUE(m.AnaliseCreditoCPF(12345678909., 1, 2, aprovada, msg, QStringLiteral("VENDA")));
  EXPECT_TRUE(aprovada);
  EXPECT_EQ(usada, &dm.SQLConnection);
  // Cleared so that the next check cannot pass on the address left by the credit analysis.
  usada = nullptr;
  EXPECT_EQ(m.ICarrosServico30(1, 2, QStringLiteral("123"), QStringLiteral("S"), QStringLiteral("O"), true, false),
            QStringLiteral("1/2/123"));
  EXPECT_EQ(usada, &dm.SQLConnection);
  double v = 0, a = 0, e = 0, p = 0, rf = 0;
  int prazo = 0;
  bool contrato = false;
  QString tab, proposta, situacao;
  EXPECT_TRUE(m.ICarrosServico62(1, 2, QStringLiteral("T1"), v, a, e, p, rf, prazo, contrato, tab, proposta, situacao,
                                 msg));
  EXPECT_EQ(v, 50000);
  EXPECT_EQ(prazo, 48);
  // The situation code returned by the service is translated by a separate static call; service 62
  // itself hands it over as received.
  EXPECT_EQ(TdmGeral1::BuscaSituacaoItauTraduzida(situacao), QStringLiteral("Aprovada"));
  // Like 60, 61 and the simulation, service 62 answers true: its outcome travels in the var
  // parameters, the message among them.
  EXPECT_TRUE(m.ICarrosServico62(1, 2, QStringLiteral("RECUSADA"), v, a, e, p, rf, prazo, contrato, tab, proposta,
                                 situacao, msg));
  // The fake returned false for this proposal, so the message is the only sign of the refusal a
  // caller gets here.
  EXPECT_EQ(msg, QStringLiteral("Proposta sem análise de crédito"));
}

namespace {

// Personal-data log that notes create, add and send calls in order. Building the data and looking
// up a client are not noted, which is why the final list has three entries.
struct LgpdFalso : ServicosGerais::TLogLgpd {
  QStringList chamadas;
  void CriaLogLgpd(int k) override { chamadas << QStringLiteral("Cria %1").arg(k); }
  void AdicionaLogLgpd(int k, int e, int r, int u, int c, const QString &p, const QString &t, const QString &i,
                       const QString &cnpj, const QString &json) override {
    // The four texts are replaced in one pass, so a percent sign in one of them is not taken for a
    // marker; the JSON is appended afterwards and stays outside the substitution.
    chamadas << QStringLiteral("Adiciona %1 %2 %3 %4 %5 %6 %7 %8 %9").arg(k).arg(e).arg(r).arg(u).arg(c).arg(p, t, i, cnpj) +
                    u' ' + json;
  }
  QString MontaDadosEnviadosLgpd(const QString &n, const QString &, const QString &, const QString &, const QString &,
                                 const QString &, const QString &) override {
    return QStringLiteral("{\"Nome\":\"%1\"}").arg(n);
  }
  bool EnviaLogLgpd(int k) override {
    chamadas << QStringLiteral("Envia %1").arg(k);
    return true;
  }
  int BuscaCodCliente(const QString &cpf) override { return cpf.toInt(); }
};

}  // namespace

TEST_F(ModuloUsuarios, LogLgpdEncaminhadoAoModuloGeral) {
  TdmGeral1 m;
  // Without the general module's log nothing is collected and nothing claims to be sent.
  m.CriaLogLgpd(1);
  EXPECT_FALSE(m.EnviaLogLgpd(1));
  EXPECT_EQ(m.BuscaCodCliente(QStringLiteral("123")), 0);

  LgpdFalso lgpd;
  // The slot holds a plain pointer and takes no ownership, so lgpd must live as long as calls are
  // forwarded to it.
  ServicosGerais::LogLgpd = &lgpd;
  m.CriaLogLgpd(7);
  const QString dados = m.MontaDadosEnviadosLgpd(QStringLiteral("Ana"), {}, {}, {}, {}, {}, {});
  m.AdicionaLogLgpd(7, 1, 2, 3, 4, QStringLiteral("P"), QStringLiteral("T"), QStringLiteral("Banco"),
                    QStringLiteral("00.000.000/0001-91"), dados);
  EXPECT_TRUE(m.EnviaLogLgpd(7));
  EXPECT_EQ(m.BuscaCodCliente(QStringLiteral("42")), 42);
  EXPECT_EQ(lgpd.chamadas, (QStringList{QStringLiteral("Cria 7"),
                                        QStringLiteral("Adiciona 7 1 2 3 4 P T Banco 00.000.000/0001-91 {\"Nome\":\"Ana\"}"),
                                        QStringLiteral("Envia 7")}));
}

TEST_F(ModuloUsuarios, UsuariosGravadosComLogDeAlteracao) {
  QStringList log;
  // The callback reads LOGIN from the data set it is given, so the row concerned must be current
  // and still readable when it runs. For the deletion this means the log gets U3 even though the
  // row is going away.
  ServicosGerais::GravaLogAlteracao = [&](data::ClientDataSet &ds, const QString &tabela, const QString &chave,
                                          const QString &tipo, int e, int r) {
    log << QStringList{tabela, chave, tipo, ds.FieldByName(QStringLiteral("LOGIN")).AsString(), QString::number(e),
                       QString::number(r)}
               .join(u'|');
  };
  TdmGeral1 m;
  m.cdsUsuario.Open();
  ASSERT_EQ(m.cdsUsuario.RecordCount(), 5);
  // The eleven zeros pad the number with leading zeros: a CPF of 1 is shown as 00000000001.
  EXPECT_EQ(m.cdsUsuario.FieldByName(QStringLiteral("CPF")).DisplayFormat, QStringLiteral("00000000000"));

  m.cdsUsuario.Append();
  // The defaults are already there after Append, before the test fills any field.
  EXPECT_EQ(m.cdsUsuario.FieldByName(QStringLiteral("ATIVO")).AsString(), QStringLiteral("S"));
  EXPECT_EQ(m.cdsUsuario.FieldByName(QStringLiteral("STATUS")).AsString(), QStringLiteral("U"));
  m.cdsUsuario.FieldByName(QStringLiteral("USUARIO")).SetAsInteger(9);
  m.cdsUsuario.FieldByName(QStringLiteral("LOGIN")).SetAsString(QStringLiteral("NOVO"));
  m.cdsUsuario.Post();
  // Post alone wrote the row to the database; no separate apply step is called.
  EXPECT_EQ(Le(QStringLiteral("select LOGIN from GER_USUARIO where USUARIO = 9")).toString(), QStringLiteral("NOVO"));

  // Fatal on purpose: if the row were not found, Edit would change whichever row happened to be
  // current.
  ASSERT_TRUE(m.cdsUsuario.Locate(QStringLiteral("USUARIO"), 2));
  m.cdsUsuario.Edit();
  m.cdsUsuario.FieldByName(QStringLiteral("LOGIN")).SetAsString(QStringLiteral("U2B"));
  m.cdsUsuario.Post();

  ASSERT_TRUE(m.cdsUsuario.Locate(QStringLiteral("USUARIO"), 3));
  m.cdsUsuario.Delete();
  EXPECT_TRUE(Le(QStringLiteral("select count(*) from GER_USUARIO where USUARIO = 3")).toInt() == 0);
  EXPECT_EQ(m.cdsUsuario.ChangeCount(), 0);
  EXPECT_EQ(log, (QStringList{QStringLiteral("GER_USUARIO|9|I|NOVO|-1|-1"), QStringLiteral("GER_USUARIO|2|A|U2B|-1|-1"),
                              QStringLiteral("GER_USUARIO|3|E|U3|-1|-1")}));
}

TEST_F(ModuloUsuarios, AlteracoesDeUsuariosNoLogDeCadastros) {
  // As at start-up: the general functions module is up, nothing replaced.
  TdmFuncoesGerais funcoes;
  // Unlike the test before, no callback is assigned here, so the entries read below come from the
  // setup with the general functions module present.
  TdmGeral1 m;
  m.cdsUsuario.Open();
  m.cdsUsuario.Append();
  m.cdsUsuario.FieldByName(QStringLiteral("USUARIO")).SetAsInteger(9);
  m.cdsUsuario.FieldByName(QStringLiteral("LOGIN")).SetAsString(QStringLiteral("NOVO"));
  m.cdsUsuario.Post();
  ASSERT_TRUE(m.cdsUsuario.Locate(QStringLiteral("USUARIO"), 2));
  m.cdsUsuario.Edit();
  m.cdsUsuario.FieldByName(QStringLiteral("LOGIN")).SetAsString(QStringLiteral("U2B"));
  m.cdsUsuario.Post();
  ASSERT_TRUE(m.cdsUsuario.Locate(QStringLiteral("USUARIO"), 3));
  m.cdsUsuario.Delete();

  // The inner select sorts by the log key so that the list comes out in the order of the
  // operations. User 7 is the one making the changes, not one of the changed users 9, 2 and 3;
  // company 1 and dealer 2 come from the session too.
  EXPECT_EQ(Le(QStringLiteral("select list(TIPO_ALTERACAO || ':' || TABELA || ':' || USUARIO || ':' || EMPRESA || ':' "
                              "|| REVENDA, ' ') from (select * from GER_LOG_CADASTROS order by LOG_CADASTROS)"))
                .toString(),
            QStringLiteral("I:GER_USUARIO:7:1:2 A:GER_USUARIO:7:1:2 E:GER_USUARIO:7:1:2"));
  // Filtering on the new value U2B singles out the alteration. In SQL a null in a concatenation
  // makes the whole result null, so the expected text also shows that old value, new value and key
  // were all stored.
  EXPECT_EQ(Le(QStringLiteral("select VALOR_ANTERIOR || '>' || VALOR_ATUAL || '@' || CONTEUDO_CHAVE from "
                              "GER_LOG_CADASTROS_ITENS where CAMPO = 'LOGIN' and VALOR_ATUAL = 'U2B'"))
                .toString(),
            QStringLiteral("U2>U2B@2"));
}
