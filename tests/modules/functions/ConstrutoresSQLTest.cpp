// Statement builders of the general functions module: the vehicle stock position (now and on an
// inventory date), the vehicles with outside parties, the costing expressions and the invoice-line
// statement. Firebird's text runs on a small fleet; Oracle's and SQL Server's are compared with
// golden files in tests/modules/fixtures/sql (QELVADI_GRAVA_GOLDEN=1 writes them again).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/modules/GoldenSQL.h"

namespace {

using ZynUtils::ESQLValorInvalido;

TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }

QString Ordenadas(const QString &Linhas) {
  QStringList l = Linhas.split(u'\n');
  l.sort();
  return l.join(u'\n');
}

// Statement texts are long: one clause per line makes a golden file's difference readable.
QString Quebrado(QString s) {
  for (const char *p : {" from ", " FROM ", " where ", " WHERE ", " group by ", " GROUP BY ", " order by ", " ORDER BY ",
                        " left join ", " join ", " union ", " UNION "})
    s.replace(QString::fromLatin1(p), u'\n' + QString::fromLatin1(p).trimmed() + u' ');
  return s;
}

class Construtores : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    f = std::make_unique<TdmFuncoesGerais>();
  }
  void TearDown() override {
    f.reset();
    ConexaoBanco::TearDown();
  }
  void ExecutaVarios(std::initializer_list<QString> Comandos) {
    auto outra = db.OpenAnother();
    for (const QString &c : Comandos) outra->ExecuteDirect(c);
  }
  // The rows of a statement as text, one line per row, columns by "|".
  QString Linhas(const QString &sql, std::initializer_list<const char *> Colunas) {
    std::unique_ptr<data::ClientDataSet> d;
    if (!dm.RetornaDataset(d, sql)) return QStringLiteral("<falhou: %1>").arg(dm.GetMensagemErro());
    QStringList linhas;
    for (d->First(); !d->Eof(); d->Next()) {
      QStringList v;
      for (const char *c : Colunas) v << d->FieldByName(QString::fromLatin1(c)).AsString();
      linhas << v.join(u'|');
    }
    return linhas.join(u'\n');
  }

  // Invoice header and vehicle line.
  void Movimento(int Nota, const char *Tipo, const char *Data, int Veiculo, double Custo, double Total, int Operacao,
                 const char *Modalidade = "N", int Revenda = 2) {
    ExecutaVarios({QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                  "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, MODALIDADE, DTA_ENTRADA_SAIDA, "
                                  "DTA_PROCESSAMENTO, OPERACAO, CLIENTE) values (1, %1, %2, 'U', '%3', 1, 'F', '%4', "
                                  "'%5', '%5', %6, 900)")
                       .arg(Revenda)
                       .arg(Nota)
                       .arg(QString::fromLatin1(Tipo), QString::fromLatin1(Modalidade), QString::fromLatin1(Data))
                       .arg(Operacao),
                   QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                  "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VEICULO, ORDEM, VAL_CUSTO, VAL_TOTAL, "
                                  "CODFISCAL_OPERACAO, CODTRIBUTACAO_VEICULO) values (1, %1, %2, 'U', '%3', 1, %4, 1, "
                                  "%5, %6, %7, 10)")
                       .arg(Revenda)
                       .arg(Nota)
                       .arg(QString::fromLatin1(Tipo))
                       .arg(Veiculo)
                       .arg(Custo)
                       .arg(Total)
                       .arg(Nota + 1000)});
  }
  void Veiculo(int V, const char *Modelo, const char *NovoUsado, const char *Situacao, double Custo, int NotaEntrada,
               const char *Entrada) {
    ExecutaVarios(
        {QStringLiteral("insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, REVENDA_ORIGEM, MODELO, NOVO_USADO, "
                        "SITUACAO, VAL_CUSTO_CONTABIL, POSICAO_FISCAL, COD_SEGMENTO_NCM, FORMULA, CATEGORIA_VEICULO, "
                        "DTA_ENTRADA, EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, "
                        "TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) values (1, 2, %1, 'CH%1', 2, '%2', '%3', '%4', %5, "
                        "'87032100', 1, 1, 'C1', '%6', %7)")
             .arg(V)
             .arg(QString::fromLatin1(Modelo), QString::fromLatin1(NovoUsado), QString::fromLatin1(Situacao))
             .arg(Custo)
             .arg(QString::fromLatin1(Entrada),
                  NotaEntrada ? QStringLiteral("1, 2, %1, 'U', 'E01', 1").arg(NotaEntrada)
                              : QStringLiteral("null, null, null, null, null, null")),
         QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (1, "
                        "'CH%1', 'ID%1', 'G')")
             .arg(V)});
  }

  // A small fleet of company 1, dealership 2 (brand VW): V1 and V2 bought, V2 adjusted later, V3
  // bought and sold to a customer in March, V4 arrived by transfer, V5 bought and sent to an
  // outside party. Inventory dates fall in February.
  void Frota() {
    ExecutaVarios({
        QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'VW')"),
        QStringLiteral("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 10, 'VW')"),
        QStringLiteral("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 20, 'FORD')"),
        QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'GOL', 'Gol 1.0', 10)"),
        QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'KA', 'Ka', 20)"),
        QStringLiteral("insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CEST) values ('87032100', 1, "
                       "'0100100')"),
        QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, ORIGEM, CODIGO_CST) values (1, "
                       "10, '0', '00')"),
        QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', "
                       "'N')"),
        QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S01', 'S', "
                       "'N')"),
        QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('T01', 'E', "
                       "'T')"),
        QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('A02', 'S', "
                       "'A')"),
        QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R01', 'S', "
                       "'R')"),
    });
    Veiculo(1, "GOL", "N", "EST", 1000, 101, "2025-01-10");
    Veiculo(2, "KA", "U", "EST", 2000, 102, "2025-02-01");
    Veiculo(3, "GOL", "N", "VEN", 950, 103, "2025-01-05");
    Veiculo(4, "GOL", "N", "EST", 3000, 0, "2025-02-20");
    Veiculo(5, "GOL", "N", "TER", 500, 105, "2025-01-20");
    Movimento(101, "E01", "2025-01-10", 1, 1000, 1000, 1);
    Movimento(102, "E01", "2025-02-01", 2, 1800, 1800, 2);
    Movimento(202, "A02", "2025-02-15", 2, 0, 50, 3, "N", 9);  // adjustment of another dealership
    Movimento(103, "E01", "2025-01-05", 3, 900, 900, 4);
    Movimento(303, "S01", "2025-03-10", 3, 0, 1200, 5, "C");
    Movimento(404, "T01", "2025-02-20", 4, 3000, 3000, 6);
    Movimento(105, "E01", "2025-01-20", 5, 500, 500, 7);
    Movimento(505, "R01", "2025-02-25", 5, 500, 500, 8);
    Executa(QStringLiteral("insert into VEI_NOTA_FRETE (EMPRESA, REVENDA, VEICULO, CONTADOR, DTA_NOTA_FRETE, VAL_FRETE) "
                           "values (1, 2, 3, 1, '2025-01-06', 30)"));
  }

  // MontaSQL with the arguments a report passes most often.
  QString Posicao(bool Passada, TDateTime Data, int Ordem = 0, const QString &Situacoes = {},
                  const QString &Veiculos = {}, bool Cat42 = false, const QString &OutrasMarcas = {},
                  bool BiMarca = false, const QString &Marca = {}) {
    return f->MontaSQL(1, 2, Ordem, 2, true, true, Passada, Data, QString(), Situacoes, QString(), QString(), true,
                       false, false, QString(), OutrasMarcas, Veiculos, BiMarca, Marca, Cat42, false, QString(),
                       QString());
  }

  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  std::unique_ptr<TdmFuncoesGerais> f;
};

TEST_F(Construtores, PosicaoPassadaNoBancoComCustosEAjustes) {
  Frota();
  // V1's entry is partly paid, V2's paid in March.
  ExecutaVarios({
      QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, OPERACAO, VAL_TITULO) "
                     "values (1, 2, 1, 1, 900, 'CP', 1, 1000)"),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "NRO_PAGAMENTO, VAL_PAGAMENTO, DTA_PAGAMENTO) values (1, 2, 1, 1, 900, 'CP', 1, 400, '2025-02-10')"),
      QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, OPERACAO, VAL_TITULO) "
                     "values (1, 2, 2, 1, 900, 'CP', 2, 1800)"),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "NRO_PAGAMENTO, VAL_PAGAMENTO, DTA_PAGAMENTO) values (1, 2, 2, 1, 900, 'CP', 1, 1800, '2025-03-05')"),
  });
  const QString sql = Posicao(true, D(2025, 2, 28));
  EXPECT_EQ(Linhas(sql, {"VEICULO", "VAL_CUSTO_CONTABIL", "CFOP_ENTRADA", "TIPO", "DADOS", "CEST", "IDENTIFICACAO",
                         "SITUACAO_PAGAR", "DES_MODELO"}),
            // V2: its movement's cost plus the later adjustment; V3: entries up to the date plus
            // freight, as it was sold afterwards; V5 left for the outside party. New ones first.
            "1|1000|1101|E|2025-01-10E101|0100100|ID1|Pend.|Gol 1.0\n"
            "3|930|1103|E|2025-01-05E103|0100100|ID3||Gol 1.0\n"
            "4|3000||E|2025-02-20E404|0100100|ID4||Gol 1.0\n"
            "5|500|1105|S|2025-02-25S505|0100100|ID5||Gol 1.0\n"
            "2|1850|1102|E|2025-02-01E102|0100100|ID2|Pago |Ka")
      << sql.toStdString();
  // Counting only the payments made up to the inventory date.
  EXPECT_EQ(Linhas(f->MontaSQL(1, 2, 0, 1, true, false, true, D(2025, 2, 28), {}, {}, {}, {}, true, true, false, {},
                               {}, {}, false, {}, false, false, {}, {}),
                   {"VEICULO", "SITUACAO_PAGAR", "IDENTIFICACAO"}),
            "2|Pend.|");

  // Movements on the inventory date itself count, unless bCat42.
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 20)), {"VEICULO"}), "1\n3\n4\n5\n2");
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 20), 0, {}, {}, true), {"VEICULO"}), "1\n3\n5\n2");
  // Situations are left out of the past position once vehicles are named.
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 28), 1, "'VEN'"), {"VEICULO"}), "3");
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 28), 1, "'VEN'", "1,2"), {"VEICULO"}), "1\n2");
  // The dealership's brand, the others, and the two-brand choice.
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 28), 0, {}, {}, false, "N"), {"VEICULO"}), "1\n3\n4\n5");
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 28), 0, {}, {}, false, "S"), {"VEICULO"}), "2");
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 28), 0, {}, {}, false, {}, true, "PEUG_OUTROS"), {"VEICULO"}),
            "1\n3\n4\n5\n2");
  EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 28), 0, {}, {}, false, {}, true, "PEUG"), {"VEICULO"}), "");
  EXPECT_FALSE(Posicao(true, D(2025, 2, 28)).contains(QStringLiteral("VF.MARCA")));
}

// The movements' date carries the time of day: a position on the inventory date takes that whole
// day, to its last second, and the one of bCat42 stops before the day begins. The dates inside the
// cost (an expense, freight, a sale after the date) go by the whole day as well. V4's transfer
// and V5's remittance are moved around the day's edges; V1 gets an expense composing its cost and
// V3 (sold on 10/03) its freight.
TEST_F(Construtores, DiaDoInventarioAteSeuUltimoSegundo) {
  Frota();
  ExecutaVarios({
      QStringLiteral("insert into VEI_DESPESA (EMPRESA, DESPESA, SINAL) values (1, 1, '-')"),
      QStringLiteral("insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_CONTABIL, INCIDENCIA, "
                     "STATUS) values (1, 1, 1, '+', 'O', 'A')"),
      QStringLiteral("insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA) values (1, 1, 1, 1)"),
      QStringLiteral("update VEI_VEICULO set VAL_CUSTO_CONTABIL = 1045.9 where VEICULO = 1"),
  });
  Executa(QStringLiteral("insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, CONTADOR, DTA_DESPESA_VEICULO, "
                         "VAL_DESPESA, COMPOE_CUSTO_CONTABIL) values (1, 1, 1, 1, '2025-02-20 23:59:59', 45.90, 'S')"));
  const auto posicao = [&](TDateTime Data, bool Cat42) {
    return Linhas(f->MontaSQL(1, 2, 0, 2, false, false, true, Data, QString(), QString(), QString(), QString(), true,
                              false, true, QString(), QString(), QString(), false, QString(), Cat42, false, QString(),
                              QString()),
                  {"VEICULO", "VAL_CUSTO_CONTABIL"});
  };
  const struct {
    const char *transferencia;  // V4's T01 entry
    TDateTime data;
    bool cat42;
    const char *linhas;
  } casos[] = {
      {"2025-02-20 00:00:00", D(2025, 2, 20), false, "1|1045,9\n3|930\n4|3000\n5|500\n2|1850"},
      {"2025-02-20 23:59:59", D(2025, 2, 20), false, "1|1045,9\n3|930\n4|3000\n5|500\n2|1850"},
      {"2025-02-21 00:00:00", D(2025, 2, 20), false, "1|1045,9\n3|930\n5|500\n2|1850"},
      {"2025-02-20 00:00:00", D(2025, 2, 20), true, "1|1045,9\n3|930\n5|500\n2|1850"},
      {"2025-02-20 23:59:59", D(2025, 2, 21), true, "1|1045,9\n3|930\n4|3000\n5|500\n2|1850"},
      {"2025-02-19 23:59:59", D(2025, 2, 19), false, "1|1000\n3|930\n4|3000\n5|500\n2|1850"},
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 404")
                .arg(QString::fromLatin1(c.transferencia)));
    EXPECT_EQ(posicao(c.data, c.cat42), QString::fromLatin1(c.linhas))
        << c.transferencia << " cat42 " << c.cat42 << " " << runtime::DateTimeToStr(c.data).toStdString();
  }
  // V3 sold at the last second of 28/02 was no longer in stock that day: its cost is its kept one.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2025-02-28 23:59:59' where "
                         "NUMERO_NOTA_FISCAL = 303"));
  EXPECT_EQ(Linhas(f->MontaSQL(1, 2, 0, 2, false, false, true, D(2025, 2, 28), QString(), QString(), QString(),
                               QString(), true, false, false, QString(), QString(), "3", false, QString(), false, false,
                               QString(), QString()),
                   {"VEICULO", "VAL_CUSTO_CONTABIL"}),
            "3|980");
  // V1's entry paid at the last second of 20/02 was paid that day; of its second title of 137.70,
  // 91.80 was paid and 45.90 devolved by a return that day, which settles it as well.
  ExecutaVarios({
      QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, OPERACAO, VAL_TITULO) "
                     "values (1, 2, 1, 1, 900, 'CP', 1, 1000)"),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "NRO_PAGAMENTO, VAL_PAGAMENTO, DTA_PAGAMENTO) values (1, 2, 1, 1, 900, 'CP', 1, 1000, "
                     "'2025-02-20 23:59:59')"),
      QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, OPERACAO, VAL_TITULO) "
                     "values (1, 2, 1, 2, 900, 'CP', 1, 137.70)"),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "NRO_PAGAMENTO, VAL_PAGAMENTO, DTA_PAGAMENTO) values (1, 2, 1, 2, 900, 'CP', 1, 91.80, "
                     "'2025-02-20 10:00:00')"),
      QStringLiteral("insert into FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, NRO_DEVOLUCAO, "
                     "VAL_DEVOLUCAO, DTA_DEVOLUCAO) values (1, 2, 1, 2, 900, 'CP', 1, 45.90, '2025-02-20 23:59:59')"),
  });
  for (const auto &[data, situacao] : {std::pair{D(2025, 2, 20), "1|Pago "}, std::pair{D(2025, 2, 19), "1|Pend."}})
    EXPECT_EQ(Linhas(f->MontaSQL(1, 2, 0, 2, true, false, true, data, {}, {}, {}, {}, true, true, false, {}, {}, "1",
                                 false, {}, false, false, {}, {}),
                     {"VEICULO", "SITUACAO_PAGAR"}),
              QString::fromLatin1(situacao));
  // The remittance to the outside party at the last second of the date is the party's that day.
  for (const auto &[remessa, linhas] : {std::pair{"2025-02-24 23:59:59", "5"}, std::pair{"2025-02-25 00:00:00", ""}}) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 505")
                .arg(QString::fromLatin1(remessa)));
    EXPECT_EQ(Linhas(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-24' AS DATE)", {}, {}, {}, "1", {}),
                     {"VEICULO"}),
              QString::fromLatin1(linhas))
        << remessa;
  }
}

// A last movement without a cost counts by its total whether or not the expenses are asked for;
// the expenses then come on top. V5's remittance carries no cost; V2 keeps its own with or
// without an expense (an expense of sign "-" adds to the cost).
TEST_F(Construtores, MovimentoSemCustoValeSeuTotalComOuSemDespesas) {
  Frota();
  ExecutaVarios({
      QStringLiteral("update FAT_MOVIMENTO_VEICULO set VAL_CUSTO = 0 where NUMERO_NOTA_FISCAL = 505"),
      QStringLiteral("update VEI_VEICULO set VAL_CUSTO_CONTABIL = 530.6 where VEICULO = 5"),
      QStringLiteral("insert into VEI_DESPESA (EMPRESA, DESPESA, SINAL) values (1, 1, '-')"),
      QStringLiteral("insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_CONTABIL, INCIDENCIA, "
                     "STATUS) values (1, 1, 1, '+', 'O', 'A')"),
      QStringLiteral("insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA) values (1, 5, 1, 1)"),
      QStringLiteral("insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA) values (1, 2, 1, 1)"),
  });
  Executa(QStringLiteral("insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, CONTADOR, DTA_DESPESA_VEICULO, "
                         "VAL_DESPESA, COMPOE_CUSTO_CONTABIL) values (1, 5, 1, 1, '2025-02-10', 15.30, 'S')"));
  Executa(QStringLiteral("insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, CONTADOR, DTA_DESPESA_VEICULO, "
                         "VAL_DESPESA, COMPOE_CUSTO_CONTABIL) values (1, 2, 1, 1, '2025-02-10', 15.30, 'S')"));
  const auto posicao = [&](bool Despesas) {
    return Linhas(f->MontaSQL(1, 2, 0, 2, false, false, true, D(2025, 2, 28), QString(), QString(), QString(), QString(),
                              true, false, Despesas, QString(), QString(), "2,5", false, QString(), false, false,
                              QString(), QString()),
                  {"VEICULO", "VAL_CUSTO_CONTABIL"});
  };
  EXPECT_EQ(posicao(false), QStringLiteral("5|500\n2|1850"));
  EXPECT_EQ(posicao(true), QStringLiteral("5|515,3\n2|1865,3"));
}

// Every road of the two-brand choice on a fleet that holds the brands it names: the Ka family made
// PEUG, then the Gol family CITR as well. "..._OUTROS" keeps every brand but the other one; an
// unknown choice, or the choice without the two-brand switch, keeps all.
TEST_F(Construtores, DuasMarcasCadaEscolhaNaFrotaQueAsTem) {
  Frota();
  Executa(QStringLiteral("update VEI_FAMILIA set MARCA = 'PEUG' where FAMILIA = 20"));
  struct Caso {
    const char *golFamilia;  // brand of the Gol family (V1, V3, V4, V5); the Ka (V2) is PEUG
    const char *escolha;
    bool biMarca;
    const char *veiculos;
  } casos[] = {
      {"VW", "CITR", true, ""},
      {"VW", "CITR_OUTROS", true, "1\n3\n4\n5"},
      {"VW", "PEUG", true, "2"},
      {"VW", "PEUG_OUTROS", true, "1\n3\n4\n5\n2"},
      {"VW", "XYZ", true, "1\n3\n4\n5\n2"},
      {"CITR", "CITR", true, "1\n3\n4\n5"},
      {"CITR", "CITR_OUTROS", true, "1\n3\n4\n5"},
      {"CITR", "PEUG", true, "2"},
      {"CITR", "PEUG_OUTROS", true, "2"},
      {"CITR", "PEUG", false, "1\n3\n4\n5\n2"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update VEI_FAMILIA set MARCA = '%1' where FAMILIA = 10").arg(QString::fromLatin1(c.golFamilia)));
    EXPECT_EQ(Linhas(Posicao(true, D(2025, 2, 28), 0, {}, {}, false, {}, c.biMarca, QString::fromLatin1(c.escolha)),
                     {"VEICULO"}),
              c.veiculos)
        << c.golFamilia << " " << c.escolha << " " << c.biMarca;
  }
}

TEST_F(Construtores, PosicaoAtualESuasPecas) {
  Frota();
  const QString sql = Posicao(false, D(2025, 2, 28), 2, "'EST','TER'");
  EXPECT_EQ(Linhas(sql, {"VEICULO", "VAL_CUSTO_CONTABIL", "CFOP_ENTRADA", "DADOS", "TIPO", "QUEBRA_REVENDA"}),
            "1|1000|1101|2025-01-10E101|E|2\n"
            "5|500|1105|2025-01-20E105|E|2\n"
            "4|3000||2025-02-20E404|E|2\n"
            "2|2000|1102|2025-02-01E102|E|2")
      << sql.toStdString();
  // Two DADOS columns: the entry or transfer, and the entry date and note.
  EXPECT_EQ(sql.count(QStringLiteral(" DADOS")), 2);
  EXPECT_TRUE(f->sPvDados.endsWith(QStringLiteral(" DADOS, ")));
  EXPECT_EQ(f->sPvSQLValCustoContabilGoupBy, f->sPbSQLValCustoContabil);
  // Situations still filter the current position when vehicles are named.
  EXPECT_EQ(Linhas(Posicao(false, D(2025, 2, 28), 0, "'EST'", "1,3"), {"VEICULO"}), "1");

  // The int form is the text form with the dealership as decimal text; an unknown ordering keeps the
  // last one, and with none before it takes the vehicle ordering.
  const QString texto = f->MontaSQL(1, QStringLiteral("2"), 3, 2, false, false, false, D(2025, 2, 28), {}, {}, {}, {},
                                    true, false, false, {}, {}, {}, false, {}, false, false, {}, {});
  EXPECT_EQ(f->MontaSQL(1, 2, 3, 2, false, false, false, D(2025, 2, 28), {}, {}, {}, {}, true, false, false, {}, {}, {},
                        false, {}, false, false, {}, {}),
            texto);
  EXPECT_EQ(f->MontaSQL(1, 2, 7, 2, false, false, false, D(2025, 2, 28), {}, {}, {}, {}, true, false, false, {}, {}, {},
                        false, {}, false, false, {}, {}),
            texto);
  f.reset();
  f = std::make_unique<TdmFuncoesGerais>();
  EXPECT_TRUE(f->MontaSQL(1, 2, 7, 2, false, false, true, D(2025, 2, 28), {}, {}, {}, {}, true, false, false, {}, {},
                          {}, false, {}, false, false, {}, {})
                  .contains(QStringLiteral("order by EMPRESA, REVENDA, NOVO_USADO, VEICULO, CHASSI, POSICAO_FISCAL, "
                                           "COD_SEGMENTO_NCM, CEST")));
}

// One workshop attendance of V1 (entered 2025-01-10) with two service orders: order 21 opened
// before the entry, order 22 after it. Only order 22's internal service comes off the cost, once:
// 1000 - 15.30 x 3 = 954.10. Joined by the attendance alone, each service met both orders, so
// order 21's 40.00 came in through order 22's date and 22's own one twice over.
TEST_F(Construtores, ServicosInternosContamPelaPropriaOrdemDeServico) {
  Frota();
  ExecutaVarios({
      QStringLiteral("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 1, "
                     "'I')"),
      QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 70, 'CH1')"),
      QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, DTA_ENCERRAMENTO) "
                     "values (1, 2, 21, 70, '2025-01-05', '2025-01-08')"),
      QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, DTA_ENCERRAMENTO) "
                     "values (1, 2, 22, 70, '2025-01-15', '2025-01-16')"),
      QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, NRO_OS, SERVICO, TIPO_SERVICO, "
                     "VAL_SERVICO, QUANTIDADE, SITUACAO, TIPO_REQUISICAO) values (1, 2, 70, 1, 21, 1, 1, 40, 1, 'N', 1)"),
      QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, NRO_OS, SERVICO, TIPO_SERVICO, "
                     "VAL_SERVICO, QUANTIDADE, SITUACAO, TIPO_REQUISICAO) values (1, 2, 70, 2, 22, 2, 1, 15.30, 3, 'N', "
                     "1)"),
  });
  auto custo = [&](bool Desconsidera) {
    return Linhas(f->MontaSQL(1, 2, 0, 2, false, false, false, D(2025, 2, 28), {}, "'EST'", {}, {}, true, false, false,
                              {}, {}, "1", false, {}, false, Desconsidera, {}, {}),
                  {"VEICULO", "VAL_CUSTO_CONTABIL"});
  };
  EXPECT_EQ(custo(false), "1|1000");
  EXPECT_EQ(custo(true), "1|954,1");
  // By closing date the same holds: order 21 closed before the entry as well.
  Executa(QStringLiteral("insert into VEI_PARAMETRO (EMPRESA, REVENDA, DTA_INVENTARIO_VEICULO) values (1, 2, 'N')"));
  EXPECT_EQ(custo(true), "1|954,1");
}

// Company 3 of the group follows two of the fleet's chassis as well: CH1 and CH5 have a second
// card there, with another identification and another fuel (diesel). V4's only card is company
// 3's. Each vehicle is still one line at its own cost, identified and filtered by the card of its
// own company (1); V4 by the one card it has.
TEST_F(Construtores, VeiculoSeguidoPorDuasEmpresas) {
  Frota();
  ExecutaVarios({
      QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (3, 'CH1', "
                     "'ID1-E3', 'D')"),
      QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (3, 'CH5', "
                     "'ID5-E3', 'D')"),
      QStringLiteral("delete from OFI_FICHA_SEGUIMENTO where EMPRESA = 1 and CHASSI = 'CH4'"),
      QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (3, 'CH4', "
                     "'ID4-E3', 'G')"),
  });
  auto posicao = [&](bool Passada, const QString &Combustiveis) {
    // The current position of the stock and the outside party's, in the order of their entries.
    const int ordem = Passada ? 0 : 2;
    const QString situacoes = Passada ? QString() : QStringLiteral("'EST','TER'");
    return Linhas(f->MontaSQL(1, 2, ordem, 2, false, true, Passada, D(2025, 2, 28), {}, situacoes, {}, {}, true, false,
                              false, {}, {}, {}, false, {}, false, false, Combustiveis, {}),
                  {"VEICULO", "VAL_CUSTO_CONTABIL", "IDENTIFICACAO"});
  };
  EXPECT_EQ(posicao(true, {}), "1|1000|ID1\n3|930|ID3\n4|3000|ID4-E3\n5|500|ID5\n2|1850|ID2");
  EXPECT_EQ(posicao(true, "'G'"), "1|1000|ID1\n3|930|ID3\n4|3000|ID4-E3\n5|500|ID5\n2|1850|ID2");
  EXPECT_EQ(posicao(true, "'D'"), "");
  EXPECT_EQ(posicao(false, {}), "1|1000|ID1\n5|500|ID5\n4|3000|ID4-E3\n2|2000|ID2");
  EXPECT_EQ(posicao(false, "'D'"), "");
  // The vehicle with the outside party, once, with its own company's identification.
  EXPECT_EQ(Linhas(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "1", {}),
                   {"VEICULO", "VAL_CUSTO_CONTABIL", "IDENTIFICACAO"}),
            "5|500|ID5");
}

}  // namespace

namespace {

TEST_F(Construtores, VeiculosEmPoderDeTerceiros) {
  Frota();
  // With no earlier build: the default ordering, no DADOS from the entry.
  const QString sql = f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-28' AS DATE)", "x", "y", "z", "1", {});
  EXPECT_TRUE(sql.contains(QStringLiteral("ORDER BY VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL")));
  EXPECT_FALSE(sql.contains(QStringLiteral("DADOS")));
  EXPECT_EQ(Linhas(sql, {"INDICA_PROPRIEDADE", "VEICULO", "TIPO_TRANSACAO", "VAL_CUSTO_CONTABIL", "CFOP_ENTRADA",
                         "ORIGEM_CST", "IDENTIFICACAO", "CEST"}),
            "1|5|R01|500|1105|0|ID5|0100100")
      << sql.toStdString();
  // Before the remittance the vehicle is still the dealership's.
  EXPECT_EQ(Linhas(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-24' AS DATE)", {}, {}, {}, "1", {}),
                   {"VEICULO"}),
            "");

  // After a current build its pieces come along: the entry's DADOS (as an aggregate) and its
  // grouping columns.
  Posicao(false, D(2025, 2, 28));
  const QString depois =
      f->MontaSQLQtdVeicTerceiros(1, "2", "'R01','S01'", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "'1'", "5,1");
  EXPECT_TRUE(f->sPvDados.startsWith(QStringLiteral(" MAX(")));
  EXPECT_TRUE(f->sPvSQLValCustoContabilGoupBy.startsWith(QStringLiteral("VV.EMPRESA_NFENTRADA,")));
  EXPECT_EQ(Linhas(depois, {"VEICULO", "DADOS", "VAL_CUSTO_CONTABIL"}), "5|2025-01-20E105|500") << depois.toStdString();
  f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "1", {});
  EXPECT_FALSE(f->sPvDados.startsWith(QStringLiteral(" MAX MAX")));

  // Two movements of one day, of one kind: the later operation is the vehicle's last movement,
  // also where its number has one digit more. V6 went out to the party (operation 9) and was sold
  // the same day (10); V7 was sold (99) and the sale went to the party the same day (100).
  Veiculo(6, "GOL", "N", "VEN", 600, 0, "2025-01-15");
  Veiculo(7, "GOL", "N", "TER", 700, 0, "2025-01-15");
  Movimento(601, "R01", "2025-02-26", 6, 600, 600, 9);
  Movimento(602, "S01", "2025-02-26", 6, 0, 650, 10);
  Movimento(701, "S01", "2025-02-27", 7, 0, 750, 99);
  Movimento(702, "R01", "2025-02-27", 7, 700, 700, 100);
  EXPECT_EQ(Linhas(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "1", {}),
                   {"VEICULO", "OPERACAO"}),
            "5|8\n7|100");

  // Lists, dates and the ownership mark must be literals; an unknown database kind is refused.
  EXPECT_THROW(f->MontaSQLQtdVeicTerceiros(1, "2) or (1=1", "'R01'", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "1", {}),
               ESQLValorInvalido);
  EXPECT_THROW(f->MontaSQLQtdVeicTerceiros(1, "2", "R01", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "1", {}),
               ESQLValorInvalido);
  EXPECT_THROW(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "sysdate", {}, {}, {}, "1", {}), ESQLValorInvalido);
  EXPECT_THROW(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "1 x", {}),
               ESQLValorInvalido);
  // Oracle's key by the day (any ownership mark but "1") pads the operation as well.
  apl.SetBancoDados(QStringLiteral("ORACLE"));
  EXPECT_TRUE(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "DATE '2025-02-28'", {}, {}, {}, "2", {})
                  .contains(QStringLiteral("TO_CHAR(MC.DTA_ENTRADA_SAIDA,'YYYY/MM/DD')||TT.TIPO||LPAD(MC.OPERACAO,10,'0') "
                                           "= (select MAX(TO_CHAR(FMC1.DTA_ENTRADA_SAIDA,'YYYY/MM/DD')||TT1.TIPO||"
                                           "LPAD(FMC1.OPERACAO,10,'0'))")));
  apl.SetBancoDados(QStringLiteral("DB2"));
  EXPECT_THROW(f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "DATE('2025-02-28')", {}, {}, {}, "1", {}),
               runtime::Exception);
}

// The model's description is shown with its first 50 characters: a longer one (the column holds
// 60) is cut, never a failure of the whole position.
TEST_F(Construtores, DescricaoDoModeloLongaCortadaEmCinquenta) {
  Frota();
  const QString longa = QStringLiteral("Gol 1.0 Trendline Total Flex 4 portas 2025 ABCDEFGHIJKLMNOPQ");
  ASSERT_EQ(longa.size(), 60);
  const QString cinquenta = longa.left(50);
  Executa(QStringLiteral("update VEI_MODELO set DES_MODELO = '%1' where MODELO = 'GOL'").arg(longa));
  const QString passada = Posicao(true, D(2025, 2, 28));
  EXPECT_EQ(Linhas(passada, {"VEICULO", "DES_MODELO"}),
            QStringLiteral("1|%1\n3|%1\n4|%1\n5|%1\n2|Ka").arg(cinquenta))
      << passada.toStdString();
  const QString atual = Posicao(false, D(2025, 2, 28), 1);
  EXPECT_EQ(Ordenadas(Linhas(atual, {"VEICULO", "DES_MODELO"})),
            QStringLiteral("1|%1\n2|Ka\n3|%1\n4|%1\n5|%1").arg(cinquenta))
      << atual.toStdString();
  const QString terceiros =
      f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", "CAST('2025-02-28' AS DATE)", {}, {}, {}, "1", {});
  EXPECT_EQ(Linhas(terceiros, {"VEICULO", "DES_MODELO"}), QStringLiteral("5|%1").arg(cinquenta))
      << terceiros.toStdString();
}

TEST_F(Construtores, ListasQueNaoSaoLiteraisNuncaEntramNoComando) {
  const struct {
    const char *revendas, *tipos, *situacoes, *modelos, *veiculos, *comb;
  } casos[] = {
      {"2;drop table VEI_VEICULO", "", "", "", "", ""}, {"2", "V01", "", "", "", ""},
      {"2", "", "'EST') or (1=1", "", "", ""},         {"2", "", "", "", "", "G"},
  };
  for (bool passada : {false, true})
    for (const auto &c : casos)
      EXPECT_THROW(f->MontaSQL(1, QString::fromLatin1(c.revendas), 0, 2, false, false, passada, D(2025, 2, 28),
                               QString::fromLatin1(c.tipos), QString::fromLatin1(c.situacoes), {},
                               QString::fromLatin1(c.modelos), false, false, false, {}, {},
                               QString::fromLatin1(c.veiculos), false, {}, false, false, QString::fromLatin1(c.comb), {}),
                   ESQLValorInvalido)
          << passada << c.revendas << c.tipos << c.situacoes << c.modelos << c.veiculos << c.comb;
  // The current position places its models as given; the past one and the vehicles go through
  // the list builder, which quotes every item itself.
  EXPECT_THROW(f->MontaSQL(1, "2", 0, 2, false, false, false, D(2025, 2, 28), {}, {}, {}, "GOL", false, false, false, {},
                           {}, {}, false, {}, false, false, {}, {}),
               ESQLValorInvalido);
  const QString sql = f->MontaSQL(1, "2", 0, 2, false, false, true, D(2025, 2, 28), {}, {}, {}, "GOL,O'B", false, false,
                                  false, {}, {}, "1 or 1=1", false, {}, false, false, {}, {});
  EXPECT_TRUE(sql.contains(QStringLiteral("VV.MODELO in ('GOL', 'OB')"))) << sql.toStdString();
  EXPECT_TRUE(sql.contains(QStringLiteral("VV.VEICULO = '1 or 1=1'"))) << sql.toStdString();
}

// The costing of vehicle 7: line 1 counts in the total cost and, as a minus, in the gross profit;
// line 2 the other way round; line 3 is a base line opening a bracket; line 4 is inactive.
TEST_F(Construtores, CustoELucroDoVeiculoVendido) {
  ExecutaVarios({
      QStringLiteral("insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_TOTAL, LUCRO_BRUTO, "
                     "MARGEM_CONTRIBUICAO, TIPO, INCIDENCIA, STATUS) values (1, 1, 1, '+', '-', '+', 'A', 'O', 'A')"),
      QStringLiteral("insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_TOTAL, LUCRO_BRUTO, "
                     "MARGEM_CONTRIBUICAO, TIPO, INCIDENCIA, STATUS) values (1, 1, 2, '-', '+', '-', 'A', 'O', 'A')"),
      QStringLiteral("insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_TOTAL, LUCRO_BRUTO, "
                     "MARGEM_CONTRIBUICAO, TIPO, INCIDENCIA, STATUS) values (1, 1, 3, null, null, '+', 'B', '(', 'A')"),
      QStringLiteral("insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_TOTAL, LUCRO_BRUTO, "
                     "MARGEM_CONTRIBUICAO, TIPO, INCIDENCIA, STATUS) values (1, 1, 4, '+', '+', '+', 'A', 'O', 'I')"),
      QStringLiteral("insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, VAL_PRESENTE_VENDA) values (1, 2, 7, 'CH7', "
                     "5000)"),
      QStringLiteral("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, EMPRESA_VEICULO, VEICULO) values (1, 2, 70, "
                     "1, 7)"),
      QStringLiteral("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, EMPRESA_VEICULO, VEICULO, "
                     "DTA_CALCULO_CUSTEIO, VAL_PRESENTE_VENDA) values (1, 2, 71, 1, 7, '2025-03-01', 4800)"),
  });
  for (const auto &[linha, historico, presente] : {std::tuple{1, 100, 110}, {2, 10, 12}, {3, 5, 6}, {4, 1000, 1000}}) {
    Executa(QStringLiteral("insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
                           "VAL_PRESENTE) values (1, 7, 1, %1, %2, %3)")
                .arg(linha)
                .arg(historico)
                .arg(presente));
    Executa(QStringLiteral("insert into VEI_VEICULO_CUSTEIO_HISTORICO (EMPRESA, REVENDA, PROPOSTA, VEICULO, FORMULA, "
                           "LINHA_FORMULA, VAL_HISTORICO, VAL_PRESENTE) values (1, 2, 71, 7, 1, %1, %2, %3)")
                .arg(linha)
                .arg(historico * 2)
                .arg(presente * 2));
  }
  const QString sql = QStringLiteral("select ") + TdmFuncoesGerais::MontaSQLValorCustoHistorico("P", "V") +
                      QStringLiteral(" HIST, ") + TdmFuncoesGerais::MontaSQLValorCustoPresente("P", "V") +
                      QStringLiteral(" PRES, ") + TdmFuncoesGerais::MontaSQLValorLucroBruto("P", "V") +
                      QStringLiteral(" BRUTO, ") + TdmFuncoesGerais::MontaSQLValorLucroGerencial("P", "V") +
                      QStringLiteral(" GER, ") + TdmFuncoesGerais::MontaSQLValorPresenteVenda("P", "V") +
                      QStringLiteral(" VENDA from VEI_PROPOSTA P join VEI_VEICULO V on V.EMPRESA = P.EMPRESA_VEICULO and "
                                     "V.VEICULO = P.VEICULO order by P.PROPOSTA");
  // Line 4 counts in the managerial profit, which has no status condition.
  EXPECT_EQ(Linhas(sql, {"HIST", "PRES", "BRUTO", "GER", "VENDA"}), "95|104|-98|1098|5000\n190|208|-196|2196|4800")
      << sql.toStdString();
  EXPECT_EQ(TdmFuncoesGerais::MontaSQLValorPresenteVenda("P", "V"),
            " COALESCE(P.VAL_PRESENTE_VENDA, V.VAL_PRESENTE_VENDA, 0) ");
  EXPECT_THROW(TdmFuncoesGerais::MontaSQLValorCustoHistorico("P where 1=1", "V"), ESQLValorInvalido);
}

// One invoice with a line of each kind; the columns every kind shares, and the tax sums.
TEST_F(Construtores, LinhasDaNotaPorTipo) {
  ExecutaVarios({
      QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, EH_MEI) values (900, 'Ana', 'F', 'N')"),
      QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S''1', 'S', "
                     "'N')"),
      QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, "
                     "CALCULAICMS_NAOGRAVA_NANF, CODIGO_LIVROFISCAL) values (1, 2, 5102, 'S', 7)"),
      QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                     "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 55, 'A''1', 'S''1', 3, 900, 'F')"),
      QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL) values (1, "
                     "44, 'P-44', '84212300')"),
      // Another make's item under the same public code: the free-description line still comes once.
      QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL) values (1, "
                     "46, 'P-44', '87089990')"),
      QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                     "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL, VAL_DESCONTO, VAL_FRETE, "
                     "VAL_ICMS, VAL_PIS, VAL_COFINS, VAL_PIS_OUTROS, CODFISCAL_OPERACAO) values (1, 2, 55, 'A''1', "
                     "'S''1', 3, 1, 44, 2, 100, 10, 5, 18, 1.65, 7.6, 0.35, 5102)"),
      QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                     "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE, VAL_TOTAL, VAL_ISSQN, "
                     "VAL_ICMS_COMB_POBREZA, VAL_FCP_OUTROS, COD_NBS, CODFISCAL_OPERACAO) values (1, 2, 55, 'A''1', "
                     "'S''1', 3, 2, 'P-44', 1, 40, 2, null, 0.8, null, 5102)"),
      QStringLiteral("insert into OFI_CATEGORIA_SERVICO (EMPRESA, CATEGORIA, COD_NBS) values (1, 3, '1.0101')"),
      QStringLiteral("insert into OFI_MAODEOBRA (EMPRESA, MAODEOBRA, CATEGORIA) values (1, 'MO1', 3)"),
      QStringLiteral("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 9, 'MO1')"),
      QStringLiteral("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                     "TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO, QUANTIDADE, VAL_NOTA_TOTAL, VAL_DESCONTO, VAL_ISSQN, "
                     "VAL_PIS_ST, CODFISCAL_OPERACAO) values (1, 2, 55, 'A''1', 'S''1', 3, 3, 9, 1, 300, 20, 15, 1, 5102)"),
      QStringLiteral("insert into VEI_VEICULO (EMPRESA, REVENDA, VEICULO, CHASSI, POSICAO_FISCAL) values (1, 2, 7, 'CH7', "
                     "'87032100')"),
      QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                     "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_TOTAL, VAL_SEGURO, VAL_ICMS, VAL_FCP_OUTROS, "
                     "ICMS_DESONERADO, VAL_II, CODFISCAL_OPERACAO) values (1, 2, 55, 'A''1', 'S''1', 3, 4, 7, 50000, "
                     "100, 6000, 50, 30, 700, 5102)"),
  });
  const char *colunas[] = {"ITEM_ESTOQUE", "ORDEM", "CODIGO_ITEM", "QUANTIDADE", "VALOR_ITEM", "VAL_IMPOSTOS",
                           "POSICAO_FISCAL", "NBS_SERVICO", "ORDEM_DEVOLUCAO", "VAL_PIS_ST", "VAL_ICMS_COMO_DESCONTO",
                           "CALCULAICMS_NAOGRAVA_NANF", "VAL_ITEM_IMPORTADOS", "VAL_IMPOSTOS_IMPORTADOS",
                           "CODIGO_LIVROFISCAL", "SOMA_PIS_COFINS", "TOT_SERVICOS", "FISJUR", "TIPO"};
  auto linha = [&](const char *tipo) {
    const QString sql = TdmFuncoesGerais::RetornaSQLItensDaNF(55, "A'1", "S'1", QString::fromLatin1(tipo), 3, 1, 2);
    std::unique_ptr<data::ClientDataSet> d;
    if (!dm.RetornaDataset(d, sql)) return QStringLiteral("<falhou: %1>").arg(dm.GetMensagemErro());
    if (d->FieldCount() != 48) return QStringLiteral("<%1 colunas>").arg(d->FieldCount());
    QStringList v;
    for (const char *c : colunas) {
      const data::Field &f = d->FieldByName(QString::fromLatin1(c));
      v << (data::IsNumericType(f.DataType()) ? QString::number(f.AsFloat()) : f.AsString());
    }
    return QString::number(d->RecordCount()) + u':' + v.join(u'|');
  };
  // Parts: no FCP at all, so the taxes are the others' sum; free description: the FCP's second
  // column and no NBS anywhere; services: the category's NBS.
  EXPECT_EQ(linha("P"), "1:44|1|44|2|95|27.6|84212300|0|0|0|0|S|0|0|7|N|0|F|S");
  EXPECT_EQ(linha("L"), "1:0|2|P-44|1|40|2.8||0|0|0|0|S|0|2|7|N|0|F|S");
  EXPECT_EQ(linha("S"), "1:0|3|9|1|280|15|0|1.0101|0|1|0|N|0|15|7|N|0|F|S");
  EXPECT_EQ(linha("V"), "1:0|4|7|1|50100|6050|87032100|0|4|0|30|S|700|0|7|N|0|F|S");
  EXPECT_EQ(TdmFuncoesGerais::RetornaSQLItensDaNF(55, "A'1", "S'1", "X", 3, 1, 2), "");
}

// Oracle's and SQL Server's texts as they would be sent; Firebird's for comparison.
TEST_F(Construtores, TextosPorBanco) {
  for (const char *banco : {"ORACLE", "SQLSERVER", "INTERBASE"}) {
    apl.SetBancoDados(QString::fromLatin1(banco));
    f.reset();
    f = std::make_unique<TdmFuncoesGerais>();
    f->bPbMontaSQLMostraMarca = true;
    const QString b = QString::fromLatin1(banco).toLower();
    auto confere = [&](const char *nome, const QString &texto) {
      const QString arquivo = QStringLiteral("%1.%2.sql").arg(QString::fromLatin1(nome), b);
      EXPECT_EQ(Quebrado(texto), Golden(arquivo, Quebrado(texto))) << arquivo.toStdString();
      // Firebird's statements, every filter and column included, prepare and run.
      if (apl.BancoDados() == u"INTERBASE" && texto.startsWith(u's', Qt::CaseInsensitive)) {
        EXPECT_FALSE(Linhas(texto, {}).startsWith(u'<')) << arquivo.toStdString();
      }
    };
    confere("posicao_atual", f->MontaSQL(1, "2,3", 3, 0, true, true, false, D(2025, 2, 28), {}, "'EST'", "'C1'", "'GOL'",
                                         true, false, false, "'C9'", "N", "11,12", true, "CITR", false, true, "'G'",
                                         "10"));
    confere("terceiros_apos_atual",
            f->MontaSQLQtdVeicTerceiros(1, "2", "'R01'", ZynUtils::DataPSql(apl.BancoDados(), D(2025, 2, 28)), {}, {},
                                        {}, "1", "5"));
    confere("posicao_passada", f->MontaSQL(1, "2", 2, 1, true, false, true, D(2025, 2, 28), "'E01','T01'", "'EST'", {},
                                           "GOL", true, true, true, {}, "S", {}, true, "PEUG_OUTROS", true, false, {},
                                           {}));
    confere("terceiros_apos_passada",
            f->MontaSQLQtdVeicTerceiros(1, "2,3", "'R01'", ZynUtils::DataPSql(apl.BancoDados(), D(2025, 2, 28)), {}, {},
                                        {}, "1", {}));
    confere("custeio", TdmFuncoesGerais::MontaSQLValorCustoHistorico("P", "V") + u'\n' +
                           TdmFuncoesGerais::MontaSQLValorLucroGerencial("P", "V"));
    const QString d1 = ZynUtils::DataPSql(apl.BancoDados(), D(2025, 2, 1));
    const QString d2 = ZynUtils::DataPSql(apl.BancoDados(), D(2025, 2, 28));
    confere("pecas_pertence_terceiros", f->MontaSQLQtdPecasPertenceTerceiros(1, "2,3", 44, d1, d2, "P", "10", "1", 40, 50,
                                                                          {}, {}, "44,45", true));
    confere("pecas_terceiros", f->MontaSQLQtdPecasTerceiros(1, "2", 0, d1, d2, "10", "1", " PEC_ITEM_REVENDA PIR ",
                                                           " and coalesce(PIR.QTD_CONTABIL, 0) >= 0", 2025, 2, true, 40, 50,
                                                           "44"));
    confere("fulfillment", f->MontaSQLQtdFulfillment(1, "2", 0, d1, d2, "F", {}, "44", {}, 2025, 2, 40, 50));
    for (const char *tipo : {"P", "L", "S", "V"})
      confere(QStringLiteral("itens_nf_%1").arg(QString::fromLatin1(tipo).toLower()).toLatin1().constData(),
              TdmFuncoesGerais::RetornaSQLItensDaNF(55, "A'1", "S'1", QString::fromLatin1(tipo), 3, 1, 2));
  }
}

}  // namespace

namespace {

// Parts with outside parties: items 44 and 45 of groups 10 and 20 of brand 1, their notes and work orders.
class ConstrutoresPecas : public Construtores {
 protected:
  void SetUp() override {
    Construtores::SetUp();
    ExecutaVarios({
        QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (900, 'Oficina Parceira')"),
        QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (901, 'Armazém Geral')"),
        QStringLiteral("insert into PEC_GRUPO (MARCA, GRUPO, DES_GRUPO) values (1, 10, 'Filtros')"),
        QStringLiteral("insert into PEC_GRUPO (MARCA, GRUPO, DES_GRUPO) values (1, 20, 'Freios')"),
        QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, MARCA, GRUPO, "
                       "POSICAO_FISCAL, COD_SEGMENTO_NCM, CEST) values (1, 44, 'P-44', 1, 10, '84212300', 1, "
                       "'0100100')"),
        QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, MARCA, GRUPO) values (1, "
                       "45, 'P-45', 1, 20)"),
        QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values "
                       "(1, 2, 45, 20, 150)"),
        QStringLiteral("insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CEST) values ('84212300', 1, "
                       "'0100200')"),
        QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) "
                       "values (1, 2, 1949, 'S')"),
    });
    for (const char *t : {"P01 E P", "P02 S P", "N01 E N", "V09 S N", "T05 S S", "FX1 S F", "FF1 S N", "FX2 E G"}) {
      const QStringList p = QString::fromLatin1(t).split(u' ');
      Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('%1', "
                             "'%2', '%3')")
                  .arg(p[0], p[1], p[2]));
    }
  }
  // One invoice with one line of item (or free-description code).
  void Nota(int Nota, const char *Tipo, const char *Data, int Item, double Qtd, int Operacao, const char *Livro = "S",
            int Contato = 0, int OriginalPT = 0, bool DescLivre = false, int Cfo = 0) {
    ExecutaVarios({
        QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                       "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA, FATOPERACAO, INTEGRACAO_LIVRO_FISCAL, "
                       "CLIENTE, CONTATO, FATOPERACAO_ORIGINAL_PT) values (1, 2, %1, '1', '%2', 1, 'F', '%3', %4, '%5', "
                       "900, %6, %7)")
            .arg(Nota)
            .arg(QString::fromLatin1(Tipo), QString::fromLatin1(Data))
            .arg(Operacao)
            .arg(QString::fromLatin1(Livro), Contato ? QString::number(Contato) : QStringLiteral("null"),
                 OriginalPT ? QString::number(OriginalPT) : QStringLiteral("null")),
        DescLivre
            ? QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                             "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE, VAL_TOTAL) "
                             "values (1, 2, %1, '1', '%2', 1, 1, 'P-%3', %4, 10)")
                  .arg(Nota)
                  .arg(QString::fromLatin1(Tipo))
                  .arg(Item)
                  .arg(Qtd)
            : QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL, CODFISCAL_OPERACAO) "
                             "values (1, 2, %1, '1', '%2', 1, 1, %3, %4, 10, %5)")
                  .arg(Nota)
                  .arg(QString::fromLatin1(Tipo))
                  .arg(Item)
                  .arg(Qtd)
                  .arg(Cfo ? QString::number(Cfo) : QStringLiteral("null")),
    });
  }
};

TEST_F(ConstrutoresPecas, PecasDeTerceirosEmNossoPoder) {
  Nota(1, "P01", "2025-02-03", 44, 10, 100);
  Nota(2, "P02", "2025-02-10", 44, 4, 101, "S", 0, 100);    // part of note 1 goes back
  Nota(3, "N01", "2025-02-12", 45, 6, 102, "S", 0, 0, false, 1949);  // a plain remittance to FCA
  Nota(4, "N01", "2025-02-12", 45, 9, 103);                // a plain entry: not with others
  Nota(5, "P01", "2025-02-14", 45, 2, 104, "N");           // outside the fiscal books
  Nota(6, "P02", "2025-02-15", 44, 1, 105, "S", 0, 0, true);  // counter line of a return
  auto pt = [&](const QString &Mostrar, const QString &Grupos, int De, bool Balcao, const QString &Final = {}) {
    return Linhas(f->MontaSQLQtdPecasPertenceTerceiros(1, "2", 0, Final.isEmpty() ? QString() : "CAST('2025-02-01' AS DATE)",
                                                       Final, Mostrar, Grupos, "1", De, 0, {}, {}, {}, Balcao),
                  {"NUMERO_NOTA_FISCAL", "ITEM_ESTOQUE", "QUANTIDADE", "QUANTIDADE_1", "DES_GRUPO", "CEST", "NOME"});
  };
  EXPECT_EQ(pt({}, {}, 0, false), "1|44|10|10|Filtros|0100200|Oficina Parceira\n"
                                  "2|44|-4|-4|Filtros|0100200|Oficina Parceira\n"
                                  "3|45|6|6|Freios||Oficina Parceira");
  // Groups, brands and the range count only for the pending view.
  EXPECT_EQ(pt({}, "20", 45, false), pt({}, {}, 0, false));
  EXPECT_EQ(pt("P", {}, 0, false), "1|44|10|6|Filtros|0100200|Oficina Parceira\n3|45|6|6|Freios||Oficina Parceira");
  EXPECT_EQ(pt("P", "20", 0, false), "3|45|6|6|Freios||Oficina Parceira");
  EXPECT_EQ(pt("P", {}, 45, false), "3|45|6|6|Freios||Oficina Parceira");
  EXPECT_EQ(pt({}, {}, 0, true, "CAST('2025-02-12' AS DATE)"), "1|44|10|10|Filtros|0100200|Oficina Parceira\n"
                                                                 "2|44|-4|-4|Filtros|0100200|Oficina Parceira\n"
                                                                 "3|45|6|6|Freios||Oficina Parceira");
  EXPECT_EQ(pt({}, {}, 0, true, "CAST('2025-02-15' AS DATE)").count(u'\n'), 3);  // and the counter line
  // The final day runs to its last second: the entry date carries the time of day.
  for (const auto &[data, notas] : {std::pair{"2025-02-12 23:59:59", "1\n2\n3"}, std::pair{"2025-02-12 00:00:00", "1\n2\n3"},
                                    std::pair{"2025-02-13 00:00:00", "1\n2"}}) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 3")
                .arg(QString::fromLatin1(data)));
    EXPECT_EQ(Linhas(f->MontaSQLQtdPecasPertenceTerceiros(1, "2", 0, "CAST('2025-02-01' AS DATE)",
                                                          "CAST('2025-02-12' AS DATE)", {}, {}, "1", 0, 0, {}, {}, {}, false),
                     {"NUMERO_NOTA_FISCAL"}),
              notas)
        << data;
  }
  EXPECT_THROW(f->MontaSQLQtdPecasPertenceTerceiros(1, "2", 0, {}, {}, {}, "G1", {}, 0, 0, {}, {}, {}, false),
               ESQLValorInvalido);
  EXPECT_THROW(f->MontaSQLQtdPecasPertenceTerceiros(1, "2", 0, {}, {}, {}, {}, {}, 0, 0, {}, {}, "44 or 1=1", false),
               ESQLValorInvalido);
}

// An entry note with the same item on two lines (5 and 5, ORDEM 1 and 2): what went back on the
// return notes that name it is taken from its lines in their order, once. Taken from each line, 4
// returned left 1 and 1 pending (2 where 6 are here), and 7 returned left none at all (3 here).
TEST_F(ConstrutoresPecas, PendenteDeUmItemEmDuasLinhasDaNota) {
  Nota(1, "P01", "2025-02-03", 44, 5, 100);
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL) values (1, 2, 1, '1', "
                         "'P01', 1, 2, 44, 5, 10)"));
  const auto pendentes = [&] {
    // Both lines share the date the statement is ordered by: compared in a fixed order.
    QStringList l = Linhas(f->MontaSQLQtdPecasPertenceTerceiros(1, "2", 0, {}, {}, "P", {}, {}, 0, 0, {}, {}, {}, false),
                           {"NUMERO_NOTA_FISCAL", "QUANTIDADE", "QUANTIDADE_1"})
                        .split(u'\n', Qt::SkipEmptyParts);
    l.sort();
    return l.join(u'\n');
  };
  EXPECT_EQ(pendentes(), "1|5|5\n1|5|5");
  Nota(2, "P02", "2025-02-10", 44, 4, 101, "S", 0, 100);
  EXPECT_EQ(pendentes(), "1|5|1\n1|5|5");
  Nota(3, "P02", "2025-02-11", 44, 3, 102, "S", 0, 100);
  EXPECT_EQ(pendentes(), "1|5|3");
  Nota(4, "P02", "2025-02-12", 44, 3, 103, "S", 0, 100);
  EXPECT_EQ(pendentes(), "");
  // A plain entry brings the item on a line of its own (ORDEM 1) and on a remittance line of the
  // outside party's (ORDEM 2, CFOP 1949): what went back is taken from the remittance line only,
  // as the own line is none of theirs (taken from it first, the 4 returned left 5 pending of 1).
  Nota(5, "N01", "2025-02-13", 44, 5, 200);
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL, CODFISCAL_OPERACAO) "
                         "values (1, 2, 5, '1', 'N01', 1, 2, 44, 5, 10, 1949)"));
  EXPECT_EQ(pendentes(), "5|5|5");
  Nota(6, "P02", "2025-02-14", 44, 4, 201, "S", 0, 200);
  EXPECT_EQ(pendentes(), "5|5|1");
}

TEST_F(ConstrutoresPecas, PecasNossasEmPoderDeTerceiros) {
  ExecutaVarios({
      QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TRANSACOES_NAO_MOVIMENTA) values (1, 2, 'V09')"),
      QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 600, 900)"),
      QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO) values (1, 2, 600)"),
      QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 77, 600)"),
      QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, "
                     "VAL_UNITARIO, SITUACAO, CONTATO_NF_REMESSA, CONTATO_NF_RETORNO) values (1, 2, 77, 1, 44, 2, 10, "
                     "'T', 500, 501)"),
      QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, CLIENTE_ARMAZEM, "
                     "QUANTIDADE) values (1, 2, 2025, 2, 45, 901, 5)"),
  });
  Nota(10, "T05", "2025-02-10", 44, 2, 200, "S", 500);      // the work order's remittance
  Nota(11, "P01", "2025-03-05", 44, 2, 201, "S", 501);      // ... and its return, in March
  Nota(12, "V09", "2025-02-11", 45, 3, 202);                 // a type the stock ignores
  Nota(13, "V09", "2025-02-12", 45, 1, 203);                 // the same, reversed in March
  Nota(15, "N01", "2025-03-05", 45, 1, 205);                 // ... by this note
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 203 where NUMERO_NOTA_FISCAL = 15"));
  Nota(14, "T05", "2025-02-13", 44, 8, 204);                 // a transfer to an outside party
  // Sorted: the statement orders by the item only.
  auto terceiros = [&](const QString &Inicio, const QString &Fim, bool Transf, const QString &Grupos = {}) {
    return Ordenadas(Linhas(f->MontaSQLQtdPecasTerceiros(1, "2", 0, Inicio, Fim, Grupos, {}, {}, {}, 2025, 2, Transf, 0, 0, {}),
                  {"ITEM_ESTOQUE", "NRO_OS", "TIPO_TRANSACAO", "QUANTIDADE", "CLIENTE", "NUMERO_NOTA_FISCAL",
                   "VAL_TOTAL_NOTA_ITEM", "CLIENTE_NF", "DTA_ENTRADA_SAIDA"}));
  };
  const QString fevereiro = QStringLiteral("CAST('2025-02-28' AS DATE)");
  EXPECT_EQ(terceiros(QStringLiteral("CAST('2025-02-01' AS DATE)"), fevereiro, true),
            "44|77|T05|2|900|10|20|900|10/02/2025\n"
            "44||T05|8|900|14|10|0|13/02/2025\n"
            "45||V09|1|900|13|10|0|12/02/2025\n"
            "45||V09|3|900|12|10|0|11/02/2025\n"
            "45|||5|901|0|150|901|28/02/2025");
  // Without dates: the parts still out (situation 'T'), no date conditions anywhere; the note
  // reversed since is not.
  EXPECT_EQ(terceiros({}, {}, false), "44|77|T05|2|900|10|20|900|10/02/2025\n"
                                      "45||V09|3|900|12|10|0|11/02/2025\n"
                                      "45|||5|901|0|150|901|");
  // The ignored types were read once for this company and dealership.
  Executa(QStringLiteral("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = null"));
  EXPECT_TRUE(terceiros({}, {}, false).contains(QStringLiteral("V09")));
  EXPECT_EQ(f->RevendaA, "2");
  // Back before February ends: the remittance is no longer out.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2025-02-20' where NUMERO_NOTA_FISCAL = 11"));
  EXPECT_FALSE(terceiros(QStringLiteral("CAST('2025-02-01' AS DATE)"), fevereiro, false).contains(QStringLiteral("|77|")));
  // A return whose note was cancelled, or whose contact has no note yet, brought nothing back.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C' where NUMERO_NOTA_FISCAL = 11"));
  EXPECT_TRUE(terceiros(QStringLiteral("CAST('2025-02-01' AS DATE)"), fevereiro, false).contains(QStringLiteral("|77|")));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F' where NUMERO_NOTA_FISCAL = 11"));
  Executa(QStringLiteral("update OFI_PECA_OS set CONTATO_NF_RETORNO = 502"));
  EXPECT_TRUE(terceiros(QStringLiteral("CAST('2025-02-01' AS DATE)"), fevereiro, false).contains(QStringLiteral("|77|")));
  Executa(QStringLiteral("update OFI_PECA_OS set CONTATO_NF_RETORNO = 501"));
  EXPECT_EQ(terceiros({}, {}, false, "20"), "45||V09|3|900|12|10|0|11/02/2025\n45|||5|901|0|150|901|");
  // February runs to its last second, for the remittance and for its return alike.
  const struct {
    const char *remessa, *retorno;
    bool fora;  // the work order's part still out at the end of February
  } bordas[] = {
      {"2025-02-28 18:00:00", "2025-03-05 00:00:00", true},  {"2025-02-28 23:59:59", "2025-03-01 00:00:00", true},
      {"2025-02-10 00:00:00", "2025-02-28 23:59:59", false}, {"2025-02-10 00:00:00", "2025-02-28 00:00:00", false},
      {"2025-01-31 23:59:59", "2025-03-01 00:00:00", true},  {"2025-03-01 00:00:00", "2025-03-05 00:00:00", false},
  };
  for (const auto &b : bordas) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 10")
                .arg(QString::fromLatin1(b.remessa)));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 11")
                .arg(QString::fromLatin1(b.retorno)));
    EXPECT_EQ(terceiros(QStringLiteral("CAST('2025-02-01' AS DATE)"), fevereiro, false).contains(QStringLiteral("|77|")),
              b.fora)
        << b.remessa << " " << b.retorno;
  }
  // A note of a type the stock ignores, sent on the final day at any hour, is out when February
  // closes; one of the next day's midnight is not.
  for (const auto &[saida, fora] : {std::pair{"2025-02-28 00:00:00", true}, std::pair{"2025-02-28 10:30:00", true},
                                    std::pair{"2025-02-28 23:59:59", true}, std::pair{"2025-03-01 00:00:00", false}}) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 12")
                .arg(QString::fromLatin1(saida)));
    EXPECT_EQ(terceiros(QStringLiteral("CAST('2025-02-01' AS DATE)"), fevereiro, false).contains(QStringLiteral("|V09|3|")),
              fora)
        << saida;
  }
  // A note reversed on the final day, at any hour, was back when February closed; reversed the next
  // day or later it was still with the party, as the work order's part returned in March.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2025-02-10' where NUMERO_NOTA_FISCAL = 10"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2025-03-05' where NUMERO_NOTA_FISCAL = 11"));
  for (const auto &[estorno, fora] : {std::pair{"2025-02-28 00:00:00", false}, std::pair{"2025-02-28 23:59:59", false},
                                      std::pair{"2025-03-01 00:00:00", true}, std::pair{"2025-03-05 00:00:00", true}}) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 15")
                .arg(QString::fromLatin1(estorno)));
    const QString linhas = terceiros(QStringLiteral("CAST('2025-02-01' AS DATE)"), fevereiro, false);
    EXPECT_EQ(linhas.contains(QStringLiteral("45||V09|1|900|13|")), fora) << estorno;
    EXPECT_TRUE(linhas.contains(QStringLiteral("|77|"))) << estorno;
    EXPECT_FALSE(terceiros({}, {}, false).contains(QStringLiteral("|13|"))) << estorno;
  }
  EXPECT_THROW(f->MontaSQLQtdPecasTerceiros(1, "2", 0, "'2025-02-01'", "sysdate", {}, {}, {}, {}, 2025, 2, false, 0, 0,
                                            {}),
               ESQLValorInvalido);
}

// Two dealerships storing the same item with the same outside party, in the same quantity and at
// the same stock value: each row is its own stock, so both come and the report adds 5 + 5.
TEST_F(ConstrutoresPecas, ArmazenagemIgualEmDuasRevendasContaAsDuas) {
  ExecutaVarios({
      QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values "
                     "(1, 3, 45, 20, 150)"),
      QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, CLIENTE_ARMAZEM, "
                     "QUANTIDADE) values (1, 2, 2025, 2, 45, 901, 5)"),
      QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, CLIENTE_ARMAZEM, "
                     "QUANTIDADE) values (1, 3, 2025, 2, 45, 901, 5)"),
  });
  const QString sql = f->MontaSQLQtdPecasTerceiros(1, "2,3", 0, {}, {}, {}, {}, {}, {}, 2025, 2, false, 0, 0, {});
  EXPECT_EQ(Ordenadas(Linhas(sql, {"ITEM_ESTOQUE", "QUANTIDADE", "CLIENTE", "VAL_TOTAL_NOTA_ITEM"})),
            "45|5|901|150\n45|5|901|150")
      << sql.toStdString();
}

// The work order's number goes out whole as text: one of eight digits is neither cut to another
// order's seven-digit number nor fails the statement, and the parts of the other orders still come.
TEST_F(ConstrutoresPecas, NumeroDaOrdemDeServicoInteiro) {
  ExecutaVarios({
      QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 600, 900)"),
      QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO) values (1, 2, 600)"),
  });
  for (const auto &[os, item] : {std::pair{12345678, 44}, std::pair{1234567, 45}}) {
    ExecutaVarios({
        QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, %1, 600)")
            .arg(os),
        QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, "
                       "VAL_UNITARIO, SITUACAO, CONTATO_NF_REMESSA) values (1, 2, %1, 1, %2, 2, 10, 'T', 500)")
            .arg(os)
            .arg(item),
    });
  }
  Nota(10, "T05", "2025-02-10", 44, 2, 200, "S", 500);
  const QString sql = f->MontaSQLQtdPecasTerceiros(1, "2", 0, {}, {}, {}, {}, {}, {}, 2025, 2, false, 0, 0, {});
  EXPECT_EQ(Ordenadas(Linhas(sql, {"ITEM_ESTOQUE", "NRO_OS", "QUANTIDADE"})), "44|12345678|2\n45|1234567|2")
      << sql.toStdString();
}

TEST_F(ConstrutoresPecas, Fulfillment) {
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TIPO_TRANSACAO_NFFULFILL) values (1, 2, 'FF1')"));
  Nota(20, "FX1", "2025-02-03", 44, 2, 300);
  Nota(21, "FX1", "2025-02-04", 44, 5, 301, "N");            // outside the books: not an item line
  Nota(22, "FX1", "2025-02-05", 45, 1, 302, "N", 0, 0, true);  // free description: books not asked
  Nota(23, "FF1", "2025-02-06", 45, 7, 303, "N");
  Nota(24, "FX2", "2025-02-07", 44, 3, 304);                 // another subtype
  auto linhas = [&](int Item, int De, int Ate, const QString &Fim = {}) {
    const QString sql = f->MontaSQLQtdFulfillment(1, "2", Item, Fim.isEmpty() ? QString() : "'2025-02-01'", Fim, "F",
                                                  {}, {}, {}, 2025, 2, De, Ate);
    EXPECT_FALSE(sql.contains(QStringLiteral("order by"), Qt::CaseInsensitive));
    return Linhas(sql, {"TIP", "NUMERO_NOTA_FISCAL", "ITEM_ESTOQUE", "QUANTIDADE"});
  };
  EXPECT_EQ(linhas(0, 0, 0), "X|20|44|2\nX|22|45|1\nS|23|45|7");
  EXPECT_EQ(linhas(44, 45, 45), "X|20|44|2");  // an item makes the range not count
  EXPECT_EQ(linhas(0, 45, 0), "X|22|45|1\nS|23|45|7");
  EXPECT_EQ(linhas(0, 0, 0, "'2025-02-05'"), "X|20|44|2\nX|22|45|1");
  // The final day to its last second.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2025-02-05 23:59:59' where NUMERO_NOTA_FISCAL = 22"));
  EXPECT_EQ(linhas(0, 0, 0, "'2025-02-05'"), "X|20|44|2\nX|22|45|1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2025-02-06 00:00:00' where NUMERO_NOTA_FISCAL = 22"));
  EXPECT_EQ(linhas(0, 0, 0, "'2025-02-05'"), "X|20|44|2");
}

}  // namespace
