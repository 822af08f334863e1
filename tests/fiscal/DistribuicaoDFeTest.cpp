// Reading an answer of the NF-e distribution: the documents of the lot unpacked, filtered and
// handed to the store in order, the NSU the answer ends with, and the conversions of the
// summaries and CT-e values.
#include "fiscal/services/DistribuicaoDFe.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/PacoteEsquemas.h"
#include "tests/support/Gzip64.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace DistribuicaoDFe;
using testsupport::Gzip64;

namespace {

const QString kCnpjDestino = QStringLiteral("98765432000198");  // the fixture's recipient
const QString kChave = QStringLiteral("35250312345678000195550010000010011123456780");

QString Resumo(const QString &Emitente, const QString &Chave = "35190712345678000195550010000012341123456789") {
  return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + Chave +
         "</chNFe>" + Emitente +
         "<xNome>FORNECEDOR</xNome><IE>123456789</IE><dhEmi>2019-07-15T10:20:30-03:00</dhEmi>"
         "<tpNF>1</tpNF><vNF>1500.25</vNF><dhRecbto>2019-07-15T10:21:00-03:00</dhRecbto>"
         "<nProt>135190000000001</nProt><cSitNFe>3</cSitNFe></resNFe>";
}

const QString kEvento = QStringLiteral(
    "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
    "<CNPJ>11111111000191</CNPJ><chNFe>35190711111111000191550010000000011000000010</chNFe>"
    "<dhEvento>2019-07-15T10:20:30-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
    "<xEvento>Cancelamento</xEvento><dhRecbto>2019-07-15T10:21:00-03:00</dhRecbto>"
    "<nProt>135190000000002</nProt></resEvento>");

struct DocZip {
  QString NSU, schema, texto;
};

QString Resposta(const std::vector<DocZip> &Lote, const QString &ultNSU = "000000000000900") {
  QString r = "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>1</tpAmb>"
              "<verAplic>1</verAplic><cStat>138</cStat><xMotivo>ok</xMotivo><dhResp>2019-07-15T10:20:30-03:00</dhResp>"
              "<ultNSU>" + ultNSU + "</ultNSU><maxNSU>000000000000999</maxNSU>";
  if (!Lote.empty()) {
    r += "<loteDistDFeInt>";
    for (const DocZip &d : Lote)
      r += "<docZip NSU=\"" + d.NSU + "\" schema=\"" + d.schema + "\">" + Gzip64(d.texto) + "</docZip>";
    r += "</loteDistDFeInt>";
  }
  return r + "</retDistDFeInt>";
}

QString Venda() { return despejo::LeFixture(QStringLiteral("fixtures/venda-veiculo-proc.xml")); }

struct Gravados : TDestinoDFe {
  std::vector<TDocumentoRecebido> Linhas;
  QStringList Recusados;  // "NSU schema: reason"
  void Grava(const TDocumentoRecebido &d) override { Linhas.push_back(d); }
  void Recusa(qint64 NSU, const QString &Schema, const QString &Motivo) override {
    Recusados << QStringLiteral("%1 %2: %3").arg(NSU).arg(Schema, Motivo);
  }
};

TFiltroDFe Filtro(const QString &Cnpj, bool Raiz = false, bool SoRevenda = false) {
  return TFiltroDFe{Cnpj, Raiz, SoRevenda, Cnpj};
}

}  // namespace

// A complete NF-e of an issuer known by its CPF (a rural producer) is stored under that CPF, as its
// summary is, not under the fourteen zeros the model holds for its CNPJ.
TEST(DistribuicaoDFe, NFeDeEmitentePorCPFGuardaOCPF) {
  Gravados g;
  QString venda = Venda();
  const QString cnpj = QStringLiteral("<CNPJ>12345678000195</CNPJ>");
  const qsizetype emit = venda.indexOf(QStringLiteral("<emit>")), pos = venda.indexOf(cnpj, emit);
  ASSERT_GT(emit, 0);
  ASSERT_LT(pos - emit, 40);
  venda.replace(pos, cnpj.size(), QStringLiteral("<CPF>12345678909</CPF>"));
  ProcessaRetornoDFe(Resposta({{"000000000000902", "procNFe_v4.00.xsd", venda}}), Filtro(kCnpjDestino), g);
  ASSERT_EQ(g.Linhas.size(), 1u);
  EXPECT_EQ(g.Linhas[0].CnpjEmitente, "12345678909");
}

TEST(DistribuicaoDFe, StoresNFeAndSummaryInOrderAndEndsWithTheLastDocZipsNSU) {
  Gravados g;
  const int nsu = ProcessaRetornoDFe(Resposta({{"000000000000901", "resNFe_v1.01.xsd", Resumo("<CPF>12345678909</CPF>")},
                                               {"000000000000902", "procNFe_v4.00.xsd", Venda()},
                                               {"000000000000903", "resEvento_v1.01.xsd", kEvento}}),
                                     Filtro(kCnpjDestino), g);
  EXPECT_EQ(nsu, 903);  // the event is not stored, its NSU counts
  ASSERT_EQ(g.Linhas.size(), 2u);

  const TDocumentoRecebido &r = g.Linhas[0];
  EXPECT_EQ(r.Tipo, TDocumentoRecebido::ResumoNFe);
  EXPECT_EQ(r.NSU, 901);
  EXPECT_EQ(r.NroDocumento, 1234);
  EXPECT_EQ(r.SerieDocumento, 1);
  EXPECT_DOUBLE_EQ(r.Valor, 1500.25);
  EXPECT_DOUBLE_EQ(r.Emissao, runtime::EncodeDateTime(2019, 7, 15, 10, 20, 30));
  EXPECT_EQ(r.Status, "3");
  EXPECT_EQ(r.CnpjEmitente, "12345678909");  // CNPJ followed by CPF, one of them empty
  EXPECT_FALSE(r.GravaXml);

  const TDocumentoRecebido &n = g.Linhas[1];
  EXPECT_EQ(n.Tipo, TDocumentoRecebido::NFe);
  EXPECT_EQ(n.NSU, 902);
  EXPECT_EQ(n.Chave, kChave);
  EXPECT_EQ(n.NroDocumento, 1001);
  EXPECT_EQ(n.SerieDocumento, 1);
  EXPECT_DOUBLE_EQ(n.Valor, 99480.75);
  EXPECT_DOUBLE_EQ(n.Emissao, runtime::EncodeDateTime(2025, 3, 10, 10, 0, 0));
  EXPECT_EQ(n.CnpjEmitente, "12345678000195");
  EXPECT_EQ(n.RazaoSocial, "Revenda de Veiculos e Cia Ltda");  // as the model cleans it
  EXPECT_TRUE(n.GravaXml);
  EXPECT_EQ(n.NumeroNota.toDouble(), 1001);
  EXPECT_EQ(n.CnpjDestinatario, kCnpjDestino);
  // The stored text is the document as it arrived (accents intact, nothing the reading added).
  EXPECT_TRUE(n.Xml.startsWith("<nfeProc")) << n.Xml.left(80).toStdString();
  EXPECT_TRUE(n.Xml.contains(QStringLiteral("Veículos")));
}

TEST(DistribuicaoDFe, StoredTextIsTakenBeforeTheBindingAddsWhatItLooksUp) {
  QString semDestinatario = Venda();
  semDestinatario.remove(QRegularExpression("<dest>.*</dest>", QRegularExpression::DotMatchesEverythingOption));
  Gravados g;
  ProcessaRetornoDFe(Resposta({{"5", "procNFe_v4.00.xsd", semDestinatario}}), Filtro("11111111000191"), g);
  ASSERT_EQ(g.Linhas.size(), 1u);
  EXPECT_FALSE(g.Linhas[0].Xml.contains("<dest")) << "the recipient filter's lookup reached the text";
}

TEST(DistribuicaoDFe, FiltersOfTheCompanyGroupAndOfTheDealershipsOwnCnpj) {
  const QString grupo = QStringLiteral("12345678000276");  // same root as the fixture's issuer
  const struct {
    const char *caso;
    TFiltroDFe filtro;
    size_t linhas;
  } casos[] = {
      {"own group, root switch off", TFiltroDFe{grupo, false, false, grupo}, 0},
      {"own group, root switch on", TFiltroDFe{grupo, true, false, grupo}, 2},
      {"other company", Filtro(kCnpjDestino), 2},
      {"only the dealership's CNPJ, addressed to it", Filtro(kCnpjDestino, false, true), 2},
      // The summary has no recipient: that filter leaves it alone.
      {"only the dealership's CNPJ, addressed to another", TFiltroDFe{"55555555000100", false, true, "55555555000100"}, 1},
  };
  for (const auto &c : casos) {
    Gravados g;
    ProcessaRetornoDFe(Resposta({{"1", "procNFe_v4.00.xsd", Venda()},
                                 {"2", "resNFe_v1.01.xsd", Resumo("<CNPJ>12345678000195</CNPJ>")}}),
                       c.filtro, g);
    EXPECT_EQ(g.Linhas.size(), c.linhas) << c.caso;
  }
}

// The group's root is a company's: a summary issued by a person whose CPF begins with the same
// eight digits is an outside document and is stored whatever the root switch says.
TEST(DistribuicaoDFe, SummaryOfAPersonIsNeverTheCompanyGroups) {
  const QString grupo = QStringLiteral("12345678000276");
  const struct {
    const char *emitente;
    bool raiz;
    size_t linhas;
  } casos[] = {
      {"<CNPJ>12345678000195</CNPJ>", false, 0},  // another establishment of the group
      {"<CNPJ>12345678000195</CNPJ>", true, 1},
      {"<CPF>12345678909</CPF>", false, 1},
      {"<CPF>12345678909</CPF>", true, 1},
      {"<CPF>98765432100</CPF>", false, 1},
  };
  for (const auto &c : casos) {
    Gravados g;
    ProcessaRetornoDFe(Resposta({{"7", "resNFe_v1.01.xsd", Resumo(c.emitente)}}), TFiltroDFe{grupo, c.raiz, false, grupo},
                       g);
    ASSERT_EQ(g.Linhas.size(), c.linhas) << c.emitente << " root switch " << c.raiz;
    if (c.linhas) EXPECT_EQ(g.Linhas[0].CnpjEmitente, QString::fromUtf8(c.emitente).section('>', 1).section('<', 0, 0));
  }
}

TEST(DistribuicaoDFe, ReaderFailureStillWritesTheDownloadRowButNotTheText) {
  QString ilegivel = Venda();
  ilegivel.replace("<natOp>", "<natOp><b>x</b>");  // an element where the reader wants text
  Gravados g;
  ProcessaRetornoDFe(Resposta({{"7", "procNFe_v4.00.xsd", ilegivel}}), Filtro(kCnpjDestino), g);
  ASSERT_EQ(g.Linhas.size(), 1u);
  EXPECT_FALSE(g.Linhas[0].GravaXml);
  EXPECT_EQ(g.Linhas[0].Chave, kChave);  // read through the binding, not the model
}

// A reading that raises (here the key built from a model of three digits, the text having no Id)
// is no reading: the row is written, the text is not stored as if it had been read.
TEST(DistribuicaoDFe, ReaderExceptionIsNoReading) {
  QString semChave = Venda();
  semChave.remove(" Id=\"NFe" + kChave + '"').replace("<mod>55</mod>", "<mod>555</mod>");
  Gravados g;
  ProcessaRetornoDFe(Resposta({{"8", "procNFe_v4.00.xsd", semChave}}), Filtro(kCnpjDestino), g);
  ASSERT_EQ(g.Linhas.size(), 1u);
  EXPECT_FALSE(g.Linhas[0].GravaXml);
  EXPECT_EQ(g.Linhas[0].Chave, kChave);  // from the protocol
}

TEST(DistribuicaoDFe, EmptyLotEndsWithUltNSUAndABadAnswerRaises) {
  Gravados g;
  EXPECT_EQ(ProcessaRetornoDFe(Resposta({}, "000000000000950"), Filtro(kCnpjDestino), g), 950);
  EXPECT_EQ(ProcessaRetornoDFe(Resposta({}, "x"), Filtro(kCnpjDestino), g), 0);
  EXPECT_THROW(ProcessaRetornoDFe("<retDistDFeInt", Filtro(kCnpjDestino), g), runtime::Exception);
  EXPECT_TRUE(g.Linhas.empty());
  EXPECT_TRUE(g.Recusados.isEmpty());
}

// A docZip that cannot be read is handed to the store's refusal with its NSU and reason, and the
// documents after it are read and stored: the batch ends with the last docZip's NSU.
TEST(DistribuicaoDFe, UnreadableDocZipsAreSkippedAndTheRestStored) {
  const QString maiorQueUmResumo = "<resNFe>" + QString(kLimiteResumo, u'x') + "</resNFe>";
  QString resposta = Resposta({{"1", "procNFe_v4.00.xsd", Venda()},                  // Base64 spoilt below
                               {"2", "resNFe_v1.01.xsd", kEvento},                   // another document
                               {"3", "resNFe_v1.01.xsd", "<resNFe><a></resNFe>"},    // not well-formed
                               {"4", "resNFe_v1.01.xsd", maiorQueUmResumo},          // past a summary's size
                               {"5", "resNFe_v1.01.xsd", Resumo("<CNPJ>11111111000191</CNPJ>")},
                               {"6", "procNFe_v4.00.xsd", Venda()}});
  resposta.replace(QRegularExpression("(NSU=\"1\" schema=\"[^\"]+\">)[^<]+"), "\\1@@nao base64@@");
  Gravados g;
  EXPECT_EQ(ProcessaRetornoDFe(resposta, Filtro(kCnpjDestino), g), 6);
  ASSERT_EQ(g.Linhas.size(), 2u);
  EXPECT_EQ(g.Linhas[0].NSU, 5);
  EXPECT_EQ(g.Linhas[1].NSU, 6);
  ASSERT_EQ(g.Recusados.size(), 4) << g.Recusados.join('\n').toStdString();
  EXPECT_TRUE(g.Recusados[0].startsWith("1 procNFe_v4.00.xsd: o XML compactado não está em Base64"));
  EXPECT_TRUE(g.Recusados[1].startsWith("2 resNFe_v1.01.xsd: ")) << g.Recusados[1].toStdString();
  EXPECT_TRUE(g.Recusados[2].startsWith("3 resNFe_v1.01.xsd: XML inválido")) << g.Recusados[2].toStdString();
  EXPECT_TRUE(g.Recusados[3].startsWith("4 resNFe_v1.01.xsd: o XML descompactado passa do limite de 65536 bytes"))
      << g.Recusados[3].toStdString();

  // What the store raises is no reading failure: it stops the batch.
  struct Falha : Gravados {
    void Grava(const TDocumentoRecebido &) override { throw runtime::Exception("banco fora"); }
  } falha;
  EXPECT_THROW(ProcessaRetornoDFe(Resposta({{"7", "procNFe_v4.00.xsd", Venda()}}), Filtro(kCnpjDestino), falha),
               runtime::Exception);
  EXPECT_TRUE(falha.Recusados.isEmpty());
}

namespace {

// An answer of about 80 KB whose one docZip unpacks into 60 MiB of tiny elements (under the 64 MiB that any unpacked text may reach): the tree
// of such a text takes some forty times its size.
QString RespostaCompressivel() {
  QByteArray elementos;
  elementos.reserve(60 * 1024 * 1024);
  elementos += "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\">";
  while (elementos.size() < 60 * 1024 * 1024) elementos += "<a/>";
  elementos += "</nfeProc>";
  return Resposta({{"000000000000777", "procNFe_v4.00.xsd", QString::fromLatin1(elementos)}});
}

// The peak resident memory (MiB) of a child process that runs Le, or -1 when it could not run.
template <class F>
long PicoMemoriaMiB(F Le) {
  const pid_t filho = fork();
  if (filho == 0) {
    Le();
    _exit(0);
  }
  if (filho < 0) return -1;
  int estado = 0;
  struct rusage uso {};
  if (wait4(filho, &estado, 0, &uso) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return -1;
  return uso.ru_maxrss / 1024;
}

}  // namespace

TEST(DistribuicaoDFe, HighlyCompressibleDocZipIsRefusedWithinBoundedMemory) {
  const QString resposta = RespostaCompressivel();
  EXPECT_LT(resposta.size(), 100 * 1024);
  Gravados g;
  EXPECT_EQ(ProcessaRetornoDFe(resposta, Filtro(kCnpjDestino), g), 777);
  EXPECT_TRUE(g.Linhas.empty());
  ASSERT_EQ(g.Recusados.size(), 1);
  EXPECT_TRUE(g.Recusados[0].contains("passa do limite")) << g.Recusados[0].toStdString();

  // Measured in a child of its own, so what this process already holds does not count: without
  // the caps the child would pass a gigabyte.
  const long pico = PicoMemoriaMiB([&] {
    Gravados h;
    ProcessaRetornoDFe(resposta, Filtro(kCnpjDestino), h);
  });
  ASSERT_GT(pico, 0);
  EXPECT_LT(pico, 1024) << pico << " MiB";
}

TEST(DistribuicaoDFe, ValueAndDateConversions) {
  EXPECT_DOUBLE_EQ(ConverteValorXml("1234.56"), 1234.56);
  EXPECT_DOUBLE_EQ(ConverteValorXml("1,234.56"), 1234.56);
  EXPECT_DOUBLE_EQ(ConverteValorXml("abc"), 0);
  EXPECT_DOUBLE_EQ(DataHoraDistribuicao("2019-07-15T10:20:30-03:00"),
                   runtime::EncodeDateTime(2019, 7, 15, 10, 20, 30));
  EXPECT_DOUBLE_EQ(DataHoraDistribuicao("2019-07-15"), runtime::EncodeDate(2019, 7, 15));
  const TDateTime antes = runtime::Now();
  EXPECT_GE(DataHoraDistribuicao("2019-13-15T10:20:30"), antes);  // not a date: the current moment
}

namespace {

QString Cte() { return despejo::LeFixture(QStringLiteral("fixtures/cte/cteProc-normal.xml")); }
const QString kTomador = QStringLiteral("44555666000163");  // dest, toma3 = 3

// An answer of the CT-e distribution (its own layout 1.00, the answer's time without offset),
// checked against the CT-e package's schema.
QString RespostaCTe(std::vector<DocZip> Lote) {
  for (DocZip &d : Lote) d.NSU = d.NSU.rightJustified(15, u'0');  // the schema's fifteen digits
  const QString r = QString(Resposta(Lote))
                        .replace("portalfiscal.inf.br/nfe", "portalfiscal.inf.br/cte")
                        .replace("versao=\"1.01\"", "versao=\"1.00\"")
                        .replace("10:20:30-03:00</dhResp>", "10:20:30</dhResp>");
  const QString pasta = esquemas::PastaOuPula(esquemas::Pacote::CTe, QStringLiteral("retDistDFeInt_v1.00.xsd"));
  if (!pasta.isEmpty()) {
    EXPECT_EQ(esquemas::Valida(fiscal::xml::LoadXMLText(r), pasta + "/retDistDFeInt_v1.00.xsd"), QStringList());
  }
  return r;
}

}  // namespace

TEST(DistribuicaoCTe, StoresTheCTeOfTheTakerWithItsValues) {
  Gravados g;
  const int nsu = ProcessaRetornoCTe(RespostaCTe({{"31", "procCTe_v3.00.xsd", Cte()},
                                                  {"32", "procEventoCTe_v3.00.xsd", Cte()}}),
                                     Filtro(kTomador), g);
  EXPECT_EQ(nsu, 32);
  ASSERT_EQ(g.Linhas.size(), 1u);
  const TDocumentoRecebido &c = g.Linhas[0];
  EXPECT_EQ(c.Tipo, TDocumentoRecebido::CTe);
  EXPECT_EQ(c.Chave, "35201112345678000195570010000001231000001236");
  EXPECT_EQ(c.NroDocumento, 123);
  EXPECT_EQ(c.SerieDocumento, 1);
  EXPECT_DOUBLE_EQ(c.Valor, 1500);
  EXPECT_EQ(c.ModeloCTe, "57");
  EXPECT_DOUBLE_EQ(c.Emissao, runtime::EncodeDateTime(2020, 11, 10, 14, 5, 9));
  EXPECT_DOUBLE_EQ(c.DtaEmissao, runtime::EncodeDate(2020, 11, 10));
  EXPECT_EQ(c.NumeroNota.toString(), "123");  // as text, unlike an NF-e's
  EXPECT_EQ(c.CnpjEmitente, "12345678000195");
  EXPECT_EQ(c.CnpjDestinatario, kTomador);
  EXPECT_TRUE(c.GravaXml);
  EXPECT_TRUE(c.Xml.startsWith("<cteProc"));
}

TEST(DistribuicaoCTe, TakerRules) {
  const QString grupo = QStringLiteral("44555666000244");
  const struct {
    const char *caso;
    QString de, para;  // a change to the fixture
    TFiltroDFe filtro;
    bool grava;
  } casos[] = {
      {"taker's group, root switch off", "", "", TFiltroDFe{grupo, false, false, grupo}, false},
      {"taker's group, root switch on", "", "", TFiltroDFe{grupo, true, false, grupo}, true},
      {"exact taker, root switch off", "", "", Filtro(kTomador), true},
      {"only the dealership's CNPJ, taker another of the group", "", "", TFiltroDFe{grupo, true, true, grupo}, false},
      {"toma3 4: no taker", "<toma>3</toma>", "<toma>4</toma>", Filtro(kTomador), false},
      {"toma3 0: the sender", "<toma>3</toma>", "<toma>0</toma>", Filtro("22333444000181"), true},
      {"toma4 names the taker", "<toma3><toma>3</toma></toma3>",
       "<toma4><toma>4</toma><CNPJ>55666777000154</CNPJ></toma4>", Filtro("55666777000154"), true},
  };
  for (const auto &c : casos) {
    QString cte = Cte();
    if (!c.de.isEmpty()) cte.replace(c.de, c.para);
    Gravados g;
    ProcessaRetornoCTe(RespostaCTe({{"1", "procCTe_v3.00.xsd", cte}}), c.filtro, g);
    EXPECT_EQ(g.Linhas.size(), c.grava ? 1u : 0u) << c.caso;
  }
}

TEST(DistribuicaoCTe, TestDocumentReplacesEveryDocZipAndAnNFeAnswerDoesNotBind) {
  Gravados g;
  QString resposta = RespostaCTe({{"1", "procCTe_v3.00.xsd", "<nada/>"}});
  ProcessaRetornoCTe(resposta, Filtro(kTomador), g,
                     qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/tests/fiscal/fixtures/cte/cteProc-normal.xml");
  EXPECT_EQ(g.Linhas.size(), 1u);
  EXPECT_THROW(ProcessaRetornoCTe(Resposta({}), Filtro(kTomador), g), runtime::Exception);
}

TEST(DistribuicaoCTe, TestDocumentThatDoesNotExistLeavesTheDocZipsAsTheyCame) {
  Gravados g;
  EXPECT_EQ(ProcessaRetornoCTe(RespostaCTe({{"41", "procCTe_v3.00.xsd", Cte()}}), Filtro(kTomador), g,
                               QStringLiteral("/nao/existe/XmlCTEParaTeste.xml")),
            41);
  ASSERT_EQ(g.Linhas.size(), 1u) << g.Recusados.join('\n').toStdString();
  EXPECT_EQ(g.Linhas[0].Chave, "35201112345678000195570010000001231000001236");
  EXPECT_TRUE(g.Recusados.isEmpty());
}

// A document that declares another encoding than UTF-8 is decoded by its declaration: its accented
// letters reach the row and the stored text whole. One whose declared encoding is unknown here is
// still read as UTF-8.
TEST(DistribuicaoDFe, DocumentInTheEncodingItDeclaresKeepsItsAccents) {
  const QString nome = QStringLiteral("TRANSPORTES SÃO JOSÉ LTDA");
  const struct {
    const char *declarada;
    QByteArray (*codifica)(const QString &);
  } casos[] = {
      {"ISO-8859-1", [](const QString &t) { return t.toLatin1(); }},
      {"windows-1252", [](const QString &t) { return t.toLatin1(); }},
      {"UTF-8", [](const QString &t) { return t.toUtf8(); }},
      {"x-desconhecida", [](const QString &t) { return t.toUtf8(); }},
  };
  for (const auto &c : casos) {
    QString cte = Cte();
    cte.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"%1\"").arg(c.declarada));
    cte.replace(QStringLiteral("TRANSPORTES EXEMPLO LTDA"), nome);
    ASSERT_TRUE(cte.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"").arg(c.declarada)));
    const QString marca = QStringLiteral("X");
    const QString resposta =
        RespostaCTe({{"7", "procCTe_v3.00.xsd", marca}}).replace(Gzip64(marca), testsupport::Gzip64Bytes(c.codifica(cte)));
    Gravados g;
    ProcessaRetornoCTe(resposta, Filtro(kTomador), g);
    ASSERT_EQ(g.Linhas.size(), 1u) << c.declarada << ": " << g.Recusados.join('\n').toStdString();
    EXPECT_EQ(g.Linhas[0].RazaoSocial, nome) << c.declarada;
    EXPECT_TRUE(g.Linhas[0].Xml.contains(nome)) << c.declarada;
  }

  // The summary of an NF-e the same way.
  const QString resumo = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                         Resumo("<CNPJ>11111111000191</CNPJ>").replace("FORNECEDOR", "FORNECEDOR SÃO JOSÉ");
  const QString resposta = Resposta({{"8", "resNFe_v1.01.xsd", QStringLiteral("X")}})
                               .replace(Gzip64(QStringLiteral("X")), testsupport::Gzip64Bytes(resumo.toLatin1()));
  Gravados g;
  ProcessaRetornoDFe(resposta, Filtro(kCnpjDestino), g);
  ASSERT_EQ(g.Linhas.size(), 1u) << g.Recusados.join('\n').toStdString();
  EXPECT_EQ(g.Linhas[0].RazaoSocial, QStringLiteral("FORNECEDOR SÃO JOSÉ"));
}

// A document that declares a one-byte encoding but whose bytes are UTF-8 (an emitter's
// declaration left from a template) keeps its accents: its letters of two bytes each would
// otherwise be read as two characters. Bytes that are no UTF-8 are read by the declaration.
TEST(DistribuicaoDFe, DocumentDeclaredLatin1ButWrittenInUtf8KeepsItsAccents) {
  const QString nome = QStringLiteral("TRANSPORTES SÃO JOSÉ LTDA");
  for (const char *declarada : {"ISO-8859-1", "windows-1252"}) {
    QString cte = Cte();
    cte.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"%1\"").arg(QLatin1String(declarada)));
    cte.replace(QStringLiteral("TRANSPORTES EXEMPLO LTDA"), nome);
    const QString marca = QStringLiteral("X");
    const QString resposta =
        RespostaCTe({{"7", "procCTe_v3.00.xsd", marca}}).replace(Gzip64(marca), testsupport::Gzip64Bytes(cte.toUtf8()));
    Gravados g;
    ProcessaRetornoCTe(resposta, Filtro(kTomador), g);
    ASSERT_EQ(g.Linhas.size(), 1u) << declarada << ": " << g.Recusados.join('\n').toStdString();
    EXPECT_EQ(g.Linhas[0].RazaoSocial, nome) << declarada;
    EXPECT_TRUE(g.Linhas[0].Xml.contains(nome)) << declarada;
  }
}
