// Receivable titles on the embedded database: instalment values, numbering, due dates,
// withholdings, the proposal link with its trade-in compensation and discount settlement, and the
// used-vehicle credit.
#include <gtest/gtest.h>

#include <QDate>

#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "tests/modules/finance/BancadaFinanceira.h"

class TitulosFinanceiros : public BancadaFinanceira {
 protected:
  void SetUp() override {
    BancadaFinanceira::SetUp();
    geral = std::make_unique<TdmGeral>();  // numbering and permissions
    bancada::Semente &s = *semente;
    s.Basica();
    s.Condicao(21, QStringLiteral("N"), {{0, 100}});
  }
  void TearDown() override {
    geral.reset();
    BancadaFinanceira::TearDown();
  }

  void Nota(int FatOperacao, int Numero, const char *TipoTransacao = "S1", int Contato = 900,
            QDate Data = QDate(2026, 3, 9)) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", Numero}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", TipoTransacao},
                    {"CONTADOR", 1}, {"CLIENTE", 40}, {"DEPARTAMENTO", 3}, {"OPERACAO", FatOperacao + 1000},
                    {"FATOPERACAO", FatOperacao}, {"TOT_NOTA_FISCAL", 100.0}, {"CONTATO", Contato}, {"USUARIO", 7},
                    {"DTA_ENTRADA_SAIDA", QDateTime(Data, QTime())}});
  }
  void Condicao(int FatOperacao, int Contador, int Condicao, double Valor, double Iss = 0) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", Contador}, {"CONDICAO", Condicao},
                    {"VAL_OPERACAO_CONDICAO", Valor}, {"VAL_ISS_RETIDO", Iss}});
  }
  // The customer's advance of operation 240, in a transaction of its own.
  void GeraAdiantamento(double &Titulo, QString &Duplicata) {
    fin->Conexao()->StartTransaction();
    fin->GeraAdiantamentoCliente(1, 2, 240, QStringLiteral("INTERBASE"), Titulo, Duplicata, QStringLiteral("P"),
                                 &callback, false);
    fin->Conexao()->Commit();
  }
  // An in-memory dataset of the module filled from a select.
  void Preenche(data::ClientDataSet &Destino, const QString &Select) {
    fin->sdsAux.Close();
    fin->sdsAux.SetCommandText(Select);
    TdmIntegracaoFinanceiraServer::CopiaPara(fin->sdsAux, Destino);
  }
  // A sale of 5000.00 whose proposal lists PagamentoDaVenda for the sale and 2000.00 for the used
  // vehicle taken in trade, with that vehicle's open receivable (70) and purchase payable (71).
  void VendaComUsado(int FatOperacao, int Numero, double PagamentoDaVenda, const QVariant &OrigemDoReceber) {
    UsaContabilidadeDupla();
    Nota(FatOperacao, Numero);
    Condicao(FatOperacao, 1, 21, 5000);
    bancada::Semente &s = *semente;
    s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 6}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
    s.Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 6}, {"CONTADOR", 1}, {"NEGOCIACAO", 1},
                                              {"VAL_PAGAMENTO", PagamentoDaVenda},
                                              {"DTA_VENCIMENTO", QDateTime({2026, 3, 9}, {})}});
    s.Linha(QStringLiteral("VEI_PAGAMENTO"),
            {{"PROPOSTA", 6}, {"CONTADOR", 2}, {"NEGOCIACAO", 1}, {"VAL_PAGAMENTO", 2000.0}, {"AVALIACAO", 33},
             {"REVENDA_TITULO", 2}, {"TITULO", 70}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
             {"USADO_CP_EMPRESA", 1}, {"USADO_CP_REVENDA", 2}, {"USADO_CP_TITULO", 71}, {"USADO_CP_DUPLICATA", "01"},
             {"USADO_CP_CLIENTE", 40}, {"USADO_CP_TIPO", "CP"}});
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 70}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                           {"STATUS", "EM"}, {"VAL_TITULO", 2000.0}, {"OPERACAO", 8000},
                                           {"ORIGEM", OrigemDoReceber}});
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 71}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CP"},
                                           {"STATUS", "EM"}, {"VAL_TITULO", 2000.0}, {"OPERACAO", 8001}});
    s.Linha(QStringLiteral("GER_NUMERADOR"),
            {{"TABELA", "GER_OPERACAO"}, {"NUMERADOR", "OPERACAO"}, {"PROXIMO_NUMERO", 9500}});
  }
  // A sale of invoice FatOperacao whose proposal pays 45.90 of discount granted as payment on the
  // customer's receivable 70 of 137.70 (three of 45.90); the discount's settlement runs Vezes times
  // in one transaction, as once for each receivable title of the sale.
  void DescontoAgregadoDe4590(int FatOperacao, int Numero, int Vezes,
                              const QVariant &Descricao = QStringLiteral("Desconto")) {
    UsaContabilidadeDupla();
    bancada::Semente &s = *semente;
    Nota(FatOperacao, Numero);
    s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 6}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
    s.Linha(QStringLiteral("VEI_PAGAMENTO"),
            {{"PROPOSTA", 6}, {"CONTADOR", 1}, {"NEGOCIACAO", 1}, {"VAL_PAGAMENTO", 45.90}, {"TITULO", 70},
             {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"DESCONTO_AGREGADO", "S"},
             {"DES_PAGAMENTO", Descricao}});
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 70}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                           {"STATUS", "EM"}, {"VAL_TITULO", 137.70}, {"OPERACAO", 8000},
                                           {"HISTORICO", "LANCAMENTO REF. PEDIDO: 900"}});
    Condicao(FatOperacao, 1, 21, 0);
    Carrega(FatOperacao);
    contabil->RefCruzada = 77;
    data::Connection &c = *fin->Conexao();
    fin->Erro = false;
    c.StartTransaction();
    for (int vez = 0; vez < Vezes; ++vez)
      fin->BaixaDescontoAgregado(1, 2, FatOperacao + 1000, QStringLiteral("INTERBASE"), &callback);
    c.Commit();
  }
  QStringList Coluna(const QString &sql) { return PrimeiraColuna(sql); }
  // The proposal link (Modo "N") or unlink of a receivable of contact 900 and customer 40 of the
  // invoice operation FatOperacao (already loaded), in a transaction of its own.
  bool VinculoDaProposta(int FatOperacao, double Titulo, int Condicao, const char *Duplicata, double Valor,
                         TDateTime Vencimento, QChar Modo) {
    data::Connection &c = *fin->Conexao();
    c.StartTransaction();
    const bool ok = fin->AtualizaPagamentoProposta(1, 2, 900, FatOperacao + 1000, Titulo, 40, Condicao,
                                                   QLatin1String(Duplicata), QStringLiteral("CR"),
                                                   QStringLiteral("INTERBASE"), Valor, Vencimento, Modo, &callback);
    c.Commit();
    return ok;
  }
  QString Dump(const QStringList &Tabelas) { return bancada::DespejaTabelas(*fin->Conexao(), Tabelas); }

  std::unique_ptr<TdmGeral> geral;
};

// A sale in three instalments of 33.33 % + 33.33 % + 33.34 %: the last takes what the first two
// left, the invoice number is the title, the proposal payment of the last value is linked to it
// and each title gets its gate pass.
TEST_F(TitulosFinanceiros, VendaEmTresParcelasComPropostaEPortarias) {
  semente->Condicao(10, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  Nota(100, 501);
  Condicao(100, 1, 10, 100);
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 5}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  semente->Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 5}, {"CONTADOR", 1}, {"NEGOCIACAO", 1},
                                                   {"NUMERO_PAGAMENTO", 1}, {"VAL_PAGAMENTO", 33.34}});
  ASSERT_TRUE(Integra(100));
  EXPECT_TRUE(callback.Mensagens.isEmpty());
  bancada::ComparaGolden(QStringLiteral("receber_tres_parcelas"),
                         Dump({QStringLiteral("FIN_TITULO"), QStringLiteral("GER_PORTARIA"),
                               QStringLiteral("VEI_PAGAMENTO")}));
}

// Values by condition: the ISS of the first instalment, the administration fee kept or taken
// off, and the duplicate pushed past one in use.
TEST_F(TitulosFinanceiros, ValoresEDuplicatas) {
  semente->Condicao(20, QStringLiteral("F"), {{30, 50}, {60, 50}});
  semente->Condicao(22, QStringLiteral("F"), {{0, 100}});
  semente->Banco(341, {{"TAXA_ADMINISTRADORA_TR", 10.0}});
  Executa(QStringLiteral("update FIN_PARAMETRO set DESCONTA_ISS_1A_PARCELA = 'S'"));

  // Net 90.00 with 10.00 of ISS in two halves: 50.00 - 10.00, then 90.00 - 40.00.
  Nota(110, 601);
  Condicao(110, 1, 20, 90, 10);
  ASSERT_TRUE(Integra(110));
  EXPECT_EQ(Coluna(QStringLiteral("select DUPLICATA || '=' || VAL_TITULO from FIN_TITULO where TITULO = 601 order by "
                                  "DUPLICATA")),
            (QStringList{"01=40.00", "02=50.00"}));

  // The bank's fee (10 %) comes off unless the condition says the fee is not discounted.
  Executa(QStringLiteral("update FIN_PARAMETRO set DESCONTA_ISS_1A_PARCELA = 'N'"));
  Nota(111, 602);
  semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                 {{"OPERACAO", 111}, {"CONTADOR", 1}, {"CONDICAO", 22}, {"VAL_OPERACAO_CONDICAO", 200.0},
                  {"BANCO", 341}});
  ASSERT_TRUE(Integra(111));
  Executa(QStringLiteral("update FIN_PARAMETRO set DESCONTAR_TAXA_ADMIN_PAGTO_TR = 'S'"));
  Nota(112, 603);
  semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                 {{"OPERACAO", 112}, {"CONTADOR", 1}, {"CONDICAO", 22}, {"VAL_OPERACAO_CONDICAO", 200.0},
                  {"BANCO", 341}});
  ASSERT_TRUE(Integra(112));
  EXPECT_EQ(Coluna(QStringLiteral("select TITULO || '=' || VAL_TITULO || '/' || TAXA_ADMINISTRADORA from FIN_TITULO "
                                  "where TITULO in (602, 603) order by TITULO")),
            (QStringList{"602=180.00/10.0000", "603=200.00/10.0000"}));

  // "01" already taken by an older title of the same invoice number and customer: "02".
  Executa(QStringLiteral("update FIN_PARAMETRO set DESCONTAR_TAXA_ADMIN_PAGTO_TR = 'N'"));
  semente->Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 604}, {"DUPLICATA", "01"}, {"CLIENTE", 40},
                                                {"TIPO", "CR"}, {"STATUS", "PT"}, {"VAL_TITULO", 1.0}});
  Nota(113, 604);
  Condicao(113, 1, 21, 75);
  ASSERT_TRUE(Integra(113));
  EXPECT_EQ(Coluna(QStringLiteral("select DUPLICATA || '=' || VAL_TITULO from FIN_TITULO where TITULO = 604 order by "
                                  "DUPLICATA")),
            (QStringList{"01=1.00", "02=75.00"}));
}

// A retained ISS larger than the first instalment's share: the first title gives up what it holds
// (down to 0.00), the next ones the rest in their order, and the titles still add up to the net.
TEST_F(TitulosFinanceiros, IssMaiorQueAPrimeiraParcela) {
  semente->Condicao(23, QStringLiteral("F"), {{30, 10}, {60, 10}, {90, 10}, {120, 10}, {150, 10},
                                              {180, 10}, {210, 10}, {240, 10}, {270, 10}, {300, 10}});
  semente->Condicao(24, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  Executa(QStringLiteral("update FIN_PARAMETRO set DESCONTA_ISS_1A_PARCELA = 'S'"));
  // Net 100.00, ISS 20.00, ten of 12.00: 0.00, 12.00 - 8.00, then 12.00 each.
  Nota(115, 611);
  Condicao(115, 1, 23, 100, 20);
  // Net 45.90, ISS 30.00, shares of 75.90 (25.30): 0.00, 25.30 - 4.70, and 45.90 - 20.60.
  Nota(116, 612);
  Condicao(116, 1, 24, 45.90, 30);
  // Net 10.00, ISS 90.00, shares of 100.00 (33.33): neither of the first two can give it all up,
  // and the last is what is left of the net.
  Nota(117, 613);
  Condicao(117, 1, 24, 10, 90);
  ASSERT_TRUE(Integra(115));
  ASSERT_TRUE(Integra(116));
  ASSERT_TRUE(Integra(117));
  EXPECT_EQ(Coluna(QStringLiteral("select TITULO || '-' || DUPLICATA || '=' || VAL_TITULO from FIN_TITULO where TITULO "
                                  "in (611, 612, 613) order by TITULO, DUPLICATA")),
            (QStringList{"611-01=0.00", "611-02=4.00", "611-03=12.00", "611-04=12.00", "611-05=12.00", "611-06=12.00",
                         "611-07=12.00", "611-08=12.00", "611-09=12.00", "611-10=12.00", "612-01=0.00",
                         "612-02=20.60", "612-03=25.30", "613-01=0.00", "613-02=0.00", "613-03=10.00"}));
  EXPECT_EQ(Coluna(QStringLiteral("select TITULO || '=' || sum(VAL_TITULO) from FIN_TITULO where TITULO in (611, 612, "
                                  "613) group by TITULO order by TITULO")),
            (QStringList{"611=100.00", "612=45.90", "613=10.00"}));
}

// Without the invoice number as title, every receivable of the operation shares the one "FATURA"
// number drawn for its first title; the next operation draws its own.
TEST_F(TitulosFinanceiros, FaturaUnicaPorOperacao) {
  semente->Condicao(20, QStringLiteral("F"), {{30, 50}, {60, 50}});
  semente->Linha(QStringLiteral("GER_NUMERADOR"),
                 {{"TABELA", "FIN_TITULO"}, {"NUMERADOR", "FATURA"}, {"PROXIMO_NUMERO", 7000}});
  Nota(120, 701);
  Condicao(120, 1, 20, 100);
  Condicao(120, 2, 21, 30);
  Nota(121, 702);
  Condicao(121, 1, 21, 10);
  ASSERT_TRUE(Integra(120, QStringLiteral("N")));
  ASSERT_TRUE(Integra(121, QStringLiteral("N")));
  EXPECT_EQ(Coluna(QStringLiteral("select FATOPERACAO || ':' || TITULO || '-' || DUPLICATA || '=' || VAL_TITULO from "
                                  "FIN_TITULO order by FATOPERACAO, DUPLICATA")),
            (QStringList{"120:7000-01=50.00", "120:7000-02=50.00", "120:7000-03=30.00", "121:7001-01=10.00"}));
}

// Due dates by the condition and the customer, one title each on its own invoice number.
TEST_F(TitulosFinanceiros, Vencimentos) {
  semente->Calendario(runtime::EncodeDate(2026, 3, 21), QStringLiteral("N"));  // Saturday
  semente->Calendario(runtime::EncodeDate(2026, 3, 23), QStringLiteral("F"));  // Monday, a holiday
  struct Caso {
    const char *nome;
    QDate emissao;
    const char *tipo;
    bool especial;
    int dias;
    const char *carencia, *diaEspecifico, *semana, *desconsidera;
    QDate esperado;
  } casos[] = {
      {"30 dias", {2026, 3, 9}, "F", false, 30, "", "", "", "N", {2026, 4, 8}},
      {"sabado, segunda feriado: terca", {2026, 3, 9}, "F", false, 12, "", "", "", "S", {2026, 3, 24}},
      // A weekend the calendar does not list is still a weekend: Saturday 28 goes to Monday 30,
      // and Sunday 29 (20 days) too.
      {"sabado sem calendario: segunda", {2026, 3, 9}, "F", false, 19, "", "", "", "S", {2026, 3, 30}},
      {"domingo sem calendario: segunda", {2026, 3, 9}, "F", false, 20, "", "", "", "S", {2026, 3, 30}},
      {"quarta sem calendario fica", {2026, 3, 9}, "F", false, 16, "", "", "", "S", {2026, 3, 25}},
      {"sabado sem a opcao fica", {2026, 3, 9}, "F", false, 12, "", "", "", "N", {2026, 3, 21}},
      {"especial: emissao mais carencia", {2026, 3, 9}, "F", true, 30, "5", "", "", "N", {2026, 3, 14}},
      {"dia 10 num dia 15: mes seguinte", {2026, 3, 9}, "F", true, 0, "6", "10", "", "N", {2026, 4, 10}},
      {"dia 10 num dia 5: mesmo mes", {2026, 3, 5}, "F", true, 0, "", "10", "", "N", {2026, 3, 10}},
      {"dia 10 em janeiro: fevereiro", {2026, 1, 20}, "F", true, 0, "", "10", "", "N", {2026, 2, 10}},
      {"dia 31 em abril: ultimo dia", {2026, 4, 15}, "F", true, 0, "", "31", "", "N", {2026, 4, 30}},
      {"segunda numa quinta: 4 dias", {2026, 3, 12}, "F", true, 0, "", "", "2", "N", {2026, 3, 16}},
      {"carencia em branco e zero", {2026, 3, 9}, "F", true, 0, "0", "", "", "N", {2026, 3, 9}},
      {"cheque: data do cheque", {2026, 3, 9}, "O", false, 30, "", "", "", "N", {2026, 5, 25}},
      {"uma parcela: emissao", {2026, 3, 9}, "N", false, 30, "", "", "", "N", {2026, 3, 9}},
  };
  fin->NotaFiscalFatura = u'S';
  fin->DataAtual = runtime::EncodeDate(2026, 3, 10);
  int numero = 800;
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    ++numero;
    const auto opcional = [](const char *v) { return *v ? QString::fromLatin1(v) : QStringLiteral("null"); };
    Preenche(fin->cdsInformacaoNota,
             QStringLiteral("select 40 as CLIENTE, 900 as CONTATO, %1 as NUMERO_NOTA_FISCAL, 1100 as OPERACAO, 3 as "
                            "DEPARTAMENTO, 7 as USUARIO, 'S' as TIPO, 'N' as SUBTIPO_TRANSACAO, cast('%2' as "
                            "timestamp) as DTA_ENTRADA_SAIDA, cast(100 as numeric(15,2)) as TOT_NOTA_FISCAL from "
                            "RDB$DATABASE")
                 .arg(numero)
                 .arg(k.emissao.toString(Qt::ISODate)));
    Preenche(fin->cdsCondicoesNota,
             QStringLiteral("select cast('%1' as varchar(2)) as TIPO_PAGTO, 10 as CONDICAO, cast(100 as numeric(15,2)) "
                            "as VAL_OPERACAO_CONDICAO, cast(%2 as integer) as CARENCIA_ESPECIAL, cast(%3 as integer) as "
                            "DIA_ESPECIFICO_ESPEC, cast(%4 as integer) as DIA_SEMANA_ESPECIAL, cast('%5' as char(1)) "
                            "as DESCONSIDERA_VENCTO_FERFIMSEM, cast('2026-05-25' as timestamp) as "
                            "DTA_VENCIMENTO_CHEQUE from RDB$DATABASE")
                 .arg(QLatin1String(k.tipo), opcional(k.carencia), opcional(k.diaEspecifico), opcional(k.semana),
                      QLatin1String(k.desconsidera)));
    Preenche(fin->cdsCondicaoDias, QStringLiteral("select 1 as PARCELA, %1 as QUANTIDADE_DIAS, cast(100 as numeric(9,4)) "
                                                  "as PERAMORTIZA from RDB$DATABASE")
                                       .arg(k.dias));
    fin->bClienteEspecial = k.especial;
    fin->ParcelasProcessadas = fin->ParcelasProcessadasCR = 1;
    fin->ValorTotal = 0;
    fin->Erro = false;
    fin->Conexao()->StartTransaction();
    fin->GeraTitulosReceber(1, 2, 100, QStringLiteral("INTERBASE"), 0, &callback);
    fin->Conexao()->Commit();
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(Le(QStringLiteral("select cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO where "
                                "TITULO = %1")
                     .arg(numero))
                  .toString(),
              k.esperado.toString(Qt::ISODate));
  }
}

// A calendar that marks every day of more than a year a holiday gives a receivable kept off
// holidays no day to fall due on: the writer stops with a message and writes nothing, instead of
// walking the calendar without end.
TEST_F(TitulosFinanceiros, VencimentoSemDiaUtilNaoPrendeOLaco) {
  Executa(QStringLiteral("execute block as declare variable i integer = 0; begin while (i < 500) do begin "
                         "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, "
                         "dateadd(:i day to timestamp '2026-03-01'), 'F'); i = i + 1; end end"));
  fin->NotaFiscalFatura = u'S';
  fin->DataAtual = runtime::EncodeDate(2026, 3, 10);
  Preenche(fin->cdsInformacaoNota,
           QStringLiteral("select 40 as CLIENTE, 900 as CONTATO, 880 as NUMERO_NOTA_FISCAL, 1100 as OPERACAO, 3 as "
                          "DEPARTAMENTO, 7 as USUARIO, 'S' as TIPO, 'N' as SUBTIPO_TRANSACAO, cast('2026-03-09' as "
                          "timestamp) as DTA_ENTRADA_SAIDA, cast(100 as numeric(15,2)) as TOT_NOTA_FISCAL from "
                          "RDB$DATABASE"));
  Preenche(fin->cdsCondicoesNota,
           QStringLiteral("select cast('F' as varchar(2)) as TIPO_PAGTO, 10 as CONDICAO, cast(100 as numeric(15,2)) as "
                          "VAL_OPERACAO_CONDICAO, cast('S' as char(1)) as DESCONSIDERA_VENCTO_FERFIMSEM from "
                          "RDB$DATABASE"));
  Preenche(fin->cdsCondicaoDias, QStringLiteral("select 1 as PARCELA, 30 as QUANTIDADE_DIAS, cast(100 as numeric(9,4)) "
                                                "as PERAMORTIZA from RDB$DATABASE"));
  fin->bClienteEspecial = false;
  fin->ParcelasProcessadas = fin->ParcelasProcessadasCR = 1;
  fin->ValorTotal = 0;
  NaTransacao([&] { fin->GeraTitulosReceber(1, 2, 100, QStringLiteral("INTERBASE"), 0, &callback); });
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO")).toInt(), 0);
  ASSERT_EQ(callback.Mensagens.size(), 1);
  EXPECT_EQ(callback.Mensagens[0],
            QStringLiteral("mtError#$#Calendário da revenda 2 sem dia útil no ano seguinte a 08/04/2026."));
}

TEST_F(TitulosFinanceiros, SomaMesNaData) {
  const auto d = [](int a, int m, int dd) { return runtime::EncodeDate(a, m, dd); };
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::SomaMesNaData(d(2025, 12, 31)), d(2026, 1, 31));
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::SomaMesNaData(d(2026, 1, 30)), d(2026, 2, 1));
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::SomaMesNaData(d(2026, 3, 31)), d(2026, 4, 30));
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::SomaMesNaData(d(2026, 5, 15)), d(2026, 6, 15));
}

// The customer has a special arrangement for condition 70 (two halves 15 days apart, no ordinary
// days of its own) and none for condition 10 (halves at 30 and 60 days). A sale paid with both
// gets each condition's own instalments, whichever comes first: 91.80 in 45.90 + 45.90 from the
// invoice date, 137.70 in 68.85 + 68.85 at 30 and 60 days.
TEST_F(TitulosFinanceiros, ClienteEspecialPorCondicao) {
  bancada::Semente &s = *semente;
  s.Condicao(10, QStringLiteral("F"), {{30, 50}, {60, 50}});
  s.Condicao(70, QStringLiteral("F"), {});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set CONDICAO_ESPECIAL = 'S', INTERV_DIAS_ESPECIAL = 15 where "
                         "CONDICAO = 70"));
  s.Linha(QStringLiteral("FAT_CLIENTE_PAGTO_ESPECIAL"), {{"EMPRESA", 1}, {"CLIENTE", 40}, {"CONDICAO", 70}}, false);
  for (int parcela : {1, 2})
    s.Linha(QStringLiteral("FAT_PARCELAS_PAGTO_ESPECIAL"),
            {{"EMPRESA", 1}, {"CONDICAO", 70}, {"PARCELA", parcela}, {"PER_AMORT_ESPECIAL", 50.0}}, false);
  const QStringList especiais{"01 45.90 2026-03-09 70", "02 45.90 2026-03-24 70"};
  const QStringList comuns{"68.85 2026-04-08 10", "68.85 2026-05-08 10"};
  const struct {
    const char *nome;
    int fatOperacao, numero;
    bool especialPrimeiro;
    QStringList esperados;
  } casos[] = {
      {"especial primeiro", 160, 1601, true,
       {especiais[0], especiais[1], QStringLiteral("03 ") + comuns[0], QStringLiteral("04 ") + comuns[1]}},
      {"comum primeiro", 161, 1611, false,
       {QStringLiteral("01 ") + comuns[0], QStringLiteral("02 ") + comuns[1],
        QStringLiteral("03 45.90 2026-03-09 70"), QStringLiteral("04 45.90 2026-03-24 70")}},
  };
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    Nota(k.fatOperacao, k.numero);
    const auto condicao = [&](int Contador, int Condicao, double Valor) {
      s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
              {{"OPERACAO", k.fatOperacao}, {"CONTADOR", Contador}, {"CONDICAO", Condicao},
               {"VAL_OPERACAO_CONDICAO", Valor}, {"FAT_NUMCONDICAO", Contador}});
    };
    condicao(1, k.especialPrimeiro ? 70 : 10, k.especialPrimeiro ? 91.80 : 137.70);
    condicao(2, k.especialPrimeiro ? 10 : 70, k.especialPrimeiro ? 137.70 : 91.80);
    ASSERT_TRUE(Integra(k.fatOperacao)) << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(Coluna(QStringLiteral("select DUPLICATA || ' ' || cast(VAL_TITULO as varchar(20)) || ' ' || "
                                    "cast(cast(DTA_VENCIMENTO as date) as varchar(10)) || ' ' || CONDICAO from "
                                    "FIN_TITULO where TITULO = %1 order by DUPLICATA")
                         .arg(k.numero)),
              k.esperados);
  }
}

// Withholdings apportioned by the title's share, the last instalment taking the rest; an invoice
// of total zero cannot be apportioned and writes nothing.
TEST_F(TitulosFinanceiros, RetencoesRateadas) {
  semente->Condicao(30, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  Nota(130, 901);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_CSLL = 1.00, VAL_PIS_SUBST_TRIBUTARIA = 0.65, "
                         "VAL_COFINS_SUBST_TRIBUTA = 3.00 where FATOPERACAO = 130"));
  Condicao(130, 1, 30, 100);
  ASSERT_TRUE(Integra(130));
  EXPECT_EQ(Coluna(QStringLiteral("select VAL_CSLL || '/' || VAL_PIS || '/' || VAL_COFINS from FIN_TITULO where "
                                  "TITULO = 901 order by DUPLICATA")),
            (QStringList{"0.33/0.22/1.00", "0.33/0.22/1.00", "0.34/0.21/1.00"}));

  Nota(131, 902);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = 0, VAL_CSLL = 1.00 where FATOPERACAO = 131"));
  Condicao(131, 1, 30, 100);
  callback.Mensagens.clear();
  EXPECT_FALSE(Integra(131));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO where TITULO = 902")).toInt(), 0);
  ASSERT_FALSE(callback.Mensagens.isEmpty());
  EXPECT_TRUE(callback.Mensagens[0].startsWith(u"mtError#$#Nota fiscal 902 ")) << callback.Mensagens[0].toStdString();
}

// An invoice of 100.00 with 6.50 of PIS, 3.00 of COFINS and 1.00 of CSLL paid by two receivable
// conditions: 45.90 in three instalments of 15.30 (condition 35) and 54.10 in one title. Every title
// takes its share (15.30: 0.99/0.46/0.15; 54.10: 3.52/1.62/0.54) and only the operation's last
// receivable title takes what the others left, so each amount is withheld once: 6.50, not 13.00.
TEST_F(TitulosFinanceiros, RetencoesRateadasEntreCondicoes) {
  semente->Condicao(35, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  semente->Condicao(36, QStringLiteral("F"), {{0, 100}});
  semente->Condicao(37, QStringLiteral("N"), {{0, 100}});
  const QString parcela = QStringLiteral("15.30/0.99/0.46/0.15");
  struct Caso {
    int outra;  // the condition of 54.10; 21 ("N") comes before 35, 36 and 37 after it
    QStringList titulos;
  } casos[] = {
      // The single title is the last: 6.50 - 3 x 0.99, 3.00 - 3 x 0.46, 1.00 - 3 x 0.15.
      {37, {parcela, parcela, parcela, "54.10/3.53/1.62/0.55"}},
      // Two instalment conditions: the same.
      {36, {parcela, parcela, parcela, "54.10/3.53/1.62/0.55"}},
      // The single title first takes its share; the third instalment takes 6.50 - 3.52 - 2 x 0.99,
      // 3.00 - 1.62 - 2 x 0.46 and 1.00 - 0.54 - 2 x 0.15.
      {21, {"54.10/3.52/1.62/0.54", parcela, parcela, "15.30/1.00/0.46/0.16"}},
  };
  int fatOperacao = 140;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.outra);
    ++fatOperacao;
    const int numero = 770 + fatOperacao;
    Nota(fatOperacao, numero);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_CSLL = 1.00, VAL_PIS_SUBST_TRIBUTARIA = 6.50, "
                           "VAL_COFINS_SUBST_TRIBUTA = 3.00 where FATOPERACAO = %1")
                .arg(fatOperacao));
    Condicao(fatOperacao, 1, 35, 45.90);
    Condicao(fatOperacao, 2, c.outra, 54.10);
    ASSERT_TRUE(Integra(fatOperacao)) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Coluna(QStringLiteral("select VAL_TITULO || '/' || VAL_PIS || '/' || VAL_COFINS || '/' || VAL_CSLL from "
                                    "FIN_TITULO where TITULO = %1 order by DUPLICATA")
                         .arg(numero)),
              c.titulos);
  }
}

// A legal-person customer with PIS withheld: each receivable title bears its share of the
// invoice's PCC base, and the operation's titles bear the whole base, not a cent less. A base of
// 10.00 on an invoice of 45.90 in three instalments of 15.30 bore 3.33 each (9.99); a base of 45.90
// on 100.00 paid 45.90 in three and 54.10 in one bore 7.02 x 3 + 24.83 (45.89). Each title bears
// what the share of the value written so far grows by.
TEST_F(TitulosFinanceiros, BasePCCDosTitulosSomaADaNota) {
  semente->Condicao(35, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  semente->Condicao(37, QStringLiteral("N"), {{0, 100}});
  Executa(QStringLiteral("update FAT_CLIENTE set FISJUR = 'J' where CLIENTE = 40"));
  semente->Linha(QStringLiteral("FAT_PESSOA_JURIDICA"),
                 {{"CLIENTE", 40}, {"INCIDE_PIS_ST", "S"}, {"INCIDE_COFINS_ST", "N"}, {"INCIDE_CSLL", "N"}}, false);
  struct Caso {
    double total, base;
    bool segunda;  // 54.10 in a single title after the instalments
    QStringList titulos;
  } casos[] = {
      {45.90, 10.00, false, {"15.30/3.33", "15.30/3.34", "15.30/3.33"}},
      {100.00, 45.90, true, {"15.30/7.02", "15.30/7.03", "15.30/7.02", "54.10/24.83"}},
  };
  int fatOperacao = 150;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.base);
    ++fatOperacao;
    const int numero = 770 + fatOperacao;
    Nota(fatOperacao, numero);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = %1, VAL_BASE_PCC = %2 where FATOPERACAO = %3")
                .arg(c.total)
                .arg(c.base)
                .arg(fatOperacao));
    Condicao(fatOperacao, 1, 35, 45.90);
    if (c.segunda) Condicao(fatOperacao, 2, 37, 54.10);
    ASSERT_TRUE(Integra(fatOperacao)) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Coluna(QStringLiteral("select VAL_TITULO || '/' || BASE_PCC from FIN_TITULO where TITULO = %1 order by "
                                    "DUPLICATA")
                         .arg(numero)),
              c.titulos);
  }
}

// The titles listed by the cash-regime reference get the contact's mark; entries that are not a
// number and a two-digit duplicate never reach the statement.
TEST_F(TitulosFinanceiros, MarcaTitulosBasePCCSoComChavesValidas) {
  for (const char *dup : {"01", "02"})
    semente->Linha(QStringLiteral("FIN_TITULO"),
                   {{"TITULO", 55}, {"DUPLICATA", dup}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"VAL_TITULO", 1.0}});
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  fin->MarcaTitulosBasePCC(1, 2, 900, 40,
                           QStringLiteral("#55-01;#55-0' or 1=1 --;#x-02;#55-02 ;#1 or 1=1-02;"));
  c.Commit();
  EXPECT_EQ(Coluna(QStringLiteral("select DUPLICATA || '=' || coalesce(CONTATO_SERVIU_BASE_PCC, 0) from FIN_TITULO "
                                  "order by DUPLICATA")),
            (QStringList{"01=900", "02=900"}));
}

// The trade-in: the sale's receivable for the used vehicle and the purchase payable, both open,
// settle each other under one new financial operation; each payment names the other.
TEST_F(TitulosFinanceiros, CompensacaoDoUsadoNaVenda) {
  VendaComUsado(140, 1001, 5000.0, 4);
  ASSERT_TRUE(Integra(140));
  bancada::ComparaGolden(QStringLiteral("compensacao_usado"),
                         Dump({QStringLiteral("FIN_TITULO"), QStringLiteral("FIN_TITULO_PAGAMENTO"),
                               QStringLiteral("GER_OPERACAO"), QStringLiteral("VEI_PAGAMENTO")}));
  QStringList rotinas;
  for (const bancada::ChamadaContabil &k : contabil->Chamadas)
    if (k.Rotina != u"AtualizaTAplicacao") rotinas << k.Rotina + u' ' + k.Argumentos.join(u',');
  EXPECT_EQ(rotinas, (QStringList{"BuscaRefCruzada 1,2,-1,-1,4,CR,PG,P,true,R,0",
                                  "BuscaRefCruzada 1,2,-1,-1,-1,CP,PG,P,true,P,0",
                                  "LancaContabilidade P,1,2,8001,9500,7,null,30/12/1899,0,,0,,0"}));
}

// The trade-in is compensated after a receivable of the sale even when that receivable matches no
// payment of the proposal (here the proposal lists 4800.00 and the invoice bills 5000.00).
TEST_F(TitulosFinanceiros, CompensacaoDoUsadoSemPagamentoDoTitulo) {
  VendaComUsado(142, 1003, 4800.0, QVariant());
  ASSERT_TRUE(Integra(142));
  EXPECT_EQ(Coluna(QStringLiteral("select TITULO || ' ' || STATUS from FIN_TITULO order by TITULO")),
            (QStringList{"70 PT", "71 PT", "1003 EM"}));
  EXPECT_EQ(Coluna(QStringLiteral("select TIPO || ' ' || VAL_PAGAMENTO || ' ' || OPERACAO || ' ' || TIPO_PGTO || ' ' || "
                                  "TITULO_PGTO from FIN_TITULO_PAGAMENTO order by TIPO")),
            (QStringList{"CP 2000.00 9500 CR 70", "CR 2000.00 9500 CP 71"}));
  EXPECT_EQ(Coluna(QStringLiteral("select OPERACAO from GER_OPERACAO")), QStringList{"9500"});
  EXPECT_EQ(Coluna(QStringLiteral("select CONTADOR || ':' || coalesce(TITULO, 0) from VEI_PAGAMENTO order by CONTADOR")),
            (QStringList{"1:0", "2:70"}));
}

// Without a cross reference the pair is not written at all and the run fails; a refused posting
// fails it too.
TEST_F(TitulosFinanceiros, CompensacaoSemReferenciaNaoGrava) {
  UsaContabilidadeDupla();
  bancada::Semente &s = *semente;
  Nota(141, 1002);
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 6}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  s.Linha(QStringLiteral("VEI_PAGAMENTO"),
          {{"PROPOSTA", 6}, {"CONTADOR", 2}, {"NEGOCIACAO", 1}, {"VAL_PAGAMENTO", 2000.0}, {"AVALIACAO", 33},
           {"TITULO", 70}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"DESCONTO_AGREGADO", "S"},
           {"DES_PAGAMENTO", "Desconto d'Ouro"}, {"USADO_CP_EMPRESA", 1}, {"USADO_CP_REVENDA", 2},
           {"USADO_CP_TITULO", 71}, {"USADO_CP_DUPLICATA", "01"}, {"USADO_CP_CLIENTE", 40}, {"USADO_CP_TIPO", "CP"}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 70}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                         {"STATUS", "EM"}, {"VAL_TITULO", 2000.0}, {"OPERACAO", 8000}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 71}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CP"},
                                         {"STATUS", "EM"}, {"VAL_TITULO", 2000.0}, {"OPERACAO", 8001}});
  Condicao(141, 1, 21, 0);
  Carrega(141);
  data::Connection &c = *fin->Conexao();
  for (const bool compensacao : {true, false}) {
    SCOPED_TRACE(compensacao ? "compensacao" : "desconto");
    contabil->RefCruzada = -1;
    fin->Erro = false;
    c.StartTransaction();
    if (compensacao)
      fin->CompensaAvaliacaoUsado(1, 2, 1141, QStringLiteral("INTERBASE"), &callback);
    else
      fin->BaixaDescontoAgregado(1, 2, 1141, QStringLiteral("INTERBASE"), &callback);
    c.Commit();
    EXPECT_TRUE(fin->Erro);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO")).toInt(), 0);
    EXPECT_EQ(Coluna(QStringLiteral("select STATUS from FIN_TITULO order by TITULO")), (QStringList{"EM", "EM"}));
  }
  // With its reference the discount settles the receivable, but a refused posting is an error.
  contabil->RefCruzada = 77;
  contabil->Lanca = false;
  fin->Erro = false;
  c.StartTransaction();
  fin->BaixaDescontoAgregado(1, 2, 1141, QStringLiteral("INTERBASE"), &callback);
  c.Commit();
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(Coluna(QStringLiteral("select STATUS || ' ' || HISTORICO from FIN_TITULO where TIPO = 'CR'")),
            QStringList{"PT Desconto d'Ouro"});
  EXPECT_EQ(Coluna(QStringLiteral("select VAL_PAGAMENTO || ' ' || REFCRUZADA from FIN_TITULO_PAGAMENTO")),
            QStringList{"2000.00 77"});
}

// A used-vehicle credit settles the receivable the invoice names only while it is open; without a
// named one, the customer's open receivable of the same value and origin. A named receivable
// already paid, cancelled or missing refuses the entry invoice with a message: the credit is not
// moved to another receivable, nor dropped while the invoice goes through.
TEST_F(TitulosFinanceiros, CreditoDeUsado) {
  bancada::Semente &s = *semente;
  s.Condicao(22, QStringLiteral("V"), {{0, 100}});
  Nota(150, 1101, "E1");
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 80}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                         {"STATUS", "PT"}, {"VAL_TITULO", 900.0}, {"DEPARTAMENTO", 3}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 81}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                         {"STATUS", "EM"}, {"VAL_TITULO", 900.0}, {"DEPARTAMENTO", 3}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 82}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                         {"STATUS", "CA"}, {"VAL_TITULO", 900.0}, {"DEPARTAMENTO", 3}});
  Condicao(150, 1, 22, 900);
  for (const int nomeado : {80, 82, 83}) {  // paid, cancelled, missing
    SCOPED_TRACE(nomeado);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USADO_CR_EMPRESA = 1, USADO_CR_REVENDA = 2, USADO_CR_TITULO "
                           "= %1, USADO_CR_DUPLICATA = '01', USADO_CR_CLIENTE = 40, USADO_CR_TIPO = 'CR' where "
                           "FATOPERACAO = 150")
                .arg(nomeado));
    callback.Mensagens.clear();
    EXPECT_FALSE(Integra(150));
    EXPECT_TRUE(callback.Mensagens.contains(
        QStringLiteral("mtError#$#O título a receber %1/01 indicado para o crédito do veículo usado não está em "
                       "aberto. O crédito não foi baixado.")
            .arg(nomeado)))
        << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO")).toInt(), 0);
    EXPECT_EQ(Coluna(QStringLiteral("select STATUS from FIN_TITULO order by TITULO")),
              (QStringList{"PT", "EM", "CA"}));
  }
  data::Connection &c = *fin->Conexao();

  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USADO_CR_TITULO = 0 where FATOPERACAO = 150"));
  Carrega(150);
  fin->Erro = false;
  c.StartTransaction();
  fin->BaixaCreditoVeiculoUsado(1, 2, QStringLiteral("INTERBASE"), &callback);
  c.Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Dump({QStringLiteral("FIN_TITULO_PAGAMENTO")}).toStdString(),
            "FIN_TITULO_PAGAMENTO\n"
            "  EMPRESA=1; REVENDA=2; TITULO=81; DUPLICATA=01; CLIENTE=40; TIPO=CR; NRO_PAGAMENTO=1; "
            "DTA_PAGAMENTO=2026-03-09 00:00:00.0000; VAL_PAGAMENTO=900.00; TIPO_COBRANCA=P; DEPARTAMENTO=3; "
            "DTA_CONTABIL=2026-03-09 00:00:00.0000; VAL_ACRESCIMO=0.00; VAL_DESCONTO=0.00; VAL_MULTA=0.00; "
            "VAL_HOLD_BACK=0.00; VAL_CONTRIBUICAO=0.00; VAL_FLOOR_PLAN=0.00; VAL_BONUS=0.00; REVENDA_PAGAMENTO=2; "
            "OPERACAO=1150; USUARIO=7\n");
  EXPECT_EQ(Coluna(QStringLiteral("select STATUS from FIN_TITULO order by TITULO")), (QStringList{"PT", "PT", "CA"}));

  // Unnamed again: the only receivable of 900.00 is paid now, so none takes the credit.
  callback.Mensagens.clear();
  fin->Erro = false;
  c.StartTransaction();
  fin->BaixaCreditoVeiculoUsado(1, 2, QStringLiteral("INTERBASE"), &callback);
  c.Commit();
  EXPECT_TRUE(fin->Erro);
  EXPECT_TRUE(callback.Mensagens.contains(QStringLiteral(
      "mtError#$#Nenhum título a receber em aberto de 900,00 do cliente 40 para o crédito do veículo usado. O crédito "
      "não foi baixado.")))
      << callback.Mensagens.join(u'|').toStdString();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO")).toInt(), 1);
}

// A settlement smaller than its title leaves the balance open ("PP"); one that reaches the value,
// or goes past it, pays it ("PT"). The used-vehicle credit on a named receivable:
TEST_F(TitulosFinanceiros, CreditoDeUsadoMenorQueOTituloDeixaSaldo) {
  Nota(150, 1101, "E1");
  Condicao(150, 1, 21, 0);
  const struct {
    int titulo;
    double valorTitulo, pagoAntes, credito;
    const char *status;
    double devolvidoAntes = 0;
  } casos[] = {
      {90, 137.70, 0, 45.90, "PP"},      // a third of it
      {91, 137.70, 91.80, 45.90, "PT"},  // the last third
      {92, 45.90, 0, 45.90, "PT"},
      {93, 45.90, 0, 50.00, "PT"},
      {95, 137.70, 45.90, 45.90, "PT", 45.90},  // a third paid, a third devolved by a return
      {96, 137.70, 0, 45.90, "PP", 45.90},
  };
  data::Connection &c = *fin->Conexao();
  for (const auto &k : casos) {
    SCOPED_TRACE(k.titulo);
    semente->Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", k.titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40},
                                                   {"TIPO", "CR"}, {"STATUS", "EM"}, {"VAL_TITULO", k.valorTitulo},
                                                   {"DEPARTAMENTO", 3}});
    if (k.pagoAntes > 0)
      semente->Linha(QStringLiteral("FIN_TITULO_PAGAMENTO"),
                     {{"TITULO", k.titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"NRO_PAGAMENTO", 1},
                      {"VAL_PAGAMENTO", k.pagoAntes}});
    if (k.devolvidoAntes > 0)
      semente->Linha(QStringLiteral("FIN_DEVOLUCAO"),
                     {{"TITULO", k.titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"NRO_DEVOLUCAO", 1},
                      {"VAL_DEVOLUCAO", k.devolvidoAntes}});
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USADO_CR_EMPRESA = 1, USADO_CR_REVENDA = 2, USADO_CR_TITULO "
                           "= %1, USADO_CR_DUPLICATA = '01', USADO_CR_CLIENTE = 40, USADO_CR_TIPO = 'CR' where "
                           "FATOPERACAO = 150")
                .arg(k.titulo));
    Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set VAL_OPERACAO_CONDICAO = %1 where OPERACAO = 150")
                .arg(k.credito, 0, 'f', 2));
    Carrega(150);
    fin->Erro = false;
    c.StartTransaction();
    fin->BaixaCreditoVeiculoUsado(1, 2, QStringLiteral("INTERBASE"), &callback);
    c.Commit();
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(Le(QStringLiteral("select STATUS from FIN_TITULO where TITULO = %1").arg(k.titulo)).toString(),
              QString::fromLatin1(k.status));
    EXPECT_EQ(Le(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO where TITULO = %1").arg(k.titulo))
                  .toDouble(),
              k.pagoAntes + k.credito);
  }
}

// Two used vehicles taken for one receivable of 137.70, each by its own entry invoice naming it:
// the first credit (45.90) leaves it partly paid, and the second (91.80) still finds it and pays
// the rest.
TEST_F(TitulosFinanceiros, SegundoCreditoDeUsadoPagaOQueFalta) {
  semente->Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 94}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                                 {"STATUS", "EM"}, {"VAL_TITULO", 137.70}, {"DEPARTAMENTO", 3}});
  const struct {
    int fatOperacao, numero;
    double credito;
    const char *status;
    double pago;
  } usados[] = {{152, 1102, 45.90, "PP", 45.90}, {153, 1103, 91.80, "PT", 137.70}};
  data::Connection &c = *fin->Conexao();
  for (const auto &u : usados) {
    SCOPED_TRACE(u.fatOperacao);
    Nota(u.fatOperacao, u.numero, "E1");
    Condicao(u.fatOperacao, 1, 21, u.credito);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USADO_CR_EMPRESA = 1, USADO_CR_REVENDA = 2, USADO_CR_TITULO "
                           "= 94, USADO_CR_DUPLICATA = '01', USADO_CR_CLIENTE = 40, USADO_CR_TIPO = 'CR' where "
                           "FATOPERACAO = %1")
                .arg(u.fatOperacao));
    Carrega(u.fatOperacao);
    fin->Erro = false;
    c.StartTransaction();
    fin->BaixaCreditoVeiculoUsado(1, 2, QStringLiteral("INTERBASE"), &callback);
    c.Commit();
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(Le(QStringLiteral("select STATUS from FIN_TITULO where TITULO = 94")).toString(),
              QString::fromLatin1(u.status));
    EXPECT_NEAR(Le(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO where TITULO = 94")).toDouble(),
                u.pago, 0.001);
  }
}

// ... and the trade-in compensation: a purchase payable worth more than the trade-in payment keeps
// its balance open, while the receivable written for that payment is paid.
TEST_F(TitulosFinanceiros, CompensacaoDoUsadoComPagarMaiorDeixaSaldo) {
  VendaComUsado(143, 1004, 5000.0, QVariant());
  Executa(QStringLiteral("update FIN_TITULO set VAL_TITULO = 2045.90 where TITULO = 71"));
  ASSERT_TRUE(Integra(143));
  EXPECT_EQ(Coluna(QStringLiteral("select TITULO || ' ' || STATUS from FIN_TITULO where TITULO in (70, 71) order by "
                                  "TITULO")),
            (QStringList{"70 PT", "71 PP"}));
  EXPECT_EQ(Coluna(QStringLiteral("select TIPO || ' ' || VAL_PAGAMENTO from FIN_TITULO_PAGAMENTO order by TIPO")),
            (QStringList{"CP 2000.00", "CR 2000.00"}));
}

// ... and a discount granted as payment that covers only part of its receivable.
TEST_F(TitulosFinanceiros, DescontoAgregadoMenorQueOTituloDeixaSaldo) {
  DescontoAgregadoDe4590(144, 1005, 1);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Coluna(QStringLiteral("select STATUS || ' ' || HISTORICO from FIN_TITULO where TITULO = 70")),
            QStringList{"PP Desconto"});
  EXPECT_EQ(Coluna(QStringLiteral("select VAL_PAGAMENTO || '' from FIN_TITULO_PAGAMENTO")), QStringList{"45.90"});
}

// A discount payment without a description leaves the receivable's history as it was: written
// over with the empty description, the title lost the order it came from.
TEST_F(TitulosFinanceiros, DescontoAgregadoSemDescricaoMantemOHistorico) {
  for (const QVariant &descricao : {QVariant(), QVariant(QStringLiteral("  "))}) {
    SCOPED_TRACE(descricao.isNull() ? "null" : "em branco");
    Executa(QStringLiteral("delete from FIN_TITULO_PAGAMENTO"));
    Executa(QStringLiteral("delete from FIN_TITULO"));
    Executa(QStringLiteral("delete from VEI_PAGAMENTO"));
    Executa(QStringLiteral("delete from VEI_PROPOSTA"));
    Executa(QStringLiteral("delete from FAT_OPERACAO_CONDICAO"));
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
    DescontoAgregadoDe4590(146, 1007, 1, descricao);
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(Coluna(QStringLiteral("select STATUS || ' ' || HISTORICO from FIN_TITULO where TITULO = 70")),
              QStringList{"PP LANCAMENTO REF. PEDIDO: 900"});
  }
}

// The settlements run after every receivable title of the sale and write no mark on the proposal
// payment: the title's "EM" is what keeps a second title's run from paying the same discount or
// trade-in again. The discount is paid once over two titles' runs; the receivable stays part-paid
// with 91.80 open.
TEST_F(TitulosFinanceiros, DescontoAgregadoPagoUmaVezEntreTitulosDaVenda) {
  DescontoAgregadoDe4590(145, 1006, 2);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Coluna(QStringLiteral("select STATUS from FIN_TITULO where TITULO = 70")), QStringList{"PP"});
  EXPECT_EQ(Coluna(QStringLiteral("select VAL_PAGAMENTO || '' from FIN_TITULO_PAGAMENTO")), QStringList{"45.90"});
}

// Unlinking clears the five link columns of the payment the title was linked to.
TEST_F(TitulosFinanceiros, DesvinculoDoPagamentoDaProposta) {
  Nota(160, 1201);
  Condicao(160, 1, 21, 5000);
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 9}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  // Two payments of the same value: the due date picks the one of a single-title condition.
  semente->Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 9}, {"CONTADOR", 1}, {"NEGOCIACAO", 1},
                                                   {"VAL_PAGAMENTO", 5000.0},
                                                   {"DTA_VENCIMENTO", QDateTime({2026, 4, 9}, {})}});
  semente->Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 9}, {"CONTADOR", 2}, {"NEGOCIACAO", 1},
                                                   {"VAL_PAGAMENTO", 5000.0},
                                                   {"DTA_VENCIMENTO", QDateTime({2026, 3, 9}, {})}});
  ASSERT_TRUE(Integra(160));
  EXPECT_EQ(Coluna(QStringLiteral("select CONTADOR || ':' || coalesce(REVENDA_TITULO || '/' || TITULO || '/' || "
                                  "DUPLICATA || '/' || CLIENTE || '/' || TIPO, '-') from VEI_PAGAMENTO order by "
                                  "CONTADOR")),
            (QStringList{"1:-", "2:2/1201/01/40/CR"}));
  Carrega(160);
  EXPECT_TRUE(VinculoDaProposta(160, 1201, 21, "01", 5000, runtime::EncodeDate(2026, 3, 9), u'C'));
  EXPECT_EQ(Coluna(QStringLiteral("select CONTADOR || ':' || coalesce(REVENDA_TITULO || '/' || TITULO, '-') from "
                                  "VEI_PAGAMENTO order by CONTADOR")),
            (QStringList{"1:-", "2:-"}));
  // An error set before the call stays set.
  fin->Erro = true;
  EXPECT_FALSE(VinculoDaProposta(160, 1201, 21, "01", 5000, runtime::EncodeDate(2026, 3, 9), u'N'));
  EXPECT_TRUE(fin->Erro);
}

// Two instalments of 45.90 on an "F" condition and two proposal payments of 45.90: each title is
// linked to a payment of its own (neither overwrites the other's link), and unlinking one title
// clears its own payment, not its sibling's.
TEST_F(TitulosFinanceiros, ParcelasDeMesmoValorVinculamPagamentosDistintos) {
  semente->Condicao(20, QStringLiteral("F"), {{30, 50}, {60, 50}});
  Nota(170, 1301);
  Condicao(170, 1, 20, 91.80);
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 11}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  for (int contador : {1, 2})
    semente->Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 11}, {"CONTADOR", contador}, {"NEGOCIACAO", 1},
                                                     {"VAL_PAGAMENTO", 45.90}});
  ASSERT_TRUE(Integra(170));
  EXPECT_EQ(Coluna(QStringLiteral("select DUPLICATA || '=' || VAL_TITULO from FIN_TITULO where TITULO = 1301 order by "
                                  "DUPLICATA")),
            (QStringList{"01=45.90", "02=45.90"}));
  const QString vinculos = QStringLiteral(
      "select coalesce(TITULO || '/' || DUPLICATA, '-') from VEI_PAGAMENTO where PROPOSTA = 11 order by "
      "coalesce(DUPLICATA, '99')");
  EXPECT_EQ(Coluna(vinculos), (QStringList{"1301/01", "1301/02"}));

  Carrega(170);
  EXPECT_TRUE(VinculoDaProposta(170, 1301, 20, "02", 45.90, runtime::EncodeDate(2026, 5, 8), u'C'));
  EXPECT_EQ(Coluna(vinculos), (QStringList{"1301/01", "-"}));
}

// --- cash titles ------------------------------------------------------------------------------

class TitulosCaixa : public TitulosFinanceiros {
 protected:
  void SetUp() override {
    TitulosFinanceiros::SetUp();
    semente->Condicao(23, QStringLiteral("D"), {{0, 100}});
    for (int caixa : {5, 6, 7})
      semente->Linha(QStringLiteral("FIN_CAIXA"), {{"CAIXA", caixa}, {"OPERACIONAL", caixa == 7 ? "N" : "S"},
                                                   {"CAIXA_INATIVO", caixa == 6 ? "S" : "N"}});
    for (int dia : {8, 9, 10, 11})
      for (int caixa : {5, 6, 7})
        semente->Linha(QStringLiteral("FIN_SALDO_CAIXA"),
                       {{"CAIXA", caixa}, {"DTA_SALDO", QDateTime({2026, 3, dia}, {})}, {"VAL_SALDO", 1000.0},
                        {"DIA_ENCERRADO", dia == 9 && caixa != 6 ? "S" : "N"}});
  }
  // One cash condition of 150.00 on register Caixa (none when 0) for a new invoice.
  void NotaCaixa(int FatOperacao, int Caixa, const char *TipoTransacao = "S1") {
    Nota(FatOperacao, FatOperacao + 2000, TipoTransacao);
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", 1}, {"CONDICAO", 23}, {"VAL_OPERACAO_CONDICAO", 150.0},
                    {"CAIXA", Caixa ? QVariant(Caixa) : QVariant()}});
  }
  void Caixa(int FatOperacao, QChar Tipo = u'N', const QString &Testa = QString()) {
    Carrega(FatOperacao);
    fin->Erro = false;
    callback.Mensagens.clear();
    fin->Conexao()->StartTransaction();
    fin->GeraTituloCaixa(1, 2, FatOperacao, QStringLiteral("INTERBASE"), Tipo, &callback, false, Testa);
    fin->Conexao()->Commit();
  }
  QStringList Saldos(int Caixa) {
    return Coluna(QStringLiteral("select extract(day from DTA_SALDO) || '=' || VAL_SALDO from FIN_SALDO_CAIXA where "
                                 "CAIXA = %1 order by DTA_SALDO")
                      .arg(Caixa));
  }
};

// The register checks: messages verbatim, what is written and with which dates.
TEST_F(TitulosCaixa, VerificacoesDoCaixa) {
  struct Caso {
    const char *nome;
    int caixa;
    const char *modalidade, *testa;
    bool erro;
    QStringList mensagens;
    QStringList titulos;  // DTA_EMISSAO day / CAIXA of the titles written
  } casos[] = {
      {"sem caixa", 0, "", "", true, {"mtError#$#[Erro 2069] Operação que envolve Caixa. Caixa [] tem que estar aberto."},
       {}},
      {"dia fechado de caixa operacional", 5, "", "", true,
       {"mtError#$#[Erro 2069] Operação que envolve Caixa. Caixa [5] tem que estar aberto."}, {}},
      {"caixa desativado grava e falha", 6, "", "", true, {"mtError#$#[Erro 2638] Caixa [6] está desativado."}, {"9/6"}},
      {"modalidade U dispensa o teste", 5, "U", "", false, {}, {"9/5"}},
      {"teste desligado: data do processamento", 5, "", "N", false, {}, {"10/5"}},
  };
  int operacao = 200;
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    ++operacao;
    NotaCaixa(operacao, k.caixa);
    if (*k.modalidade)
      Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set MODALIDADE = 'U' where FATOPERACAO = %1").arg(operacao));
    Caixa(operacao, u'N', QString::fromLatin1(k.testa));
    EXPECT_EQ(fin->Erro, k.erro);
    EXPECT_EQ(callback.Mensagens, k.mensagens);
    EXPECT_EQ(Coluna(QStringLiteral("select extract(day from DTA_EMISSAO) || '/' || CAIXA from FIN_TITULO where "
                                    "OPERACAO = %1 and TIPO = 'CX'")
                         .arg(operacao + 1000)),
              k.titulos);
  }
  // The inactive register's title has no gate pass; the others' have.
  EXPECT_EQ(Coluna(QStringLiteral("select OPERACAO || ':' || TIPO || '=' || VAL_PAGAMENTO from GER_PORTARIA order by "
                                  "OPERACAO")),
            (QStringList{"204:CX=150.00", "205:CX=150.00"}));
}

// A closed day of a non-operational register is booked by a user with function 270, moving every
// later balance of the register: up for a receipt, down for a payment. Without the function it
// is refused.
TEST_F(TitulosCaixa, DiaFechadoComFuncao270AjustaSaldos) {
  NotaCaixa(210, 7);
  Caixa(210);
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(callback.Mensagens,
            QStringList{"mtError#$#[Erro 2069] Operação que envolve Caixa. Caixa [7] tem que estar aberto."});

  semente->Linha(QStringLiteral("GER_FUNCAO_USUARIO"), {{"USUARIO", 7}, {"FUNCAO", 270}}, false);
  geral = std::make_unique<TdmGeral>();  // a fresh cache of the user's functions
  Caixa(210);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Saldos(7), (QStringList{"8=1000.00", "9=1000.00", "10=1150.00", "11=1150.00"}));

  NotaCaixa(211, 7, "E1");
  Caixa(211);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Saldos(7), (QStringList{"8=1000.00", "9=1000.00", "10=1000.00", "11=1000.00"}));
  EXPECT_EQ(Coluna(QStringLiteral("select PAGAR_RECEBER || '=' || VAL_TITULO from FIN_TITULO order by TITULO")),
            (QStringList{"R=150.00", "P=150.00"}));
}

// Cancelling a cash receipt of 150.00 books it back as a payment dated by the processing day.
TEST_F(TitulosCaixa, CancelamentoDeRecebimento) {
  semente->Linha(QStringLiteral("GER_NUMERADOR"),
                 {{"TABELA", "FIN_TITULO"}, {"NUMERADOR", "LANCA_CAIXA"}, {"PROXIMO_NUMERO", 300}});
  NotaCaixa(220, 5);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 77 where FATOPERACAO = 220"));
  Carrega(220);
  Preenche(fin->cdsTitulosLancados, QStringLiteral("select cast('R' as char(1)) as PAGAR_RECEBER, cast(150 as "
                                                   "numeric(15,2)) as VAL_TITULO from RDB$DATABASE"));
  fin->Erro = false;
  fin->Conexao()->StartTransaction();
  fin->GeraTituloCaixa(1, 2, 220, QStringLiteral("INTERBASE"), u'C', &callback, false, QString());
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Dump({QStringLiteral("FIN_TITULO")}).toStdString(),
            "FIN_TITULO\n"
            "  EMPRESA=1; REVENDA=2; TITULO=300; DUPLICATA=00; CLIENTE=40; TIPO=CX; PAGAR_RECEBER=P; STATUS=PT; "
            "DTA_EMISSAO=2026-03-10 00:00:00.0000; DTA_VENCIMENTO=2026-03-10 00:00:00.0000; VAL_TITULO=150.00; "
            "OPERACAO=1220; TIPO_COBRANCA=C; AUTORIZACAO=S; DEPARTAMENTO=3; USUARIO=7; CAIXA=5; CONDICAO=23; "
            "DTA_CONTABIL=2026-03-10 00:00:00.0000; DTA_ULTIMA_ALTERACAO=2026-03-10 00:00:00.0000; "
            "HISTORICO=Ref. Cancelamento Nota(s) Fiscal(is): 77 Cliente: Cliente d'Ávila; BASE_PCC=0.00\n");
}

// Through the condition loop: the caller's TestaCaixaAberto reaches the writer, and a return
// posting by title asks for the cross reference and posts as an advance under refund kind 2.
TEST_F(TitulosCaixa, PeloLacoDeCondicoes) {
  NotaCaixa(230, 5);
  EXPECT_TRUE(Integra(230, QStringLiteral("S"), QStringLiteral("N")));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO where TIPO = 'CX'")).toInt(), 1);
  EXPECT_FALSE(Integra(230, QStringLiteral("S"), QString()));  // the 9th is closed

  UsaContabilidadeDupla();
  Executa(QStringLiteral("update FIN_PARAMETRO set TIPO_DEVOLUCAO_AUTOMATICA = 2"));
  Carrega(230);
  fin->Erro = false;
  fin->Conexao()->StartTransaction();
  fin->GeraTituloCaixa(1, 2, 230, QStringLiteral("INTERBASE"), u'D', &callback, true, QStringLiteral("N"));
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  QStringList rotinas;
  for (const bancada::ChamadaContabil &k : contabil->Chamadas)
    if (k.Rotina != u"AtualizaTAplicacao") rotinas << k.Rotina + u' ' + k.Argumentos.mid(0, 10).join(u',');
  EXPECT_EQ(rotinas, (QStringList{"BuscaRefCruzada 1,2,5,-1,-1,CX,LC,C,true,R",
                                  "LancaContabilidade AD,1,2,1230,1230,7,null,30/12/1899,0,00"}));
  EXPECT_EQ(Coluna(QStringLiteral("select REVENDA_REFCRUZADA || '/' || REFCRUZADA from FIN_TITULO where "
                                  "REFCRUZADA is not null")),
            QStringList{"2/500"});
}

// A return posting by title on an inactive register: the title is written under its cross
// reference, but with the error already set it is not posted to the accounts.
TEST_F(TitulosCaixa, CaixaDesativadoNaoLancaNaContabilidade) {
  UsaContabilidadeDupla();
  NotaCaixa(240, 6);
  Carrega(240);
  fin->Erro = false;
  fin->Conexao()->StartTransaction();
  fin->GeraTituloCaixa(1, 2, 240, QStringLiteral("INTERBASE"), u'D', &callback, true, QStringLiteral("N"));
  fin->Conexao()->Commit();
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(callback.Mensagens, QStringList{"mtError#$#[Erro 2638] Caixa [6] está desativado."});
  QStringList rotinas;
  for (const bancada::ChamadaContabil &k : contabil->Chamadas)
    if (k.Rotina != u"AtualizaTAplicacao") rotinas << k.Rotina;
  EXPECT_EQ(rotinas, QStringList{"BuscaRefCruzada"});
  EXPECT_EQ(Coluna(QStringLiteral("select CAIXA || '/' || REVENDA_REFCRUZADA || '/' || REFCRUZADA from FIN_TITULO "
                                  "where TIPO = 'CX'")),
            QStringList{"6/2/500"});
}

// --- advances ---------------------------------------------------------------------------------

// Change of -300.00 left to the customer becomes an advance of 300.00 to pay, numbered after the
// customer's two advances and due on the proposal's payment date, which is later than the invoice.
TEST_F(TitulosFinanceiros, AdiantamentoDoCliente) {
  bancada::Semente &s = *semente;
  for (int t : {1, 2})
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", t}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                           {"VAL_TITULO", 10.0}});
  s.Linha(QStringLiteral("FIN_TITULO"),
          {{"TITULO", 9}, {"DUPLICATA", "00"}, {"CLIENTE", 41}, {"TIPO", "AD"}, {"VAL_TITULO", 10.0}});
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 3}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  s.Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 3}, {"CONTADOR", 1}, {"NEGOCIACAO", 1},
                                            {"VAL_PAGAMENTO", -300.0}, {"DTA_VENCIMENTO", QDateTime({2026, 3, 20}, {})}});
  Nota(240, 3001);
  Condicao(240, 1, 21, -300);
  Carrega(240);
  double titulo = 0;
  QString duplicata;
  fin->Erro = false;
  GeraAdiantamento(titulo, duplicata);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(titulo, 3);
  EXPECT_EQ(duplicata, "00");
  EXPECT_EQ(Dump({QStringLiteral("FIN_TITULO")}).section(u'\n', 3, 3).toStdString(),
            "  EMPRESA=1; REVENDA=2; TITULO=3; DUPLICATA=00; CLIENTE=40; TIPO=AD; PAGAR_RECEBER=P; STATUS=EM; "
            "DTA_EMISSAO=2026-03-09 00:00:00.0000; DTA_VENCIMENTO=2026-03-20 00:00:00.0000; VAL_TITULO=300.00; "
            "OPERACAO=1240; FATOPERACAO=240; TIPO_COBRANCA=P; AUTORIZACAO=S; DEPARTAMENTO=3; USUARIO=7; "
            "CONDICAO_PAGAMENTO=21; DTA_CONTABIL=2026-03-09 00:00:00.0000; DTA_ULTIMA_ALTERACAO=2026-03-10 "
            "00:00:00.0000; HISTORICO=LANCAMENTO REF. NOTA(S) FISCAL(IS) : 3001 OPERACAO: 240; PREVISAO=N");

  // A proposal payment due before the invoice leaves the invoice date.
  Executa(QStringLiteral("update VEI_PAGAMENTO set DTA_VENCIMENTO = '2026-03-01'"));
  GeraAdiantamento(titulo, duplicata);
  EXPECT_EQ(titulo, 4);
  EXPECT_EQ(Le(QStringLiteral("select cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO where TIPO "
                              "= 'AD' and TITULO = 4"))
                .toString(),
            "2026-03-09");
}

// Two proposal payments of -300.00: the advance falls due with the proposal's first one
// (counter 1, the 20th), though the second (the 25th) was written first.
TEST_F(TitulosFinanceiros, AdiantamentoVenceComOPrimeiroPagamentoDaProposta) {
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 3}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  for (const auto &[contador, dia] : {std::pair{2, 25}, std::pair{1, 20}})
    s.Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 3}, {"CONTADOR", contador}, {"NEGOCIACAO", 1},
                                              {"VAL_PAGAMENTO", -300.0}, {"DTA_VENCIMENTO", QDateTime({2026, 3, dia}, {})}});
  Nota(240, 3001);
  Condicao(240, 1, 21, -300);
  Carrega(240);
  double titulo = 0;
  QString duplicata;
  fin->Erro = false;
  GeraAdiantamento(titulo, duplicata);
  ASSERT_FALSE(fin->Erro);
  EXPECT_EQ(Le(QStringLiteral("select cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO where TIPO "
                              "= 'AD'"))
                .toString(),
            "2026-03-20");
}

// An advance of 1000.00 with 600.00 paid: 400.00 settles it, 399.99 leaves it partly paid, and
// 400.01 is more than its balance: an error with nothing written. An advance of another
// dealership is settled there, the payment naming the invoice's dealership. What was refunded of
// it is gone as what was paid is: with 45.90 refunded, 354.10 settles it and 354.11 is too much.
TEST_F(TitulosFinanceiros, BaixaDeAdiantamento) {
  struct Caso {
    double valor;
    int revendaTitulo;
    bool erro;
    const char *status;
    int pagamentos;
    double devolvido = 0;
  } casos[] = {{400.00, 0, false, "PT", 2},         {399.99, 0, false, "PP", 2},
               {400.01, 0, true, "EM", 1},          {400.00, 3, false, "PT", 2},
               {354.10, 0, false, "PT", 2, 45.90},  {354.09, 0, false, "PP", 2, 45.90},
               {354.11, 0, true, "EM", 1, 45.90},   {354.10, 3, false, "PT", 2, 45.90}};
  Nota(250, 4001);
  int titulo = 60;
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.valor);
    ++titulo;
    const int revenda = k.revendaTitulo ? k.revendaTitulo : 2;
    bancada::Semente outra(db, 1, revenda);
    outra.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                               {"STATUS", "EM"}, {"VAL_TITULO", 1000.0}, {"PAGAR_RECEBER", "R"}});
    outra.Linha(QStringLiteral("FIN_TITULO_PAGAMENTO"), {{"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40},
                                                         {"TIPO", "AD"}, {"NRO_PAGAMENTO", 1}, {"VAL_PAGAMENTO", 600.0}});
    if (k.devolvido > 0)
      outra.Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40},
                                                    {"TIPO", "AD"}, {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", k.devolvido}});
    Executa(QStringLiteral("delete from FAT_OPERACAO_CONDICAO"));
    Condicao(250, 1, 21, k.valor);
    Carrega(250);
    Preenche(fin->cdsFormaPagamento,
             QStringLiteral("select %1 as TITULO, cast('00' as varchar(3)) as DUPLICATA, 40 as CLIENTE from "
                            "RDB$DATABASE")
                 .arg(titulo));
    fin->Erro = false;
    fin->Conexao()->StartTransaction();
    fin->BaixaAdiantamento(1, 2, 1250, QStringLiteral("INTERBASE"), &callback, k.revendaTitulo, 21, false);
    fin->Conexao()->Commit();
    EXPECT_EQ(fin->Erro, k.erro);
    EXPECT_EQ(Le(QStringLiteral("select STATUS from FIN_TITULO where TITULO = %1").arg(titulo)).toString(), k.status);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO where TITULO = %1").arg(titulo)).toInt(),
              k.pagamentos);
    if (k.pagamentos == 2) {
      EXPECT_EQ(Le(QStringLiteral("select REVENDA || '/' || NRO_PAGAMENTO || '/' || VAL_PAGAMENTO || '/' || "
                                  "REVENDA_PAGAMENTO || '/' || OPERACAO || '/' || TIPO_COBRANCA from "
                                  "FIN_TITULO_PAGAMENTO where TITULO = %1 and NRO_PAGAMENTO = 2")
                       .arg(titulo))
                    .toString(),
                QStringLiteral("%1/2/%2/2/1250/P").arg(revenda).arg(k.valor, 0, 'f', 2));
    }
  }
  EXPECT_TRUE(callback.Mensagens.isEmpty());
}

// Whose receivable it is: the lien's finance company, the financing's, the contact's customer
// when the condition is not the financing one, the invoice's billed customer, or the market
// place's customer for a gift payment of a BEES order.
TEST_F(TitulosFinanceiros, ClienteDoTitulo) {
  bancada::Semente &s = *semente;
  s.Condicao(24, QStringLiteral("N"), {{0, 100}});
  s.Linha(QStringLiteral("VEI_PARAMETRO"),
          {{"FATURAMENTO_LEASING", "F"}, {"FATURAMENTO_CDC", "F"}, {"CONDICAO_FINANCIAMENTO", 21}});
  s.Linha(QStringLiteral("PEC_PARAMETRO"), {{"CLIENTE_PGTO_QUORIO", 43}});
  s.Linha(QStringLiteral("PEC_PAGTO_QUORIO"), {{"CONDICAO_QUORIO", "GIFT_PAYMENT"}, {"CONDICAO", 21}});
  struct Caso {
    const char *nome;
    const char *alienacao;  // proposal's final negotiation; "" none
    int condicao;
    QVariant clienteFaturamento;
    const char *canal;
    int cliente;
    int ocupada = 0;  // a customer already holding duplicate "01" of the invoice number
    const char *duplicata = "01";
  } casos[] = {
      {"alienacao: financeira", "S", 21, {}, "", 55},
      {"financiamento: financeira", "N", 21, {}, "", 55},
      {"financiamento por outra condicao: cliente do contato", "N", 24, {}, "", 41},
      {"sem proposta: cliente de faturamento", "", 21, 42, "", 42},
      {"presente BEES", "", 21, {}, "BEES", 43},
      {"presente de outro canal", "", 21, {}, "LOJA", 40},
      {"BEES por outra condicao", "", 24, {}, "BEES", 40},
      // The title's own customer already holds "01" of this invoice number: the key is passed.
      {"financeira com a 01 ja usada", "S", 21, {}, "", 55, 55, "02"},
      {"presente BEES com a 01 ja usada", "", 21, {}, "BEES", 43, 43, "02"},
      {"01 do cliente da nota, titulo a financeira", "N", 21, {}, "", 55, 40, "02"},
  };
  int n = 0;
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    ++n;
    const int operacao = 300 + n, contato = 950 + n;
    Nota(operacao, operacao, "S1", contato);
    if (!k.clienteFaturamento.isNull())
      Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE_FATURAMENTO = %1 where FATOPERACAO = %2")
                  .arg(k.clienteFaturamento.toInt())
                  .arg(operacao));
    Condicao(operacao, 1, k.condicao, 10);
    if (*k.alienacao) {
      s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", n}, {"CONTATO", contato}, {"NEGOCIACAO_FINAL", 1}});
      s.Linha(QStringLiteral("VEI_NEGOCIACAO"),
              {{"PROPOSTA", n}, {"NEGOCIACAO", 1}, {"ALIENACAO", k.alienacao}, {"FINANCEIRA", 55}});
      s.Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", contato}, {"CLIENTE", 41}});
    }
    if (*k.canal)
      s.Linha(QStringLiteral("PEC_PEDIDO_ECOMMERCE"), {{"PEDIDO", n}, {"CONTATO", contato}, {"CANAL", k.canal}});
    if (k.ocupada)
      s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", operacao}, {"DUPLICATA", "01"}, {"CLIENTE", k.ocupada},
                                             {"TIPO", "CR"}, {"STATUS", "PT"}, {"VAL_TITULO", 1.0}});
    ASSERT_TRUE(Integra(operacao));
    EXPECT_EQ(Le(QStringLiteral("select CLIENTE || ' ' || DUPLICATA from FIN_TITULO where TITULO = %1 and STATUS = "
                                "'EM'")
                     .arg(operacao))
                  .toString(),
              QStringLiteral("%1 %2").arg(k.cliente).arg(QLatin1String(k.duplicata)));
  }
}

// The bank's collection fee goes on the title only when the department and the customer are
// charged and the condition does not carry it in its accessories.
TEST_F(TitulosFinanceiros, TaxaDeCobranca) {
  semente->Banco(341, {{"TAXA_COBRANCA", 3.5}});
  Executa(QStringLiteral("update FAT_CLIENTE set COBRA_TAXA = 'S'"));
  struct Caso {
    const char *departamento, *acessorios;
    const char *taxa;
  } casos[] = {{"S", "N", "3.50"}, {"N", "N", "0.00"}, {"S", "S", "0.00"}};
  int operacao = 320;
  for (const Caso &k : casos) {
    SCOPED_TRACE(operacao);
    ++operacao;
    Executa(QStringLiteral("update GER_DEPARTAMENTO set COBRA_TAXA = '%1'").arg(QLatin1String(k.departamento)));
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set UTILIZA_TAXA_ACESSORIOS = '%1' where CONDICAO = 21")
                .arg(QLatin1String(k.acessorios)));
    Nota(operacao, operacao);
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", operacao}, {"CONTADOR", 1}, {"CONDICAO", 21},
                                                             {"VAL_OPERACAO_CONDICAO", 10.0}, {"BANCO", 341}});
    ASSERT_TRUE(Integra(operacao));
    EXPECT_EQ(Le(QStringLiteral("select cast(TAXA_COBRANCA as varchar(20)) from FIN_TITULO where TITULO = %1").arg(operacao)).toString(),
              k.taxa);
  }
}

// Under the cash regime the instalment's reference row gives the title its bases and its CSLL,
// names the contact as the one the base served, and marks the receivables it summed.
TEST_F(TitulosFinanceiros, RegimeDeCaixa) {
  Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, PCC_REGIME_CAIXA) values (1, 2, 'S') "
                         "matching (EMPRESA, REVENDA)"));
  semente->Linha(QStringLiteral("FIN_TITULO"),
                 {{"TITULO", 44}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"VAL_TITULO", 5.0}});
  semente->Linha(QStringLiteral("FIN_REF_REGIME_CAIXA"),
                 {{"CONTATO", 900}, {"CLIENTE", 40}, {"COND_PAGTO", 21}, {"PARCELA", 1}, {"VAL_PECAS", 80.0},
                  {"VAL_BASE_PISCOFINS_ST", 70.0}, {"VAL_PIS_ST", 0.46}, {"VAL_COFINS_ST", 2.10},
                  {"VAL_BASE_CSLL", 60.0}, {"VAL_CSLL", 0.6}, {"TITULOS_SOMADOS", "#44-01;"}});
  Nota(330, 3301);
  Condicao(330, 1, 21, 100);
  ASSERT_TRUE(Integra(330));
  EXPECT_EQ(Le(QStringLiteral("select VAL_BASE_PISCOFINS_ST || '/' || VAL_PIS_ST || '/' || VAL_COFINS_ST || '/' || "
                              "VAL_BASE_CSLL || '/' || VAL_PECAS || '/' || VAL_CSLL || '/' || CONTATO_SERVIU_BASE_PCC "
                              "|| '/' || coalesce(VAL_PIS, -1) from FIN_TITULO where TITULO = 3301"))
                .toString(),
            "70.00/0.46/2.10/60.00/80.00/0.60/900/-1.00");
  EXPECT_EQ(Le(QStringLiteral("select CONTATO_SERVIU_BASE_PCC from FIN_TITULO where TITULO = 44")).toInt(), 900);
}

// A return posting by title: the advance asks for its cross reference and is posted with the
// invoice's date-time; its settlement asks for the payment's and posts "P"; without a reference
// nothing is written.
TEST_F(TitulosFinanceiros, AdiantamentoContabilizado) {
  UsaContabilidadeDupla();
  Nota(260, 5001);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-03-09 14:30:00', ORIGEM = 4 where "
                         "FATOPERACAO = 260"));
  Condicao(260, 1, 21, 250);
  Carrega(260);
  double titulo = 0;
  QString duplicata;
  fin->Conexao()->StartTransaction();
  fin->GeraAdiantamentoCliente(1, 2, 260, QStringLiteral("INTERBASE"), titulo, duplicata, QStringLiteral("R"),
                               &callback, true);
  Preenche(fin->cdsFormaPagamento, QStringLiteral("select 1 as TITULO, cast('00' as varchar(3)) as DUPLICATA, 40 as "
                                                  "CLIENTE from RDB$DATABASE"));
  contabil->RefCruzada = -1;
  fin->BaixaAdiantamento(1, 2, 1260, QStringLiteral("INTERBASE"), &callback, 0, -1, true);
  EXPECT_TRUE(fin->Erro);
  fin->Erro = false;
  contabil->RefCruzada = 501;
  fin->BaixaAdiantamento(1, 2, 1260, QStringLiteral("INTERBASE"), &callback, 0, -1, true);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(titulo, 1);
  QStringList rotinas;
  for (const bancada::ChamadaContabil &k : contabil->Chamadas)
    if (k.Rotina != u"AtualizaTAplicacao") rotinas << k.Rotina + u' ' + k.Argumentos.mid(0, 12).join(u',');
  EXPECT_EQ(rotinas, (QStringList{"BuscaRefCruzada 1,2,-1,-1,4,AD,LC,C,true,R,0",
                                  "LancaContabilidade L,1,2,1260,1260,7,null,09/03/2026 14:30:00,0,00,0,1",
                                  "BuscaRefCruzada 1,2,-1,-1,-1,AD,PG,P,true,R,0",
                                  "BuscaRefCruzada 1,2,-1,-1,-1,AD,PG,P,true,R,0",
                                  "LancaContabilidade P,1,2,1260,1260,7,null,30/12/1899,0,,0,"}));
  EXPECT_EQ(Le(QStringLiteral("select STATUS || ' ' || TIPO_COBRANCA || ' ' || REFCRUZADA || ' ' || ORIGEM from "
                              "FIN_TITULO where TIPO = 'AD'"))
                .toString(),
            "PT C 500 4");
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NRO_PAGAMENTO || ' ' || REFCRUZADA from FIN_TITULO_PAGAMENTO")),
            QStringList{"1 501"});
}

// The purchase of a used vehicle names the proposal payment it pays: the payable of the invoice
// (billed customer first) fills that payment's empty payable link, and a filled link stays.
TEST_F(TitulosFinanceiros, VinculoDoPagarDoUsado) {
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 41}, {"NOME", "Outro"}, {"FISJUR", "F"}}, false);
  Nota(270, 6001, "E1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE_FATURAMENTO = 41, VEIPAGTO_EMPRESA = 1, "
                         "VEIPAGTO_REVENDA = 2, VEIPAGTO_PROPOSTA = 6, VEIPAGTO_NEGOCIACAO = 1, "
                         "VEIPAGTO_NUMERO_PAGAMENTO = 2 where FATOPERACAO = 270"));
  s.Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 6}, {"CONTADOR", 1}, {"NEGOCIACAO", 1},
                                            {"NUMERO_PAGAMENTO", 2}, {"VAL_PAGAMENTO", 2000.0}});
  for (int cliente : {40, 41})
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 6001}, {"DUPLICATA", cliente == 40 ? "01" : "02"},
                                           {"CLIENTE", cliente}, {"TIPO", "CP"}, {"VAL_TITULO", 2000.0}});
  Condicao(270, 1, 21, 2000);
  Carrega(270);
  const auto vinculo = [&] {
    return Le(QStringLiteral("select USADO_CP_EMPRESA || '/' || USADO_CP_REVENDA || '/' || USADO_CP_TITULO || '/' || "
                             "USADO_CP_DUPLICATA || '/' || USADO_CP_CLIENTE || '/' || USADO_CP_TIPO from "
                             "VEI_PAGAMENTO"))
        .toString();
  };
  fin->Conexao()->StartTransaction();
  fin->VinculaTituloPagarUsado(1, 2);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(vinculo(), "1/2/6001/02/41/CP");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE_FATURAMENTO = null where FATOPERACAO = 270"));
  Carrega(270);
  fin->Conexao()->StartTransaction();
  fin->VinculaTituloPagarUsado(1, 2);
  fin->Conexao()->Commit();
  EXPECT_EQ(vinculo(), "1/2/6001/02/41/CP");
}
