// Invoice, payment and vehicle rules of the general functions module and the apportionment of
// additional values, on a real database: linked transactions, advance payments, the cash closing
// that gives reservations back, the diagnostic-code grid, the brand networks' switches, the gate,
// the older stock vehicle, internal services and the stock-days colours.
#include <gtest/gtest.h>

#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include "common/zynutils/SqlBuilders.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

namespace {

using ZynUtils::ESQLValorInvalido;

// Fixture for the rules that need the database: it holds the module under test and records the
// dialogs it opens, so a test can check both that an error was shown and that none was.
class RegrasFuncoes : public ConexaoBanco {
 protected:
  void SetUp() override {
    // The connection comes before the module, and TearDown goes the other way round, so the module
    // does not outlive the connection it works on.
    ConexaoBanco::SetUp();
    f = std::make_unique<TdmFuncoesGerais>();
  }
  void TearDown() override {
    f.reset();
    ConexaoBanco::TearDown();
  }
  // Runs the statements through a second connection that closes on return, so preparing the rows
  // leaves no transaction open on the connection under test.
  void ExecutaVarios(std::initializer_list<const char *> Comandos) {
    auto outra = db.OpenAnother();
    for (const char *c : Comandos) outra->ExecuteDirect(QString::fromUtf8(c));
  }

  dialogs::ScriptedDialogs roteiro;
  // Comes after the recorder it refers to, so it is destroyed first.
  dialogs::ScopedDialogs escopo{roteiro};
  std::unique_ptr<TdmFuncoesGerais> f;
};

TEST(RegrasFuncoesTexto, NumeroDaNotaValoresRTCCamposECategorias) {
  // Nine characters hold any invoice number: a longer text loses only the zeros that pad it.
  // Cutting a significant character named another invoice (1234567890 became 234567890), so such a
  // number stays whole and matches none.
  const struct {
    // The text is cut only down to nine characters, not to its first significant digit:
    // "0000012345678" has thirteen, loses four of its five zeros and keeps one, and ten zeros
    // become nine.
    const char *numero, *definido;
  } numeros[] = {{"123456789", "123456789"},     {"0123456789", "123456789"},
                 {"0000012345678", "012345678"}, {"1234567890", "1234567890"},
                 {"0000000000", "000000000"},    {"ABCDEFGHIJKL", "ABCDEFGHIJKL"}};
  for (const auto &n : numeros)
    EXPECT_EQ(TdmFuncoesGerais::DefineNumeroNota(QString::fromLatin1(n.numero)), QString::fromLatin1(n.definido))
        << n.numero;

  // Modality and type decide together: type 01 enters under "E" but not under "B", and 06 does not
  // enter under "E". "F" enters with a blank type and "J" with 99.
  struct {
    const char *modalidade, *tipo;
    bool entra;
  } rtc[] = {{"F", "", true},   {"E", "01", true},  {"E", "05", true}, {"E", "07", true}, {"E", "06", false},
             {"B", "05", true}, {"B", "01", false}, {"J", "99", true}, {"X", "01", false}};
  for (const auto &c : rtc)
    EXPECT_EQ(TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda(c.modalidade, c.tipo), c.entra) << c.modalidade << c.tipo;

  // Fields are counted from 1 and come back as text, so "1.234" keeps its point.
  EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("1.234;ABC;9", ";", 1), "1234");
  EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("1.234;ABC;9", ";", 3), "9");
  // A position past the last field gives a blank, not an error.
  EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("1.234;ABC;9", ";", 4), "");
  // Two separators in a row enclose an empty field, which still counts as a position.
  EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("a;;b", ";", 2), "");

  // An unknown or blank category gets the generic "Item" rather than an empty description.
  const std::pair<const char *, const char *> categorias[] = {
      {"A", "Acessórios"}, {"Comb", "Combustíveis"}, {"L", "Lubrificantes"}, {"O", "Outros"}, {"P", "Peças"},
      {"S", "Serviços"},   {"V", "Veículos"},        {"x", "Item"},          {"", "Item"}};
  for (const auto &[c, d] : categorias)
    EXPECT_EQ(TdmFuncoesGerais::PegaDescricaoCategoria(QString::fromUtf8(c)), QString::fromUtf8(d)) << c;
}

TEST_F(RegrasFuncoes, TransacoesQueOEstoqueIgnoraEOrigemAutorizada) {
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TRANSACOES_NAO_MOVIMENTA) values (1, 2, "
                         "'V01 V02')"));
  // The codes come back quoted and separated by commas, ready for an SQL "in" list.
  EXPECT_EQ(f->ObtemTransacoesNaoConsiderar(), "'V01','V02'");
  // Extra blanks end nothing: every code typed is left out of the stock.
  const std::pair<const char *, const char *> listas[] = {
      {"V01 V02  X9", "'V01','V02','X9'"}, {" V01", "'V01'"}, {"V01   ", "'V01'"}, {"   ", ""}};
  for (const auto &[lista, codigos] : listas) {
    Executa(QStringLiteral("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = '%1'").arg(QString::fromLatin1(lista)));
    EXPECT_EQ(f->ObtemTransacoesNaoConsiderar(), QString::fromLatin1(codigos)) << lista;
  }
  // Null gives the same blank result as a list of spaces. A caller has to test for it, since an
  // empty "in ()" is not valid SQL.
  Executa(QStringLiteral("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = null"));
  EXPECT_EQ(f->ObtemTransacoesNaoConsiderar(), "");

  // Four notes of operation 10 that must not block it: one has situation 'A', one has none, and
  // the two with 'R' are cancelled ('C') or outgoing ('S').
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, OPERACAO, STATUS, TIPO_NF, NFE_SITUACAO) values (1, 2, 1, '1', 'E01', 1, 10, 'F', 'E', 'A')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, OPERACAO, STATUS, TIPO_NF, NFE_SITUACAO) values (1, 2, 2, '1', 'E01', 1, 10, 'F', 'E', null)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, OPERACAO, STATUS, TIPO_NF, NFE_SITUACAO) values (1, 2, 3, '1', 'E01', 1, 10, 'C', 'E', 'R')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, OPERACAO, STATUS, TIPO_NF, NFE_SITUACAO) values (1, 2, 4, '1', 'S01', 1, 10, 'F', 'S', 'R')",
  });
  EXPECT_TRUE(f->NotasOrigemValidadasSefaz(1, 2, 10));  // cancelled, outgoing and unsent notes do not count
  // This note has everything the others lacked together: status 'F', incoming and situation 'R'.
  // One such note is enough to refuse the operation.
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, OPERACAO, STATUS, TIPO_NF, NFE_SITUACAO) values (1, 2, 5, '1', "
                         "'E01', 1, 10, 'F', 'E', 'R')"));
  EXPECT_FALSE(f->NotasOrigemValidadasSefaz(1, 2, 10));
  // An operation without notes passes, as there is nothing to refuse.
  EXPECT_TRUE(f->NotasOrigemValidadasSefaz(1, 2, 11));
}

TEST_F(RegrasFuncoes, CondicoesDePagamentoEAdiantamentoReferenciado) {
  // Contact 50 has the three conditions in dealership 2 and one more in dealership 3, and the
  // number 50 is also used for a proposal. A count that mixed dealerships, or contacts with
  // proposals, would come out too high.
  ExecutaVarios({
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 1, 'A', 'N')",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 2, 'D', 'S')",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 3, 'P', 'S')",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, NRO_DIAS, ORDEM, CONDICAO) values (1, 2, 50, 1, 'P', 0, 1, 1)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, NRO_DIAS, ORDEM, CONDICAO) values (1, 2, 50, 2, 'P', 0, 1, 2)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, NRO_DIAS, ORDEM, CONDICAO) values (1, 2, 50, 3, 'P', 0, 1, 3)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, NRO_DIAS, ORDEM, CONDICAO) values (1, 2, 60, 1, 'P', 0, 1, 3)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, NRO_DIAS, ORDEM, CONDICAO) values (1, 3, 50, 1, 'P', 0, 1, 1)",
      "insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, CONTADOR, CONDICAO) values (1, 2, 70, 1, 1)",
      "insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, CONTADOR, CONDICAO) values (1, 2, 50, 1, 3)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, MODALIDADE, TIPO_NF_CREDDEB, NFE_CHAVE_ACESSO) values (1, 2, 9, '1', 'N01', 1, 'E', '06', 'CHAVE-ND')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, MODALIDADE, TIPO_NF_CREDDEB, NFE_CHAVE_ACESSO) values (1, 2, 10, '1', 'N01', 1, 'E', '01', "
      "'CHAVE-NC')",
  });
  // The first letter selects which conditions count, and "X" takes all: 3 for contact 50, not 4,
  // since dealership 3's row stays out. Proposal 50 gives 1 from its own table. Blanks around " 60
  // " are accepted, and the 0 there comes from contact 60 having just condition 3. With neither
  // number the count is 0.
  struct {
    const char *tipo, *contato, *proposta;
    int quantas;
  } casos[] = {
      {"A", "50", "", 1}, {"D", "50", "", 2}, {"B", "50", "", 1}, {"X", "50", "", 3},
      {"A", "", "70", 1}, {"X", "", "50", 1}, {"A", " 60 ", "", 0}, {"A", "", "", 0},
      {"A", "99", "70", 1},  // with a proposal only the proposal counts
  };
  for (const auto &c : casos)
    EXPECT_EQ(f->VerificaCondPagto(c.tipo, c.contato, c.proposta), c.quantas) << c.tipo << c.contato << c.proposta;
  // Contact numbers must be plain digits; a sign or quotes are refused as well, by raising and not
  // by counting 0.
  for (const char *ruim : {"50 or 1=1", "5;0", "'50'", "-1"})
    EXPECT_THROW(f->VerificaCondPagto("A", QString::fromUtf8(ruim), ""), ESQLValorInvalido) << ruim;
  // The contact is checked even when a proposal is given and the contact would not be used.
  EXPECT_THROW(f->VerificaCondPagto("A", "x", "70"), ESQLValorInvalido);

  // Without advance conditions any key will do; with them only a debit note of anticipation.
  EXPECT_TRUE(f->AdiantamentoReferenciadoOK("", "60", ""));
  // Contact 50 has condition 1, of type 'A', so the key now matters. CHAVE-ND belongs to a note of
  // modality 'E' and type '06'.
  EXPECT_TRUE(f->AdiantamentoReferenciadoOK("CHAVE-ND", "50", ""));
  // CHAVE-NC has the same modality but type '01', so the type is what refuses it.
  EXPECT_FALSE(f->AdiantamentoReferenciadoOK("CHAVE-NC", "50", ""));
  EXPECT_FALSE(f->AdiantamentoReferenciadoOK("", "50", ""));
  // Quotes in the key are part of the value sought, and no note has that key.
  EXPECT_FALSE(f->EhNDAntecipacaoPagto(1, 2, "x' or '1'='1"));
  // The key exists, but in dealership 2; the dealership asked for has to be the note's own.
  EXPECT_FALSE(f->EhNDAntecipacaoPagto(1, 3, "CHAVE-ND"));
}

TEST_F(RegrasFuncoes, TransacoesVinculadasAUltimaNotaDoVeiculo) {
  // Transaction V10 is linked to V01 and V02. Vehicle 900 has a V01 note of January, a V05 note of
  // February and a cancelled V02 note of March, so its last valid note is of a type that is not
  // linked.
  ExecutaVarios({
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO) values ('V01', 'Compra')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO) values ('V02', 'Transferência')",
      "insert into FAT_TIPO_TRANSACAO_VINCULADA (TIPO_TRANSACAO, TIPO_TRANSACAO_VINCULADA) values ('V10', 'V01')",
      "insert into FAT_TIPO_TRANSACAO_VINCULADA (TIPO_TRANSACAO, TIPO_TRANSACAO_VINCULADA) values ('V10', 'V02')",
      "insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI) values (1, 2, 900, 'CH900')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA) values (1, 2, 31, 'U', 'V01', 1, 'F', "
      "'2025-01-10 10:00', '2025-01-10')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA) values (1, 2, 32, 'U', 'V05', 1, 'F', "
      "'2025-02-03 09:00', '2025-02-03')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA) values (1, 2, 33, 'U', 'V02', 1, 'C', "
      "'2025-03-01 09:00', '2025-03-01')",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, VEICULO) values (1, 2, 31, 'U', 'V01', 1, 900)",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, VEICULO) values (1, 2, 32, 'U', 'V05', 1, 900)",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, VEICULO) values (1, 2, 33, 'U', 'V02', 1, 900)",
  });
  // Starts with a text, so that both the filled message and the cleared one below are seen to come
  // from the call.
  QString msg = QStringLiteral("antes");
  EXPECT_FALSE(f->VerificaTransacoesVinculadas(1, "900", "V10", msg));
  // The note named is 32 and not the later 33: had the cancelled one counted, its type V02 would
  // have been linked and the check would have passed.
  EXPECT_EQ(msg, QStringLiteral("Nota do tipo [V10] está vinculada as seguintes transações:\r\n\r\n"
                                "[V01] Compra\r\n[V02] Transferência\r\n\r\n"
                                "Última nota emitida para o veículo [900]:\r\n-Nota: 32\r\n-Série: U\r\n"
                                "-Transação: V05\r\n-Data: 03/02/2025\r\n\r\n"
                                "*VERIFIQUE O CADASTRO DE TIPOS DE TRANSAÇÃO*\r\n"));
  EXPECT_TRUE(f->VerificaTransacoesVinculadas(1, "901", "V10", msg));  // no invoices
  EXPECT_EQ(msg, "");
  // A transaction without links is not restricted, whatever the vehicle's last note is.
  EXPECT_TRUE(f->VerificaTransacoesVinculadas(1, "900", "V11", msg));  // no links
  // Only the processing date moves; the entry date of note 31 stays in January. The pass that
  // follows shows that the last note is found by processing date, and that its type V01 is linked.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_PROCESSAMENTO = '2025-04-01' where NUMERO_NOTA_FISCAL = 31"));
  EXPECT_TRUE(f->VerificaTransacoesVinculadas(1, "900", "V10", msg));
}

TEST_F(RegrasFuncoes, SomaAoTotalEProximoLancamento) {
  ExecutaVarios({
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO) values (1, 2, 5102)",
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 2, 5403, 0)",
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 3, 5405, 1)",
  });
  // The row was inserted without INDTOT: an operation code counts towards the total unless it is
  // marked 0.
  EXPECT_TRUE(f->TestaSomarAoTotalNF("5102"));
  EXPECT_FALSE(f->TestaSomarAoTotalNF("5403"));
  EXPECT_FALSE(f->TestaSomarAoTotalNF("5405"));  // another dealership's
  EXPECT_THROW(f->TestaSomarAoTotalNF("5102 or 1=1"), ESQLValorInvalido);

  // A contact without requested parts starts at 1.
  EXPECT_EQ(f->BuscaProximoNroLancamento(40), 1);
  ExecutaVarios({"insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, NRO_LANCAMENTO) "
                 "values (1, 2, 40, 1, 1, 3)",
                 "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, NRO_LANCAMENTO) "
                 "values (1, 2, 40, 1, 2, 7)",
                 "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, NRO_LANCAMENTO) "
                 "values (1, 3, 40, 1, 1, 9)"});
  // One more than the highest number, 7 + 1, not the count of rows. Dealership 3's number 9 is
  // left out; with it the answer would be 10.
  EXPECT_EQ(f->BuscaProximoNroLancamento(40), 8);
  EXPECT_TRUE(roteiro.Shown().empty());
  // Dropping the column makes the query fail. The method then shows the database error and returns
  // 1, so the number alone does not tell a failure from a first entry.
  Executa(QStringLiteral("alter table OFI_PECA_SOLICITADA drop NRO_LANCAMENTO"));
  EXPECT_EQ(f->BuscaProximoNroLancamento(40), 1);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(roteiro.Last().text.contains(QStringLiteral("NRO_LANCAMENTO"))) << roteiro.Last().text.toStdString();
}

// Two counter attendances of cash register 5 never reached the front cash: each gives its
// reserved quantity back whole (2.4567 litres, not 2.46) and goes; the one whose balance cannot be updated keeps its reservation.
TEST_F(RegrasFuncoes, FechamentoDoCaixaDevolveReservasEGuardaAQueFalhou) {
  ExecutaVarios({
      "insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CAIXA) values (1, 2, 5)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 101, '2025-06-02')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 102, '2025-06-02')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 103, '2025-06-03')",
      "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, QTDE_SALDO) values (1, 2, 700, 'A''1', 'E01', 1, 1, 10)",
      "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, QTDE_SALDO) values (1, 2, 700, 'A''1', 'E01', 1, 2, 10)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 101, 'N', 1, 2.4567, 1, 2, 700, 'A''1', 'E01', 1, 1)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 102, 'N', 2, 4, 1, 2, 700, 'A''1', 'E01', 1, 2)",
      // Another day's attendance stays.
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 103, 'N', 1, 1, 1, 2, 700, 'A''1', 'E01', 1, 1)",
      "create exception E_SALDO 'saldo bloqueado'",
  });
  Executa(QStringLiteral("create trigger T_SALDO for PEC_PECA_DUAS_TRIBUTACOES before update as begin if "
                         "(new.ORDEM_ITEM_NF = 2) then exception E_SALDO; end"));
  // The error row is dated as every error row: the processing date with the server's time of day,
  // shifted by the dealership's hours.
  const TDateTime agora = runtime::EncodeDateTime(2025, 6, 2, 18, 0, 0, 0);
  // Each flag shifts the clock by a different amount, a day forward or three hours back, so the
  // date stored later tells which flags the code asked for.
  apl.SetFonteDataHora([agora](bool DataBanco, bool FusoHorario) {
    return agora + (DataBanco ? 1 : 0) + (FusoHorario ? -3.0 / 24 : 0);
  });
  TdmGeral geral;
  QString formulario, memo;
  // Registered before the call because the error window opens within it. The texts are copied
  // before the click, as the window may be gone once the call returns.
  AoAbrirDialogo([&](QWidget *w) {
    formulario = w->findChild<QLabel *>(QStringLiteral("labFormulario"))->text();
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("memoLog"))->toPlainText();
    w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
  });
  // The caught failure of one attendance does not reach the caller; the run goes on and reports in
  // the log window.
  f->VerificaAtendemintosBalcaoPendentes(QStringLiteral("5"), QStringLiteral("02/06/2025"));
  EXPECT_EQ(formulario, "Encerramento do Caixa");
  EXPECT_EQ(memo, "Erro ao atualizar a quantidade de saldo da tabela PEC_PECA_DUAS_TRIBUTACOES");
  EXPECT_EQ(Le(QStringLiteral("select list(ORDEM_ITEM_NF || '=' || QTDE_SALDO, ' ') from (select * from "
                              "PEC_PECA_DUAS_TRIBUTACOES order by ORDEM_ITEM_NF)"))
                .toString(),
            "1=12.4567 2=10.0000");  // the reservation's four decimals, as the balance keeps them
  // Attendance 102 stays because its balance was refused, 103 because it belongs to 3 June.
  EXPECT_EQ(Le(QStringLiteral("select list(ATENDE_BALCAO, ' ') from (select ATENDE_BALCAO from PEC_PECA_BALCAO "
                              "order by 1)"))
                .toString(),
            "102 103");
  // One failed attendance leaves one error row, under the current user, company and dealership.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO where FORMULARIO = 'Encerramento do Caixa' and "
                              "USUARIO = 7 and EMPRESA = 1 and REVENDA = 2"))
                .toInt(),
            1);
  // The expected value is 15:00 of the same day: the three hours were taken off and the extra day
  // was not added. The tolerance of a millionth of a day is about a tenth of a second.
  EXPECT_NEAR(Le(QStringLiteral("select DTA_ERRO from GER_LOG_ERRO where FORMULARIO = 'Encerramento do Caixa'"))
                  .toDouble(),
              agora - 3.0 / 24, 1e-6);
  // The failure must not leave a transaction open, or the caller's next work would run inside it.
  EXPECT_FALSE(dm.EmTransacao());

  // The other date spellings callers pass; bad ones never reach the statement.
  EXPECT_NO_THROW(f->VerificaAtendemintosBalcaoPendentes(QStringLiteral(" 5 "), QStringLiteral("CAST('2025-06-01' AS DATE)")));
  // These calls ask for 1 June, which has no attendances. With 2 June, attendance 102 would fail
  // again and open the log window, for which no handler is waiting.
  EXPECT_NO_THROW(f->VerificaAtendemintosBalcaoPendentes(QStringLiteral("5"), QStringLiteral("'01/06/2025'")));
  EXPECT_THROW(f->VerificaAtendemintosBalcaoPendentes(QStringLiteral("5 or 1=1"), QStringLiteral("02/06/2025")),
               ESQLValorInvalido);
  // The date text must be one of the accepted spellings as a whole; a valid date followed by more
  // text raises.
  EXPECT_THROW(f->VerificaAtendemintosBalcaoPendentes(QStringLiteral("5"), QStringLiteral("'02/06/2025' or 1=1")),
               ESQLValorInvalido);
  // The refused calls and those for an empty day removed nothing: 102 and 103 are still there.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_PECA_BALCAO")).toInt(), 2);
}

// Attendances are stamped with the time they were opened: the register's day gives back the
// reservations of all its attendances, whatever the hour, and none of the days around it.
TEST_F(RegrasFuncoes, FechamentoDoCaixaTomaODiaInteiroDosAtendimentos) {
  // Attendances 203 and 204 sit right at the edges, one second before the day starts and at the
  // very moment it ends. Their quantities, 7 and 9, would show at once in the balances if either
  // were taken in.
  ExecutaVarios({
      "insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CAIXA) values (1, 2, 5)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 201, '2025-06-02 09:15:00')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 202, '2025-06-02 16:40:30')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 203, '2025-06-01 23:59:59')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 204, '2025-06-03 00:00:00')",
      "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, QTDE_SALDO) values (1, 2, 800, '1', 'E01', 1, 1, 10)",
      "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, QTDE_SALDO) values (1, 2, 800, '1', 'E01', 1, 2, 20)",
      // The morning attendance holds two lines, one from each entry line.
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 201, 'N', 1, 1.25, 1, 2, 800, '1', 'E01', 1, 1)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 201, 'N', 2, 3, 1, 2, 800, '1', 'E01', 1, 2)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 202, 'N', 1, 0.5, 1, 2, 800, '1', 'E01', 1, 1)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 203, 'N', 1, 7, 1, 2, 800, '1', 'E01', 1, 1)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 204, 'N', 2, 9, 1, 2, 800, '1', 'E01', 1, 2)",
  });
  // The same day is given in two spellings. The first pass does the work; the second shows that
  // the other spelling is accepted and that repeating the closing returns nothing twice.
  for (const char *dia : {"02/06/2025", "CAST('2025-06-02' AS DATE)"}) {
    SCOPED_TRACE(dia);
    f->VerificaAtendemintosBalcaoPendentes(QStringLiteral("5"), QString::fromLatin1(dia));
    // 10 + 1.25 + 0.5 and 20 + 3, once: the second call finds nothing left to give back.
    EXPECT_EQ(Le(QStringLiteral("select list(ORDEM_ITEM_NF || '=' || QTDE_SALDO, ' ') from (select * from "
                                "PEC_PECA_DUAS_TRIBUTACOES order by ORDEM_ITEM_NF)"))
                  .toString(),
              "1=11.7500 2=23.0000");
    // Both lines of attendance 201 are gone along with 202, which leaves the two neighbours of the
    // day.
    EXPECT_EQ(Le(QStringLiteral("select list(ATENDE_BALCAO, ' ') from (select ATENDE_BALCAO from PEC_PECA_BALCAO "
                                "order by 1)"))
                  .toString(),
              "203 204");
  }
}

// Inside a transaction the caller holds open, an attendance whose reservation cannot be deleted
// gives nothing back either: its balance update is taken back with it, so the caller's commit
// does not keep a quantity returned while its reservation stays to be returned again.
TEST_F(RegrasFuncoes, FechamentoDoCaixaNaTransacaoDoChamadorNaoDevolveSemApagar) {
  // Attendance 301 reserves 3 from a balance of 10 and 302 reserves 4 from a balance of 20, so
  // each balance shows the fate of one attendance.
  ExecutaVarios({
      "insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CAIXA) values (1, 2, 5)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 301, '2025-06-02 10:00')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 302, '2025-06-02 11:00')",
      "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, QTDE_SALDO) values (1, 2, 900, '1', 'E01', 1, 1, 10)",
      "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, QTDE_SALDO) values (1, 2, 900, '1', 'E01', 1, 2, 20)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 301, 'N', 1, 3, 1, 2, 900, '1', 'E01', 1, 1)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, SITUACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 302, 'N', 2, 4, 1, 2, 900, '1', 'E01', 1, 2)",
      "create exception E_RESERVA 'reserva presa'",
  });
  // Blocks the deletion of attendance 301 alone. The balance accepts its update, so the failure
  // comes when half the work is already done.
  Executa(QStringLiteral("create trigger T_RESERVA for PEC_PECA_BALCAO before delete as begin if "
                         "(old.ATENDE_BALCAO = 301) then exception E_RESERVA; end"));
  TdmGeral geral;
  QString memo;
  AoAbrirDialogo([&](QWidget *w) {
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("memoLog"))->toPlainText();
    w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
  });
  // With the caller's transaction open, a failure can't be answered by rolling back the whole of
  // it: just the work of the failed attendance may be undone.
  dm.SQLConnection.StartTransaction();
  f->VerificaAtendemintosBalcaoPendentes(QStringLiteral("5"), QStringLiteral("02/06/2025"));
  ASSERT_TRUE(dm.EmTransacao());  // the caller's, still open
  // Committed before the checks, so that they read what the caller really keeps.
  dm.SQLConnection.Commit();
  EXPECT_EQ(memo, "Erro deletar os Atendimentos de Balcão, da tabela PEC_PECA_BALCAO, que não foram enviados ao "
                  "Frente de Caixa!");
  EXPECT_EQ(Le(QStringLiteral("select list(ORDEM_ITEM_NF || '=' || QTDE_SALDO, ' ') from (select * from "
                              "PEC_PECA_DUAS_TRIBUTACOES order by ORDEM_ITEM_NF)"))
                .toString(),
            "1=10.0000 2=24.0000");
  EXPECT_EQ(Le(QStringLiteral("select list(ATENDE_BALCAO, ' ') from PEC_PECA_BALCAO")).toString(), "301");
}

// --- vehicle, workshop and brand rules ---------------------------------------------------------

void CamposGrade(data::ClientDataSet &g) {
  // Fields are only declared here and the dataset is not created: the test opens no grid itself,
  // so loading it is left to CarregaGridDTC.
  g.FieldDefs().Add(QStringLiteral("TIPO_DTC"), data::FieldType::Integer);
  g.FieldDefs().Add(QStringLiteral("DES_TIPO_DTC"), data::FieldType::String, 60);
  for (int i = 1; i <= 6; ++i) g.FieldDefs().Add(QStringLiteral("DTC%1").arg(i), data::FieldType::String, 10);
}

// The order of the fields matters: the test prints the rows by position, with the six integers at
// 0 to 5 and the six codes from 6 on. Unlike the grid, this dataset is created at once.
void CamposGravados(data::ClientDataSet &d) {
  for (const char *c : {"EMPRESA", "REVENDA", "NRO_OS", "TIPO_DTC", "LINHA", "SEQUENCIA"})
    d.FieldDefs().Add(QString::fromLatin1(c), data::FieldType::Integer);
  for (int i = 1; i <= 6; ++i) d.FieldDefs().Add(QStringLiteral("COD_DTC_%1").arg(i), data::FieldType::String, 10);
  d.CreateDataSet();
}

// Sets the system and its first code and leaves the other fields null. Later checks use those
// nulls to tell a changed row from a new one.
void Grava(data::ClientDataSet &d, int Tipo, const QString &Primeiro) {
  d.Append();
  d.FieldByName(QStringLiteral("TIPO_DTC")).SetAsInteger(Tipo);
  d.FieldByName(QStringLiteral("COD_DTC_1")).SetAsString(Primeiro);
  d.Post();
}

TEST_F(RegrasFuncoes, GradeDeCodigosDeDiagnostico) {
  data::ClientDataSet grade, fonte;
  CamposGrade(grade);
  CamposGravados(fonte);
  // Added out of order, system 4 before 1, so the sorted grid below can't come from simply copying
  // the rows.
  Grava(fonte, 4, QStringLiteral("B1234"));
  Grava(fonte, 1, QStringLiteral("P0101"));
  fonte.First();
  f->CarregaGridDTC(grade, fonte, true);
  // The grid has one row for each of the seven systems, with or without stored codes, and is left
  // on the first.
  ASSERT_EQ(grade.RecordCount(), 7);
  EXPECT_EQ(grade.RecNo(), 1);
  QStringList linhas;
  for (grade.First(); !grade.Eof(); grade.Next())
    linhas << grade.FieldByName(QStringLiteral("TIPO_DTC")).AsString() + u'|' + grade.Fields(1).AsString() + u'|' +
                  grade.FieldByName(QStringLiteral("DTC1")).AsString();
  EXPECT_EQ(linhas.join(u'\n'), QStringLiteral("1|Motor & Câmbio (PCM) - KOEO|P0101\n2|Motor & Câmbio (PCM) - KOEC|\n"
                                               "3|Motor & Câmbio (PCM) - KOER|\n4|Carroceria|B1234\n5|Chassis|\n"
                                               "6|Comunicação|\n7|Outros|"));
  // System 1 has a code, which is enough. The check moves the grid's cursor, which ends here past
  // the last row, so a caller can't count on its position.
  EXPECT_TRUE(f->VerificaDTC(grade));
  EXPECT_TRUE(grade.Eof());

  // Only systems 1, 2, 3 and 6 count.
  ASSERT_TRUE(grade.Locate(QStringLiteral("TIPO_DTC"), 1));
  grade.Edit();
  grade.FieldByName(QStringLiteral("DTC1")).SetAsString(QString());
  grade.Post();
  // System 4 still has B1234, but it is not among the systems that count.
  EXPECT_FALSE(f->VerificaDTC(grade));
  EXPECT_EQ(grade.RecNo(), 1);

  // Stored: system 1 (now cleared) goes, 4 changes, 6 is new; -1 leaves line and sequence null.
  data::ClientDataSet gravados;
  // This set stands for what was stored before the edits: systems 1 and 4 with one code each.
  CamposGravados(gravados);
  Grava(gravados, 1, QStringLiteral("P0101"));
  Grava(gravados, 4, QStringLiteral("B1234"));
  // Both systems get a third code, and one is already stored while the other is not, so one call
  // has to do a change and an insertion.
  for (int tipo : {4, 6}) {
    ASSERT_TRUE(grade.Locate(QStringLiteral("TIPO_DTC"), tipo));
    grade.Edit();
    grade.FieldByName(QStringLiteral("DTC3")).SetAsString(QStringLiteral("U%1").arg(tipo));
    grade.Post();
  }
  // The arguments are the service order 321 and the line; the call reads the whole grid and puts
  // its cursor back on the first row.
  f->AtualizaDTC(grade, gravados, 321, -1);
  EXPECT_EQ(grade.RecNo(), 1);
  QStringList r;
  // Nulls are printed as "-" in the integer columns, since read as numbers they could not be told
  // from a stored 0.
  for (gravados.First(); !gravados.Eof(); gravados.Next()) {
    QStringList v;
    for (int i = 0; i < 6; ++i) v << (gravados.Fields(i).IsNull() ? QStringLiteral("-") : gravados.Fields(i).AsString());
    for (int i = 6; i < gravados.FieldCount(); ++i) v << gravados.Fields(i).AsString();
    r << v.join(u',');
  }
  // Row 4 keeps its null company, dealership and order: a change writes the codes and not the
  // keys. Row 6 is new and receives 1, 2 and 321. Row 1 is gone because its last code was cleared.
  EXPECT_EQ(r.join(u'\n'), QStringLiteral("-,-,-,4,-,-,B1234,,U4,,,\n1,2,321,6,-,-,,,U6,,,"));

  data::ClientDataSet outros;
  CamposGravados(outros);
  // With a real line, 3, the new rows take it and a sequence of 1.
  f->AtualizaDTC(grade, outros, 322, 3);
  ASSERT_TRUE(outros.Locate(QStringLiteral("TIPO_DTC"), 4));
  EXPECT_EQ(outros.FieldByName(QStringLiteral("LINHA")).AsInteger(), 3);
  EXPECT_EQ(outros.FieldByName(QStringLiteral("SEQUENCIA")).AsInteger(), 1);
  // Just systems 4 and 6 have codes, so two rows are stored and the five empty systems leave none.
  EXPECT_EQ(outros.RecordCount(), 2);
}

TEST_F(RegrasFuncoes, PedidoSalesforceESwitchesDasRedes) {
  // Order 77 exists under two dealer numbers, DN1 for dealership 2 and DN3 for dealership 3, and
  // three delivery dates carry the number 77. An update that missed part of the key would touch or
  // read the wrong row.
  ExecutaVarios({
      "insert into FOR_PARAMETRO (EMPRESA, REVENDA, NUMERO_DN, UTILIZA_SALES_FORCE) values (1, 2, 'DN1', 'S')",
      "insert into FOR_PARAMETRO (EMPRESA, REVENDA, NUMERO_DN, UTILIZA_SALES_FORCE) values (1, 3, 'DN3', 'N')",
      "insert into FOR_SALES_PEDIDO (NUMERO_DN, NUMERO_PEDIDO_DMS, STATUS) values ('DN1', 77, 'Open')",
      "insert into FOR_SALES_PEDIDO (NUMERO_DN, NUMERO_PEDIDO_DMS, STATUS) values ('DN3', 77, 'Open')",
      "insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, DTA_ENTREGA_PREVISTA) values (1, 2, 77, "
      "'2025-07-01')",
      // Another dealership's proposal of the same number, delivered on another day.
      "insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, DTA_ENTREGA_PREVISTA) values (1, 3, 77, "
      "'2025-09-09')",
      "insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, DTA_ENTREGA_PREVISTA) values (2, 2, 77, "
      "'2025-10-10')",
  });
  // "Entrega" is translated: it is stored as "Billed" with STATUS_ENVIO 'A', and the delivery date
  // comes from the schedule of the same company, dealership and proposal.
  f->AtualizaPedidoSalesFord(1, 2, 77, QStringLiteral("Entrega"));
  // Selects the rows that are no longer "Open", so a change to DN3's order would show up here as
  // well.
  EXPECT_EQ(Le(QStringLiteral("select NUMERO_DN || '|' || STATUS || '|' || STATUS_ENVIO || '|' || DATA_ENTREGA from "
                              "FOR_SALES_PEDIDO where STATUS <> 'Open'"))
                .toString(),
            "DN1|Billed|A|2025-07-01 00:00:00.0000");
  // Other statuses are stored as given, including the quote.
  f->AtualizaPedidoSalesFord(1, 2, 77, QStringLiteral("Can'celled"));
  EXPECT_EQ(Le(QStringLiteral("select STATUS from FOR_SALES_PEDIDO where NUMERO_DN = 'DN1'")).toString(), "Can'celled");
  // With the column gone the update fails, and here the error reaches the caller as an exception
  // instead of being shown in a dialog.
  Executa(QStringLiteral("alter table FOR_SALES_PEDIDO drop STATUS_ENVIO"));
  EXPECT_THROW(f->AtualizaPedidoSalesFord(1, 2, 77, QStringLiteral("Entrega")), runtime::Exception);

  // Salesforce: Ford only, one answer per company and dealership for the process.
  apl.SetMarca(QStringLiteral("FORD"));
  EXPECT_TRUE(f->UtilizaSalesForceFord());
  // The stored switch changes, but the answer already given for dealership 2 is kept, so the next
  // call still says yes.
  Executa(QStringLiteral("update FOR_PARAMETRO set UTILIZA_SALES_FORCE = 'N' where REVENDA = 2"));
  EXPECT_TRUE(f->UtilizaSalesForceFord());
  // Dealership 3 has no kept answer yet and reads its own 'N'.
  apl.SetRevenda(3);
  EXPECT_FALSE(f->UtilizaSalesForceFord());
  apl.SetMarca(QStringLiteral("VW"));
  // Back to dealership 2, whose kept answer is yes: the no shows that the brand is tested before
  // that answer is used.
  apl.SetRevenda(2);
  EXPECT_FALSE(f->UtilizaSalesForceFord());

  // FCA online schedule: read on every call, for the FCA brands only.
  Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDAMENTO_ONLINE_FCA) values (1, 2, "
                         "'S')"));
  for (const char *marca : {"LEAP", "FIAT", "CHRY", "JEEP"}) {
    apl.SetMarca(QString::fromLatin1(marca));
    EXPECT_TRUE(f->UtilizaAgendaOnlineFCA()) << marca;
  }
  apl.SetMarca(QStringLiteral("FORD"));
  EXPECT_FALSE(f->UtilizaAgendaOnlineFCA());
  apl.SetMarca(QStringLiteral("JEEP"));
  // In contrast with the Salesforce switch, the change takes effect on the very next call.
  Executa(QStringLiteral("update FCA_PARAMETRO set UTILIZA_AGENDAMENTO_ONLINE_FCA = 'N'"));
  EXPECT_FALSE(f->UtilizaAgendaOnlineFCA());
}

TEST_F(RegrasFuncoes, PortariaEVeiculoMaisAntigo) {
  // The rows form a chain for proposal 6: its contact 600 leads to the invoice, the invoice's
  // operation 6000 leads to the gate record, and that record is still 'N'. Proposal 5 has no such
  // chain, and proposal 7 has situation '8'.
  ExecutaVarios({
      "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO, SITUACAO) values (1, 2, 5, 500, 3, '1')",
      "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO, SITUACAO) values (1, 2, 6, 600, 2, '1')",
      "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO, SITUACAO) values (1, 2, 7, 700, 4, '8')",
      "insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, DTA_ENTREGA_PREVISTA) values (1, 2, 6, "
      "'2025-08-15')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, FATOPERACAO) values (1, 2, 60, 'U', 'V05', 1, 600, 6000)",
      "insert into GER_PORTARIA (EMPRESA, REVENDA, CONTADOR, OPERACAO, SITUACAO) values (1, 2, 1, 6000, 'N')",
      "insert into VEI_SITUACAO (EMPRESA, SITUACAO, LOCALIZACAO) values (1, 'EST', 'E')",
      "insert into VEI_SITUACAO (EMPRESA, SITUACAO, LOCALIZACAO) values (1, 'VEN', 'V')",
  });
  TDateTime liberacao = 0;
  EXPECT_TRUE(f->PortariaLiberada(5, 1, 2));     // neither invoice nor gate record
  EXPECT_FALSE(f->PortariaLiberada(404, 1, 2));  // no proposal
  // The gate has not released operation 6000. The overload with a date also returns the delivery
  // day planned for the proposal.
  EXPECT_FALSE(f->PortariaLiberada(6, 1, 2, liberacao));
  EXPECT_EQ(liberacao, runtime::EncodeDate(2025, 8, 15));
  // Once the gate record turns to 'S' the same proposal is released.
  Executa(QStringLiteral("update GER_PORTARIA set SITUACAO = 'S'"));
  EXPECT_TRUE(f->PortariaLiberada(6, 1, 2));

  // Vehicles 1 to 4 share a configuration; 5 differs in its options; 9 is the one being sold.
  auto veiculo = [&](int v, const char *compra, const char *situacao, const char *opcionais) {
    // The vehicle and its card are tied by the chassis, "CH" plus the number. The number fills
    // both of its places first, and then the other texts are put in together.
    Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, SITUACAO, DTA_COMPRA_FABRICA) values "
                           "(1, 2, %1, 'CH%1', '%2', '%3')")
                .arg(v)
                .arg(QString::fromLatin1(situacao), QString::fromLatin1(compra)));
    // Missing options are written as an SQL null, without quotes, because a null and the text
    // "null" would not compare alike.
    Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, COR, OPCIONAIS, PACOTE, "
                           "ANO_FABRICACAO, ANO_MODELO) values (1, 'CH%1', 'M1', 'PRETO', %2, null, 2024, 2025)")
                .arg(v)
                .arg(opcionais ? QStringLiteral("'%1'").arg(QString::fromLatin1(opcionais)) : QStringLiteral("null")));
  };
  // The vehicles are all bought before number 9, on 2024-05-01, so age alone excludes none of
  // them. What differs is the proposal holding them, the options and the situation.
  veiculo(1, "2024-01-10", "EST", nullptr);
  veiculo(2, "2024-03-10", "EST", nullptr);  // held by proposal 6
  veiculo(3, "2024-02-10", "EST", nullptr);  // held by proposal 5, the one asking
  veiculo(4, "2024-04-10", "EST", nullptr);  // its proposal was given up ('8')
  veiculo(5, "2024-04-20", "EST", "TETO");
  veiculo(6, "2024-04-25", "VEN", nullptr);
  veiculo(9, "2024-05-01", "EST", nullptr);
  QString antigo = QStringLiteral("x");
  // Vehicles 1, 3 and 4 qualify: 2 is held by another proposal, 5 has other options and 6 is at
  // location 'V'. The one returned is 4, the latest bought of the three and not the oldest.
  EXPECT_TRUE(f->ExisteVeiculosMaisAntigos(1, 2, 5, "9", antigo));
  EXPECT_EQ(antigo, "4");
  // All three have to go before the answer turns to no, which proves that 1 and 3 were candidates
  // as well.
  Executa(QStringLiteral("update VEI_VEICULO set SITUACAO = 'VEN' where VEICULO in (1, 3, 4)"));
  EXPECT_FALSE(f->ExisteVeiculosMaisAntigos(1, 2, 5, "9", antigo));
  // The number from the earlier call is cleared, so a caller doesn't read a stale vehicle after a
  // no.
  EXPECT_EQ(antigo, "");
  // Vehicle 5's chassis is followed by company 3 too, on a card without options: the card of the
  // vehicle's own company (with "TETO") is the one compared, so 5 is still no match.
  Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, COR, OPCIONAIS, PACOTE, "
                         "ANO_FABRICACAO, ANO_MODELO) values (3, 'CH5', 'M1', 'PRETO', null, null, 2024, 2025)"));
  EXPECT_FALSE(f->ExisteVeiculosMaisAntigos(1, 2, 5, "9", antigo));
  EXPECT_EQ(antigo, "");
}

// DesconsideraServicos returns a piece of SQL, not a value. The test first checks the text and
// then runs it inside a query.
TEST_F(RegrasFuncoes, ServicosInternosDoCusto) {
  f->bPvDesconsideraServicos = false;
  // With the switch off the piece is the constant 0, which still fits where the caller subtracts
  // or selects it.
  EXPECT_EQ(f->DesconsideraServicos("VV.EMPRESA", "VV.REVENDA_ORIGEM", "VV.CHASSI"), "0");
  f->bPvDesconsideraServicos = true;
  // The arguments become part of the SQL text, so just a column name or a plain number is
  // accepted; the "2" given as dealership is fine.
  for (const char *ruim : {"VV.CHASSI or 1=1", "x'", "(select 1)"})
    EXPECT_THROW(f->DesconsideraServicos("VV.EMPRESA", "2", QString::fromLatin1(ruim)), ESQLValorInvalido) << ruim;

  // Chassis CHX entered stock twice, the last time on 1 March 2025. The orders have crossed dates:
  // 11 was issued before that day and closed after it, 12 the reverse, so each way of dating picks
  // exactly one of them.
  ExecutaVarios({
      "insert into VEI_PARAMETRO (EMPRESA, REVENDA, DTA_INVENTARIO_VEICULO) values (1, 2, 'N')",
      "insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, DTA_ENTRADA) values (1, 2, 1, 'CHX', '2025-01-01')",
      "insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, DTA_ENTRADA) values (1, 2, 2, 'CHX', '2025-03-01')",
      "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 1, 'I')",
      "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 2, 'E')",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 11, 'CHX')",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 12, 'CHX')",
      // Order 11 closed after the last entry, order 12 before it.
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, DTA_ENCERRAMENTO) values (1, 2, "
      "11, 11, '2025-02-20', '2025-03-05')",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, DTA_ENCERRAMENTO) values (1, 2, "
      "12, 12, '2025-03-02', '2025-02-28')",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, NRO_OS, SERVICO, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
      "SITUACAO, TIPO_REQUISICAO) values (1, 2, 11, 1, 11, 1, 1, 100.004, 1.5, 'N', 1)",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, NRO_OS, SERVICO, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
      "SITUACAO, TIPO_REQUISICAO) values (1, 2, 11, 2, 11, 2, 2, 50, 1, 'N', 1)",  // external
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, NRO_OS, SERVICO, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
      "SITUACAO, TIPO_REQUISICAO) values (1, 2, 11, 3, 11, 3, 1, 70, 1, 'C', 1)",  // cancelled
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, NRO_OS, SERVICO, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
      "SITUACAO, TIPO_REQUISICAO) values (1, 2, 12, 1, 12, 1, 1, 30, 2, 'N', 1)",
  });
  // The dealership is given as a number here and the other two as columns, which need a query
  // whose vehicle table is named VV.
  const QString expr = f->DesconsideraServicos("VV.EMPRESA", "2", "VV.CHASSI");
  auto valor = [&] {
    return Le(QStringLiteral("select ") + expr + QStringLiteral(" from VEI_VEICULO VV where VV.VEICULO = 2")).toDouble();
  };
  // Order 11 leaves one service, since the external 50 and the cancelled 70 don't count. Its raw
  // product would be 100.004 * 1.5 = 150.006; the amount expected is in whole cents, 150.00.
  EXPECT_DOUBLE_EQ(valor(), 150.0);  // by closing date: order 11 only
  Executa(QStringLiteral("update VEI_PARAMETRO set DTA_INVENTARIO_VEICULO = 'E'"));
  // The same piece of SQL now gives 30 * 2, so the parameter is read when the query runs and not
  // when the text is built.
  EXPECT_DOUBLE_EQ(valor(), 60.0);  // by emission: order 12 only
}

TEST(RegrasFuncoesCores, DiasDeEstoque) {
  // The days come in pairs around each limit: 15 and 16, 30 and 31, 60 and 61, 90 and 91. The
  // lower one still has the colour of its band, so the limits are inclusive.
  const std::pair<double, QColor> casos[] = {
      {0, QColor(0, 0, 0)},         {15, QColor(0, 0, 0)},        {16, QColor(0x80, 0x80, 0x80)},
      {30, QColor(0x80, 0x80, 0x80)}, {31, QColor(0, 0x80, 0x80)}, {60, QColor(0, 0x80, 0x80)},
      {61, QColor(0, 0, 0xFF)},      {90, QColor(0, 0, 0xFF)},      {91, QColor(0xFF, 0, 0)},
  };
  for (const auto &[dias, cor] : casos) EXPECT_EQ(TdmFuncoesGerais::CorDiasEstoque(dias), cor) << dias;

  // The delegate colours every cell of a row by the row's stock-days column.
  QStandardItemModel modelo(2, 2);
  // The days are in column 1, the column given to the delegate; column 0 stays empty.
  modelo.setData(modelo.index(0, 1), 15);
  modelo.setData(modelo.index(1, 1), 91);
  TDelegateDiasEstoque delegado(1);
  // The method is protected in the delegate; the using declaration makes it callable from the
  // test.
  struct Aberto : TDelegateDiasEstoque {
    using TDelegateDiasEstoque::initStyleOption;
  };
  for (int linha : {0, 1}) {
    QStyleOptionViewItem opcao;
    // Asks for the cell in column 0, which has no number of its own, so the colour can come only
    // from the days in the same row.
    static_cast<Aberto &>(delegado).initStyleOption(&opcao, modelo.index(linha, 0));
    EXPECT_EQ(opcao.palette.color(QPalette::Text), linha ? QColor(0xFF, 0, 0) : QColor(0, 0, 0)) << linha;
  }
}

// --- apportionment -----------------------------------------------------------------------------

class Rateio : public RegrasFuncoes {
 protected:
  // Builds the invoice lines in memory. Both QUANTIDADE and QTDE exist because the last argument
  // of the apportionment chooses between them.
  void SetUp() override {
    RegrasFuncoes::SetUp();
    for (const char *c : {"QUANTIDADE", "QTDE", "VAL_UNITARIO", "VAL_DESCONTO", "VAL_TOTAL_NOTA_ITEM", "VAL_FRETE",
                          "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"})
      itens.FieldDefs().Add(QString::fromLatin1(c), data::FieldType::Float);
    itens.CreateDataSet();
  }
  // The values go in by position, so they must follow the order in which SetUp declares the
  // fields. The total is quantity times price, without the discount, and the four apportioned
  // columns start out null.
  void Linha(double Qtd, double Unitario, double Desconto = 0) {
    itens.AppendRecord({Qtd, Qtd, Unitario, Desconto, Qtd * Unitario});
  }
  // Joins a column to two decimals in the dataset's current order. It leaves the cursor past the
  // last row, so a test that edits afterwards has to move it first.
  QString Coluna(const char *Campo) {
    QStringList v;
    for (itens.First(); !itens.Eof(); itens.Next())
      v << QString::number(itens.FieldByName(QString::fromLatin1(Campo)).AsFloat(), 'f', 2);
    return v.join(u' ');
  }
  data::ClientDataSet itens;
};

TEST_F(Rateio, CentavosQueSobramFicamNaPrimeiraLinhaComValor) {
  Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE, VAL_SEGURO, "
                         "VAL_EMBALAGEM, VAL_ENCARGOS_FINANCEIROS) values (1, 2, 30, 'P', 10, 0.02, 5, 0)"));
  Linha(1, 0);  // a line of value 0 gets nothing and never a remainder
  Linha(1, 100);
  // Worth 2 * 60 - 20 = 100, like its neighbours: the discount is for the whole line, not per
  // unit. That makes the three lines with value share equally in 300.
  Linha(2, 60, 20);
  Linha(4, 25);
  f->RateioDadosAdicionais(&itens, 30, "P", "1", "2", 300, "Q");
  EXPECT_TRUE(roteiro.Shown().empty());
  // Each share of 10 is 3.33, which adds up to 9.99; the missing cent goes to the first line that
  // has a value.
  EXPECT_EQ(Coluna("VAL_FRETE"), "0.00 3.34 3.33 3.33");
  // Shares that round up add to more than the total: the first line gives the cent back.
  EXPECT_EQ(Coluna("VAL_SEGURO"), "0.00 0.00 0.01 0.01");
  // Each share of 5 rounds to 1.67, which adds up to 5.01, so that same line gives a cent back and
  // ends at 1.66.
  EXPECT_EQ(Coluna("VAL_EMBALAGEM"), "0.00 1.66 1.67 1.67");
  EXPECT_EQ(Coluna("VAL_ENCARGOS_FINANCEIROS"), "0.00 0.00 0.00 0.00");
}

// The lines add up to the value typed, to the cent, even when no line's share reaches a cent or
// when the cents to give back are more than the first line holds; no line goes below zero.
TEST_F(Rateio, CentavosNemSomemNemDeixamLinhaNegativa) {
  struct Caso {
    const char *frete;
    std::vector<double> linhas;
    const char *esperado;
  };
  // In the third case 0.04 over seven lines gives 0.01 each, 0.03 too much; the first line holds
  // one cent, so the first three give one each. In the last, the total is 290: the shares round to
  // -0.34 and three times 3.45, which is 10.01, and the first line goes to -0.35. The case of
  // 45.90 divides evenly, and no cent may move because of binary fractions.
  const Caso casos[] = {
      {"0.01", {100, 100, 100}, "0.01 0.00 0.00"},
      {"0.02", {0, 100, 100, 100, 100, 100, 100, 100}, "0.00 0.02 0.00 0.00 0.00 0.00 0.00 0.00"},
      {"0.04", {100, 100, 100, 100, 100, 100, 100}, "0.00 0.00 0.00 0.01 0.01 0.01 0.01"},
      {"45.90", {100, 100, 100}, "15.30 15.30 15.30"},
      {"0.05", {100, 100, 100}, "0.01 0.02 0.02"},
      // A line whose discount passes its value carries a negative share: the cent given back
      // makes it more negative, never zero at the cost of the next line's share.
      {"10.00", {-10, 100, 100, 100}, "-0.35 3.45 3.45 3.45"},
  };
  int contato = 40;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.frete);
    // A contact of its own for each case, because the rows of additional values inserted by the
    // earlier cases stay in the table.
    ++contato;
    Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE) values (1, 2, "
                           "%1, 'P', %2)")
                .arg(contato)
                .arg(QString::fromLatin1(c.frete)));
    itens.EmptyDataSet();
    double total = 0;
    for (double v : c.linhas) {
      // A negative value is built as a line of price 0 with a discount, so -10 becomes 0 - 10.
      v < 0 ? Linha(1, 0, -v) : Linha(1, v);
      // The negative line lowers the total too, which keeps the total equal to the sum of the
      // lines.
      total += v;
    }
    f->RateioDadosAdicionais(&itens, contato, "P", "1", "2", total, "Q");
    EXPECT_TRUE(roteiro.Shown().empty());
    EXPECT_EQ(Coluna("VAL_FRETE"), QString::fromLatin1(c.esperado));
  }
}

TEST_F(Rateio, ParteDosItensETotaisDaLinhaEQtde) {
  Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE) values (1, 2, "
                         "31, 'PL', 50)"));
  Linha(3, 100);
  Linha(1, 100);
  // The lines are worth 300 and 100 of a note of 1000, so they carry 400/1000 of the freight of
  // 50, which is 20. The other 30 belongs to lines that are not here and must not be added as a
  // remainder.
  f->RateioDadosAdicionais(&itens, 31, "PL", "1", "2", 1000, "QL");  // these lines are 400 of 1000
  EXPECT_EQ(Coluna("VAL_FRETE"), "15.00 5.00");

  // Origins with "L" take the line's total; others the quantity, QTDE unless the text starts
  // with "Q".
  itens.First();
  itens.Edit();
  // Just the total changes, while quantity and price still give 300. Equal shares below therefore
  // prove that the total was used.
  itens.FieldByName(QStringLiteral("VAL_TOTAL_NOTA_ITEM")).SetAsFloat(100);
  itens.Post();
  f->RateioDadosAdicionais(&itens, 31, "PL", "1", "2", 200, "X");
  EXPECT_EQ(Coluna("VAL_FRETE"), "25.00 25.00");
  // Needed after Coluna, which left the cursor past the end. Setting QTDE to 3 makes it differ
  // from QUANTIDADE, which stays 1 on this line.
  itens.Last();
  itens.Edit();
  itens.FieldByName(QStringLiteral("QTDE")).SetAsFloat(3);
  itens.Post();
  Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE) values (1, 2, "
                         "31, 'P', 60)"));
  f->RateioDadosAdicionais(&itens, 31, "P", "1", "2", 600, "X");
  // By QTDE both lines are worth 3 * 100, so each takes half of the 60, although the first one's
  // total still says 100.
  EXPECT_EQ(Coluna("VAL_FRETE"), "30.00 30.00");
  // By QUANTIDADE the lines are worth 300 and 100, less than the 600 given. Unlike the "PL" call
  // above, the whole 60 is placed on these lines.
  f->RateioDadosAdicionais(&itens, 31, "P", "1", "2", 600, "Q");
  EXPECT_EQ(Coluna("VAL_FRETE"), "50.00 10.00");  // 30 and 10, the remainder of 20 on the first

  // Without a row of additional values every line gets 0.
  f->RateioDadosAdicionais(&itens, 32, "P", "1", "2", 400, "Q");
  // The 50.00 and 10.00 from the call before are overwritten, so an old apportionment does not
  // survive the removal of its values.
  EXPECT_EQ(Coluna("VAL_FRETE"), "0.00 0.00");
  EXPECT_TRUE(roteiro.Shown().empty());
}

// The screen's grid may be sorted by an apportioned column, so every post moves its line: each
// line still gets its share once, and the remainder stays where it belongs.
TEST_F(Rateio, LinhasOrdenadasPorUmaColunaDoRateio) {
  // The freight of 30 divides evenly by three and the insurance of 10 does not, so the test covers
  // both the plain shares and the remainder.
  Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE, VAL_SEGURO) "
                         "values (1, 2, 30, 'P', 30, 10)"));
  Linha(1, 100);
  Linha(1, 100);
  Linha(1, 100);
  // With this index a posted freight changes the line's place. A loop that just moved to the next
  // record could then visit a line twice and miss another.
  itens.SetIndexFieldNames(QStringLiteral("VAL_FRETE"));
  f->RateioDadosAdicionais(&itens, 30, "P", "1", "2", 300, "Q");
  EXPECT_TRUE(roteiro.Shown().empty());
  EXPECT_EQ(Coluna("VAL_FRETE"), "10.00 10.00 10.00");
  // Three shares of 3.33 make 9.99, and the cent left over is on the first line alone.
  EXPECT_EQ(Coluna("VAL_SEGURO"), "3.34 3.33 3.33");
}

TEST_F(Rateio, FalhaMostraOErroENaoEscreveNada) {
  Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE) values (1, 2, "
                         "30, 'P', 10)"));
  Linha(1, 100);
  // The company text is no number. The failure comes as an error dialog and not as an exception,
  // so the caller learns of it from the screen.
  f->RateioDadosAdicionais(&itens, 30, "P", "1 or 1=1", "2", 100, "Q");
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Erro ao realizar o rateio dos dados adicionais - ")));
  // The column was never filled, and a null reads as 0.00 here; a freight written before the
  // failure would show as 10.00.
  EXPECT_EQ(Coluna("VAL_FRETE"), "0.00");

  // A company or dealership with a fraction names no row: refused, with the value, never read as 0.
  // A whole number written with a zero fraction or a leading zero is the number.
  const struct {
    const char *empresa, *revenda, *erro;
  } codigos[] = {{"1.5", "2", "Código de empresa inválido: [1.5]"},
                 {"1", "2.5", "Código de revenda inválido: [2.5]"},
                 {"1", "0.5", "Código de revenda inválido: [0.5]"},
                 {"1.0", "02", nullptr}};
  // The valid pair comes last because it fills the freight, while the refused ones before it check
  // that the column is still untouched.
  for (const auto &c : codigos) {
    SCOPED_TRACE(std::string(c.empresa) + "/" + c.revenda);
    // Cleared on each pass, so that the count of one dialog belongs to the case being tested.
    roteiro.Clear();
    f->RateioDadosAdicionais(&itens, 30, "P", QString::fromLatin1(c.empresa), QString::fromLatin1(c.revenda), 100, "Q");
    if (c.erro) {
      ASSERT_EQ(roteiro.Shown().size(), 1);
      EXPECT_EQ(roteiro.Last().text,
                QStringLiteral("Erro ao realizar o rateio dos dados adicionais - ") + QString::fromUtf8(c.erro));
      EXPECT_EQ(Coluna("VAL_FRETE"), "0.00");
    } else {
      EXPECT_TRUE(roteiro.Shown().empty());
      // "1.0" and "02" found the row of company 1, dealership 2, and the single line takes the
      // whole 10.
      EXPECT_EQ(Coluna("VAL_FRETE"), "10.00");
    }
  }
  roteiro.Clear();

  data::ClientDataSet semCampos;  // no QTDE field
  semCampos.FieldDefs().Add(QStringLiteral("VAL_UNITARIO"), data::FieldType::Float);
  semCampos.CreateDataSet();
  semCampos.AppendRecord({1.0});
  f->RateioDadosAdicionais(&semCampos, 30, "P", "1", "2", 100, "X");
  EXPECT_EQ(roteiro.Shown().size(), 1);
  // The failure must not leave a record half edited: the dataset is back in browse state.
  EXPECT_EQ(semCampos.State(), data::DataSetState::Browse);
  // A missing dataset is reported like the other errors. The count reaches 2 because the dialog of
  // the call before was not cleared.
  f->RateioDadosAdicionais(nullptr, 30, "P", "1", "2", 100, "X");
  EXPECT_EQ(roteiro.Shown().size(), 2);
}

}  // namespace
