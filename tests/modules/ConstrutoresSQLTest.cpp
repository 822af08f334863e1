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
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

namespace {

using ZynUtils::ESQLValorInvalido;

TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }

QString Golden(const QString &Nome, const QString &Texto) {
  const QString caminho =
      QDir(qEnvironmentVariable("QELVADI_SOURCE_DIR")).filePath(QStringLiteral("tests/modules/fixtures/sql/") + Nome);
  if (qEnvironmentVariableIsSet("QELVADI_GRAVA_GOLDEN")) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly)) f.write(Texto.toUtf8() + '\n');
  }
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<sem arquivo %1>").arg(caminho);
  return QString::fromUtf8(f.readAll()).chopped(1);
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
        {QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, REVENDA_ORIGEM, MODELO, NOVO_USADO, "
                        "SITUACAO, VAL_CUSTO_CONTABIL, POSICAO_FISCAL, COD_SEGMENTO_NCM, FORMULA, CATEGORIA_VEICULO, "
                        "DTA_ENTRADA, EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, "
                        "TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) values (1, %1, 'CH%1', 2, '%2', '%3', '%4', %5, "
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
                     "values (1, 2, 1, '1', 900, 'CP', 1, 1000)"),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "VAL_PAGAMENTO, DTA_PAGAMENTO) values (1, 2, 1, '1', 900, 'CP', 400, '2025-02-10')"),
      QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, OPERACAO, VAL_TITULO) "
                     "values (1, 2, 2, '1', 900, 'CP', 2, 1800)"),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "VAL_PAGAMENTO, DTA_PAGAMENTO) values (1, 2, 2, '1', 900, 'CP', 1800, '2025-03-05')"),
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

}  // namespace
