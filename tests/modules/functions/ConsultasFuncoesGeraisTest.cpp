// Server lookups, switches and sibling-library calls of the general functions module on a real
// database: column lookups (the column name checked against the catalogue), menu rights, the
// cheque-line splitter, the ownership code, maintenance contracts, inactive cost centres, the
// bolsão update and the calls into the sibling libraries, with doubles recording them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>

#include <sys/resource.h>

#include "common/zynutils/SqlBuilders.h"
#include "modules/functions/udmVeiculoCompartilhado.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/DURarorirEruvez01.h"
#include "platform/siblings/QDVeiculoCompartilhado01.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

using ZynUtils::ESQLValorInvalido;

// The inherited f is the object the callers use, and s() gives the server object behind it. Tests
// go through s() for methods that take the message callback cb or that f is not used for here, and
// through f for the rest.
class ConsultasFuncoes : public FuncoesBanco {
 protected:
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }
};

// Both attribute lookups take the column name as text, so the name itself has to be checked before
// it becomes part of a statement. Lower-case names are accepted: des_tipo_transacao finds
// DES_TIPO_TRANSACAO.
TEST_F(ConsultasFuncoes, AtributosDaTransacaoEDaFonte) {
  ExecutaVarios({
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO) values ('V01', 'VENDA', 'S')",
      "insert into FAT_FONTE (FONTE, DES_FONTE) values (3, 'FONTE TRÊS')",
      "insert into GER_FUNCAO (FUNCAO, DES_FUNCAO) values (40, 'Faturar')",
  });
  EXPECT_EQ(s().BuscaAtributoTransacao("V01", "des_tipo_transacao", &cb, true), "VENDA");
  // The apostrophe would end the SQL literal early if the code were pasted in unquoted. An empty
  // answer without a message shows that it was looked up as plain data.
  EXPECT_EQ(s().BuscaAtributoTransacao("X'9", "TIPO", &cb, true), "");  // no row: no message
  EXPECT_EQ(s().BuscaAtributoFonteFornecedora(3, "des_fonte", &cb, true), QStringLiteral("FONTE TRÊS"));
  EXPECT_TRUE(cb.textos.isEmpty());

  // Names that are not a column of the table never reach a statement.
  EXPECT_EQ(s().BuscaAtributoTransacao("V01", "NAO_EXISTE", &cb, false), "");
  // The last argument decides whether a refused column is reported. With false the caller gets
  // only the empty string, so it can't tell a bad column from a missing row.
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_EQ(s().BuscaAtributoTransacao("V01", "TIPO FROM RDB$DATABASE --", &cb, true), "");
  // The column exists in FAT_TIPO_TRANSACAO but not in FAT_FONTE, so the check has to be made
  // against the table being read, not against the whole catalogue.
  EXPECT_EQ(s().BuscaAtributoFonteFornecedora(3, "des_tipo_transacao", &cb, true), "");
  // Comparing the whole list also proves that the earlier silent calls added nothing. The messages
  // show the name in upper case, even where the caller passed it in lower case.
  EXPECT_EQ(cb.textos,
            (QStringList{QStringLiteral("mtError#$#[Erro 2368] Não foi possível obter o campo [TIPO FROM RDB$DATABASE --] "
                                        "da transação ['V01']."),
                         QStringLiteral("mtError#$#[Erro 2369] Não foi possível obter o campo [DES_TIPO_TRANSACAO] da "
                                        "fonte fornecedora [3].")}));

  EXPECT_EQ(f->BuscaDescricaoFuncao(40), "Faturar");
  // A function code without a row gives a fixed text rather than an empty string, so callers can't
  // test for emptiness to detect it.
  EXPECT_EQ(f->BuscaDescricaoFuncao(41), QStringLiteral("FUNÇÃO NÃO ENCONTRADA"));
}

TEST_F(ConsultasFuncoes, MenusLiberadosEChaves) {
  // User 7 has a group and one right in each of two dealerships, user 8 has a null group, and
  // users 0 and 99 have no row. Dealership 1/4 gets no CAC_PARAMETRO row and 1/3 no VEI_PARAMETRO
  // row.
  ExecutaVarios({
      "insert into GER_USUARIO (USUARIO, GRUPO) values (7, 2)",
      "insert into GER_USUARIO (USUARIO, GRUPO) values (8, null)",
      "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 2, 100)",
      "insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 3, 200)",
      "insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_WEBMOTORS) values (1, 2, 'S')",
      "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS) values (1, 2, 'N')",
      "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS) values (1, 3, 'S')",
  });
  EXPECT_TRUE(f->BuscaMenuLiberado(100, 7));
  EXPECT_FALSE(f->BuscaMenuLiberado(200, 7));  // another dealership's right
  // None of these users has a right to menu 200, yet all pass: user 0, a user without a group and
  // an unknown user are not restricted. Only a user with a group, such as 7, is held to
  // GER_USUARIO_MENU.
  for (int usuario : {0, 8, 99}) EXPECT_TRUE(f->BuscaMenuLiberado(200, usuario)) << usuario;

  EXPECT_TRUE(f->UtilizaWebVeiculos(1, 2));
  // A dealership without a parameter row counts as switched off, the same as one with the switch
  // at N; UsaSMS follows this rule too.
  EXPECT_FALSE(f->UtilizaWebVeiculos(1, 3));
  EXPECT_FALSE(f->UsaSMS(1, 2));
  EXPECT_TRUE(f->UsaSMS(1, 3));
  EXPECT_FALSE(f->UsaSMS(1, 4));
}

TEST_F(ConsultasFuncoes, LinhaCMC7ComESemConfiguracaoDoBanco) {
  // Only bank 237 has a configured account length. The 7 keeps the last seven digits of the
  // ten-digit account field, so 1234567890 becomes 4567890.
  ExecutaVarios({"insert into GER_CONFIGURACAO_CMC7 (NRO_BANCO, NRO_DIGITOS_CONTA) values (237, 7)"});
  //                   1  2-4 5-8  9-13   14-19  20-22 23-32      33
  const QString linha = QStringLiteral("<2371234" "5<001" "000999" "9>8" "1234567890" ":");
  // The outputs start with values the splitter would not produce for this line, so an output left
  // unwritten shows up in the checks below.
  int banco = -1, agencia = -1, cheque = -1;
  QString conta = QStringLiteral("x");
  EXPECT_TRUE(f->RetornaCMC7Dividido(linha, banco, agencia, cheque, conta));
  EXPECT_EQ(banco, 237);
  EXPECT_EQ(agencia, 1234);
  EXPECT_EQ(cheque, 999);
  EXPECT_EQ(conta, "4567890");

  QString semBanco = linha;
  // QString counts from 0 while the ruler above counts from 1, so index 1 with length 3 covers the
  // bank digits at positions 2-4.
  semBanco.replace(1, 3, QStringLiteral("341"));
  EXPECT_TRUE(f->RetornaCMC7Dividido(semBanco, banco, agencia, cheque, conta));
  EXPECT_EQ(banco, 341);
  // A bank without a configuration still splits successfully, but its account comes back empty.
  // The variable held 4567890 from the first call, so the splitter has to clear it.
  EXPECT_EQ(conta, "");

  QString invalida = linha;
  // Indexes 5 and 6 fall inside the branch field, which becomes 1AB4 and can't be read as a
  // number.
  invalida.replace(5, 2, QStringLiteral("AB"));
  EXPECT_FALSE(f->RetornaCMC7Dividido(invalida, banco, agencia, cheque, conta));
  // One unreadable field zeroes all three numbers, including the bank, whose digits 237 are still
  // valid. The values 341, 1234 and 999 from the previous call must not survive a failure.
  EXPECT_EQ(banco, 0);
  EXPECT_EQ(agencia, 0);
  EXPECT_EQ(cheque, 0);
}

// An inventory limit given as a day takes the whole day, its first second and its last; a limit
// with a time of day stays that moment.
TEST_F(ConsultasFuncoes, VeiculoPropriedadeAteOFimDoDiaLimite) {
  // The two invoices sit on the edges of their days: the type E movement at the first second of 1
  // May and the type S movement at the last second of 1 June.
  ExecutaVarios({
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R10', 'S', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R20', 'E', 'S')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (9, 'J')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 1, '1', 'R20', 1, 'F', 5, 9, '2026-05-01 00:00:00')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 2, '1', 'R10', 1, 'F', 6, 9, '2026-06-01 23:59:59')",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VEICULO, VAL_CUSTO) values (1, 2, 1, '1', 'R20', 1, 70, 0)",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VEICULO, VAL_CUSTO) values (1, 2, 2, '1', 'R10', 1, 70, 0)",
  });
  // The latest movement up to the limit decides the code: 0 for none, 2 after type E, 1 after type
  // S. On 1 June the bare date reaches 23:59:59 and gives 1, while noon of that day comes before
  // the type S movement and still gives 2.
  const struct {
    TDateTime limite;
    const char *codigo;
  } casos[] = {{runtime::EncodeDate(2026, 4, 30), "0"},
               {runtime::EncodeDate(2026, 5, 1), "2"},
               {runtime::EncodeDate(2026, 5, 31), "2"},
               {runtime::EncodeDate(2026, 6, 1), "1"},
               {runtime::EncodeDate(2026, 6, 1) + runtime::EncodeTime(12, 0, 0, 0), "2"}};
  for (const auto &c : casos) {
    int cliente = -1;
    QString fisJur;
    EXPECT_EQ(f->RetornaCodPropriedadeVeiculoInventario(1, 2, "70", c.limite, cliente, fisJur), c.codigo)
        << c.limite;
  }
}

TEST_F(ConsultasFuncoes, VeiculoPropriedadeCustoEContratos) {
  // Contracts 10 to 15 probe the edges of the processing day, 15 June 2026: 10 ends on it, 11
  // ended the day before, 12 starts on it, 13 starts later, and 14 belongs to another chassis. A
  // null end date means open-ended.
  ExecutaVarios({
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R10', 'S', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R20', 'E', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V01', 'S', 'N')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (9, 'J')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 1, '1', 'R10', 1, 'F', 5, 9, '2026-03-01')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 2, '1', 'R20', 1, 'F', 6, 9, '2026-05-01')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 3, '1', 'V01', 1, 'C', 7, 9, '2026-05-02')",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VEICULO, VAL_CUSTO) values (1, 2, 1, '1', 'R10', 1, 70, 0)",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VEICULO, VAL_CUSTO) values (1, 2, 2, '1', 'R20', 1, 70, 45000)",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VEICULO, VAL_CUSTO) values (1, 2, 3, '1', 'V01', 1, 70, 0)",
      "insert into VEI_VEICULO (EMPRESA, VEICULO, EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) values (1, 70, 1, 2, 2, '1', 'R20', 1)",
      "insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) values (1, 2, 10, '2026-01-01', '2026-06-15')",
      "insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) values (1, 2, 11, '2025-01-01', '2026-06-14')",
      "insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) values (1, 2, 12, '2026-06-15', null)",
      "insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) values (1, 2, 13, '2026-07-01', null)",
      "insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) values (1, 2, 14, '2026-01-01', null)",
      "insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 2, 10, 'CH1')",
      "insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 2, 11, 'CH1')",
      "insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 2, 12, 'CH1')",
      "insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 2, 13, 'CH1')",
      "insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 2, 14, 'CH2')",
      // Starts later on the processing day: in force on it.
      "insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) values (1, 2, 15, '2026-06-15 23:59:59', null)",
      "insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 2, 15, 'CH1')",
  });
  // Vehicle 70 has a type S movement on 1 March and a type E one on 1 May, so the three limits
  // fall before both, between them and after both.
  struct {
    TDateTime limite;
    const char *codigo;
    int cliente;
  } casos[] = {{runtime::EncodeDate(2026, 2, 1), "0", 0},
               {runtime::EncodeDate(2026, 4, 1), "1", 9},
               {runtime::EncodeDate(2026, 6, 1), "2", 9}};  // the cancelled invoice does not count
  for (const auto &c : casos) {
    // Both outputs start with values that are never expected, because a vehicle without movements
    // must have them reset to 0 and an empty string rather than left alone.
    int cliente = -1;
    QString fisJur = QStringLiteral("?");
    EXPECT_EQ(f->RetornaCodPropriedadeVeiculoInventario(1, 2, "70", c.limite, cliente, fisJur), c.codigo);
    EXPECT_EQ(cliente, c.cliente);
    EXPECT_EQ(fisJur, c.cliente ? "J" : "");
  }
  int cliente;
  QString fisJur;
  // The vehicle arrives as text but has to be a number. Anything else raises an exception before a
  // result is given, so the outputs are not looked at here.
  EXPECT_THROW(f->RetornaCodPropriedadeVeiculoInventario(1, 2, "70 or 1=1", casos[0].limite, cliente, fisJur),
               ESQLValorInvalido);

  // The value is found through the entry-note columns of VEI_VEICULO, which point vehicle 70 at
  // note 2 of R20, and then through that note's line for the vehicle, which costs 45000. Vehicle
  // 71 has no row and gives 0.
  EXPECT_DOUBLE_EQ(f->BuscaValorCompraVeicUsado("1", "70"), 45000);
  EXPECT_DOUBLE_EQ(f->BuscaValorCompraVeicUsado("1", "71"), 0);
  EXPECT_THROW(f->BuscaValorCompraVeicUsado("1 or 1=1", "70"), ESQLValorInvalido);

  // The list is comma-separated text. Contract 10 is in it although its end date is stored as
  // midnight of the processing day, so the end is compared by day, not by moment.
  EXPECT_EQ(f->RetornaContratosManutencao("CH1"), "10, 12, 15");
  EXPECT_EQ(f->RetornaContratosManutencao("CH9"), "");
  // A chassis is free text, so unlike the numeric arguments above it is not rejected: the
  // apostrophes are taken as part of the value, and no contract matches.
  EXPECT_EQ(f->RetornaContratosManutencao("CH1' or '1'='1"), "");
}

// Two used vehicles bought on one entry note: each one's purchase value is the cost of its own line
// of the note, whichever line the database reads first.
TEST_F(ConsultasFuncoes, ValorCompraDeDoisVeiculosNaMesmaNota) {
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_CUSTO) values (1, 2, 4, '1', 'R20', 1, 1, 72, 38000.10)",
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_CUSTO) values (1, 2, 4, '1', 'R20', 1, 2, 73, 45900.00)",
      "insert into VEI_VEICULO (EMPRESA, VEICULO, EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) values (1, 73, 1, 2, 4, '1', 'R20', 1)",
      "insert into VEI_VEICULO (EMPRESA, VEICULO, EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) values (1, 72, 1, 2, 4, '1', 'R20', 1)",
  });
  // Both vehicles point at the same note, so a lookup by the note's key alone would give both the
  // same cost. Asking for each of them makes such a lookup fail on one, whatever the row order.
  EXPECT_DOUBLE_EQ(f->BuscaValorCompraVeicUsado("1", "73"), 45900.00);
  EXPECT_DOUBLE_EQ(f->BuscaValorCompraVeicUsado("1", "72"), 38000.10);
}

TEST_F(ConsultasFuncoes, NotaCumpasECentroDeCustoInativo) {
  // The cost centre is reached in steps: salesman to department, then department to centre through
  // CTB_REL_CCUSTO_DEPTO. ANA's department 5 leads to centre 300, while RUI's department 8 leads
  // nowhere.
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, PROCESSO_CUMMINS) values (1, 2, 55, '1', 'V01', 1, 'C')",
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, DES_DEPARTAMENTO) values (1, 2, 5, 'PEÇAS')",
      "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO) values (1, 2, 4, 'ANA', 5)",
      "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO) values (1, 2, 6, 'RUI', 8)",
      "insert into CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) values (1, 2, 5, 300)",
      "insert into CTB_CENTRO_CUSTO (EMPRESA, REVENDA, CENTRO_CUSTO, DES_CENTRO_CUSTO, INATIVO_CONSULTAS) values (1, 2, 300, 'BALCÃO', 'S')",
  });
  // Note 55 carries C in PROCESSO_CUMMINS and note 56 does not exist, which gives false rather
  // than an error.
  EXPECT_TRUE(s().VerificaSeNotaCumpas("1", "2", "55"));
  EXPECT_FALSE(s().VerificaSeNotaCumpas("1", "2", "56"));
  EXPECT_THROW(s().VerificaSeNotaCumpas("1", "2", "55 or 1=1"), ESQLValorInvalido);

  const QString esperada = QStringLiteral(
      "ATENÇÃO: Centro de Custo [300 - BALCÃO] do Departamento [5 - PEÇAS] do Vendedor [ANA] está inativo.\nVerifique "
      "o cadastro do Centro de Custo no Menu: Contabilidade > Cadastros > Centro Custo");
  QString mensagem;
  EXPECT_TRUE(f->VerificaCentroCustoInativo(1, 2, 4, mensagem));
  EXPECT_EQ(mensagem, esperada);
  Executa(QStringLiteral("update CTB_CENTRO_CUSTO set INATIVO_CONSULTAS = 'N'"));
  // Emptied so that the next check proves the text was written again by the second call and not
  // left over from the first.
  mensagem.clear();
  EXPECT_FALSE(f->VerificaCentroCustoInativo(1, 2, 4, mensagem));
  EXPECT_EQ(mensagem, esperada);  // filled whether or not the centre is inactive
  // With no cost centre to report on, the message keeps what the caller had in it. Callers must
  // therefore decide by the returned value, never by whether the message is filled.
  mensagem = QStringLiteral("antes");
  EXPECT_FALSE(f->VerificaCentroCustoInativo(1, 2, 6, mensagem));
  EXPECT_EQ(mensagem, "antes");
}

TEST_F(ConsultasFuncoes, BolsaoDoClienteEmTransacaoPropria) {
  ExecutaVarios({"insert into FAT_CLIENTE (CLIENTE, BOLSAO) values (9, 'A')"});
  s().AtualizaClienteBolsao(9, QStringLiteral("O'NEIL"), &cb);
  EXPECT_EQ(Le(QStringLiteral("select BOLSAO from FAT_CLIENTE where CLIENTE = 9")).toString(), "O'NEIL");
  // An empty bolsão means no change: the stored value stays and no message is sent, so this method
  // can't be used to clear the column.
  s().AtualizaClienteBolsao(9, QString(), &cb);
  EXPECT_EQ(Le(QStringLiteral("select BOLSAO from FAT_CLIENTE where CLIENTE = 9")).toString(), "O'NEIL");
  EXPECT_TRUE(cb.textos.isEmpty());

  s().AtualizaClienteBolsao(9, QString(40, u'X'), &cb);  // longer than the column: the update fails
  EXPECT_EQ(cb.textos, QStringList{QStringLiteral(
                           "mtError#$#[Erro 2479] Erro ao atualizar [Campo \"Bolsão\" do Cadastro de Clientes].")});
  EXPECT_EQ(Le(QStringLiteral("select BOLSAO from FAT_CLIENTE where CLIENTE = 9")).toString(), "O'NEIL");
  // The failed update must also end the transaction it opened; one left open would hold its locks
  // and swallow the next caller's work on this connection.
  EXPECT_FALSE(dm.SQLConnection.InTransaction());
}

TEST_F(ConsultasFuncoes, LogSemDataAcrescentaLinhas) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("erros.txt"));
  // The answer is the text NULL, not an empty or null string.
  EXPECT_EQ(s().EscreveLogSemData(arquivo, QStringLiteral("primeira")), "NULL");
  EXPECT_EQ(s().EscreveLogSemData(arquivo, QStringLiteral("segunda ç")), "NULL");
  // This local file hides the fixture's f until the end of the test, so the server is reached
  // through s() here.
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Lines end in CR LF and the ç is the single byte E7, where UTF-8 would give C3 A7. Changing the
  // encoding would mix two encodings in existing logs.
  EXPECT_EQ(f.readAll(), QByteArray("primeira\r\nsegunda \xe7\r\n"));
  f.close();

  // A log that cannot be rewritten whole (the process's file-size limit, as a full disk would)
  // keeps what it had, and the failure names the file and the cause.
  {
    struct rlimit anterior {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &anterior), 0);
    // Exceeding the file-size limit raises SIGXFSZ, which by default ends the process. Ignoring it
    // first makes the write fail with an error the code can report.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit pequeno = anterior;
    // The log holds 21 bytes and the new line would add 16, making 37, so the old content fits
    // under 24 but the rewritten file does not. Only the soft limit is lowered, since an
    // unprivileged process could not raise the hard one again.
    pequeno.rlim_cur = 24;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &pequeno), 0);
    // The limit applies to every file the process writes, so it must be lifted however the block
    // is left, and before later tests run.
    const auto restaura = qScopeGuard([&] {
      setrlimit(RLIMIT_FSIZE, &anterior);
      std::signal(SIGXFSZ, sinal);
    });
    try {
      s().EscreveLogSemData(arquivo, QStringLiteral("terceira linha"));
      ADD_FAILURE() << "gravou além do limite";
    } catch (const runtime::Exception &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível gravar o arquivo %1: o arquivo passou do tamanho máximo "
                                            "permitido pelo sistema").arg(arquivo));
    }
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("primeira\r\nsegunda \xe7\r\n"));
  // The directory must hold nothing but the log, so a failed rewrite may not leave a temporary
  // file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("erros.txt")});
}

TEST_F(ConsultasFuncoes, BibliotecasIrmasRecebemArgumentosEmOrdem) {
  // Writes each call down as one line of text, so a single list comparison checks the arguments,
  // their order and the sequence of calls. Calls not overridden keep the default behaviour.
  struct DUR : siblings::DefaultDURarorirEruvez01 {
    explicit DUR(QStringList *r) : registro(r) {}
    void AtualizaTAplicacaoFuncoesGerais01(QObject *, data::Connection *c, int s) override {
      *registro << QStringLiteral("contexto %1 %2").arg(c != nullptr).arg(s);
    }
    void AtualizaBrusqel(int a, int id, const QString &json, int s) override {
      *registro << QStringLiteral("brusqel %1 %2 %3 %4").arg(a).arg(id).arg(json).arg(s);
    }
    void VerificaVersao(const QString &p, const QString &v, int s) override {
      *registro << QStringLiteral("versao %1 %2 %3").arg(p, v).arg(s);
    }
    // Not owned: the list belongs to the test and has to outlive the installed double.
    QStringList *registro;
  };
  QStringList registro;
  siblings::SetDURarorirEruvez01(std::make_unique<DUR>(&registro));
  f->AtualizaBrusqel(3, 44, QStringLiteral("{\"a\":1}"));
  f->VerificaVersao(QStringLiteral("2.1"), QStringLiteral("QUOR.EXE"));
  // Without a program name the running executable's file name is sent instead, in upper case.
  f->VerificaVersao(QStringLiteral("2.2"), QString());
  // A context call carrying a connection comes before every real call. VerificaVersao takes the
  // version first but hands the sibling the program first, so the two strings are easy to swap
  // unnoticed.
  EXPECT_EQ(registro, (QStringList{"contexto 1 0", "brusqel 3 44 {\"a\":1} 0", "contexto 1 0", "versao QUOR.EXE 2.1 0",
                                   "contexto 1 0",
                                   QStringLiteral("versao %1 2.2 0")
                                       .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper())}));
  siblings::SetDURarorirEruvez01(nullptr);
  // Without the sibling library the Brusqel update fails loudly, while the version check lets the
  // program go on.
  EXPECT_THROW(f->AtualizaBrusqel(3, 44, QString()), runtime::Exception);
  EXPECT_NO_THROW(f->VerificaVersao(QStringLiteral("2.1"), QStringLiteral("QUOR.EXE")));

  TdmVeiculoCompartilhadoServer compartilhado;
  QString retorno;
  // No double is installed for this library yet, so both calls have to raise an exception instead
  // of returning a default that looks like an answer.
  EXPECT_THROW(compartilhado.BuscaReferenciaVeiculoCompartilhado("V1", "F1", 1, 2, 0), runtime::Exception);
  EXPECT_THROW(compartilhado.LerVeiculoCompartilhado(1, "V1", true), runtime::Exception);

  struct Compartilhado : siblings::DefaultQDVeiculoCompartilhado01 {
    // The known value comes back only if every argument arrives in its place; any mix-up gives -1
    // and fails the comparison.
    double BuscaReferencia(const QString &v, const QString &f, int e, int l, TDateTime d, int s) override {
      return v == u"V1" && f == u"F1" && e == 1 && l == 2 && d == 46000 && s == 0 ? 123.5 : -1;
    }
    // Joins the arguments in the order received, so a swapped pair shows in the text. The last
    // integer is unnamed and not recorded, so the test does not cover it.
    void BuscaDadosBonus(QString &r, const QString &v, const QString &c, const QString &m, const QString &ed,
                         const QString &p, const QString &df, const QString &dv, int e, int af, int am, int po,
                         const QString &g, int t, int) override {
      r = QStringList{v, c, m, ed, p, df, dv, QString::number(e), QString::number(af), QString::number(am),
                      QString::number(po), g, QString::number(t)}
              .join(u';');
    }
  };
  siblings::SetQDVeiculoCompartilhado01(std::make_unique<Compartilhado>());
  EXPECT_DOUBLE_EQ(compartilhado.BuscaReferenciaVeiculoCompartilhado("V1", "F1", 1, 2, 46000), 123.5);
  compartilhado.BuscaDadosBonusVeiculoCompartilhado("V1", "CH", "M", "E", "P", "01/01/2026", "02/01/2026", 1, 2025,
                                                    2026, 4, "G", 4, retorno);
  EXPECT_EQ(retorno, "V1;CH;M;E;P;01/01/2026;02/01/2026;1;2025;2026;4;G;4");
  // The double is installed outside the fixture, so it is removed here to keep it from answering
  // calls made by later tests.
  siblings::SetQDVeiculoCompartilhado01(nullptr);
}

}  // namespace
