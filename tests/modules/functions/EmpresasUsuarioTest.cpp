// Company, dealership and brand lists per user on a real database: the statement texts, what they
// list for a user in a group and for users without one, the brand lists, the filter of a company
// list by menu rights, the destination companies of a master company, the financial-entry warning
// and the small date and text routines.
#include <gtest/gtest.h>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

class EmpresasUsuario : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ExecutaVarios({
        "insert into GER_MARCA (MARCA, NOME_MARCA) values ('VW', 'Volkswagen')",
        "insert into GER_MARCA (MARCA, NOME_MARCA) values ('AUDI', 'Audi')",
        "insert into GER_MARCA (MARCA, NOME_MARCA) values ('FIAT', 'Fiat')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, RAZAO_SOCIAL, MARCA) values (1, 1, 'Centro', 'Alfa', 'VW')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, RAZAO_SOCIAL, MARCA) values (1, 2, 'Norte', 'Alfa', 'AUDI')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, RAZAO_SOCIAL, MARCA) values (2, 1, 'Sul', 'Beta', 'VW')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, RAZAO_SOCIAL, MARCA) values (2, 2, 'Leste', 'Beta', 'FIAT')",
        "insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (7, 'U7', 3)",
        "insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (8, 'U8', 0)",
        "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 2, 100)",
        "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 2, 1, 100)",
        "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 1, 200)",
        "insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, VISUALIZAR_VENDEDORES) values (7, 2, 1, 'S')",
        "insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, VISUALIZAR_VENDEDORES) values (7, 1, 2, 'N')",
    });
  }
  // The rows of a statement, each as its columns joined by "/", rows joined by " ".
  QString Linhas(const QString &sql) {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(sql);
    st->Execute();
    QStringList r;
    while (st->Fetch()) {
      QStringList c;
      for (int i = 0; i < int(st->Columns().size()); ++i) c << st->GetValue(i).toString();
      r << c.join(u'/');
    }
    st->CloseCursor();
    return r.join(u' ');
  }
};

}  // namespace

TEST_F(EmpresasUsuario, ListasRestritasAoGrupoETodasSemGrupo) {
  // The texts themselves, for the restricted user and for a user without a group.
  EXPECT_EQ(f->BuscaEmpresaRevendaUsuario(100, 7),
            QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA  from GER_USUARIO_MENU GMU inner join "
                           "GER_REVENDA GR on (GR.EMPRESA = GMU.EMPRESA and GR.REVENDA = GMU.REVENDA) where "
                           "GMU.USUARIO = 7 and GMU.MENU = 100 order by GR.EMPRESA, GR.REVENDA"));
  EXPECT_EQ(f->BuscaEmpresaRevendaUsuario(100, 8),
            QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA order by EMPRESA, REVENDA"));
  EXPECT_EQ(f->BuscaEmpresaUsuario(100, 0),
            QStringLiteral("select distinct EMPRESA, RAZAO_SOCIAL from GER_REVENDA order by EMPRESA"));

  struct Caso {
    const char *nome;
    std::function<QString(int usuario)> montador;
    const char *restrito, *todos;
  };
  const Caso casos[] = {
      {"EmpresaRevenda", [&](int u) { return f->BuscaEmpresaRevendaUsuario(100, u); }, "1/2/Norte 2/1/Sul",
       "1/1/Centro 1/2/Norte 2/1/Sul 2/2/Leste"},
      {"VendedorPadrao", [&](int u) { return f->BuscaEmpresaRevendaUsuarioVendedorPadrao(100, u); }, "2/1/Sul",
       "1/1/Centro 1/2/Norte 2/1/Sul 2/2/Leste"},
      {"Revenda", [&](int u) { return f->BuscaRevendaUsuario(100, u); }, "2/Norte", "1/Centro 2/Norte"},
      {"Empresa", [&](int u) { return f->BuscaEmpresaUsuario(100, u); }, "1/Alfa 2/Beta", "1/Alfa 2/Beta"},
      {"Marca", [&](int u) { return f->BuscaMarcaUsuario(100, u); }, "AUDI/Audi VW/Volkswagen",
       "AUDI/Audi FIAT/Fiat VW/Volkswagen"},
      {"MarcaMenu200", [&](int u) { return f->BuscaMarcaUsuario(200, u); }, "VW/Volkswagen",
       "AUDI/Audi FIAT/Fiat VW/Volkswagen"},
      {"RevendaMarca", [&](int u) { return f->BuscaRevendaMarcaUsuario(100, u, QStringLiteral("VW"), QStringLiteral("S")); },
       "2/1/Sul", "1/1/Centro 2/1/Sul"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(Linhas(c.montador(7)), QString::fromUtf8(c.restrito));
    // Group 0, and user 0 whatever his group, see everything.
    EXPECT_EQ(Linhas(c.montador(8)), QString::fromUtf8(c.todos));
    EXPECT_EQ(Linhas(c.montador(0)), QString::fromUtf8(c.todos));
  }
}

TEST_F(EmpresasUsuario, VariasMarcasNoDireitoDeMenuEMarcasComoLiterais) {
  // Both brands; a user of a group still only where he has the menu: user 7 holds menu 100 at
  // 1/2 (AUDI) and 2/1 (VW), not at 1/1 (VW), which each brand alone already hides from him.
  struct Caso {
    int menu, usuario;
    const char *esperado;
  };
  const Caso casos[] = {
      {100, 7, "1/2/Norte 2/1/Sul"},
      {200, 7, "1/1/Centro"},
      {300, 7, ""},
      {100, 8, "1/1/Centro 1/2/Norte 2/1/Sul"},
      {100, 0, "1/1/Centro 1/2/Norte 2/1/Sul"},
  };
  for (const Caso &c : casos) {
    const QString varias = f->BuscaRevendaMarcaUsuario(c.menu, c.usuario, QStringLiteral("VW,AUDI"), QStringLiteral("N"));
    EXPECT_EQ(Linhas(varias), QString::fromUtf8(c.esperado)) << c.menu << " " << c.usuario;
    EXPECT_TRUE(varias.contains(QStringLiteral("'VW'"))) << varias.toStdString();
  }
  EXPECT_EQ(Linhas(f->BuscaRevendaMarcaUsuario(100, 7, QStringLiteral("VW"), QStringLiteral("N"))),
            Linhas(f->BuscaRevendaMarcaUsuario(100, 7, QStringLiteral("VW"), QStringLiteral("S"))));

  // A brand text cannot leave its literal.
  const QString ataque = QStringLiteral("VW' or '1'='1");
  EXPECT_EQ(Linhas(f->BuscaRevendaMarcaUsuario(100, 8, ataque, QStringLiteral("S"))), QString());
  EXPECT_EQ(Linhas(f->BuscaRevendaMarcaUsuario(100, 7, ataque, QStringLiteral("S"))), QString());
  EXPECT_EQ(Linhas(f->BuscaRevendaMarcaUsuario(100, 7, ataque, QStringLiteral("N"))), QString());
}

TEST_F(EmpresasUsuario, FiltroDaListaPorDireitoDeMenu) {
  struct Caso {
    const char *lista, *modo;
    int usuario;
    const char *esperado;
  };
  const Caso casos[] = {
      {"1.1, 1.2 ,2.1,2.2", "ER", 7, "1.2,2.1"},
      {"1.2,,2.1", "ER", 7, "1.2,2.1"},           // an empty item is passed over, not the end
      {" , 1.2, ,2.1,", "ER", 7, "1.2,2.1"},
      {"1, ,2", "E", 7, "1, 2"},
      {"1.1, 1.2", "ER", 8, "1.1, 1.2"},          // no group: untouched
      {"1.1, 1.2", "ER", 0, "1.1, 1.2"},
      {"1, 2, 3", "E", 7, "1, 2"},
      {"1, 2, 3", "R", 7, "2"},                   // dealerships of the context's company 1
      {"1, 2", "X", 7, ""},
      {"01.02, 001.1", "ER", 7, "01.02"},         // kept as typed: leading zeros stay
      {"01, 02", "E", 7, "01, 02"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.lista + std::string(" ") + c.modo);
    EXPECT_EQ(f->VerificaEmpresaRevenda(QString::fromUtf8(c.lista), QString::fromUtf8(c.modo), 100, c.usuario),
              QString::fromUtf8(c.esperado));
  }
  // Items go into the statement as numbers only.
  EXPECT_THROW(f->VerificaEmpresaRevenda(QStringLiteral("1.1 or 1=1"), QStringLiteral("ER"), 100, 7),
               ZynUtils::ESQLValorInvalido);
  EXPECT_THROW(f->VerificaEmpresaRevenda(QStringLiteral("x"), QStringLiteral("E"), 100, 7), ZynUtils::ESQLValorInvalido);
}

TEST_F(EmpresasUsuario, EmpresasDeDuplicacaoSoNaLojaZEV) {
  ExecutaVarios({
      "insert into GER_EMPRESA (EMPRESA, EMPRESA_MASTER, EMPRESAS_DESTINO) values (1, 'S', '2, 3,x')",
      "insert into GER_EMPRESA (EMPRESA, EMPRESA_MASTER, EMPRESAS_DESTINO) values (2, 'N', '4')",
      "insert into GER_EMPRESA (EMPRESA, EMPRESA_MASTER) values (3, 'S')",
  });
  EXPECT_TRUE(f->EmpresasDuplicacao(1).isEmpty());  // not a ZEV store
  apl.SetLojaZEV(true);
  EXPECT_EQ(f->EmpresasDuplicacao(1), (QList<int>{2, 3, 0}));
  EXPECT_TRUE(f->EmpresasDuplicacao(2).isEmpty());  // not a master
  EXPECT_TRUE(f->EmpresasDuplicacao(3).isEmpty());  // duplicates to nobody
  EXPECT_TRUE(f->EmpresasDuplicacao(9).isEmpty());
}

TEST_F(EmpresasUsuario, PermissaoDeLancamentosAvisaOQueFalta) {
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  TdmGeral geral;
  apl.SetUsuario(7);
  apl.SetGrupoUsu(3);
  EXPECT_TRUE(f->PermissaoMenuLancamentos(100, 1, 2, 55, QStringLiteral("A1"), QStringLiteral("título"),
                                          QStringLiteral("Contas a Receber"), QStringLiteral("título")));
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  EXPECT_FALSE(f->PermissaoMenuLancamentos(100, 1, 1, 55, QStringLiteral("A1"), QStringLiteral("título"),
                                           QStringLiteral("Contas a Receber"), QStringLiteral("lançamento")));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Para consultar o título [55-A1] da revenda 1.1 é necessário ter permissão no menu "
                           "Financeiro > Lançamentos > Contas a Receber na revenda do lançamento."));
}

TEST(RotinasPequenasFuncoesGerais, DataDeTextoETrocaDeTexto) {
  EXPECT_EQ(TdmFuncoesGerais::StrParaData(QStringLiteral("2024-05-31")), runtime::EncodeDate(2024, 5, 31));
  EXPECT_EQ(TdmFuncoesGerais::StrParaData(QStringLiteral("abcd-xx-yy")), runtime::EncodeDate(1980, 1, 1));
  EXPECT_EQ(TdmFuncoesGerais::StrParaData(QStringLiteral("2024-07")), runtime::EncodeDate(2024, 7, 1));
  EXPECT_THROW(TdmFuncoesGerais::StrParaData(QStringLiteral("2023-02-30")), runtime::EConvertError);

  struct Caso {
    const char *valor, *busca, *troca, *esperado;
  };
  for (const Caso &c : {Caso{"aaaa", "aa", "b", "bb"}, Caso{"AbAb", "ab", "x", "AbAb"}, Caso{"", "a", "b", ""},
                        Caso{"abc", "", "x", "abc"}, Caso{"a.b.c", ".", "..", "a..b..c"}})
    EXPECT_EQ(TdmFuncoesGerais::ReplaceString(c.valor, c.busca, c.troca), QByteArray(c.esperado)) << c.valor;
}

TEST_F(EmpresasUsuario, DataHoraSQLDoInicioEDoFimDoDia) {
  const TDateTime dia = runtime::EncodeDate(2024, 3, 5);
  const TDateTime comHora = dia + runtime::EncodeTime(10, 30, 0);
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(dia, TDateOpc::doEndDay),
            QStringLiteral("CAST('2024-03-05 23:59:59.9999' AS TIMESTAMP)"));
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(dia, TDateOpc::doBeginDay),
            ZynUtils::DataHoraPSql(QStringLiteral("INTERBASE"), dia));
  // A value with a time of day keeps it as it is; its start and end are those of its own day,
  // never a moment of the next day.
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(comHora, TDateOpc::doNone),
            ZynUtils::DataHoraPSql(QStringLiteral("INTERBASE"), comHora));
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(comHora, TDateOpc::doBeginDay),
            ZynUtils::DataHoraPSql(QStringLiteral("INTERBASE"), dia));
  apl.SetBancoDados(QStringLiteral("ORACLE"));
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(comHora, TDateOpc::doEndDay),
            ZynUtils::DataHoraPSql(QStringLiteral("ORACLE"), dia + runtime::EncodeTime(23, 59, 59)));
  // The day's end is the last instant each kind's type holds: SQL Server's datetime rounds .999 up
  // to the next day, so .997 (under the style that reads milliseconds).
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(comHora, TDateOpc::doEndDay),
            QStringLiteral("CONVERT(DATETIME, '2024-03-05 23:59:59.997', 121)"));
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(comHora, TDateOpc::doNone),
            ZynUtils::DataHoraPSql(QStringLiteral("SQLSERVER"), comHora));
  apl.SetBancoDados(QStringLiteral("DB2"));
  EXPECT_EQ(TdmFuncoesGerais::DateTimeToSQLDateTime(comHora, TDateOpc::doEndDay),
            QStringLiteral("TIMESTAMP('2024-03-05-23.59.59.999999')"));
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
}

// The day's end closes a range on the database: a moment stamped in the last second's fractions
// (23:59:59.4) is inside the day, the next day's midnight is not, under either name the kind goes by
// (FIREBIRD writes a TIMESTAMP literal, INTERBASE a CAST).
TEST_F(EmpresasUsuario, FimDoDiaFechaOIntervaloComOUltimoSegundo) {
  for (const char *banco : {"INTERBASE", " firebird "}) {
    apl.SetBancoDados(QString::fromLatin1(banco));
    const QString fim = TdmFuncoesGerais::DateTimeToSQLDateTime(runtime::EncodeDate(2024, 3, 5), TDateOpc::doEndDay);
    for (const auto &[momento, dentro] : {std::pair{"2024-03-05 23:59:59.4", "1"}, std::pair{"2024-03-05 23:59:59.9999", "1"},
                                          std::pair{"2024-03-06 00:00:00", "0"}})
      EXPECT_EQ(Linhas(QStringLiteral("select count(*) from RDB$DATABASE where CAST('%1' AS TIMESTAMP) <= %2")
                           .arg(QString::fromLatin1(momento), fim)),
                QString::fromLatin1(dentro))
          << banco << ' ' << momento << ' ' << fim.toStdString();
  }
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
}
