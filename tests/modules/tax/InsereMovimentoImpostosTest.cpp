// The movement taxes of an invoice on a real database, with the tax web API on a loopback server
// whose answers follow the request: rows written per item and origin, the header totals, the
// foreign customer's two requests, taxes copied from a referenced invoice, the stops with their
// messages, the back-office update and the rollback of a failed write.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/conexao/udmConexao.h"
#include "tests/modules/tax/APIImpostosFixture.h"

namespace {

using Json = nlohmann::json;

// Fixture that seeds one company's master data, then lets each test build an invoice with Nota and
// Peca, run the tax insertion through Insere, and compare what was sent (Pedidos) with what was
// stored (Impostos, Linha, Contagem). The API side is steered by two members, responde and status,
// which a test may change between calls. Expected rows are compared as text joined by "|", so
// column order in the query and in the literal must match.
class MovimentoImpostosNota : public APIImpostos {
 protected:
  // The base SetUp runs first because the statements below need the database it prepares.
  void SetUp() override {
    APIImpostos::SetUp();
    // The handler captures this and reads status and responde when a request arrives, so a test
    // can replace either one after SetUp. The request body is parsed only for status 200; with
    // another status the fixed error body is returned and responde is not called.
    Tributacao = [this](const ServidorHTTPLocal::Pedido &p) {
      ServidorHTTPLocal::Resposta r;
      r.status = status;
      r.corpo = status == 200 ? responde(Json::parse(p.corpo)).dump() : R"({"MensagemDeErro":"Sem regra"})";
      return r;
    };
    // The three customers differ in what the address lookup finds: 500 has a postal code that
    // leads to a city in FAT_CEP, 501 is in state EX with no postal code, and 502 is in SP with
    // none. S01 is an outgoing type and E05 an incoming one with subtype D. Both operation codes
    // map to themselves as book codes, and 5910 is the one expected to mark a donation.
    ExecutaVarios({
        "insert into GER_REVENDA (EMPRESA, REVENDA, LUCRO_PRESUMIDO) values (1, 2, 'S')",
        "insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, VALOR) values ('REFORMA_HOM_OBRIGATORIO', 'B', '01/01/2026')",
        "insert into FAT_CEP (CEP, COD_MUNICIPIO, UF) values ('01000000', '3550308', 'SP')",
        "insert into FAT_CLIENTE (CLIENTE, CATEGORIA, ENDERECO_MALA, UF_COBRANCA, CEP_COBRANCA, FISJUR, INDICADOR_IE) "
        "values (500, 4, 2, 'SP', '01000000', 'F', '9')",
        "insert into FAT_CLIENTE (CLIENTE, CATEGORIA, ENDERECO_MALA, UF_COBRANCA) values (501, 1, 2, 'EX')",
        "insert into FAT_CLIENTE (CLIENTE, CATEGORIA, ENDERECO_MALA, UF_COBRANCA) values (502, 1, 2, 'SP')",
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S01', 'S', 'N')",
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E05', 'E', 'D')",
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) "
        "values (1, 2, 5102, 5102)",
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) "
        "values (1, 2, 5910, 5910)",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL) "
        "values (1, 44, 'P-44', '84212300')",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL) "
        "values (1, 45, 'P-45', '84212300')",
    });
  }

  // A non-empty extras adds three columns, so it must start with a comma and hold exactly three
  // SQL values in this order: own access key, referenced access key, MODALIDADE. For example ",
  // null, 'K1', null" makes an invoice that refers to the one whose own key is K1. The text goes
  // into the statement as it is, so strings need their own quotes.
  void Nota(int numero, const char *tipo, int cliente, const char *extras = "") {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS%1) values (1, 2, %2, '1', '%3', 1, %4, 'F'%5)")
                .arg(QString::fromLatin1(*extras ? ", NFE_CHAVE_ACESSO, NFE_REFERENCIAL_CHAVE_ACESSO, MODALIDADE" : ""))
                .arg(numero)
                .arg(QLatin1String(tipo))
                .arg(cliente)
                .arg(QString::fromLatin1(extras)));
  }
  // A part line: value, ICMS, quantity, operation code, and the imported goods' II and IPI.
  void Peca(int numero, const char *tipo, int ordem, int item, double qtd, double valor, double icms, int cfo = 5102,
            double ii = 0, double ipi = 0) {
    // QString reads %10 as marker ten, not as %1 followed by a zero, and chained arg calls fill
    // the lowest marker left, so the order of the calls must follow the marker numbers. INDTOT is
    // fixed at 1 for every part line.
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL, VAL_ICMS, "
                           "CODFISCAL_OPERACAO, INDTOT, VAL_II, VAL_IPI) values (1, 2, %1, '1', '%2', 1, %3, %4, %5, "
                           "%6, %7, %8, 1, %9, %10)")
                .arg(numero)
                .arg(QLatin1String(tipo))
                .arg(ordem)
                .arg(item)
                .arg(qtd)
                .arg(valor)
                .arg(icms)
                .arg(cfo)
                .arg(ii)
                .arg(ipi));
  }

  // What one call hands back: its return value in ok, and the four output arguments. The tests
  // need ok and emitiu apart, since a call can succeed with emitiu true or false.
  struct Resultado {
    bool ok = false, emitiu = false;
    QString mensagem, sql, excecao;
  };
  // The defaults describe a sale of parts. Item type and origin are separate arguments because
  // they do not always agree: a free-description line goes in as type "L" with origin "D", and a
  // counter part as "P" with origin "B".
  Resultado Insere(int numero, const char *tipo = "S01", const char *tipoItem = "P", const char *origem = "P",
                   bool nfeServicos = false, bool formularioNFe = false) {
    Resultado r;
    r.ok = f->InsereMovimentoImpostos(numero, QStringLiteral("1"), QString::fromLatin1(tipo),
                                      QString::fromLatin1(tipoItem), QString::fromLatin1(origem), 10, 1, 0, nfeServicos,
                                      formularioNFe, r.mensagem, r.emitiu, r.sql, r.excecao, 0, 0, 0, 0);
    // Linha reads through a second connection and sees committed rows only, so a transaction still
    // open after the call is committed here. This happens after a failed call too: rows that were
    // left pending instead of rolled back would become visible and break the zero counts.
    if (udmConexao::Conexao().EmTransacao()) udmConexao::Conexao().ComitaTransacao();
    return r;
  }
  // Every column of the first row, "|"-joined, nulls as "null" (committed data only).
  QString Linha(const QString &sql) {
    // A new connection is opened for each read, so the check does not depend on the state of the
    // connection that did the writing. With no row found the result is an empty string, which
    // differs from "null", the text for a row whose column is null.
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(sql);
    st->Execute();
    QStringList v;
    if (st->Fetch())
      for (int i = 0; i < int(st->Columns().size()); ++i)
        v << (st->IsNull(i) ? QStringLiteral("null") : st->GetValue(i).toString().trimmed());
    st->CloseCursor();
    return v.join(u'|');
  }
  // Returns the first row only, the one with the lowest order. The sort key covers part and
  // free-description lines; rows of services and vehicles have neither column filled, so tests on
  // those query through Linha with a filter that leaves one row.
  QString Impostos(int numero, const char *colunas) {
    return Linha(QStringLiteral("select %1 from FAT_MOVIMENTO_IMPOSTOS where NUMERO_NOTA_FISCAL = %2 order by "
                                "coalesce(ORDEM_ITEM, ORDEM_DESC_LIVRE)")
                     .arg(QLatin1String(colunas))
                     .arg(numero));
  }
  // The count comes back as text, so it is compared with "0" or "1" rather than with a number.
  QString Contagem(int numero) {
    return Lista(QStringLiteral("select count(*) from FAT_MOVIMENTO_IMPOSTOS where NUMERO_NOTA_FISCAL = %1").arg(numero));
  }
  // Keeps only the calls to the taxation path, so other traffic on the loopback server does not
  // disturb the counts. The list covers the whole test and is not cleared between calls to Insere:
  // two calls with one line each give two entries.
  std::vector<Json> Pedidos() {
    std::vector<Json> r;
    for (const auto &p : api.pedidos())
      if (p.caminho == "/api/fiscal/tributacao") r.push_back(Json::parse(p.corpo));
    return r;
  }

  // The API's answer to one request (its body parsed): by default a plain CBS/IBS on the base.
  std::function<Json(const Json &)> responde = [](const Json &p) {
    // CBS is 0.9% of the base sent, so a base of 100 answers 0.90. No IBS fields are given, and
    // the two EhNull flags say that the IS and regular groups are absent, which leaves their
    // columns null.
    const double b = p["BaseCalculo"].get<double>();
    return Json{{"CstCbsIbs", 0},       {"CodClassifIbsCbs", 1}, {"BaseCbsIbs", b},
                {"AliquotaCbs", 0.9},   {"ValorCbs", b * 0.009}, {"EhNullGrupoIs", true},
                {"EhNullGrupoRegular", true}, {"VItemRefTrib", b}};
  };
  // HTTP status of the next answers; a test that sets it to an error must put it back before it
  // expects another good answer.
  int status = 200;
};

// Two part lines go through one call, which shows the row written per item, the treatment of
// absent fields, the rounding of rates and the sums in the header.
TEST_F(MovimentoImpostosNota, LinhaPorItemComFormatosNulosECapa) {
  Nota(100, "S01", 500);
  Peca(100, "S01", 1, 44, 2, 100, 18);
  Peca(100, "S01", 2, 45, 1, 50, 0, 5910);  // a donation by its book code, though INDTOT is 1
  // The amounts are constants while the base follows the request, so header totals are easy to
  // trace: bases differ per item and every other amount is simply doubled. The quote in
  // IdReferenciaCst checks that text from the API is escaped before it enters the SQL.
  responde = [](const Json &p) {
    const double b = p["BaseCalculo"].get<double>();
    return Json{{"CstCbsIbs", 0},
                {"CodClassifIbsCbs", 1},
                {"BaseCbsIbs", b},
                {"AliquotaIbsMunicipal", 0.1234},
                {"ValorIbsMunicipal", 0.1},
                {"AliquotaIbsEstadual", 0.1},
                {"ValorIbsEstadual", 0.08},
                {"AliquotaCbs", 0.9},
                {"ValorCbs", 0.74},
                {"AliquotaEfetivaCbs", 0.87654},
                {"EhNullGrupoIs", true},
                {"EhNullGrupoRegular", true},
                {"VItemRefTrib", 100},
                {"IdCstIbsCbs", 3},
                {"IdReferenciaCst", "R'1"},
                {"TipoEnteGov", 2},
                {"TipoOperGov", 1},
                {"ServidorPublico", 0}};
  };
  const Resultado r = Insere(100);
  ASSERT_TRUE(r.ok) << r.mensagem.toStdString() << r.excecao.toStdString();
  EXPECT_FALSE(r.emitiu);
  EXPECT_TRUE(r.sql.startsWith(QStringLiteral("INSERT INTO FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA,")));

  const auto pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  // The base sent is the item value less its ICMS: 100 - 18 = 82.
  EXPECT_DOUBLE_EQ(pedidos[0]["BaseCalculo"].get<double>(), 82);
  EXPECT_EQ(pedidos[0]["CodigoCliente"], 500);
  EXPECT_EQ(pedidos[0]["UFCliente"], "SP");
  // The city code is not on the customer record; it is found in FAT_CEP through the customer's
  // postal code.
  EXPECT_EQ(pedidos[0]["CodMunicipioCliente"], "3550308");
  EXPECT_EQ(pedidos[0]["VeiculoServico"], "44");
  EXPECT_EQ(pedidos[0]["NCM"], "84212300");
  EXPECT_EQ(pedidos[1]["OrdemItem"], 2);

  // Of the four order columns only the one of the line's own kind is filled. Rates are rounded to
  // their column's scale, 0.1234 to 0.123 and 0.87654 to 0.8765, and VAL_IBS is the sum of the
  // city and state parts, 0.1 + 0.08 = 0.18. Fields the answer lacks become null, as
  // PALIQEFET_IBS_UF does, but VAL_CBSESTCRED becomes 0. S and N come from the transaction type
  // S01.
  EXPECT_EQ(Impostos(100, "ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, ORDEM_SERVICO, ORDEM_DESC_LIVRE, ORDEM_VEICULO, "
                          "ENTRADA_SAIDA, SUBTIPO_TRANSACAO, CST_CBSIBS, CST_IS, COD_CLASSIF_IS, ALIQ_IBS_MUNICIPAL, "
                          "cast(PALIQEFET_CBS as varchar(20)), PALIQEFET_IBS_UF, BASE_IS, VAL_IBS, ID_CST_IBSCBS, ID_CST_IS, "
                          "ID_REFERENCIA_CST, CST_REG, COD_CLASSIF_PRESUMIDO, VAL_CBSESTCRED, NF_ENTRADA_ESTORNO, "
                          "IND_DOACAO"),
            QStringLiteral("P|1|null|null|null|S|N|0|null|null|0.123|0.8765|null|null|0.18|3|null|R'1|null|null|0|"
                           "null|0"));
  // The flag is decided per line: operation code 5102 gives 0 and 5910 gives 1 on the same
  // invoice.
  EXPECT_EQ(Lista(QStringLiteral("select IND_DOACAO from FAT_MOVIMENTO_IMPOSTOS where NUMERO_NOTA_FISCAL = 100 "
                                 "order by ORDEM_ITEM")),
            QStringLiteral("0 1"));
  // Amounts are summed over the items: bases 82 + 50 = 132, CBS 0.74 twice = 1.48, reference value
  // 100 twice = 200. The government codes are not summed; they keep the value that both answers
  // carry.
  EXPECT_EQ(Linha(QStringLiteral("select BASE_CBSIBS, VAL_CBS, VAL_VNFTOT_REF_TRIB, TIPO_ENTIDADE_GOVERNO, "
                                 "TIPO_OPERACAO_GOVERNO, SERVIDOR_PUBLICO, IND_BEM_MOVEL_USADO from FAT_MOVIMENTO_CAPA "
                                 "where NUMERO_NOTA_FISCAL = 100")),
            QStringLiteral("132|1.48|200|2|1|0|null"));
}

// Two ways of having nothing to do both return true without asking the API, and emitiu tells them
// apart: true when the reform parameter is missing, false when the invoice merely has no lines.
TEST_F(MovimentoImpostosNota, ReformaForaDeVigorOuNotaSemItensNaoEscreve) {
  Nota(100, "S01", 500);
  Peca(100, "S01", 1, 44, 2, 100, 18);
  Executa(QStringLiteral("delete from GER_PARAM_CORINGA"));
  Resultado r = Insere(100);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.emitiu);
  EXPECT_EQ(Contagem(100), QStringLiteral("0"));

  // The parameter is put back so that the second half depends on the missing lines alone.
  Executa(QStringLiteral(
      "insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, VALOR) values ('REFORMA_HOM_OBRIGATORIO', 'B', '01/01/2026')"));
  Nota(101, "S01", 500);
  r = Insere(101);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.emitiu);
  // With no items the header columns stay null; no zero total is written.
  EXPECT_EQ(Linha(QStringLiteral("select BASE_CBSIBS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 101")),
            QStringLiteral("null"));
  EXPECT_TRUE(Pedidos().empty());
}

// A single line for a customer abroad leads to two requests, because the base of the second
// depends on the IS answered by the first. The stored row mixes both answers.
TEST_F(MovimentoImpostosNota, EstrangeiroSemMunicipioGuardaPrimeiroISEBase) {
  Nota(100, "S01", 501);
  Peca(100, "S01", 1, 44, 1, 100, 18, 5102, 10, 5);
  // IS is a tenth of whatever base arrives, so the two answers differ and the stored values show
  // which one was used. EhNullGrupoIs is left out here, so the IS group is taken as present and
  // its CST 0 is stored as 0, not null.
  responde = [](const Json &p) {
    const double b = p["BaseCalculo"].get<double>();
    return Json{{"CstCbsIbs", 0}, {"BaseCbsIbs", b}, {"CstIs", 0}, {"BaseIs", b}, {"AliquotaIs", 10},
                {"ValorIs", b / 10}, {"EhNullGrupoRegular", true}};
  };
  const Resultado r = Insere(100);
  ASSERT_TRUE(r.ok) << r.mensagem.toStdString();
  const auto pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0]["UFCliente"], "EX");
  EXPECT_DOUBLE_EQ(pedidos[0]["BaseCalculo"].get<double>(), 82);
  // The second base adds the imported goods' II and the first IS, less their IPI.
  EXPECT_NEAR(pedidos[1]["BaseCalculo"].get<double>(), 100 + 10 + 8.2 - 18 - 5, 1e-9);
  // The CBS/IBS base comes from the second answer, 95.2, but the IS columns keep the first: 82 and
  // 8.2. The second answer's own IS would have been 95.2 and 9.52.
  EXPECT_EQ(Impostos(100, "BASE_CBSIBS, BASE_IS, VAL_IS, CST_IS"), QStringLiteral("95.2|82|8.2|0"));
}

// The stops run one after another on the same database, and invoice 101 is reused once it is shown
// to have no tax rows. Order matters: each step relies on the status and responde set before it.
TEST_F(MovimentoImpostosNota, ParadasComMensagem) {
  // No postal code: nothing asked, nothing written.
  Nota(100, "S01", 502);
  Peca(100, "S01", 1, 44, 1, 100, 18);
  Resultado r = Insere(100);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.mensagem, QStringLiteral("Cliente não possui CEP\r\nAtualize o cadastro do cliente e emita a nota novamente!"));
  EXPECT_TRUE(Pedidos().empty());

  // An answer the API refused: the request layer's dialog, false, nothing written.
  Nota(101, "S01", 500);
  Peca(101, "S01", 1, 44, 1, 100, 18);
  status = 400;
  r = Insere(101);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(roteiro.Shown().empty());
  EXPECT_EQ(Contagem(101), QStringLiteral("0"));
  // Back to good answers, so the next stop comes from the content of the answer and not from its
  // HTTP status.
  status = 200;

  // CST 400 only on service invoices: origin "S", or "D" on an electronic service form.
  responde = [](const Json &) { return Json{{"CstCbsIbs", 400}, {"EhNullGrupoIs", true}, {"EhNullGrupoRegular", true}}; };
  r = Insere(101);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.mensagem, QStringLiteral("O CST CBS/IBS = 400, só poderá ser utilizado em notas fiscais de Serviço!\r\n"
                                       "Reconfigure-o pelo Configurador da Reforma Tributária e emita a nota novamente!"));
  EXPECT_EQ(Contagem(101), QStringLiteral("0"));
  // Origin "D" reads free-description lines, so the invoice needs one before the service calls
  // below have anything to tax.
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE, VAL_TOTAL) "
                         "values (1, 2, 101, '1', 'S01', 1, 1, 'SV1', 1, 40)"));
  // This call and the next differ only in the last flag. The electronic service flag alone does
  // not allow CST 400; the form must be one too.
  EXPECT_FALSE(Insere(101, "S01", "L", "D", true, false).ok);
  EXPECT_TRUE(Insere(101, "S01", "L", "D", true, true).ok);
  // The accepted line is stored under its own order column, with ORDEM_ITEM null, although the
  // invoice also has a part line.
  EXPECT_EQ(Impostos(101, "ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_DESC_LIVRE, ORDEM_ITEM, CST_CBSIBS"),
            QStringLiteral("D|1|null|400"));
}

// When taxes exceed the value, the base falls back to a figure that depends on the kind of line.
// The part gives 10 - 18 = -8 and is sent as its value, 10. The free line gives 10 - 12 - 3 = -5
// and is sent as the sum of its taxes, 12 + 3 = 15.
TEST_F(MovimentoImpostosNota, BaseNegativaPorTipoDeItem) {
  Nota(100, "S01", 500);
  Peca(100, "S01", 1, 44, 1, 10, 18);  // a part: the item value
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE, VAL_TOTAL, VAL_ICMS, VAL_ISSQN) "
                         "values (1, 2, 100, '1', 'S01', 1, 1, 'SV1', 1, 10, 12, 3)"));  // a free line: its taxes
  // Each call taxes only the lines of its own origin, so the invoice takes two calls and each adds
  // one request.
  ASSERT_TRUE(Insere(100).ok);
  ASSERT_TRUE(Insere(100, "S01", "L", "D").ok);
  const auto pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_DOUBLE_EQ(pedidos[0]["BaseCalculo"].get<double>(), 10);
  EXPECT_DOUBLE_EQ(pedidos[1]["BaseCalculo"].get<double>(), 15);
}

// One unit returned of three: every amount of the referenced line comes in a third (IS, regular,
// government, presumed credit and the reference value as well as CBS and IBS), the rates whole.
TEST_F(MovimentoImpostosNota, DevolucaoCopiaAProporcaoDaNotaReferenciada) {
  // The header carries the access key K1, which invoice 201 names as its reference; that pair of
  // keys is the only link between the two.
  Nota(200, "S01", 500, ", 'K1', null, null");
  Peca(200, "S01", 1, 44, 3, 500, 0);
  // The row is inserted directly, not through Insere, so every group has known amounts, including
  // ones the default answer never fills. The amounts are chosen to test rounding: 500, 5 and 10 do
  // not divide evenly by three, while 45 and 45.90 do.
  Executa(QStringLiteral(
      "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, CST_CBSIBS, COD_CLASSIF_CBSIBS, ALIQ_CBS, "
      "BASE_CBSIBS, VAL_IBS_MUNICIPAL, VAL_IBS_ESTADUAL, VAL_CBS, VAL_IBS_ISENTO, VAL_CBS_ISENTO, VDIFCBS, VDIFIBSUF, "
      "VDIFIBSMUN, CST_IS, BASE_IS, ALIQ_IS, VAL_IS, VAL_VITEM_REF_TRIB, CST_REG, ALIQCBS_REG, VAL_TRIBCBS_REG, "
      "ALIQCBS_GOV, VAL_TRIBCBS_GOV, BASE_CRED_PRESUMIDO, PERC_CRED_PRES_CBS, VALOR_CRED_PRES_CBS) values (9000, 1, "
      "2, 200, '1', 'S01', 1, 'P', 1, '0', '1', 0.9, 500, 5, 10, 45, 1, 2, 3, 4, 6, '0', 500, 10, 45.90, 500, '0', "
      "0.9, 45.90, 0.5, 45.90, 45.90, 2, 45.90)"));
  Nota(201, "E05", 500, ", null, 'K1', null");
  Peca(201, "E05", 1, 44, 1, 166.67, 0);
  const Resultado r = Insere(201, "E05");
  ASSERT_TRUE(r.ok) << r.mensagem.toStdString() << r.excecao.toStdString();
  // A return takes its taxes from the referenced row, so the API is not asked.
  EXPECT_TRUE(Pedidos().empty());
  // Each amount is divided by three and rounded to cents: 500 gives 166.67, 5 gives 1.67, 2 gives
  // 0.67. ALIQ_CBS stays 0.9. The entry flag and subtype come from the return's own type, E05, and
  // are not copied from the sale.
  EXPECT_EQ(Impostos(201, "BASE_CBSIBS, VAL_IBS_MUNICIPAL, VAL_IBS_ESTADUAL, VAL_CBS, VAL_IBS_ISENTO, VAL_CBS_ISENTO, "
                          "VDIFCBS, VDIFIBSUF, VDIFIBSMUN, ALIQ_CBS, ENTRADA_SAIDA, SUBTIPO_TRANSACAO"),
            QStringLiteral("166.67|1.67|3.33|15|0.33|0.67|1|1.33|2|0.9|E|D"));
  // 45.90 / 3 = 15.30 in each of the remaining groups, while the rates 10, 0.9 and 0.5 and the
  // credit percentage 2 are copied unscaled.
  EXPECT_EQ(Impostos(201, "BASE_IS, ALIQ_IS, VAL_IS, VAL_VITEM_REF_TRIB, ALIQCBS_REG, VAL_TRIBCBS_REG, ALIQCBS_GOV, "
                          "VAL_TRIBCBS_GOV, BASE_CRED_PRESUMIDO, PERC_CRED_PRES_CBS, VALOR_CRED_PRES_CBS"),
            QStringLiteral("166.67|10|15.3|166.67|0.9|15.3|0.5|15.3|15.3|2|15.3"));

  // A reference without the item's taxes stops with the item named.
  Nota(202, "E05", 500, ", null, 'K2', null");
  Peca(202, "E05", 1, 44, 2, 200, 0);
  const Resultado semLinha = Insere(202, "E05");
  EXPECT_FALSE(semLinha.ok);
  EXPECT_EQ(semLinha.mensagem, QStringLiteral("Nota fiscal referenciada sem impostos para o item [44]."));
  EXPECT_EQ(Contagem(202), QStringLiteral("0"));
}

// Lines of several kinds on the referenced invoice: each origin copies the tax row of the line of
// its own kind, scaled by its own quantity against that line's (a vehicle counts as one unit).
TEST_F(MovimentoImpostosNota, DevolucaoCopiaSoDaLinhaDoMesmoTipo) {
  // Describes a line on either invoice. The tax amounts are used only for lines of the referenced
  // invoice; the returned line passes zeros there, which are not written anywhere.
  struct LinhaNota {
    char tipo;  // 'P' part, 'S' service, 'D' free-description line, 'V' vehicle
    int ordem;
    const char *codigo;
    double qtd;
    double base, cbs, ibsUf;  // its tax row on the referenced invoice
  };
  // One scenario: the lines sold, the single line returned, the arguments for Insere and the row
  // expected.
  struct Caso {
    const char *nome;
    std::vector<LinhaNota> referenciada;
    LinhaNota devolvida;
    const char *tipoItem, *origem;
    const char *esperado;  // BASE_CBSIBS|VAL_CBS|VAL_IBS_ESTADUAL of the returned line
  };
  const LinhaNota veiculo{'V', 1, "900", 1, 1000, 90, 10};
  // The lines are laid out so that a match by order number, or by code without regard to kind,
  // picks a wrong row. In the third case the returned part has order 1, where the sale has item 45
  // with base 100, but the right row is item 44 at order 2: two of five units, 500 x 2 / 5 = 200.
  // The service case shares code 44 with a part and must give a quarter of 80, which is 20, not a
  // share of 500.
  const std::vector<Caso> casos{
      {"vehicle beside a free line of two units", {veiculo, {'D', 1, "SV1", 2, 40, 3.6, 0.4}},
       {'V', 1, "900", 1, 0, 0, 0}, "V", "V", "1000|90|10"},
      {"vehicle beside two free lines",
       {{'V', 3, "900", 1, 1000, 90, 10}, {'D', 1, "SV1", 2, 40, 3.6, 0.4}, {'D', 2, "SV2", 3, 60, 5.4, 0.6}},
       {'V', 1, "900", 1, 0, 0, 0}, "V", "V", "1000|90|10"},
      {"part on an invoice with a vehicle",
       {veiculo, {'P', 1, "45", 1, 100, 9, 1}, {'P', 2, "44", 5, 500, 45, 5}},
       {'P', 1, "44", 2, 0, 0, 0}, "P", "P", "200|18|2"},
      {"part sharing its order with a vehicle", {veiculo, {'P', 1, "44", 5, 500, 45, 5}},
       {'P', 1, "44", 2, 0, 0, 0}, "P", "P", "200|18|2"},
      {"counter part on an invoice with a vehicle",
       {veiculo, {'P', 1, "45", 1, 100, 9, 1}, {'P', 2, "44", 5, 500, 45, 5}},
       {'P', 1, "44", 2, 0, 0, 0}, "P", "B", "200|18|2"},
      {"service numbered as a part", {{'P', 2, "44", 5, 500, 45, 5}, {'S', 1, "44", 4, 80, 7.2, 0.8}},
       {'S', 1, "44", 1, 0, 0, 0}, "S", "S", "20|1.8|0.2"},
      {"part numbered as a service", {{'P', 1, "44", 5, 500, 45, 5}, {'S', 2, "44", 4, 80, 7.2, 0.8}},
       {'P', 1, "44", 2, 0, 0, 0}, "P", "P", "200|18|2"},
      {"free line on an invoice with a vehicle", {veiculo, {'D', 2, "SV1", 4, 80, 7.2, 0.8}},
       {'D', 1, "SV1", 2, 0, 0, 0}, "L", "D", "40|3.6|0.4"},
  };
  // The shared seeds hold parts only, so the vehicle that the cases refer to is registered here.
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, POSICAO_FISCAL) values (1, 900, '87032100')"));
  // Writes one line to the table of its kind; the default branch is the vehicle. The key columns
  // are the same in all these tables, so colunas and chave are built once and must keep the same
  // order.
  const auto linha = [this](int numero, const char *tipoNota, const LinhaNota &l) {
    const QString chave =
        QStringLiteral("1, 2, %1, '1', '%2', 1, %3").arg(numero).arg(QLatin1String(tipoNota)).arg(l.ordem);
    const QString colunas = QStringLiteral("EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
                                           "CONTADOR, ORDEM");
    switch (l.tipo) {
      case 'P':
        Peca(numero, tipoNota, l.ordem, QByteArray(l.codigo).toInt(), l.qtd, 100 * l.qtd, 0);
        break;
      case 'S':
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_SERVICO (%1, SERVICO, QUANTIDADE, VAL_NOTA_TOTAL) "
                               "values (%2, %3, %4, 100)")
                    .arg(colunas, chave, QLatin1String(l.codigo))
                    .arg(l.qtd));
        break;
      case 'D':
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (%1, CODIGO_ITEM, QUANTIDADE, VAL_TOTAL) "
                               "values (%2, '%3', %4, 100)")
                    .arg(colunas, chave, QLatin1String(l.codigo))
                    .arg(l.qtd));
        break;
      default:
        // The vehicle table is given no quantity, so qtd in the case data has no effect for this
        // kind.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (%1, VEICULO, VAL_TOTAL) values (%2, %3, 1000)")
                    .arg(colunas, chave, QLatin1String(l.codigo)));
    }
  };
  // All cases share one database, so ids and invoice numbers keep growing. Each sale and its
  // return use neighbouring numbers, 300 and 301, then 310 and 311, and the sale's number also
  // makes its access key unique.
  int id = 9000, numero = 300;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const QString chave = QStringLiteral("K%1").arg(numero);
    Nota(numero, "S01", 500, qPrintable(QStringLiteral(", '%1', null, null").arg(chave)));
    for (const LinhaNota &l : c.referenciada) {
      linha(numero, "S01", l);
      // A tax row is tied to its line by the order column of that kind, so the column name is
      // chosen here and the other three stay null.
      const char *ordem = l.tipo == 'P' ? "ORDEM_ITEM" : l.tipo == 'S' ? "ORDEM_SERVICO"
                          : l.tipo == 'D' ? "ORDEM_DESC_LIVRE" : "ORDEM_VEICULO";
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                             "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, %1, CST_CBSIBS, "
                             "BASE_CBSIBS, VAL_CBS, VAL_IBS_ESTADUAL) values (%2, 1, 2, %3, '1', 'S01', 1, '%4', %5, "
                             "'0', %6, %7, %8)")
                  .arg(QLatin1String(ordem))
                  .arg(id++)
                  .arg(numero)
                  .arg(QLatin1Char(l.tipo))
                  .arg(l.ordem)
                  .arg(l.base)
                  .arg(l.cbs)
                  .arg(l.ibsUf));
    }
    const int devolucao = numero + 1;
    Nota(devolucao, "E05", 500, qPrintable(QStringLiteral(", null, '%1', null").arg(chave)));
    linha(devolucao, "E05", c.devolvida);
    const Resultado r = Insere(devolucao, "E05", c.tipoItem, c.origem);
    // A non-fatal check, so one failing case does not keep the later ones from running; the trace
    // above names the case.
    EXPECT_TRUE(r.ok) << r.mensagem.toStdString() << r.excecao.toStdString();
    EXPECT_EQ(Linha(QStringLiteral("select BASE_CBSIBS, VAL_CBS, VAL_IBS_ESTADUAL from FAT_MOVIMENTO_IMPOSTOS where "
                                   "NUMERO_NOTA_FISCAL = %1")
                        .arg(devolucao)),
              QString::fromLatin1(c.esperado));
    // One returned line must give one row, even where several lines of the sale share its order or
    // code.
    EXPECT_EQ(Contagem(devolucao), QStringLiteral("1"));
    numero += 10;
  }
  EXPECT_TRUE(Pedidos().empty());
}

// The returned part stood on two lines of the referenced invoice at different prices (3 units
// over 137.70 and 2 over 80.00, another part between them): each returned line takes its share of
// both lines' taxes, so returning them all gives back exactly what was taxed.
TEST_F(MovimentoImpostosNota, DevolucaoDeItemEmDuasLinhasDaReferenciadaDevolveOTotal) {
  Nota(400, "S01", 500, ", 'K400', null, null");
  Peca(400, "S01", 1, 44, 3, 137.70, 0);
  Peca(400, "S01", 2, 45, 1, 100, 0);
  Peca(400, "S01", 3, 44, 2, 80, 0);
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, CST_CBSIBS, ALIQ_CBS, BASE_CBSIBS, VAL_CBS, "
      "VAL_IBS_ESTADUAL) values (9400, 1, 2, 400, '1', 'S01', 1, 'P', 1, '0', 0.9, 137.70, 1.24, 0.14)",
      "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, CST_CBSIBS, ALIQ_CBS, BASE_CBSIBS, VAL_CBS, "
      "VAL_IBS_ESTADUAL) values (9401, 1, 2, 400, '1', 'S01', 1, 'P', 2, '0', 0.9, 100, 0.90, 0.10)",
      "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, CST_CBSIBS, ALIQ_CBS, BASE_CBSIBS, VAL_CBS, "
      "VAL_IBS_ESTADUAL) values (9402, 1, 2, 400, '1', 'S01', 1, 'P', 3, '0', 0.9, 80, 0.72, 0.08)",
  });
  Nota(401, "E05", 500, ", null, 'K400', null");
  Peca(401, "E05", 1, 44, 3, 130.62, 0);
  Peca(401, "E05", 2, 44, 2, 87.08, 0);
  const Resultado r = Insere(401, "E05");
  ASSERT_TRUE(r.ok) << r.mensagem.toStdString() << r.excecao.toStdString();
  // Three and two fifths of 217.70, 1.96 and 0.22; the rate as it is.
  const auto linha = [this](int ordem) {
    return Linha(QStringLiteral("select BASE_CBSIBS, VAL_CBS, VAL_IBS_ESTADUAL, ALIQ_CBS from FAT_MOVIMENTO_IMPOSTOS "
                                "where NUMERO_NOTA_FISCAL = 401 and ORDEM_ITEM = %1")
                     .arg(ordem));
  };
  // Three fifths of the joint CBS is 1.96 x 3 / 5 = 1.176, stored as 1.18; of the IBS, 0.132,
  // stored as 0.13.
  EXPECT_EQ(linha(1), QStringLiteral("130.62|1.18|0.13|0.9"));
  // The second line completes the quantity sold: CBS 1.96 - 1.18 = 0.78 and IBS 0.22 - 0.13 =
  // 0.09, so no cent is lost between the two.
  EXPECT_EQ(linha(2), QStringLiteral("87.08|0.78|0.09|0.9"));
  EXPECT_EQ(Contagem(401), QStringLiteral("2"));
  EXPECT_EQ(Linha(QStringLiteral("select BASE_CBSIBS, VAL_CBS, VAL_IBS_ESTADUAL from FAT_MOVIMENTO_CAPA where "
                                 "NUMERO_NOTA_FISCAL = 401")),
            QStringLiteral("217.7|1.96|0.22"));
}

// A line of 3 units returned one by one: the return that completes the line takes what the
// earlier ones left (10.00 of base and 1.00 of CBS in thirds: 3.33, 3.33, 3.34 and 0.33, 0.33,
// 0.34), so the returns give back what was taxed. A cancelled return does not count, and a return
// beyond the line's quantity keeps its proportion.
TEST_F(MovimentoImpostosNota, UltimaDevolucaoParcialTomaORestoDaLinha) {
  Nota(500, "S01", 500, ", 'K500', null, null");
  Peca(500, "S01", 1, 44, 3, 10, 0);
  // Base and CBS leave a remainder when split in three, whereas the IBS of 45.90 gives 15.30 each
  // time and so must be the same in every return.
  Executa(QStringLiteral(
      "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, CST_CBSIBS, ALIQ_CBS, BASE_CBSIBS, VAL_CBS, "
      "VAL_IBS_ESTADUAL, VAL_VITEM_REF_TRIB) values (9500, 1, 2, 500, '1', 'S01', 1, 'P', 1, '0', 0.9, 10, 1, 45.90, "
      "10)"));
  // Issues a separate return invoice of one unit against K500 and gives back its tax row. The
  // calls below depend on their order, because each result takes account of the returns already
  // stored.
  const auto devolve = [this](int numero) {
    Nota(numero, "E05", 500, ", null, 'K500', null");
    Peca(numero, "E05", 1, 44, 1, 3.33, 0);
    const Resultado r = Insere(numero, "E05");
    EXPECT_TRUE(r.ok) << numero << r.mensagem.toStdString() << r.excecao.toStdString();
    return Impostos(numero, "BASE_CBSIBS, VAL_CBS, VAL_IBS_ESTADUAL, VAL_VITEM_REF_TRIB");
  };
  EXPECT_EQ(devolve(501), QStringLiteral("3.33|0.33|15.3|3.33"));
  EXPECT_EQ(devolve(502), QStringLiteral("3.33|0.33|15.3|3.33"));
  // Cancelling 502 frees its unit, so after this only 501 counts as returned.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C' where NUMERO_NOTA_FISCAL = 502"));
  // With 501 this makes two units of three, so the line is not complete yet and the plain third
  // applies. Had 502 still counted, this return would have taken the remainder.
  EXPECT_EQ(devolve(503), QStringLiteral("3.33|0.33|15.3|3.33"));
  // The third valid unit completes the line: 10 - 3.33 - 3.33 = 3.34 and 1 - 0.33 - 0.33 = 0.34.
  EXPECT_EQ(devolve(504), QStringLiteral("3.34|0.34|15.3|3.34"));
  EXPECT_EQ(Linha(QStringLiteral("select sum(BASE_CBSIBS), sum(VAL_CBS) from FAT_MOVIMENTO_IMPOSTOS where "
                                 "NUMERO_NOTA_FISCAL in (501, 503, 504)")),
            QStringLiteral("10|1"));
  // Nothing is left of the line by now, yet the fourth valid unit gets a third again, not a
  // remainder of zero.
  EXPECT_EQ(devolve(505), QStringLiteral("3.33|0.33|15.3|3.33"));
}

// The invoice has MODALIDADE 'F' and already owns a tax row, and the call updates that row instead
// of inserting a second one.
TEST_F(MovimentoImpostosNota, RetaguardaAtualizaGovernoComZeros) {
  Nota(100, "S01", 500, ", null, null, 'F'");
  Peca(100, "S01", 1, 44, 1, 100, 18);
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                         "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, BASE_CBSIBS) "
                         "values (9000, 1, 2, 100, '1', 'S01', 1, 'P', 1, 80)"));
  // The answer gives only part of the government group, and one of its rates is an explicit zero,
  // so the test covers both a missing and a zero value.
  responde = [](const Json &) {
    return Json{{"CstCbsIbs", 0}, {"AliquotaCbsGov", 0}, {"TribCbsGov", 1.5}, {"VItemRefTrib", 99},
                {"TipoOperGov", 1}, {"EhNullGrupoIs", true}, {"EhNullGrupoRegular", true}};
  };
  const Resultado r = Insere(100);
  ASSERT_TRUE(r.ok) << r.excecao.toStdString();
  EXPECT_TRUE(r.sql.startsWith(QStringLiteral("UPDATE FAT_MOVIMENTO_IMPOSTOS SET     ALIQIBSUF_GOV      = 0.00")));
  EXPECT_EQ(Contagem(100), QStringLiteral("1"));
  // ALIQIBSUF_GOV is 0 though the answer lacks it: on this path an absent government value is
  // written as zero, not null. BASE_CBSIBS keeps the earlier 80, since the update leaves it alone.
  EXPECT_EQ(Impostos(100, "ALIQCBS_GOV, VAL_TRIBCBS_GOV, ALIQIBSUF_GOV, VAL_VITEM_REF_TRIB, BASE_CBSIBS"),
            QStringLiteral("0|1.5|0|99|80"));
  // The header receives 2 although the answer carries 1, unlike the insert path, where the
  // answer's 1 is stored as it came.
  EXPECT_EQ(Linha(QStringLiteral("select TIPO_OPERACAO_GOVERNO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100")),
            QStringLiteral("2"));
}

TEST_F(MovimentoImpostosNota, FalhaAoGravarItemDesfazATransacao) {
  Nota(100, "S01", 500);
  Peca(100, "S01", 1, 44, 1, 100, 18);
  Peca(100, "S01", 2, 45, 1, 100, 18);
  // Only the second item fails, so the first one's row is already written when the error occurs
  // and there is something to undo.
  responde = [](const Json &p) {
    // The second item's CST does not fit its column.
    return Json{{"CstCbsIbs", p["OrdemItem"] == 2 ? 12345 : 0}, {"EhNullGrupoIs", true}, {"EhNullGrupoRegular", true}};
  };
  // The transaction is opened by the caller, as the test must show that a failure inside the call
  // ends that one too.
  ASSERT_TRUE(udmConexao::Conexao().IniciaTransacao());
  const Resultado r = Insere(100);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.excecao.isEmpty());
  EXPECT_FALSE(udmConexao::Conexao().EmTransacao());
  // Insere commits a transaction left open, so zero rows here means the first item's row was
  // really rolled back.
  EXPECT_EQ(Contagem(100), QStringLiteral("0"));
  // The failed statement stays in the output argument, so the caller can see which values were
  // refused.
  EXPECT_TRUE(r.sql.contains(QStringLiteral("12345")));
}

// The header is written after the items: when it cannot be, the items already written are undone
// with it, and the call answers false with error 2133 instead of reporting the invoice as taxed.
TEST_F(MovimentoImpostosNota, FalhaAoGravarCapaDevolveFalso) {
  Nota(100, "S01", 500);
  Peca(100, "S01", 1, 44, 1, 45.90, 0);
  Peca(100, "S01", 2, 45, 2, 91.80, 0);
  // A copy of the default answer is taken before responde is replaced. Calling responde from
  // inside its own replacement would recurse without end.
  const auto padrao = responde;
  responde = [padrao](const Json &p) {
    Json r = padrao(p);
    r["PercentualRedutorGov"] = 1e16;  // beyond the scaled 64-bit integer of the header column
    return r;
  };
  ASSERT_TRUE(udmConexao::Conexao().IniciaTransacao());
  const Resultado r = Insere(100);
  EXPECT_FALSE(r.ok);
  // The exact text matters: it tells a failure in the header from one in an item, which would also
  // return false and leave no rows.
  EXPECT_EQ(r.excecao, QStringLiteral("[Erro 2133] Erro ao gravar a capa da nota fiscal."));
  EXPECT_FALSE(udmConexao::Conexao().EmTransacao());
  EXPECT_EQ(Contagem(100), QStringLiteral("0"));
}

}  // namespace
