// Feature switches of GER_PROJETOS and the cached module parameters on a real database: the four
// limits compared item by item, the brand condition of the query on Firebird, the cache with its
// 900 s life on an injected clock, and failures.
#include <gtest/gtest.h>

#include "core/aplicacao/CacheParametros.h"
#include "core/aplicacao/Projetos.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

namespace {

using UAplicacao::CacheParametros::SetRelogio;
using UAplicacao::CacheParametros::TRelogio;

class Projetos : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    anterior_ = SetRelogio([this] { return agora_; });
    apl.RelerParametros_GERProjeto();
    apl.SetTipoMarca(QStringLiteral("A"));
    apl.SetMarca(QStringLiteral("GM"));
  }
  void TearDown() override {
    SetRelogio(anterior_);
    ConexaoBanco::TearDown();
  }
  void Projeto(const QString &projeto, const QString &usuario, const QString &pares, const QString &tipos,
               const QString &marcas, const QString &situacao = QStringLiteral("L"),
               const QString &tipo = QStringLiteral("P")) {
    auto lit = [](const QString &v) { return v.isNull() ? QStringLiteral("null") : "'" + v + "'"; };
    Executa(QStringLiteral("insert into GER_PROJETOS (PROJETO, ATIVO, TIPO, SITUACAO, USUARIO, EMPRESA_REVENDA, "
                           "TIPO_MARCA, MARCA) values ('%1', 'S', '%2', '%3', %4, %5, %6, %7)")
                .arg(projeto, tipo, situacao, lit(usuario), lit(pares), lit(tipos), lit(marcas)));
  }
  void Avanca(int segundos) { agora_ = runtime::IncSecond(agora_, segundos); }

  TDateTime agora_ = runtime::EncodeDateTime(2024, 5, 10, 9, 0, 0);
  TRelogio anterior_;
};

// The limits are lists: an item matches whole, after blanks and quotes are stripped.
TEST_F(Projetos, LimitesComparadosItemAItem) {
  struct Caso {
    const char *usuario, *pares, *tipos, *marcas;
    int usu, emp, rev;
    const char *tipoMarca, *marca;
    bool esperado;
  };
  const Caso casos[] = {
      {nullptr, nullptr, nullptr, nullptr, 7, 1, 2, "A", "GM", true},   // blank: everybody
      {"  ", "", " ", "", 7, 1, 2, "A", "GM", true},
      {"5,7,9", nullptr, nullptr, nullptr, 7, 1, 2, "A", "GM", true},
      {"12,13", nullptr, nullptr, nullptr, 1, 1, 2, "A", "GM", false},  // user 1 is not 12
      {"5, 1 ,9", nullptr, nullptr, nullptr, 1, 1, 2, "A", "GM", true},
      {nullptr, "1.1,1.2", nullptr, nullptr, 7, 1, 2, "A", "GM", true},
      {nullptr, "1.1,1.2", nullptr, nullptr, 7, 2, 1, "A", "GM", false},
      {nullptr, "\"1.1\",\"1.2\"", nullptr, nullptr, 7, 1, 2, "A", "GM", true},
      {nullptr, "11.12", nullptr, nullptr, 7, 1, 1, "A", "GM", false},  // pair 1.1 is not 11.12
      {nullptr, "1.12", nullptr, nullptr, 7, 1, 1, "A", "GM", false},
      {nullptr, nullptr, "X", nullptr, 7, 1, 2, "Q", "GM", true},       // X: every brand type
      {nullptr, nullptr, "C,M", nullptr, 7, 1, 2, "A", "GM", false},
      {nullptr, nullptr, "C,A", nullptr, 7, 1, 2, "A", "GM", true},
      {nullptr, nullptr, nullptr, "GMC", 7, 1, 2, "A", "GM", false},    // GM is not GMC
      {nullptr, nullptr, nullptr, "VW, GM", 7, 1, 2, "A", "GM", true},
      {nullptr, nullptr, nullptr, "gm", 7, 1, 2, "A", "GM", false},     // case counts
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from GER_PROJETOS"));
    Projeto(QStringLiteral("P100"), QString::fromUtf8(c.usuario), QString::fromUtf8(c.pares),
            QString::fromUtf8(c.tipos), QString::fromUtf8(c.marcas));
    apl.SetUsuario(c.usu);
    apl.SetEmpresa(c.emp);
    apl.SetRevenda(c.rev);
    apl.SetTipoMarca(QString::fromUtf8(c.tipoMarca));
    apl.SetMarca(QString::fromUtf8(c.marca));
    apl.RelerParametros_GERProjeto();
    EXPECT_EQ(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P100")), c.esperado)
        << c.usuario << " | " << c.pares << " | " << c.tipos << " | " << c.marcas;
  }
}

// The switches ask with kind "P", any situation but only rows whose MARCA lists the brand.
TEST_F(Projetos, ConsultaDosInterruptoresFiltraTipoSituacaoEMarca) {
  Projeto(QStringLiteral("P649"), {}, {}, {}, QStringLiteral("VW,GM"), QStringLiteral("H"));
  EXPECT_TRUE(apl.UtilizaGrupoEconomico());

  Projeto(QStringLiteral("P027"), {}, {}, {}, QStringLiteral("GMC"));
  Projeto(QStringLiteral("P521"), {}, {}, {}, {});  // no brand listed: the query leaves it out
  Projeto(QStringLiteral("P519"), {}, {}, {}, QStringLiteral("GM"), QStringLiteral("L"), QStringLiteral("X"));
  EXPECT_FALSE(apl.UtilizaServiceBoxPSA());
  EXPECT_FALSE(apl.UtilizaLeadsNok());
  EXPECT_FALSE(apl.UtilizaReagendamentoRenault());
  // Without those filters the first active row decides.
  EXPECT_TRUE(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P519")));
  EXPECT_TRUE(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P521")));
  EXPECT_TRUE(apl.ProjetoAtivo_GerProjeto(QStringLiteral("P521"), {}, true, false, QStringLiteral("P"), false));
  EXPECT_FALSE(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P027")));  // the list still counts
  EXPECT_FALSE(apl.ProjetoAtivo_GerProjeto(QStringLiteral("P649"), {}, false, true, QStringLiteral("P"), false));
  EXPECT_FALSE(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P999")));
}

// Several active rows of one project: it is in force wherever any of them takes the user,
// dealership and brand in, whichever row comes first; nowhere else.
TEST_F(Projetos, QualquerLinhaAtivaDecide) {
  Projeto(QStringLiteral("P100"), QStringLiteral("99"), {}, {}, {});
  Projeto(QStringLiteral("P100"), {}, {}, {}, {});
  EXPECT_TRUE(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P100")));

  Projeto(QStringLiteral("P200"), {}, QStringLiteral("1.1"), {}, {});
  Projeto(QStringLiteral("P200"), {}, QStringLiteral("2.1"), {}, QStringLiteral("GM"));
  Projeto(QStringLiteral("P200"), QStringLiteral("8"), QStringLiteral("3.1"), {}, {});
  struct Caso {
    int usuario, empresa, revenda;
    const char *marca;
    bool esperado;
  };
  for (const Caso &c : {Caso{7, 1, 1, "GM", true}, Caso{7, 2, 1, "GM", true}, Caso{7, 2, 1, "VW", false},
                        Caso{7, 3, 1, "GM", false}, Caso{8, 3, 1, "GM", true}, Caso{7, 4, 1, "GM", false}}) {
    apl.SetUsuario(c.usuario);
    apl.SetEmpresa(c.empresa);
    apl.SetRevenda(c.revenda);
    apl.SetMarca(QString::fromUtf8(c.marca));
    apl.RelerParametros_GERProjeto();
    EXPECT_EQ(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P200")), c.esperado)
        << c.usuario << " " << c.empresa << "." << c.revenda << " " << c.marca;
  }
}

TEST_F(Projetos, RespostaGuardadaPor900Segundos) {
  Projeto(QStringLiteral("P649"), {}, {}, {}, QStringLiteral("GM"));
  EXPECT_TRUE(apl.UtilizaGrupoEconomico());
  Executa(QStringLiteral("delete from GER_PROJETOS"));
  Avanca(900);
  EXPECT_TRUE(apl.UtilizaGrupoEconomico());  // not read again
  Avanca(1);
  EXPECT_FALSE(apl.UtilizaGrupoEconomico());  // read again after 900 s
  Projeto(QStringLiteral("P649"), {}, {}, {}, QStringLiteral("GM"));
  Avanca(600);
  EXPECT_FALSE(apl.UtilizaGrupoEconomico());  // a false answer is kept like a true one
  apl.RelerParametros_GERProjeto();
  EXPECT_TRUE(apl.UtilizaGrupoEconomico());
}

// Another dealership, user or set of options is another question, never a stale answer.
TEST_F(Projetos, ChaveIncluiEmpresaRevendaUsuarioEOpcoes) {
  Projeto(QStringLiteral("P649"), QStringLiteral("7"), QStringLiteral("1.2"), {}, QStringLiteral("GM"));
  EXPECT_TRUE(apl.UtilizaGrupoEconomico());
  apl.SetRevenda(3);
  EXPECT_FALSE(apl.UtilizaGrupoEconomico());
  apl.SetRevenda(2);
  apl.SetUsuario(8);
  EXPECT_FALSE(apl.UtilizaGrupoEconomico());
  apl.SetUsuario(7);
  EXPECT_TRUE(apl.UtilizaGrupoEconomico());
  // The forced question ignores the kind; the switch's question does not.
  Projeto(QStringLiteral("P027"), {}, {}, {}, {}, QStringLiteral("L"), QStringLiteral("X"));
  EXPECT_TRUE(apl.ProjetoAtivo_GerProjetos(QStringLiteral("P027")));
  EXPECT_FALSE(apl.UtilizaServiceBoxPSA());
}

TEST_F(Projetos, ParametrosDosModulosEInterruptoresCompostos) {
  Projeto(QStringLiteral("P639"), {}, {}, {}, QStringLiteral("GM"));
  Projeto(QStringLiteral("P519"), {}, {}, {}, QStringLiteral("GM"));
  EXPECT_FALSE(apl.ParOfi_UtilizaGarRecall());  // no row
  EXPECT_FALSE(apl.UtilizaGarantiaRemessaPertencenteTerceiro());
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')"));
  Executa(QStringLiteral("insert into REN_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDA_ONLINE) values (1, 2, 'S')"));
  EXPECT_FALSE(apl.ParOfi_UtilizaGarRecall());  // cached
  apl.RelerParametros_GERProjeto();
  EXPECT_TRUE(apl.UtilizaGarantiaRemessaPertencenteTerceiro());
  EXPECT_TRUE(apl.UtilizaReagendamentoRenault());
  apl.SetRevenda(1);  // the parameters belong to the dealership
  EXPECT_FALSE(apl.UtilizaAgendaOnline());
}

TEST_F(Projetos, StatusDoProjetoDefineONomeDoLogPPSo) {
  Projeto(QStringLiteral("P537"), {}, {}, {}, {});
  EXPECT_TRUE(apl.ProjetoAtivo_StatusGerProjetos(QStringLiteral("P537")));
  EXPECT_EQ(apl.NomeLogXMLPPSo(), "ILS_PPSVW_XML_RWIL");
  EXPECT_FALSE(apl.ProjetoAtivo_StatusGerProjetos(QStringLiteral("P538")));
  EXPECT_EQ(apl.NomeLogXMLPPSo(), "ILS_PPSVW_XML");
}

// Two switches turn a failure into "not in force"; the others pass it on. Either way the next
// question reads again.
TEST_F(Projetos, Falhas) {
  Projeto(QStringLiteral("P521"), {}, {}, {}, QStringLiteral("GM"));
  Projeto(QStringLiteral("P649"), {}, {}, {}, QStringLiteral("GM"));
  udmConexao::dmConexao = nullptr;
  EXPECT_FALSE(apl.UtilizaLeadsNok());
  EXPECT_FALSE(apl.UtilizaGarantiaRemessaPertencenteTerceiro());
  EXPECT_ANY_THROW(apl.UtilizaGrupoEconomico());
  EXPECT_ANY_THROW(apl.UtilizaAgendaOnline());
  udmConexao::dmConexao = &dm;
  EXPECT_TRUE(apl.UtilizaLeadsNok());
  EXPECT_TRUE(apl.UtilizaGrupoEconomico());
}

// The kinds this machine cannot run, as the text they would be sent; the brand goes in as one
// quoted literal.
TEST(SQLProjeto, CondicaoDeMarcaPorBanco) {
  using UAplicacao::SQLProjeto;
  const QString base = QStringLiteral("SELECT USUARIO, EMPRESA_REVENDA, TIPO_MARCA, MARCA, SITUACAO, DESCRICAO FROM "
                                      "GER_PROJETOS WHERE      PROJETO = 'P1' AND ATIVO   = 'S' ");
  EXPECT_EQ(SQLProjeto(QStringLiteral("ORACLE"), QStringLiteral("P1"), QStringLiteral("VW"), false, false,
                       QStringLiteral("P"), false),
            base + " AND TIPO = 'P'  AND (INSTR(',' || MARCA || ',', ',VW,') > 0) AND SITUACAO IN('H','L')");
  EXPECT_EQ(SQLProjeto(QStringLiteral("SQLSERVER"), QStringLiteral("P1"), QStringLiteral("VW"), false, true,
                       QStringLiteral("P"), false),
            base + " AND TIPO = 'P'  AND (CHARINDEX(',VW,', ',' + MARCA + ',') > 0) AND SITUACAO IN('L')");
  EXPECT_EQ(SQLProjeto(QStringLiteral("ORACLE"), QStringLiteral("P1"), QStringLiteral("VW"), true, false,
                       QStringLiteral("P"), false),
            base + " AND TIPO = 'P'  AND SITUACAO IN('H','L')");
  EXPECT_EQ(SQLProjeto(QStringLiteral("ORACLE"), QStringLiteral("P1"), QStringLiteral("VW"), false, false, {}, true),
            base);
  EXPECT_TRUE(SQLProjeto(QStringLiteral("SQLSERVER"), QStringLiteral("P1"), QStringLiteral("O'B"), false, false,
                         QStringLiteral("P"), false)
                  .contains(QStringLiteral("CHARINDEX(',O''B,'")));
}

}  // namespace
