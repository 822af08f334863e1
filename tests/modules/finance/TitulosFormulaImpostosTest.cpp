// Costing-formula titles and tax payables on the embedded database: the bonus groups and formula
// due dates, the formula rows of an invoice (twice) and of a direct sale, the tax members'
// suppliers, questions, forecasts, banks and re-integration, and whole integrations of a vehicle
// sale in one transaction, committed or rolled back.
#include <gtest/gtest.h>

#include <QDate>

#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDVeiculoCompartilhado01.h"
#include "tests/modules/finance/BancadaFinanceira.h"

namespace {

TDateTime Dia(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }
QString Iso(TDateTime d) { return runtime::ToQDateTime(d).date().toString(Qt::ISODate); }
QDateTime Data(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime()); }

// The shared-vehicle library of the tests: the bonus data it is given, the reference date
// 20/04/2026, every call recorded with its arguments.
class VeiculoCompartilhadoDuplo : public siblings::QDVeiculoCompartilhado01 {
 public:
  struct Estado {
    QString Bonus;
    QStringList Chamadas;
  };
  explicit VeiculoCompartilhadoDuplo(std::shared_ptr<Estado> e) : e_(std::move(e)) {}
  int LerVeiculo(int empresa, const QString &veiculo, bool flag, int) override {
    e_->Chamadas << QStringLiteral("LerVeiculo %1 %2 %3").arg(empresa).arg(veiculo).arg(flag);
    return 1;
  }
  double BuscaReferencia(const QString &veiculo, const QString &formula, int empresa, int linha, TDateTime data,
                         int) override {
    e_->Chamadas << QStringLiteral("BuscaReferencia %1 %2 %3 %4 %5")
                        .arg(veiculo, formula)
                        .arg(empresa)
                        .arg(linha)
                        .arg(runtime::DateTimeToStr(data));
    return Dia(2026, 4, 20);
  }
  void BuscaDadosBonus(QString &retorno, const QString &veiculo, const QString &chassi, const QString &modelo,
                       const QString &edicao, const QString &pacote, const QString &dtaFatFabrica,
                       const QString &dtaVenda, int empresa, int anoFabricacao, int anoModelo, int portas,
                       const QString &grupo, int tipo, int) override {
    e_->Chamadas << QStringList{QStringLiteral("BuscaDadosBonus"), veiculo, chassi, modelo, edicao, pacote,
                                dtaFatFabrica, dtaVenda, QString::number(empresa), QString::number(anoFabricacao),
                                QString::number(anoModelo), QString::number(portas), grupo, QString::number(tipo)}
                            .join(u' ');
    retorno = e_->Bonus;
  }

 private:
  std::shared_ptr<Estado> e_;
};

}  // namespace

// Groups of bonus data: the key closes a group, which counts only when its total is not zero
// (in the middle as at the end), a keyless record alone; amounts in the default settings, 0 when
// blank, and an amount that is no number there refuses the data.
TEST(FormulaCusteio, GruposDeBonus) {
  const QString s(QChar(0x00A7));
  const struct {
    const char *nome;
    QString dados;
    QStringList esperado;  // "valor|comunicados" per group
  } casos[] = {
      {"A, A, B, sem chave", "x;A;C1;10,50" + s + "x;A;C2;5" + s + "x;B;C3;2" + s + "x;;C4;7",
       {"15.5|C1, C2", "2|C3", "7|C4"}},
      {"grupo do meio zerado", " x; A ;C1;0 " + s + "x;B;C2;3", {"3|C2"}},
      {"grupo do meio que se anula", "x;A;C1;45,90" + s + "x;A;C2;-45,90" + s + "x;B;C3;15,30", {"15.3|C3"}},
      {"último zerado", "x;A;C1;4" + s + "x;B;C2;1" + s + "x;B;C3;-1", {"4|C1"}},
      {"sem chave no meio", "x;A;C1;1" + s + "x;;C2;2" + s + "x;;C3;3", {"1|C1", "2|C2", "3|C3"}},
      {"em branco e separador final", "x;A;C1;12,5" + s + "x;A;C2; " + s + "x;A;C3;2" + s + "x;B;C4;1" + s,
       {"14.5|C1, C2, C3", "1|C4"}},
      {"vazio", "", {}},
  };
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    QStringList obtido;
    for (const auto &g : TdmIntegracaoFinanceiraServer::AgrupaBonus(k.dados))
      obtido << QString::number(g.Valor) + u'|' + g.Comunicados;
    EXPECT_EQ(obtido, k.esperado);
  }
  for (const char *valor : {"12.5", "abc", "1.500,00"}) {
    SCOPED_TRACE(valor);
    EXPECT_THROW(TdmIntegracaoFinanceiraServer::AgrupaBonus("x;A;C1;10" + s + "x;A;C2;" + QLatin1String(valor)),
                 runtime::Exception);
  }
}

TEST(FormulaCusteio, VencimentoDaFormula) {
  const struct {
    const char *tipo;
    int dias;
    TDateTime data;
    const char *esperado;
  } casos[] = {
      {"S", 31, Dia(2026, 1, 10), "2026-02-28"}, {"S", 0, Dia(2026, 1, 31), "2026-02-28"},
      {"S", 5, Dia(2026, 12, 20), "2027-01-05"}, {"C", 0, Dia(2026, 1, 10), "2026-01-10"},
      {"C", 31, Dia(2026, 4, 10), "2026-04-30"}, {"X", 30, Dia(2026, 1, 10), "2026-02-09"},
      {"", 3, Dia(2026, 1, 30), "2026-02-02"},
  };
  for (const auto &k : casos) {
    SCOPED_TRACE(std::string(k.tipo) + " " + std::to_string(k.dias));
    EXPECT_EQ(Iso(TdmIntegracaoFinanceiraServer::CalculaVencimentoFormula(QString::fromLatin1(k.tipo), k.dias, k.data)),
              QString::fromLatin1(k.esperado));
  }
}

// The tax payables of an invoice, apart from the payable its entry condition writes to the supplier.
const QString Tributo = QStringLiteral(" and HISTORICO like 'LANCAMENTO REF. AO %'");

class TitulosFormulaImpostos : public BancadaFinanceira {
 protected:
  void SetUp() override {
    BancadaFinanceira::SetUp();
    geral = std::make_unique<TdmGeral>();
    UsaContabilidadeDupla();
    veiculo = std::make_shared<VeiculoCompartilhadoDuplo::Estado>();
    siblings::SetQDVeiculoCompartilhado01(std::make_unique<VeiculoCompartilhadoDuplo>(veiculo));
    apl.SetUFRevenda(QStringLiteral("RS"));
    apl.SetClienteRevenda(99);
    bancada::Semente &s = *semente;
    s.Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "S1"}, {"TIPO", "S"}, {"SUBTIPO_TRANSACAO", "N"}},
            false);
    s.Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "E1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "N"}},
            false);
    s.Linha(QStringLiteral("GER_DEPARTAMENTO"), {{"DEPARTAMENTO", 3}, {"IDENTIFICACAO", "V"}});
    s.Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 40}, {"NOME", "Cliente d'Ávila"}, {"FISJUR", "F"}}, false);
    s.Linha(QStringLiteral("FAT_PESSOA_FISICA"), {{"CLIENTE", 40}, {"CPF", 12345678909LL}}, false);
    Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, UF) values (1, 2, 'RS') matching "
                           "(EMPRESA, REVENDA)"));
    for (const char *uf : {"RS", "SP", "MG"}) {
      const QString fornecedor = QString::fromLatin1(uf) == u"RS" ? QStringLiteral("60")
                                 : QString::fromLatin1(uf) == u"SP" ? QStringLiteral("61")
                                                                    : QStringLiteral("null");
      Executa(QStringLiteral("update or insert into GER_ESTADO (UF, FORNEC_TIT_ICMSST_NAO_DECLAR) values ('%1', %2) "
                             "matching (UF)")
                  .arg(QString::fromLatin1(uf), fornecedor));
    }
    s.Origem(5, QStringLiteral("N"));
    s.Parametro({{"TITULO_PECA_SERVICO_SEPARADO", "N"},
                 {"DUPLICATA_PREVISAO", "PV"},
                 {"COND_PAGTO_ICMSST_ND_GNRE", 50},
                 {"ORIGEM_PAGTO_ICMSST_ND_GNRE", 5},
                 {"COND_PAGTO_ICMSST_DF_GNRE", 51},
                 {"CALCGERA_TIT_ICMSST_NAO_DESTAC", "S"},
                 {"GERA_TITULO_PAGAR_DIFAL", "S"},
                 {"GRUPO_DIFAL", 4},
                 {"TRANSACAO_DIFAL", 8},
                 {"GERA_TITULO_PAGAR_FCP", "S"},
                 {"BANCO_FCP", 341},
                 {"GERA_TITULO_PAGAR_ICMS_ANTEC", "S"},
                 {"GERA_TITULO_PAGAR_ICMS_RAR", "S"}});
    s.Condicao(21, QStringLiteral("N"), {{0, 100}});
    s.Condicao(50, QStringLiteral("N"), {{10, 100}});
    s.Condicao(51, QStringLiteral("N"), {{5, 100}});
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DTA_BASE_PAGAMENTO = 'E' where CONDICAO = 50"));
    s.Linha(QStringLiteral("FAT_REF_CONDICAO_BANCO"), {{"CONDICAO", 50}, {"BANCO", 237}});
    s.Linha(QStringLiteral("VEI_VEICULO"),
            {{"EMPRESA", 1}, {"VEICULO", 55}, {"CHASSI", "CH55"}, {"FORMULA", 9}, {"CATEGORIA_VEICULO", "2"},
             {"DTA_VENDA", Data(2026, 1, 10)}, {"DTA_FAT_FABRICA", Data(2025, 12, 1)}, {"DEPARTAMENTO", 3},
             {"NUMERO_NOTA_VENDA_DIRETA", 9001}},
            false);
    s.Linha(QStringLiteral("OFI_FICHA_SEGUIMENTO"),
            {{"EMPRESA", 1}, {"CHASSI", "CH55"}, {"MODELO", "M1"}, {"EDICAO", "E1"}, {"PACOTE", "P1"},
             {"ANO_FABRICACAO", 2025}, {"ANO_MODELO", 2026}, {"PORTAS", 4}},
            false);
  }
  void TearDown() override {
    geral.reset();
    siblings::SetQDVeiculoCompartilhado01(nullptr);
    BancadaFinanceira::TearDown();
  }

  // An invoice of the operation to the customer 40 in Uf, paid by condition 21 unless Pagamento is
  // false, with Extras set afterwards ("COLUNA = valor, ..."); Veiculo adds the line of vehicle 55.
  void Nota(int FatOperacao, int Numero, const char *Tipo, const char *Uf, const QString &Extras = QString(),
            bool Veiculo = false, bool Pagamento = true) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", Numero}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", Tipo},
                    {"CONTADOR", 1}, {"CLIENTE", 40}, {"DEPARTAMENTO", 3}, {"OPERACAO", FatOperacao + 1000},
                    {"FATOPERACAO", FatOperacao}, {"TOT_NOTA_FISCAL", 1000.0}, {"CONTATO", 900}, {"USUARIO", 7},
                    {"UF_CLIENTE", Uf}, {"DTA_ENTRADA_SAIDA", Data(2026, 1, 10)},
                    {"DTA_DOCUMENTO", Data(2026, 1, 8)}});
    if (!Extras.isEmpty())
      Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set %1 where FATOPERACAO = %2").arg(Extras).arg(FatOperacao));
    if (Veiculo)
      semente->Linha(QStringLiteral("FAT_MOVIMENTO_VEICULO"), {{"NUMERO_NOTA_FISCAL", Numero},
                                                               {"SERIE_NOTA_FISCAL", "1"},
                                                               {"TIPO_TRANSACAO", Tipo},
                                                               {"CONTADOR", 1},
                                                               {"VEICULO", 55}});
    if (Pagamento)
      semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", FatOperacao}, {"CONTADOR", 1},
                                                               {"CONDICAO", 21}, {"VAL_OPERACAO_CONDICAO", 1000.0}});
  }
  // A line of formula 9 with the vehicle's amounts for it (none for the reserve fund).
  void LinhaFormula(int Linha, const char *Gerar, const char *Incidencia, const char *TipoVecto, int Dias,
                    QVariant Historico, QVariant Presente, QVariant ClienteFi = 0, const char *Negativo = "N") {
    semente->Linha(QStringLiteral("VEI_FORMULA_LINHA"),
                   {{"EMPRESA", 1}, {"FORMULA", 9}, {"LINHA_FORMULA", Linha}, {"TIPO_TRANSACAO", "S"},
                    {"GERAR_TITULO", Gerar}, {"INCIDENCIA", Incidencia}, {"TIPO_VECTO", TipoVecto},
                    {"DIAS_VECTO", Dias}, {"CLIENTE", 70 + Linha}, {"TIPO_VALOR", "H"}, {"PREVISAO", "S"},
                    {"ORIGEM", 5}, {"EXCLUI_TITULO_NA_DEVOLUCAO", "S"}, {"GERAR_TITULO_VALOR_NEGATIVO", Negativo},
                    {"TIPO", "A"}, {"STATUS", "A"}},
                   false);
    if (!Historico.isNull())
      semente->Linha(QStringLiteral("VEI_VEICULO_CUSTEIO"),
                     {{"EMPRESA", 1}, {"VEICULO", 55}, {"FORMULA", 9}, {"LINHA_FORMULA", Linha},
                      {"VAL_HISTORICO", Historico}, {"VAL_PRESENTE", Presente}, {"CLIENTE_FI", ClienteFi}},
                     false);
  }
  int Conta(const QString &Onde) {
    return Le(QStringLiteral("select count(*) from FIN_TITULO where %1").arg(Onde)).toInt();
  }
  QString Dump() { return bancada::DespejaTabelas(*fin->Conexao(), {QStringLiteral("FIN_TITULO")}); }

  std::unique_ptr<TdmGeral> geral;
  std::shared_ptr<VeiculoCompartilhadoDuplo::Estado> veiculo;
};

// The costing lines of formula 9 for vehicle 55: a payable of a negative historical amount with
// the switch, a receivable of the present amount, a bonus line of three groups (the middle one,
// of total 0, makes no title), the reserve fund dated by the library, and lines that make no
// title (negative without the switch, "N").
class FormulaNota : public TitulosFormulaImpostos {
 protected:
  void SetUp() override {
    TitulosFormulaImpostos::SetUp();
    LinhaFormula(1, "P", "A", "S", 31, -150.0, 0.0, 0, "S");
    LinhaFormula(2, "R", "A", "C", 0, 0.0, 80.0, 72);
    LinhaFormula(3, "P", "U", "X", 30, 1.0, 1.0);
    LinhaFormula(4, "P", "A", "S", 0, -20.0, -20.0);
    LinhaFormula(5, "P", "(", "R", 0, QVariant(), QVariant());
    LinhaFormula(6, "N", "A", "S", 0, 10.0, 10.0);
    Executa(QStringLiteral("update VEI_FORMULA_LINHA set TIPO_VALOR = 'P' where LINHA_FORMULA = 2"));
    Executa(QStringLiteral("update VEI_FORMULA_LINHA set TITULO_INDIVIDUAL_BONUS = 'S', GRUPO_BONUS = 'G1' where "
                           "LINHA_FORMULA = 3"));
    Executa(QStringLiteral("update VEI_FORMULA_LINHA set TIPO = 'B' where LINHA_FORMULA = 5"));
    const QString s(QChar(0x00A7));
    veiculo->Bonus = "x;A;101;10,50" + s + "x;A;102;5" + s + "x;B;103;0" + s + "x;;104;7";
  }
};

// The invoice's formula titles after its receivable: instalments from 02 on, the counterparties
// (the line's, the costing row's), the bonus groups with their communications, the reserve fund
// dated by the library; integrated again, every title takes the next free number.
TEST_F(FormulaNota, TitulosDaNotaEReintegracao) {
  Nota(100, 701, "S1", "RS", QStringLiteral("VAL_FUNDO_RESERVA = 40"), true);
  ASSERT_TRUE(Integra(100));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  EXPECT_EQ(veiculo->Chamadas,
            (QStringList{QStringLiteral("BuscaDadosBonus 55 CH55 M1 E1 P1 01/12/2025 10/01/2026 1 2025 2026 4 G1 4"),
                         QStringLiteral("LerVeiculo 1 55 0"),
                         QStringLiteral("BuscaReferencia 55 9 1 5 10/03/2026 08:00:00")}));
  // The posting of a formula title: the invoice's operation twice, its date, the duplicate, no title.
  const bancada::ChamadaContabil &ultima = contabil->Chamadas.back();
  EXPECT_EQ(ultima.Rotina, QStringLiteral("LancaContabilidade"));
  EXPECT_EQ(ultima.Argumentos.mid(0, 12),
            (QStringList{"L", "1", "2", "1100", "1100", "7", "null", "10/01/2026", "0", "06", "0", ""}));
  ASSERT_TRUE(Integra(100));
  bancada::ComparaGolden(QStringLiteral("formula_nota_duas_vezes"), Dump());
}

// Company 2 follows chassis CH55 as well, its card with another edition, package and doors. The
// formula rows take company 1's card (the vehicle's): the same titles as with one card, each line
// once, and the bonus asked for with company 1's data only.
TEST_F(FormulaNota, VeiculoSeguidoPorDuasEmpresas) {
  Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, EDICAO, PACOTE, ANO_FABRICACAO, "
                         "ANO_MODELO, PORTAS) values (2, 'CH55', 'M1', 'E2', 'P2', 2025, 2026, 2)"));
  Nota(100, 701, "S1", "RS", QStringLiteral("VAL_FUNDO_RESERVA = 40"), true);
  ASSERT_TRUE(Integra(100));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  EXPECT_EQ(veiculo->Chamadas,
            (QStringList{QStringLiteral("BuscaDadosBonus 55 CH55 M1 E1 P1 01/12/2025 10/01/2026 1 2025 2026 4 G1 4"),
                         QStringLiteral("LerVeiculo 1 55 0"),
                         QStringLiteral("BuscaReferencia 55 9 1 5 10/03/2026 08:00:00")}));
  ASSERT_TRUE(Integra(100));
  bancada::ComparaGolden(QStringLiteral("formula_nota_duas_vezes"), Dump());
}

// The direct sale of that vehicle: its titles as with one card.
TEST_F(FormulaNota, VendaDiretaDeVeiculoSeguidoPorDuasEmpresas) {
  Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, EDICAO, PACOTE, ANO_FABRICACAO, "
                         "ANO_MODELO, PORTAS) values (2, 'CH55', 'M1', 'E2', 'P2', 2025, 2026, 2)"));
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 8}, {"CONTATO", 900}, {"VEICULO", 55}});
  semente->Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 900}, {"CLIENTE", 40}});
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  EXPECT_TRUE(fin->PegaInformacaoFormulaVD(1, 2, 8, 7, QStringLiteral("15/03/2026 09:00:00"),
                                           QStringLiteral("INTERBASE"), c, &callback));
  c.Commit();
  bancada::ComparaGolden(QStringLiteral("formula_venda_direta"),
                         bancada::DespejaTabelas(c, {QStringLiteral("FIN_TITULO"), QStringLiteral("GER_OPERACAO")}));
}

// An invoice of vehicle 55 and a second vehicle: each vehicle's costing lines make their titles
// (the receivable of line 2 is 80.00 for vehicle 55 and 45.90 for the other one of formula 9),
// but the reserve fund is the invoice's 40.00, owed once: it goes with the smallest vehicle code
// that has the fund's line (by number, not by text: 55 before 100), and is dated for that one
// alone. Vehicle 54, of a formula without lines, leaves it to 55.
TEST_F(FormulaNota, FundoDeReservaDeNotaComDoisVeiculosUmaVez) {
  for (const int v : {54, 56, 100}) {
    const QString chassi = QStringLiteral("CH%1").arg(v);
    semente->Linha(QStringLiteral("VEI_VEICULO"),
                   {{"EMPRESA", 1}, {"VEICULO", v}, {"CHASSI", chassi}, {"FORMULA", v == 54 ? 8 : 9},
                    {"CATEGORIA_VEICULO", "2"}, {"DTA_VENDA", Data(2026, 1, 10)}, {"DTA_FAT_FABRICA", Data(2025, 12, 1)},
                    {"DEPARTAMENTO", 3}},
                   false);
    semente->Linha(QStringLiteral("OFI_FICHA_SEGUIMENTO"),
                   {{"EMPRESA", 1}, {"CHASSI", chassi}, {"MODELO", "M1"}, {"EDICAO", "E1"}, {"PACOTE", "P1"},
                    {"ANO_FABRICACAO", 2025}, {"ANO_MODELO", 2026}, {"PORTAS", 4}},
                   false);
    if (v != 54)
      semente->Linha(QStringLiteral("VEI_VEICULO_CUSTEIO"),
                     {{"EMPRESA", 1}, {"VEICULO", v}, {"FORMULA", 9}, {"LINHA_FORMULA", 2}, {"VAL_HISTORICO", 0.0},
                      {"VAL_PRESENTE", 45.90}, {"CLIENTE_FI", 72}},
                     false);
  }
  // The second vehicle's line comes first in the invoice: which vehicle carries the fund does not
  // depend on the order the rows arrive in.
  semente->Linha(QStringLiteral("FAT_MOVIMENTO_VEICULO"), {{"NUMERO_NOTA_FISCAL", 701},
                                                           {"SERIE_NOTA_FISCAL", "1"},
                                                           {"TIPO_TRANSACAO", "S1"},
                                                           {"CONTADOR", 1},
                                                           {"VEICULO", 56}});
  Nota(100, 701, "S1", "RS", QStringLiteral("VAL_FUNDO_RESERVA = 40"), true);
  const QString titulos = QStringLiteral(
      "select ORIGEM_FORMULA_CUSTEIO || ' ' || TIPO || ' ' || cast(VAL_TITULO as varchar(20)) || ' ' || "
      "substring(HISTORICO from position('VEICULO: ' in HISTORICO) + 9 for 3) from FIN_TITULO where "
      "FATOPERACAO = 100 and ORIGEM_FORMULA_CUSTEIO in ('(', 'A') order by 1");
  const struct {
    int segundo;
    QStringList titulos;
  } casos[] = {
      {56, {"( CP 40.00 55 ", "A CP 150.00 55 ", "A CR 45.90 56 ", "A CR 80.00 55 "}},
      {54, {"( CP 40.00 55 ", "A CP 150.00 55 ", "A CR 80.00 55 "}},
      {100, {"( CP 40.00 55 ", "A CP 150.00 55 ", "A CR 45.90 100", "A CR 80.00 55 "}},
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("delete from FIN_TITULO"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_VEICULO set VEICULO = %1 where VEICULO <> 55").arg(c.segundo));
    veiculo->Chamadas.clear();
    ASSERT_TRUE(Integra(100)) << c.segundo;
    EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(PrimeiraColuna(titulos), c.titulos) << c.segundo;
    EXPECT_EQ(veiculo->Chamadas.filter(QStringLiteral("BuscaReferencia")),
              QStringList{QStringLiteral("BuscaReferencia 55 9 1 5 10/03/2026 08:00:00")})
        << c.segundo;
  }
}

// Receivables numbered by the "FATURA" numbering: the formula's receivable takes the number the
// invoice's receivable drew for the operation.
TEST_F(FormulaNota, ReceberComNumeroDeFatura) {
  Nota(100, 701, "S1", "RS", QString(), true);
  ASSERT_TRUE(Integra(100, QStringLiteral("N")));
  const QStringList titulos = PrimeiraColuna(
      QStringLiteral("select TITULO || ' ' || DUPLICATA || ' ' || CLIENTE from FIN_TITULO where TIPO = 'CR' order by "
                     "DUPLICATA"));
  ASSERT_EQ(titulos.size(), 2);
  const QString numero = titulos[0].section(u' ', 0, 0);
  EXPECT_NE(numero, QStringLiteral("701"));
  EXPECT_EQ(titulos, (QStringList{numero + QStringLiteral(" 01 40"), numero + QStringLiteral(" 03 72")}));
}

// A direct sale: the proposal's vehicle under a new operation, its direct-sale invoice number,
// no invoice operation, the processing date it was given; a negative line is not selected. A
// proposal without formula lines creates nothing.
TEST_F(FormulaNota, VendaDireta) {
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 8}, {"CONTATO", 900}, {"VEICULO", 55}});
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 9}, {"CONTATO", 900}, {"VEICULO", 56}});
  semente->Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 900}, {"CLIENTE", 40}});
  fin->Erro = true;  // an earlier outcome is not this one's
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  EXPECT_TRUE(fin->PegaInformacaoFormulaVD(1, 2, 8, 7, QStringLiteral("15/03/2026 09:00:00"),
                                           QStringLiteral("INTERBASE"), c, &callback));
  c.Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  bancada::ComparaGolden(QStringLiteral("formula_venda_direta"),
                         bancada::DespejaTabelas(c, {QStringLiteral("FIN_TITULO"), QStringLiteral("GER_OPERACAO")}));

  const int operacoes = Le(QStringLiteral("select count(*) from GER_OPERACAO")).toInt();
  c.StartTransaction();
  EXPECT_TRUE(fin->PegaInformacaoFormulaVD(1, 2, 9, 7, QStringLiteral("15/03/2026 09:00:00"),
                                           QStringLiteral("INTERBASE"), c, &callback));
  c.Commit();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_OPERACAO")).toInt(), operacoes);
}

// A direct sale whose operation cannot be opened (the number drawn is another operation's, or
// none can be drawn) writes no title: under that number they would be another operation's.
TEST_F(FormulaNota, VendaDiretaSemOperacaoNaoGravaTitulos) {
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 8}, {"CONTATO", 900}, {"VEICULO", 55}});
  semente->Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 900}, {"CLIENTE", 40}});
  semente->Linha(QStringLiteral("GER_OPERACAO"), {{"OPERACAO", 1}, {"DES_OPERACAO", "Outra"}, {"USUARIO", 7}});
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  EXPECT_TRUE(fin->PegaInformacaoFormulaVD(1, 2, 8, 7, QStringLiteral("15/03/2026 09:00:00"),
                                           QStringLiteral("INTERBASE"), c, &callback));
  c.Commit();
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO")).toInt(), 0);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DES_OPERACAO from GER_OPERACAO")), QStringList{"Outra"});
}

// A library that fails leaves the bonus line without titles and the integration failed, with the
// reason; nothing is written.
TEST_F(FormulaNota, BibliotecaAusente) {
  siblings::SetQDVeiculoCompartilhado01(nullptr);
  Nota(100, 701, "S1", "RS", QString(), true);
  EXPECT_FALSE(Integra(100));
  ASSERT_FALSE(callback.Mensagens.isEmpty());
  EXPECT_TRUE(callback.Mensagens[0].startsWith(QStringLiteral("mtError#$#Fórmula de custeio do veículo 55: ")))
      << callback.Mensagens[0].toStdString();
  EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = 100")), 0);
}

// A bonus amount the library gives in a form that is no number: the integration fails, naming the
// vehicle, the amount and its communication, and no title of the bonus line is written short.
TEST_F(FormulaNota, ValorDeBonusIlegivel) {
  const QString s(QChar(0x00A7));
  veiculo->Bonus = "x;A;101;10,50" + s + "x;A;102;1.500,00" + s + "x;B;103;7";
  Nota(100, 701, "S1", "RS", QString(), true);
  EXPECT_FALSE(Integra(100));
  EXPECT_TRUE(callback.Mensagens.contains(QStringLiteral(
      "mtError#$#Fórmula de custeio do veículo 55: valor de bônus inválido [1.500,00] no comunicado [102].")))
      << callback.Mensagens.join(u'|').toStdString();
  EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = 100 and ORIGEM_FORMULA_CUSTEIO = 'U'")), 0);
}

// A bonus group whose total is negative (a factory charge-back of 30.00 against 4.10) takes the
// line's rule for a negative amount: a payable of 25.90 with the switch, no title without it;
// the positive group beside it is written either way. Never a title of a negative value.
TEST_F(FormulaNota, GrupoDeBonusNegativo) {
  const QString s(QChar(0x00A7));
  veiculo->Bonus = "x;A;101;-30" + s + "x;A;102;4,10" + s + "x;B;103;15,30";
  Nota(100, 701, "S1", "RS", QString(), true);
  // Kind, value and the communications named at the end of the history.
  const auto bonus = [this] {
    QStringList titulos;
    for (const QString &t : PrimeiraColuna(QStringLiteral(
             "select TIPO || ' ' || cast(VAL_TITULO as varchar(20)) || '|' || HISTORICO from FIN_TITULO where "
             "FATOPERACAO = 100 and ORIGEM_FORMULA_CUSTEIO = 'U' order by VAL_TITULO")))
      titulos << t.section(u'|', 0, 0) + u' ' + t.section(QStringLiteral("DA FÁBRICA: "), 1);
    return titulos;
  };
  const struct {
    const char *negativo;
    QStringList titulos;
  } casos[] = {
      {"N", {"CP 15.30 103"}},
      {"S", {"CP 15.30 103", "CP 25.90 101, 102"}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.negativo);
    Executa(QStringLiteral("delete from FIN_TITULO"));
    Executa(QStringLiteral("update VEI_FORMULA_LINHA set GERAR_TITULO_VALOR_NEGATIVO = '%1' where LINHA_FORMULA = 3")
                .arg(QLatin1String(c.negativo)));
    ASSERT_TRUE(Integra(100));
    EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(bonus(), c.titulos);
    EXPECT_EQ(Conta(QStringLiteral("VAL_TITULO < 0")), 0);
  }

  // A direct sale selects no negative amount and has no switch: the negative group makes no title
  // there, whatever the line's switch says.
  Executa(QStringLiteral("delete from FIN_TITULO"));
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 8}, {"CONTATO", 900}, {"VEICULO", 55}});
  semente->Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 900}, {"CLIENTE", 40}});
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  EXPECT_TRUE(fin->PegaInformacaoFormulaVD(1, 2, 8, 7, QStringLiteral("15/03/2026 09:00:00"),
                                           QStringLiteral("INTERBASE"), c, &callback));
  c.Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TIPO || ' ' || cast(VAL_TITULO as varchar(20)) from FIN_TITULO "
                                          "where ORIGEM_FORMULA_CUSTEIO = 'U'")),
            QStringList{QStringLiteral("CP 15.30")});
}

// A formula line that names no counterparty, null or 0 as its costing row's does, owes the
// invoice's customer (40): the payable of 150.00 went to customer 0, who does not exist.
TEST_F(FormulaNota, LinhaSemContraparteDevidaAoClienteDaNota) {
  Nota(100, 701, "S1", "RS", QString(), true);
  for (const char *cliente : {"0", "null"}) {
    SCOPED_TRACE(cliente);
    Executa(QStringLiteral("delete from FIN_TITULO"));
    Executa(QStringLiteral("update VEI_FORMULA_LINHA set CLIENTE = %1 where LINHA_FORMULA = 1")
                .arg(QLatin1String(cliente)));
    ASSERT_TRUE(Integra(100));
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CLIENTE || ' ' || VAL_TITULO from FIN_TITULO where FATOPERACAO = "
                                            "100 and ORIGEM_FORMULA_CUSTEIO = 'A' and TIPO = 'CP'")),
              QStringList{QStringLiteral("40 150.00")});
  }
}

// An interstate sale: the ICMS ST to the customer state's supplier, two equal DIFAL shares each to
// its own state's supplier (the second is no re-integration of the first), one FCP title of the
// two amounts since the one to collect is switched off, with the member's bank.
TEST_F(TitulosFormulaImpostos, VendaInterestadual) {
  Nota(200, 702, "S1", "SP",
       QStringLiteral("VAL_ICMS_PARTIL_UF_REM = 50, VAL_ICMS_PARTIL_UF_DEST = 50, VAL_FCP_ST = 5, "
                      "VAL_FCP_ST_ARECOLHER = 3, VAL_ICMS_RETIDO = 12"));
  ASSERT_TRUE(Integra(200));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  bancada::ComparaGolden(QStringLiteral("impostos_venda_interestadual"), Dump());
  const bancada::ChamadaContabil &ultima = contabil->Chamadas.back();
  EXPECT_EQ(ultima.Argumentos.mid(0, 12),
            (QStringList{"L", "1", "2", "1200", "1200", "7", "null", "10/01/2026", "0", "03", "0", "702"}));
}

// Each DIFAL share of a sale is owed to the tax-billing supplier of its own state: the sender's
// share to the dealership state's (60, RS), the destination's to the customer state's (61, SP).
// A customer state without supplier asks about its share alone and never leaves the sender's
// share owed to no supplier at all. An entry owes both to the dealership state's supplier.
TEST_F(TitulosFormulaImpostos, FornecedorDeCadaParteDoDIFAL) {
  struct Caso {
    int operacao, nota;
    const char *tipo, *uf;
    QStringList titulos;  // supplier and value of the DIFAL titles
    int perguntas;
  } casos[] = {
      {230, 720, "S1", "SP", {"60 15.30", "61 30.60"}, 0},
      {231, 721, "S1", "MG", {"60 15.30"}, 1},
      {232, 722, "E1", "SP", {"60 15.30", "60 30.60"}, 0},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.uf);
    callback.Mensagens.clear();
    callback.Respostas = {true};
    Nota(c.operacao, c.nota, c.tipo, c.uf,
         QStringLiteral("VAL_ICMS_PARTIL_UF_REM = 15.3, VAL_ICMS_PARTIL_UF_DEST = 30.6, PREVISAO = 'N'"));
    ASSERT_TRUE(Integra(c.operacao));
    EXPECT_EQ(callback.Mensagens.size(), c.perguntas) << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CLIENTE || ' ' || VAL_TITULO from FIN_TITULO where FATOPERACAO "
                                            "= %1 and HISTORICO like '%DIFAL%' order by CLIENTE, VAL_TITULO")
                                 .arg(c.operacao)),
              c.titulos);
  }
}

// Re-integrating an operation whose only DIFAL share equals the DIFAL written and not cancelled
// writes none; once that title is cancelled it is written again.
TEST_F(TitulosFormulaImpostos, ReintegracaoDoDIFAL) {
  Nota(210, 703, "S1", "SP", QStringLiteral("VAL_ICMS_PARTIL_UF_DEST = 100"));
  const QString difal = QStringLiteral("FATOPERACAO = 210 and HISTORICO like '%DIFAL%'");
  ASSERT_TRUE(Integra(210));
  EXPECT_EQ(Conta(difal), 1);
  ASSERT_TRUE(Integra(210));
  EXPECT_EQ(Conta(difal), 1);
  Executa(QStringLiteral("update FIN_TITULO set STATUS = 'CA' where ") + difal);
  ASSERT_TRUE(Integra(210));
  EXPECT_EQ(Conta(difal + QStringLiteral(" and STATUS = 'EM'")), 1);
  EXPECT_EQ(Conta(difal), 2);
}

// Re-integrating an operation with two DIFAL shares: each earlier title answers for one share,
// so shares already written are found whether they are equal or not, and only a changed one is
// written; an earlier sum that equals a single share still counts as written.
TEST_F(TitulosFormulaImpostos, ReintegracaoDoDIFALComDuasParcelas) {
  struct Caso {
    const char *primeira, *segunda;  // the invoice's shares at the first and at the second integration
    QStringList valores;             // the DIFAL titles afterwards, not cancelled, by value
  } casos[] = {
      {"VAL_ICMS_PARTIL_UF_REM = 50, VAL_ICMS_PARTIL_UF_DEST = 50", "VAL_ICMS_PARTIL_UF_REM = 50, VAL_ICMS_PARTIL_UF_DEST = 50",
       {"50", "50"}},
      {"VAL_ICMS_PARTIL_UF_REM = 15.3, VAL_ICMS_PARTIL_UF_DEST = 30.6",
       "VAL_ICMS_PARTIL_UF_REM = 15.3, VAL_ICMS_PARTIL_UF_DEST = 30.6", {"15.3", "30.6"}},
      {"VAL_ICMS_PARTIL_UF_REM = 50, VAL_ICMS_PARTIL_UF_DEST = 50", "VAL_ICMS_PARTIL_UF_REM = 50, VAL_ICMS_PARTIL_UF_DEST = 60",
       {"50", "50", "60"}},
      {"VAL_ICMS_PARTIL_UF_REM = 20, VAL_ICMS_PARTIL_UF_DEST = 25", "VAL_ICMS_PARTIL_UF_REM = 0, VAL_ICMS_PARTIL_UF_DEST = 45",
       {"20", "25"}},
  };
  int operacao = 220, nota = 710;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.segunda);
    Nota(operacao, nota, "S1", "SP", QString::fromUtf8(c.primeira));
    ASSERT_TRUE(Integra(operacao));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set %1 where FATOPERACAO = %2")
                .arg(QString::fromUtf8(c.segunda))
                .arg(operacao));
    ASSERT_TRUE(Integra(operacao));
    QStringList valores;
    for (const QString &v : PrimeiraColuna(QStringLiteral("select VAL_TITULO from FIN_TITULO where FATOPERACAO = %1 "
                                                          "and STATUS <> 'CA' and HISTORICO like '%DIFAL%' order by "
                                                          "VAL_TITULO")
                                               .arg(operacao)))
      valores << QString::number(v.toDouble());
    EXPECT_EQ(valores, c.valores);
    ++operacao;
    ++nota;
  }
}

// Entry invoices: no FCP for a vehicle invoice; otherwise the dealership state's supplier, the
// member's bank and a due date from the document date; the origin resolves to none, so the title
// is a forecast with the parameter's duplicate ("nn" in any case gives the counter). Without the
// invoice's forecast flag the anticipation stops with its own error.
TEST_F(TitulosFormulaImpostos, NotasDeEntrada) {
  Nota(300, 801, "E1", "SP", QStringLiteral("VAL_FCP_ST = 5, PREVISAO = 'N'"), true);
  ASSERT_TRUE(Integra(300));
  EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = 300 and TIPO = 'CP'") + Tributo), 0);

  Nota(301, 802, "E1", "SP", QStringLiteral("VAL_FCP_ST = 5, PREVISAO = 'N'"));
  ASSERT_TRUE(Integra(301));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CLIENTE || ' ' || DUPLICATA || ' ' || PREVISAO || ' ' || BANCO || ' "
                                          "' || cast(cast(DTA_VENCIMENTO as date) as varchar(10)) || ' ' || HISTORICO "
                                          "from FIN_TITULO where FATOPERACAO = 301 and TIPO = 'CP'") +
                             Tributo),
            QStringList{QStringLiteral(
                "60 PV N 341 2026-01-13 LANCAMENTO REF. AO FCP ST/FECOP DA(S) NOTA(S) FISCAL(IS): 802 OPERACAO: 301")});

  // An invoice without a document date counts from its entry date, not from 30/12/1899.
  Nota(304, 805, "E1", "SP", QStringLiteral("VAL_FCP_ST = 5, PREVISAO = 'N', DTA_DOCUMENTO = null"));
  ASSERT_TRUE(Integra(304));
  EXPECT_EQ(Le(QStringLiteral("select cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO where "
                              "FATOPERACAO = 304 and TIPO = 'CP'") +
               Tributo)
                .toString(),
            QStringLiteral("2026-01-15"));

  // A condition based on the processing date dates from the application's, not the invoice's.
  Executa(QStringLiteral("update FIN_PARAMETRO set DUPLICATA_PREVISAO = 'nn'"));
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DTA_BASE_PAGAMENTO = 'P' where CONDICAO = 51"));
  Nota(302, 803, "E1", "SP", QStringLiteral("VAL_FCP_ST = 5, PREVISAO = 'N'"));
  ASSERT_TRUE(Integra(302));
  EXPECT_EQ(Le(QStringLiteral("select DUPLICATA || ' ' || cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from "
                              "FIN_TITULO where FATOPERACAO = 302 and TIPO = 'CP'") +
               Tributo)
                .toString(),
            QStringLiteral("01 2026-03-15"));

  Nota(303, 804, "E1", "SP", QStringLiteral("VAL_ICMS_ANTECIPADO = 9"));
  EXPECT_FALSE(Integra(303));
  EXPECT_EQ(callback.Mensagens,
            QStringList{QStringLiteral("mtError#$#É necessário informar uma origem no campo [Origem  / NF Entrada], da "
                                       "aba [Geração de Títulos ANTECIPAÇÃO] nos parâmetros do Financeiro")});
  EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = 303")), 0);
}

// A customer state without tax-billing supplier: any answer but false skips that share and the
// anticipation and FUNRURAL (the sum of its parts) are still written; false fails the integration.
TEST_F(TitulosFormulaImpostos, FornecedorAusente) {
  const QString pergunta = QStringLiteral(
      "mtConfirmation#$#O Fornecedor para Faturamento de ICMS ST (campo \"Fornecedor Faturamento ICMS ST\") não está "
      "definido no Cadastro de Estados para a UF \"MG\" e não será possível gerar o título a pagar.\r\n\r\nDeseja "
      "continuar?");
  Executa(QStringLiteral("update FIN_PARAMETRO set GERA_TITULO_PAGAR_FUNRURAL = 'S'"));
  Nota(400, 901, "S1", "MG",
       QStringLiteral("VAL_ICMS_PARTIL_UF_DEST = 70, VAL_ICMS_ANTECIPADO = 9, VAL_INSS_FUNRURAL = 1, "
                      "VAL_SENAR_FUNRURAL = 2"));
  callback.Respostas = {true};
  ASSERT_TRUE(Integra(400));
  EXPECT_EQ(callback.Mensagens, QStringList{pergunta});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CLIENTE || ' ' || VAL_TITULO || ' ' || HISTORICO from FIN_TITULO "
                                          "where FATOPERACAO = 400 and TIPO = 'CP' order by DUPLICATA, CLIENTE")),
            (QStringList{QStringLiteral("60 9.00 LANCAMENTO REF. AO VALOR ICMS ANTECIPADO DA(S) NOTA(S) FISCAL(IS): 901 "
                                        "OPERACAO: 400"),
                         QStringLiteral("60 3.00 LANCAMENTO REF. AO VALOR DE FUNRURAL DA(S) NOTA(S) FISCAL(IS): 901 "
                                        "OPERACAO: 400")}));

  callback.Mensagens.clear();
  Nota(401, 902, "S1", "MG", QStringLiteral("VAL_ICMS_PARTIL_UF_DEST = 70, VAL_ICMS_ANTECIPADO = 9"));
  callback.Respostas = {false};
  EXPECT_FALSE(Integra(401));
  EXPECT_EQ(callback.Mensagens, QStringList{pergunta});
  EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = 401")), 0);
}

// ICMS ST when neither the customer's state (MG) nor the dealership's (RS, cleared here) names a
// tax-billing supplier: no payable owed to supplier 0, but the family's question about the state
// the title goes to first (the customer's on a sale, the dealership's on an entry); any answer but
// false lets the integration go on without that title, false fails it. A sale to a state without
// supplier still falls back to the dealership state's when it has one.
TEST_F(TitulosFormulaImpostos, ICMSSTSemFornecedorEmNenhumEstado) {
  const auto pergunta = [](const char *Uf) {
    return QStringLiteral("mtConfirmation#$#O Fornecedor para Faturamento de ICMS ST (campo \"Fornecedor Faturamento "
                          "ICMS ST\") não está definido no Cadastro de Estados para a UF \"%1\" e não será possível "
                          "gerar o título a pagar.\r\n\r\nDeseja continuar?")
        .arg(QString::fromLatin1(Uf));
  };
  const QString icmsST = QStringLiteral("TIPO = 'CP' and HISTORICO like '%ICMS ST DA(S)%'");
  Nota(250, 730, "S1", "MG", QStringLiteral("VAL_ICMS_RETIDO = 15.30, PREVISAO = 'N'"));
  ASSERT_TRUE(Integra(250));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CLIENTE || ' ' || VAL_TITULO from FIN_TITULO where FATOPERACAO = "
                                          "250 and ") +
                           icmsST),
            QStringList{"60 15.30"});

  Executa(QStringLiteral("update GER_ESTADO set FORNEC_TIT_ICMSST_NAO_DECLAR = null where UF = 'RS'"));
  struct Caso {
    int operacao, nota;
    const char *tipo, *extras, *uf;
    bool resposta;
  } casos[] = {
      {251, 731, "S1", "VAL_ICMS_RETIDO = 15.30, PREVISAO = 'N'", "MG", true},
      {252, 732, "E1", "VALORST_NAO_DESTACADO = 45.90, PREVISAO = 'N'", "SP", true},
      {253, 733, "S1", "VAL_ICMS_RETIDO = 15.30, PREVISAO = 'N'", "MG", false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.operacao);
    callback.Mensagens.clear();
    callback.Respostas = {c.resposta};
    Nota(c.operacao, c.nota, c.tipo, c.uf, QString::fromLatin1(c.extras));
    EXPECT_EQ(Integra(c.operacao), c.resposta);
    EXPECT_EQ(callback.Mensagens, QStringList{pergunta(c.tipo[0] == 'S' ? c.uf : "RS")});
    EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = %1 and ").arg(c.operacao) + icmsST), 0);
  }
  EXPECT_EQ(Conta(QStringLiteral("CLIENTE = 0")), 0);
}

// Retained ICMS to collect: a condition without bank warns through the callback and writes
// nothing; with the bank a sale is written, and an entry invoice whatever the customer's state.
TEST_F(TitulosFormulaImpostos, RetidoARecolher) {
  Nota(500, 903, "S1", "SP", QStringLiteral("VALOR_ICMSRET_ARECOLHER = 8, PREVISAO = 'N'"));
  EXPECT_FALSE(Integra(500));
  ASSERT_EQ(callback.Mensagens.size(), 1);
  EXPECT_TRUE(callback.Mensagens[0].startsWith(
      QStringLiteral("mtWarning#$#Não foi encontrado o banco para realizar o lançamento do ICMS Retido a Recolher. "
                     "\r\n\r\nInforme um banco")))
      << callback.Mensagens[0].toStdString();
  EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = 500")), 0);

  semente->Linha(QStringLiteral("FAT_REF_CONDICAO_BANCO"), {{"CONDICAO", 51}, {"BANCO", 104}});
  ASSERT_TRUE(Integra(500));
  Nota(501, 904, "E1", "RS", QStringLiteral("VALOR_ICMSRET_ARECOLHER = 8, PREVISAO = 'N'"));
  ASSERT_TRUE(Integra(501));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select FATOPERACAO || ' ' || CLIENTE || ' ' || BANCO || ' ' || HISTORICO "
                                          "from FIN_TITULO where TIPO = 'CP'") +
                             Tributo + QStringLiteral(" order by FATOPERACAO")),
            (QStringList{QStringLiteral("500 60 104 LANCAMENTO REF. AO VALOR ICMS RETIDO A RECOLHER DA(S) NOTA(S) "
                                        "FISCAL(IS): 903 OPERACAO: 500"),
                         QStringLiteral("501 60 104 LANCAMENTO REF. AO ICMS RETIDO A RECOLHER DA(S) NOTA(S) "
                                        "FISCAL(IS): 904 OPERACAO: 501")}));
}

// A vehicle sale in two instalments and a card, with a formula payable and DIFAL, integrated in
// one transaction; the same sale whose posting is refused leaves nothing behind.
TEST_F(TitulosFormulaImpostos, VendaDeVeiculoCompleta) {
  LinhaFormula(1, "P", "A", "X", 15, 150.0, 150.0);
  semente->Condicao(10, QStringLiteral("F"), {{30, 50}, {60, 50}});
  semente->Condicao(31, QStringLiteral("Q"), {{0, 100}});
  semente->Banco(341, {{"TAXA_ADMINISTRADORA", 0.0}, {"NUMERO_DIAS_CARTAO", 30}, {"VENCIMENTO_FIXO", "N"}});
  const auto venda = [&](int FatOperacao, int Numero) {
    Nota(FatOperacao, Numero, "S1", "SP", QStringLiteral("VAL_ICMS_PARTIL_UF_DEST = 70"), true, false);
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", FatOperacao}, {"CONTADOR", 1},
                                                             {"CONDICAO", 10}, {"VAL_OPERACAO_CONDICAO", 700.0}});
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", 2}, {"CONDICAO", 31}, {"VAL_OPERACAO_CONDICAO", 300.0},
                    {"BANCO", 341}, {"NUMERO_PARCELAS_CARTAO", 2}});
  };
  venda(600, 1001);
  ASSERT_TRUE(Integra(600));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  bancada::ComparaGolden(QStringLiteral("venda_veiculo_completa"), Dump());

  contabil->Lanca = false;
  venda(601, 1002);
  EXPECT_FALSE(Integra(601));
  EXPECT_EQ(Conta(QStringLiteral("FATOPERACAO = 601 or TITULO = 1002")), 0);
}
