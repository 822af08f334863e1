// What the nfe command runs on real documents: every schema error listed, the signatures
// verified with the certificate each one carries, and the model read printed as JSON.
#include <gtest/gtest.h>

#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ComparaXml.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/EsquemasNFe.h"
#include "tests/fiscal/IdaEVolta.h"
#include "tests/fiscal/PacoteEsquemas.h"

using namespace escrita400;

namespace {

QString Assinado(TNotaFiscalEletronica &n) {
  const Escrito e = Escreve(n, true);
  EXPECT_TRUE(e.ok) << e.erro.toStdString();
  NFeUtil::TNFeUtil util;
  QString assinado, msg;
  EXPECT_TRUE(util.AssinaXml(NFeUtil::svnfeRecepcaoLote, e.xml, {}, assinado, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
  return assinado;
}

// Leaves of a JSON value, counted as the dump's lines are.
int Folhas(const ZynUtils::Json &j) {
  if (!j.is_structured()) return 1;
  int n = 0;
  for (const auto &filho : j) n += Folhas(filho);
  return n;
}

}  // namespace

TEST(FerramentasNFe, ModeloEmJson) {
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_FALSE(TNFeSerializer().XMLToNota(despejo::LeFixture(QStringLiteral("fixtures/venda-veiculo-proc.xml")),
                                         nota, erro))
      << erro.toStdString();
  const ZynUtils::Json j = despejo::NotaEmJson(nota);
  // Every field of the dump is one value: no two paths fall on the same member.
  EXPECT_EQ(Folhas(j), despejo::DespejaNota(nota).count(u'\n'));
  EXPECT_EQ(j.begin().key(), "Identificacao");
  EXPECT_EQ((--j.end()).key(), "ChaveDeAcesso");
  const ZynUtils::Json &ide = j["Identificacao"];
  EXPECT_EQ(ide["nNF"], 1001);
  EXPECT_EQ(ide["dhEmi"], "2025-03-10 10:00:00.000");
  EXPECT_EQ(ide["tpNF"], "tnSaida");
  EXPECT_TRUE(ide["dhCont"].is_null());
  EXPECT_EQ(j["TotalICMS"]["vNF"], 99480.75);
  ASSERT_TRUE(j["Produtos"].is_array());
  ASSERT_EQ(j["Produtos"].size(), nota.Produtos.size());
  EXPECT_EQ(j["Produtos"][0]["Imposto"]["ICMS"]["CST"], "00");
  EXPECT_EQ(j["Produtos"][0]["Imposto"]["Red"], "nulo");
  EXPECT_EQ(j["ChaveDeAcesso"], nota.ChaveDeAcesso().toStdString());
}

TEST(FerramentasNFe, TodosOsErrosDoEsquema) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  const QString xsd = pasta + QStringLiteral("/nfe_v4.00.xsd");
  auto n = NotaBase();
  const QString valido = Assinado(*n);
  EXPECT_EQ(NFeUtil::ErrosDeEsquema(xsd, valido), QStringList());
  // Two faults far apart: both are reported, with their lines.
  QString ruim = valido;
  ruim.replace(QStringLiteral("<cUF>35</cUF>"), QStringLiteral("<cUF>XX</cUF>"));
  ruim.replace(QStringLiteral("<CRT>3</CRT>"), QStringLiteral("<CRT>7</CRT>"));
  const QStringList erros = NFeUtil::ErrosDeEsquema(xsd, ruim);
  ASSERT_GE(erros.size(), 2) << erros.join(u'\n').toStdString();
  EXPECT_TRUE(erros.join(u'\n').contains(QStringLiteral("cUF")));
  EXPECT_TRUE(erros.join(u'\n').contains(QStringLiteral("CRT")));
  EXPECT_TRUE(erros[0].startsWith(QStringLiteral("linha ")));
  // Hostile or damaged text is a complaint, not a crash; a missing schema raises.
  EXPECT_EQ(NFeUtil::ErrosDeEsquema(xsd, QStringLiteral("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><NFe>&e;</NFe>")).size(), 1);
  EXPECT_EQ(NFeUtil::ErrosDeEsquema(xsd, QStringLiteral("<NFe")).size(), 1);
  EXPECT_THROW(NFeUtil::ErrosDeEsquema(pasta + QStringLiteral("/nada.xsd"), valido), runtime::Exception);
}

TEST(FerramentasNFe, VerificaAsAssinaturas) {
  ASSERT_TRUE(Cert().Erro.isEmpty()) << Cert().Erro.toStdString();
  auto n = NotaBase();
  const QString assinado = Assinado(*n);
  QString msg;
  EXPECT_TRUE(NFeUtil::VerificaAssinaturas(assinado, msg)) << msg.toStdString();
  EXPECT_EQ(msg, QString());
  const struct {
    const char *nome;
    QString xml;
  } casos[] = {
      {"alterado depois", QString(assinado).replace(QStringLiteral("Filtro de oleo"), QStringLiteral("Filtro de ar"))},
      {"sem assinatura", Escreve(*NotaBase(), true).xml},
      {"danificado", assinado.left(assinado.size() / 2)},
      {"hostil", QStringLiteral("<!DOCTYPE x [<!ENTITY e \"e\">]><NFe>&e;</NFe>")},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_FALSE(NFeUtil::VerificaAssinaturas(c.xml, msg));
    EXPECT_FALSE(msg.isEmpty());
  }
}

// In a lot every NF-e needs a signature of its own beside its infNFe: one that verifies says
// nothing of another NF-e that has none, nor of the one it was copied into.
TEST(FerramentasNFe, CadaNotaDoLoteTemAssinaturaPropria) {
  ASSERT_TRUE(Cert().Erro.isEmpty()) << Cert().Erro.toStdString();
  const auto nfe = [](const QString &xml) {
    const qsizetype ini = xml.indexOf(QStringLiteral("<NFe"));
    return xml.mid(ini, xml.lastIndexOf(QStringLiteral("</NFe>")) + 6 - ini);
  };
  const auto lote = [](const QString &notas) {
    return QStringLiteral("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                          "<indSinc>0</indSinc>") +
           notas + QStringLiteral("</enviNFe>");
  };
  auto a = NotaBase();
  auto b = NotaBase();
  b->Identificacao.nNF = 1002;
  const QString primeira = nfe(Assinado(*a)), segunda = nfe(Assinado(*b));
  const QString semAssinatura = nfe(Escreve(*b, true).xml);
  ASSERT_FALSE(semAssinatura.contains(QStringLiteral("<Signature")));
  const QString assinatura = primeira.mid(primeira.indexOf(QStringLiteral("<Signature")),
                                          primeira.indexOf(QStringLiteral("</Signature>")) + 12 -
                                              primeira.indexOf(QStringLiteral("<Signature")));
  QString msg;
  EXPECT_TRUE(NFeUtil::VerificaAssinaturas(lote(primeira + segunda), msg)) << msg.toStdString();
  const struct {
    const char *nome;
    QString xml;
  } casos[] = {
      {"segunda sem assinatura", lote(primeira + semAssinatura)},
      {"assinatura da primeira copiada na segunda",
       lote(primeira + QString(semAssinatura).replace(QStringLiteral("</infNFe>"), QStringLiteral("</infNFe>") + assinatura))},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_FALSE(NFeUtil::VerificaAssinaturas(c.xml, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("infNFe"))) << msg.toStdString();
  }
}

// The round trip tells what the chain changes by design from the rest by the path and, for some
// rules, by the input or the values: a code the model keeps as a number, the intermediary of a
// sale in person, a consumer's recipient without street, an issue type the model has no place for.
TEST(FerramentasNFe, DiferencasPorConstrucao) {
  const auto doc = [](const QString &corpo) {
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<infNFe versao=\"4.00\">%1</infNFe></NFe>")
        .arg(corpo);
  };
  const auto sem = [](QString texto, const char *trecho) { return texto.remove(QLatin1String(trecho)); };
  const QString veic =
      QStringLiteral("<det nItem=\"1\"><prod><veicProd><tpVeic>%1</tpVeic></veicProd></prod></det>");
  const QString ide =
      QStringLiteral("<ide><mod>%1</mod><indPres>%2</indPres><indIntermed>0</indIntermed></ide>");
  const char *intermed = "<indIntermed>0</indIntermed>", *ie = "<IE>123456</IE>";
  const QString dest = QStringLiteral("<dest><CPF>12345678909</CPF>%1<IE>123456</IE></dest>");
  const QString rua = QStringLiteral("<enderDest><xLgr>Rua A</xLgr></enderDest>");
  const QString emis = QStringLiteral("<ide><tpEmis>%1</tpEmis></ide>");
  const QString pais = QStringLiteral("<dest><enderDest><cPais>%1</cPais></enderDest></dest>");
  const QString st =
      QStringLiteral("<det nItem=\"1\"><imposto><ICMS><ICMSST><%1>%2</%1></ICMSST></ICMS></imposto></det>");
  const QString proc =
      QStringLiteral("<infAdic><procRef><nProc>A</nProc><indProc>0</indProc></procRef>%1</infAdic>");
  const struct {
    const char *caso;
    QString entrada, saida;
    bool intencional;
  } casos[] = {
      {"tpVeic 06 escrito 6", veic.arg("06"), veic.arg("6"), true},
      {"tpVeic 06 escrito 7", veic.arg("06"), veic.arg("7"), false},
      {"intermediador de venda presencial", ide.arg("55", "1"), sem(ide.arg("55", "1"), intermed), true},
      {"intermediador de venda pela internet", ide.arg("55", "2"), sem(ide.arg("55", "2"), intermed), false},
      {"IE do consumidor sem rua", ide.arg("65", "1") + dest.arg(""),
       ide.arg("65", "1") + sem(dest.arg(""), ie), true},
      {"IE do consumidor com rua", ide.arg("65", "1") + dest.arg(rua),
       ide.arg("65", "1") + sem(dest.arg(rua), ie), false},
      {"IE de NF-e sem rua", ide.arg("55", "1") + dest.arg(""), ide.arg("55", "1") + sem(dest.arg(""), ie), false},
      // The security form is read and written back: written as normal, it is a loss.
      {"FS-DA escrita como normal", emis.arg("5"), emis.arg("1"), false},
      {"SVC-AN escrita como normal", emis.arg("6"), emis.arg("1"), false},
      {"país 0639 escrito 639", pais.arg("0639"), pais.arg("639"), true},
      {"país 0639 escrito 640", pais.arg("0639"), pais.arg("640"), false},
      // The destination values of a passed-on ST are read and written again: lost, they are a loss.
      {"ICMS ST do destino perdido", st.arg("vICMSSTDest", "9.00"), st.arg("vICMSSTDest", "0.00"), false},
      {"ICMS ST retido alterado", st.arg("vICMSSTRet", "9.00"), st.arg("vICMSSTRet", "0.00"), false},
      // Every process is read and written again: one left out is a loss.
      {"segundo processo perdido", proc.arg("<procRef><nProc>B</nProc><indProc>9</indProc></procRef>"),
       proc.arg(""), false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    const comparaxml::Resultado r =
        comparaxml::Compara(doc(c.entrada), doc(c.saida), QStringLiteral("4.00"));
    EXPECT_EQ(r.Intencionais.isEmpty(), !c.intencional);
    EXPECT_EQ(r.Outras.isEmpty(), c.intencional);
  }
}

// The same for layouts 2.00 and 3.10: a freight code that 3.10 does not have, an FS-DA issue,
// the groups their writers write elsewhere or not at all, and the item rules told by the item's
// own leaves (its IPI, its service, its PIS ST), never by another item's.
TEST(FerramentasNFe, DiferencasPorConstrucaoDosLeiautesAnteriores) {
  const QString frete = QStringLiteral("<transp><modFrete>%1</modFrete></transp>");
  const QString emis = QStringLiteral("<ide><tpEmis>%1</tpEmis></ide>");
  const QString icms = QStringLiteral("<det nItem=\"1\"><imposto><ICMS>%1</ICMS></imposto></det>");
  const QString part = QStringLiteral("<ICMSPart><CST>10</CST><pBCOp>45.00</pBCOp><UFST>MG</UFST></ICMSPart>");
  const QString med = QStringLiteral("<det nItem=\"1\"><prod><cProd>M</cProd>%1</prod></det>");
  // An item with its CFOP and IPI, a second one with its own.
  const QString ipi = QStringLiteral("<det nItem=\"1\"><prod><CFOP>%1</CFOP></prod><imposto><IPI><cEnq>999</cEnq>%2"
                                     "</IPI></imposto></det><det nItem=\"2\"><prod><CFOP>5102</CFOP></prod><imposto>"
                                     "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vIPI>%3</vIPI></IPITrib></IPI>"
                                     "</imposto></det>");
  const QString trib = QStringLiteral("<IPITrib><CST>%1</CST><vIPI>%2</vIPI></IPITrib>");
  const QString iss =
      QStringLiteral("<det nItem=\"1\"><imposto><ISSQN><vBC>%1</vBC><cSitTrib>%2</cSitTrib></ISSQN></imposto></det>");
  const QString pisst = QStringLiteral("<det nItem=\"1\"><imposto><PISST>%1<vPIS>%2</vPIS></PISST></imposto></det>");
  const QString qtde = QStringLiteral("<qBCProd>3.0000</qBCProd><vAliqProd>0.1000</vAliqProd>");
  const QString semPISST = QStringLiteral("<det nItem=\"1\"><imposto/></det>");
  const QString unit = QStringLiteral("<det nItem=\"1\"><prod><vUnCom>%1</vUnCom></prod></det>");
  const struct {
    const char *caso, *versao;
    QString entrada, saida;
    bool intencional;
  } casos[] = {
      {"modalidade 3 escrita sem frete", "3.10", frete.arg("3"), frete.arg("9"), true},
      {"modalidade 4 escrita sem frete", "3.10", frete.arg("4"), frete.arg("9"), true},
      {"modalidade 2 escrita sem frete", "3.10", frete.arg("2"), frete.arg("9"), false},
      // The security form is kept by the 2.00 and 3.10 chain.
      {"FS-DA escrita como normal em 3.10", "3.10", emis.arg("5"), emis.arg("1"), false},
      {"FS-DA escrita como normal em 2.00", "2.00", emis.arg("5"), emis.arg("1"), false},
      {"contingência FS escrita como normal", "2.00", emis.arg("2"), emis.arg("1"), false},
      // The 2.00 and 3.10 writers keep ICMSPart, the purchase and the contingency's reason.
      {"partilha escrita em ICMS10", "3.10", icms.arg(part), icms.arg("<ICMS10><CST>10</CST></ICMS10>"), false},
      {"compra perdida", "2.00", QStringLiteral("<compra><xPed>P1</xPed></compra>"), QString(), false},
      {"justificativa da contingência trocada", "3.10",
       QStringLiteral("<ide><xJust>FALHA DE COMUNICACAO COM A SEFAZ</xJust></ide>"),
       QStringLiteral("<ide><xJust>Contingencia em funcao de problemas tecnico de internet</xJust></ide>"), false},
      {"medicamento perdido", "2.00", med.arg("<med><nLote>L1</nLote></med>"), med.arg(""), false},
      {"xPed perdido", "2.00", med.arg("<xPed>P1</xPed>"), med.arg(""), false},
      {"fornecimento de cana perdido", "2.00",
       QStringLiteral("<cana><safra>2011/2012</safra><forDia dia=\"1\"><qtde>10.0000000000</qtde></forDia></cana>"),
       QString(), true},
      {"nota avulsa perdida", "3.10", QStringLiteral("<avulsa><CNPJ>11222333000181</CNPJ></avulsa>"), QString(), true},
      {"IE do destinatário em homologação", "2.00",
       QStringLiteral("<ide><tpAmb>2</tpAmb></ide><dest><IE>77889900</IE></dest>"),
       QStringLiteral("<ide><tpAmb>2</tpAmb></ide><dest><IE></IE></dest>"), true},
      // Every IPI read is written back, a taxed CST without amount and 05 outside an import too:
      // one lost is a loss; a CST 99 amount or total changed is no longer the writers' doing.
      {"IPI 49 sem valor perdido", "3.10", ipi.arg("5102", trib.arg("49", "0.00"), "5.00"),
       ipi.arg("5102", QString(), "5.00"), false},
      {"IPI 05 de venda perdido", "2.00", ipi.arg("5102", "<IPINT><CST>05</CST></IPINT>", "5.00"),
       ipi.arg("5102", QString(), "5.00"), false},
      {"IPI 05 de importação perdido", "2.00", ipi.arg("3102", "<IPINT><CST>05</CST></IPINT>", "5.00"),
       ipi.arg("3102", QString(), "5.00"), false},
      {"IPI 49 com valor perdido", "3.10", ipi.arg("5102", trib.arg("49", "1.00"), "5.00"),
       ipi.arg("5102", QString(), "5.00"), false},
      {"IPI 99 escrito 0.00", "2.00", ipi.arg("5102", trib.arg("99", "7.00"), "5.00"),
       ipi.arg("5102", trib.arg("99", "0.00"), "5.00"), false},
      {"IPI 50 do outro item escrito 0.00", "2.00", ipi.arg("5102", trib.arg("99", "7.00"), "5.00"),
       ipi.arg("5102", trib.arg("99", "7.00"), "0.00"), false},
      {"total do IPI 0.00 com item de CST 99", "3.10",
       ipi.arg("5102", trib.arg("99", "7.00"), "5.00") + "<total><ICMSTot><vIPI>5.00</vIPI></ICMSTot></total>",
       ipi.arg("5102", trib.arg("99", "7.00"), "5.00") + "<total><ICMSTot><vIPI>0.00</vIPI></ICMSTot></total>", false},
      {"total do IPI 0.00 sem item de CST 99", "3.10",
       ipi.arg("5102", trib.arg("50", "7.00"), "5.00") + "<total><ICMSTot><vIPI>12.00</vIPI></ICMSTot></total>",
       ipi.arg("5102", trib.arg("50", "7.00"), "5.00") + "<total><ICMSTot><vIPI>0.00</vIPI></ICMSTot></total>", false},
      {"situação do ISS retido escrita normal", "2.00", iss.arg("100.00", "R"), iss.arg("100.00", "N"), false},
      {"situação do ISS isento escrita normal", "2.00", iss.arg("100.00", "I"), iss.arg("100.00", "N"), true},
      {"situação do ISS sem valor alterada", "2.00", iss.arg("0.00", "R"), iss.arg("0.00", "N"), false},
      {"PIS ST por quantidade perdido", "3.10", pisst.arg(qtde, "0.30"), semPISST, false},
      {"PIS ST por alíquota perdido", "4.00", pisst.arg("<vBC>10.00</vBC><pPIS>1.00</pPIS>", "0.10"), semPISST, false},
      {"valor unitário em cinco decimais", "2.00", unit.arg("33.3333333333"), unit.arg("33.33333"), false},
      {"valor unitário trocado", "2.00", unit.arg("33.3333333333"), unit.arg("33.33334"), false},
      {"valor unitário em cinco decimais em 3.10", "3.10", unit.arg("33.3333333333"), unit.arg("33.33333"), false},
      {"processos perdidos em 3.10", "3.10",
       QStringLiteral("<infAdic><procRef><nProc>A</nProc><indProc>0</indProc></procRef></infAdic>"), QString(), false},
      {"reboque perdido em 2.00", "2.00",
       QStringLiteral("<transp><reboque><placa>GZX1021</placa></reboque></transp>"), QString(), false},
      {"lote de medicamento perdido em 4.00", "4.00",
       QStringLiteral("<det nItem=\"1\"><prod><rastro><nLote>L1</nLote></rastro></prod></det>"), QString(), false},
      {"IE do destinatário em produção", "2.00", QStringLiteral("<ide><tpAmb>1</tpAmb></ide><dest><IE>77889900</IE></dest>"),
       QStringLiteral("<ide><tpAmb>1</tpAmb></ide><dest><IE></IE></dest>"), false},
      // The fixed recipient of homologation excuses a changed name or number there only: a
      // production document's recipient that came back otherwise is a loss.
      {"nome do destinatário em produção", "4.00", QStringLiteral("<ide><tpAmb>1</tpAmb></ide><dest><xNome>MARIA</xNome></dest>"),
       QStringLiteral("<ide><tpAmb>1</tpAmb></ide><dest><xNome>JOSE</xNome></dest>"), false},
      {"CPF do destinatário em produção", "3.10", QStringLiteral("<ide><tpAmb>1</tpAmb></ide><dest><CPF>12345678909</CPF></dest>"),
       QStringLiteral("<ide><tpAmb>1</tpAmb></ide><dest><CNPJ>99999999000191</CNPJ></dest>"), false},
      {"nome do destinatário em homologação", "4.00", QStringLiteral("<ide><tpAmb>2</tpAmb></ide><dest><xNome>MARIA</xNome></dest>"),
       QStringLiteral("<ide><tpAmb>2</tpAmb></ide><dest><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome></dest>"), true},
      {"CNPJ do destinatário de empresa de teste", "2.00",
       QStringLiteral("<ide><tpAmb>1</tpAmb></ide><emit><CNPJ>30917465000100</CNPJ></emit><dest><CNPJ>11222333000181</CNPJ></dest>"),
       QStringLiteral("<ide><tpAmb>1</tpAmb></ide><emit><CNPJ>30917465000100</CNPJ></emit><dest><CNPJ>99999999000191</CNPJ></dest>"), true},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    const auto doc = [&c](const QString &corpo) {
      return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\">%2</infNFe></NFe>")
          .arg(QLatin1String(c.versao), corpo);
    };
    const comparaxml::Resultado r = comparaxml::Compara(doc(c.entrada), doc(c.saida), QLatin1String(c.versao));
    EXPECT_EQ(r.Intencionais.isEmpty(), !c.intencional);
    EXPECT_EQ(r.Outras.isEmpty(), c.intencional);
  }
}

// A lot (enviNFe) with two invoices is refused by validate, read and roundtrip alike: taking the
// first alone, they said "valid" and "nothing lost" while the second was never looked at. A lot
// of one invoice is that invoice.
TEST(FerramentasNFe, UmaNFePorTexto) {
  const QString proc = despejo::LeFixture(QStringLiteral("fixtures/nfe310/autopecas-interestadual.xml"));
  const qsizetype ini = proc.indexOf(QStringLiteral("<NFe>")), fim = proc.indexOf(QStringLiteral("</NFe>")) + 6;
  ASSERT_GT(ini, 0);
  const QString nfe = proc.mid(ini, fim - ini);
  const QString outra = QString(nfe).replace(QStringLiteral("<nNF>4521</nNF>"), QStringLiteral("<nNF>4522</nNF>"));
  const auto lote = [](const QString &notas) {
    return QStringLiteral("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><idLote>1</idLote>"
                          "<indSinc>0</indSinc>%1</enviNFe>")
        .arg(notas);
  };
  esquemas::EsquemaDoDocumento e;
  QString erro;
  EXPECT_FALSE(esquemas::Escolhe(lote(nfe + outra), e, erro));
  EXPECT_EQ(erro, QStringLiteral("o texto contém 2 NF-e; cada uma é tratada num arquivo próprio"));
  EXPECT_TRUE(e.Id.isEmpty());
  TNotaFiscalEletronica nota;
  EXPECT_FALSE(idaevolta::LeNFe(lote(nfe + outra), nota, erro));
  EXPECT_EQ(idaevolta::Executa(lote(nfe + outra), Cert().PFXModerno, Cert().Senha).Erro,
            QStringLiteral("o texto contém 2 NF-e; cada uma é tratada num arquivo próprio"));

  ASSERT_TRUE(esquemas::Escolhe(lote(nfe), e, erro)) << erro.toStdString();
  EXPECT_EQ(e.Arquivo, QStringLiteral("nfe_v3.10.xsd"));
  EXPECT_TRUE(idaevolta::LeNFe(lote(nfe), nota, erro)) << erro.toStdString();
}
