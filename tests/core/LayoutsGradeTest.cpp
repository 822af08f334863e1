// The grids' layout store on a real embedded database: both tables, their stored forms, a refused
// write that keeps what was stored, and the modes that cannot read.
#include "core/layoutsgrade/LayoutsGrade.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/TestDatabase.h"

using LayoutsGrade::TChave;
using LayoutsGrade::TColuna;
using LayoutsGrade::TLayoutsGrade;

namespace {

// By field name: the store gives the rows in no particular order.
std::vector<TColuna> Ordenadas(std::vector<TColuna> c) {
  std::sort(c.begin(), c.end(), [](const TColuna &a, const TColuna &b) { return a.Campo < b.Campo; });
  return c;
}

}  // namespace

TEST(LayoutsGrade, ColunasGravadasLidasSubstituidasERemovidas) {
  testsupport::TestDatabase db;
  const TLayoutsGrade layouts(&db.Connection(), QString());
  const TChave chave(7, QStringLiteral("frmClientes"), QStringLiteral("grdLista"));
  EXPECT_EQ(chave.Unit, "FRMCLIENTES");
  EXPECT_EQ(chave.Grade, "GRDLISTA");

  ASSERT_TRUE(layouts.GravaColunas(chave, {{QStringLiteral("NOME"), 0, 120, true, QStringLiteral("Nome d'Água")},
                                           {QStringLiteral("CIDADE"), 1, 80, false, QString()}}));
  auto lidas = Ordenadas(layouts.LeColunas(chave));
  ASSERT_EQ(lidas.size(), 2u);
  EXPECT_EQ(lidas[1].Campo, "NOME");
  EXPECT_EQ(lidas[1].Largura, 120);
  EXPECT_TRUE(lidas[1].Fixo);
  EXPECT_EQ(lidas[1].Titulo, QString::fromUtf8("Nome d'Água"));
  EXPECT_EQ(lidas[0].Campo, "CIDADE");
  EXPECT_EQ(lidas[0].Posicao, 1);
  EXPECT_FALSE(lidas[0].Fixo);
  EXPECT_TRUE(layouts.LeColunas({7, QStringLiteral("FRMCLIENTES"), QStringLiteral("OUTRA")}).empty());

  // A second write replaces the whole layout; a row stored without position or width reads as
  // the grid's defaults.
  ASSERT_TRUE(layouts.GravaColunas(chave, {{QStringLiteral("CIDADE"), 0, 90, false, QString()}}));
  db.Connection().ExecuteDirect(QStringLiteral(
      "insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO) values (7, 'FRMCLIENTES', 'GRDLISTA', 'UF')"));
  lidas = Ordenadas(layouts.LeColunas(chave));
  ASSERT_EQ(lidas.size(), 2u);
  EXPECT_EQ(lidas[0].Campo, "CIDADE");
  EXPECT_EQ(lidas[0].Largura, 90);
  EXPECT_EQ(lidas[1].Campo, "UF");
  EXPECT_EQ(lidas[1].Posicao, 0);
  EXPECT_EQ(lidas[1].Largura, 64);

  // The database refuses a caption longer than its column: nothing of the new layout is kept.
  EXPECT_FALSE(layouts.GravaColunas(chave, {{QStringLiteral("NOME"), 0, 50, false, QString()},
                                            {QStringLiteral("CIDADE"), 1, 50, false, QString(300, u'x')}}));
  EXPECT_EQ(layouts.LeColunas(chave).size(), 2u);

  layouts.RemoveColunas(chave);
  EXPECT_TRUE(layouts.LeColunas(chave).empty());
}

TEST(LayoutsGrade, ConfiguracoesPorContador) {
  testsupport::TestDatabase db;
  const TLayoutsGrade layouts(&db.Connection(), QString());
  const TChave chave(12, QStringLiteral("frmVendas"), QStringLiteral("tvPedidos"));
  const QByteArray bytes("<LAYOUT-GRADE>{}</LAYOUT-GRADE>\xe7\0x", 34);

  EXPECT_FALSE(layouts.LeConfiguracao(chave, 0).has_value());
  layouts.GravaConfiguracao(chave, 0, bytes, QString::fromUtf8("configuração padrão"));
  layouts.GravaConfiguracao(chave, 0, bytes, QString::fromUtf8("configuração padrão"));  // replaces, no key clash
  EXPECT_EQ(layouts.LeConfiguracao(chave, 0), bytes);
  EXPECT_FALSE(layouts.LeConfiguracao(chave, 1).has_value());

  EXPECT_TRUE(layouts.AtualizaConfiguracao(chave, 0, QByteArray("novo")));
  EXPECT_FALSE(layouts.AtualizaConfiguracao(chave, 1, QByteArray("sem linha")));  // writes nothing
  EXPECT_EQ(layouts.LeConfiguracao(chave, 0), QByteArray("novo"));
  EXPECT_FALSE(layouts.LeConfiguracao(chave, 1).has_value());

  auto st = db.Connection().Prepare(QStringLiteral(
      "select DES_CONFIGURACAO, NOME_UNIT, NOME_GRID from GER_GRID_USUARIO where USUARIO = 12"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString(), QString::fromUtf8("CONFIGURAÇÃO PADRÃO"));
  EXPECT_EQ(st->GetValue(1).toString(), "FRMVENDAS");
  EXPECT_EQ(st->GetValue(2).toString(), "TVPEDIDOS");
  st->CloseCursor();

  // The notes written on a row in the maintenance form survive the layout saved over it; a row
  // without notes stays without.
  db.Connection().ExecuteDirect(
      QStringLiteral("update GER_GRID_USUARIO set OBSERVACAO = 'Usada no fechamento' where USUARIO = 12"));
  layouts.GravaConfiguracao(chave, 0, QByteArray("outro"), QString::fromUtf8("configuração padrão"));
  layouts.GravaConfiguracao(chave, 3, QByteArray("terceiro"), QStringLiteral("tvPedidos"));
  EXPECT_EQ(layouts.LeConfiguracao(chave, 0), QByteArray("outro"));
  auto obs = db.Connection().Prepare(
      QStringLiteral("select CONTADOR, OBSERVACAO from GER_GRID_USUARIO where USUARIO = 12 order by CONTADOR"));
  obs->Execute();
  ASSERT_TRUE(obs->Fetch());
  EXPECT_EQ(obs->GetValue(1).toString(), QStringLiteral("Usada no fechamento"));
  ASSERT_TRUE(obs->Fetch());
  EXPECT_EQ(obs->GetValue(0).toInt(), 3);
  EXPECT_TRUE(obs->IsNull(1));
  obs->CloseCursor();
}

// Inside the caller's transaction a refused write takes back the store's own delete too, so the
// caller's commit keeps the earlier layout; a write that goes through is the caller's to commit.
// Another program replacing the same layout meanwhile is refused and changes nothing.
TEST(LayoutsGrade, FalhaNaTransacaoDoChamadorOuDeOutroProgramaGuardaOLayoutAnterior) {
  testsupport::TestDatabase db;
  data::Connection &con = db.Connection();
  const TLayoutsGrade layouts(&con, QString());
  const TChave chave(7, QStringLiteral("frmClientes"), QStringLiteral("grdLista"));
  const std::vector<TColuna> antes{{QStringLiteral("CIDADE"), 0, 90, false, QStringLiteral("Cidade")},
                                   {QStringLiteral("NOME"), 1, 120, true, QString()}};
  ASSERT_TRUE(layouts.GravaColunas(chave, antes));
  const QByteArray configuracao("<LAYOUT-GRADE>{}</LAYOUT-GRADE>");
  layouts.GravaConfiguracao(chave, 0, configuracao, QStringLiteral("padrão"));

  con.StartTransaction();
  // The second column's caption is longer than its column: refused after the delete and the
  // first insert ran.
  EXPECT_FALSE(layouts.GravaColunas(chave, {{QStringLiteral("UF"), 0, 30, false, QString()},
                                            {QStringLiteral("NOME"), 1, 50, false, QString(300, u'x')}}));
  EXPECT_ANY_THROW(layouts.GravaConfiguracao(chave, 0, QByteArray("nova"), QString(300, u'd')));
  ASSERT_TRUE(con.InTransaction());
  con.Commit();
  auto lidas = Ordenadas(layouts.LeColunas(chave));
  ASSERT_EQ(lidas.size(), 2u);
  EXPECT_EQ(lidas[0].Campo, "CIDADE");
  EXPECT_EQ(lidas[0].Largura, 90);
  EXPECT_EQ(lidas[1].Campo, "NOME");
  EXPECT_EQ(lidas[1].Largura, 120);
  EXPECT_EQ(layouts.LeConfiguracao(chave, 0), configuracao);

  // Written whole in the caller's transaction, and gone with its rollback.
  con.StartTransaction();
  ASSERT_TRUE(layouts.GravaColunas(chave, {{QStringLiteral("UF"), 0, 30, false, QString()}}));
  EXPECT_EQ(layouts.LeColunas(chave).size(), 1u);
  con.Rollback();
  EXPECT_EQ(layouts.LeColunas(chave).size(), 2u);

  // Two programs: the first one's replace is not yet committed when the second one's comes.
  data::ConnectionParams p = con.Params();
  p.lockTimeout = 0;
  auto outra = data::CreateConnection(p);
  outra->Open();
  const TLayoutsGrade doOutro(outra.get(), QString());
  con.StartTransaction();
  ASSERT_TRUE(layouts.GravaColunas(chave, {{QStringLiteral("UF"), 0, 30, false, QString()}}));
  EXPECT_FALSE(doOutro.GravaColunas(chave, {{QStringLiteral("CEP"), 0, 40, false, QString()}}));
  EXPECT_FALSE(outra->InTransaction());
  con.Commit();
  lidas = doOutro.LeColunas(chave);
  ASSERT_EQ(lidas.size(), 1u);
  EXPECT_EQ(lidas[0].Campo, "UF");
  outra->Close();
}

// Without a connection, and in the remote mode without a proxy, nothing is read or written.
TEST(LayoutsGrade, SemConexaoOuRemotoSemProxy) {
  testsupport::TestDatabase db;
  const TChave chave(7, QStringLiteral("FRM"), QStringLiteral("GRD"));
  const std::vector<TColuna> colunas{{QStringLiteral("NOME"), 0, 64, false, QString()}};
  for (const TLayoutsGrade &layouts : {TLayoutsGrade(nullptr, QString()),
                                       TLayoutsGrade(&db.Connection(), QStringLiteral("DATASNAP"))}) {
    EXPECT_FALSE(layouts.Local());
    EXPECT_FALSE(layouts.GravaColunas(chave, colunas));
    EXPECT_TRUE(layouts.LeColunas(chave).empty());
    layouts.RemoveColunas(chave);
  }
  EXPECT_TRUE(TLayoutsGrade(&db.Connection(), QString()).LeColunas(chave).empty());
}
