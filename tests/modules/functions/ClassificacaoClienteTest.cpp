// The special-customer classification on a real database, without an application context: the
// classes written (and when nothing is written), the vehicle filters, the revision count of a
// maintenance cycle, the list helpers, and the lists of CAC_PARAMETRO refused when they do not
// parse.
#include <gtest/gtest.h>


#include "common/ZynUtils.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/functions/udmIntegracaoQuorDMSFuncoesGerais.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/TestDatabase.h"

namespace {

const QString kHoje = QStringLiteral("15/06/2026");
const QString kIB = QStringLiteral("INTERBASE");

class Classificacao : public ::testing::Test {
 protected:
  void SetUp() override {
    Aplicacao = nullptr;
    Executa({
        "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 1, 'VW')",
        "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 2, 'FORD')",
        "insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'GOL1', 1)",
        "insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'KA1', 2)",
    });
  }
  void Executa(std::initializer_list<const char *> comandos) {
    for (const char *sql : comandos) db.Connection().ExecuteDirect(QString::fromUtf8(sql));
  }
  // A vehicle sold by company 1, dealership Revenda, to Cliente (the current owner unless Atual is false).
  void Veiculo(const char *Chassi, const char *Modelo, int Revenda, const char *NovoUsado, const char *Venda,
               int Cliente, bool Atual = true, double KmMedia = 0) {
    const QString c = QString::fromLatin1(Chassi);
    const QString venda = Venda ? QStringLiteral("'%1'").arg(QLatin1String(Venda)) : QStringLiteral("null");
    db.Connection().ExecuteDirect(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, "
                                                 "DTA_VENDA, REVENDA, KM_MEDIA) values (1, '%1', '%2', 2025, %3, %4, %5)")
                                      .arg(c, QLatin1String(Modelo), venda)
                                      .arg(Revenda)
                                      .arg(KmMedia));
    // An older stay of the same chassis, sold long ago as used: only the latest sale counts.
    db.Connection().ExecuteDirect(QStringLiteral("insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, NOVO_USADO, "
                                                 "DTA_VENDA) values (1, %1, %2, '%3', 'U', '2001-01-01')")
                                      .arg(Revenda)
                                      .arg(++veiculo_)
                                      .arg(c));
    db.Connection().ExecuteDirect(QStringLiteral("insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, NOVO_USADO, "
                                                 "DTA_VENDA) values (1, %1, %2, '%3', '%4', %5)")
                                      .arg(Revenda)
                                      .arg(++veiculo_)
                                      .arg(c, QLatin1String(NovoUsado), Venda ? venda : QStringLiteral("'2002-01-01'")));
    db.Connection().ExecuteDirect(QStringLiteral("insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) "
                                                 "values ('%1', %2, '%3')")
                                      .arg(c)
                                      .arg(Cliente)
                                      .arg(Atual ? QStringLiteral("S") : QStringLiteral("N")));
  }
  QVariant Le(const QString &sql) {
    auto st = db.Connection().Prepare(sql);
    st->Execute();
    QVariant v = st->Fetch() ? st->GetValue(0) : QVariant();
    st->CloseCursor();
    return v;
  }
  testsupport::TestDatabase db;
  int veiculo_ = 0;
};

}  // namespace

TEST_F(Classificacao, FiltrosDosVeiculos) {
  // Customer 1: a new VW sold in March 2026 by dealership 2, a used Ford sold in 2024 by 3, and a
  // VW of which the customer is no longer the owner.
  Veiculo("VW1", "GOL1", 2, "N", "2026-03-01", 1);
  Veiculo("KA1", "KA1", 3, "U", "2024-01-10", 1);
  Veiculo("VW9", "GOL1", 2, "N", "2026-03-01", 1, false);
  struct Caso {
    const char *marca, *modelo, *local, *novoUsado;
    int aquisicao, veiculos;
    bool esperado;
  };
  const Caso casos[] = {
      {"", "", "", "", 0, 2, true},
      {"", "", "", "", 0, 3, false},  // the former vehicle does not count
      {"'VW',", "", "", "", 0, 2, false},
      {"'VW',", "", "", "", 0, 1, true},
      {"'FORD','V", "", "", "", 0, 1, true},   // the unclosed value is dropped
      {"'FORD','V", "", "", "", 0, 2, false},
      {"", "'KA1'", "", "", 0, 2, false},
      {"", "'KA1', 'GOL1'", "", "", 0, 2, true},
      {"", "", "1.2", "", 0, 1, true},
      {"", "", "1.2", "", 0, 2, false},
      {"", "", "1.2,1.3", "", 0, 2, true},
      {"", "", "", "Usado", 0, 2, false},
      {"", "", "", "U", 0, 1, true},
      {"", "", "", "X", 0, 2, true},
      {"", "", "", "", 6, 2, false},  // sold since 15/12/2025
      {"", "", "", "", 6, 1, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.marca << "|" << c.modelo << "|" << c.local << "|" << c.novoUsado << "|"
                                    << c.aquisicao << "|" << c.veiculos);
    TdmIntegracaoQuorDMSFuncoesGerais m;
    EXPECT_EQ(m.TestaParametroClassificacao(db.Connection(), 1, 1, c.veiculos, c.aquisicao, 2,
                                            QString::fromUtf8(c.marca), QString::fromUtf8(c.modelo),
                                            QString::fromUtf8(c.local), QString::fromUtf8(c.novoUsado), kIB, kHoje),
              c.esperado);
  }
}

TEST_F(Classificacao, RevisoesDoCiclo) {
  Executa({
      "insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (1, 'VW', 'GOL1')",
      "insert into OFI_CICLO_MODELO_ANO (ID, ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (1, 1, 10, 2020, 2030)",
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (1, 10, 1, 10000, 12, 2, 'MO1')",
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (2, 10, 2, 20000, 24, 2, 'MO2')",
      // Another maintenance group's item never counts.
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (3, 10, 1, 1000, 1, 5, 'MO1')",
      "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 1, 'MO1')",
      // CH1's first revision was done (twice, on two contacts); CH2's contact left it undone.
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 1, 'CH1', 1)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 2, 'CH1', 1)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 3, 'CH2', 1)",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, SERVICO, SITUACAO) values (1, 2, 1, 1, 1, 'N')",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, SERVICO, SITUACAO) values (1, 2, 2, 1, 1, 'N')",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, SERVICO, SITUACAO) values (1, 2, 3, 1, 1, 'C')",
      // CH5 did the due revision and the 24-month one ahead of time; CH6 only the one ahead of time.
      "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 2, 'MO2')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 4, 'CH5', 1)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 5, 'CH5', 2)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 6, 'CH6', 2)",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, SERVICO, SITUACAO) values (1, 2, 4, 1, 1, 'N')",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, SERVICO, SITUACAO) values (1, 2, 5, 1, 2, 'N')",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, SERVICO, SITUACAO) values (1, 2, 6, 1, 2, 'N')",
  });
  // Sold 16 whole months before the processing date at 500 km a month: the 12-month item is
  // due, the 24-month one (20000 km) not yet. CH4 runs 2000 km a month: both are due by km.
  Veiculo("CH1", "GOL1", 2, "N", "2025-01-16", 5, true, 500);
  Veiculo("CH2", "GOL1", 2, "N", "2025-01-16", 6, true, 500);
  Veiculo("CH3", "GOL1", 2, "N", nullptr, 7, true, 500);
  Veiculo("CH4", "GOL1", 2, "N", "2025-01-16", 8, true, 2000);
  Veiculo("CH5", "GOL1", 2, "N", "2025-01-16", 9, true, 500);
  Veiculo("CH6", "GOL1", 2, "N", "2025-01-16", 10, true, 500);
  struct Caso {
    const char *chassi;
    int feitas, devidas;
  } casos[] = {{"CH1", 1, 1}, {"CH2", 0, 1}, {"CH3", 0, 0}, {"CH4", 0, 2}, {"CH5", 2, 1}, {"CH6", 1, 1}, {"NENHUM", 0, 0}};
  TdmIntegracaoQuorDMSFuncoesGerais m;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.chassi);
    int devidas = -1;
    EXPECT_EQ(m.BuscaNroRevisoes(db.Connection(), QString::fromLatin1(c.chassi), kIB, 1, kHoje, devidas), c.feitas);
    EXPECT_EQ(devidas, c.devidas);
  }
  // Revisions decide with condition 1 even without a vehicle count; condition 2 grants it on the
  // vehicles alone.
  const auto testa = [&](int cliente, int condicao) {
    return m.TestaParametroClassificacao(db.Connection(), 1, cliente, 0, 0, condicao, {}, {}, {}, {}, kIB, kHoje);
  };
  EXPECT_TRUE(testa(5, 1));
  EXPECT_FALSE(testa(6, 1));
  EXPECT_TRUE(testa(6, 2));
  EXPECT_TRUE(testa(7, 1));  // no sale date: nothing due
  // Up to date is every due revision done, whatever was done ahead of time.
  EXPECT_TRUE(testa(9, 1));
  EXPECT_FALSE(testa(10, 1));
}

// A cycle whose sale dates end on 16/01/2025 holds a vehicle sold at 15:30 of that day; one sold
// at 00:00 of the next day is outside it.
TEST_F(Classificacao, CicloAteODiaDaVendaComHora) {
  Executa({
      "insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (1, 'VW', 'GOL1')",
      "insert into OFI_CICLO_MODELO_ANO (ID, ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM, DTA_VENDA_INI, "
      "DTA_VENDA_FIM) values (1, 1, 10, 2020, 2030, '2025-01-01', '2025-01-16')",
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (1, 10, 1, 10000, 12, 2, 'MO1')",
  });
  Veiculo("CH1", "GOL1", 2, "N", "2025-01-16 15:30:00", 5, true, 500);
  Veiculo("CH2", "GOL1", 2, "N", "2025-01-17 00:00:00", 6, true, 500);
  TdmIntegracaoQuorDMSFuncoesGerais m;
  for (const auto &[chassi, devidasEsperadas] : {std::pair{"CH1", 1}, std::pair{"CH2", 0}}) {
    SCOPED_TRACE(chassi);
    int devidas = -1;
    EXPECT_EQ(m.BuscaNroRevisoes(db.Connection(), QString::fromLatin1(chassi), kIB, 1, kHoje, devidas), 0);
    EXPECT_EQ(devidas, devidasEsperadas);
  }
}

// Whole months in use at a month's end: a vehicle sold on the 31st has its first month whole on
// the last day of a shorter month (29/02 of a leap year, 28/02, 30/04), as the day one month after
// it is; the day before, the month is not whole yet. The item due at one month counts then.
TEST_F(Classificacao, MesInteiroNoFimDoMes) {
  Executa({
      "insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (1, 'VW', 'GOL1')",
      "insert into OFI_CICLO_MODELO_ANO (ID, ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (1, 1, 10, 2020, 2030)",
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (1, 10, 1, 99000, 1, 2, 'MO1')",
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (2, 10, 2, 99000, 3, 2, 'MO2')",
  });
  Veiculo("CH1", "GOL1", 2, "N", "2024-01-31 15:30:00", 5, true, 10);
  Veiculo("CH2", "GOL1", 2, "N", "2025-01-31", 6, true, 10);
  Veiculo("CH3", "GOL1", 2, "N", "2025-03-31", 7, true, 10);
  Veiculo("CH4", "GOL1", 2, "N", "2024-11-30", 8, true, 10);
  struct Caso {
    const char *chassi, *hoje;
    int devidas;
  } casos[] = {
      {"CH1", "28/02/2024", 0}, {"CH1", "29/02/2024", 1}, {"CH1", "30/04/2024", 2},
      {"CH2", "27/02/2025", 0}, {"CH2", "28/02/2025", 1}, {"CH2", "01/03/2025", 1},
      {"CH3", "29/04/2025", 0}, {"CH3", "30/04/2025", 1},
      {"CH4", "27/02/2025", 1}, {"CH4", "28/02/2025", 2},  // 30/11 to 28/02: three whole months
  };
  TdmIntegracaoQuorDMSFuncoesGerais m;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.chassi << " " << c.hoje);
    int devidas = -1;
    EXPECT_EQ(m.BuscaNroRevisoes(db.Connection(), QString::fromLatin1(c.chassi), kIB, 1, QString::fromLatin1(c.hoje),
                                 devidas),
              0);
    EXPECT_EQ(devidas, c.devidas);
  }
}

// A chassis followed by two companies of the group has a card in each (company 1, dealership 2,
// and company 2, dealership 1, both GOL1 of 2025 sold on 16/01/2025 at 500 km a month). It is one
// vehicle: 16 whole months and 8000 km make the 12-month item due and not the 24-month one, so one
// revision is due and one was done; and the customer owns one vehicle, not two.
TEST_F(Classificacao, VeiculoSeguidoPorDuasEmpresas) {
  Executa({
      "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (2, 1, 'VW')",
      "insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (2, 'GOL1', 1)",
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, DTA_VENDA, REVENDA, KM_MEDIA) values "
      "(2, 'CH1', 'GOL1', 2025, '2025-01-16', 1, 500)",
      "insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (1, 'VW', 'GOL1')",
      "insert into OFI_CICLO_MODELO_ANO (ID, ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (1, 1, 10, 2020, 2030)",
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (1, 10, 1, 10000, 12, 2, 'MO1')",
      "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, TIPO_REVISAO_SERVICO, KM, QTD_MESES, "
      "GRUPO_MANUTENCAO, MAODEOBRA) values (2, 10, 2, 20000, 24, 2, 'MO2')",
      "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 1, 'MO1')",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 1, 'CH1', 1)",
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, SERVICO, SITUACAO) values (1, 2, 1, 1, 1, 'N')",
  });
  Veiculo("CH1", "GOL1", 2, "N", "2025-01-16", 5, true, 500);
  TdmIntegracaoQuorDMSFuncoesGerais m;
  int devidas = -1;
  EXPECT_EQ(m.BuscaNroRevisoes(db.Connection(), QStringLiteral("CH1"), kIB, 1, kHoje, devidas), 1);
  EXPECT_EQ(devidas, 1);
  struct Caso {
    int veiculos, condicao;
    const char *local;
    bool esperado;
  } casos[] = {
      {2, 2, "", false},   // one vehicle only
      {1, 1, "", true},    // one vehicle, its one due revision done
      {1, 1, "2.1", true},  // reached through the other company's card as well
      {1, 1, "1.2", true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.veiculos << "/" << c.condicao << "/" << c.local);
    EXPECT_EQ(m.TestaParametroClassificacao(db.Connection(), 1, 5, c.veiculos, 0, c.condicao, {}, {},
                                            QString::fromLatin1(c.local), {}, kIB, kHoje),
              c.esperado);
  }
}

TEST_F(Classificacao, ClasseGravadaNoCliente) {
  Executa({
      "insert into CAC_PARAMETRO (EMPRESA, REVENDA, CLASSIFICA_CLIENTE_ESPECIAL, NRO_VEICULO_C1, CONDICAO_C1, "
      "NRO_VEICULO_C2, CONDICAO_C2, MARCA_C2, NRO_VEICULO_C3, CONDICAO_C3) values (1, 2, 'S', 3, 2, 2, 2, '''VW'',', 1, 2)",
      "insert into CAC_PARAMETRO (EMPRESA, REVENDA, CLASSIFICA_CLIENTE_ESPECIAL, NRO_VEICULO_C1, CONDICAO_C1) "
      "values (1, 3, 'N', 1, 2)",
      "insert into FAT_CLIENTE (CLIENTE, TIPOCLI) values (1, 'X')",
      "insert into FAT_CLIENTE (CLIENTE, TIPOCLI) values (2, 'X')",
      "insert into FAT_CLIENTE (CLIENTE, TIPOCLI) values (3, 'X')",
      "insert into FAT_CLIENTE (CLIENTE, TIPOCLI, DTA_INCLUSAO_ESPECIAL) values (4, '1', '2020-01-01')",
      "insert into FAT_CLIENTE (CLIENTE, TIPOCLI, BLOQUEIO_CREDITO) values (5, 'X', '2')",
  });
  // 1: three vehicles (class 1); 2: two VWs (classes 2 and 3: 2); 3: one Ford (class 3); 4: none;
  // 5: three vehicles but a credit block.
  Veiculo("A1", "GOL1", 2, "N", "2026-01-01", 1);
  Veiculo("A2", "GOL1", 2, "N", "2026-01-01", 1);
  Veiculo("A3", "KA1", 2, "N", "2026-01-01", 1);
  Veiculo("B1", "GOL1", 2, "N", "2026-01-01", 2);
  Veiculo("B2", "GOL1", 2, "N", "2026-01-01", 2);
  Veiculo("C1", "KA1", 2, "N", "2026-01-01", 3);
  Veiculo("E1", "GOL1", 2, "N", "2026-01-01", 5);
  Veiculo("E2", "GOL1", 2, "N", "2026-01-01", 5);
  Veiculo("E3", "GOL1", 2, "N", "2026-01-01", 5);
  struct Caso {
    int revenda, cliente, classe;
    const char *tipocli;
    bool comData;
  } casos[] = {
      {2, 1, 1, "1", true}, {2, 2, 2, "2", true}, {2, 3, 3, "3", true}, {2, 4, 0, "N", false},
      {2, 5, 0, "X", false},  // credit restriction: untouched
      {3, 1, 0, "1", true},   // the switch is off: untouched
      {9, 2, 0, "2", true},   // no parameters at all
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.revenda << "/" << c.cliente);
    TdmIntegracaoQuorDMSFuncoesGerais m;
    EXPECT_EQ(m.ClassificaCliente(db.Connection(), 1, c.revenda, c.cliente, kIB, kHoje, 0), c.classe);
    const QString onde = QStringLiteral(" from FAT_CLIENTE where CLIENTE = ") + QString::number(c.cliente);
    EXPECT_EQ(Le(QStringLiteral("select TIPOCLI") + onde).toString().trimmed(), QString::fromLatin1(c.tipocli));
    const QVariant data = Le(QStringLiteral("select DTA_INCLUSAO_ESPECIAL") + onde);
    EXPECT_EQ(data.isNull(), !c.comData);
  }
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select DTA_INCLUSAO_ESPECIAL from FAT_CLIENTE where CLIENTE = 3")).toDouble(),
                   runtime::EncodeDate(2026, 6, 15));
}

TEST_F(Classificacao, ListasQueNaoSeLeemSaoRecusadas) {
  Veiculo("A1", "GOL1", 2, "N", "2026-01-01", 1);
  TdmIntegracaoQuorDMSFuncoesGerais m;
  const auto testa = [&](const char *marca, const char *local) {
    return m.TestaParametroClassificacao(db.Connection(), 1, 1, 1, 0, 2, QString::fromUtf8(marca), {},
                                         QString::fromUtf8(local), {}, kIB, kHoje);
  };
  struct Caso {
    const char *marca, *local, *nome;
  } casos[] = {
      {"VW", "", "Marca"},                       // no quotes at all
      {"'VW' or 1=1 or 'a'", "", "Marca"},      // text between values
      {"'VW'", "1", "Local"},                     // a pair without "."
      {"'VW'", "1.2) or (1=1", "Local"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.marca + std::string("|") + c.local);
    try {
      testa(c.marca, c.local);
      ADD_FAILURE() << "aceitou";
    } catch (const runtime::Exception &e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.nome))) << e.Message().toStdString();
    }
  }
  EXPECT_TRUE(testa("'V''W', 'VW'", "1.2"));  // a quote inside a value is fine

  // Through the classification the message names the column.
  Executa({"insert into CAC_PARAMETRO (EMPRESA, REVENDA, CLASSIFICA_CLIENTE_ESPECIAL, NRO_VEICULO_C1, CONDICAO_C1, "
           "LOCAL_COMPRA_C1) values (1, 2, 'S', 1, 2, '1;2')",
           "insert into FAT_CLIENTE (CLIENTE, TIPOCLI) values (1, 'X')"});
  try {
    m.ClassificaCliente(db.Connection(), 1, 2, 1, kIB, kHoje, 0);
    ADD_FAILURE() << "aceitou";
  } catch (const runtime::Exception &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("LOCAL_COMPRA_C1"))) << e.Message().toStdString();
  }
  EXPECT_EQ(Le(QStringLiteral("select TIPOCLI from FAT_CLIENTE where CLIENTE = 1")).toString().trimmed(), "X");
}

TEST_F(Classificacao, InstanciaNovaJaAdaptaParaOBanco) {
  // A fresh instance's first statement already passes the hook, for dealership 1, untrimmed.
  TdmIntegracaoQuorDMSFuncoesGerais m;
  m.TestaParametroClassificacao(db.Connection(), 1, 1, 1, 0, 2, {}, {}, {}, {}, QStringLiteral("SQLSERVER"), kHoje);
  EXPECT_EQ(m.sPbBanco, "SQLSERVER");
  EXPECT_EQ(m.sdsAux.CommandText(),
            ZynUtils::ConverteSQLBancoDados(m.sdsAux.ComandoEscrito(), QStringLiteral("SQLSERVER"), 1, false));
}

TEST(ClassificacaoListas, AjustaListaAspasEMontaCondicaoPares) {
  using M = TdmIntegracaoQuorDMSFuncoesGerais;
  const std::pair<const char *, const char *> listas[] = {
      {"", ""}, {"'A','B',", "'A','B'"}, {"'A','B','C", "'A','B'"}, {"'A'  ", "'A'"}, {"abc", ""}, {"'A", ""},
  };
  for (const auto &[entrada, saida] : listas) EXPECT_EQ(M::AjustaListaAspas(QString::fromLatin1(entrada)), saida) << entrada;

  const QString e = QStringLiteral("FS.EMPRESA"), r = QStringLiteral("FS.REVENDA"), v = QStringLiteral(",");
  EXPECT_EQ(M::MontaCondicaoPares(QStringLiteral("1.3,2.1"), e, r, v, 0),
            "(FS.EMPRESA = 1 and FS.REVENDA = 3) or (FS.EMPRESA = 2 and FS.REVENDA = 1)");
  EXPECT_EQ(M::MontaCondicaoPares(QStringLiteral("1.3,2.1"), e, r, v, 1), "FS.EMPRESA in (1,2)");
  EXPECT_EQ(M::MontaCondicaoPares(QStringLiteral("1.3,2.1"), e, r, v, 2), "1,2");
}
