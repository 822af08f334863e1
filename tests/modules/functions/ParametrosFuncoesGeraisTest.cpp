// Parameter lookups and small rules of the general functions module on a real database: the
// scheduler frequencies, the leasing form models, groups and switches, the register of Ford sales
// contacts, the reopening of a work order, the periodicity rule, the time zone and the
// classification forwards.
#include <gtest/gtest.h>

#include "platform/runtime/DateFormat.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/FusoHorario.h"

namespace {

using ParametrosFuncoes = FuncoesBanco;

// The row for dealership 3 is a decoy: its frequencies are all 1, so a lookup that followed its
// arguments would return 1 for the call with (1, 3), not the 15 of dealership 2. Each column of
// dealership 2 holds a different number, which shows at once when a lookup reads the wrong table
// or column.
TEST_F(ParametrosFuncoes, FrequenciasDaEmpresaERevendaAtuais) {
  ExecutaVarios({
      "insert into FOR_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_LEADS, FREQUENCIA_SEIS, FREQUENCIA_AGENDA) values (1, 2, 15, 30, 5)",
      "insert into FOR_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_LEADS, FREQUENCIA_SEIS, FREQUENCIA_AGENDA) values (1, 3, 1, 1, 1)",
      "insert into TRO_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_AGENDA) values (1, 2, 7)",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_AGENDA) values (1, 2, 9)",
      "insert into CUM_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_IMP, FREQUENCIA_ENV) values (1, 2, 11, 12)",
  });
  // The arguments select nothing: the row is always the context's.
  EXPECT_EQ(f->BuscaFrequenciaFordFacil(1, 3), 15);
  EXPECT_EQ(f->BuscaFrequenciaFordSEIS(9, 9), 30);
  // The brand chooses the table for this lookup. Before the brand is TROL it reads FOR_PARAMETRO
  // and gets 5; afterwards the same call reads TRO_PARAMETRO and gets 7. The brand stays TROL to
  // the end of the test, and the last check depends on that.
  EXPECT_EQ(f->BuscaFrequenciaAgendaFord(1, 2), 5);
  apl.SetMarca(QStringLiteral("TROL"));
  EXPECT_EQ(f->BuscaFrequenciaAgendaFord(1, 2), 7);
  EXPECT_EQ(f->BuscaFrequenciaAgendaRemessa(1, 2), 9);
  // Type 0 reads FREQUENCIA_IMP (11). The other types tried, the negative one included, read
  // FREQUENCIA_ENV (12).
  EXPECT_EQ(f->BuscaFrequenciaPartnet(0, 1, 2), 11);
  for (int tipo : {1, 2, -1}) EXPECT_EQ(f->BuscaFrequenciaPartnet(tipo, 1, 2), 12) << tipo;

  // Two different absences must both give 0: a row whose column is null, and no row at all.
  Executa(QStringLiteral("update FIN_PARAMETRO set FREQUENCIA_AGENDA = null"));
  Executa(QStringLiteral("delete from TRO_PARAMETRO"));
  EXPECT_EQ(f->BuscaFrequenciaAgendaRemessa(1, 2), 0);
  // FOR_PARAMETRO still holds 5 here, so 0 also shows that a TROL dealership without its own row
  // does not fall back to the other table.
  EXPECT_EQ(f->BuscaFrequenciaAgendaFord(1, 2), 0);
}

// A form model is found in two steps: the invoices of the transaction type and contact must agree
// on one modality, and only then is the model read from LOC_PARAMETRO. When either step fails the
// answer is 0.
TEST_F(ParametrosFuncoes, FormulariosDeLocacaoGrupoEChaves) {
  ExecutaVarios({
      "insert into LOC_PARAMETRO (EMPRESA, REVENDA, MODELO_NFLOCACAO, MODELO_BLOQUETO) values (1, 2, 3, 4)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, MODALIDADE) values (1, 2, 1, '1', 'L01', 1, 10, 'O')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, MODALIDADE) values (1, 2, 2, '1', 'L01', 1, 10, 'O')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, MODALIDADE) values (1, 2, 3, '1', 'L01', 1, 11, 'O')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, MODALIDADE) values (1, 2, 4, '1', 'L01', 1, 11, 'V')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, MODALIDADE) values (1, 3, 5, '1', 'L01', 1, 12, 'O')",
      "insert into GER_USUARIO (USUARIO, GRUPO) values (7, 3)",
      "insert into GER_USUARIO (USUARIO, GRUPO) values (8, null)",
      "insert into VWB_PARAMETRO (EMPRESA, REVENDA, AUTOPART) values (1, 2, 'S')",
      "insert into VWB_PARAMETRO (EMPRESA, REVENDA, AUTOPART) values (1, 3, 'N')",
      "insert into SIM_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO) values (1, 3, 'S')",
  });
  EXPECT_EQ(f->BuscaFormularioNotaLocacao("L01", 10), 3);  // two invoices, one distinct modality
  // The same invoices qualify, but the model comes from MODELO_BLOQUETO (4) instead of
  // MODELO_NFLOCACAO (3).
  EXPECT_EQ(f->BuscaFormularioBloquetoLocacao("L01", 10), 4);
  EXPECT_EQ(f->BuscaFormularioNotaLocacao("L01", 11), 0);  // "O" and "V"
  EXPECT_EQ(f->BuscaFormularioNotaLocacao("L01", 12), 0);  // another dealership's invoice
  EXPECT_EQ(f->BuscaFormularioNotaLocacao("L02", 10), 0);
  // The invoices of contact 10 still qualify, so the 0 that follows comes from the missing
  // parameter row alone.
  Executa(QStringLiteral("delete from LOC_PARAMETRO"));
  EXPECT_EQ(f->BuscaFormularioNotaLocacao("L01", 10), 0);

  EXPECT_EQ(f->BuscaGrupo(7), 3);
  // A user with a null group and a user who does not exist both give 0, so a caller cannot tell
  // them apart by the result.
  EXPECT_EQ(f->BuscaGrupo(8), 0);
  EXPECT_EQ(f->BuscaGrupo(99), 0);

  TdmFuncoesGeraisServer &s = f->Servidor();
  // A company or dealership of -1 stands for the context's own, here the row (1, 2) with AUTOPART
  // 'S'. The last argument asks for a warning to the user when the answer is no.
  EXPECT_TRUE(s.AutopartLiberado(&cb, -1, -1, true));
  EXPECT_FALSE(s.AutopartLiberado(&cb, 1, 3, false));
  // Checked before the next call adds its text: an allowed use shows nothing even with the warning
  // requested, and a refusal with the warning off is silent.
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_FALSE(s.AutopartLiberado(&cb, -1, 4, true));  // no row
  EXPECT_EQ(cb.textos, QStringList{QStringLiteral("mtWarning#$#Autopart não liberado para uso nesta revenda.")});

  // Unlike the frequencies, this switch follows its arguments: dealership 3 answers True though
  // the context is dealership 2, which has no row and so answers False.
  EXPECT_TRUE(f->UsaIntegracaoSimova(1, 3));
  EXPECT_FALSE(f->UsaIntegracaoSimova(1, 2));
}

// Each contact isolates one rule for entering FOR_FORD_FACIL. A contact gets one row per
// providence, or a single row with providence 0 when it has none. The dates set the edge of the
// period: 14 and 15 June are taken, 13 June is not, and a recent providence brings in contact 109
// although the contact itself dates from January.
TEST_F(ParametrosFuncoes, RegistroFordDosContatosDeVenda) {
  ExecutaVarios({
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 5, 'V')",
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 6, 'O')",
      // 100 cancelled without a Ford order, 101 cancelled with one, 102 approved with two
      // providences, 103 two interests, 104 vehicle receipt, 105 external without anything,
      // 106 workshop, 107 too old (its providence too), 108 already registered, 109 old contact
      // with a recent providence.
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 100, '2026-06-14', 5, 'V')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 101, '2026-06-14', 5, 'V')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 102, '2026-06-15 10:00', 5, 'V')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 103, '2026-06-14', 5, 'E')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM, DES_CONTATO) values (1, 2, 104, '2026-06-14', 5, 'E', 'RECEBIMENTO VEICULO')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 105, '2026-06-14', 5, 'E')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 106, '2026-06-14', 6, 'V')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 107, '2026-06-13', 5, 'V')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 108, '2026-06-14', 5, 'V')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, DEPARTAMENTO, ORIGEM) values (1, 2, 109, '2026-01-01', 5, 'V')",
      "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO, SITUACAO) values (1, 2, 1, 100, 50, '8')",
      "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO, SITUACAO, PEDIDO_FORD) values (1, 2, 2, 101, 51, '8', 'F-1')",
      "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO, SITUACAO) values (1, 2, 3, 102, 52, '5')",
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA) values (1, 2, 102, 1, '2026-06-15')",
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA) values (1, 2, 102, 2, '2026-06-15')",
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA) values (1, 2, 107, 1, '2026-06-13')",
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA) values (1, 2, 109, 4, '2026-06-14')",
      "insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE) values (1, 2, 103, 1)",
      "insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE) values (1, 2, 103, 2)",
      "insert into FOR_FORD_FACIL (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, TIPO_REMESSA, SITUACAO) values (1, 2, 108, 0, 'XX', 3)",
  });
  // The register is compared only after both passes, so a row duplicated or altered by the second
  // one would show. Contact 108 was there beforehand with type XX and status 3, and must keep
  // both.
  f->PesquisaContatosFordFacil();
  f->PesquisaContatosFordFacil();  // a second pass finds everything registered
  // The coalesce calls are needed because joining text with a null gives null in SQL, which would
  // lose the whole row. As an example, 102:1:AP:0:-:3:52 is contact 102, providence 1, type AP,
  // status 0, no interest, proposal 3 and vehicle 52. Contact 103 has two interests but yields one
  // row, with interest 1.
  EXPECT_EQ(Lista(QStringLiteral("select CONTATO || ':' || PROVIDENCIA || ':' || TIPO_REMESSA || ':' || SITUACAO || ':' "
                                 "|| coalesce(INTERESSE, '-') || ':' || coalesce(PROPOSTA, '-') || ':' || "
                                 "coalesce(VEICULO, '-') from FOR_FORD_FACIL order by CONTATO, PROVIDENCIA")),
            "101:0:CA:0:-:2:51 102:1:AP:0:-:3:52 102:2:AP:0:-:3:52 103:0:FL:0:1:-:- 104:0:RB:0:-:-:- "
            "108:0:XX:3:-:-:- 109:4:FL:0:-:-:-");
}

// The decision starts from the billed invoice of the operation, goes to the work order with the
// same contact, and then looks at the order's service invoices. The stages below change one of
// these at a time and build on the data left by the stage before.
TEST_F(ParametrosFuncoes, ReaberturaDaOrdemPorTipo) {
  // This invoice has no row in FAT_MOVIMENTO_SERVICO, so it does not count as a service invoice
  // and the loop below tests the flags alone.
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, FATOPERACAO, STATUS, CONTATO, TIPO_OS, TIPO_NF_OS, SOLICITACOES_OS) values (1, 2, 1, '1', 'S01', 1, 500, 'F', 20, 'G', 'NG', '1,2')",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 1, 20)",
  });
  QString tipoOS, tipoNF, solicitacoes;
  int contato = -1;
  // The outputs are captured by reference and keep their values between calls. A later check for
  // an empty text or 0 therefore proves that the method cleared them.
  auto Reabre = [&] { return f->DeveReabrirOS(500, tipoOS, tipoNF, contato, solicitacoes); };

  // The order's kind asks for its own flag; a flag of another kind does not do.
  struct {
    const char *tipo, *coluna, *marca;
    // GR is the one refusal: SERVICO_REVISAO is set, which is enough for kind R but not for GR.
    bool reabre;
  } casos[] = {{"EG", "SERVICO_EXTERNO", "", true}, {"G", "SERVICO_GARANTIA", "", true},
               {"R", "SERVICO_REVISAO", "", true},  {"I", "SERVICO_INTERNO", "", true},
               {"C", "SERVICO_PMS_SCANIA", "SCA", true}, {"GR", "SERVICO_REVISAO", "", false},
               {"X", "SERVICO_INTERNO", "", true}};  // another kind adds no condition
  for (const auto &c : casos) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TIPO_OS = '%1'").arg(QLatin1String(c.tipo)));
    // All five flags are cleared first; otherwise the flag set in an earlier round could satisfy
    // the kind tested in this one.
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set SERVICO_EXTERNO = null, SERVICO_GARANTIA = null, "
                           "SERVICO_REVISAO = null, SERVICO_INTERNO = null, SERVICO_PMS_SCANIA = null"));
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set %1 = 9").arg(QLatin1String(c.coluna)));
    apl.SetMarca(QLatin1String(c.marca));
    EXPECT_EQ(Reabre(), c.reabre) << c.tipo;
    if (c.reabre) {  // no service invoice: every output filled
      EXPECT_EQ(tipoOS, QLatin1String(c.tipo));
      EXPECT_EQ(tipoNF, "NG");
      EXPECT_EQ(contato, 20);
      EXPECT_EQ(solicitacoes, "");  // requests are read only when orders close per request
    }
  }

  // Per request (SCA with the switch): the requests come along.
  ExecutaVarios({"insert into OFI_PARAMETRO (EMPRESA, REVENDA, ENCERRAR_OS_POR_SOLICITACAO) values (1, 2, 'S')"});
  // The loop left the brand empty, so it is set again. Brand SCA alone is not enough to bring the
  // requests: kind C ran with it in the loop, before the switch existed, and got an empty text.
  apl.SetMarca(QStringLiteral("SCA"));
  // The last round left the kind as X with only SERVICO_INTERNO set, so both the kind and its
  // matching flag go back to warranty.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TIPO_OS = 'G'"));
  Executa(QStringLiteral("update OFI_ORDEM_SERVICO set SERVICO_GARANTIA = 9"));
  EXPECT_TRUE(Reabre());
  EXPECT_EQ(solicitacoes, "1,2");

  // Service invoices of the order: the latest decides.
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, TIPO_OS, DTA_PROCESSAMENTO) values (1, 2, 10, '1', 'S02', 1, 'F', 20, 'G', '2026-06-01')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, TIPO_OS, DTA_PROCESSAMENTO) values (1, 2, 11, '1', 'S02', 1, 'C', 20, 'G', '2026-06-10')",
      "insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (1, 2, 10, '1', 'S02', 1)",
      "insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (1, 2, 11, '1', 'S02', 1)",
  });
  // Invoice 11, cancelled ('C') on 10 June, is later than invoice 10, billed ('F') on 1 June, so
  // the order may be reopened.
  EXPECT_TRUE(Reabre());
  EXPECT_EQ(tipoOS, "G");
  EXPECT_EQ(contato, 20);
  // Moving invoice 10 to 20 June makes the billed one the latest, which turns the answer to False
  // with no change of status.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_PROCESSAMENTO = '2026-06-20' where NUMERO_NOTA_FISCAL = 10"));
  EXPECT_FALSE(Reabre());
  // A refusal also empties the outputs, which still held G and 20 from the call before.
  EXPECT_EQ(tipoOS, "");
  EXPECT_EQ(contato, 0);

  // No work order, or no billed invoice of that operation.
  Executa(QStringLiteral("update OFI_ORDEM_SERVICO set CONTATO = 21"));
  // Order and invoice are tied by contact: the invoice has 20, so an order with 21 is no longer
  // found.
  EXPECT_FALSE(Reabre());
  EXPECT_FALSE(f->DeveReabrirOS(501, tipoOS, tipoNF, contato, solicitacoes));
}

TEST(CalculaTempo, PeriodicidadeEDataAlterada) {
  // The last day of January makes the month arithmetic meet a shorter month: one month later is 28
  // February, while two months later is 31 March.
  const TDateTime inclusao = runtime::EncodeDateTime(2026, 1, 31, 8, 0, 0);
  struct {
    // Added to the inclusion date to form the second argument. A TDateTime counts in days, so 0.5
    // is 12 hours and moves 08:00 to 20:00.
    double dias;
    const char *unidade, *quantidade;
    // The date is rebuilt from the whole quantity, not copied from the second argument: 2.75 days
    // become 2 D and give 2 February 08:00, not 3 February 02:00. Likewise 45 days become 1 M and
    // give 28 February.
    TDateTime alterada;
  } casos[] = {
      {0.5, "H", "12", runtime::EncodeDateTime(2026, 1, 31, 20, 0, 0)},
      {1, "D", "1", runtime::EncodeDateTime(2026, 2, 1, 8, 0, 0)},  // 24 hours read as a day
      {2.75, "D", "2", runtime::EncodeDateTime(2026, 2, 2, 8, 0, 0)},
      {45, "M", "1", runtime::EncodeDateTime(2026, 2, 28, 8, 0, 0)},
  };
  for (const auto &c : casos) {
    QString unidade, quantidade;
    TDateTime alterada = 0;
    TdmFuncoesGerais::CalculaTempo(inclusao, inclusao + c.dias, true, unidade, quantidade, alterada);
    EXPECT_EQ(unidade, c.unidade) << c.dias;
    EXPECT_EQ(quantidade, c.quantidade) << c.dias;
    // Dates are floating-point numbers, so they are compared within a millionth of a day, under a
    // tenth of a second.
    EXPECT_NEAR(alterada, c.alterada, 1e-6) << c.dias;
  }
  // Without recalculation the caller's periodicity moves the date; another unit leaves it.
  QString unidade = QStringLiteral("M"), quantidade = QStringLiteral("2");
  TDateTime alterada = 0;
  // With False the unit and quantity are inputs and the one-day interval is ignored: 2 M from 31
  // January gives 31 March.
  TdmFuncoesGerais::CalculaTempo(inclusao, inclusao + 1, false, unidade, quantidade, alterada);
  EXPECT_NEAR(alterada, runtime::EncodeDateTime(2026, 3, 31, 8, 0, 0), 1e-6);
  unidade = QStringLiteral("S");
  // A marker that no calculation from the inclusion date would give, so finding 7 afterwards shows
  // that unit S left the output untouched.
  alterada = 7;
  TdmFuncoesGerais::CalculaTempo(inclusao, inclusao + 1, false, unidade, quantidade, alterada);
  EXPECT_EQ(alterada, 7);
}

// The offset is in minutes, positive west of UTC. A stored 0 means that the dealership has none of
// its own, so the machine's zone is used; for that reason 0 cannot be stored to mean UTC itself.
TEST_F(ParametrosFuncoes, FusoHorarioDaRevendaOuDaMaquina) {
  ExecutaVarios({"insert into GER_REVENDA (EMPRESA, REVENDA, FUSO_HORARIO) values (1, 2, 0)"});
  {
    // Each zone has its own block, so the first object is destroyed before the second is created.
    // São Paulo, three hours behind UTC, gives 180; Tokyo, nine hours ahead, gives -540.
    FusoHorario zona("America/Sao_Paulo");
    EXPECT_EQ(f->BuscaFusoHorario(), 180);
  }
  {
    FusoHorario zona("Asia/Tokyo");
    EXPECT_EQ(f->BuscaFusoHorario(), -540);
  }
  // A value other than 0 wins over the machine's zone and is returned as stored.
  Executa(QStringLiteral("update GER_REVENDA set FUSO_HORARIO = 240"));
  EXPECT_EQ(f->BuscaFusoHorario(), 240);
}

TEST_F(ParametrosFuncoes, EncaminhamentosDaClassificacao) {
  // A dealership that does not classify: nothing written, 0; a chassis without a cycle has no
  // revisions; a customer without vehicles meets no class.
  int total = -1;
  EXPECT_EQ(f->ClassificaCliente(db.Connection(), 1, 2, 5, QStringLiteral("INTERBASE"), apl.DataProcessamento(), 0), 0);
  // The total starts at -1, so the 0 checked next must have been written by the call and is not a
  // leftover.
  EXPECT_EQ(f->BuscaNroRevisoes(db.Connection(), QStringLiteral("CH1"), 1, apl.DataProcessamento(), total), 0);
  EXPECT_EQ(total, 0);
  EXPECT_FALSE(f->TestaParametroClassificacao(db.Connection(), 1, 5, 1, 12, 2, QString(), QString(), QString(),
                                              QString(), QStringLiteral("INTERBASE"), apl.DataProcessamento()));
}

}  // namespace
