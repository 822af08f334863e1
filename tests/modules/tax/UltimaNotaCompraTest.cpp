// The last purchase of a part or vehicle: the first search, transfers followed back to the
// dealership of origin (a cycle cut at 50 searches), the unit values of the first row and the
// statement dump beside the executable. Company 1; dealerships 2 and 3 transfer to each other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "core/configuracao/Instalacao.h"
#include "modules/tax/UltimaNotaCompra.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

namespace {

struct Nota {
  int revenda, numero;
  const char *tipo;  // E01 purchase, E02 transfer entry, S02 transfer exit
  const char *entrada, *processamento;
  const char *status = "F";
  int revendaOrigem = 0, operacaoOrigem = 0;  // transfer entries: the exit invoice at the origin
  int operacao = 0;                           // transfer exits: their operation number
};

class UltimaNotaCompra : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    for (const char *s : {"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E02', 'E', 'T')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S02', 'S', 'T')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E03', 'E', 'D')"})
      Executa(QString::fromUtf8(s));
  }
  void Capa(const Nota &n) {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO, "
                           "EMPRESA_ORIGINAL_TRANS, REVENDA_ORIGINAL_TRANS, OPERACAO_ORIGINAL_TRANS, OPERACAO) "
                           "values (1, %1, %2, '1', '%3', 1, '%4', '%5', '%6', %7, %8, %9, %10)")
                .arg(n.revenda)
                .arg(n.numero)
                .arg(QLatin1String(n.tipo), QLatin1String(n.status), QLatin1String(n.entrada),
                     QLatin1String(n.processamento))
                .arg(n.revendaOrigem ? QStringLiteral("1") : QStringLiteral("null"))
                .arg(n.revendaOrigem ? QString::number(n.revendaOrigem) : QStringLiteral("null"))
                .arg(n.operacaoOrigem ? QString::number(n.operacaoOrigem) : QStringLiteral("null"))
                .arg(n.operacao ? QString::number(n.operacao) : QStringLiteral("null")));
  }
  // A part line of item 500: quantity, own ICMS base and value, retained base and value.
  void Item(const Nota &n, double qtd, double base, double icms, double baseRet, double icmsRet, int ordem = 1,
            const char *extras = "") {
    Capa(n);
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ORDEM_TRANSACAO, ITEM_ESTOQUE, QUANTIDADE, BASE_ICMS, "
                           "VAL_ICMS, ALIQUOTA_ICMS, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, ALIQ_ICMS_RETIDO%1) "
                           "values (1, %2, %3, '1', '%4', 1, %5, %5, 500, %6, %7, %8, 18, %9, %10, 12%11)")
                .arg(QLatin1String(*extras ? ", BASE_ICMS_RET_ULT_COMPRA, VAL_ICMS_RET_ULT_COMPRA" : ""))
                .arg(n.revenda)
                .arg(n.numero)
                .arg(QLatin1String(n.tipo))
                .arg(ordem)
                .arg(qtd)
                .arg(base)
                .arg(icms)
                .arg(baseRet)
                .arg(icmsRet)
                .arg(QLatin1String(extras)));
  }
  std::unique_ptr<data::ClientDataSet> Busca(const char *tipo = "P", const char *codigo = "500",
                                             TDateTime data = runtime::EncodeDate(2026, 3, 10)) {
    return s.BuscaUltimaNotaCompra(1, 2, QString::fromUtf8(codigo), QString::fromUtf8(tipo), data);
  }
  static double V(const data::ClientDataSet &d, const char *campo) {
    return d.FieldByName(QLatin1String(campo)).AsFloat();
  }
  TdmGeralUltimaCompraServer s{Unidade()};
};

TEST_F(UltimaNotaCompra, CompraNormalAteADataEmValoresUnitarios) {
  Item({2, 10, "E01", "2026-03-01", "2026-03-01 08:00:00"}, 4, 400, 72, 200, 40);
  Item({2, 11, "E01", "2026-03-10", "2026-03-10 08:00:00"}, 2, 300, 54, 0, 0);  // on the date: counts
  Item({2, 12, "E01", "2026-03-11", "2026-03-11 08:00:00"}, 1, 1, 1, 1, 1);     // after the date
  Item({2, 13, "E01", "2026-03-09", "2026-03-09 08:00:00", "A"}, 1, 1, 1, 1, 1);  // not closed
  Item({2, 14, "E03", "2026-03-09", "2026-03-09 08:00:00"}, 1, 1, 1, 1, 1);       // a return entry

  auto d = Busca();
  EXPECT_EQ(s.iPbBuscas, 1);
  ASSERT_EQ(d->RecordCount(), 2);
  const QStringList colunas = d->FieldNames();
  EXPECT_EQ(colunas.first(), QStringLiteral("EMPRESA"));
  EXPECT_EQ(colunas.last(), QStringLiteral("ORDEM"));
  EXPECT_EQ(colunas.size(), 40);
  d->First();
  EXPECT_EQ(d->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(), 11);
  EXPECT_EQ(d->FieldByName(QStringLiteral("ORDEM")).AsInteger(), 1);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_ULT_COMPRA"), 150);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_ULT_COMPRA"), 27);
  EXPECT_DOUBLE_EQ(V(*d, "ALIQ_ICMS_ULT_COMPRA"), 18);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_RET_ULT_COMPRA"), 0);
  d->Next();  // only the first row is recalculated
  EXPECT_EQ(d->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(), 10);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_ULT_COMPRA"), 0);

  // A day earlier the older purchase answers, with its retained ICMS per unit.
  d = Busca("P", "500", runtime::EncodeDate(2026, 3, 9));
  ASSERT_EQ(d->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_ULT_COMPRA"), 100);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_ULT_COMPRA"), 18);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_RET_ULT_COMPRA"), 50);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_RET_ULT_COMPRA"), 10);
  EXPECT_DOUBLE_EQ(V(*d, "ALIQ_ICMS_RET_ULT_COMPRA"), 12);

  EXPECT_TRUE(Busca("P", "501")->IsEmpty());
  EXPECT_EQ(Busca("P", "501")->FieldCount(), 40);
  // A code with an apostrophe stays a value: the comparison fails, the statement is not changed.
  EXPECT_ANY_THROW(Busca("P", "1' or '1' = '1"));
}

TEST_F(UltimaNotaCompra, TransferenciaSeguidaAteACompraNaOrigem) {
  // Dealership 3 bought on 03/01 and on 03/06, and sent the part to 2 with the exit invoice
  // processed on 03/05; 2 received it on 03/08.
  Item({3, 20, "E01", "2026-03-01", "2026-03-01 09:00:00"}, 5, 500, 60, 250, 30);
  Item({3, 21, "E01", "2026-03-06", "2026-03-06 09:00:00"}, 1, 1, 1, 1, 1);  // processed after the exit
  Capa({3, 30, "S02", "2026-03-05", "2026-03-05 10:00:00", "F", 0, 0, 77});
  Item({2, 30, "E02", "2026-03-08", "2026-03-08 10:00:00", "F", 3, 77}, 5, 0, 0, 0, 0);

  auto d = Busca();
  EXPECT_EQ(s.iPbBuscas, 2);
  ASSERT_EQ(d->RecordCount(), 1);
  EXPECT_EQ(d->FieldByName(QStringLiteral("REVENDA")).AsInteger(), 3);
  EXPECT_EQ(d->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(), 20);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_ULT_COMPRA"), 100);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_ULT_COMPRA"), 12);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_RET_ULT_COMPRA"), 50);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_RET_ULT_COMPRA"), 6);

}

// The origin has no earlier closed entry: the transfer found is the last entry of the part and
// answers with its own values per unit, not an answer of no entry at all.
TEST_F(UltimaNotaCompra, TransferenciaSemCompraNaOrigemRespondeComAPropria) {
  Item({3, 20, "E01", "2026-03-01", "2026-03-01 09:00:00", "C"}, 5, 500, 60, 250, 30);  // cancelled
  Capa({3, 30, "S02", "2026-03-05", "2026-03-05 10:00:00", "F", 0, 0, 77});
  Item({2, 30, "E02", "2026-03-08", "2026-03-08 10:00:00", "F", 3, 77}, 3, 137.70, 45.90, 91.80, 13.77);
  Item({2, 29, "E02", "2026-03-07", "2026-03-07 10:00:00", "F", 3, 77}, 1, 1, 1, 1, 1);  // an older one

  auto d = Busca();
  EXPECT_EQ(s.iPbBuscas, 2);
  ASSERT_EQ(d->RecordCount(), 2);
  d->First();
  EXPECT_EQ(d->FieldByName(QStringLiteral("REVENDA")).AsInteger(), 2);
  EXPECT_EQ(d->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(), 30);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_ULT_COMPRA"), 45.90);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_ULT_COMPRA"), 15.30);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_RET_ULT_COMPRA"), 30.60);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_RET_ULT_COMPRA"), 4.59);
  EXPECT_DOUBLE_EQ(V(*d, "ALIQ_ICMS_RET_ULT_COMPRA"), 12);
}

// An entry carries the time of day: the date asked for counts to its last second, at the first
// search and at the origin of a transfer (bought at 08:00 of the day the transfer came in).
TEST_F(UltimaNotaCompra, DiaPedidoContaInteiroComAHoraDaEntrada) {
  Item({2, 10, "E01", "2026-03-09 16:00:00", "2026-03-09 16:00:00"}, 1, 1, 1, 1, 1);
  Item({2, 11, "E01", "2026-03-10 14:30:00", "2026-03-10 14:30:00"}, 3, 137.70, 45.90, 0, 0);
  Item({2, 12, "E01", "2026-03-11 00:00:00", "2026-03-11 00:00:00"}, 1, 1, 1, 1, 1);  // the next day
  const struct {
    TDateTime data;
    int nota;
  } casos[] = {{runtime::EncodeDate(2026, 3, 10), 11},
               {runtime::EncodeDate(2026, 3, 10) + runtime::EncodeTime(9, 0, 0, 0), 11},
               {runtime::EncodeDate(2026, 3, 9), 10}};
  for (const auto &c : casos) {
    auto d = Busca("P", "500", c.data);
    ASSERT_FALSE(d->IsEmpty()) << c.data;
    EXPECT_EQ(d->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(), c.nota) << c.data;
  }
  auto d = Busca();
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_ULT_COMPRA"), 45.90);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_ULT_COMPRA"), 15.30);

  Item({3, 20, "E01", "2026-03-08 08:00:00", "2026-03-08 08:00:00"}, 3, 137.70, 45.90, 91.80, 13.77);
  Item({3, 21, "E01", "2026-03-08 11:00:00", "2026-03-08 11:00:00"}, 1, 1, 1, 1, 1);  // after the exit
  Capa({3, 30, "S02", "2026-03-08 09:00:00", "2026-03-08 09:00:00", "F", 0, 0, 77});
  Item({2, 30, "E02", "2026-03-08 10:00:00", "2026-03-08 10:00:00", "F", 3, 77}, 3, 0, 0, 0, 0);
  d = Busca("P", "500", runtime::EncodeDate(2026, 3, 8));
  EXPECT_EQ(s.iPbBuscas, 2);
  ASSERT_EQ(d->RecordCount(), 1);
  EXPECT_EQ(d->FieldByName(QStringLiteral("REVENDA")).AsInteger(), 3);
  EXPECT_EQ(d->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(), 20);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_RET_ULT_COMPRA"), 30.60);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_RET_ULT_COMPRA"), 4.59);
}

TEST_F(UltimaNotaCompra, TransferenciaComRetidoDaCompraNaoSegue) {
  Capa({3, 30, "S02", "2026-03-05", "2026-03-05 10:00:00", "F", 0, 0, 77});
  Item({2, 30, "E02", "2026-03-08", "2026-03-08 10:00:00", "F", 3, 77}, 2, 0, 0, 0, 0, 1, ", 90, 16");
  auto d = Busca();
  EXPECT_EQ(s.iPbBuscas, 1);
  ASSERT_EQ(d->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_RET_ULT_COMPRA"), 45);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_RET_ULT_COMPRA"), 8);
}

TEST_F(UltimaNotaCompra, CicloDeTransferenciasParaEm50Buscas) {
  // 2 received from 3 and 3 from 2; both exits carry a late processing date, so each step finds
  // the other transfer again.
  Capa({3, 40, "S02", "2026-03-05", "2030-01-01 00:00:00", "F", 0, 0, 77});
  Capa({2, 41, "S02", "2026-03-05", "2030-01-01 00:00:00", "F", 0, 0, 78});
  Item({2, 40, "E02", "2026-03-08", "2026-03-08 10:00:00", "F", 3, 77}, 1, 0, 0, 0, 0);
  Item({3, 41, "E02", "2026-03-08", "2026-03-08 10:00:00", "F", 2, 78}, 1, 0, 0, 0, 0);
  auto d = Busca();
  EXPECT_EQ(s.iPbBuscas, 51);
  ASSERT_EQ(d->RecordCount(), 1);
  EXPECT_EQ(d->FieldByName(QStringLiteral("SUBTIPO_TRANSACAO")).AsString(), QStringLiteral("T"));
}

TEST_F(UltimaNotaCompra, VeiculoTemQuantidadeUm) {
  Capa({2, 50, "E01", "2026-03-02", "2026-03-02 10:00:00"});
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, VEICULO, ORDEM, VAL_BASE_ICMS, VAL_ICMS, ALIQUOTA_ICMS) "
                         "values (1, 2, 50, '1', 'E01', 1, 70, 1, 50000.55, 6000.07, 12)"));
  auto d = Busca("V", "70");
  ASSERT_EQ(d->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(V(*d, "QUANTIDADE"), 1);
  EXPECT_DOUBLE_EQ(V(*d, "BASE_ICMS_ULT_COMPRA"), 50000.55);
  EXPECT_DOUBLE_EQ(V(*d, "VAL_ICMS_ULT_COMPRA"), 6000.07);
  EXPECT_TRUE(Busca("P", "70")->IsEmpty());
}

TEST_F(UltimaNotaCompra, ArquivoDeDepuracaoRecriadoACadaBusca) {
  QTemporaryDir pasta;
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  const auto volta = qScopeGuard([] { Configuracao::DefineDiretorioExecutavel({}); });
  Item({3, 20, "E01", "2026-03-01", "2026-03-01 09:00:00"}, 5, 500, 60, 250, 30);
  Capa({3, 30, "S02", "2026-03-05", "2026-03-05 10:00:00", "F", 0, 0, 77});
  Item({2, 30, "E02", "2026-03-08", "2026-03-08 10:00:00", "F", 3, 77}, 5, 0, 0, 0, 0);

  Busca();
  const QDir dir(pasta.path());
  const auto dumps = [&dir] { return dir.entryList({QStringLiteral("*_SQL_Recursividade.txt")}, QDir::Files); };
  EXPECT_TRUE(dumps().isEmpty());  // no DEBUGANDO.TXT, no dump

  QFile marca(dir.filePath(QStringLiteral("DEBUGANDO.TXT")));
  ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
  marca.close();
  for (int vez = 0; vez < 2; ++vez) {
    Busca();
    ASSERT_EQ(dumps().size(), 1);
    QFile f(dir.filePath(dumps().first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLatin1(f.readAll());
    EXPECT_EQ(texto.count(QStringLiteral(" : 01 - select FMC.EMPRESA")), 1) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral(" : 02 - select FMC.EMPRESA")), 1);
    EXPECT_LT(texto.indexOf(QStringLiteral("01 - ")), texto.indexOf(QStringLiteral("02 - ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("and FMC.DTA_PROCESSAMENTO < CAST('2026-03-05 10:00:00' AS TIMESTAMP)")));
  }
}

}  // namespace
