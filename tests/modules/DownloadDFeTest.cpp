// The DF-e download on a real database, with the connector's request played by a double: the
// numbering row and the NSU asked from, what a batch stores in the download tables, a summary
// later completed by its document, and the failures that store nothing and keep the NSU.
#include <QFile>
#include <gtest/gtest.h>

#include "fiscal/services/PedidoDistribuicao.h"
#include "modules/functions/DownloadDFe.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/Gzip64.h"

namespace {

using namespace DistribuicaoDFe;

const QString kChave = QStringLiteral("35250312345678000195550010000010011123456780");

struct Lote {
  QString Status = QStringLiteral("138");
  QString Xml;
  std::vector<int> Pedidos;  // the ultNSU of every request made
};

class PedidoDuplo : public TPedidoDistribuicao {
 public:
  explicit PedidoDuplo(Lote &l) : lote_(l) {}
  bool Executa() override {
    lote_.Pedidos.push_back(ultNSU);
    Status = lote_.Status;
    Motivo = QStringLiteral("motivo ") + Status;
    XmlRetorno = lote_.Xml;
    return true;
  }

 private:
  Lote &lote_;
};

QString Venda() {
  QFile f(qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/tests/fiscal/fixtures/venda-veiculo-proc.xml");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString ResumoDaVenda() {
  return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + kChave +
         "</chNFe><CNPJ>12345678000195</CNPJ><xNome>FORNECEDOR</xNome><IE>123</IE>"
         "<dhEmi>2025-03-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>99480.75</vNF>"
         "<dhRecbto>2025-03-10T10:01:00-03:00</dhRecbto><nProt>1</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

QString Resposta(const QList<std::pair<QString, QString>> &Docs, const QString &ultNSU = "0") {
  QString r = "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cStat>138</cStat>"
              "<ultNSU>" + ultNSU + "</ultNSU><loteDistDFeInt>";
  for (const auto &[nsuESchema, texto] : Docs)
    r += "<docZip NSU=\"" + nsuESchema.section(' ', 0, 0) + "\" schema=\"" + nsuESchema.section(' ', 1) + "\">" +
         testsupport::Gzip64(texto) + "</docZip>";
  return r + "</loteDistDFeInt></retDistDFeInt>";
}

class DownloadDFeBanco : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetCNPJ(QStringLiteral("98765432000198"));  // the fixture's recipient
    ExecutaVarios({"insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 2)"});
    InstalaPedidos([this](TTipoDistribuicao) { return std::make_unique<PedidoDuplo>(lote); });
  }
  void TearDown() override {
    InstalaPedidos({});
    FuncoesBanco::TearDown();
  }
  bool Baixa(int NSU = 0) { return DownloadDFe::DistribuicaoDFe(1, 2, NSU, &cb, status, motivo, {}); }
  QString NSUGuardado() {
    return Le("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 2 and "
              "TABELA = 'FAT_NFE_DOWNLOAD' and NUMERADOR = 'ULTIMO_NSU'").toString();
  }

  TdmGeral geral;  // the numbering of the received texts
  Lote lote;
  QString status, motivo;
};

}  // namespace

TEST_F(DownloadDFeBanco, FirstCallCreatesTheNumberingRowAndStoresTheBatch) {
  lote.Xml = Resposta({{"901 resNFe_v1.01.xsd", QString(ResumoDaVenda()).replace(kChave, kChave.left(43) + "9")},
                       {"902 procNFe_v4.00.xsd", Venda()},
                       {"903 resEvento_v1.01.xsd", "<resEvento/>"}});
  EXPECT_TRUE(Baixa());
  EXPECT_EQ(lote.Pedidos, std::vector<int>{0});
  EXPECT_EQ(status, "138");
  EXPECT_EQ(motivo, "motivo 138");
  EXPECT_EQ(NSUGuardado(), "903");  // the event's NSU counts although it is not stored
  EXPECT_EQ(Lista("select NSU || ':' || coalesce(NFE_DOWNLOAD, '-') || ':' || NRO_DOCUMENTO from FAT_NFE_DOWNLOAD "
                  "where EMPRESA = 1 and REVENDA = 2 order by NSU"),
            "901:-:1001 902:S:1001");
  EXPECT_EQ(Lista("select CNPJ_EMISSOR || ':' || NUMERO_NOTA_FISCAL || ':' || SERIE_NOTA_FISCAL || ':' || "
                  "CNPJ_DESTINATARIO || ':' || VAL_NOTA from FAT_XMLNFE_RECEBIDO"),
            "12345678000195:1001:1:98765432000198:99480.75");
  EXPECT_TRUE(Le("select XML_NOTA from FAT_XMLNFE_RECEBIDO").toString().contains(QStringLiteral("Veículos")));
}

TEST_F(DownloadDFeBanco, SummaryCompletedLaterAndTheNSUNeverMovesBack) {
  lote.Xml = Resposta({{"10 resNFe_v1.01.xsd", ResumoDaVenda()}});
  Baixa();
  EXPECT_EQ(Lista("select NSU || ':' || coalesce(NFE_DOWNLOAD, '-') from FAT_NFE_DOWNLOAD"), "10:-");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 0);

  lote.Xml = Resposta({{"20 procNFe_v4.00.xsd", Venda()}});
  Baixa();
  EXPECT_EQ(Lista("select NSU || ':' || NFE_DOWNLOAD from FAT_NFE_DOWNLOAD"), "20:S");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 1);

  // Asked from an older NSU: the answer's last NSU is below the stored one, which stays; the
  // text already received is not inserted again.
  lote.Xml = Resposta({{"15 procNFe_v4.00.xsd", Venda()}});
  Baixa(5);
  EXPECT_EQ(lote.Pedidos, (std::vector<int>{0, 10, 5}));
  EXPECT_EQ(NSUGuardado(), "20");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 1);
}

TEST_F(DownloadDFeBanco, FailuresStoreNothingAndKeepTheNSU) {
  ExecutaVarios({"insert into GER_NUMERADOR (EMPRESA, REVENDA, TABELA, NUMERADOR, PROXIMO_NUMERO) "
                 "values (1, 2, 'FAT_NFE_DOWNLOAD', 'ULTIMO_NSU', 900)"});
  lote.Status = "137";  // nothing found
  lote.Xml = Resposta({{"950 procNFe_v4.00.xsd", Venda()}}, "950");
  EXPECT_TRUE(Baixa());
  EXPECT_EQ(status, "137");
  EXPECT_EQ(lote.Pedidos, std::vector<int>{900});

  // A docZip that is not gzip raises after the status reached the caller.
  lote.Status = "138";
  lote.Xml = Resposta({{"901 resNFe_v1.01.xsd", ResumoDaVenda()}}, "950")
                 .replace(QRegularExpression(">[A-Za-z0-9+/=]+</docZip>"), ">AAAA</docZip>");
  status.clear();
  EXPECT_THROW(Baixa(), runtime::Exception);
  EXPECT_EQ(status, "138");

  // No connector installed: the request fails as a missing library does.
  InstalaPedidos({});
  EXPECT_TRUE(Baixa());
  EXPECT_EQ(status, "9000");
  EXPECT_EQ(NSUGuardado(), "900");
  EXPECT_EQ(Le("select count(*) from FAT_NFE_DOWNLOAD").toInt(), 0);
}
