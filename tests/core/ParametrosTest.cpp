// The per-dealership parameter checks, the periodic password change, the web-documents folder,
// the VW serial-revision windows and the memory report, on a real database.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// The base fixture supplies apl and the database. Each test writes its own rows, calls one of
// apl's checks and then reads the result back through apl's getters. Because the checks leave
// their results in apl, several tests first put in a wrong value, so that a later zero or false
// proves a reset and not just a fresh object.
class Parametros : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    // Comes after the base SetUp. A test that adds a GER_PROJETOS row calls this again before it
    // expects apl to see the project.
    apl.RelerParametros_GERProjeto();
  }
  // Leaves PEC_PARAMETRO with a single row, for company 1 and dealership 2. Both arguments are
  // spliced in straight after the key columns, so each must begin with a comma, list its items in
  // the same order as the other and quote its own text values.
  void Pec(const QString &colunas, const QString &valores) {
    Executa(QStringLiteral("delete from PEC_PARAMETRO"));
    Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA%1) values (1, 2%2)").arg(colunas, valores));
  }
  // The quotes are part of the result: 10 January 2020 gives '2020-01-10', ready to drop into the
  // SQL without further quoting.
  static QString Data(TDateTime d) { return "'" + runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d) + "'"; }
};

TEST_F(Parametros, PoliticasDePreco) {
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (7, 'ANA')"));
  // All four at 0 but one warranty percentage: policies in use, the policy itself stays 0.
  Pec(QStringLiteral(", PCT_POLITICA2_GAR, DES_POLITICA_2"), QStringLiteral(", 5, 'Atacado'"));
  apl.SetPolitica_Atual(5);
  apl.VerificaPolitica();
  EXPECT_TRUE(apl.Usa_Politica_Preco());
  EXPECT_EQ(apl.Politica_2(), 0);
  EXPECT_EQ(apl.Des_Politica_2(), "Atacado");
  EXPECT_EQ(apl.Politica_Atual(), 0);  // 5 is no policy

  // Percentages are stored as whole numbers and read back as fractions: 10 becomes 0.1, and a
  // negative -2.5 is kept as -0.025.
  Pec(QStringLiteral(", PCT_POLITICA_1, PCT_POLITICA_3"), QStringLiteral(", 10, -2.5"));
  apl.SetPolitica_Atual(3);
  apl.VerificaPolitica();
  EXPECT_DOUBLE_EQ(apl.Politica_1(), 0.1);
  EXPECT_DOUBLE_EQ(apl.Politica_3(), -0.025);
  EXPECT_EQ(apl.Politica_Atual(), 3);

  // The user's single policy wins when some policy is above zero.
  Executa(QStringLiteral("update GER_USUARIO set POLITICA_VENDAPC = '2' where USUARIO = 7"));
  // Policy 1 still stands at 10 percent, so the user's '2' replaces the current policy 3.
  apl.VerificaPolitica();
  EXPECT_EQ(apl.Politica_Unica(), "2");
  EXPECT_EQ(apl.Politica_Atual(), 2);
  // A single policy that is not a number raises the conversion error instead of falling back to
  // the policy chosen before.
  Executa(QStringLiteral("update GER_USUARIO set POLITICA_VENDAPC = 'X' where USUARIO = 7"));
  EXPECT_THROW(apl.VerificaPolitica(), runtime::EConvertError);

  // No parameter row: nothing in use.
  Executa(QStringLiteral("delete from PEC_PARAMETRO"));
  // The user's policy is still 'X' here, yet nothing is thrown: without a parameter row that text
  // is not converted. Policy 1 also drops from 0.1 back to 0.
  apl.VerificaPolitica();
  EXPECT_FALSE(apl.Usa_Politica_Preco());
  EXPECT_EQ(apl.Politica_1(), 0);
  EXPECT_EQ(apl.Politica_Atual(), 0);
}

TEST_F(Parametros, EncerramentoVeiculosPPSoEFord) {
  apl.VerificaDataEncerramento();  // no row: none
  EXPECT_EQ(apl.DataEncerramento(), 0);
  Pec(QStringLiteral(", DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO"), QStringLiteral(", '2024-03-31', 'S'"));
  apl.VerificaDataEncerramento();
  EXPECT_EQ(apl.DataEncerramento(), runtime::EncodeDate(2024, 3, 31));
  EXPECT_TRUE(apl.Bitributacao());
  // Another dealership without a parts parameter row takes neither the closing date nor the
  // two-taxation switch of the dealership loaded before it.
  apl.SetRevenda(3);
  apl.VerificaDataEncerramento();
  EXPECT_EQ(apl.DataEncerramento(), 0);
  EXPECT_FALSE(apl.Bitributacao());
  apl.SetRevenda(2);
  apl.VerificaDataEncerramento();
  EXPECT_TRUE(apl.Bitributacao());

  // Switched on beforehand, so the false below shows that a dealership with no VEI_PARAMETRO row
  // has the switch cleared.
  apl.SetUsa_Preco_Pacote(true);
  apl.VerificaParametrosVeiculos();
  EXPECT_FALSE(apl.Usa_Preco_Pacote());
  Executa(QStringLiteral("insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PRECO_PACOTE, UTILIZA_PRECO_EDICAO) values (1, 2, 'N', 'S')"));
  // No column list, so the values depend on the order of the table's columns.
  Executa(QStringLiteral("insert into GER_PARAMETRO_PPS values (1, 2, 'S')"));
  apl.VerificaParametrosVeiculos();
  apl.VerificaUsaPPSoJSON();
  EXPECT_FALSE(apl.Usa_Preco_Pacote());
  EXPECT_TRUE(apl.Usa_Preco_Edicao());
  EXPECT_TRUE(apl.UsaPPSoJSON());

  EXPECT_FALSE(apl.VerificaFordSEIS());
  Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, UTILIZA_FORDSEIS) values (1, 2, null)"));
  EXPECT_FALSE(apl.VerificaFordSEIS());  // null reads as N
  Executa(QStringLiteral("update FOR_PARAMETRO set UTILIZA_FORDSEIS = 'S'"));
  EXPECT_TRUE(apl.VerificaFordSEIS());
}

// The return value says whether a dialog was shown, not what was answered: it is true after a No
// as well. The answer is in UsuarioTrocaSenha, and the expiry in UsuarioSenhaExpirada.
TEST_F(Parametros, TrocaPeriodicaDeSenha) {
  dialogs::ScriptedDialogs d;
  dialogs::ScopedDialogs escopo(d);
  const TDateTime hoje = runtime::Date();
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, TROCA_SENHA_PERIODICA, QTDE_DIAS_TROCA_SENHA, "
                         "QTDE_DIAS_AVISA_TROCA) values (1, 1, 'S', 30, 10)"));
  EXPECT_FALSE(apl.VerificaTrocaSenha());  // never changed: nothing asked
  EXPECT_TRUE(d.Shown().isEmpty());

  apl.SetDtaUltTrocaSenha(hoje - 30);  // the limit is today: expired
  d.Answer(dialogs::mrYes);
  EXPECT_TRUE(apl.VerificaTrocaSenha());
  EXPECT_TRUE(apl.UsuarioSenhaExpirada());
  EXPECT_TRUE(apl.UsuarioTrocaSenha());
  EXPECT_EQ(d.Last().kind, dialogs::Kind::Warning);
  EXPECT_EQ(d.Last().text, QStringLiteral("Sua Senha expirou.\r\nDeseja alterá-la agora?"));

  // 30 days of validity less 20 used leaves 10, which equals the warning period, so the limit
  // itself already warns.
  apl.SetDtaUltTrocaSenha(hoje - 20);  // 10 days left, inside the warning window
  EXPECT_TRUE(apl.VerificaTrocaSenha());  // unanswered: No is the default
  EXPECT_FALSE(apl.UsuarioSenhaExpirada());
  EXPECT_FALSE(apl.UsuarioTrocaSenha());
  EXPECT_EQ(d.Last().kind, dialogs::Kind::Confirmation);
  EXPECT_EQ(d.Last().text, QStringLiteral("Sua Senha expira em [10] dias.\r\nDeseja alterá-la agora?"));

  // A change recorded with its time of day counts by its day.
  apl.SetDtaUltTrocaSenha(hoje - 30 + 14.5 / 24);
  d.Answer(dialogs::mrNo);
  EXPECT_TRUE(apl.VerificaTrocaSenha());
  EXPECT_TRUE(apl.UsuarioSenhaExpirada());
  EXPECT_EQ(d.Last().text, QStringLiteral("Sua Senha expirou.\r\nDeseja alterá-la agora?"));
  apl.SetDtaUltTrocaSenha(hoje - 20 + 23.0 / 24);
  EXPECT_TRUE(apl.VerificaTrocaSenha());
  EXPECT_EQ(d.Last().text, QStringLiteral("Sua Senha expira em [10] dias.\r\nDeseja alterá-la agora?"));

  Executa(QStringLiteral("update GER_REVENDA set QTDE_DIAS_TROCA_SENHA = 40"));
  apl.SetDtaUltTrocaSenha(hoje);  // 40 days left, warning window of 10
  // The count is taken before the call because earlier dialogs remain in the list; an equal count
  // afterwards proves that none was added.
  const auto mostradas = d.Shown().size();
  EXPECT_FALSE(apl.VerificaTrocaSenha());
  EXPECT_EQ(d.Shown().size(), mostradas);
}

TEST_F(Parametros, DiretorioWeb) {
  QTemporaryDir tmp;
  // Neither web nor docs exists yet, so the check has to create the whole chain. It returns just
  // the part below this root, with a closing slash.
  apl.SetDirArquivosWeb(tmp.path() + QStringLiteral("/web/docs/"));
  EXPECT_EQ(apl.VerificaDiretorioWeb(), "DocumentosWeb/1.2/");
  EXPECT_TRUE(QDir(tmp.path() + QStringLiteral("/web/docs/DocumentosWeb/1.2")).exists());
  apl.SetDirArquivosWeb({});
  EXPECT_ANY_THROW(apl.VerificaDiretorioWeb());
}

TEST_F(Parametros, RevisoesEmSerieVW) {
  const TDateTime venda = runtime::EncodeDate(2020, 1, 10);
  Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, EDICAO, DTA_VENDA, "
                         "PROG_REVISAO_SERIE) values (1, '9BW1', 'GOL', 2020, 'E1', %1, 'N')")
              .arg(Data(venda)));
  Executa(QStringLiteral("insert into VEI_MODELO_EDICAO values (1, 'GOL', 2020, 'E1', 'S')"));
  EXPECT_FALSE(apl.VeiculoValidaRevisaoSerieVW(QStringLiteral("9BW1")));  // project P417 not in force
  Executa(QStringLiteral("insert into GER_PROJETOS (PROJETO, ATIVO) values ('P417', 'S')"));
  apl.RelerParametros_GERProjeto();
  EXPECT_TRUE(apl.VeiculoValidaRevisaoSerieVW(QStringLiteral("9BW1")));
  // The quotes stay part of the chassis searched for, which matches no row.
  EXPECT_FALSE(apl.VeiculoValidaRevisaoSerieVW(QStringLiteral("9BW1' or '1'='1")));

  // Whole months of 30.4375 days since the sale.
  auto dias = [](double meses) { return meses * 30.4375; };
  EXPECT_TRUE(apl.PeriodoValidoRevisaoSerieVW(QStringLiteral("9BW1"), 1, venda + dias(15.9)));
  EXPECT_FALSE(apl.PeriodoValidoRevisaoSerieVW(QStringLiteral("9BW1"), 1, venda + dias(16)));
  EXPECT_TRUE(apl.PeriodoValidoRevisaoSerieVW(QStringLiteral("9BW1"), 2, venda + dias(20)));
  EXPECT_FALSE(apl.PeriodoValidoRevisaoSerieVW(QStringLiteral("9BW1"), 2, venda + dias(31)));
  EXPECT_TRUE(apl.PeriodoValidoRevisaoSerieVW(QStringLiteral("9BW1"), 3, venda + dias(31)));
  EXPECT_FALSE(apl.PeriodoValidoRevisaoSerieVW(QStringLiteral("9BW1"), 4, venda));
  apl.SetDataProcessamento(venda + dias(20));  // no request date: the processing date
  EXPECT_TRUE(apl.PeriodoValidoRevisaoSerieVW(QStringLiteral("9BW1"), 2, 0));

  // The first sale wins over the sale.
  Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set DTA_PRIMEIRA_VENDA = '2019-01-10'"));
  // The message counts calendar months and keeps the day: 10/01/2019 plus 15 months is 10/04/2020.
  // For the second revision, the sale of 10/01/2020 plus 15 and plus 30 months gives 10/04/2021
  // and 10/07/2022.
  EXPECT_EQ(apl.RetornaMsgPeriodoInvalidoRevisaoSerieVW(QStringLiteral("9BW1"), 1),
            QStringLiteral("Data da 1º revisão não está dentro do período valido de 10/01/2019 a 10/04/2020"));
  Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set DTA_PRIMEIRA_VENDA = null"));
  EXPECT_EQ(apl.RetornaMsgPeriodoInvalidoRevisaoSerieVW(QStringLiteral("9BW1"), 2),
            QStringLiteral("Data da 2º revisão não está dentro do período valido de 10/04/2021 a 10/07/2022"));
  // Revision 0 has no window, so the text is empty.
  EXPECT_EQ(apl.RetornaMsgPeriodoInvalidoRevisaoSerieVW(QStringLiteral("9BW1"), 0), "");
}

TEST_F(Parametros, FaixaDaSolicitacaoDeRevisao) {
  const char *descricoes[] = {"PRIMEIRA REVISAO", "SEGUNDA REVISAO", "COMPONENTES DA REVISAO", "segunda revisao",
                              "TERCEIRA REVISAO", "COMPONENTES DA REVISAO", "LAVAGEM"};
  for (int i = 0; i < 7; ++i)
    Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, DES_SOLICITACAO) values (1, 2, 50, %1, '%2')").arg(i + 1).arg(descricoes[i]));
  // A components request takes the number of the revision requested before it: request 3 follows
  // the second revision and gives 2, request 6 follows the third and gives 3. Lower case is not
  // recognised, so request 4 gives 0, as does a request that is no revision.
  const int esperado[] = {1, 2, 2, 0, 3, 3, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(apl.RetornaFaixaSolicitacaoRevisaoVW(50, i + 1), esperado[i]) << i + 1;
  EXPECT_EQ(apl.RetornaFaixaSolicitacaoRevisaoVW(51, 1), 0);
}

TEST(RelatorioMemoria, SeteLinhasCargaEArquivo) {
  TAplicacao apl;
  apl.AtualizaMemoriaUsada(false);
  const QStringList linhas = apl.StrMensagem().split(u'\n');
  // Seven parts also means no line break at the end, which would add an empty eighth. The
  // assertion stops the test here, before the indexes below could run past the list.
  ASSERT_EQ(linhas.size(), 7);
  EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Current memory load: "))) << linhas[0].toStdString();
  EXPECT_TRUE(linhas[0].endsWith(u'%'));
  EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Total physical memory: ")));
  EXPECT_TRUE(linhas[6].startsWith(QStringLiteral("Total available virtual memory: ")));
  for (const QString &l : linhas.mid(1)) EXPECT_TRUE(l.endsWith(QStringLiteral(" bytes"))) << l.toStdString();
  EXPECT_GT(apl.PctMemoriaUsada(), 0);
  EXPECT_LE(apl.PctMemoriaUsada(), 100);
  EXPECT_TRUE(apl.NomeArquivoLog().endsWith(QStringLiteral("/logmemo.txt")));
  // A name set by the caller survives the next update; the default logmemo.txt does not replace
  // it.
  apl.SetNomeArquivoLog(QStringLiteral("/tmp/outro.txt"));
  apl.AtualizaMemoriaUsada(true);
  EXPECT_EQ(apl.NomeArquivoLog(), "/tmp/outro.txt");
}

}  // namespace
