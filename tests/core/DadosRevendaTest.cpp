// The dealership load, the user's default dealership, the federated-login settings and the small
// lookups of the context, on real databases seeded per case.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/DadosRevenda.h"
#include "core/configuracao/Instalacao.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/siblings/QDUtils01.h"
#include "tests/core/ConexaoFixture.h"

namespace {

QString Data(TDateTime d) { return "'" + runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d) + "'"; }

class DadosRevenda : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    dialogs_ = std::make_unique<dialogs::ScopedDialogs>(d);
  }
  void TearDown() override {
    dialogs_.reset();
    ConexaoBanco::TearDown();
  }
  // Company 1 with dealerships 1 and 2, closed last month, so that today's processing date passes.
  void Semeia() {
    Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)"));
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL) values (1, 1, 'Matriz Ltda')"));
    Executa(QStringLiteral(
        "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CLIENTE, "
        "USA_NOME_FANTASIA_RODAPE, MARCA, TIPO_MARCA, UF, ESTPECAS_ST, ID_NO_ICARROS, URL_QUOR_DMS, SISTEMA_SAT, "
        "EXTENSAO_RELATORIO, DIR_ARQUIVOS_EXPORTACAO) values (1, 2, 'Filial Ltda', 'Filial', '12345678000199', 55, "
        "'S', 'LX', 'A', 'SP', 'S', 'abc', 'https://h/QuorDMSPrincipal/api', 'N', '1', '/tmp/exporta')"));
    Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (1, 2, %1)")
                .arg(Data(runtime::EndOfTheMonth(runtime::IncMonth(runtime::Date(), -1)))));
  }
  bool Carrega() {
    mensagem.clear();
    return apl.BuscaDadosRevendaWeb(true, true, mensagem);
  }

  dialogs::ScriptedDialogs d;
  std::unique_ptr<dialogs::ScopedDialogs> dialogs_;
  QString mensagem;
};

TEST_F(DadosRevenda, CarregaARevendaAtual) {
  Semeia();
  apl.SetURLAzure(QStringLiteral("   "));  // only blanks: the dealership's address
  ASSERT_TRUE(Carrega()) << mensagem.toStdString();
  EXPECT_EQ(apl.NomeEmpresa(), "Matriz Ltda");
  EXPECT_EQ(apl.RazaoSocial(), "Filial Ltda");
  EXPECT_EQ(apl.RevendaRodape(), "Filial");  // trade name in the footer
  EXPECT_EQ(apl.CNPJ(), "12345678000199");
  EXPECT_EQ(apl.ClienteRevenda(), 55);
  EXPECT_EQ(apl.Marca(), "TOYO");  // LX is stored as TOYO
  EXPECT_EQ(apl.TipoMarca(), "A");
  EXPECT_TRUE(apl.Regime_Pecas_ST());
  EXPECT_FALSE(apl.Tributa_IPI_Pecas());
  EXPECT_TRUE(apl.IntegraICarros());
  EXPECT_EQ(apl.Extensao_agendaProc(), ".pdf");
  EXPECT_EQ(apl.SistemaSAT(), 0);  // a letter in the column reads as 0
  EXPECT_EQ(apl.URLQuorDMS(), "https://h/QuorDMSPrincipal/api");
  EXPECT_EQ(apl.APIQuorDMS(), "https://h/QuorDMS/api");
  EXPECT_EQ(apl.DirArquivosExportacao(), "/tmp/exporta");
  EXPECT_FALSE(apl.VeltraVW());
  EXPECT_FALSE(apl.LojaZEV());
  EXPECT_GT(apl.DataDB(), 0);
  EXPECT_TRUE(mensagem.isEmpty());
  EXPECT_TRUE(d.Shown().isEmpty());

  Executa(QStringLiteral("update GER_REVENDA set USA_NOME_FANTASIA_RODAPE = 'N', MARCA = 'VW', SISTEMA_SAT = '2'"));
  Executa(QStringLiteral("insert into DPA_PARAMETRO values (1, 2, 'L')"));
  apl.SetURLAzure(QStringLiteral("https://azure/x"));
  ASSERT_TRUE(Carrega());
  EXPECT_EQ(apl.RevendaRodape(), "Filial Ltda");
  EXPECT_TRUE(apl.VeltraVW());
  EXPECT_EQ(apl.SistemaSAT(), 2);
  EXPECT_EQ(apl.URLQuorDMS(), "https://azure/x");
  EXPECT_TRUE(apl.LojaZEV());

  // The brand as the dealership keeps it, and the farm-machinery brands' switch, each code alike.
  const struct {
    const char *marca, *lida;
    bool agco;
  } marcas[] = {{"MASS", "MASS", true}, {"FEND", "FEND", true}, {"VALT", "VALT", true},
                {"LX", "TOYO", false},  {"VW", "VW", false},     {"MAS", "MAS", false}};
  for (const auto &m : marcas) {
    Executa(QStringLiteral("update GER_REVENDA set MARCA = '%1' where REVENDA = 2").arg(QString::fromLatin1(m.marca)));
    ASSERT_TRUE(Carrega()) << mensagem.toStdString();
    EXPECT_EQ(apl.Marca(), QString::fromLatin1(m.lida));
    EXPECT_EQ(apl.MostrarAGCO(), m.agco) << m.marca;
  }

  // The Ford SEIS switch is the Ford dealership's own: a dealership of another brand loaded after
  // it does not keep it on.
  Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, UTILIZA_FORDSEIS) values (1, 2, 'S')"));
  Executa(QStringLiteral("update GER_REVENDA set MARCA = 'FORD' where REVENDA = 2"));
  ASSERT_TRUE(Carrega()) << mensagem.toStdString();
  EXPECT_TRUE(apl.Usa_FordSEIS());
  Executa(QStringLiteral("update GER_REVENDA set MARCA = 'VW' where REVENDA = 2"));
  ASSERT_TRUE(Carrega()) << mensagem.toStdString();
  EXPECT_FALSE(apl.Usa_FordSEIS());
}

TEST_F(DadosRevenda, MensagensNumeradas) {
  EXPECT_FALSE(Carrega());
  EXPECT_EQ(mensagem, "[Erro 2005] Nenhuma empresa cadastrada.");
  EXPECT_EQ(apl.sPbMsgVeltraWeb(), mensagem);

  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (3)"));
  EXPECT_FALSE(Carrega());
  EXPECT_EQ(mensagem, "[Erro 2006] Empresa não encontrada. Código [1]");

  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)"));
  EXPECT_FALSE(Carrega());
  EXPECT_EQ(mensagem, "[Erro 2007] Nenhuma revenda cadastrada.");

  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 1)"));
  EXPECT_FALSE(Carrega());
  EXPECT_EQ(mensagem, "[Erro 2008] Revenda não encontrada. Código [2]");
  EXPECT_TRUE(d.Shown().isEmpty());  // the web caller gets them all in pMensagem
}

TEST_F(DadosRevenda, DataDeProcessamentoEMesDeEncerramento) {
  Semeia();
  apl.SetDataProcessamento(runtime::Date() - 1);  // user 7 lacks function 247
  EXPECT_FALSE(Carrega());
  EXPECT_EQ(mensagem, "[Erro 2454] Usuário não possui permissão para alterar a Data de Processamento.(Função 247)");
  Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO values (7, 247)"));
  apl.SetDataProcessamento(runtime::Date());

  // Closed two months ago: the processing month is more than one month after the closing.
  const TDateTime encerramento = runtime::EndOfTheMonth(runtime::IncMonth(runtime::Date(), -2));
  Executa(QStringLiteral("update PEC_PARAMETRO set DATA_ENCERRAMENTO = %1").arg(Data(encerramento)));
  EXPECT_FALSE(apl.BuscaDadosRevenda(true));
  ASSERT_EQ(d.Shown().size(), 1);
  EXPECT_EQ(d.Last().kind, dialogs::Kind::Warning);
  EXPECT_EQ(d.Last().text,
            QStringLiteral("Mês/Ano da Data de processamento não pode ser superior a dois meses que a data de "
                           "encerramento. \r\n\r\nAltere o login para Mês/Ano [%1] e execute a classificação em: "
                           "[Peças - Gerenciamento do Estoque - Planejamento - Classificação por frequência e valor] "
                           "selecione as empresas e clique em [Executar].")
                .arg(runtime::FormatDateTime(QStringLiteral("mm/yyyy"), runtime::IncMonth(encerramento, 1))));
  apl.SetSistema(QStringLiteral("NFE"));  // this module never checks the closing month
  EXPECT_TRUE(apl.BuscaDadosRevenda(true));
}

TEST(MesDeProcessamento, RegraDoEncerramento) {
  auto d = [](int ano, int mes) { return runtime::EncodeDate(ano, mes, 15); };
  struct Caso {
    TDateTime processamento, encerramento, servidor;
    const char *sistema;
    bool esperado;
  } casos[] = {
      {d(2024, 4), d(2024, 3), d(2024, 5), "", true},
      {d(2024, 3), d(2024, 3), d(2024, 5), "", false},  // the server's month is later
      {d(2024, 5), d(2024, 3), d(2024, 5), "", false},  // more than a month after closing
      {d(2024, 2), d(2024, 3), d(2024, 5), "", false},  // before the closing
      {d(2024, 3), d(2024, 3), d(2024, 3), "", true},
      {d(2025, 1), d(2024, 12), d(2025, 1), "", true},  // over the turn of the year
      {d(2024, 2), d(2024, 3), d(2024, 5), "NFE", true},
      {d(2024, 5), d(2024, 3), d(2024, 5), "AFX", true},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(UAplicacao::MesProcessamentoPermitido(c.processamento, c.encerramento, c.servidor,
                                                    QString::fromLatin1(c.sistema)),
              c.esperado)
        << runtime::DateTimeToStr(c.processamento).toStdString() << " " << c.sistema;
}

TEST_F(DadosRevenda, RoteamentoDasMensagens) {
  // Not asked for: nothing shown, nothing returned, but the web text is kept.
  EXPECT_FALSE(apl.BuscaDadosRevendaWeb(false, true, mensagem));
  EXPECT_TRUE(mensagem.isEmpty());
  EXPECT_EQ(apl.sPbMsgVeltraWeb(), "[Erro 2005] Nenhuma empresa cadastrada.");
  EXPECT_FALSE(apl.BuscaDadosRevenda(true));  // desktop: an error box
  ASSERT_EQ(d.Shown().size(), 1);
  EXPECT_EQ(d.Last().kind, dialogs::Kind::Error);

  // Hidden runs append to logeis.txt in the log folder beside the program.
  QTemporaryDir tmp;
  Configuracao::DefineDiretorioExecutavel(tmp.path());
  const auto restaura = qScopeGuard([] { Configuracao::DefineDiretorioExecutavel({}); });
  apl.SetOcultoEIS(true);
  EXPECT_FALSE(apl.BuscaDadosRevenda(true));
  EXPECT_EQ(d.Shown().size(), 1);
  QFile log(tmp.filePath(QStringLiteral("logs/logeis.txt")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("[Erro 2005]")));
}

TEST_F(DadosRevenda, RevendaPadraoDoUsuario) {
  EXPECT_FALSE(apl.BuscaRevendaPadraoUsuarioWeb({}, {}, true, true, mensagem));
  EXPECT_EQ(mensagem,
            "[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador do sistema.");

  Executa(QStringLiteral("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) "
                         "values (7, 1, 1, 11, 21, 'N')"));
  Executa(QStringLiteral("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) "
                         "values (7, 2, 4, 12, null, 's')"));
  Executa(QStringLiteral("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) "
                         "values (7, 3, 1, 13, 23, 'S')"));
  Executa(QStringLiteral("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA) values (8, 5, 5)"));
  ASSERT_TRUE(apl.BuscaRevendaPadraoUsuario({}, {}, true));
  EXPECT_EQ(apl.Empresa(), 2);  // the first default row, whatever the case of its mark
  EXPECT_EQ(apl.Revenda(), 4);
  EXPECT_EQ(apl.CaixaUsuarioRevenda(), 12);
  EXPECT_EQ(apl.ImpressoraUsuarioRomaneio(), -1);

  ASSERT_TRUE(apl.BuscaRevendaPadraoUsuario(QStringLiteral("1"), QStringLiteral("1"), true));
  EXPECT_EQ(apl.Empresa(), 1);
  EXPECT_EQ(apl.Revenda(), 1);
  EXPECT_EQ(apl.CaixaUsuarioRevenda(), 11);
  EXPECT_EQ(apl.ImpressoraUsuarioRomaneio(), 21);

  // A pair the user is not linked to is refused and changes nothing.
  mensagem.clear();
  EXPECT_FALSE(apl.BuscaRevendaPadraoUsuarioWeb(QStringLiteral("5"), QStringLiteral("5"), true, true, mensagem));
  EXPECT_EQ(mensagem, "[Erro 2009] Revenda [5.5] não vinculada a este usuário. Comunique o administrador do sistema.");
  EXPECT_EQ(apl.Empresa(), 1);
  EXPECT_EQ(apl.Revenda(), 1);
  EXPECT_THROW(apl.BuscaRevendaPadraoUsuario(QStringLiteral("x"), QStringLiteral("1"), true), runtime::EConvertError);
}

TEST_F(DadosRevenda, AutenticacaoFederada) {
  apl.CarregaAutenticacaoFederada();  // no company 1: everything empty
  EXPECT_FALSE(apl.UtilizaAutenticacaoFederada());
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, AUTENTICACAO_FEDERADA, TENANT_ID, APPLICATION_ID, "
                         "URL_CALLBACK_WEB, URL_CALLBACK_DESKTOP, ESCOPO_AUTH_FEDERADA) values (1, 'S', 't1', 'a1', "
                         "'https://web', 'http://localhost', 'openid')"));
  EXPECT_TRUE(apl.VersaoBDValida());
  EXPECT_TRUE(apl.UtilizaAutenticacaoFederada());
  EXPECT_EQ(apl.Tenand_id(), "t1");
  EXPECT_EQ(apl.Application_id(), "a1");
  EXPECT_EQ(apl.Url_Callback_Web(), "https://web");
  EXPECT_EQ(apl.Url_Callback_Desktop(), "http://localhost");
  EXPECT_EQ(apl.scopo(), "openid");
  // A failing query switches it off and clears the settings.
  udmConexao::dmConexao = nullptr;
  apl.CarregaAutenticacaoFederada();
  udmConexao::dmConexao = &dm;
  EXPECT_FALSE(apl.UtilizaAutenticacaoFederada());
  EXPECT_EQ(apl.Tenand_id(), "");

  siblings::SetQDUtils01CipherSecret("segredo da instalação de teste");
  const auto semSegredo = qScopeGuard([] { siblings::SetQDUtils01CipherSecret(QByteArray()); });
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, EMAIL, SENHA) values (9, 'JOSE', "
                         "'jose.d''avila@x.com', '%1')")
              .arg(ZynUtils::Cript(QStringLiteral("s3nha"))));
  EXPECT_TRUE(apl.BuscaUsuarioAutenticacaoFederada(QStringLiteral("Jose.D'Avila@X.com")));
  EXPECT_EQ(apl.UsuarioAutenticacaoFederada().Usuario, 9);
  EXPECT_EQ(apl.UsuarioAutenticacaoFederada().Login, "JOSE");
  EXPECT_EQ(apl.UsuarioAutenticacaoFederada().Passwd, "s3nha");
  EXPECT_FALSE(apl.BuscaUsuarioAutenticacaoFederada(QStringLiteral("x' or '1'='1")));
  EXPECT_EQ(apl.UsuarioAutenticacaoFederada().Usuario, -1);

  // An address that does not name exactly one user logs no one in: two users sharing it (in
  // any case), or an empty address against the users registered without one.
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, EMAIL, SENHA) values (10, 'JOSE2', "
                         "'JOSE.D''AVILA@X.COM', '%1')")
              .arg(ZynUtils::Cript(QStringLiteral("outra"))));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, EMAIL, SENHA) values (11, 'SEM', '', '%1')")
              .arg(ZynUtils::Cript(QStringLiteral("mais uma"))));
  for (const char *email : {"Jose.D'Avila@X.com", "", " "}) {
    EXPECT_FALSE(apl.BuscaUsuarioAutenticacaoFederada(QString::fromUtf8(email))) << email;
    EXPECT_EQ(apl.UsuarioAutenticacaoFederada().Usuario, -1) << email;
    EXPECT_EQ(apl.UsuarioAutenticacaoFederada().Login, "") << email;
    EXPECT_EQ(apl.UsuarioAutenticacaoFederada().Passwd, "") << email;
  }
}

TEST_F(DadosRevenda, ContabilidadePorRevenda) {
  EXPECT_FALSE(apl.NaoUsaContabilidade());  // no row: false, asked again next time
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NAO_USA_CONTABILIDADE) values (1, 2, 'S')"));
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NAO_USA_CONTABILIDADE) values (1, 3, 'N')"));
  EXPECT_TRUE(apl.NaoUsaContabilidade());
  Executa(QStringLiteral("update GER_REVENDA set NAO_USA_CONTABILIDADE = 'N'"));
  EXPECT_TRUE(apl.NaoUsaContabilidade());  // kept
  apl.SetRevenda(3);
  EXPECT_FALSE(apl.NaoUsaContabilidade());  // another dealership, its own answer
}

// The root is the first 8 digits whether or not the text carries the mask's punctuation.
TEST(CnpjBase, RaizDoCnpj) {
  const struct {
    const char *cnpj, *raiz;
  } casos[] = {
      {"12345678000199", "12345678"},
      {"12.345.678/0001-99", "12345678"},
      {" 12.345.678/0001-99 ", "12345678"},
      {"01.234.567/0001-95", "01234567"},
      {" 123456 ", ""},
      {"1234567", "1"},
  };
  for (const auto &c : casos) EXPECT_EQ(TAplicacao::BuscaCnpjBase(QString::fromUtf8(c.cnpj)), c.raiz) << c.cnpj;
}

}  // namespace
