// The requests to the NF-e connector: reading of its result document, the local failure document,
// and what each request passes and keeps.
#include <gtest/gtest.h>
#include <zlib.h>

#include "ConectorNFeDuplo.h"
#include "fiscal/services/uNfeDMSServer.h"
#include "platform/runtime/Exceptions.h"

using namespace uNfeDMSServer;

namespace {

QString GzipBase64(const QString &texto) {
  const QByteArray in = texto.toUtf8();
  z_stream z{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its own.
  // The zeroed z selects zlib's default allocators.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound depends on the settings just made, so it comes after the initialisation. A buffer
  // of at least that size lets the single Z_FINISH call below complete.
  QByteArray out(static_cast<int>(deflateBound(&z, in.size())) + 32, '\0');
  // The cast is needed because next_in is not const by default; deflate only reads the input, and
  // in must live until it is done.
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the unused end of the buffer, whose zero bytes would otherwise be encoded too.
  out.resize(static_cast<int>(z.total_out));
  deflateEnd(&z);
  return QString::fromLatin1(out.toBase64());
}

// The two keys differ only in digits 21 and 22, which hold the document model: 55 here and 65
// below.
const QString kChave55 = QStringLiteral("35250112345678000195550010000000011000000010");
const QString kChave65 = QStringLiteral("35250112345678000195650010000000011000000010");

}  // namespace

// Pins where status and motive come from. A NfeStatus other than 0000 is a failure, and motive and
// detail are joined by "]: ". After 0000 the authority's reply in NfceXmlComp wins over NfeCStat
// (217 over 100, 150 over 999), a reply that cannot be read falls back to NfeCStat, and with
// neither the connector's own status and motive stand.
TEST(RequisicoesNFe, LeituraDoRetorno) {
  struct Caso {
    const char *nome;
    QString resposta;
    QString status, motivo;
    // What Executa returns. It tells that an answer came, not that the invoice is authorised: the
    // row with status 217 still expects true.
    bool resultado;
  };
  // Its status 150 differs from the 999 in NfeCStat of the same row, so the row passes only if the
  // compressed text was really unpacked.
  const QString nfce = GzipBase64(QStringLiteral("<r><NfeCStat>150</NfeCStat><NfeXMotivo>Autorizado fora</NfeXMotivo></r>"));
  const Caso casos[] = {
      {"falha do conector", Retorno({{"NfeStatus", "9000"}, {"NfeMotivo", "Falhou"}, {"NfeDetalhe", "<![CDATA[sem rede]]>"}}),
       "9000", "Falhou]: sem rede", false},
      {"status da autoridade",
       Retorno({{"NfeStatus", "0000"}, {"NfeMotivo", "ok"}, {"NfeCStat", "100"}, {"NfeXMotivo", "Autorizado"}}), "100",
       "Autorizado", true},
      {"modelo 55 em XML simples",
       Retorno({{"NfeStatus", "0000"}, {"NfeChave", kChave55},
                {"NfceXmlComp", "<![CDATA[<retConsSitNFe><cStat>217</cStat><xMotivo>Nao consta</xMotivo></retConsSitNFe>]]>"},
                {"NfeCStat", "100"}}),
       "217", "Nao consta", true},
      {"modelo 65 compactado",
       Retorno({{"NfeStatus", "0000"}, {"NfeChave", kChave65}, {"NfceXmlComp", nfce}, {"NfeCStat", "999"}}), "150",
       "Autorizado fora", true},
      {"modelo 65 ilegivel le o retorno bruto",
       Retorno({{"NfeStatus", "0000"}, {"NfeMotivo", "m0"}, {"NfeChave", kChave65}, {"NfceXmlComp", "***"},
                {"NfeCStat", "204"}}),
       "204", "m0", true},
      {"sem status da autoridade", Retorno({{"NfeStatus", "0000"}, {"NfeMotivo", "feito"}}), "0000", "feito", true},
      {"resposta vazia nao e sucesso", QString(), "", "", false},
      {"sem NfeStatus nao e sucesso", QStringLiteral("<html>erro do servidor</html>"), "", "", false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    ConectorInstalado conector;
    conector->resposta = c.resposta;
    TDistribuicaoDFe d;
    EXPECT_EQ(d.Executa(), c.resultado);
    EXPECT_EQ(d.Status(), c.status);
    EXPECT_EQ(d.Motivo(), c.motivo);
  }
}

// The CDATA marks are removed whether written in capitals or not, while the XML inside them keeps
// its tags. It also checks what reached the connector: the NSU as given, and the CNPJ 123 filled
// with zeros to fourteen digits.
TEST(RequisicoesNFe, TextosDoRetornoSemCDATA) {
  ConectorInstalado conector;
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "138"},
                                {"NfeDetalhe", "<![cdata[det]]>"},
                                {"NfeEnv", "<![CDATA[<distDFeInt/>]]>"},
                                {"NfeXml", "<![CDATA[<retDistDFeInt><cStat>138</cStat></retDistDFeInt>]]>"}});
  TDistribuicaoDFe d;
  d.ultNSU = 42;
  d.SetCnpj(QStringLiteral("123"));
  EXPECT_TRUE(d.Executa());
  EXPECT_EQ(d.Detalhe(), "det");
  EXPECT_EQ(d.XmlEnvio(), "<distDFeInt/>");
  EXPECT_EQ(d.XmlRetorno(), "<retDistDFeInt><cStat>138</cStat></retDistDFeInt>");
  EXPECT_EQ(conector->chamada, "DistribuicaoNFe");
  EXPECT_EQ(conector->nsu, 42);
  EXPECT_EQ(conector->cnpj, "00000000000123");
}

TEST(RequisicoesNFe, FalhaDaChamadaViraDocumentoLocal) {
  ConectorInstalado conector;
  conector->falha = QStringLiteral("biblioteca ausente");
  TConsultaNFe c;
  // Set so that the last check can show it being emptied: reading a result document replaces the
  // key, so a caller that runs the request again must set it again.
  c.ChaveNfe = kChave55;
  EXPECT_FALSE(c.Executa());
  EXPECT_EQ(c.Status(), "9000");
  // The double bracket comes from the joining of motive and detail: the motive ends in
  // "[QuorDmsNfeCon]", then follow "]: " and the detail.
  EXPECT_EQ(c.Motivo(), "Erro ao executar módulo [QuorDmsNfeCon]]: biblioteca ausente");
  EXPECT_EQ(c.Detalhe(), "biblioteca ausente");
  EXPECT_TRUE(c.ChaveNfe.isEmpty());  // the failure document has no key
}

// SetCnpj drops the mask, keeps letters, fills with zeros on the left to fourteen characters and
// drops a surplus leading zero. An object never written to reads the same as one given an empty
// text.
TEST(RequisicoesNFe, Cnpj) {
  TNfeObjeto o;
  EXPECT_EQ(o.Cnpj(), "00000000000000");
  const struct {
    const char *escrito, *lido;
  } casos[] = {
      {"123", "00000000000123"},
      {"", "00000000000000"},
      {"12345678000195", "12345678000195"},
      {"012345678000195", "12345678000195"},     // a surplus leading zero
      {"12.345.678/0001-95", "12345678000195"},  // masked
      {"12.ABC.345/01DE-35", "12ABC34501DE35"},  // alphanumeric: the letters are the number's
      {"00.123.456/0001-95", "00123456000195"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.escrito);
    o.SetCnpj(QString::fromLatin1(c.escrito));
    EXPECT_EQ(o.Cnpj(), QString::fromLatin1(c.lido));
  }
  // Fifteen significant digits are no CNPJ: refused, and the one written before stays.
  EXPECT_THROW(o.SetCnpj(QStringLiteral("123456789012345")), runtime::Exception);
  // The object is shared by all the rows, so this is the value of the table's last row; a row
  // added at the end changes this expectation too.
  EXPECT_EQ(o.Cnpj(), "00123456000195");
}

// Only "]]>" closes a section: the "]]" followed by a space is content and stays. Tags outside the
// sections are kept, and more than one section in a text is handled.
TEST(RequisicoesNFe, RetiraCDATA) {
  EXPECT_EQ(RetiraCDATA(QStringLiteral("<a><![cdata[x ]] y]]></a><![CDATA[z]]>")), "<a>x ]] y</a>z");
}

TEST(RequisicoesNFe, ConsultaNFe) {
  ConectorInstalado conector;
  // An answer that carries no nProt of its own keeps the protocol the connector named.
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeProtocolo", "135000000000001"},
                                {"NfeDtHrProcessamento", "2025-01-02T10:20:30"},
                                {"NfceXmlComp", "<retConsSitNFe><cStat>100</cStat></retConsSitNFe>"},
                                {"NfceDanfe", "<![CDATA[danfe]]>"}, {"NfceUrl", "http://q"}});
  TConsultaNFe c;
  c.ChaveNfe = kChave55;
  c.UrlConsultaNfe = QStringLiteral("https://sefaz/consulta");
  c.Ambiente = 2;
  c.CodigoUF = 35;
  c.Versao = QStringLiteral("4.00");
  c.SerialCertificado = QStringLiteral("ABC");
  EXPECT_TRUE(c.Executa());
  // The connector received the key although the request's own is empty after the run, so the key
  // is passed before the answer is read.
  EXPECT_EQ(conector->documento, kChave55);
  EXPECT_EQ(conector->url, "https://sefaz/consulta");
  EXPECT_EQ(conector->comum.Ambiente, 2);
  EXPECT_EQ(conector->comum.CodigoUF, 35);
  EXPECT_EQ(conector->comum.Versao, "4.00");
  EXPECT_EQ(conector->certificado.Serial, "ABC");
  EXPECT_TRUE(c.ChaveNfe.isEmpty());  // the answer carried no key
  EXPECT_EQ(c.Protocolo(), "135000000000001");
  EXPECT_EQ(c.Danfe, "danfe");
  EXPECT_EQ(c.UrlDanfe, "http://q");
  EXPECT_EQ(c.Status(), "100");
  // The moment is read here with a T between date and time; the next test has it with a space.
  EXPECT_EQ(c.DtHrProcessamento(), runtime::EncodeDateTime(2025, 1, 2, 10, 20, 30, 0));
}

// A query whose answer names no processing moment that reads has none (0), whatever the clock
// says while it is read.
TEST(RequisicoesNFe, ConsultaSemMomentoDeProcessamento) {
  // An empty falha lets the call answer with resposta, and a filled one makes it fail.
  const struct {
    const char *nome;
    QString resposta, falha;
    TDateTime esperado;
  } casos[] = {
      {"com o momento", Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "100"}, {"NfeDtHrProcessamento", "2025-01-02 10:20:30"}}),
       {}, runtime::EncodeDateTime(2025, 1, 2, 10, 20, 30, 0)},
      {"chamada que falhou", {}, QStringLiteral("sem rede"), 0},
      {"resposta sem o elemento", Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "217"}}), {}, 0},
      {"elemento que nao e data", Retorno({{"NfeStatus", "0000"}, {"NfeDtHrProcessamento", "ontem"}}), {}, 0},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    ConectorInstalado conector;
    conector->resposta = caso.resposta;
    conector->falha = caso.falha;
    TConsultaNFe c;
    c.ChaveNfe = kChave55;
    // The result is not checked because the rows mix calls that fail with calls that answer; only
    // the moment matters here.
    c.Executa();
    EXPECT_EQ(c.DtHrProcessamento(), caso.esperado);
  }
}

// The connector's protocol ends in 1 and the authority's in 2, so each row shows which source was
// used. The authority's nProt wins whether its reply is compressed or plain, and having no
// protocol at all does not make the query fail.
TEST(RequisicoesNFe, ProtocoloDaConsulta) {
  const QString comProt = QStringLiteral("<retConsSitNFe><cStat>100</cStat><protNFe><infProt><nProt>"
                                         "135000000000002</nProt></infProt></protNFe></retConsSitNFe>");
  const QString semProt = QStringLiteral("<retConsSitNFe><cStat>100</cStat></retConsSitNFe>");
  const struct {
    const char *nome;
    QString resposta;
    QString protocolo;
  } casos[] = {
      {"nProt da resposta compactada vence",
       Retorno({{"NfeStatus", "0000"}, {"NfeProtocolo", "135000000000001"}, {"NfceXmlComp", GzipBase64(comProt)}}),
       "135000000000002"},
      {"nProt da resposta em texto",
       Retorno({{"NfeStatus", "0000"}, {"NfeProtocolo", "135000000000001"}, {"NfceXmlComp", comProt}}),
       "135000000000002"},
      {"resposta sem nProt mantém o do conector",
       Retorno({{"NfeStatus", "0000"}, {"NfeProtocolo", "135000000000001"}, {"NfceXmlComp", GzipBase64(semProt)}}),
       "135000000000001"},
      {"sem resposta compactada", Retorno({{"NfeStatus", "0000"}, {"NfeProtocolo", "135000000000001"}}),
       "135000000000001"},
      {"nenhum protocolo", Retorno({{"NfeStatus", "0000"}, {"NfceXmlComp", semProt}}), ""},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    ConectorInstalado conector;
    conector->resposta = caso.resposta;
    TConsultaNFe c;
    c.ChaveNfe = kChave55;
    EXPECT_TRUE(c.Executa());
    EXPECT_EQ(c.Protocolo(), caso.protocolo);
  }
}

// Stricter than the other requests: 0000 from the connector is not enough. Status 107 gives true,
// while no authority status, or 999, gives false.
TEST(RequisicoesNFe, ConsultaServicoSoComStatusDaAutoridade) {
  const std::pair<QString, bool> casos[] = {
      {Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "107"}}), true},
      {Retorno({{"NfeStatus", "0000"}}), false},
      {Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "999"}}), false},
  };
  for (const auto &[resposta, esperado] : casos) {
    ConectorInstalado conector;
    conector->resposta = resposta;
    QString status, motivo;
    TConsultaServico s;
    EXPECT_EQ(s.Executa(), esperado) << resposta.toStdString();
  }
  ConectorInstalado conector;
  conector->falha = QStringLiteral("x");
  QString status, motivo;
  // The free function reports a failed call through its last two arguments, with the same 9000 and
  // joined motive as the request objects.
  ConsultaStatusServico("4.00", "u", 1, 35, "w", "1", "", "", "", "MI", status, motivo);
  EXPECT_EQ(status, "9000");
  EXPECT_EQ(motivo, "Erro ao executar módulo [QuorDmsNfeCon]]: x");
}

// An answer of the bare word null counts as no success but is not turned into a 9000 failure, so
// the status stays empty.
TEST(RequisicoesNFe, DistribuicaoPraxNull) {
  ConectorInstalado conector;
  conector->resposta = QStringLiteral("null");
  TDistribuicaoDFe d;
  EXPECT_FALSE(d.ExecutaPrax());
  EXPECT_TRUE(d.Status().isEmpty());
  // The answer is still null here, so the motive below shows that a failing call takes precedence
  // over it.
  conector->falha = QStringLiteral("y");
  EXPECT_FALSE(d.ExecutaPrax());
  EXPECT_EQ(d.Motivo(), "Erro ao executar módulo PRAX [QuorDmsNfeCon]]: y");
}

// A failed call does not throw: Executa gives false and XmlRetorno holds a fixed text, without the
// connector's own "sem integrador".
TEST(RequisicoesNFe, PagamentosNaoLevantamFalha) {
  ConectorInstalado conector;
  conector->falha = QStringLiteral("sem integrador");
  TIniciaVendaVekSat v;
  v.Cnpj = QStringLiteral("12");
  EXPECT_FALSE(v.Executa());
  EXPECT_EQ(v.XmlRetorno(), "Erro ao executar módulo [QuorDmsNfeCon]");
  TConciliarCFeMFE m;
  EXPECT_FALSE(m.Executa());
  EXPECT_EQ(m.XmlRetorno(), "Erro ao executar módulo [QuorDmsNfeCon]");

  // The same v runs again once the failure is cleared, so a failed attempt does not block a later
  // one.
  conector->falha.clear();
  conector->idReferencia = QStringLiteral("77");
  conector->idPagamento = QStringLiteral("88");
  EXPECT_TRUE(v.Executa());
  EXPECT_EQ(conector->venda.Cnpj, "12");  // the integrator's own, not padded
  EXPECT_EQ(v.IdPagamento(), "88");
}

// Only a capital S means access. The old text in msg must be gone after a success, and a failed
// call gives false and puts its reason there.
TEST(RequisicoesNFe, AcessoInternet) {
  ConectorInstalado conector;
  QString msg = QStringLiteral("antiga");
  conector->resposta = QStringLiteral("S");
  EXPECT_TRUE(VerificaAcessoInternet("MI", "u", msg));
  EXPECT_TRUE(msg.isEmpty());
  conector->resposta = QStringLiteral("s");
  EXPECT_FALSE(VerificaAcessoInternet("MI", "u", msg));
  conector->falha = QStringLiteral("z");
  EXPECT_FALSE(VerificaAcessoInternet("MI", "u", msg));
  EXPECT_EQ(msg, "Erro ao executar módulo [QuorDmsNfeCon]: z");
}
