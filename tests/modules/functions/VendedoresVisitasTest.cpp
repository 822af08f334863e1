// The origin of an invoice, its sellers, and the visit and fleet rules of the general functions
// module on a real database: origins by brand and CRM contact, seller insert, update and delete
// with their messages, the visit cascade over the working calendar, half days and the quota
// error, fleet classes and region conditions, and the month-end contact test.
#include <gtest/gtest.h>

#include "common/zynutils/SqlBuilders.h"
#include "platform/runtime/DateFormat.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

class VendedoresVisitas : public FuncoesBanco {
 protected:
  // An invoice of dealership 1.2 with number N, its CRM contact and the lines asked for.
  void Nota(int N, const char *Origem, bool Itens, bool Veiculos = false, bool Servicos = false,
            bool DescLivre = false) {
    const QString chave = QStringLiteral("1, 2, %1, '1', 'V01', 1").arg(N);
    const QString campos =
        QStringLiteral("EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR");
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (%1, CONTATO) values (%2, %3)").arg(campos, chave).arg(Origem ? N : 0));
    if (Origem)
      Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, %1, %2)")
                  .arg(N)
                  .arg(QString::fromUtf8(Origem) == u"NULL" ? QStringLiteral("null")
                                                             : QStringLiteral("'%1'").arg(QString::fromUtf8(Origem))));
    if (Itens) Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (%1, ORDEM) values (%2, 1)").arg(campos, chave));
    if (Veiculos) Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (%1) values (%2)").arg(campos, chave));
    if (Servicos) Executa(QStringLiteral("insert into FAT_MOVIMENTO_SERVICO (%1) values (%2)").arg(campos, chave));
    if (DescLivre) Executa(QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (%1) values (%2)").arg(campos, chave));
  }
  QString Origem(int N) { return f->BuscaOrigem(1, 2, N, 1, QStringLiteral("1"), QStringLiteral("V01")); }
};

TEST_F(VendedoresVisitas, OrigemPorMarcaEContato) {
  Nota(1, "V", true);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set PROCESSO_CUMMINS = 'C' where NUMERO_NOTA_FISCAL = 1"));
  // The buy-back rows of invoice 1 in every brand's table but CUMI's Partnet.
  for (const char *t : {"MBB_RECOMPRA", "GMC_RECOMPRA", "CUM_CUMPAS_PEDIDO_ITENS"})
    Executa(QStringLiteral("insert into %1 (EMPRESA, REVENDA, PEDIDO, ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
                           "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, 1, 1, 1, '1', 'V01', 1)")
                .arg(QLatin1String(t)));
  const std::pair<const char *, const char *> marcas[] = {{"MBB", "A"}, {"GM", "A"}, {"CUMI", "A"}, {"FORD", "V"}, {"", "V"}};
  for (const auto &[marca, origem] : marcas) {
    apl.SetMarca(QString::fromLatin1(marca));
    EXPECT_EQ(Origem(1), origem) << marca;
  }
  // Not a Cummins order invoice: CUMI looks in Partnet, which has no row.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set PROCESSO_CUMMINS = null"));
  apl.SetMarca(QStringLiteral("CUMI"));
  EXPECT_EQ(Origem(1), "V");
  apl.SetMarca(QString());

  Nota(2, "V", true, false, false, true);  // free description wins over the contact
  Nota(3, "E", true, true);
  Nota(4, "E", false, true);
  Nota(5, "E", false);
  Nota(6, "O", false, false, true);
  Nota(7, "O", false);
  Nota(8, "OV", false);
  Nota(9, "X", false);
  Nota(10, "", false);
  Nota(11, "NULL", false);
  Nota(12, nullptr, true);  // no contact
  const std::pair<int, const char *> casos[] = {{2, "L"},  {3, "P"},  {4, "V"},  {5, "E"},  {6, "S"}, {7, "O"},
                                                {8, "OV"}, {9, "P"},  {10, "P"}, {11, "P"}, {12, "P"}};
  for (const auto &[n, origem] : casos) EXPECT_EQ(Origem(n), origem) << n;
}

TEST_F(VendedoresVisitas, VendedoresDaNota) {
  TdmFuncoesGeraisServer &s = f->Servidor();
  auto Manutencao = [&](const char *op, int vendedor, const char *tipo, int novo = -1) {
    return s.ManutencaoVendedorNota(QString::fromLatin1(op), 1, 2, 77, QStringLiteral("1"), QStringLiteral("V01"), 1,
                                    vendedor, QString::fromLatin1(tipo), &cb, novo);
  };
  auto Vendedores = [&] {
    return Lista(QStringLiteral("select VENDEDOR || coalesce(TIPO_VENDEDOR, '?') from FAT_NOTAS_VENDEDOR order by VENDEDOR"));
  };
  const QString k2353 = QStringLiteral("mtError#$#[Erro 2353] O vendedor selecionado já está associado a esta nota fiscal.");

  EXPECT_TRUE(Manutencao("insert", 10, "A"));  // the first is the normal seller, whatever the kind given
  EXPECT_TRUE(Manutencao("INSERT", 11, "N"));
  EXPECT_EQ(Vendedores(), "10N 11A");
  EXPECT_FALSE(Manutencao("INSERT", 11, ""));
  EXPECT_FALSE(Manutencao("UPDATE", 11, "", 10));
  EXPECT_EQ(cb.textos, (QStringList{k2353, k2353}));
  EXPECT_FALSE(Manutencao("UPDATE", 11, "", -1));
  EXPECT_TRUE(Manutencao("UPDATE", 11, "", 12));
  EXPECT_EQ(Vendedores(), "10N 12A");
  // 11 is no longer on the invoice: nothing to replace, and no success reported.
  EXPECT_FALSE(Manutencao("UPDATE", 11, "", 13));
  EXPECT_EQ(Vendedores(), "10N 12A");
  EXPECT_EQ(cb.textos.size(), 2);

  EXPECT_TRUE(s.ExisteVendedorTipo(1, 2, 77, "1", "V01", 1, "a", 12));
  EXPECT_TRUE(s.ExisteVendedorTipo(1, 2, 77, "1", "V01", 1, "N", -1));
  EXPECT_FALSE(s.ExisteVendedorTipo(1, 2, 77, "1", "V01", 1, "N", 12));
  EXPECT_FALSE(s.ExisteVendedorTipo(1, 2, 77, "1", "V01", 1, "X", -1));
  EXPECT_FALSE(Manutencao("MERGE", 10, "N"));

  // Deleting a seller who is not on the invoice under the kind given removes nothing: no success
  // reported, no message, every row still there.
  EXPECT_TRUE(Manutencao("INSERT", 14, ""));
  cb.textos.clear();
  const std::pair<int, const char *> semLinha[] = {{10, "A"}, {13, "A"}, {11, "a"}};
  for (const auto &[vendedor, tipo] : semLinha) EXPECT_FALSE(Manutencao("DELETE", vendedor, tipo)) << vendedor << tipo;
  EXPECT_EQ(Vendedores(), "10N 12A 14A");
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_TRUE(Manutencao("DELETE", 14, "A"));
  EXPECT_EQ(Vendedores(), "10N 12A");

  cb.textos.clear();
  EXPECT_FALSE(Manutencao("DELETE", 10, ""));  // the normal one while an aggregated exists
  EXPECT_EQ(cb.textos, QStringList{QStringLiteral(
                           "mtError#$#[Erro 2354] O vendedor normal não pode ser excluído se existirem vendedores agregados")});
  EXPECT_TRUE(Manutencao("DELETE", 12, "A"));
  EXPECT_EQ(Vendedores(), "10N");
  // No aggregated seller is left: deleting 10 as an aggregated one finds no such row either, and
  // the normal seller stays.
  cb.textos.clear();
  EXPECT_FALSE(Manutencao("DELETE", 10, "A"));
  EXPECT_EQ(Vendedores(), "10N");
  EXPECT_TRUE(cb.textos.isEmpty());
  cb.textos.clear();
  EXPECT_TRUE(Manutencao("DELETE", 10, "N"));  // the last one goes, with a warning
  EXPECT_EQ(Vendedores(), "");
  EXPECT_EQ(cb.textos, QStringList{QStringLiteral("mtError#$#[Erro 2355] Observe que a nota fiscal não possui mais "
                                                  "nenhum vendedor. \nNotas fiscais sem vendedor podem afetar a "
                                                  "emissão de vários relatórios!")});
  // The invoice has no seller left: deleting one again deletes nothing and warns of nothing.
  cb.textos.clear();
  EXPECT_FALSE(Manutencao("DELETE", 10, "N"));
  EXPECT_TRUE(cb.textos.isEmpty());
  Executa(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (1, 2, 77, '1', 'V01', 1, 20, null)"));
  EXPECT_TRUE(s.ExisteVendedorTipo(1, 2, 77, "1", "V01", 1, "N", 20));  // a null kind is normal
}

class Visitas : public VendedoresVisitas {
 protected:
  void SetUp() override {
    VendedoresVisitas::SetUp();
    // Mon 15 N, Tue 16 N, Wed 17 half day, Thu 18 N, Fri 19 N, Sat 20 and Sun 21 off, Mon 22 N.
    const std::pair<int, const char *> dias[] = {{15, "N"}, {16, "N"}, {17, "1"}, {18, "N"},
                                                 {19, "N"}, {20, "S"}, {21, "D"}, {22, "N"}};
    for (const auto &[d, tipo] : dias)
      Executa(QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, "
                             "'2026-06-%1', '%2')")
                  .arg(d)
                  .arg(QLatin1String(tipo)));
    ExecutaVarios({"insert into GER_USUARIO (USUARIO, QTD_VISITAS_DIA) values (7, 2)",
                   "insert into GER_USUARIO (USUARIO, QTD_VISITAS_DIA) values (8, null)"});
  }
  // An open visit contact of user 7 on the day, with an interest of that propensity (none: -1).
  void Visita(int Contato, const char *Quando, int Propensao) {
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, ORIGEM, TIPO_FROTA, "
                           "USUARIO_ENCAMINHADO_ORIGINAL) values (1, 2, %1, '%2', 'A', 'V', 1, 7)")
                .arg(Contato)
                .arg(QLatin1String(Quando)));
    if (Propensao >= 0)
      Executa(QStringLiteral("insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE, POSSIBILIDADE_FECHAR) "
                             "values (1, 2, %1, 1, %2)")
                  .arg(Contato)
                  .arg(Propensao));
  }
  QString Agenda() {
    return Lista(QStringLiteral(
        "select trim(CONTATO || '@' || extract(day from DTA_CONTATO) || iif(extract(hour from DTA_CONTATO) = 0, '', 'h')) "
        "from CAC_CONTATO where not exists (select 1 from CAC_PROVIDENCIA P where P.CONTATO = CAC_CONTATO.CONTATO) "
        "union all select trim(CONTATO || '.' || PROVIDENCIA || '@' || extract(day from DTA_PROVIDENCIA) || "
        "iif(extract(hour from DTA_PROVIDENCIA) = 0, '', 'h')) from CAC_PROVIDENCIA order by 1"));
  }
  bool Ajusta(int Dia, int Usuario = 7, bool MeioExpediente = false) {
    return f->Servidor().AjustaVisitas(runtime::DateTimeToStr(runtime::EncodeDate(2026, 6, Dia)), Usuario, &cb, false,
                                       MeioExpediente, false, 0, 0);
  }
};

TEST_F(Visitas, DiaAcimaDaCotaEmpurraAsDeMenorPropensao) {
  Visita(1, "2026-06-15 09:00", 3);
  Visita(2, "2026-06-15 10:00", -1);  // no interest counts -1: the first to go
  Visita(3, "2026-06-15 11:00", 1);
  Visita(4, "2026-06-15 12:00", 2);  // a visit through its open providence
  ExecutaVarios({
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA, TIPO_FROTA, "
      "USUARIO_ENCAMINHADO) values (1, 2, 4, 1, '2026-06-15 12:00', 1, 7)",
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA, TIPO_FROTA, "
      "USUARIO_ENCAMINHADO, PROVIDENCIA_ENCERRADA) values (1, 2, 4, 2, '2026-06-15 13:00', 1, 7, 'S')",
  });
  Visita(5, "2026-06-16 09:00", 0);
  // Monday keeps 1 and 4.1; 2 and 3 go to Tuesday at 00:00, which then holds three: 2 (-1)
  // moves on past the half day to Thursday, which holds fewer than the quota.
  EXPECT_TRUE(Ajusta(15));
  EXPECT_EQ(Agenda(), "1@15h 2@18 3@16 4.1@15h 4.2@15h 5@16h");
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_TRUE(Ajusta(15));  // already in order: nothing moves
  EXPECT_EQ(Agenda(), "1@15h 2@18 3@16 4.1@15h 4.2@15h 5@16h");
}

// The day's visits are those of its whole calendar day: one stamped in the last second's
// fractions counts, and a reference with a time of day neither leaves out that day's morning nor
// takes in the next one's.
TEST_F(Visitas, DiaInteiroDaReferencia) {
  Visita(1, "2026-06-15 08:00", 3);
  Visita(2, "2026-06-15 23:59:59.5", -1);
  Visita(3, "2026-06-15 12:00", 2);
  EXPECT_TRUE(Ajusta(15));
  EXPECT_EQ(Agenda(), "1@15h 2@16 3@15h");

  Visita(5, "2026-06-18 08:00", -1);
  Visita(6, "2026-06-18 11:00", 3);
  Visita(7, "2026-06-18 12:00", 2);
  Visita(8, "2026-06-19 09:00", 1);
  EXPECT_TRUE(f->Servidor().AjustaVisitas(
      runtime::DateTimeToStr(runtime::EncodeDate(2026, 6, 18) + runtime::EncodeTime(10, 0, 0)), 7, &cb, false, false,
      false, 0, 0));
  EXPECT_EQ(Agenda(), "1@15h 2@16 3@15h 5@19 6@18h 7@18h 8@19h");
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST_F(Visitas, MeioExpedienteECotaNaoConfigurada) {
  EXPECT_TRUE(f->DiaMeioExpediente(runtime::EncodeDate(2026, 6, 17)));
  EXPECT_FALSE(f->DiaMeioExpediente(runtime::EncodeDate(2026, 6, 16)));
  EXPECT_FALSE(f->DiaMeioExpediente(runtime::EncodeDate(2026, 7, 1)));

  Executa(QStringLiteral("update GER_USUARIO set QTD_VISITAS_DIA = 5 where USUARIO = 7"));
  Visita(1, "2026-06-17 09:00", 2);
  Visita(2, "2026-06-17 10:00", 1);
  Visita(3, "2026-06-17 11:00", 3);
  EXPECT_TRUE(Ajusta(17, 7, true));  // 5 on a half day is 2
  EXPECT_EQ(Agenda(), "1@17h 2@18 3@17h");

  EXPECT_FALSE(Ajusta(17, 8));
  EXPECT_FALSE(Ajusta(17, 99));
  EXPECT_EQ(cb.textos,
            (QStringList{QStringLiteral("mtError#$#[Erro 2441] Não foi possível obter a quantidade de visitas diárias do usuário [8]!"),
                         QStringLiteral("mtError#$#[Erro 2441] Não foi possível obter a quantidade de visitas diárias do usuário [99]!")}));
  EXPECT_EQ(Agenda(), "1@17h 2@18 3@17h");

  // A calendar that ends before the next working day: error 2442 with the reason.
  cb.textos.clear();
  Executa(QStringLiteral("update GER_USUARIO set QTD_VISITAS_DIA = 1 where USUARIO = 7"));
  Visita(8, "2026-06-22 09:00", 1);
  Visita(9, "2026-06-22 10:00", 2);
  EXPECT_FALSE(Ajusta(22));
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(QStringLiteral("mtError#$#[Erro 2442] Erro ao agendar as visitas da sistemática!\n")))
      << cb.textos[0].toStdString();
  EXPECT_EQ(Agenda(), "1@17h 2@18 3@17h 8@22h 9@22h");
}

TEST_F(VendedoresVisitas, FrotaPropensaoEFrequencias) {
  ExecutaVarios({
      "insert into OFI_TAMANHO_FROTA (TAMANHO_FROTA, MINIMO, MAXIMO) values (1, 1, 10)",
      "insert into OFI_TAMANHO_FROTA (TAMANHO_FROTA, MINIMO, MAXIMO) values (2, 11, 50)",
      "insert into CAC_FREQUENCIA_VISITA (TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values (1, 3, 30)",
      "insert into CAC_FREQUENCIA_VISITA (TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values (2, 3, 15)",
      "insert into CAC_FREQUENCIA_VISITA (TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values (2, 4, 20)",
      "insert into CAC_FREQUENCIA_VISITA_REGIAO (REGIAO, TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values ('SUL', 2, 3, 7)",
      "insert into CAC_FREQUENCIA_VISITA_REGIAO (REGIAO, TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values ('NORTE', 2, 3, 9)",
  });
  EXPECT_EQ(f->ObtemQtdDiasProximaVisita(1, 2, 12, 3, ""), 15);
  EXPECT_EQ(f->ObtemQtdDiasProximaVisita(1, 2, 5, 3, ""), 30);
  EXPECT_EQ(f->ObtemQtdDiasProximaVisita(1, 2, -1, 4, ""), 20);
  EXPECT_EQ(f->ObtemQtdDiasProximaVisita(1, 2, 100, 3, ""), 0);

  const std::pair<const char *, int> regioes[] = {{"= 'SUL'", 7},         {" in ('NORTE', 'X')", 9}, {"LIKE 'NOR%'", 9},
                                                  {"<> 'SUL'", 9},        {"= 'D''AVILA'", 0},       {"IN('SUL')", 7}};
  for (const auto &[r, dias] : regioes) EXPECT_EQ(f->ObtemQtdDiasProximaVisita(1, 2, 12, 3, r), dias) << r;
  for (const char *r : {"= 'SUL' or 1=1", "= SUL", "IN ('A' 'B')", "> 'A'", "= 'A'; delete from GER_USUARIO",
                        "IN 'SUL'", "= 'SUL' --"})
    EXPECT_THROW(f->ObtemQtdDiasProximaVisita(1, 2, 12, 3, r), ZynUtils::ESQLValorInvalido) << r;

  ExecutaVarios({
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 50, 9)",
      "insert into VEI_FAMILIA (EMPRESA, FAMILIA, TIPO_FAMILIA) values (1, 1, 'P')",
      "insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'M1', 1)",
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, TIPO_FROTA) values (1, 'X1', 'M1', 1)",
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, TIPO_FROTA) values (1, 'X2', 'M1', 1)",
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, TIPO_FROTA) values (1, 'X3', 'M1', 2)",
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, TIPO_FROTA) values (1, 'X4', 'M1', 1)",
      "insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values ('X1', 9, 'S')",
      "insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values ('X2', 9, 'S')",
      "insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values ('X3', 9, 'S')",
      "insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values ('X4', 9, 'N')",
      "insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE, POSSIBILIDADE_FECHAR) values (1, 2, 50, 1, 2)",
      "insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE, POSSIBILIDADE_FECHAR) values (1, 2, 50, 2, 4)",
      "insert into CAC_CONTATO_LEAD (EMPRESA, REVENDA, CONTATO) values (1, 2, 50)",
  });
  EXPECT_EQ(f->ObtemTamanhoFrota(1, 2, 50, 1), 2);
  EXPECT_EQ(f->ObtemTamanhoFrota(1, 2, 50, 2), 1);
  EXPECT_EQ(f->ObtemTamanhoFrota(1, 2, 51, 1), 0);
  EXPECT_EQ(f->ObtemPropensaoCompra(1, 2, 50), 4);
  EXPECT_EQ(f->ObtemPropensaoCompra(1, 2, 51), 0);
  EXPECT_TRUE(f->ExisteInteresse(1, 2, 50));
  EXPECT_FALSE(f->ExisteProvidencia(1, 2, 50));
  EXPECT_TRUE(f->ExisteContatoLead(1, 2, 50));
  EXPECT_FALSE(f->ExisteContatoLead(1, 3, 50));
  EXPECT_EQ(f->BuscaTipoFamilia("X1"), "P");
  EXPECT_EQ(f->BuscaTipoFamilia("X9"), "");
}

TEST_F(VendedoresVisitas, ContatosDoFechamentoDoMes) {
  // June closes on Mon 29 and runs through Tue 30; the rows are stored out of date order.
  ExecutaVarios({
      "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA, ULTIMO_DIA) values (1, 2, '2026-06-30', 'N', 'N')",
      "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA, ULTIMO_DIA) values (1, 2, '2026-06-29', 'N', 'S')",
      "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA, ULTIMO_DIA) values (1, 2, '2026-05-04', 'N', 'N')",
  });
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 6, 30));
  EXPECT_TRUE(f->VerificaContatos(6, 2026, 7, "A"));  // still inside the window
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 7, 1));
  EXPECT_FALSE(f->VerificaContatos(6, 2026, 7, "A"));
  ExecutaVarios({
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, USUARIO_ENCAMINHADO, TIPO_SISTEMATICA) values (3, 9, 60, '2026-06-29 15:00', 'A', 7, 'A')",
      "insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE, POSSIBILIDADE_FECHAR) values (3, 9, 60, 1, 2)",
  });
  EXPECT_TRUE(f->VerificaContatos(6, 2026, 7, "A"));  // any company's contact counts
  EXPECT_FALSE(f->VerificaContatos(6, 2026, 8, "A"));
  EXPECT_FALSE(f->VerificaContatos(6, 2026, 7, "B"));
  Executa(QStringLiteral("update CAC_INTERESSE set POSSIBILIDADE_FECHAR = 3"));
  EXPECT_FALSE(f->VerificaContatos(6, 2026, 7, "A"));

  // May has no closing day: the window ends on its first day.
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 5, 1));
  EXPECT_TRUE(f->VerificaContatos(5, 2026, 7, "A"));
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 5, 2));
  EXPECT_FALSE(f->VerificaContatos(5, 2026, 7, "A"));
}

}  // namespace
