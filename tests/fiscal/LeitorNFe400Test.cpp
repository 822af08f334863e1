// The layout 4.00 reader: schema-valid documents of every kind read into the model (golden dumps),
// the code tables and conditions of each group, the program options in obsCont, and the failures
// that end a reading with "Erro ao montar Nota".
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <libxml/tree.h>
#include <thread>

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/serializer/LeituraNFe.h"
#include "platform/runtime/DateTime.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/PacoteEsquemas.h"
#include "tests/fiscal/LeitorAberto.h"

using namespace uNotaFiscalEletronicaObj;
using runtime::EncodeDate;
using runtime::EncodeDateTime;

using leitor::Nfe;
using Leitor = leitor::LeitorAberto;

namespace {

const QString kErro = QStringLiteral("Erro ao montar Nota");

QString Fixture(const QString &Nome) {
  const QString texto = despejo::LeFixture(QStringLiteral("fixtures/") + Nome);
  EXPECT_FALSE(texto.isEmpty()) << "fixture ausente: " << Nome.toStdString();
  return texto;
}

struct Documento {
  const char *arquivo;
  const char *esquema;  // the schema the document (or its nfeProc) answers to
};

const Documento kDocumentos[] = {
    {"venda-veiculo-proc.xml", "procNFe_v4.00.xsd"},
    {"devolucao-nfe.xml", "nfe_v4.00.xsd"},
    {"nfce-proc.xml", "procNFe_v4.00.xsd"},
    {"nfce-contingencia.xml", "nfe_v4.00.xsd"},
    {"devolucao-b2b.xml", "procNFe_v4.00.xsd"},
    {"devolucao-xmlns-antes.xml", "procNFe_v4.00.xsd"},
    {"itens-icms.xml", "nfe_v4.00.xsd"},
    {"itens-icms-partilha.xml", "nfe_v4.00.xsd"},
    {"itens-icms-sn.xml", "nfe_v4.00.xsd"},
    {"itens-tributos.xml", "nfe_v4.00.xsd"},
};

}  // namespace

TEST(LeitorNFe400, DocumentosDeTesteValidamNoEsquema) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("procNFe_v4.00.xsd"));
  for (const Documento &d : kDocumentos) {
    SCOPED_TRACE(d.arquivo);
    QString texto = Fixture(QString::fromLatin1(d.arquivo));
    // The B2B wrapper has no schema in the package: its nfeProc is what must be valid.
    if (const qsizetype i = texto.indexOf(QStringLiteral("<nfeProc ")); i > 0)
      texto = texto.mid(i, texto.indexOf(QStringLiteral("</nfeProc>")) + 10 - i);
    const QStringList falhas =
        esquemas::Valida(fiscal::xml::LoadXMLText(texto), pasta + u'/' + QLatin1String(d.esquema));
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
  }
}

TEST(LeitorNFe400, DocumentosLidosPorInteiro) {
  // Every field of the model after reading, against the golden dumps beside the documents:
  // a processed vehicle sale, a bare return invoice, NFC-e authorised and in contingency, the same
  // return inside a B2B wrapper and with xmlns before versao (both with their protocol), one item
  // per ICMS group (normal regime, its sharing groups, simple national), and items of import,
  // fuel, service, returned tax and the tax reform.
  for (const Documento &d : kDocumentos) {
    SCOPED_TRACE(d.arquivo);
    TNotaFiscalEletronica nota;
    Leitor leitor;
    ASSERT_EQ(leitor.Le(Fixture(QString::fromLatin1(d.arquivo)), nota), QString());
    QString golden = QString::fromLatin1(d.arquivo);
    golden.replace(QStringLiteral(".xml"), QStringLiteral(".txt"));
    const QString diferencas =
        despejo::ConfereGolden(despejo::DespejaNota(nota), QStringLiteral("fixtures/") + golden);
    EXPECT_TRUE(diferencas.isEmpty()) << diferencas.toStdString();
  }
}

TEST(LeitorNFe400, EnvelopesDoMesmoDocumento) {
  // The wrapped and reordered forms read exactly as the bare NFe plus its protocol.
  TNotaFiscalEletronica nua, b2b, invertida;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Fixture("devolucao-nfe.xml"), nua), QString());
  ASSERT_EQ(leitor.Le(Fixture("devolucao-b2b.xml"), b2b), QString());
  ASSERT_EQ(leitor.Le(Fixture("devolucao-xmlns-antes.xml"), invertida), QString());
  EXPECT_EQ(b2b.Protocolo.nProt, u"131250000004242");
  EXPECT_EQ(b2b.Protocolo.DtHrAutorizacao, EncodeDateTime(2025, 4, 1, 8, 16, 0));
  EXPECT_EQ(nua.Protocolo.DtHrAutorizacao, 0);  // no protocol: no date, not "now"
  EXPECT_EQ(despejo::DespejaNota(b2b), despejo::DespejaNota(invertida));
  b2b.Protocolo = TProtocolo();
  EXPECT_EQ(despejo::DespejaNota(b2b), despejo::DespejaNota(nua));
}

TEST(LeitorNFe400, CodigosDaIdentificacao) {
  struct Caso {
    const char *ide;  // the elements of ide
    std::function<void(TNotaFiscalEletronica &)> antes;
    std::function<int(const TNotaFiscalEletronica &)> campo;
    int esperado;
  };
  const auto nada = [](TNotaFiscalEletronica &) {};
  const auto reforma = [](TNotaFiscalEletronica &n) { n.GeraTagsReforma = true; };
  const auto intermed7 = [](TNotaFiscalEletronica &n) { n.Identificacao.indIntermed = 7; };
  const auto gov = [](TNotaFiscalEletronica &n) { n.Identificacao.gCompraGov.tpEnteGov = 3; };
  const auto contingencia = [](TNotaFiscalEletronica &n) {
    n.Identificacao.tpEmis = feContingenciaSCAN;
  };
  const auto tpNF = [](const TNotaFiscalEletronica &n) { return int(n.Identificacao.tpNF); };
  const auto tpImp = [](const TNotaFiscalEletronica &n) { return int(n.Identificacao.tpImp); };
  const auto tpEmis = [](const TNotaFiscalEletronica &n) { return int(n.Identificacao.tpEmis); };
  const auto tpAmb = [](const TNotaFiscalEletronica &n) { return int(n.Identificacao.tpAmb); };
  const auto finNFe = [](const TNotaFiscalEletronica &n) { return int(n.Identificacao.finNFe); };
  const auto procEmi = [](const TNotaFiscalEletronica &n) { return int(n.Identificacao.procEmi); };
  const auto indIntermed = [](const TNotaFiscalEletronica &n) { return n.Identificacao.indIntermed; };
  const auto tpEnteGov = [](const TNotaFiscalEletronica &n) {
    return n.Identificacao.gCompraGov.tpEnteGov;
  };
  const Caso casos[] = {
      {"<tpNF>1</tpNF>", nada, tpNF, tnSaida},
      {"<tpNF>0</tpNF>", nada, tpNF, tnEntrada},
      {"<tpNF>01</tpNF>", nada, tpNF, tnEntrada},
      {"<tpImp>1</tpImp>", nada, tpImp, tiRetrato},
      {"<tpImp>4</tpImp>", nada, tpImp, tiPaisagem},
      {"<tpEmis>1</tpEmis>", contingencia, tpEmis, feNormal},
      {"<tpEmis>2</tpEmis>", nada, tpEmis, feContingenciaOFF},
      {"<tpEmis>3</tpEmis>", nada, tpEmis, feContingenciaSCAN},
      {"<tpEmis>4</tpEmis>", nada, tpEmis, feDPEC},
      {"<tpEmis>6</tpEmis>", nada, tpEmis, feSVCAN},
      {"<tpEmis>7</tpEmis>", nada, tpEmis, feSVCRS},
      {"<tpEmis>9</tpEmis>", nada, tpEmis, feContingenciaNFCE},
      // The security form has its own code in the model (left as it was, it came back as another).
      {"<tpEmis>5</tpEmis>", contingencia, tpEmis, feFSDA},
      {"", contingencia, tpEmis, feContingenciaSCAN},
      {"<tpAmb>1</tpAmb>", nada, tpAmb, taProducao},
      {"<tpAmb>2</tpAmb>", nada, tpAmb, taHomologacao},
      {"<finNFe>1</finNFe>", nada, finNFe, fnNormal},
      {"<finNFe>2</finNFe>", nada, finNFe, fnComplementar},
      {"<finNFe>3</finNFe>", nada, finNFe, fnAjuste},
      {"<finNFe>4</finNFe>", nada, finNFe, fnDevolucaoRetorno},
      // A credit or debit note is one whatever the switch of the reform.
      {"<finNFe>5</finNFe>", nada, finNFe, fnCredito},
      {"<finNFe>6</finNFe>", nada, finNFe, fnDebito},
      {"<finNFe>7</finNFe>", reforma, finNFe, fnAjuste},
      {"<finNFe>5</finNFe>", reforma, finNFe, fnCredito},
      {"<finNFe>6</finNFe>", reforma, finNFe, fnDebito},
      {"<finNFe>4</finNFe>", reforma, finNFe, fnDevolucaoRetorno},
      {"<procEmi>0</procEmi>", nada, procEmi, peAplicativoContribuinte},
      {"<procEmi>1</procEmi>", nada, procEmi, peAvusaFisco},
      {"<procEmi>2</procEmi>", nada, procEmi, peAvulsaSiteFisco},
      {"<procEmi>3</procEmi>", nada, procEmi, peAvulsaAplicativoFisco},
      {"<procEmi></procEmi>", nada, procEmi, peAvulsaAplicativoFisco},
      // The intermediary counts only for sales not made in person; -1 is never stored.
      {"<indPres>1</indPres><indIntermed>1</indIntermed>", intermed7, indIntermed, 7},
      {"<indPres>9</indPres><indIntermed>1</indIntermed>", intermed7, indIntermed, 1},
      {"<indPres>2</indPres>", intermed7, indIntermed, 0},
      {"<indPres>3</indPres><indIntermed>0</indIntermed>", intermed7, indIntermed, 0},
      {"<indPres>4</indPres><indIntermed>-1</indIntermed>", intermed7, indIntermed, 7},
      {"<indIntermed>1</indIntermed>", intermed7, indIntermed, 7},
      // gCompraGov only with a tpEnteGov.
      {"", gov, tpEnteGov, 3},
      {"<gCompraGov><tpEnteGov></tpEnteGov><tpOperGov>1</tpOperGov></gCompraGov>", gov, tpEnteGov, 3},
      {"<gCompraGov><tpEnteGov>4</tpEnteGov></gCompraGov>", gov, tpEnteGov, 4},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.ide);
    TNotaFiscalEletronica nota;
    c.antes(nota);
    Leitor leitor;
    ASSERT_EQ(leitor.Le(Nfe(QStringLiteral("<ide>%1</ide>").arg(QLatin1String(c.ide))), nota),
              QString());
    EXPECT_EQ(c.campo(nota), c.esperado);
  }
}

TEST(LeitorNFe400, ReferenciaSoComChave) {
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<ide><NFref><refNFe>35250212345678000195550010000009991123456789"
                          "</refNFe></NFref><NFref><refNFP><CNPJ>12345678000195</CNPJ>"
                          "<CPF>12345678909</CPF></refNFP></NFref></ide>"),
                      nota),
            QString());
  ASSERT_EQ(nota.Identificacao.NFref.size(), 2u);
  const TNFref &so = *nota.Identificacao.NFref[0];
  EXPECT_EQ(so.refNFe, u"35250212345678000195550010000009991123456789");
  EXPECT_EQ(so.refCTe, u"");
  EXPECT_EQ(so.RefNF.cUF, 0);
  EXPECT_EQ(so.RefNFP.CNPJCPF, u"");
  EXPECT_TRUE(so.RefNFP.IE.isNull() && so.RefNFeSig.isNull());  // never assigned
  EXPECT_EQ(nota.Identificacao.NFref[1]->RefNFP.CNPJCPF, u"12345678000195");  // CNPJ before CPF
}

TEST(LeitorNFe400, DestinatarioPorModelo) {
  const QString endereco = QStringLiteral(
      "<enderDest><xLgr>Rua A</xLgr><nro>1</nro><cMun>3550308</cMun><CEP>01002000</CEP>"
      "</enderDest><IE>12 345</IE><ISUF>123456789</ISUF><email>a@b.com</email>");
  struct Caso {
    const char *modelo;
    const char *documento;
    bool comRua;
    TTipoPessoa tipo;
    const char *cnpjcpf;
    bool leEndereco;
    const char *estrangeiro = "";
  };
  const Caso casos[] = {
      {"55", "<CNPJ>12345678000195</CNPJ>", true, tpPessoaJuridica, "12345678000195", true},
      {"55", "<CPF>123456789</CPF>", true, tpPessoaFisica, "00123456789", true},
      {"55", "", true, tpPessoaFisica, "00000000000", true},
      {"65", "<CPF>12345678909</CPF>", true, tpPessoaFisica, "12345678909", true},
      {"59", "<CPF>12345678909</CPF>", true, tpPessoaFisica, "12345678909", true},
      {"65", "<CPF>12345678909</CPF>", false, tpPessoaFisica, "12345678909", false},
      {"57", "<CNPJ>12345678000195</CNPJ>", true, tpPessoaJuridica, "12345678000195", false},
      {"", "<CNPJ>191</CNPJ>", true, tpPessoaJuridica, "00000000000191", false},
      // A foreign buyer keeps its identification, whatever it is.
      {"55", "<idEstrangeiro>EXTERIOR</idEstrangeiro>", true, tpPessoaFisica, "00000000000", true, "EXTERIOR"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.documento + (c.comRua ? " com rua" : ""));
    TNotaFiscalEletronica nota;
    Leitor leitor;
    QString dest = QLatin1String(c.documento) + QStringLiteral("<xNome>Ana &amp; Rui</xNome>") +
                   (c.comRua ? endereco : QStringLiteral("<IE>999</IE><email>a@b.com</email>"));
    ASSERT_EQ(leitor.Le(Nfe(QStringLiteral("<ide><mod>%1</mod></ide><dest>%2</dest>")
                                .arg(QLatin1String(c.modelo), dest)),
                        nota),
              QString());
    const TDestinatario &d = nota.Destinatario;
    EXPECT_EQ(d.TipoPessoa, c.tipo);
    EXPECT_EQ(d.CNPJCPF(), QLatin1String(c.cnpjcpf));
    EXPECT_EQ(d.xNome(), u"Ana & Rui");
    EXPECT_EQ(d.enderDest.xLgr(), c.leEndereco ? u"Rua A" : u"");
    EXPECT_EQ(d.enderDest.CEP, c.leEndereco ? 1002000 : 0);
    EXPECT_EQ(d.IE(), c.leEndereco ? u"12345" : u"");
    EXPECT_EQ(d.ISUF, c.leEndereco ? u"123456789" : u"");
    // The e-mail of any invoice model, with or without a street: the writers write it so.
    const QLatin1String modelo(c.modelo);
    EXPECT_EQ(d.Email(), modelo == u"55" || modelo == u"65" || modelo == u"59" ? u"a@b.com" : u"");
    EXPECT_EQ(d.idEstrangeiro, QLatin1String(c.estrangeiro));
  }
}

// What the writer writes back from the model is read, whatever the model: the recipient's
// indicator and municipal registration, the type of a debit or credit note and the advance
// payment's invoices (the first, then the others in order).
TEST(LeitorNFe400, LidoComoOEscritorDevolve) {
  struct Caso {
    const char *ide, *dest;
    const char *indIEDest, *IM, *tpNFDebito, *tpNFCredito, *antecipado;
    QStringList demais;
  };
  const Caso casos[] = {
      {"<mod>55</mod><finNFe>6</finNFe><tpNFDebito>01</tpNFDebito><gPagAntecipado>"
       "<refNFe>35250212345678000195550010000009971123456787</refNFe>"
       "<refNFe>35250212345678000195550010000009981123456788</refNFe>"
       "<refNFe>35250212345678000195550010000009991123456789</refNFe></gPagAntecipado>",
       "<CNPJ>98765432000198</CNPJ><xNome>Oficina</xNome><indIEDest>2</indIEDest><IM>7788990</IM>",
       "2", "7788990", "01", "", "35250212345678000195550010000009971123456787",
       {"35250212345678000195550010000009981123456788", "35250212345678000195550010000009991123456789"}},
      {"<mod>55</mod><finNFe>5</finNFe><tpNFCredito>02</tpNFCredito>",
       "<CNPJ>98765432000198</CNPJ><xNome>Oficina</xNome><indIEDest>1</indIEDest><IE>123456789012</IE>",
       "1", "", "", "02", ""},
      // A consumer without a street: no address, IE or e-mail, but the indicator and the IM.
      {"<mod>65</mod>", "<CPF>12345678909</CPF><indIEDest>9</indIEDest><IM>55</IM>", "9", "55", "", "", ""},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.ide);
    TNotaFiscalEletronica nota;
    nota.GeraTagsReforma = true;
    Leitor leitor;
    ASSERT_EQ(leitor.Le(Nfe(QStringLiteral("<ide>%1</ide><dest>%2</dest>")
                                .arg(QLatin1String(c.ide), QLatin1String(c.dest))),
                        nota),
              QString());
    EXPECT_EQ(nota.Destinatario.indIEDest, QLatin1String(c.indIEDest));
    EXPECT_EQ(nota.Destinatario.IM, QLatin1String(c.IM));
    EXPECT_EQ(nota.Identificacao.tpNFDebito, QLatin1String(c.tpNFDebito));
    EXPECT_EQ(nota.Identificacao.tpNFCredito, QLatin1String(c.tpNFCredito));
    EXPECT_EQ(nota.Identificacao.gPagAntecipado.refNFe, QLatin1String(c.antecipado));
    EXPECT_EQ(nota.Identificacao.gPagAntecipado.Demais, c.demais);
  }
}

TEST(LeitorNFe400, TransporteECobranca) {
  struct Caso {
    const char *modFrete;
    TModalidadeFrete esperado;
  };
  for (const Caso &c : {Caso{"0", pcEmitente}, Caso{"1", pcDestinatario}, Caso{"2", pcTerceito},
                        Caso{"3", pcProprioRemetente}, Caso{"4", pcProprioDestinataio},
                        Caso{"9", pcSemFrete}, Caso{"", pcSemFrete}, Caso{" 1", pcSemFrete}}) {
    TNotaFiscalEletronica nota;
    Leitor leitor;
    ASSERT_EQ(leitor.Le(Nfe(QStringLiteral("<transp><modFrete>%1</modFrete></transp>")
                                .arg(QLatin1String(c.modFrete))),
                        nota),
              QString());
    EXPECT_EQ(nota.Frete.modFrete, c.esperado) << c.modFrete;
  }

  // A carrier's CPF is a CPF; a CNPJ of blanks counts as absent. Only the first volume is read.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<transp><modFrete>0</modFrete><transporta><CNPJ> </CNPJ>"
                          "<CPF>123456789</CPF></transporta><vol><qVol>3</qVol><pesoL>1,5</pesoL>"
                          "</vol><vol><qVol>4</qVol></vol></transp><cobr><dup><nDup>1</nDup>"
                          "<dVenc>2024-05-10</dVenc><vDup>10.5</vDup></dup><dup><nDup> </nDup>"
                          "<vDup>3</vDup></dup><dup><nDup>3</nDup><dVenc>10/05/2024</dVenc>"
                          "</dup></cobr>"),
                      nota),
            QString());
  EXPECT_EQ(nota.Frete.TipoPessoa, tpPessoaFisica);
  EXPECT_EQ(nota.Frete.CNPFCPF(), u"00123456789");
  EXPECT_EQ(nota.Frete.qVol, 3);
  EXPECT_EQ(nota.Frete.pesoL, 0);  // a comma is no decimal separator here
  // An instalment without a number (the schema lets it) is still owed.
  ASSERT_EQ(nota.Titulos.size(), 3u);
  EXPECT_EQ(nota.Titulos[0]->dVenc, EncodeDate(2024, 5, 10));
  EXPECT_EQ(nota.Titulos[0]->vDup, 10.5);
  EXPECT_EQ(nota.Titulos[1]->nDup, u" ");
  EXPECT_EQ(nota.Titulos[1]->vDup, 3);
  EXPECT_EQ(nota.Titulos[2]->nDup, u"3");
  EXPECT_EQ(nota.Titulos[2]->dVenc, 0);

  // Without a carrier document the person type stays as it was.
  TNotaFiscalEletronica semDocumento;
  semDocumento.Frete.TipoPessoa = tpOutros;
  ASSERT_EQ(leitor.Le(Nfe("<transp><transporta><xNome>X</xNome></transporta></transp>"),
                      semDocumento),
            QString());
  EXPECT_EQ(semDocumento.Frete.TipoPessoa, tpOutros);
  EXPECT_EQ(semDocumento.Frete.CNPFCPF(), u"");
}

// Every payment in order with every element the layout has, and the change: the writer writes a
// payment group read back as it came. A document without pag (the schema refuses it, an
// invoice may still lack it) leaves the writer's own rule in force.
TEST(LeitorNFe400, PagamentosComoVieram) {
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<pag><detPag><indPag>1</indPag><tPag>03</tPag><vPag>15.30</vPag><dPag>2025-03-12</dPag>"
                          "<CNPJPag>11222333000181</CNPJPag><UFPag>SP</UFPag><card><tpIntegra>2</tpIntegra>"
                          "<CNPJ>01425787000104</CNPJ><tBand>02</tBand><cAut>AUT-15</cAut>"
                          "<CNPJReceb>17155730000164</CNPJReceb><idTermPag>TERM-0042</idTermPag></card></detPag>"
                          "<detPag><tPag>99</tPag><xPag>PERMUTA</xPag><vPag>15.3</vPag></detPag>"
                          "<detPag><indPag>0</indPag><tPag>01</tPag><vPag>65.30</vPag></detPag>"
                          "<vTroco>50.00</vTroco></pag>"),
                      nota),
            QString());
  EXPECT_TRUE(nota.PagComoLido);
  EXPECT_DOUBLE_EQ(nota.vTroco, 50);
  ASSERT_EQ(nota.Pag.size(), 3u);
  const TTPag &cartao = *nota.Pag[0];
  EXPECT_EQ(cartao.indPag, u"1");
  EXPECT_EQ(cartao.tPag, 3);
  EXPECT_DOUBLE_EQ(cartao.vPag, 15.3);
  EXPECT_EQ(cartao.dPag, EncodeDate(2025, 3, 12));
  EXPECT_EQ(cartao.CNPJPag, u"11222333000181");
  EXPECT_EQ(cartao.UFPag, u"SP");
  EXPECT_EQ(cartao.card.tpIntegra, 2);
  EXPECT_EQ(cartao.card.CNPJ, u"01425787000104");
  EXPECT_EQ(cartao.card.tBand, 2);
  EXPECT_EQ(cartao.card.cAut, u"AUT-15");
  EXPECT_EQ(cartao.card.CNPJReceb, u"17155730000164");
  EXPECT_EQ(cartao.card.idTermPag, u"TERM-0042");
  const TTPag &outro = *nota.Pag[1];
  EXPECT_EQ(outro.indPag, u"");
  EXPECT_EQ(outro.tPag, 99);
  EXPECT_EQ(outro.xPag, u"PERMUTA");
  EXPECT_DOUBLE_EQ(outro.vPag, 15.3);
  EXPECT_EQ(outro.dPag, 0);
  EXPECT_EQ(outro.card.tpIntegra, 0);
  EXPECT_EQ(outro.card.CNPJ, u"");
  EXPECT_EQ(nota.Pag[2]->indPag, u"0");
  EXPECT_EQ(nota.Pag[2]->tPag, 1);
  EXPECT_DOUBLE_EQ(nota.Pag[2]->vPag, 65.3);

  TNotaFiscalEletronica semPag;
  semPag.vTroco = 1;
  ASSERT_EQ(leitor.Le(Nfe("<ide><mod>55</mod></ide>"), semPag), QString());
  EXPECT_FALSE(semPag.PagComoLido);
  EXPECT_TRUE(semPag.Pag.empty());
  EXPECT_DOUBLE_EQ(semPag.vTroco, 1);
}

TEST(LeitorNFe400, TotaisDaPartilhaEDoFundoRetido) {
  // Written by the writer from the model, so read back: the destination state's shares of an
  // interstate sale to a consumer and the fund retained earlier.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
                          "<vFCPUFDest>1.10</vFCPUFDest><vICMSUFDest>5.20</vICMSUFDest>"
                          "<vICMSUFRemet>0.30</vICMSUFRemet><vFCP>0.00</vFCP><vBCST>0.00</vBCST>"
                          "<vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.40</vFCPSTRet>"
                          "<vNF>10.00</vNF></ICMSTot></total>"),
                      nota),
            QString());
  EXPECT_EQ(nota.TotalICMS.vFCPUFDest, 1.1);
  EXPECT_EQ(nota.TotalICMS.vICMSUFDest, 5.2);
  EXPECT_EQ(nota.TotalICMS.vICMSUFRemet, 0.3);
  EXPECT_EQ(nota.TotalICMS.vFCPSTRet, 0.4);
  EXPECT_EQ(nota.TotalICMS.vNF, 10);
}

TEST(LeitorNFe400, TotaisDoICMSMonofasico) {
  // Each pair its own figures, so that neighbours read into each other's place show.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<total><ICMSTot><vFCPSTRet>0.00</vFCPSTRet><qBCMono>1000.50</qBCMono>"
                          "<vICMSMono>1064.03</vICMSMono><qBCMonoReten>15.30</qBCMonoReten>"
                          "<vICMSMonoReten>19.23</vICMSMonoReten><qBCMonoRet>33.33</qBCMonoRet>"
                          "<vICMSMonoRet>41.90</vICMSMonoRet><vProd>45.90</vProd></ICMSTot></total>"),
                      nota),
            QString());
  EXPECT_EQ(nota.TotalICMS.qBCMono, 1000.5);
  EXPECT_EQ(nota.TotalICMS.vICMSMono, 1064.03);
  EXPECT_EQ(nota.TotalICMS.qBCMonoReten, 15.3);
  EXPECT_EQ(nota.TotalICMS.vICMSMonoReten, 19.23);
  EXPECT_EQ(nota.TotalICMS.qBCMonoRet, 33.33);
  EXPECT_EQ(nota.TotalICMS.vICMSMonoRet, 41.9);
  EXPECT_EQ(nota.TotalICMS.vProd, 45.9);
}

TEST(LeitorNFe400, CadaTotalNoSeuCampo) {
  // Every total a value of its own, so that two neighbouring elements read into each other's
  // property show: the documents of the golden dumps leave most of these at 0.00.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<total><ICMSTot><vBC>1</vBC><vICMS>2</vICMS><vICMSDeson>3</vICMSDeson><vFCP>4</vFCP>"
                          "<vBCST>5</vBCST><vST>6</vST><vFCPST>7</vFCPST><vFCPSTRet>8</vFCPSTRet><vProd>9</vProd>"
                          "<vFrete>10</vFrete><vSeg>11</vSeg><vDesc>12</vDesc><vII>13</vII><vIPI>14</vIPI>"
                          "<vIPIDevol>15</vIPIDevol><vPIS>16</vPIS><vCOFINS>17</vCOFINS><vOutro>18</vOutro>"
                          "<vNF>19</vNF></ICMSTot><ISSQNtot><vServ>21</vServ><vBC>22</vBC><vISS>23</vISS>"
                          "<vPIS>24</vPIS><vCOFINS>25</vCOFINS><vISSRet>26</vISSRet></ISSQNtot><retTrib>"
                          "<vRetPIS>31</vRetPIS><vRetCOFINS>32</vRetCOFINS><vRetCSLL>33</vRetCSLL>"
                          "<vBCIRRF>34</vBCIRRF><vIRRF>35</vIRRF><vBCRetPrev>36</vBCRetPrev><vRetPrev>37</vRetPrev>"
                          "</retTrib><ISTot><vIS>41</vIS></ISTot><IBSCBSTot><vBCIBSCBS>51</vBCIBSCBS><gIBS>"
                          "<gIBSUF><vDif>52</vDif><vDevTrib>53</vDevTrib><vIBSUF>54</vIBSUF></gIBSUF><gIBSMun>"
                          "<vDif>55</vDif><vDevTrib>56</vDevTrib><vIBSMun>57</vIBSMun></gIBSMun><vIBS>58</vIBS>"
                          "</gIBS><gCBS><vDif>59</vDif><vDevTrib>60</vDevTrib><vCBS>61</vCBS></gCBS></IBSCBSTot>"
                          "<vNFTot>62</vNFTot></total><transp><retTransp><vServ>71</vServ><vBCRet>72</vBCRet>"
                          "<pICMSRet>73</pICMSRet><vICMSRet>74</vICMSRet></retTransp><vol><qVol>81</qVol>"
                          "<pesoL>82</pesoL><pesoB>83</pesoB></vol></transp>"),
                      nota),
            QString());
  const TTotalICMS &i = nota.TotalICMS;
  const TTotalISSQN &s = nota.TotalISSQN;
  const TTotalRetencaoTributos &r = nota.TotalRetencaoTributos;
  const TTotalIBSCBSTot &b = nota.TotalIBSCBSTot;
  const TFrete &f = nota.Frete;
  const std::vector<std::pair<double, double>> lidos = {
      {i.vBC, 1},         {i.vICMS, 2},          {i.vICMSDeson, 3},      {i.vFCP, 4},           {i.vBCST, 5},
      {i.vST, 6},         {i.vFCPST, 7},         {i.vFCPSTRet, 8},       {i.vProd, 9},          {i.vFrete, 10},
      {i.vSeg, 11},       {i.vDesc, 12},         {i.vII, 13},            {i.vIPI, 14},          {i.vIPIDevol, 15},
      {i.vPIS, 16},       {i.vCOFINS, 17},       {i.vOutro, 18},         {i.vNF, 19},           {s.vServ, 21},
      {s.vBC, 22},        {s.vISS, 23},          {s.vPIS, 24},           {s.vCOFINS, 25},       {s.vISSRet, 26},
      {r.vRetPIS, 31},    {r.vRetCOFINS, 32},    {r.vRetCSLL, 33},       {r.vBCIRRF, 34},       {r.vIRRF, 35},
      {r.vBCRetPrev, 36}, {r.vRetPrev, 37},      {nota.TotalISeletivo.vIS, 41},                 {b.vBCIBSCBS, 51},
      {b.vDif_IBSUF, 52}, {b.vDevTrib_IBSUF, 53}, {b.vIBSUF, 54},         {b.vDif_IBSMun, 55},   {b.vDevTrib_IBSMun, 56},
      {b.vIBSMun, 57},    {b.vIBS, 58},          {b.vDif_CBS, 59},       {b.vDevTrib_CBS, 60},  {b.vCBS, 61},
      {b.vNFTot, 62},     {f.vServ, 71},         {f.vBCRet, 72},         {f.pICMSRet, 73},      {f.vICMSRet, 74},
      {double(f.qVol), 81}, {f.pesoL, 82},       {f.pesoB, 83}};
  for (size_t n = 0; n < lidos.size(); ++n) EXPECT_EQ(lidos[n].first, lidos[n].second) << "valor " << lidos[n].second;
}

TEST(LeitorNFe400, Intermediador) {
  // A sale through a marketplace: the writer writes infIntermed from the model when indIntermed
  // is 1, so the group is read back.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<ide><indPres>2</indPres><indIntermed>1</indIntermed></ide>"
                          "<infIntermed><CNPJ>11222333000181</CNPJ><idCadIntTran>LOJA-7</idCadIntTran>"
                          "</infIntermed>"),
                      nota),
            QString());
  EXPECT_EQ(nota.Identificacao.indIntermed, 1);
  ASSERT_EQ(nota.InfIntermed.size(), 1u);
  EXPECT_EQ(nota.InfIntermed[0]->CNPJ, u"11222333000181");
  EXPECT_EQ(nota.InfIntermed[0]->idCadIntTran, u"LOJA-7");

  TNotaFiscalEletronica semGrupo;
  ASSERT_EQ(leitor.Le(Nfe("<ide><indPres>1</indPres></ide>"), semGrupo), QString());
  EXPECT_TRUE(semGrupo.InfIntermed.empty());
}

TEST(LeitorNFe400, ExportacaoEResponsavelTecnico) {
  // Both are written by the writer from the model, so they are read back: an export invoice kept
  // its place of departure and a document its technician.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>Porto de Santos</xLocExporta>"
                          "</exporta><infRespTec><CNPJ>11222333000181</CNPJ><xContato>Suporte</xContato>"
                          "<email>s@example.com</email><fone>1144445555</fone><idCSRT>01</idCSRT>"
                          "<hashCSRT>aGFzaA==</hashCSRT></infRespTec>"),
                      nota),
            QString());
  EXPECT_EQ(nota.Exporta.UFEmbarq, u"SP");
  EXPECT_EQ(nota.Exporta.xLocEmbarq, u"Porto de Santos");
  EXPECT_EQ(nota.RespTecnico.CNPJ, u"11222333000181");
  EXPECT_EQ(nota.RespTecnico.XContato, u"Suporte");
  EXPECT_EQ(nota.RespTecnico.Email, u"s@example.com");
  EXPECT_EQ(nota.RespTecnico.Fone, u"1144445555");
  EXPECT_EQ(nota.RespTecnico.IdCSRT, u"01");
  EXPECT_EQ(nota.RespTecnico.CSRT, u"aGFzaA==");

  // The fiscal observations likewise, in order.
  TNotaFiscalEletronica obs;
  ASSERT_EQ(leitor.Le(Nfe("<infAdic><obsFisco xCampo=\"Beneficio\"><xTexto>SP810001</xTexto></obsFisco>"
                          "<obsFisco xCampo=\"Regime\"><xTexto>Especial 12</xTexto></obsFisco></infAdic>"),
                      obs),
            QString());
  ASSERT_EQ(obs.ObsFisco.size(), 2u);
  EXPECT_EQ(obs.ObsFisco[0]->xCampo, u"Beneficio");
  EXPECT_EQ(obs.ObsFisco[0]->xTexto, u"SP810001");
  EXPECT_EQ(obs.ObsFisco[1]->xCampo, u"Regime");
  EXPECT_EQ(obs.RegDpec, u"");  // two obsFisco and no obsCont: no DPEC registration
}

// The persons authorised to obtain the XML, every one in order with its CNPJ or CPF, which the
// writer writes back: unread, a document read and written again lost them.
TEST(LeitorNFe400, AutorizadosAObterOXml) {
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<autXML><CNPJ>98765432000198</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>"
                          "<autXML><CNPJ>11222333000181</CNPJ></autXML>"),
                      nota),
            QString());
  ASSERT_EQ(nota.AutXML.size(), 3u);
  EXPECT_EQ(nota.AutXML[0]->CNPJCPF(), u"98765432000198");
  EXPECT_EQ(nota.AutXML[1]->CNPJCPF(), u"12345678909");
  EXPECT_EQ(nota.AutXML[2]->CNPJCPF(), u"11222333000181");
}

TEST(LeitorNFe400, OpcoesDoPrograma) {
  const auto obs = [](const char *campo, const char *texto) {
    return QStringLiteral("<obsCont xCampo=\"%1\"><xTexto>%2</xTexto></obsCont>")
        .arg(QLatin1String(campo), QLatin1String(texto));
  };
  const QString fisco = QStringLiteral(
      "<obsFisco xCampo=\"A\"><xTexto>1</xTexto></obsFisco>"
      "<obsFisco xCampo=\"B\"><xTexto>2</xTexto></obsFisco>");
  struct Caso {
    const char *nome;
    QString infAdic;
    QString obsCont;  // the model's entries, "campo=texto" joined by "|"
    bool perDesc, valDesc, totDesc;
    const char *impCRT;
    const char *regDpec;
    const char *outros;  // the entries kept as another program's, likewise
    QString ide = QString();
  };
  const QString dpec = QStringLiteral("<ide><tpEmis>4</tpEmis></ide>");
  const Caso casos[] = {
      {"pagamentos e opcoes",
       obs("PAG1", "a") + obs("PAG2", "b") + obs("OBSZYN", "PDESC=S;VDESC=N;IMPCRT=S"),
       "PAG1=a|PAG2=b|PDESC=S|VDESC=N|IMPCRT=S", true, false, false, "S", "", ""},
      // The writer puts REGDPEC after OBSZYN: the options stay those of OBSZYN.
      {"opcoes e DPEC", obs("OBSZYN", "PDESC=S;TDESC=S") + obs("REGDPEC", "135250000000099") + fisco,
       "PDESC=S|TDESC=S", true, false, true, "N", "135250000000099", ""},
      {"sem OBSZYN", obs("Vendedor", "Joao"), "", false, false, true, "N", "", "Vendedor=Joao"},
      {"sem obsCont", QString(), "", false, false, false, "N", "", ""},
      // Older documents: the last entry of no known name holds the options; the second is the
      // registration of a DPEC contingency only right after this system's options (OBSZYN),
      // where the writer puts it. The others are another program's.
      {"documento antigo", obs("X", "PDESC=S") + obs("Y", "VDESC=S=N;SEMIPI") + fisco,
       "VDESC=S|SEMIPI=", false, true, true, "N", "", "X=PDESC=S", dpec},
      {"registro DPEC pelo lugar", obs("OBSZYN", "PDESC=S") + obs("PROTOCOLO", "135250000000099") + fisco,
       "PDESC=S", true, false, false, "N", "135250000000099", "", dpec},
      {"pagamento antes das opcoes em DPEC", obs("PAG1", "a") + obs("OBSZYN", "PDESC=S") + obs("KM", "1200") + fisco,
       "PAG1=a|PDESC=S", true, false, false, "N", "", "KM=1200", dpec},
      // Outside a DPEC contingency the second entry is no registration; the one whose text gives
      // the options is this system's.
      {"documento antigo sem DPEC", obs("X", "PDESC=S") + obs("Y", "VDESC=S=N;SEMIPI") + fisco,
       "VDESC=S|SEMIPI=", false, true, true, "N", "", "X=PDESC=S"},
      {"outros programas sem DPEC", obs("Vendedor", "Joao") + obs("Placa", "ABC1234") + obs("KM", "1200") + fisco,
       "", false, false, true, "N", "", "Vendedor=Joao|Placa=ABC1234|KM=1200"},
      // Only PAG and PAG1 to PAG9 are the program's payment texts: an entry that merely begins
      // so is another program's, kept as read and written back under its own name.
      {"pagamento de outro programa",
       obs("PAG", "c") + obs("PAGAMENTO", "Boleto 30 dias") + obs("PAG3", "d") + obs("OBSZYN", "PDESC=S"),
       "PAG=c|PAG3=d|PDESC=S", true, false, false, "N", "", "PAGAMENTO=Boleto 30 dias"},
      {"um obsCont e dois obsFisco", obs("OBSZYN", "IMPCRT=X") + fisco, "IMPCRT=X", false, false,
       false, "X", "", ""},
      // A key of OBSZYN this version does not know stays, value whole and in its place, for the
      // writer to give back.
      {"chave desconhecida em OBSZYN", obs("OBSZYN", "PDESC=S;OUTRA=A=B;VDESC=N"),
       "PDESC=S|OUTRA=A=B|VDESC=N", true, false, false, "N", "", ""},
      // The writer joins the entries with ";": a value that held one ("Ana;Rui", even a last
      // ";") comes back whole, the pieces after its key being the rest of it.
      {"valor com ponto e virgula", obs("OBSZYN", "PDESC=S;VEND=Ana;Rui;;IMPCRT=S;OBS=x;"),
       "PDESC=S|VEND=Ana;Rui;|IMPCRT=S|OBS=x;", true, false, false, "S", "", ""},
      // A piece the entries cannot give back (no key first or after a known option, a payment
      // line's name, a bare note) keeps the entry whole, as read; its options still apply.
      {"peca solta depois de opcao", obs("OBSZYN", "PDESC=S;Ana;TDESC"), "", true, false, false, "N", "",
       "OBSZYN=PDESC=S;Ana;TDESC"},
      {"peca solta primeiro", obs("OBSZYN", "SOLTA;PDESC=S;VEND=Ana;Rui"), "", true, false, false, "N", "",
       "OBSZYN=SOLTA;PDESC=S;VEND=Ana;Rui"},
      {"peca sem chave em OBSZYN", obs("OBSZYN", "PDESC=S;OUTRA=A=B;=X;PAG1=Y;VDESC=N"), "", true, false,
       false, "N", "", "OBSZYN=PDESC=S;OUTRA=A=B;=X;PAG1=Y;VDESC=N"},
      {"OBSZYN so com texto", obs("Vendedor", "Joao") + obs("OBSZYN", "ENTREGAR PELA MANHA"), "", false, false,
       false, "N", "", "Vendedor=Joao|OBSZYN=ENTREGAR PELA MANHA"},
      // The first entry so named gives the options; a second one is kept as read.
      {"dois OBSZYN", obs("OBSZYN", "PDESC=S") + obs("KM", "1200") + obs("OBSZYN", "VDESC=S;IMPCRT=1"),
       "PDESC=S", true, false, false, "N", "", "KM=1200|OBSZYN=VDESC=S;IMPCRT=1"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    TNotaFiscalEletronica nota;
    Leitor leitor;
    ASSERT_EQ(leitor.Le(Nfe(c.ide + QStringLiteral("<infAdic>") + c.infAdic + QStringLiteral("</infAdic>")), nota),
              QString());
    QStringList outros;
    for (const auto &o : nota.ObsContDeOutros) outros << o->xCampo + u'=' + o->xTexto;
    EXPECT_EQ(outros.join(u'|'), QLatin1String(c.outros));
    QStringList entradas;
    for (const auto &o : nota.ObsCont) entradas << o->xCampo + u'=' + o->xTexto;
    EXPECT_EQ(entradas.join(u'|'), c.obsCont);
    EXPECT_EQ(nota.ImpPerDesc, c.perDesc);
    EXPECT_EQ(nota.ImpValDesc, c.valDesc);
    EXPECT_EQ(nota.ImpTotDesc, c.totDesc);
    EXPECT_EQ(nota.ImpCRT, QLatin1String(c.impCRT));
    EXPECT_EQ(nota.RegDpec, QLatin1String(c.regDpec));
  }
}

TEST(LeitorNFe400, ProcessosReferenciados) {
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(Nfe("<infAdic><procRef><nProc>A</nProc><indProc>1</indProc><tpAto>08</tpAto>"
                          "</procRef><procRef><nProc>B</nProc><indProc></indProc></procRef>"
                          "</infAdic>"),
                      nota),
            QString());
  // The first in the document's own fields, each further one whole after it.
  EXPECT_EQ(nota.NProc, u"A");
  EXPECT_EQ(nota.IndProc, 1);
  EXPECT_EQ(nota.TpAto, u"08");
  ASSERT_EQ(nota.OutrosProcRef.size(), 1u);
  EXPECT_EQ(nota.OutrosProcRef[0].nProc, u"B");
  EXPECT_EQ(nota.OutrosProcRef[0].indProc, 0);
  EXPECT_EQ(nota.OutrosProcRef[0].tpAto, u"");
}

TEST(LeitorNFe400, FalhasTerminamALeitura) {
  // What was read before the failure stays; nothing after it is read.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  EXPECT_EQ(leitor.Le(Nfe("<ide><nNF>5</nNF></ide><compra><xNEmp>E</xNEmp></compra>"
                          "<infAdic><procRef><indProc>x</indProc></procRef></infAdic>"),
                      nota),
            kErro);
  EXPECT_EQ(nota.Identificacao.nNF, 5);
  EXPECT_EQ(nota.Compra.xNEmp, u"");
  EXPECT_EQ(nota.Versao, tv400);

  TNotaFiscalEletronica filhos;
  EXPECT_EQ(leitor.Le(Nfe("<ide><cUF>35</cUF><natOp><b>x</b></natOp><nNF>5</nNF></ide>"), filhos),
            kErro);
  EXPECT_EQ(filhos.Identificacao.cUF, 35);
  EXPECT_EQ(filhos.Identificacao.nNF, 0);

  // Hostile or broken text: nothing read, and no file touched.
  QTemporaryDir pasta;
  QFile segredo(pasta.path() + QStringLiteral("/segredo.txt"));
  ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
  segredo.write("12345678000195");
  segredo.close();
  const QString entidade =
      QStringLiteral("<!DOCTYPE NFe [<!ENTITY s SYSTEM \"file://%1\">]>").arg(segredo.fileName()) +
      Nfe("<emit><CNPJ>&s;</CNPJ></emit>");
  for (const QString &texto : {entidade, Nfe("<ide><nNF>5</nNF></ide>").chopped(6), QString(),
                               QStringLiteral("<nfeProc versao=\"4.00\"/>")}) {
    SCOPED_TRACE(texto.toStdString());
    TNotaFiscalEletronica vazia;
    EXPECT_EQ(leitor.Le(texto, vazia), kErro);
    EXPECT_EQ(vazia.Emitente.CNPJ(), u"");
    EXPECT_EQ(vazia.Identificacao.nNF, 0);
    EXPECT_EQ(vazia.Versao, tv400);
  }
}

TEST(LeitorNFe400, PreparoDoTexto) {
  // CR LF + blank goes wherever it stands (inside a text too), and "nfeProcB2B" in any case
  // stops being a wrapper; the working document is dropped after the reading.
  TNotaFiscalEletronica nota;
  Leitor leitor;
  ASSERT_EQ(leitor.Le(QStringLiteral("<NFEPROCB2B xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n "
                                     "<nfeProc versao=\"4.00\">") +
                          Nfe("<emit><xNome>Revenda\r\n Central</xNome></emit>") +
                          QStringLiteral("</nfeProc></NFEPROCB2B>"),
                      nota),
            QString());
  EXPECT_EQ(nota.Emitente.xNome(), u"RevendaCentral");
  EXPECT_EQ(nota.ChaveDeAcesso(), u"35250312345678000195550010000010011123456780");
  EXPECT_EQ(xmlDocGetRootElement(leitor.FXMLDoc->Raw()), nullptr);
  // Through the public entry too, which parses the text before it is prepared.
  TNotaFiscalEletronica publica;
  ASSERT_EQ(leitor::LeTexto(QStringLiteral("<nfeprocb2b xmlns=\"http://www.portalfiscal.inf.br/nfe\"><nfeProc versao=\"4.00\">") +
                        Nfe("<emit><xNome>Revenda\r\n Central</xNome></emit>") + QStringLiteral("</nfeProc></nfeprocb2b>"),
                    publica),
            QString());
  EXPECT_EQ(publica.Emitente.xNome(), u"RevendaCentral");

  const struct {
    QString texto, preparado;
  } casos[] = {
      {"<a>\r\n x\r\n</a>", "<a>x\r\n</a>"},
      {"<nFeProcB2B/>", "<XmlB2B/>"},
      {"<nfeproc\r\n b2b/>", "<XmlB2B/>"},
      {"nfeprocb2nfeProcB2B nfeProcB2", "nfeprocb2XmlB2B nfeProcB2"},
      {"<a>nfeProcB</a>", "<a>nfeProcB</a>"},
  };
  for (const auto &c : casos) EXPECT_EQ(uNFeSerializer::leitura::PreparaTexto(c.texto), c.preparado) << c.texto.toStdString();
  const QString intacto = Nfe("<emit><xNome>nfeProc B2B</xNome></emit>");
  EXPECT_EQ(uNFeSerializer::leitura::PreparaTexto(intacto).constData(), intacto.constData());  // not copied
}

TEST(LeitorNFe400, LeiturasEmDuasThreads) {
  // Each serializer converts under its own settings: two readings at once do not disturb each
  // other's numbers and dates.
  const QString textos[2] = {Fixture("venda-veiculo-proc.xml"), Fixture("nfce-contingencia.xml")};
  QString esperado[2];
  for (int i = 0; i < 2; ++i) {
    TNotaFiscalEletronica nota;
    Leitor leitor;
    ASSERT_EQ(leitor.Le(textos[i], nota), QString());
    esperado[i] = despejo::DespejaNota(nota);
  }
  int diferentes[2] = {0, 0};
  std::thread threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = std::thread([&, i] {
      Leitor leitor;
      for (int vez = 0; vez < 40; ++vez) {
        TNotaFiscalEletronica nota;
        if (!leitor.Le(textos[i], nota).isEmpty() || despejo::DespejaNota(nota) != esperado[i])
          ++diferentes[i];
      }
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(diferentes[0], 0);
  EXPECT_EQ(diferentes[1], 0);
}
