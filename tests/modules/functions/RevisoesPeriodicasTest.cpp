// The periodic revision schedule on a real database: a seeded maintenance cycle (brand, family,
// model, year range, one table of four items), vehicles, workshop contacts, work orders and their
// service lines; the rows written, the km pulling a date forward, a restarted count, hand-entered
// rows and a vehicle without a sale date.
#include <gtest/gtest.h>

#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }

class RevisoesPeriodicas : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetDataProcessamento(D(2025, 6, 2));
    apl.SetFonteDataHora([](bool, bool) { return D(2025, 6, 2) + 0.5; });
    geral = std::make_unique<TdmGeral>();
    f = std::make_unique<TdmFuncoesGerais>();
    auto outra = db.OpenAnother();
    for (const char *c : {
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 1, 'VW')",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'M1', 'Gol 1.0', 1)",
             "insert into OFI_CICLO_MODELO (ID, MARCA, DES_FAMILIA, MODELO) values (1, 'VW', 'GOL', 'M1')",
             "insert into OFI_CICLO_MODELO_ANO (ID, ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (1, 1, 10, "
             "2020, 2030)",
             "insert into OFI_CICLO_TAB_PERIODICOS (ID, REVISAO_RESETA_DATA) values (10, 'N')",
             "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, "
             "QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (1, 10, 1, 10000, 12, 2, 'R1')",
             "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, "
             "QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (2, 10, 2, 20000, 24, 2, 'R2')",
             "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, "
             "QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (3, 10, 3, 30000, 36, 2, 'R3')",
             "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, "
             "QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (4, 10, 4, 5000, 6, 2, 'R4')",
             "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, "
             "QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (5, 10, 5, 1000, 3, 7, 'R5')",  // another group
             "insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, CONSIDERA_CLASSIFICAO_VEICULO) values (1, 'S')",
             "insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, CONSIDERA_CLASSIFICAO_VEICULO) values (2, 'S')",
             "insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, CONSIDERA_CLASSIFICAO_VEICULO) values (3, 'S')",
             "insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, CONSIDERA_CLASSIFICAO_VEICULO) values (4, 'N')",
             "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, DTA_VENDA) values (1, 'CH1', "
             "'M1', 2024, '2024-03-15 14:00')",
             "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO) values (1, 'CH2', 'M1', 2024)",
         })
      outra->ExecuteDirect(QString::fromUtf8(c));
  }
  void TearDown() override {
    f.reset();
    geral.reset();
    ConexaoBanco::TearDown();
  }
  void Calcula(const QString &Chassi, int Km = 0, bool Recalcula = false) {
    f->Servidor().CalculaPeriodicos(dm.SQLConnection, Chassi, Km, &msgs, false, {}, {}, {}, {}, Recalcula, false);
  }
  // Contact 100 of CH1 carries revision kind 2, done on 10/01/2025 at Km by a service line of
  // labour code R2 (item 2's).
  void RevisaoFeita(int Km) {
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values "
                           "(1, 2, 100, 'CH1', 2)"));
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, "
                           "KILOMETRAGEM) values (1, 2, 500, 100, '2025-01-10 09:00', %1)")
                .arg(Km));
    Executa(QStringLiteral("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 5, 'R2')"));
    Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, NRO_OS, SERVICO, SITUACAO) values "
                           "(1, 2, 100, 500, 5, 'N')"));
  }
  // TIPO_REVISAO:KILOMETRAGEM STATUS TIPO_LCTO DTA_PREVISTA of the chassis' rows, in kind order.
  QString Agenda(const char *Chassi) {
    return Le(QStringLiteral("select list(L, ' | ') from (select TIPO_REVISAO || ':' || coalesce(cast(KILOMETRAGEM as "
                             "varchar(12)), '') || ' ' || STATUS || TIPO_LCTO || ' ' || coalesce(cast(DTA_PREVISTA as "
                             "varchar(10)), '-') L from OFI_FICHA_PERIODICOS where "
                             "CHASSI = '%1' order by TIPO_REVISAO)")
                  .arg(QString::fromLatin1(Chassi)))
        .toString();
  }
  QString Veiculo(const char *Colunas) {
    return Le(QStringLiteral("select %1 from OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'").arg(QString::fromLatin1(Colunas)))
        .toString();
  }

  testsupport::MensagensCallback msgs;
  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TdmFuncoesGerais> f;
};

TEST_F(RevisoesPeriodicas, AgendaPorTempoEKmQuePuxaAData) {
  Calcula(QStringLiteral("CH1"));
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2:20000 PA 2026-03-15 | 3:30000 PA 2027-03-15 | 4:5000 PA 2024-09-15");
  EXPECT_EQ(Veiculo("TIPO_PERIODICO"), "T");
  EXPECT_TRUE(msgs.textos.isEmpty());  // a chassis run tells nothing

  // 20000 km over 300 days: 2000 a month. Item 1 falls due 150 days after the sale, earlier than
  // by time; the time-only item keeps its date.
  apl.SetDataProcessamento(D(2024, 3, 15) + 300);
  Calcula(QStringLiteral("CH1"), 20000);
  EXPECT_EQ(Veiculo("KM_ATUAL || ' ' || KM_MEDIA"), "20000 2000.00");
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2024-08-12 | 2:20000 PA 2025-01-09 | 3:30000 PA 2025-06-08 | 4:5000 PA 2024-09-15");
  EXPECT_EQ(Veiculo("TIPO_PERIODICO"), "K");

  // The same reading again changes nothing on the vehicle.
  Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = 0"));
  Calcula(QStringLiteral("CH1"), 20000);
  EXPECT_EQ(Veiculo("cast(KM_MEDIA as varchar(20))"), "0.00");
  // KM_MEDIA 0 leaves the time-based dates.
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2:20000 PA 2026-03-15 | 3:30000 PA 2027-03-15 | 4:5000 PA 2024-09-15");
  EXPECT_EQ(Veiculo("TIPO_PERIODICO"), "T");
}

// A cycle whose sale dates end on the day of the sale: CH1, sold at 14:00 of 15/03/2024, is the
// cycle's (its last day is whole), and one that starts the next day is not.
TEST_F(RevisoesPeriodicas, CicloQueTerminaNoDiaDaVendaComHora) {
  Executa(QStringLiteral("update OFI_CICLO_MODELO_ANO set DTA_VENDA_INI = '2024-03-01', DTA_VENDA_FIM = '2024-03-15'"));
  Calcula(QStringLiteral("CH1"));
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2:20000 PA 2026-03-15 | 3:30000 PA 2027-03-15 | 4:5000 PA 2024-09-15");
}

// An average that does not divide the km evenly: 3000 km a month runs 10000 km in exactly 100
// days (10000 / 3000 x 30), 20000 km in 200 and 30000 km in 300, both for the pending rows of
// use-dependent kinds and for an item that has km but no months.
TEST_F(RevisoesPeriodicas, DataPorKmComMediaQueNaoDivideOKm) {
  Executa(QStringLiteral("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, "
                         "KM, QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (6, 10, 6, 10000, null, 2, 'R6')"));
  Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = 3000 where CHASSI = 'CH1'"));
  Calcula(QStringLiteral("CH1"));
  EXPECT_EQ(Agenda("CH1"), "1:10000 PA 2024-06-23 | 2:20000 PA 2024-10-01 | 3:30000 PA 2025-01-09 | "
                           "4:5000 PA 2024-09-15 | 6:10000 PA 2024-06-23");
  EXPECT_EQ(Veiculo("TIPO_PERIODICO"), "K");
}

TEST_F(RevisoesPeriodicas, LinhasManuaisKindsForaDoCicloEVeiculoSemVenda) {
  Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = 2000 where CHASSI = 'CH1'"));
  Executa(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, KILOMETRAGEM, QTD_MESES, STATUS, "
                         "DTA_PREVISTA, TIPO_LCTO) values ('CH1', 2, 19000, 24, 'R', '2025-12-01', 'M')"));
  Executa(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, STATUS, TIPO_LCTO) values ('CH1', 9, "
                         "'R', 'A')"));
  Executa(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, STATUS, TIPO_LCTO) values ('CH2', 1, "
                         "'P', 'M')"));
  // Revisions entered by hand as done, of kinds the vehicle's cycle does not hold (CH2 has none):
  // the vehicle's history stays.
  Executa(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, STATUS, DTA_PREVISTA, TIPO_LCTO) "
                         "values ('CH1', 8, 'R', '2024-11-05', 'M')"));
  Executa(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, STATUS, DTA_PREVISTA, TIPO_LCTO) "
                         "values ('CH2', 3, 'R', '2024-10-01', 'M')"));
  Calcula({});  // every vehicle of every cycle
  EXPECT_EQ(Agenda("CH1"), "1:10000 PA 2024-08-12 | 2:19000 RM 2025-12-01 | 3:30000 PA 2025-06-08 | "
                           "4:5000 PA 2024-09-15 | 8: RM 2024-11-05");
  EXPECT_EQ(Agenda("CH2"), "1: PM - | 3: RM 2024-10-01");  // out of scope without a sale date
  EXPECT_EQ(msgs.textos, QStringList(QStringLiteral("mtInformation#$#Atualização Efetuada com Sucesso.")));
  Calcula(QStringLiteral("CH2"));
  EXPECT_EQ(Agenda("CH2"), "3: RM 2024-10-01");  // given by chassis, its other rows go

  // A workshop contact of the hand-entered kind turns it into an automatic realized row.
  RevisaoFeita(21000);
  Calcula(QStringLiteral("CH1"));
  EXPECT_EQ(Le(QStringLiteral("select STATUS || TIPO_LCTO || ' ' || DTA_REALIZACAO || ' ' || EMPRESA_CONTATO || "
                              "REVENDA_CONTATO || CONTATO from OFI_FICHA_PERIODICOS where CHASSI = 'CH1' and "
                              "TIPO_REVISAO = 2"))
                .toString(),
            "RA 2025-01-10 12100");
}

TEST_F(RevisoesPeriodicas, TabelaQueReiniciaAContagem) {
  Executa(QStringLiteral("update OFI_CICLO_TAB_PERIODICOS set REVISAO_RESETA_DATA = 'S'"));
  RevisaoFeita(23500);
  Calcula(QStringLiteral("CH1"));
  // The 20000 km revision done at 23500 km: the later use-dependent item moves by 3500 and counts
  // its months from the revision.
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2:23500 RA 2025-01-10 | 3:33500 PA 2026-01-10 | 4:5000 PA 2024-09-15");
  EXPECT_EQ(Veiculo("DIF_KM_REVISAO || ' ' || QTD_MESES_ULTIMA_REVISAO || ' ' || cast(DTA_ULTIMA_REVISAO as date)"),
            "3500 24 2025-01-10");
  Calcula(QStringLiteral("CH1"));  // a second run keeps it
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2:23500 RA 2025-01-10 | 3:33500 PA 2026-01-10 | 4:5000 PA 2024-09-15");
  // Recalculating the realized rows builds the same again.
  Calcula(QStringLiteral("CH1"), 0, true);
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2:23500 RA 2025-01-10 | 3:33500 PA 2026-01-10 | 4:5000 PA 2024-09-15");
  EXPECT_TRUE(msgs.textos.isEmpty()) << msgs.textos.join(u'\n').toStdString();
}

// An item of a use-dependent kind with months but no km (6: 18 months) keeps its row without km:
// the pending-km step has no km to give it, and without km there is no km-based date, so the row
// stays due 18 months after the sale even with an average of 2000 km a month.
TEST_F(RevisoesPeriodicas, ItemSemKmFicaSemKmEPeloTempo) {
  Executa(QStringLiteral("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, "
                         "KM, QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (6, 10, 6, null, 18, 2, 'R6')"));
  Executa(QStringLiteral("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, CONSIDERA_CLASSIFICAO_VEICULO) values "
                         "(6, 'S')"));
  Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = 2000 where CHASSI = 'CH1'"));
  for (int vez = 0; vez < 2; ++vez) {
    Calcula(QStringLiteral("CH1"));
    EXPECT_EQ(Agenda("CH1"), "1:10000 PA 2024-08-12 | 2:20000 PA 2025-01-09 | 3:30000 PA 2025-06-08 | "
                             "4:5000 PA 2024-09-15 | 6: PA 2025-09-15")
        << vez;
  }
  EXPECT_TRUE(msgs.textos.isEmpty()) << msgs.textos.join(u'\n').toStdString();
}

// A reset table's revision done by an order whose km was not typed: the realized row takes no km
// and the vehicle no km difference, so the later items keep their own km (30000), while their
// months still count from the revision.
TEST_F(RevisoesPeriodicas, RevisaoDeOrdemSemKmNaoMoveOsItens) {
  Executa(QStringLiteral("update OFI_CICLO_TAB_PERIODICOS set REVISAO_RESETA_DATA = 'S'"));
  RevisaoFeita(0);
  Executa(QStringLiteral("update OFI_ORDEM_SERVICO set KILOMETRAGEM = null where NRO_OS = 500"));
  Calcula(QStringLiteral("CH1"));
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2: RA 2025-01-10 | 3:30000 PA 2026-01-10 | 4:5000 PA 2024-09-15");
  EXPECT_EQ(Veiculo("coalesce(cast(DIF_KM_REVISAO as varchar(12)), '-') || ' ' || QTD_MESES_ULTIMA_REVISAO || ' ' || "
                    "cast(DTA_ULTIMA_REVISAO as date)"),
            "- 24 2025-01-10");
  EXPECT_TRUE(msgs.textos.isEmpty()) << msgs.textos.join(u'\n').toStdString();
}

// The contact of the revision holds a second, later order (20/02/2025 at 26000 km) without the
// revision's labour: the revision is the first order's, 10/01/2025 at 23500 km, whatever the order
// the rows come in.
TEST_F(RevisoesPeriodicas, RevisaoPelaOrdemQueAFezNoAtendimentoDeDuasOrdens) {
  Executa(QStringLiteral("update OFI_CICLO_TAB_PERIODICOS set REVISAO_RESETA_DATA = 'S'"));
  RevisaoFeita(23500);
  Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, KILOMETRAGEM) "
                         "values (1, 2, 501, 100, '2025-02-20 16:30', 26000)"));
  Executa(QStringLiteral("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 6, 'LAV')"));
  Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, NRO_OS, SERVICO, SITUACAO) values "
                         "(1, 2, 100, 501, 6, 'N')"));
  Calcula(QStringLiteral("CH1"));
  EXPECT_EQ(Agenda("CH1"),
            "1:10000 PA 2025-03-15 | 2:23500 RA 2025-01-10 | 3:33500 PA 2026-01-10 | 4:5000 PA 2024-09-15");
  EXPECT_EQ(Veiculo("DIF_KM_REVISAO || ' ' || QTD_MESES_ULTIMA_REVISAO || ' ' || cast(DTA_ULTIMA_REVISAO as date)"),
            "3500 24 2025-01-10");
}

// Two workshop contacts of one vehicle, each with the labour code of another revision item: each
// contact gets its own item's kind and the schedule row of that kind links to it; a cycle table
// the vehicle does not match changes nothing.
TEST_F(RevisoesPeriodicas, TipoRevisaoDosContatosPelaMaoDeObra) {
  Calcula(QStringLiteral("CH1"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 100, 'CH1')"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 101, 'CH1')"));
  Executa(QStringLiteral("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 5, 'R2')"));
  Executa(QStringLiteral("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 6, 'R1')"));
  Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, NRO_OS, SERVICO, SITUACAO) values "
                         "(1, 2, 100, 500, 5, 'N')"));
  Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, NRO_OS, SERVICO, SITUACAO) values "
                         "(1, 2, 101, 501, 6, 'N')"));
  const QString contatos = QStringLiteral(
      "select list(L, ' | ') from (select CONTATO || ':' || coalesce(TIPO_REVISAO_SERVICO, '-') L from CAC_CONTATO "
      "order by CONTATO)");
  const QString agenda = QStringLiteral(
      "select list(L, ' | ') from (select TIPO_REVISAO || ':' || coalesce(EMPRESA_CONTATO || '/' || REVENDA_CONTATO || "
      "'/' || CONTATO, '-') L from OFI_FICHA_PERIODICOS where CHASSI = 'CH1' order by TIPO_REVISAO)");

  f->Servidor().AtualizaTipoRevisaoContatos(dm.SQLConnection, QStringLiteral("11"), &msgs);
  EXPECT_EQ(Le(contatos).toString(), "100:- | 101:-");
  EXPECT_EQ(Le(agenda).toString(), "1:- | 2:- | 3:- | 4:-");

  f->Servidor().AtualizaTipoRevisaoContatos(dm.SQLConnection, QStringLiteral("10"), &msgs);
  EXPECT_EQ(Le(contatos).toString(), "100:2 | 101:1");
  EXPECT_EQ(Le(agenda).toString(), "1:1/2/101 | 2:1/2/100 | 3:- | 4:-");
  EXPECT_TRUE(msgs.textos.isEmpty()) << msgs.textos.join(u'\n').toStdString();
}

// Each row's two updates stand apart: the contact that refuses its kind is reported, and the
// schedule row of that kind is linked to it all the same; the other contact goes through.
TEST_F(RevisoesPeriodicas, TipoRevisaoDosContatosComUmaAtualizacaoRecusada) {
  Calcula(QStringLiteral("CH1"));
  for (const char *c : {
           "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 100, 'CH1')",
           "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 101, 'CH1')",
           "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 5, 'R2')",
           "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 6, 'R1')",
           "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, NRO_OS, SERVICO, SITUACAO) values "
           "(1, 2, 100, 500, 5, 'N')",
           "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, NRO_OS, SERVICO, SITUACAO) values "
           "(1, 2, 101, 501, 6, 'N')",
           "create exception E_CONTATO 'contato bloqueado'",
       })
    Executa(QString::fromUtf8(c));
  Executa(QStringLiteral("create trigger T_CONTATO for CAC_CONTATO before update as begin if "
                         "(new.CONTATO = 100) then exception E_CONTATO; end"));

  f->Servidor().AtualizaTipoRevisaoContatos(dm.SQLConnection, QStringLiteral("10"), &msgs);
  EXPECT_EQ(Le(QStringLiteral("select list(L, ' | ') from (select CONTATO || ':' || coalesce(TIPO_REVISAO_SERVICO, "
                              "'-') L from CAC_CONTATO order by CONTATO)"))
                .toString(),
            "100:- | 101:1");
  EXPECT_EQ(Le(QStringLiteral("select list(L, ' | ') from (select TIPO_REVISAO || ':' || coalesce(EMPRESA_CONTATO || "
                              "'/' || REVENDA_CONTATO || '/' || CONTATO, '-') L from OFI_FICHA_PERIODICOS where "
                              "CHASSI = 'CH1' order by TIPO_REVISAO)"))
                .toString(),
            "1:1/2/101 | 2:1/2/100 | 3:- | 4:-");
  EXPECT_EQ(msgs.textos,
            QStringList(QStringLiteral("mtError#$#Erro na atualização de contato.\r- CHASSI: CH1\r- KM: 20000")));
}

}  // namespace
