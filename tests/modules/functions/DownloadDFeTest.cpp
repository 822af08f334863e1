// The DF-e download on a real database, with the NF-e connector played by a double: the
// numbering row and the NSU asked from, what a batch stores in the download tables, a summary
// later completed by its document, and the failures that store nothing and keep the NSU.
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "modules/functions/DownloadDFe.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ConectorNFeDuplo.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/Gzip64.h"

namespace {

const QString kChave = QStringLiteral("35250312345678000195550010000010011123456780");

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
    auto c = std::make_unique<ConectorNFeDuplo>();
    conector = c->e;
    ConectorNFe::Instala(std::move(c));
    Responde("138", {});
  }
  void TearDown() override {
    ConectorNFe::Instala(nullptr);
    FuncoesBanco::TearDown();
  }
  // The connector's result document around the authority's status and answer.
  void Responde(const QString &CStat, const QString &Xml) {
    conector->resposta = "<QuorDmNfeRet><NfeStatus>0000</NfeStatus><NfeCStat>" + CStat +
                         "</NfeCStat><NfeXMotivo>motivo " + CStat + "</NfeXMotivo><NfeXml><![CDATA[" + Xml +
                         "]]></NfeXml></QuorDmNfeRet>";
  }
  bool Baixa(int NSU = 0) {
    const bool r = DownloadDFe::DistribuicaoDFe(1, 2, NSU, &cb, status, motivo, {});
    pedidos.push_back(conector->nsu);
    return r;
  }
  QString NSUGuardado() {
    return Le("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 2 and "
              "TABELA = 'FAT_NFE_DOWNLOAD' and NUMERADOR = 'ULTIMO_NSU'").toString();
  }

  TdmGeral geral;  // the numbering of the received texts
  std::shared_ptr<ConectorNFeDuplo::Estado> conector;
  std::vector<qint64> pedidos;  // the NSU each request asked from
  QString status, motivo;
};

}  // namespace

TEST_F(DownloadDFeBanco, FirstCallCreatesTheNumberingRowAndStoresTheBatch) {
  Responde("138", Resposta({{"901 resNFe_v1.01.xsd", QString(ResumoDaVenda()).replace(kChave, kChave.left(43) + "9")},
                            {"902 procNFe_v4.00.xsd", Venda()},
                            {"903 resEvento_v1.01.xsd", "<resEvento/>"}}));
  EXPECT_TRUE(Baixa());
  EXPECT_EQ(pedidos, std::vector<qint64>{0});
  EXPECT_EQ(conector->cnpj, "98765432000198");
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
  Responde("138", Resposta({{"10 resNFe_v1.01.xsd", ResumoDaVenda()}}));
  Baixa();
  EXPECT_EQ(Lista("select NSU || ':' || coalesce(NFE_DOWNLOAD, '-') from FAT_NFE_DOWNLOAD"), "10:-");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 0);

  Responde("138", Resposta({{"20 procNFe_v4.00.xsd", Venda()}}));
  Baixa();
  EXPECT_EQ(Lista("select NSU || ':' || NFE_DOWNLOAD from FAT_NFE_DOWNLOAD"), "20:S");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 1);

  // Asked from an older NSU: the answer's last NSU is below the stored one, which stays; the
  // text already received is not inserted again.
  Responde("138", Resposta({{"15 procNFe_v4.00.xsd", Venda()}}));
  Baixa(5);
  EXPECT_EQ(pedidos, (std::vector<qint64>{0, 10, 5}));
  EXPECT_EQ(NSUGuardado(), "20");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 1);
}

// The service numbers documents with fifteen digits. An NSU past 32 bits is stored whole and the
// next request asks from it: cut, it read as 0, the stored NSU never moved, and every call fetched
// the same batch again.
TEST_F(DownloadDFeBanco, FifteenDigitNSUsAreStoredAndAskedFromWhole) {
  Responde("138", Resposta({{"000003000000001 resNFe_v1.01.xsd", ResumoDaVenda()},
                            {"000003000000002 resEvento_v1.01.xsd", "<resEvento/>"}},
                           "000003000000002"));
  Baixa();
  EXPECT_EQ(NSUGuardado(), "3000000002");
  EXPECT_EQ(Lista("select NSU from FAT_NFE_DOWNLOAD"), "3000000001");

  Responde("138", Resposta({{"999999999999999 resEvento_v1.01.xsd", "<resEvento/>"}}, "999999999999999"));
  Baixa();
  EXPECT_EQ(pedidos, (std::vector<qint64>{0, 3000000002LL}));
  EXPECT_EQ(NSUGuardado(), "999999999999999");
  Responde("137", {});
  Baixa();
  EXPECT_EQ(pedidos.back(), 999999999999999LL);
}

TEST_F(DownloadDFeBanco, FailuresStoreNothingAndKeepTheNSU) {
  ExecutaVarios({"insert into GER_NUMERADOR (EMPRESA, REVENDA, TABELA, NUMERADOR, PROXIMO_NUMERO) "
                 "values (1, 2, 'FAT_NFE_DOWNLOAD', 'ULTIMO_NSU', 900)"});
  Responde("137", Resposta({{"950 procNFe_v4.00.xsd", Venda()}}, "950"));  // any status but 138
  EXPECT_TRUE(Baixa());
  EXPECT_EQ(status, "137");
  EXPECT_EQ(pedidos, std::vector<qint64>{900});

  // An answer that is not well-formed raises after the status reached the caller.
  Responde("138", "<retDistDFeInt");
  status.clear();
  EXPECT_THROW(Baixa(), runtime::Exception);
  EXPECT_EQ(status, "138");

  // The connector itself fails.
  conector->falha = QStringLiteral("biblioteca ausente");
  EXPECT_TRUE(Baixa());
  EXPECT_EQ(status, "9000");
  EXPECT_TRUE(motivo.endsWith("biblioteca ausente")) << motivo.toStdString();
  EXPECT_EQ(NSUGuardado(), "900");
  EXPECT_EQ(Le("select count(*) from FAT_NFE_DOWNLOAD").toInt(), 0);
}

TEST_F(DownloadDFeBanco, CTeOfTheTakerAndTheTestAnswerFile) {
  QFile f(qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/tests/fiscal/fixtures/cte/cteProc-normal.xml");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString cte = QString::fromUtf8(f.readAll());
  apl.SetCNPJ(QStringLiteral("44555666000163"));  // the fixture's taker
  const auto resposta = [&](const char *nsu) {
    return Resposta({{QString::fromLatin1(nsu) + " procCTe_v3.00.xsd", cte}})
        .replace("portalfiscal.inf.br/nfe", "portalfiscal.inf.br/cte");
  };

  Responde("138", resposta("40"));
  EXPECT_TRUE(DownloadDFe::DistribuicaoCTe(1, 2, 0, &cb, status, motivo, {}));
  EXPECT_EQ(conector->chamada, "DistribuicaoCTe");
  EXPECT_EQ(Lista("select CHAVE_NFE || ':' || COD_MODELO_NF_USOFISCAL || ':' || NSU || ':' || NFE_DOWNLOAD "
                  "from FAT_NFE_DOWNLOAD"),
            "35201112345678000195570010000001231000001236:57:40:S");
  EXPECT_EQ(Lista("select NUMERO_NOTA_FISCAL || ':' || CNPJ_DESTINATARIO || ':' || VAL_NOTA from FAT_XMLNFE_RECEBIDO"),
            "123:44555666000163:1500.00");
  EXPECT_EQ(Le("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'FAT_CTE_DOWNLOAD'").toString(), "40");
  EXPECT_EQ(NSUGuardado(), "");  // the NF-e numbering is apart

  // With the test answer file in place no request is made and its documents count.
  QTemporaryDir dir;
  const QString arquivo = dir.path() + "/retorno.xml";
  QFile t(arquivo);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write(resposta("41").replace("><", ">\n<").toUtf8());  // its lines are joined back
  t.close();
  DownloadDFe::DefineArquivosTesteCTe({arquivo, {}});
  const auto desliga = qScopeGuard([] { DownloadDFe::DefineArquivosTesteCTe({}); });
  conector->chamada.clear();
  EXPECT_TRUE(DownloadDFe::DistribuicaoCTe(1, 2, 0, &cb, status, motivo, {}));
  EXPECT_EQ(conector->chamada, "");
  EXPECT_EQ(status, "TESTE");
  EXPECT_EQ(motivo, "Leitura de arquivo para testes realizada a partir do [" + arquivo + "]");
  EXPECT_EQ(Le("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'FAT_CTE_DOWNLOAD'").toString(), "41");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 1);
}

TEST_F(DownloadDFeBanco, CompanyGroupRootFollowsTheDealershipsSwitch) {
  // An invoice of another establishment of the dealership's own group, addressed to it.
  apl.SetCNPJ(QStringLiteral("12345678000276"));
  QString venda = Venda();
  venda.replace("<CNPJ>98765432000198</CNPJ>", "<CNPJ>12345678000276</CNPJ>");
  Responde("138", Resposta({{"1 procNFe_v4.00.xsd", venda}}));
  Baixa();
  EXPECT_EQ(Le("select count(*) from FAT_NFE_DOWNLOAD").toInt(), 0);
  EXPECT_EQ(NSUGuardado(), "1");  // skipped, yet its NSU counts

  Executa("update GER_REVENDA set DOWNLOAD_RAIZ_CNPJ = 'S' where EMPRESA = 1 and REVENDA = 2");
  Baixa();  // the same batch answered again
  EXPECT_EQ(Le("select count(*) from FAT_NFE_DOWNLOAD").toInt(), 1);
}

// One docZip that cannot be read (here not gzip; a document past its size cap goes the same way)
// must not hold back the batch: it is left out, the error log names its NSU and the reason, the
// others are stored and the NSU moves past it, so the next request asks for what follows.
TEST_F(DownloadDFeBanco, OneBadDocZipIsSkippedLoggedAndTheRestStored) {
  QString resposta = Resposta({{"901 resNFe_v1.01.xsd", ResumoDaVenda()},
                               {"902 procNFe_v4.00.xsd", Venda()},
                               {"903 resNFe_v1.01.xsd", QString(ResumoDaVenda()).replace(kChave, kChave.left(43) + "9")}});
  resposta.replace(QRegularExpression("(NSU=\"902\" schema=\"[^\"]+\">)[^<]+"), "\\1AAAA");
  Responde("138", resposta);
  EXPECT_TRUE(Baixa());
  EXPECT_EQ(status, "138");
  EXPECT_EQ(NSUGuardado(), "903");
  EXPECT_EQ(Lista("select NSU from FAT_NFE_DOWNLOAD where EMPRESA = 1 and REVENDA = 2 order by NSU"), "901 903");
  EXPECT_EQ(Le("select count(*) from FAT_XMLNFE_RECEBIDO").toInt(), 0);
  EXPECT_EQ(Le("select count(*) from GER_LOG_ERRO").toInt(), 1);
  EXPECT_EQ(Le("select FORMULARIO from GER_LOG_ERRO").toString(), "DistribuicaoDFe");
  EXPECT_EQ(Le("select MENSAGEM from GER_LOG_ERRO").toString(),
            "Documento do NSU 902 (procNFe_v4.00.xsd) não lido na distribuição DF-e; os demais foram gravados.");
  const QString razao = Le("select EMESSAGE from GER_LOG_ERRO").toString();
  EXPECT_TRUE(razao.contains("XML compactado")) << razao.toStdString();

  Baixa();
  EXPECT_EQ(pedidos.back(), 903);
}
