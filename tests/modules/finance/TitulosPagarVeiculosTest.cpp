// Payables on the embedded database: instalments of an entry invoice (amounts, forecast
// duplicates, due dates, the supplier, the posting), and the payables of new vehicles once sold
// (due dates by days, business days, grace, origins and guarantee bank; the commercial policy that
// replaces a payable by instalments and tells the users of function 286) and on entry (index).
#include <gtest/gtest.h>

#include <QDate>

#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "tests/modules/finance/BancadaFinanceira.h"

namespace {

QDateTime Em(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime()); }

}  // namespace

class TitulosPagarVeiculos : public BancadaFinanceira {
 protected:
  using Colunas = bancada::Semente::Colunas;
  void SetUp() override {
    BancadaFinanceira::SetUp();
    geral = std::make_unique<TdmGeral>();
    bancada::Semente &s = *semente;
    s.Basica();
    s.Condicao(41, QStringLiteral("N"), {{0, 100}});
    // The messages' clock moves only when the module pauses.
    relogio = runtime::EncodeDateTime(2026, 3, 10, 9, 15, 0);
    fin->Relogio = [this] { return relogio; };
    fin->Pausa = [this](int ms) { relogio = runtime::IncMilliSecond(relogio, ms); };
  }
  void TearDown() override {
    geral.reset();
    BancadaFinanceira::TearDown();
  }

  // An invoice of the supplier 40 (entry "E1") or of a customer (sale "S1").
  void Nota(int FatOperacao, int Numero, const char *Tipo, QDate Data, Colunas Extras = {}) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", Numero}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", Tipo},
                    {"CONTADOR", 1}, {"CLIENTE", 40}, {"DEPARTAMENTO", 3}, {"OPERACAO", FatOperacao + 1000},
                    {"FATOPERACAO", FatOperacao}, {"TOT_NOTA_FISCAL", 1000.0}, {"USUARIO", 7},
                    {"DTA_ENTRADA_SAIDA", QDateTime(Data, QTime())}, {"DTA_DOCUMENTO", QDateTime(Data, QTime())}});
    semente->Atualiza(QStringLiteral("FAT_MOVIMENTO_CAPA"), "FATOPERACAO", FatOperacao, Extras);
  }
  void Condicao(int FatOperacao, int Condicao, double Valor, Colunas Extras = {}) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", 1}, {"CONDICAO", Condicao}, {"VAL_OPERACAO_CONDICAO", Valor},
                    {"DTA_VENCIMENTO_CHEQUE", Em(2026, 5, 20)}});
    semente->Atualiza(QStringLiteral("FAT_OPERACAO_CONDICAO"), "OPERACAO", FatOperacao, Extras);
  }
  // A new vehicle bought on the entry invoice 7000 + Veiculo (operation 5000 + Veiculo, document
  // date Documento) and sold on Venda by the invoice of operation FatOperacao (its number 8000 +
  // Veiculo; with NaNotaDe, the sale invoice already written for that vehicle).
  void VeiculoVendido(int Veiculo, QVariant TipoComercializacao, QDate Documento, int FatOperacao, QDate Venda,
                      int NaNotaDe = 0) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", 7000 + Veiculo}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", "E1"},
                    {"CONTADOR", 1}, {"CLIENTE", 40}, {"OPERACAO", 5000 + Veiculo}, {"FATOPERACAO", 4000 + Veiculo},
                    {"DTA_DOCUMENTO", QDateTime(Documento, QTime())}, {"DTA_ENTRADA_SAIDA", QDateTime(Documento, QTime())}});
    semente->Linha(QStringLiteral("VEI_VEICULO"),
                   {{"EMPRESA", 1}, {"VEICULO", Veiculo}, {"NOVO_USADO", "N"}, {"TIPO_COMERCIALIZACAO", TipoComercializacao},
                    {"EMPRESA_NFENTRADA", 1}, {"REVENDA_NFENTRADA", 2}, {"NUMERO_NOTA_NFENTRADA", 7000 + Veiculo},
                    {"SERIE_NOTA_NFENTRADA", "1"}, {"TIPO_TRANSACAO_NFENTRADA", "E1"}, {"CONTADOR_NFENTRADA", 1}},
                   false);
    if (NaNotaDe == 0) Nota(FatOperacao, 8000 + Veiculo, "S1", Venda);
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_VEICULO"),
                   {{"NUMERO_NOTA_FISCAL", 8000 + (NaNotaDe ? NaNotaDe : Veiculo)}, {"SERIE_NOTA_FISCAL", "1"},
                    {"TIPO_TRANSACAO", "S1"},
                    {"CONTADOR", 1}, {"VEICULO", Veiculo}});
  }
  // A payable of the vehicle's entry operation, due on 1 January.
  void Pagar(int Veiculo, const char *Duplicata, double Valor, QVariant Origem, const char *Status = "EM",
             const QString &Historico = QStringLiteral("NF FABRICA")) {
    semente->Linha(QStringLiteral("FIN_TITULO"),
                   {{"TITULO", 7000 + Veiculo}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40}, {"TIPO", "CP"},
                    {"STATUS", Status}, {"OPERACAO", 5000 + Veiculo}, {"FATOPERACAO", 4000 + Veiculo},
                    {"VAL_TITULO", Valor}, {"ORIGEM", Origem}, {"PAGAR_RECEBER", "P"}, {"TIPO_COBRANCA", "S"},
                    {"DEPARTAMENTO", 3}, {"USUARIO", 7}, {"BANCO", 341}, {"HISTORICO", Historico},
                    {"DTA_EMISSAO", Em(2026, 1, 20)}, {"DTA_CONTABIL", Em(2026, 1, 21)},
                    {"DTA_VENCIMENTO", Em(2026, 1, 1)}, {"BASE_PCC", 12.5}, {"RENAVAM", "00012345678"}});
  }
  void TipoComercializacao(int Tipo, Colunas Valores) {
    semente->Linha(QStringLiteral("VEI_TIPO_COMERCIALIZACAO"), {{"EMPRESA", 1}, {"TIPO_COMERCIALIZACAO", Tipo}}, false);
    semente->Atualiza(QStringLiteral("VEI_TIPO_COMERCIALIZACAO"), "TIPO_COMERCIALIZACAO", Tipo, Valores);
  }
  // Kind 5 under policy 1 for origin 3: up to 60 days condition 50 (thirds of 33.33, 33.33 and
  // 33.34 at 30, 60 and 90 days), from 61 to 120 condition 51.
  void PoliticaEmTercos() {
    TipoComercializacao(5, {{"TIPO_DIAS_VENCIMENTO", "P"}, {"POLITICA_COMERCIALIZACAO", 1}});
    semente->Linha(QStringLiteral("FIN_POLITICA_DIAS"),
                   {{"POLITICA_COMERCIALIZACAO", 1}, {"DIAS_INICIO", 0}, {"DIAS_FIM", 60}, {"CONDICAO_PAGAMENTO", 50}});
    semente->Linha(QStringLiteral("FIN_POLITICA_DIAS"),
                   {{"POLITICA_COMERCIALIZACAO", 1}, {"DIAS_INICIO", 61}, {"DIAS_FIM", 120}, {"CONDICAO_PAGAMENTO", 51}});
    semente->Linha(QStringLiteral("FIN_POLITICA_ORIGEM"), {{"ORIGEM", 3}, {"POLITICA_COMERCIALIZACAO", 1}});
    semente->Condicao(50, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  }
  void AtualizaVencimentos(int FatOperacao) {
    NaTransacao([&] { fin->AtualizaVencimentoTituloVeiculo(1, 2, FatOperacao, QStringLiteral("INTERBASE"), &callback); });
  }
  // "TITULO/DUPLICATA VALOR VENCIMENTO" of the payables of a title, by duplicate.
  QStringList Pagaveis(int Titulo) {
    return PrimeiraColuna(QStringLiteral("select TITULO || '/' || DUPLICATA || ' ' || VAL_TITULO || ' ' || "
                                         "cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO where "
                                         "TITULO = %1 and TIPO = 'CP' order by DUPLICATA")
                              .arg(Titulo));
  }
  QString Dump(const QStringList &Tabelas) { return bancada::DespejaTabelas(*fin->Conexao(), Tabelas); }

  std::unique_ptr<TdmGeral> geral;
  TDateTime relogio = 0;
};

// A purchase of 1000.00 in 30 %, 30 % and 40 % from the processing date, as a forecast: the first
// title takes the parameter's duplicate, the others their own number; 300.00, 300.00 and the rest;
// a due date on a Saturday moves to the Monday.
TEST_F(TitulosPagarVeiculos, CompraEmTresParcelasComoPrevisao) {
  Executa(QStringLiteral("update FIN_PARAMETRO set DUPLICATA_PREVISAO = '99', TITPAGAR_CONSIDERA_CALENDARIO = 'S'"));
  semente->Condicao(40, QStringLiteral("F"), {{30, 30}, {60, 30}, {90, 40}});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DTA_BASE_PAGAMENTO = 'P' where CONDICAO = 40"));
  Nota(600, 9001, "E1", QDate(2026, 3, 9), {{"PREVISAO", "S"}});
  Condicao(600, 40, 1000, {{"SIGLA_IDENTIFICADORA", "NF'E"}, {"BANCO", 341}});
  ASSERT_TRUE(Integra(600));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  bancada::ComparaGolden(QStringLiteral("pagar_tres_parcelas"), Dump({QStringLiteral("FIN_TITULO")}));
}

// Due dates of a single payable of 30 days by the condition's base date, the processing-date floor
// and the calendar; a condition that is not by instalments is due on its own date.
TEST_F(TitulosPagarVeiculos, VencimentoDoTituloAPagar) {
  semente->Condicao(42, QStringLiteral("F"), {{30, 100}});
  const struct {
    const char *nome;
    const char *base;
    const char *naoGerarMenor, *calendario;
    QDate processamento, documento;
    int condicao;
    const char *esperado;
  } casos[] = {
      {"processamento + 30", "P", "N", "N", {2026, 3, 10}, {2026, 3, 9}, 42, "2026-04-09"},
      {"domingo sem linha no calendário", "P", "N", "S", {2023, 3, 10}, {2023, 3, 9}, 42, "2023-04-10"},
      {"documento + 30 antes do processamento", "D", "S", "N", {2026, 3, 10}, {2026, 1, 5}, 42, "2026-03-10"},
      {"documento + 30 sem piso", "D", "N", "N", {2026, 3, 10}, {2026, 1, 5}, 42, "2026-02-04"},
      {"entrada + 30", "E", "N", "N", {2026, 3, 10}, {2026, 3, 1}, 42, "2026-03-31"},
      {"título único: data da condição", "P", "S", "N", {2026, 3, 10}, {2026, 3, 9}, 41, "2026-05-20"},
  };
  int operacao = 610;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    ++operacao;
    Executa(QStringLiteral("update FIN_PARAMETRO set NAOGERAR_TITPAGAR_MENOR_DTPROC = '%1', "
                           "TITPAGAR_CONSIDERA_CALENDARIO = '%2'")
                .arg(QLatin1String(k.naoGerarMenor), QLatin1String(k.calendario)));
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DTA_BASE_PAGAMENTO = '%1' where CONDICAO = 42")
                .arg(QLatin1String(k.base)));
    apl.SetDataProcessamento(runtime::FromQDateTime(QDateTime(k.processamento, QTime())));
    Nota(operacao, operacao, "E1", k.documento);
    Condicao(operacao, k.condicao, 100);
    ASSERT_TRUE(Integra(operacao));
    EXPECT_EQ(Pagaveis(operacao), QStringList{QStringLiteral("%1/01 100.00 %2").arg(operacao).arg(QLatin1String(k.esperado))});
  }
}

// A single payable whose condition carries no date of its own falls due on the invoice's entry
// date (as a single receivable does), never on the zero of the date type (30/12/1899); so do the
// instalments counted from a document date the invoice lacks.
TEST_F(TitulosPagarVeiculos, TituloUnicoSemDataDaCondicao) {
  apl.SetDataProcessamento(runtime::FromQDateTime(QDateTime(QDate(2026, 3, 10), QTime())));
  Nota(617, 617, "E1", QDate(2026, 3, 9));
  Condicao(617, 41, 100, {{"DTA_VENCIMENTO_CHEQUE", QVariant()}});
  ASSERT_TRUE(Integra(617));
  EXPECT_EQ(Pagaveis(617), QStringList{QStringLiteral("617/01 100.00 2026-03-09")});

  // The same for instalments counted from a document date the invoice does not have: from the
  // entry date.
  semente->Condicao(42, QStringLiteral("F"), {{30, 100}});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DTA_BASE_PAGAMENTO = 'D' where CONDICAO = 42"));
  Nota(618, 618, "E1", QDate(2026, 3, 9), {{"DTA_DOCUMENTO", QVariant()}});
  Condicao(618, 42, 100);
  ASSERT_TRUE(Integra(618));
  EXPECT_EQ(Pagaveis(618), QStringList{QStringLiteral("618/01 100.00 2026-04-08")});
}

// The duplicate and the supplier of a payable: a forecast duplicate of "nn" or already taken gives
// the two-digit number, a number in use for the invoice's supplier is passed, and the condition's
// supplier is paid instead of the invoice's.
TEST_F(TitulosPagarVeiculos, DuplicataEFornecedor) {
  semente->Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 77}, {"NOME", "Outro"}, {"FISJUR", "J"}}, false);
  const struct {
    const char *nome;
    const char *duplicataPrevisao;
    const char *previsao;
    const char *ocupada;  // a payable already there: "duplicata/cliente"
    QVariant clienteTitulo;
    const char *esperado;  // "DUPLICATA CLIENTE PREVISAO"
  } casos[] = {
      {"previsão com a duplicata do parâmetro", "99", "S", nullptr, QVariant(), "99 40 S"},
      {"NN em minúsculas", "nn", "S", nullptr, QVariant(), "01 40 S"},
      {"duplicata do parâmetro já usada", "99", "S", "99/41", QVariant(), "01 40 S"},
      {"número em uso para o fornecedor", "99", "N", "01/40", QVariant(), "02 40 N"},
      {"fornecedor da condição", "99", "N", nullptr, 77, "01 77 N"},
      // The condition's supplier already holds 01 of this invoice number: its key is passed too.
      {"número em uso para o fornecedor da condição", "99", "N", "01/77", 77, "02 77 N"},
      {"número em uso para o fornecedor da nota, título a outro", "99", "N", "01/40", 77, "02 77 N"},
  };
  int operacao = 620;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    ++operacao;
    Executa(QStringLiteral("update FIN_PARAMETRO set DUPLICATA_PREVISAO = '%1'").arg(QLatin1String(k.duplicataPrevisao)));
    if (k.ocupada) {
      const QStringList o = QString::fromLatin1(k.ocupada).split(u'/');
      semente->Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", operacao}, {"DUPLICATA", o[0]}, {"CLIENTE", o[1].toInt()},
                                                    {"TIPO", "CP"}, {"STATUS", "PT"}, {"VAL_TITULO", 1.0}});
    }
    Nota(operacao, operacao, "E1", QDate(2026, 3, 9), {{"PREVISAO", k.previsao}});
    Condicao(operacao, 41, 100, {{"CLIENTE_TITULO", k.clienteTitulo}});
    ASSERT_TRUE(Integra(operacao));
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || CLIENTE || ' ' || PREVISAO from FIN_TITULO "
                                            "where TITULO = %1 and STATUS = 'EM'")
                                 .arg(operacao)),
              QStringList{QString::fromLatin1(k.esperado)});
  }
}

// The invoice's withholdings (6.50 + 30.00 + 10.00 = 46.50 on a base of 1000.00) are shared once
// over the payables of a purchase: with a single title of 400.00 and 600.00 in three instalments of
// 33.33 %, 33.33 %, 33.34 %, each condition bears its part (18.60 and 27.90) and the last payable
// title of the operation takes the rest, in either order, so the bases add up to 1000.00 - 46.50.
// Each condition bearing the whole 46.50 took it twice and left the bases at 907.00.
TEST_F(TitulosPagarVeiculos, RetencoesDaCompraRateadasEntreCondicoes) {
  semente->Linha(QStringLiteral("FAT_PESSOA_JURIDICA"), {{"CLIENTE", 40}, {"INCIDE_PIS_ST", "S"}}, false);
  Executa(QStringLiteral("update FAT_CLIENTE set FISJUR = 'J' where CLIENTE = 40"));
  semente->Condicao(43, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  const struct {
    const char *nome;
    int primeira, segunda;
    double valorPrimeira, valorSegunda;
    QStringList esperado;  // "VAL_TITULO BASE_PCC" by duplicate
  } casos[] = {
      {"título único primeiro", 41, 43, 400, 600,
       {"400.00 381.40", "199.98 190.68", "199.98 190.68", "200.04 190.74"}},
      {"parcelas primeiro", 43, 41, 600, 400,
       {"199.98 190.68", "199.98 190.68", "200.04 190.74", "400.00 381.40"}},
      {"uma condição leva todas", 41, 0, 1000, 0, {"1000.00 953.50"}},
  };
  int operacao = 640;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    ++operacao;
    Nota(operacao, operacao, "E1", QDate(2026, 3, 9),
         {{"VAL_PIS_SUBST_TRIBUTARIA", 6.50}, {"VAL_COFINS_SUBST_TRIBUTA", 30.0}, {"VAL_CSLL", 10.0},
          {"VAL_BASE_PIS_SUBTRIBUTA", 1000.0}});
    Condicao(operacao, k.primeira, k.valorPrimeira);
    // The conditions come in the order of their dates: the second one is due later.
    if (k.segunda)
      semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                     {{"OPERACAO", operacao}, {"CONTADOR", 2}, {"CONDICAO", k.segunda},
                      {"VAL_OPERACAO_CONDICAO", k.valorSegunda}, {"DTA_VENCIMENTO_CHEQUE", Em(2026, 6, 20)}});
    ASSERT_TRUE(Integra(operacao)) << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select VAL_TITULO || ' ' || BASE_PCC from FIN_TITULO where TITULO = %1 "
                                            "and TIPO = 'CP' order by DUPLICATA")
                                 .arg(operacao)),
              k.esperado);
  }
}

// A purchase of 45.90 in three instalments of 15.30 on a PIS base of 10.00: the instalments' bases
// add up to the invoice's (3.33, 3.34, 3.33); each rounded on its own bore 3.33 and lost a cent.
TEST_F(TitulosPagarVeiculos, BasePCCDasParcelasSomaADaNota) {
  semente->Linha(QStringLiteral("FAT_PESSOA_JURIDICA"), {{"CLIENTE", 40}, {"INCIDE_PIS_ST", "S"}}, false);
  Executa(QStringLiteral("update FAT_CLIENTE set FISJUR = 'J' where CLIENTE = 40"));
  semente->Condicao(43, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
  Nota(650, 650, "E1", QDate(2026, 3, 9), {{"TOT_NOTA_FISCAL", 45.90}, {"VAL_BASE_PIS_SUBTRIBUTA", 10.0}});
  Condicao(650, 43, 45.90);
  ASSERT_TRUE(Integra(650)) << callback.Mensagens.join(u'|').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select VAL_TITULO || ' ' || BASE_PCC from FIN_TITULO where TITULO = 650 and "
                                          "TIPO = 'CP' order by DUPLICATA")),
            (QStringList{"15.30 3.33", "15.30 3.34", "15.30 3.33"}));
}

// A payable that posts: the cross reference asked with the bank and origin as numbers, the title
// written under it, then posted as "L" with the invoice's date; no reference writes nothing.
TEST_F(TitulosPagarVeiculos, TituloAPagarContabilizado) {
  UsaContabilidadeDupla();
  semente->Origem(5, QStringLiteral("N"));
  Nota(630, 9630, "E1", QDate(2026, 3, 9));
  Condicao(630, 41, 250, {{"BANCO", 341}});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set ORIGEM = 5 where CONDICAO = 41"));
  Carrega(630);
  const auto gera = [&] {
    NaTransacao([&] {
      fin->MontaParcelasClienteEspecial(1);
      fin->ParcelasProcessadas = fin->ParcelasProcessadasCR = 1;
      fin->ValorTotal = fin->ValorTotalPCC = 0;
      fin->GeraTitulosPagar(1, 2, 630, QStringLiteral("INTERBASE"), 0, &callback, true);
    });
  };
  gera();
  EXPECT_FALSE(fin->Erro);
  ASSERT_EQ(contabil->Rotinas(), (QStringList{"AtualizaTAplicacao", "BuscaRefCruzada", "AtualizaTAplicacao",
                                              "LancaContabilidade"}));
  EXPECT_EQ(contabil->Chamadas[1].Argumentos.mid(0, 10),
            (QStringList{"1", "2", "-1", "341", "5", "CP", "LC", "S", "true", "P"}));
  EXPECT_EQ(contabil->Chamadas[3].Argumentos.mid(0, 6), (QStringList{"L", "1", "2", "1630", "1630", "7"}));
  EXPECT_EQ(contabil->Chamadas[3].Argumentos.mid(7, 1), QStringList{"09/03/2026"});
  EXPECT_EQ(contabil->Chamadas[3].Argumentos.mid(9, 3), (QStringList{"01", "0", "9630"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select REVENDA_REFCRUZADA || '/' || REFCRUZADA || ' ' || ORIGEM from "
                                          "FIN_TITULO where TITULO = 9630")),
            QStringList{QStringLiteral("2/500 5")});

  contabil->RefCruzada = -1;
  Executa(QStringLiteral("delete from FIN_TITULO"));
  gera();
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO")).toInt(), 0);
}

// Due dates of a sold vehicle's payables: the dealership's calendar days, the kind's business
// days, grace after the entry document, the kind's origins (every title of the list, and only
// those, however long the list), and the guarantee bank's days. Without origins only the largest title moves.
TEST_F(TitulosPagarVeiculos, VencimentoDosTitulosDoVeiculo) {
  Executa(QStringLiteral("update FIN_PARAMETRO set DIAS_VENCIMENTO_VEICULO = 30, TIPO_DIAS_VENCIMENTO = 'C', "
                         "DIAS_CARENCIA = 0"));
  TipoComercializacao(1, {{"DIAS_VENCIMENTO_VEICULO", 10}, {"TIPO_DIAS_VENCIMENTO", "U"}});
  TipoComercializacao(2, {{"DIAS_VENCIMENTO_VEICULO", 5}, {"TIPO_DIAS_VENCIMENTO", "C"}, {"DIAS_CARENCIA", 60}});
  TipoComercializacao(3, {{"DIAS_VENCIMENTO_VEICULO", 30}, {"ORIGEM", " 3,x, 4 "}});
  // Origins past the 900th go in another list; the one that matters is the last.
  QStringList muitas;
  for (int o = 10; o < 950; ++o) muitas << QString::number(o);
  TipoComercializacao(4, {{"DIAS_VENCIMENTO_VEICULO", 30}, {"ORIGEM", (muitas << QStringLiteral("4")).join(u',')}});
  semente->Banco(341, {{"DIAS_VENCTO_APOS_VENDA", 15}});
  const struct {
    const char *nome;
    QVariant tipo;
    bool garantia;
    QStringList esperados;
  } casos[] = {
      {"dias corridos do parâmetro", QVariant(), false,
       {"/01 1000.00 2026-04-05", "/02 500.00 2026-01-01", "/03 2000.00 2026-01-01"}},
      {"dias úteis a partir de uma sexta", 1, false,
       {"/01 1000.00 2026-03-20", "/02 500.00 2026-01-01", "/03 2000.00 2026-01-01"}},
      {"carência após o documento", 2, false,
       {"/01 1000.00 2026-04-02", "/02 500.00 2026-01-01", "/03 2000.00 2026-01-01"}},
      {"origens do tipo", 3, false,
       {"/01 1000.00 2026-04-05", "/02 500.00 2026-04-05", "/03 2000.00 2026-01-01"}},
      {"origens em duas listas", 4, false,
       {"/01 1000.00 2026-01-01", "/02 500.00 2026-04-05", "/03 2000.00 2026-01-01"}},
      {"banco da garantia", QVariant(), true,
       {"/01 1000.00 2026-03-21", "/02 500.00 2026-01-01", "/03 2000.00 2026-01-01"}},
  };
  int veiculo = 10;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    ++veiculo;
    VeiculoVendido(veiculo, k.tipo, QDate(2026, 2, 1), 700 + veiculo, QDate(2026, 3, 6));  // sold on a Friday
    Pagar(veiculo, "01", 1000, 3);
    Pagar(veiculo, "02", 500, 4);
    // The largest, but of another origin and held by a status that is not open.
    Pagar(veiculo, "03", 2000, 9, "PT");
    if (k.garantia)
      semente->Linha(QStringLiteral("VEI_GARANTIA_BANCARIA"),
                     {{"VEICULO", veiculo}, {"OPERACAO", 5000 + veiculo}, {"BANCO", 341}});
    AtualizaVencimentos(700 + veiculo);
    EXPECT_FALSE(fin->Erro);
    QStringList esperados;
    for (const QString &e : k.esperados) esperados << QString::number(7000 + veiculo) + e;
    EXPECT_EQ(Pagaveis(7000 + veiculo), esperados);
  }
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
}

// Two new vehicles sold on one invoice, with no origins to tell their payables apart: the largest
// open payable of each vehicle's entry invoice is re-dated (30 calendar days after the sale), the
// others of each keep their due date.
TEST_F(TitulosPagarVeiculos, VencimentoDeDoisVeiculosDaMesmaVenda) {
  Executa(QStringLiteral("update FIN_PARAMETRO set DIAS_VENCIMENTO_VEICULO = 30, TIPO_DIAS_VENCIMENTO = 'C', "
                         "DIAS_CARENCIA = 0"));
  VeiculoVendido(61, QVariant(), QDate(2026, 2, 1), 761, QDate(2026, 3, 6));
  VeiculoVendido(62, QVariant(), QDate(2026, 2, 3), 761, QDate(2026, 3, 6), 61);
  Pagar(61, "01", 45.90, 3);
  Pagar(61, "02", 15.30, 4);
  Pagar(62, "01", 30.60, 3);
  Pagar(62, "02", 15.30, 4);
  AtualizaVencimentos(761);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Pagaveis(7061), (QStringList{QStringLiteral("7061/01 45.90 2026-04-05"),
                                         QStringLiteral("7061/02 15.30 2026-01-01")}));
  EXPECT_EQ(Pagaveis(7062), (QStringList{QStringLiteral("7062/01 30.60 2026-04-05"),
                                         QStringLiteral("7062/02 15.30 2026-01-01")}));
}

// Two new vehicles sold on one invoice are each dated by the dealership's values, their own kind
// and their own guarantee bank: the first one's never carry over to the second. Under a commercial
// policy each vehicle's payable is replaced by the condition's instalments (33 days in stock: 50 %
// at 30 days and 50 % at 60).
TEST_F(TitulosPagarVeiculos, DoisVeiculosDaMesmaVendaCadaUmComSeusValores) {
  Executa(QStringLiteral("update FIN_PARAMETRO set DIAS_VENCIMENTO_VEICULO = 30, TIPO_DIAS_VENCIMENTO = 'C', "
                         "DIAS_CARENCIA = 0"));
  semente->Banco(341, {{"DIAS_VENCTO_APOS_VENDA", 15}});
  TipoComercializacao(2, {{"DIAS_VENCIMENTO_VEICULO", 5}, {"TIPO_DIAS_VENCIMENTO", "C"}, {"DIAS_CARENCIA", 60}});
  TipoComercializacao(5, {{"TIPO_DIAS_VENCIMENTO", "P"}, {"POLITICA_COMERCIALIZACAO", 1}});
  semente->Linha(QStringLiteral("FIN_POLITICA_DIAS"),
                 {{"POLITICA_COMERCIALIZACAO", 1}, {"DIAS_INICIO", 0}, {"DIAS_FIM", 60}, {"CONDICAO_PAGAMENTO", 50}});
  semente->Linha(QStringLiteral("FIN_POLITICA_ORIGEM"), {{"ORIGEM", 3}, {"POLITICA_COMERCIALIZACAO", 1}});
  semente->Condicao(50, QStringLiteral("F"), {{30, 50}, {60, 50}});

  // The larger payable, handled first, is the one under a guarantee bank (15 days) or of a kind
  // of its own (5 days, 60 days of grace); the other vehicle has neither: 30 days after the sale.
  VeiculoVendido(63, QVariant(), QDate(2026, 2, 1), 763, QDate(2026, 3, 6));
  VeiculoVendido(64, QVariant(), QDate(2026, 2, 1), 763, QDate(2026, 3, 6), 63);
  semente->Linha(QStringLiteral("VEI_GARANTIA_BANCARIA"), {{"VEICULO", 63}, {"OPERACAO", 5063}, {"BANCO", 341}});
  Pagar(63, "01", 45.90, 3);
  Pagar(64, "01", 30.60, 3);
  VeiculoVendido(65, 2, QDate(2026, 2, 1), 765, QDate(2026, 3, 6));
  VeiculoVendido(66, QVariant(), QDate(2026, 2, 1), 765, QDate(2026, 3, 6), 65);
  Pagar(65, "01", 45.90, 3);
  Pagar(66, "01", 30.60, 3);
  VeiculoVendido(67, 5, QDate(2026, 2, 1), 767, QDate(2026, 3, 6));
  VeiculoVendido(68, 5, QDate(2026, 2, 1), 767, QDate(2026, 3, 6), 67);
  Pagar(67, "01", 45.90, 3);
  Pagar(68, "01", 30.60, 3);
  apl.SetDataProcessamento(runtime::FromQDateTime(QDateTime(QDate(2026, 3, 10), QTime())));
  for (int venda : {763, 765, 767}) AtualizaVencimentos(venda);
  EXPECT_FALSE(fin->Erro);

  EXPECT_EQ(Pagaveis(7063), QStringList{QStringLiteral("7063/01 45.90 2026-03-21")});
  EXPECT_EQ(Pagaveis(7064), QStringList{QStringLiteral("7064/01 30.60 2026-04-05")});
  EXPECT_EQ(Pagaveis(7065), QStringList{QStringLiteral("7065/01 45.90 2026-04-02")});
  EXPECT_EQ(Pagaveis(7066), QStringList{QStringLiteral("7066/01 30.60 2026-04-05")});
  EXPECT_EQ(Pagaveis(7067), (QStringList{QStringLiteral("7067/02 22.95 2026-04-09"),
                                         QStringLiteral("7067/03 22.95 2026-05-09")}));
  EXPECT_EQ(Pagaveis(7068), (QStringList{QStringLiteral("7068/02 15.30 2026-04-09"),
                                         QStringLiteral("7068/03 15.30 2026-05-09")}));
}

// A commercial policy for a vehicle sold 45 days after its entry: the one open payable of the
// policy's origin (1000.00, 10.00 of it given back) becomes three instalments of what it still
// owes, 329.97, 329.97 and 330.06, its base of 12.50 shared as 4.17, 4.17 and 4.16, numbered after
// the operation's last duplicate and due from the processing date; its copy (history cut to 200
// characters) replaces the earlier one, its return and factory rows go with it, and every user of
// function 286 is told, one message per payable no longer open, each at its own second.
TEST_F(TitulosPagarVeiculos, PoliticaDeComercializacao) {
  PoliticaEmTercos();
  for (int usuario : {7, 8})
    semente->Linha(QStringLiteral("GER_FUNCAO_USUARIO"), {{"USUARIO", usuario}, {"FUNCAO", 286}}, false);

  VeiculoVendido(20, 5, QDate(2026, 1, 20), 720, QDate(2026, 3, 6));
  Pagar(20, "01", 200, 9, "PT");
  Pagar(20, "02", 1000, 3, "EM", QStringLiteral("NF FABRICA ") + QString(250, u'x'));
  Pagar(20, "03", 300, 9, "PP");
  semente->Linha(QStringLiteral("FIN_TITULO_ORIGEM"), {{"TITULO", 7020}, {"DUPLICATA", "02"}, {"CLIENTE", 40},
                                                       {"TIPO", "CP"}, {"VAL_TITULO", 1.0}, {"HISTORICO", "ANTIGA"}});
  semente->Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", 7020}, {"DUPLICATA", "02"}, {"CLIENTE", 40}, {"TIPO", "CP"},
                                                   {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", 10.0}});
  semente->Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", 7020}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CP"},
                                                   {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", 20.0}});
  semente->Linha(QStringLiteral("VWB_NOTAS_FA3"), {{"TITULO", 7020}, {"DUPLICATA", "02"}, {"CLIENTE", 40}, {"TIPO", "CP"},
                                                   {"SEQUENCIA", 1}, {"NUMERO_NOTA_FISCAL", 7020}});
  AtualizaVencimentos(720);
  EXPECT_FALSE(fin->Erro);
  bancada::ComparaGolden(QStringLiteral("politica_comercializacao"),
                         Dump({QStringLiteral("FIN_TITULO"), QStringLiteral("FIN_TITULO_ORIGEM"),
                               QStringLiteral("FIN_DEVOLUCAO"), QStringLiteral("VWB_NOTAS_FA3"),
                               QStringLiteral("GER_MENSAGEM")}));
}

// The instalments of a policy owe what the payable still owed and bear its withholding base once:
// each its share of the base, the last what the others left (45.90 with a base of 10.00 in thirds:
// 3.33, 3.33 and 3.34, not 10.00 each); what was given back of the payable, whose devolutions go
// with it, is not owed again (1000.00 less 100.00 and 0.10 in halves of 449.95). A payable given
// back whole is left as it is, devolutions and all.
TEST_F(TitulosPagarVeiculos, PoliticaRateiaBaseEDescontaDevolucoes) {
  PoliticaEmTercos();
  semente->Condicao(51, QStringLiteral("F"), {{30, 50}, {60, 50}});
  apl.SetDataProcessamento(runtime::FromQDateTime(QDateTime(QDate(2026, 3, 10), QTime())));
  const auto devolucao = [&](int Titulo, int Numero, double Valor) {
    semente->Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", Titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40},
                                                     {"TIPO", "CP"}, {"NRO_DEVOLUCAO", Numero}, {"VAL_DEVOLUCAO", Valor}});
  };
  const auto parcelas = [&](int Titulo) {
    return PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || VAL_TITULO || ' ' || coalesce(cast(BASE_PCC as "
                                         "varchar(20)), 'null') from FIN_TITULO where TITULO = %1 and TIPO = 'CP' "
                                         "order by DUPLICATA")
                              .arg(Titulo));
  };

  VeiculoVendido(71, 5, QDate(2026, 2, 1), 771, QDate(2026, 3, 6));  // 33 days in stock: thirds
  Pagar(71, "01", 45.90, 3);
  semente->Atualiza(QStringLiteral("FIN_TITULO"), "TITULO", 7071, {{"BASE_PCC", 10.0}});
  AtualizaVencimentos(771);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(parcelas(7071), (QStringList{QStringLiteral("02 15.30 3.33"), QStringLiteral("03 15.30 3.33"),
                                         QStringLiteral("04 15.30 3.34")}));

  VeiculoVendido(72, 5, QDate(2025, 12, 20), 772, QDate(2026, 3, 6));  // 76 days: halves
  Pagar(72, "01", 1000, 3);
  semente->Atualiza(QStringLiteral("FIN_TITULO"), "TITULO", 7072, {{"BASE_PCC", QVariant()}});
  devolucao(7072, 1, 100);
  devolucao(7072, 2, 0.10);
  AtualizaVencimentos(772);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(parcelas(7072), (QStringList{QStringLiteral("02 449.95 null"), QStringLiteral("03 449.95 null")}));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_DEVOLUCAO where TITULO = 7072")).toInt(), 0);

  VeiculoVendido(73, 5, QDate(2026, 2, 1), 773, QDate(2026, 3, 6));
  Pagar(73, "01", 45.90, 3);
  devolucao(7073, 1, 45.90);
  AtualizaVencimentos(773);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(parcelas(7073), QStringList{QStringLiteral("01 45.90 12.50")});
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_DEVOLUCAO where TITULO = 7073")).toInt(), 1);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_ORIGEM")).toInt(), 2);
}

// A policy replaces nothing, and re-dates nothing, when two payables match its origins, when no
// condition covers the vehicle's days in stock (found for 45 days, not for 200), or when the
// condition found has no instalments to put in the payable's place (90 days).
TEST_F(TitulosPagarVeiculos, PoliticaQueNaoSubstitui) {
  TipoComercializacao(5, {{"TIPO_DIAS_VENCIMENTO", "P"}, {"POLITICA_COMERCIALIZACAO", 1}, {"DIAS_VENCIMENTO_VEICULO", 30}});
  semente->Linha(QStringLiteral("FIN_POLITICA_DIAS"),
                 {{"POLITICA_COMERCIALIZACAO", 1}, {"DIAS_INICIO", 0}, {"DIAS_FIM", 60}, {"CONDICAO_PAGAMENTO", 50}});
  semente->Linha(QStringLiteral("FIN_POLITICA_DIAS"),
                 {{"POLITICA_COMERCIALIZACAO", 1}, {"DIAS_INICIO", 61}, {"DIAS_FIM", 120}, {"CONDICAO_PAGAMENTO", 52}});
  semente->Linha(QStringLiteral("FIN_POLITICA_ORIGEM"), {{"ORIGEM", 3}, {"POLITICA_COMERCIALIZACAO", 1}});
  semente->Condicao(50, QStringLiteral("F"), {{30, 50}, {60, 50}});
  semente->Condicao(52, QStringLiteral("F"), {});
  const struct {
    const char *nome;
    QDate entrada;
    const char *origemSegunda;
  } casos[] = {
      {"duas a pagar da origem", {2026, 1, 20}, "3"},
      {"200 dias em estoque", {2025, 8, 18}, "4"},
      {"condição sem parcelas", {2025, 12, 6}, "4"},
  };
  int veiculo = 30;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    ++veiculo;
    VeiculoVendido(veiculo, 5, k.entrada, 700 + veiculo, QDate(2026, 3, 6));
    Pagar(veiculo, "01", 1000, 3);
    Pagar(veiculo, "02", 500, QString::fromLatin1(k.origemSegunda).toInt());
    AtualizaVencimentos(700 + veiculo);
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(Pagaveis(7000 + veiculo), (QStringList{QStringLiteral("%1/01 1000.00 2026-01-01").arg(7000 + veiculo),
                                                     QStringLiteral("%1/02 500.00 2026-01-01").arg(7000 + veiculo)}));
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_ORIGEM")).toInt(), 0);
}

// An entry invoice without a document date counts from its entry date: 33 days in stock under the
// policy (thirds at 30, 60 and 90 days, not the 46 000 days since 30/12/1899 that no condition
// covers), and 60 days of grace from the entry (not from 30/12/1899) over a due date 5 days after
// the sale.
TEST_F(TitulosPagarVeiculos, EntradaSemDataDoDocumentoContaDaEntrada) {
  PoliticaEmTercos();
  TipoComercializacao(2, {{"DIAS_VENCIMENTO_VEICULO", 5}, {"TIPO_DIAS_VENCIMENTO", "C"}, {"DIAS_CARENCIA", 60}});
  apl.SetDataProcessamento(runtime::FromQDateTime(QDateTime(QDate(2026, 3, 10), QTime())));
  const auto semDocumento = [&](int Veiculo) {
    semente->Atualiza(QStringLiteral("FAT_MOVIMENTO_CAPA"), "FATOPERACAO", 4000 + Veiculo, {{"DTA_DOCUMENTO", QVariant()}});
  };
  VeiculoVendido(81, 5, QDate(2026, 2, 1), 781, QDate(2026, 3, 6));
  semDocumento(81);
  Pagar(81, "01", 45.90, 3);
  VeiculoVendido(82, 2, QDate(2026, 2, 1), 782, QDate(2026, 3, 6));
  semDocumento(82);
  Pagar(82, "01", 45.90, 3);
  for (int venda : {781, 782}) AtualizaVencimentos(venda);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Pagaveis(7081), (QStringList{QStringLiteral("7081/02 15.30 2026-04-09"),
                                         QStringLiteral("7081/03 15.30 2026-05-09"),
                                         QStringLiteral("7081/04 15.30 2026-06-08")}));
  EXPECT_EQ(Pagaveis(7082), QStringList{QStringLiteral("7082/01 45.90 2026-04-02")});
}

// The entry of a new vehicle: its payable takes the kind's index and the dealership's index kind,
// in every instalment (a purchase of 45.90 in two kept the index on the first only); an update
// that fails is logged and the integration goes on.
TEST_F(TitulosPagarVeiculos, IndiceDoTituloDeEntrada) {
  Executa(QStringLiteral("update FIN_PARAMETRO set INDICE = 3, TIPO_INDICE = 'IGPM'"));
  TipoComercializacao(6, {{"INDICE", 5}});
  semente->Condicao(42, QStringLiteral("F"), {{30, 50}, {60, 50}});
  const auto entrada = [&](int Veiculo, int CondicaoPagamento = 41, double Valor = 1000) {
    semente->Linha(QStringLiteral("VEI_VEICULO"), {{"EMPRESA", 1}, {"VEICULO", Veiculo}, {"NOVO_USADO", "N"},
                                                   {"TIPO_COMERCIALIZACAO", 6}},
                   false);
    Nota(640 + Veiculo, 9640 + Veiculo, "E1", QDate(2026, 3, 9));
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_VEICULO"),
                   {{"NUMERO_NOTA_FISCAL", 9640 + Veiculo}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", "E1"},
                    {"CONTADOR", 1}, {"VEICULO", Veiculo}});
    Condicao(640 + Veiculo, CondicaoPagamento, Valor);
    return Integra(640 + Veiculo);
  };
  ASSERT_TRUE(entrada(1));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select INDICE || ' ' || TIPO_INDICE from FIN_TITULO where TITULO = 9641")),
            QStringList{QStringLiteral("5 IGPM")});
  ASSERT_TRUE(entrada(3, 42, 45.90));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || VAL_TITULO || ' ' || INDICE || ' ' || TIPO_INDICE "
                                          "from FIN_TITULO where TITULO = 9643 order by DUPLICATA")),
            (QStringList{QStringLiteral("01 22.95 5 IGPM"), QStringLiteral("02 22.95 5 IGPM")}));

  Executa(QStringLiteral("create exception E_TITULO_FECHADO 'titulo fechado'"));
  Executa(QStringLiteral("create trigger T_FIN_TITULO_INDICE for FIN_TITULO before update as begin if (new.INDICE is "
                         "distinct from old.INDICE) then exception E_TITULO_FECHADO; end"));
  ASSERT_TRUE(entrada(2));
  EXPECT_TRUE(Le(QStringLiteral("select INDICE from FIN_TITULO where TITULO = 9642")).isNull());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt(), 1);
}
