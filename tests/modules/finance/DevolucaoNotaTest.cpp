// Return invoices on the embedded database: the plan a return condition builds over the source
// sale's titles (order of consumption, shares, the change-in-trade balance, cards, costing-formula
// titles, difference titles) and the plan written by the integration entry.
#include <gtest/gtest.h>

#include <QDate>
#include <map>
#include <tuple>

#include "modules/finance/uNotaFiscalDevolucao.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/DateTime.h"
#include "tests/modules/finance/BancadaFinanceira.h"

using namespace UNotaFiscalDevolucao;

class DevolucaoNota : public BancadaFinanceira {
 protected:
  void SetUp() override {
    BancadaFinanceira::SetUp();
    geral = std::make_unique<TdmGeral>();
    bancada::Semente &s = *semente;
    s.Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "S1"}, {"TIPO", "S"}, {"SUBTIPO_TRANSACAO", "N"}},
            false);
    s.Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "D1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "D"}},
            false);
    s.Linha(QStringLiteral("GER_DEPARTAMENTO"), {{"DEPARTAMENTO", 3}, {"IDENTIFICACAO", "P"}});
    s.Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 40}, {"NOME", "Cliente d'Ávila"}, {"FISJUR", "F"}}, false);
    s.Parametro({{"DEVOLUCAO_AUTOMATICA", "S"}, {"ORIGEM_CP", 61}});
    s.Condicao(10, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
    s.Condicao(30, QStringLiteral("N"), {{15, 100}});
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 30"));
  }
  void TearDown() override {
    NotaFiscalDevolucao = nullptr;
    plano.reset();
    geral.reset();
    BancadaFinanceira::TearDown();
  }

  void Capa(int FatOperacao, int Numero, const char *Transacao, QVariant Original = {}) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", Numero}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", Transacao},
                    {"CONTADOR", 1}, {"CLIENTE", 40}, {"DEPARTAMENTO", 3}, {"OPERACAO", FatOperacao + 1000},
                    {"FATOPERACAO", FatOperacao}, {"TOT_NOTA_FISCAL", 1500.0}, {"CONTATO", 900}, {"USUARIO", 7},
                    {"STATUS", "F"}, {"FATOPERACAO_ORIGINAL", Original},
                    {"DTA_ENTRADA_SAIDA", QDateTime(QDate(2026, 3, 9), QTime())},
                    {"DTA_DOCUMENTO", QDateTime(QDate(2026, 3, 9), QTime())}});
  }
  void CondicaoNota(int FatOperacao, int Contador, int Condicao, double Valor) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", FatOperacao}, {"CONTADOR", Contador},
                                                             {"CONDICAO", Condicao}, {"VAL_OPERACAO_CONDICAO", Valor}});
  }
  void Titulo(int Numero, const char *Duplicata, const char *Tipo, double Valor, int Condicao, int Operacao = 1200,
              const char *Status = "EM", QVariant Formula = {}) {
    semente->Linha(QStringLiteral("FIN_TITULO"),
                   {{"TITULO", Numero}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40}, {"TIPO", Tipo}, {"STATUS", Status},
                    {"VAL_TITULO", Valor}, {"OPERACAO", Operacao}, {"FATOPERACAO", 200}, {"CONDICAO", Condicao},
                    {"PAGAR_RECEBER", QString::fromLatin1(Tipo) == u"CR" ? "R" : "P"}, {"DEPARTAMENTO", 3},
                    {"EXCLUI_TITULO_NA_DEVOLUCAO", "S"}, {"ORIGEM_FORMULA_CUSTEIO", Formula},
                    {"DTA_EMISSAO", QDateTime(QDate(2026, 2, 1), QTime())}});
  }
  void Pagamento(int Numero, const char *Duplicata, const char *Tipo, int Nro, double Valor) {
    semente->Linha(QStringLiteral("FIN_TITULO_PAGAMENTO"),
                   {{"TITULO", Numero}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40}, {"TIPO", Tipo},
                    {"NRO_PAGAMENTO", Nro}, {"VAL_PAGAMENTO", Valor}, {"DEPARTAMENTO", 3}, {"TIPO_COBRANCA", "P"},
                    {"DTA_PAGAMENTO", QDateTime(QDate(2026, 3, 1), QTime())}});
  }
  // The sale 200 (invoice 501) in three open instalments of 1,000.00.
  void VendaTresParcelas() {
    Capa(200, 501, "S1");
    CondicaoNota(200, 1, 10, 3000);
    for (const char *d : {"01", "02", "03"}) Titulo(501, d, "CR", 1000, 10);
  }
  // The sale's change-in-trade advance 77-00 of 300.00 (its condition 40 refunds automatically).
  void AdiantamentoDeTroco() {
    semente->Condicao(40, QStringLiteral("A"), {});
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 40"));
    CondicaoNota(200, 2, 40, -300);
    Titulo(77, "00", "AD", 300, 40);
  }
  // The return 300 (invoice 901) of the sale, its condition 30 of Valor.
  void Devolucao(double Valor) {
    Capa(300, 901, "D1", 200);
    CondicaoNota(300, 1, 30, Valor);
  }
  // A plan of the return's first condition, as the condition loop builds it.
  TNotaFiscalDevolucao &Planeja(std::initializer_list<const char *> Tipos) {
    Carrega(300);
    plano = std::make_unique<TNotaFiscalDevolucao>(fin.get(), &apl);
    NotaFiscalDevolucao = plano.get();
    fin->cdsCondicoesNota.First();
    fin->MontaParcelasClienteEspecial(1);
    for (const char *t : Tipos) fin->MontaTitulosDevolucao(QString::fromLatin1(t), 200, &callback);
    return *plano;
  }
  // The sale's three instalments against a return of two "N" conditions, planned in turn.
  TNotaFiscalDevolucao &PlanejaDuasCondicoes(double Primeira, double Segunda) {
    VendaTresParcelas();
    Devolucao(Primeira);
    CondicaoNota(300, 2, 30, Segunda);
    TNotaFiscalDevolucao &p = Planeja({"N"});
    fin->cdsCondicoesNota.Next();
    fin->MontaTitulosDevolucao(QStringLiteral("N"), 200, &callback);
    return p;
  }
  static QStringList Origens(const TListaTitulosOrigem &Lista) {
    QStringList r;
    for (int i = 0; i < Lista.Count(); ++i) {
      const TTituloOrigem &o = Lista.Get(i);
      r << QStringLiteral("%1-%2 %3 dev=%4 pag=%5 %6")
               .arg(o.Titulo)
               .arg(o.Duplicata, o.Tipo)
               .arg(o.ValorDevolucao, 0, 'f', 2)
               .arg(o.ValorPagamento, 0, 'f', 2)
               .arg(o.StatusDevolucao);
    }
    return r;
  }
  static QStringList Diferencas(const TListaTitulosDiferenca &Lista) {
    QStringList r;
    for (int i = 0; i < Lista.Count(); ++i) {
      const TTituloDiferenca &t = Lista.Get(i);
      r << QStringLiteral("%1 %2-%3 %4 %5 cobr=%6 ref=%7")
               .arg(t.Tipo)
               .arg(t.Titulo)
               .arg(t.Duplicata, t.PagarReceber)
               .arg(t.ValorTitulo, 0, 'f', 2)
               .arg(t.TipoCobranca, t.RefCruzada);
    }
    return r;
  }

  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TNotaFiscalDevolucao> plano;
};

// Order "C" consumes the first instalments, "D" the last; the amount ends part-way through one,
// which is left partly paid, and the rest take nothing. No difference title is planned.
TEST_F(DevolucaoNota, OrdemDeConsumoDasParcelas) {
  struct Caso {
    const char *ordem;
    QStringList esperado;
  } casos[] = {
      {"C", {"501-01 CR dev=1000.00 pag=0.00 DE", "501-02 CR dev=500.00 pag=0.00 PP", "501-03 CR dev=0.00 pag=0.00 "}},
      {"D", {"501-03 CR dev=1000.00 pag=0.00 DE", "501-02 CR dev=500.00 pag=0.00 PP", "501-01 CR dev=0.00 pag=0.00 "}},
  };
  VendaTresParcelas();
  Devolucao(1500);
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.ordem);
    Executa(QStringLiteral("update FAT_CLIENTE set COMO_ABATER_TITULOS_DEVOLUCAO = '%1'").arg(QLatin1String(k.ordem)));
    TNotaFiscalDevolucao &p = Planeja({"N"});
    EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR), k.esperado);
    EXPECT_EQ(p.TitulosDiferenca.Count(), 0);
    EXPECT_FALSE(fin->Erro);
  }
  // Any other order abates no title, and the customer is still owed what the condition returns:
  // all of it is the difference (a condition of nothing leaves none).
  Executa(QStringLiteral("update FAT_CLIENTE set COMO_ABATER_TITULOS_DEVOLUCAO = 'X'"));
  TNotaFiscalDevolucao &p = Planeja({"N"});
  EXPECT_EQ(p.TitulosFatDupFinanADCR.Count(), 0);
  EXPECT_EQ(Diferencas(p.TitulosDiferenca), QStringList{"CP 901-01 P 1500.00 cobr=S ref=null"});
  Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set VAL_OPERACAO_CONDICAO = 0 where OPERACAO = 300"));
  TNotaFiscalDevolucao &zero = Planeja({"N"});
  EXPECT_EQ(zero.TitulosFatDupFinanADCR.Count(), 0);
  EXPECT_EQ(zero.TitulosDiferenca.Count(), 0);
  EXPECT_FALSE(fin->Erro);
}

// The difference of a return counted from its document date counts from its entry date when the
// return has none (not from 30/12/1899): the condition's 15 days from 09/03 or from 10/03.
TEST_F(DevolucaoNota, DiferencaSemDataDoDocumentoContaDaEntrada) {
  VendaTresParcelas();
  Devolucao(1500);
  Executa(QStringLiteral("update FAT_CLIENTE set COMO_ABATER_TITULOS_DEVOLUCAO = 'X'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-03-10' where FATOPERACAO = 300"));
  for (const auto &[documento, esperado] : {std::pair{"'2026-03-09'", QDate(2026, 3, 24)},
                                            std::pair{"null", QDate(2026, 3, 25)}}) {
    SCOPED_TRACE(documento);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_DOCUMENTO = %1 where FATOPERACAO = 300").arg(documento));
    TNotaFiscalDevolucao &p = Planeja({"N"});
    ASSERT_EQ(p.TitulosDiferenca.Count(), 1);
    EXPECT_EQ(runtime::ToQDateTime(p.TitulosDiferenca.Get(0).DataVencimento).date().toString(Qt::ISODate),
              esperado.toString(Qt::ISODate));
  }
}

// More than the instalments: the difference is a new title of the return, a payable by default
// (number of the return invoice, first free duplicate, origin of the parameters) or an advance
// under TIPO_DEVOLUCAO_AUTOMATICA 2 (the customer's next advance number, "00").
TEST_F(DevolucaoNota, DiferencaAlemDasParcelas) {
  VendaTresParcelas();
  Devolucao(3500);
  Titulo(901, "01", "CP", 5, 99, 7777);  // "01" of the return's number is taken
  Titulo(12, "00", "AD", 5, 99, 7777);
  TNotaFiscalDevolucao &p = Planeja({"N"});
  EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR),
            (QStringList{"501-01 CR dev=1000.00 pag=0.00 DE", "501-02 CR dev=1000.00 pag=0.00 DE",
                         "501-03 CR dev=1000.00 pag=0.00 DE"}));
  EXPECT_EQ(Diferencas(p.TitulosDiferenca), QStringList{"CP 901-02 P 500.00 cobr=S ref=null"});
  EXPECT_EQ(p.TitulosDiferenca.Get(0).Origem, u"61");
  EXPECT_EQ(p.TitulosDiferenca.Get(0).Historico,
            u"Título gerado no processo de devolução automática da Nota Fiscal 901 operação 300. ");

  Executa(QStringLiteral("update FIN_PARAMETRO set TIPO_DEVOLUCAO_AUTOMATICA = 2"));
  EXPECT_EQ(Diferencas(Planeja({"N"}).TitulosDiferenca), QStringList{"AD 13-00 P 500.00 cobr=C ref=null"});
}

// A later return condition only takes what the earlier one left of each title, and never more
// than it returns itself. A title it takes from again is devolved ('DE') only when it takes all
// that was left; taking part of the rest leaves it partly open ('PP').
TEST_F(DevolucaoNota, SegundaCondicaoTomaORestante) {
  struct Caso {
    double primeira, segunda;
    QStringList origens;
  } casos[] = {
      {1500, 1000,
       {"501-01 CR dev=1000.00 pag=0.00 DE", "501-02 CR dev=500.00 pag=0.00 PP", "501-03 CR dev=0.00 pag=0.00 ",
        "501-02 CR dev=500.00 pag=0.00 DE", "501-03 CR dev=500.00 pag=0.00 PP"}},
      {300, 200,
       {"501-01 CR dev=300.00 pag=0.00 PP", "501-02 CR dev=0.00 pag=0.00 ", "501-03 CR dev=0.00 pag=0.00 ",
        "501-01 CR dev=200.00 pag=0.00 PP", "501-02 CR dev=0.00 pag=0.00 ", "501-03 CR dev=0.00 pag=0.00 "}},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.primeira);
    Executa(QStringLiteral("delete from FAT_OPERACAO_CONDICAO"));
    Executa(QStringLiteral("delete from FIN_TITULO"));
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
    TNotaFiscalDevolucao &p = PlanejaDuasCondicoes(k.primeira, k.segunda);
    EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR), k.origens);
    EXPECT_EQ(p.TitulosDiferenca.Count(), 0);
  }
}

// 9999.00 is an amount like any other: it is devolved, not taken as "used up".
TEST_F(DevolucaoNota, CondicaoDe9999NaoSePerde) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 20000);
  Titulo(501, "01", "CR", 10000, 10);
  Titulo(501, "02", "CR", 10000, 10);
  Devolucao(9999);
  EXPECT_EQ(Origens(Planeja({"N"}).TitulosFatDupFinanADCR),
            (QStringList{"501-01 CR dev=9999.00 pag=0.00 PP", "501-02 CR dev=0.00 pag=0.00 "}));
}

// A change-in-trade advance of 300.00 pays part of the instalment it meets; the rest is devolved.
TEST_F(DevolucaoNota, SaldoDeTrocoPagaParteDaParcela) {
  semente->Condicao(40, QStringLiteral("A"), {});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 40"));
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 1000);
  CondicaoNota(200, 2, 40, -300);
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(77, "00", "AD", 300, 40);
  Devolucao(1000);
  TNotaFiscalDevolucao &p = Planeja({"ADT", "N"});
  EXPECT_EQ(Origens(p.AdiantamentosTrocoNaTroca), QStringList{"77-00 AD dev=0.00 pag=300.00 "});
  EXPECT_TRUE(p.AdiantamentosTrocoNaTroca.Get(0).DevolucaoAutomatica);
  EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR), QStringList{"501-01 CR dev=700.00 pag=300.00 DE"});
  EXPECT_DOUBLE_EQ(fin->ValorAdTroco, 0);
}

// The change-in-trade advance counts by the type of its condition in the sale: untyped or typed
// for anything but services it pays part of the instalment; a service-typed condition is none of
// the returned goods' and leaves the instalment devolved whole.
TEST_F(DevolucaoNota, AdiantamentoDeTrocoPeloTipoDaCondicao) {
  VendaTresParcelas();
  AdiantamentoDeTroco();
  Devolucao(1000);
  struct Caso {
    QVariant tipoOperacao;
    QStringList adiantamentos, parcelas;
  } casos[] = {
      {QVariant(), {"77-00 AD dev=0.00 pag=300.00 "}, {"501-01 CR dev=700.00 pag=300.00 DE"}},
      {QStringLiteral("P"), {"77-00 AD dev=0.00 pag=300.00 "}, {"501-01 CR dev=700.00 pag=300.00 DE"}},
      {QStringLiteral("S"), {}, {"501-01 CR dev=1000.00 pag=0.00 DE"}},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.tipoOperacao.toString().toStdString());
    Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set TIPO_OPERACAO = %1 where OPERACAO = 200 and CONDICAO = 40")
                .arg(k.tipoOperacao.isNull() ? QStringLiteral("null") : u'\'' + k.tipoOperacao.toString() + u'\''));
    fin->ValorAdTroco = 0;
    TNotaFiscalDevolucao &p = Planeja({"ADT", "N"});
    EXPECT_EQ(Origens(p.AdiantamentosTrocoNaTroca), k.adiantamentos);
    EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR).mid(0, 1), k.parcelas);
  }
}

// Cards: no card title in the sale plans nothing on the card builder, not even a difference (the
// condition loop sends the value elsewhere). Costing-formula titles:
// what is open is devolved and what was received comes back as a payable with the bonus history,
// under its cross reference.
TEST_F(DevolucaoNota, CartaoSemTituloEFormulaDeCusteio) {
  UsaContabilidadeDupla();
  VendaTresParcelas();
  Devolucao(500);
  TNotaFiscalDevolucao &p = Planeja({"T"});
  EXPECT_EQ(p.TitulosCartao.Count(), 0);
  EXPECT_EQ(p.TitulosDiferenca.Count(), 0);

  Titulo(88, "01", "CR", 800, 99, 1200, "PP", QStringLiteral("BONUS"));
  Pagamento(88, "01", "CR", 1, 300);
  TNotaFiscalDevolucao &f = Planeja({"FC"});
  EXPECT_EQ(Origens(f.TitulosFormulaCusteio), QStringList{"88-01 CR dev=500.00 pag=0.00 PT"});
  EXPECT_TRUE(f.TitulosFormulaCusteio.Get(0).Devolver);
  EXPECT_EQ(Diferencas(f.TitulosDiferenca), QStringList{"CP 901-01 P 300.00 cobr=S ref=500"});
  EXPECT_TRUE(f.TitulosDiferenca.Get(0).Historico.startsWith(u"Título gerado porque na nota fiscal de venda"));

  // A refused cross reference plans no title and fails the integration.
  contabil->RefCruzada = -1;
  fin->Erro = false;
  EXPECT_EQ(Planeja({"FC"}).TitulosDiferenca.Count(), 0);
  EXPECT_TRUE(fin->Erro);
}

// A costing-formula title of 800.00 comes back as a payable for what was received of it, its
// payments, whatever was devolved of it before: 300.00 received and 200.00 devolved earlier plan a
// devolution of the 300.00 left and a payable of 300.00 (not 500.00); a title devolved whole
// before plans neither. Payments of 15.30 and 30.60 (45.90 in all) come back as 45.90.
TEST_F(DevolucaoNota, FormulaDeCusteioDevolveOQueFoiRecebido) {
  struct Caso {
    const char *nome, *status;
    std::vector<double> pagamentos, devolucoes;
    QStringList origens, diferencas;
  } casos[] = {
      {"recebido em parte", "PP", {300}, {}, {"88-01 CR dev=500.00 pag=0.00 PT"}, {"CP 901-01 P 300.00 cobr=S ref=500"}},
      {"recebido e devolvido em parte", "PP", {300}, {200}, {"88-01 CR dev=300.00 pag=0.00 PT"},
       {"CP 901-01 P 300.00 cobr=S ref=500"}},
      {"devolvido inteiro", "DE", {}, {800}, {"88-01 CR dev=0.00 pag=0.00 PT"}, {}},
      {"recebido em duas vezes", "PP", {15.30, 30.60}, {100}, {"88-01 CR dev=654.10 pag=0.00 PT"},
       {"CP 901-01 P 45.90 cobr=S ref=500"}},
  };
  UsaContabilidadeDupla();
  VendaTresParcelas();
  Devolucao(500);
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    Executa(QStringLiteral("delete from FIN_TITULO_PAGAMENTO"));
    Executa(QStringLiteral("delete from FIN_DEVOLUCAO"));
    Executa(QStringLiteral("delete from FIN_TITULO where TITULO = 88"));
    Titulo(88, "01", "CR", 800, 99, 1200, k.status, QStringLiteral("BONUS"));
    int nro = 1;
    for (double valor : k.pagamentos) Pagamento(88, "01", "CR", nro++, valor);
    nro = 1;
    for (double valor : k.devolucoes)
      semente->Linha(QStringLiteral("FIN_DEVOLUCAO"),
                     {{"TITULO", 88}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"NRO_DEVOLUCAO", nro++},
                      {"VAL_DEVOLUCAO", valor}, {"DTA_DEVOLUCAO", QDateTime(QDate(2026, 3, 1), QTime())}});
    TNotaFiscalDevolucao &f = Planeja({"FC"});
    EXPECT_EQ(Origens(f.TitulosFormulaCusteio), k.origens);
    EXPECT_EQ(Diferencas(f.TitulosDiferenca), k.diferencas);
  }
}

// The return integrated as its caller does: instalments devolved last first, the change-in-trade
// advance settled and paying part of the first instalment it meets (the one already partly
// received), the titles it absorbed released, and the difference written as a payable.
TEST_F(DevolucaoNota, DevolucaoAplicadaPelaEntrada) {
  VendaTresParcelas();
  AdiantamentoDeTroco();
  Pagamento(501, "03", "CR", 1, 400);
  Executa(QStringLiteral("update FIN_TITULO set STATUS = 'PP' where TITULO = 501 and DUPLICATA = '03'"));
  semente->Linha(QStringLiteral("FIN_TITULO_ORIGEM"), {{"FATOPERACAO", 300}, {"OPERACAO", 1200}, {"TITULO", 501},
                                                       {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                                       {"VAL_TITULO", 10.0}});
  Devolucao(2500);
  Executa(QStringLiteral("update FAT_CLIENTE set COMO_ABATER_TITULOS_DEVOLUCAO = 'D'"));
  ASSERT_TRUE(Integra(300));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_ORIGEM")).toInt(), 0);
  // The devolution's history holds a line break: written out, so the file keeps one line per row.
  bancada::ComparaGolden(QStringLiteral("devolucao_aplicada"),
                         bancada::DespejaFinanceiro(*fin->Conexao()).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")));
}

// Two returns of the sale integrated as their caller does: the first (invoice 901, 1,000.00, on
// 09/03) settles the change-in-trade advance of 300.00, pays 300.00 of the first instalment with it
// and devolves 700.00 of it and 300.00 of the second; the next day the second (invoice 902, 459.00)
// devolves 459.00 of the second. Either one cancelled takes back what it wrote and nothing of the
// other: the second its devolution alone; the first its devolutions and both its payments on
// account (the advance's settlement gives back the room the instalment's payment takes), the
// advance and the first instalment open again.
TEST_F(DevolucaoNota, DevolucaoCanceladaDesfazSoOQueEscreveu) {
  struct Caso {
    int cancelada;
    QStringList devolucoes, pagamentos, status;
  } casos[] = {
      {400,
       {"501-01=700.00", "501-02=300.00"},
       {"77-00=300.00", "501-01=300.00"},
       {"77-00 AD PT", "501-01 CR DE", "501-02 CR EM", "501-03 CR EM"}},
      {300, {"501-02=459.00"}, {}, {"77-00 AD EM", "501-01 CR EM", "501-02 CR EM", "501-03 CR EM"}},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.cancelada);
    for (const char *t : {"FIN_DEVOLUCAO", "FIN_TITULO_PAGAMENTO", "FIN_TITULO", "FIN_TITULO_ORIGEM", "GER_OPERACAO",
                          "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "FAT_CONDICAO_PAGAMENTO", "FAT_CONDICAO_DIAS"})
      Executa(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    semente->Condicao(10, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}});
    semente->Condicao(30, QStringLiteral("N"), {{15, 100}});
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S'"));
    VendaTresParcelas();
    AdiantamentoDeTroco();
    Capa(300, 901, "D1", 200);
    CondicaoNota(300, 1, 30, 1000);
    Capa(400, 902, "D1", 200);
    CondicaoNota(400, 1, 30, 459);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = 1000 where FATOPERACAO = 300"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = 459, DTA_ENTRADA_SAIDA = '2026-03-10' "
                           "where FATOPERACAO = 400"));
    ASSERT_TRUE(Integra(300)) << callback.Mensagens.join(u'\n').toStdString();
    ASSERT_TRUE(Integra(400)) << callback.Mensagens.join(u'\n').toStdString();
    // Each payment on account names the return that wrote it.
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '-' || DUPLICATA || ':' || coalesce(FATOPERACAO_DEVOLUCAO, "
                                            "'-') from FIN_TITULO_PAGAMENTO where TIPO_COBRANCA = 'P' order by TITULO, "
                                            "DUPLICATA, NRO_PAGAMENTO")),
              (QStringList{"77-00:300", "501-01:300"}));
    data::Connection &c = *fin->Conexao();
    c.StartTransaction();
    const bool ok = fin->IntegraFinanceiro(c, 1, 2, k.cancelada, QStringLiteral("INTERBASE"), QStringLiteral("S"),
                                           QStringLiteral("C"), QStringLiteral("10/03/2026 08:00:00"), &callback, 7,
                                           QString(), QString(), -1);
    ok ? c.Commit() : c.Rollback();
    ASSERT_TRUE(ok) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '-' || DUPLICATA || '=' || VAL_DEVOLUCAO from "
                                            "FIN_DEVOLUCAO order by TITULO, DUPLICATA, NRO_DEVOLUCAO")),
              k.devolucoes);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '-' || DUPLICATA || '=' || VAL_PAGAMENTO from "
                                            "FIN_TITULO_PAGAMENTO where TIPO_COBRANCA = 'P' order by TITULO, "
                                            "DUPLICATA, NRO_PAGAMENTO")),
              k.pagamentos);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '-' || DUPLICATA || ' ' || TIPO || ' ' || STATUS from "
                                            "FIN_TITULO where TIPO in ('AD', 'CR') order by TITULO, DUPLICATA")),
              k.status);
  }
}

// A posting refused mid-way: the entry answers false and its caller's rollback leaves the
// database as it was.
TEST_F(DevolucaoNota, LancamentoRecusadoDesfazTudo) {
  UsaContabilidadeDupla();
  VendaTresParcelas();
  Devolucao(3500);
  Executa(QStringLiteral("update FIN_PARAMETRO set INT_CONTABIL_DEV = 'T'"));
  const QString antes = bancada::DespejaFinanceiro(*fin->Conexao());
  contabil->Lanca = false;
  EXPECT_FALSE(Integra(300));
  EXPECT_EQ(bancada::DespejaFinanceiro(*fin->Conexao()), antes);
  EXPECT_TRUE(contabil->Rotinas().contains(QStringLiteral("LancaContabilidade")));
}

// An aggregated-discount instalment is reversed at once (a negative payment under a new operation,
// posted "EP") and devolved whole; the return condition goes on with the amount reversed taken off.
TEST_F(DevolucaoNota, DescontoAgregadoEstornadoNaHora) {
  UsaContabilidadeDupla();
  semente->Condicao(70, QStringLiteral("F"), {{0, 100}});
  semente->Linha(QStringLiteral("VEI_PARAMETRO"), {{"DESC_AGREGADO_CON_PAG_NOVOS", 70}});
  VendaTresParcelas();
  CondicaoNota(200, 2, 70, 200);
  Titulo(501, "04", "CR", 200, 70, 1200, "PT");
  Pagamento(501, "04", "CR", 1, 200);
  Devolucao(1500);
  fin->Conexao()->StartTransaction();
  TNotaFiscalDevolucao &p = Planeja({"N"});
  fin->Conexao()->Commit();
  EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR),
            (QStringList{"501-04 CR dev=200.00 pag=0.00 DE", "501-01 CR dev=1000.00 pag=0.00 DE",
                         "501-02 CR dev=300.00 pag=0.00 PP", "501-03 CR dev=0.00 pag=0.00 "}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NRO_PAGAMENTO || ' ' || VAL_PAGAMENTO || ' ' || TIPO_TRANSACAO || ' ' "
                                          "|| LCTO_ESTORNO || ' ' || OPERACAO || ' ' || REFCRUZADA from "
                                          "FIN_TITULO_PAGAMENTO where NRO_PAGAMENTO = 2")),
            QStringList{"2 -200.00 EN 1 1 500"});
  EXPECT_EQ(Le(QStringLiteral("select STATUS from FIN_TITULO where DUPLICATA = '04'")).toString(), u"EM");
  EXPECT_EQ(contabil->Rotinas().filter(QStringLiteral("LancaContabilidade")).size(), 1);
  EXPECT_EQ(contabil->Chamadas.back().Argumentos.first(), u"EP");
}

// An aggregated discount devolves each of its titles once, by the title's own open value: a
// condition of 200.00 in two paid instalments of 100.00 devolves 100.00 of each (not 200.00 of
// each), and a second return condition finds the title already taken. What is devolved per title,
// summed over the plan, never passes the title's value.
TEST_F(DevolucaoNota, DescontoAgregadoDevolveCadaTituloUmaVez) {
  struct Caso {
    const char *nome;
    std::vector<std::pair<const char *, double>> agregados;  // the discount's titles, all paid
    std::vector<double> condicoes;                           // of the return, planned in turn
    QStringList devolvido;                                   // per title, summed over the plan
  } casos[] = {
      {"duas parcelas", {{"04", 100}, {"05", 100}}, {1500},
       {"501-01 1000.00", "501-02 300.00", "501-03 0.00", "501-04 100.00", "501-05 100.00"}},
      {"duas condicoes", {{"04", 200}}, {1500, 500},
       {"501-01 1000.00", "501-02 800.00", "501-03 0.00", "501-04 200.00"}},
  };
  UsaContabilidadeDupla();
  semente->Condicao(70, QStringLiteral("F"), {{0, 50}, {30, 50}});
  semente->Linha(QStringLiteral("VEI_PARAMETRO"), {{"DESC_AGREGADO_CON_PAG_NOVOS", 70}});
  VendaTresParcelas();
  CondicaoNota(200, 2, 70, 200);
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    Executa(QStringLiteral("delete from FIN_TITULO_PAGAMENTO"));
    Executa(QStringLiteral("delete from FIN_TITULO where DUPLICATA in ('04', '05')"));
    Executa(QStringLiteral("delete from FAT_OPERACAO_CONDICAO where OPERACAO = 300"));
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where FATOPERACAO = 300"));
    for (const auto &[duplicata, valor] : k.agregados) {
      Titulo(501, duplicata, "CR", valor, 70, 1200, "PT");
      Pagamento(501, duplicata, "CR", 1, valor);
    }
    Capa(300, 901, "D1", 200);
    int contador = 1;
    for (double valor : k.condicoes) CondicaoNota(300, contador++, 30, valor);
    fin->Conexao()->StartTransaction();
    TNotaFiscalDevolucao &p = Planeja({"N"});
    for (size_t i = 1; i < k.condicoes.size(); ++i) {
      fin->cdsCondicoesNota.Next();
      fin->MontaTitulosDevolucao(QStringLiteral("N"), 200, &callback);
    }
    fin->Conexao()->Rollback();
    std::map<QString, double> soma;
    for (int i = 0; i < p.TitulosFatDupFinanADCR.Count(); ++i) {
      const TTituloOrigem &o = p.TitulosFatDupFinanADCR.Get(i);
      soma[QStringLiteral("%1-%2").arg(o.Titulo).arg(o.Duplicata)] += o.ValorDevolucao + o.ValorPagamento;
    }
    QStringList devolvido;
    for (const auto &[chave, valor] : soma) devolvido << chave + u' ' + QString::number(valor, 'f', 2);
    EXPECT_EQ(devolvido, k.devolvido);
  }
}

// The writers by list: only the automatic change-in-trade advance is settled, and the balance of
// 100.00 lies within the 300.00 the other advance, left open, still owes: no balance title; a card devolution without per-title accounting has no operation;
// a costing-formula devolution always takes a new operation and is posted "D"; two difference
// titles of one number are written "01" and "02", the posted one under the number written.
TEST_F(DevolucaoNota, PlanoEscritoPorLista) {
  UsaContabilidadeDupla();
  VendaTresParcelas();
  Titulo(77, "00", "AD", 300, 40);
  Titulo(78, "00", "AD", 300, 40);
  Titulo(7, "01", "CT", 200, 52);
  Titulo(88, "01", "CR", 800, 99, 1200, "PP", QStringLiteral("BONUS"));
  Devolucao(500);
  Carrega(300);
  plano = std::make_unique<TNotaFiscalDevolucao>(fin.get(), &apl);
  NotaFiscalDevolucao = plano.get();
  fin->DataDevolucao = runtime::EncodeDate(2026, 3, 9);
  fin->NotaDevolucao = 901;
  fin->ValorAdTroco = 100;
  const auto origem = [](int Titulo, const char *Duplicata, const char *Tipo, int Operacao) {
    TTituloOrigem o;
    o.Empresa = 1;
    o.Revenda = 2;
    o.Titulo = Titulo;
    o.Duplicata = QString::fromLatin1(Duplicata);
    o.Cliente = 40;
    o.Tipo = QString::fromLatin1(Tipo);
    o.Operacao = Operacao;
    o.Departamento = 3;
    o.TipoCobranca = QStringLiteral("S");
    o.DevolucaoAutomatica = true;
    return o;
  };
  TTituloOrigem ad = origem(77, "00", "AD", 1200);
  ad.ValorPagamento = 300;
  plano->AdiantamentosTrocoNaTroca.Add(ad);
  ad.Titulo = 78;
  ad.DevolucaoAutomatica = false;
  plano->AdiantamentosTrocoNaTroca.Add(ad);
  TTituloOrigem cartao = origem(7, "01", "CT", 1200);
  cartao.Devolver = true;
  cartao.ValorDevolucao = 200;
  cartao.StatusDevolucao = QStringLiteral("DE");
  plano->TitulosCartao.Add(cartao);
  TTituloOrigem formula = origem(88, "01", "CR", 1200);
  formula.Devolver = true;
  formula.ValorDevolucao = 500;
  formula.StatusDevolucao = QStringLiteral("PT");
  plano->TitulosFormulaCusteio.Add(formula);
  TTituloDiferenca d;
  d.Empresa = 1;
  d.Revenda = 2;
  d.FatOperacao = 300;
  d.Tipo = QStringLiteral("CP");
  d.Previsao = QStringLiteral("N");
  d.PagarReceber = QStringLiteral("P");
  d.Titulo = 901;
  d.Duplicata = QStringLiteral("01");
  d.ValorTitulo = 50;
  d.TipoCobranca = d.Autorizacao = QStringLiteral("S");
  d.Status = QStringLiteral("EM");
  d.Cliente = 40;
  d.Operacao = 1300;
  d.Departamento = 3;
  d.Usuario = 7;
  d.DataEmissao = d.DataContabil = d.DataVencimento = d.DataUltimaAtualizacao = runtime::EncodeDate(2026, 3, 9);
  d.Historico = QStringLiteral("diferença");
  d.Origem = d.Condicao = d.RefCruzada = QStringLiteral("null");
  plano->TitulosDiferenca.Add(d);
  d.ValorTitulo = 60;
  d.RefCruzada = QStringLiteral("500");
  d.RevendaRefCruzada = 2;
  plano->TitulosDiferenca.Add(d);

  fin->Conexao()->StartTransaction();
  fin->LancaDevolucaoNota(1, 2, 300, 1300, QStringLiteral("INTERBASE"), QStringLiteral("D"), &callback);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  QStringList lancamentos;
  for (const bancada::ChamadaContabil &c : contabil->Chamadas)
    if (c.Rotina == u"LancaContabilidade") lancamentos << c.Argumentos.mid(0, 5).join(u' ') + u' ' + c.Argumentos[9];
  EXPECT_EQ(lancamentos, (QStringList{"D 1 2 2 1200 01", "L 1 2 1300 1300 02"}));
  // The plan's collection type serves only the cross reference: the titles are written on account.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || TIPO_COBRANCA from FIN_TITULO where TITULO = 901 "
                                          "order by DUPLICATA")),
            (QStringList{"01 P", "02 P"}));
  bancada::ComparaGolden(QStringLiteral("plano_escrito"),
                         bancada::DespejaFinanceiro(*fin->Conexao()).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")));
}

// A change-in-trade advance of 300.00 of which the return used 100.00: the advance is settled
// whole and the 200.00 left comes back as a payable naming it, after the return's own difference.
TEST_F(DevolucaoNota, SobraDoAdiantamentoDeTrocoViraTitulo) {
  semente->Condicao(40, QStringLiteral("A"), {});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 40"));
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 1000);
  CondicaoNota(200, 2, 40, -300);
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(77, "00", "AD", 300, 40);
  Devolucao(100);
  ASSERT_TRUE(Integra(300));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '-' || DUPLICATA || ' ' || STATUS || ' ' || coalesce((select "
                                          "sum(P.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO P where P.TITULO = T.TITULO "
                                          "and P.DUPLICATA = T.DUPLICATA), 0) from FIN_TITULO T where TIPO in ('AD', "
                                          "'CR') order by TITULO")),
            (QStringList{"77-00 PT 300.00", "501-01 PP 100.00"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || VAL_TITULO || ' ' || HISTORICO from FIN_TITULO "
                                          "where TIPO = 'CP' order by DUPLICATA")),
            (QStringList{"01 100.00 Título gerado no processo de devolução automática da Nota Fiscal 901 operação 300. ",
                         "02 200.00 Título gerado no processo de devolução automática referente ao adiantamento de "
                         "troco na troca 77 - 00"}));
}

// Two change-in-trade advances of the sale, 77-00 of 300.00 and 78-00 of 200.00, against a return
// of 100.00 on an instalment of 1,000.00: the balance of 500.00 pays 100.00 of the instalment and
// 400.00 are left. An advance whose sale condition refunds automatically is settled whole; one that
// does not stays open owing its value, so the payable naming the settled advance is what is left
// beyond it: 400.00 less 200.00, or less 300.00. Whichever stands last in the list, the customer is
// owed 400.00 + 100.00 (the return's own payable) once. Both refunding: the 400.00 names the last.
struct CasoDoisAdiantamentos {
  const char *automatica77, *automatica78;  // DEVOLUCAO_AUTOMATICA of each advance's sale condition
  QStringList titulos;
  QStringList nomeados;  // the advances the balance's payable may name: those settled
};

class DevolucaoDoisAdiantamentos : public DevolucaoNota,
                                   public ::testing::WithParamInterface<CasoDoisAdiantamentos> {};

TEST_P(DevolucaoDoisAdiantamentos, SobraDevolvidaUmaVez) {
  const CasoDoisAdiantamentos &k = GetParam();
  semente->Condicao(40, QStringLiteral("A"), {});
  semente->Condicao(41, QStringLiteral("A"), {});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = '%1' where CONDICAO = 40")
              .arg(QString::fromLatin1(k.automatica77)));
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = '%1' where CONDICAO = 41")
              .arg(QString::fromLatin1(k.automatica78)));
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 1000);
  CondicaoNota(200, 2, 40, -300);
  CondicaoNota(200, 3, 41, -200);
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(77, "00", "AD", 300, 40);
  Titulo(78, "00", "AD", 200, 41);
  Devolucao(100);
  ASSERT_TRUE(Integra(300));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral(
                "select T.TITULO || '-' || T.DUPLICATA || ' ' || T.TIPO || ' ' || T.STATUS || ' ' || T.VAL_TITULO || "
                "' pag=' || coalesce((select sum(P.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO P where P.TITULO = "
                "T.TITULO and P.DUPLICATA = T.DUPLICATA and P.TIPO = T.TIPO), 0) from FIN_TITULO T "
                "order by T.TIPO, T.TITULO, T.DUPLICATA")),
            k.titulos);
  // The advances come in no set order: the payable names the last one settled.
  const QStringList historicos = PrimeiraColuna(
      QStringLiteral("select HISTORICO from FIN_TITULO where TIPO = 'CP' order by DUPLICATA"));
  ASSERT_EQ(historicos.size(), 2);
  EXPECT_EQ(historicos[0], u"Título gerado no processo de devolução automática da Nota Fiscal 901 operação 300. ");
  QStringList esperados;
  for (const QString &a : k.nomeados)
    esperados << QStringLiteral("Título gerado no processo de devolução automática referente ao adiantamento de "
                                "troco na troca %1 - 00")
                     .arg(a);
  EXPECT_TRUE(esperados.contains(historicos[1])) << historicos[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Adiantamento, DevolucaoDoisAdiantamentos,
    ::testing::Values(CasoDoisAdiantamentos{"S", "N",
                                            {"77-00 AD PT 300.00 pag=300.00", "78-00 AD EM 200.00 pag=0.00",
                                             "901-01 CP EM 100.00 pag=0.00", "901-02 CP EM 200.00 pag=0.00",
                                             "501-01 CR PP 1000.00 pag=100.00"},
                                            {"77"}},
                      CasoDoisAdiantamentos{"N", "S",
                                            {"77-00 AD EM 300.00 pag=0.00", "78-00 AD PT 200.00 pag=200.00",
                                             "901-01 CP EM 100.00 pag=0.00", "901-02 CP EM 100.00 pag=0.00",
                                             "501-01 CR PP 1000.00 pag=100.00"},
                                            {"78"}},
                      CasoDoisAdiantamentos{"S", "S",
                                            {"77-00 AD PT 300.00 pag=300.00", "78-00 AD PT 200.00 pag=200.00",
                                             "901-01 CP EM 100.00 pag=0.00", "901-02 CP EM 400.00 pag=0.00",
                                             "501-01 CR PP 1000.00 pag=100.00"},
                                            {"77", "78"}}),
    [](const ::testing::TestParamInfo<CasoDoisAdiantamentos> &i) {
      return std::string("Automatica") + i.param.automatica77 + i.param.automatica78;
    });

// A return condition of exactly 0.00 devolves every open instalment whole, each marked 'DE';
// nothing is left for a difference title. The change-in-trade balance is not devolved on top of
// the first: it stays for the advance's settlement.
TEST_F(DevolucaoNota, CondicaoZeroDevolveTodasAsParcelas) {
  VendaTresParcelas();
  Pagamento(501, "02", "CR", 1, 400);
  Executa(QStringLiteral("update FIN_TITULO set STATUS = 'PP' where DUPLICATA = '02'"));
  Devolucao(0);
  struct Caso {
    const char *nome;
    bool troco;  // the sale also left a change-in-trade advance of 300.00
    std::initializer_list<const char *> tipos;
    QStringList esperado;
    double saldoTroco;
  } casos[] = {
      {"sem troco",
       false,
       {"N"},
       {"501-01 CR dev=1000.00 pag=0.00 DE", "501-02 CR dev=600.00 pag=0.00 DE", "501-03 CR dev=1000.00 pag=0.00 DE"},
       0},
      {"com troco",
       true,
       {"ADT", "N"},
       {"501-01 CR dev=1000.00 pag=0.00 DE", "501-02 CR dev=600.00 pag=0.00 DE", "501-03 CR dev=1000.00 pag=0.00 DE"},
       300},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    if (k.troco) AdiantamentoDeTroco();
    fin->ValorAdTroco = 0;
    TNotaFiscalDevolucao &p = Planeja(k.tipos);
    EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR), k.esperado);
    EXPECT_EQ(p.TitulosDiferenca.Count(), 0);
    EXPECT_DOUBLE_EQ(fin->ValorAdTroco, k.saldoTroco);
  }
}

// A zero condition after one that took part of an instalment gives only what is left of it: no
// title is devolved past its open value over the whole return.
TEST_F(DevolucaoNota, CondicaoZeroDepoisDeOutraTomaSoORestante) {
  TNotaFiscalDevolucao &p = PlanejaDuasCondicoes(500, 0);
  EXPECT_EQ(Origens(p.TitulosFatDupFinanADCR),
            (QStringList{"501-01 CR dev=500.00 pag=0.00 PP", "501-02 CR dev=0.00 pag=0.00 ",
                         "501-03 CR dev=0.00 pag=0.00 ", "501-01 CR dev=500.00 pag=0.00 DE",
                         "501-02 CR dev=1000.00 pag=0.00 DE", "501-03 CR dev=1000.00 pag=0.00 DE"}));
  EXPECT_EQ(p.TitulosDiferenca.Count(), 0);
}

// Integrated: a return of 500.00 and of 0.00 against three instalments and a change-in-trade
// advance of 300.00. The first condition devolves 500.00 of 01 and pays 300.00 of it with the
// advance (settled, 'PT'); the zero condition devolves the 200.00 left of 01 and 02 and 03 whole:
// every instalment ends 'DE' with nothing open, and no difference title is written.
TEST_F(DevolucaoNota, CondicaoZeroAplicadaPelaEntrada) {
  VendaTresParcelas();
  AdiantamentoDeTroco();
  Devolucao(500);
  CondicaoNota(300, 2, 30, 0);
  ASSERT_TRUE(Integra(300));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'\n').toStdString();
  bancada::ComparaGolden(QStringLiteral("devolucao_condicao_zero"),
                         bancada::DespejaFinanceiro(*fin->Conexao()).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")));
}

// Applied by the entry, a return condition of 0.00 against three instalments of 1,000.00 and a
// change-in-trade advance of 300.00: no instalment is devolved past its value. When the advance's
// sale condition refunds automatically, the advance is settled and its 300.00 comes back as a
// payable naming it; otherwise the advance stays open, still owing the 300.00, and no payable is
// written. Either way the 300.00 is owed once.
struct CasoZeroComTroco {
  const char *automatica;  // DEVOLUCAO_AUTOMATICA of the advance's sale condition
  QStringList titulos;
};

class DevolucaoZeroComTroco : public DevolucaoNota, public ::testing::WithParamInterface<CasoZeroComTroco> {};

TEST_P(DevolucaoZeroComTroco, ParcelaNaoPassaDoSeuValor) {
  const CasoZeroComTroco &k = GetParam();
  VendaTresParcelas();
  AdiantamentoDeTroco();
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = '%1' where CONDICAO = 40")
              .arg(QString::fromLatin1(k.automatica)));
  Devolucao(0);
  ASSERT_TRUE(Integra(300));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral(
                "select T.TITULO || '-' || T.DUPLICATA || ' ' || T.TIPO || ' ' || T.STATUS || ' ' || T.VAL_TITULO || "
                "' dev=' || coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where D.TITULO = T.TITULO and "
                "D.DUPLICATA = T.DUPLICATA and D.TIPO = T.TIPO), 0) || ' pag=' || coalesce((select sum(P.VAL_PAGAMENTO) "
                "from FIN_TITULO_PAGAMENTO P where P.TITULO = T.TITULO and P.DUPLICATA = T.DUPLICATA and P.TIPO = "
                "T.TIPO), 0) || case when T.TIPO = 'CP' then ' ' || T.HISTORICO else '' end from FIN_TITULO T order by "
                "T.TIPO, T.TITULO, T.DUPLICATA")),
            k.titulos);
}

INSTANTIATE_TEST_SUITE_P(
    Adiantamento, DevolucaoZeroComTroco,
    ::testing::Values(CasoZeroComTroco{"S",
                                       {"77-00 AD PT 300.00 dev=0.00 pag=300.00",
                                        "901-01 CP EM 300.00 dev=0.00 pag=0.00 Título gerado no processo de devolução "
                                        "automática referente ao adiantamento de troco na troca 77 - 00",
                                        "501-01 CR DE 1000.00 dev=1000.00 pag=0.00",
                                        "501-02 CR DE 1000.00 dev=1000.00 pag=0.00",
                                        "501-03 CR DE 1000.00 dev=1000.00 pag=0.00"}},
                      CasoZeroComTroco{"N",
                                       {"77-00 AD EM 300.00 dev=0.00 pag=0.00",
                                        "501-01 CR DE 1000.00 dev=1000.00 pag=0.00",
                                        "501-02 CR DE 1000.00 dev=1000.00 pag=0.00",
                                        "501-03 CR DE 1000.00 dev=1000.00 pag=0.00"}}),
    [](const ::testing::TestParamInfo<CasoZeroComTroco> &i) {
      return std::string("AdiantamentoAutomatico") + i.param.automatica;
    });

// A return of 45.90 against a sale of three instalments of 15.30, with or without two card
// titles of 12.50, whose conditions refund on the card (condition 31) on the first, the second or
// both. Whatever the road, what is devolved plus the difference titles is the return's value, and
// no title gives more than it holds: without card titles the instalments take the card
// condition's value; with them the card titles take it, a later card condition only what the
// earlier one left, and the rest is a payable. A card condition of the return (52 "T"; 57 "T" and
// 58 "Q" also flagged for the card) that meets no card title, and a refunded condition of a kind
// whose titles the plan never draws on (53 "Q", 54 "A", 55 "B", 56 "H", 59 "R", 60 "V"), make
// their whole value a payable.
struct CasoCartao {
  const char *nome;
  bool cartoes;                                      // the sale also left the two card titles
  std::vector<std::pair<int, double>> condicoes;     // of the return, in order
  QStringList devolvido;                             // per title, summed
  QStringList diferencas;
};

class DevolucaoCartao : public DevolucaoNota, public ::testing::WithParamInterface<CasoCartao> {};

TEST_P(DevolucaoCartao, ValorDaDevolucaoNaoSePerde) {
  const CasoCartao &k = GetParam();
  semente->Condicao(31, QStringLiteral("N"), {{15, 100}});
  semente->Condicao(52, QStringLiteral("T"), {{30, 100}});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S', DEVOLUCAO_AUTOMATICA_CARTAO = 'S' "
                         "where CONDICAO = 31"));
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set TIPO_CARTAO = 'C' where CONDICAO = 52"));
  for (const auto &[condicao, tipo, cartao] : {std::tuple{52, "T", "N"}, {53, "Q", "N"}, {54, "A", "N"}, {55, "B", "N"},
                                               {56, "H", "N"}, {57, "T", "S"}, {58, "Q", "S"}, {59, "R", "N"},
                                               {60, "V", "N"}}) {
    if (condicao != 52) semente->Condicao(condicao, QString::fromLatin1(tipo), {});
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S', DEVOLUCAO_AUTOMATICA_CARTAO "
                           "= '%1' where CONDICAO = %2")
                .arg(QString::fromLatin1(cartao))
                .arg(condicao));
  }
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 45.90);
  for (const char *d : {"01", "02", "03"}) Titulo(501, d, "CR", 15.30, 10);
  if (k.cartoes) {
    CondicaoNota(200, 2, 52, 25.00);
    for (const char *d : {"01", "02"}) Titulo(7, d, "CT", 12.50, 52);
  }
  Capa(300, 901, "D1", 200);
  int contador = 1;
  for (const auto &[condicao, valor] : k.condicoes) CondicaoNota(300, contador++, condicao, valor);

  ASSERT_TRUE(Integra(300));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '-' || DUPLICATA || ' ' || TIPO || ' ' || sum(VAL_DEVOLUCAO) "
                                          "from FIN_DEVOLUCAO group by TITULO, DUPLICATA, TIPO order by TIPO, TITULO, "
                                          "DUPLICATA")),
            k.devolvido);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TIPO || ' ' || VAL_TITULO from FIN_TITULO where FATOPERACAO = 300 "
                                          "order by DUPLICATA")),
            k.diferencas);
  EXPECT_NEAR(Le(QStringLiteral("select coalesce(sum(VAL_DEVOLUCAO), 0) from FIN_DEVOLUCAO")).toDouble() +
                  Le(QStringLiteral("select coalesce(sum(VAL_TITULO), 0) from FIN_TITULO where FATOPERACAO = 300"))
                      .toDouble(),
              45.90, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Roteiros, DevolucaoCartao,
    ::testing::Values(
        CasoCartao{"SemCartaoNaPrimeira", false, {{31, 45.90}},
                   {"501-01 CR 15.30", "501-02 CR 15.30", "501-03 CR 15.30"}, {}},
        CasoCartao{"SemCartaoNaSegunda", false, {{30, 20.00}, {31, 25.90}},
                   {"501-01 CR 15.30", "501-02 CR 15.30", "501-03 CR 15.30"}, {}},
        CasoCartao{"SemCartaoNasDuas", false, {{31, 20.00}, {31, 25.90}},
                   {"501-01 CR 15.30", "501-02 CR 15.30", "501-03 CR 15.30"}, {}},
        CasoCartao{"ComCartaoNaPrimeira", true, {{31, 45.90}}, {"7-01 CT 12.50", "7-02 CT 12.50"}, {"CP 20.90"}},
        CasoCartao{"ComCartaoNaSegunda", true, {{30, 20.00}, {31, 25.90}},
                   {"501-01 CR 15.30", "501-02 CR 4.70", "7-01 CT 12.50", "7-02 CT 12.50"}, {"CP 0.90"}},
        CasoCartao{"ComCartaoNasDuas", true, {{31, 20.00}, {31, 25.90}}, {"7-01 CT 12.50", "7-02 CT 12.50"},
                   {"CP 20.90"}},
        CasoCartao{"CartaoSemCartao", false, {{52, 45.90}}, {}, {"CP 45.90"}},
        CasoCartao{"CartaoMarcadoSemCartao", false, {{57, 45.90}}, {}, {"CP 45.90"}},
        CasoCartao{"CartaoSemCartaoNaSegunda", false, {{31, 20.00}, {52, 25.90}},
                   {"501-01 CR 15.30", "501-02 CR 4.70"}, {"CP 25.90"}},
        CasoCartao{"CartaoComCartao", true, {{52, 45.90}}, {"7-01 CT 12.50", "7-02 CT 12.50"}, {"CP 20.90"}},
        CasoCartao{"CartaoQSemCartao", false, {{53, 45.90}}, {}, {"CP 45.90"}},
        CasoCartao{"CartaoQMarcadoSemCartao", false, {{58, 45.90}}, {}, {"CP 45.90"}},
        CasoCartao{"CartaoQMarcadoComCartao", true, {{58, 45.90}}, {"7-01 CT 12.50", "7-02 CT 12.50"}, {"CP 20.90"}},
        CasoCartao{"Adiantamento", false, {{54, 45.90}}, {}, {"CP 45.90"}},
        CasoCartao{"AdiantamentoDoCredito", true, {{55, 45.90}}, {}, {"CP 45.90"}},
        CasoCartao{"ChequesDaPropostaNaPrimeira", false, {{56, 20.00}, {30, 25.90}},
                   {"501-01 CR 15.30", "501-02 CR 10.60"}, {"CP 20.00"}},
        CasoCartao{"CartaoDaProposta", true, {{59, 45.90}}, {}, {"CP 45.90"}},
        CasoCartao{"CreditoDoUsado", false, {{60, 45.90}}, {}, {"CP 45.90"}}),
    [](const ::testing::TestParamInfo<CasoCartao> &i) { return std::string(i.param.nome); });
