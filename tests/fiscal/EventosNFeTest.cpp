// The event and invalidation documents built for the connector, and what their requests keep of
// the answer.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "ConectorNFeDuplo.h"
#include "InutilizacaoExemplo.h"
#include "tests/support/FusoHorario.h"
#include "fiscal/services/Evento.h"
#include "fiscal/services/InutilizaNfe.h"

using namespace uNfeDMSServer;

namespace {

// Checks two kinds of request, events and number-range invalidations, by building their XML, by
// sending them through a test connector, or both. Tests of the text call MontaXmlEvento or
// MontaXmlInutilizacao and compare whole stretches or single elements picked out by Entre. Tests
// of the answer create a ConectorInstalado, load its resposta before Executa, then read the
// request's status, reason, protocol and XML. An empty chamada on the connector shows that a
// request was refused before sending. The copies folder, TEvento::PastaCopias, is static and so
// outlives a test: those that set it clear it again.
const QString kChave = QStringLiteral("35250112345678000195550010000000011000000010");

// An event complete enough to be written for the types used here, so each test sets just the
// fields it is about. Sequencia is 2 so that a test can tell a kept sequence from one forced to 1,
// and FusoLocal is 3 so that dhEvento does not follow the time zone of the machine. A test about
// time zones has to overwrite it.
struct EventoBase : TEvento {
  EventoBase(const char *tipo) {
    TipoEvento = QString::fromLatin1(tipo);
    ChaveNfe = kChave;
    Ambiente = 2;
    CodigoUF = 35;
    Sequencia = 2;
    FusoLocal = 3;
    Lote = 7;
    SetCnpj(QStringLiteral("12345678000195"));
    DtHrRequisicao = runtime::EncodeDateTime(2025, 1, 2, 10, 20, 30);
  }
};

// Gives the text of the first element written exactly as <tag>; one whose opening tag carries
// attributes is not found. A missing element yields "<ausente>", which keeps it apart from one
// that is present but empty, a difference the reason tests rely on.
QString Entre(const QString &xml, const QString &tag) {
  const qsizetype a = xml.indexOf(u'<' + tag + u'>');
  if (a < 0) return QStringLiteral("<ausente>");
  const qsizetype b = xml.indexOf(QStringLiteral("</") + tag + u'>', a);
  // The 2 stands for the angle brackets of the opening tag. In "<cUF>35</cUF>" with a = 0 and a
  // tag of 3 letters, the text starts at 5, the closing tag at 7, and the length is 7 - 0 - 3 - 2
  // = 2.
  return xml.mid(a + tag.size() + 2, b - a - tag.size() - 2);
}

}  // namespace

// Checks the offset written after the event's time: the clock reading stays 10:20:30 in every row
// and just the suffix changes, so the time is labelled with its zone, not converted to it.
TEST(EventosNFe, DeslocamentoDoHorario) {
  struct Caso {
    int fuso;
    const char *tz;
    QString esperado;
  };
  // FusoLocal counts westwards: 3 is taken as hours and gives -03:00, while 120, 150 and 600 are
  // taken as minutes and give -02:00, -02:30 and -10:00. Zero means the machine's own zone, and 7
  // yields no offset at all. The date lies in January, so Berlin stands at +01:00 and not at its
  // summer offset.
  const Caso casos[] = {{3, "UTC", "2025-01-02T10:20:30-03:00"},
                        {0, "America/Sao_Paulo", "2025-01-02T10:20:30-03:00"},
                        // A machine at UTC or ahead of it, as the build servers are, places
                        // its moment too: without an offset the authority refuses the event.
                        {0, "UTC", "2025-01-02T10:20:30+00:00"},
                        {0, "Europe/Berlin", "2025-01-02T10:20:30+01:00"},
                        {0, "America/Noronha", "2025-01-02T10:20:30-02:00"},
                        {7, "UTC", "2025-01-02T10:20:30"},
                        {120, "UTC", "2025-01-02T10:20:30-02:00"},
                        {600, "UTC", "2025-01-02T10:20:30-10:00"},
                        {150, "UTC", "2025-01-02T10:20:30-02:30"}};
  for (const auto &c : casos) {
    // Created before the event and kept to the end of the iteration, so that the document is built
    // under the zone of this row.
    FusoHorario tz(c.tz);
    EventoBase e("110110");
    e.FusoLocal = c.fuso;
    EXPECT_EQ(Entre(e.MontaXmlEvento(), "dhEvento"), c.esperado) << c.fuso << ' ' << c.tz;
  }
}

// Checks how cOrgao is chosen. A receiving body given explicitly wins, as 43 does over the
// national address, but both empty and "0" count as not given. Then a recipient's event (2102xx)
// sent to the national host gets 91, and the other rows get the state code.
TEST(EventosNFe, OrgaoDeRecepcao) {
  struct Caso {
    const char *tipo, *orgao, *url;
    int uf;
    QString esperado;
  };
  const Caso casos[] = {
      {"210210", "", "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/x.asmx", 35, "91"},
      // The national service in homologation answers on another host of the same domain.
      {"210200", "", "https://hom1.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx", 35, "91"},
      {"210240", "0", "https://hom.nfe.fazenda.gov.br/RecepcaoEvento/RecepcaoEvento.asmx", 35, "91"},
      // Neither a state's own domain nor the virtual authority's is the national service.
      {"210210", "", "https://homologacao.nfe.fazenda.sp.gov.br/ws/nferecepcaoevento4.asmx", 35, "35"},
      {"210210", "", "https://hom.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx", 21,
       "21"},
      {"210210", "0", "https://nfe.fazenda.sp.gov.br/ws/recepcaoevento4.asmx", 35, "35"},
      // The host decides: its case, a port or a closing dot do not hide the national service, and
      // the domain in a state's path or query, or inside a longer name, does not make one.
      {"210210", "", "https://HOM1.NFE.Fazenda.GOV.BR/NFeRecepcaoEvento4/x.asmx", 35, "91"},
      {"210210", "", "https://hom1.nfe.fazenda.gov.br:443/NFeRecepcaoEvento4/x.asmx", 35, "91"},
      {"210210", "", "https://www.nfe.fazenda.gov.br./NFeRecepcaoEvento4/x.asmx", 35, "91"},
      {"210210", "", "https://nfe.fazenda.gov.br", 35, "91"},
      {"210210", "", "https://nfe.fazenda.sp.gov.br/ws/nfe.fazenda.gov.br/x.asmx", 35, "35"},
      {"210210", "", "https://nfe.fazenda.sp.gov.br/ws/x.asmx?via=www.nfe.fazenda.gov.br/", 35, "35"},
      {"210210", "", "https://homnfe.fazenda.gov.br/ws/x.asmx", 35, "35"},
      {"210210", "", "https://nfe.svrs.rs.gov.br/ws", 42, "91"},
      {"110111", "", "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/x.asmx", 35, "35"},
      {"110110", "", "https://x", 0, "35"},  // from the key
      {"110110", "43", "https://www.nfe.fazenda.gov.br/", 35, "43"},
  };
  for (const auto &c : casos) {
    EventoBase e(c.tipo);
    e.OrgaoRecepcaoEve = QString::fromLatin1(c.orgao);
    e.UrlEvento = QString::fromLatin1(c.url);
    // Replaces the 35 set by EventoBase; without this the row with state 0 would not reach the
    // access key.
    e.CodigoUF = c.uf;
    EXPECT_EQ(Entre(e.MontaXmlEvento(), "cOrgao"), c.esperado) << c.tipo << ' ' << c.url;
  }
}

// A cancellation is written with sequence 1 whatever Sequencia holds, and both places that carry
// the number, the Id and nSeqEvento, have to agree on it.
TEST(EventosNFe, CancelamentoSempreSequenciaUm) {
  EventoBase e("110111");
  // Any value other than 1 serves here: were it written through, the Id would end in 05 and
  // nSeqEvento would read 5.
  e.Sequencia = 5;
  e.Protocolo = QStringLiteral("135250000000001");
  e.MotivoOUCorrecao = QStringLiteral("Erro de digitação & <valor>");
  const QString xml = e.MontaXmlEvento();
  // The Id is "ID", the six digits of the type, the 44 of the access key and the sequence in two
  // digits: 2 + 6 + 44 + 2 = 54 characters.
  EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"ID110111") + kChave + QStringLiteral("01\"")));
  EXPECT_EQ(Entre(xml, "nSeqEvento"), "1");
  // Two treatments meet in this text: accents are dropped and the ampersand turns into the letter
  // "e", whereas the angle brackets survive as entities.
  EXPECT_EQ(Entre(xml, "xJust"), "Erro de digitacao e &lt;valor&gt;");
  // The layout version is still the marker @Versao@ in the text MontaXmlEvento returns, in the lot
  // and in the event alike. Code that reads this text before the marker is replaced must not
  // expect a number there.
  EXPECT_TRUE(xml.startsWith(QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                            "versao=\"@Versao@\"><idLote>000000000000007</idLote>"
                                            "<evento versao=\"@Versao@\"><infEvento")));
  EXPECT_TRUE(xml.endsWith(QStringLiteral("</detEvento></infEvento></evento></envEvento>")));
}

TEST(EventosNFe, LoteEmQuinzeDigitos) {
  // The lot is a number written by the pattern of fifteen zeros: rounded, not cut.
  const std::pair<double, const char *> casos[] = {{7, "000000000000007"},
                                                   {12.5, "000000000000013"},
                                                   {12.4, "000000000000012"},
                                                   {123456789012345, "123456789012345"}};
  for (const auto &[lote, esperado] : casos) {
    EventoBase e("110110");
    // 12.5 must give 13: rounding halves to the even neighbour would give 12. The fifteen-digit
    // lot is below 2^53, so a double holds it exactly and no digit is lost on the way.
    e.Lote = lote;
    EXPECT_EQ(Entre(e.MontaXmlEvento(), "idLote"), QLatin1String(esperado)) << lote;
  }
}

// Shows which recipient's events carry xJust and that descEvento follows from the type.
TEST(EventosNFe, JustificativaDaManifestacao) {
  struct Caso {
    const char *tipo, *motivo;
    QString just, desc;
  };
  // The same lack of a reason is written in two ways: 210220 leaves xJust out when the reason is
  // blank, but 210240 writes the element empty. For 210210 a reason that was given is dropped. An
  // unknown type such as 999999 still gets a descEvento, with no text.
  const Caso casos[] = {{"210220", "  ", "<ausente>", "Desconhecimento da Operacao"},
                        {"210220", "nao reconheco", "nao reconheco", "Desconhecimento da Operacao"},
                        {"210240", "", "", "Operacao nao Realizada"},
                        {"210210", "ignorado", "<ausente>", "Ciencia da Operacao"},
                        {"999999", "x", "<ausente>", ""}};
  for (const auto &c : casos) {
    EventoBase e(c.tipo);
    e.MotivoOUCorrecao = QString::fromLatin1(c.motivo);
    const QString xml = e.MontaXmlEvento();
    EXPECT_EQ(Entre(xml, "xJust"), c.just) << c.tipo;
    EXPECT_EQ(Entre(xml, "descEvento"), c.desc) << c.tipo;
  }
}

// Payment form 99 brings along an xPag of OUTROS that the event was never given.
TEST(EventosNFe, ConciliacaoFinanceira) {
  EventoBase e("110750");
  e.TPag = QStringLiteral("99");
  e.IndPag = QStringLiteral("0");
  e.VPag = 1500;
  e.DPag = runtime::EncodeDate(2025, 1, 3);
  e.CNPJIF = QStringLiteral("11222333000181");
  const QString xml = e.MontaXmlEvento();
  // Compared as one stretch because the order of the elements counts as well as their values; the
  // amount 1500 has to come out with two decimals and the date without a time.
  EXPECT_TRUE(xml.contains(QStringLiteral("<detPag><indPag>0</indPag><tPag>99</tPag><xPag>OUTROS</xPag>"
                                          "<vPag>1500.00</vPag><dPag>2025-01-03</dPag>"
                                          "<CNPJIF>11222333000181</CNPJIF></detPag>")))
      << xml.toStdString();
}

// The length of the recipient's number selects the element: 11 digits make a CPF, and 12 already
// make a CNPJ, filled with zeros on the left to 14.
TEST(EventosNFe, EpecCpfOuCnpj) {
  EventoBase e("110140");
  e.SetCpfCnpj(QStringLiteral("12345678901"));
  e.UF = QStringLiteral("SP");
  e.vNF = 10.5;
  EXPECT_TRUE(e.MontaXmlEvento().contains(QStringLiteral("<dest><UF>SP</UF><CPF>12345678901</CPF><vNF>10.50</vNF>")));
  e.SetCpfCnpj(QStringLiteral("123456789012"));
  e.IECliente = QStringLiteral("ISENTO");
  EXPECT_TRUE(e.MontaXmlEvento().contains(QStringLiteral("<CNPJ>00123456789012</CNPJ><IE>ISENTO</IE>")));
  // No receiving body and no address were set and the state is 35, yet this type gets 91: for
  // 110140 the choice does not hang on the service's host.
  EXPECT_EQ(Entre(e.MontaXmlEvento(), "cOrgao"), "91");
}

// Values are written by the patterns "0.00" and "0.0000": what rounds to zero is written without a
// sign, as a difference of amounts that leaves a remainder just below zero.
TEST(EventosNFe, ValorQueArredondaParaZeroNaoLevaSinal) {
  // The remainder is produced by real subtraction, since 0.3, 0.1 and 0.2 have no exact binary
  // form. A check for exactly zero before formatting would miss it and let "-0.00" through.
  EventoBase epec("110140");
  epec.vNF = 0.3;
  epec.vICMS = 0.1;
  epec.vST = epec.vNF - epec.vICMS - 0.2;  // -2.8e-17
  epec.SetCpfCnpj(QStringLiteral("12345678901"));
  const QString xml = epec.MontaXmlEvento();
  EXPECT_EQ(Entre(xml, "vNF"), "0.30");
  EXPECT_EQ(Entre(xml, "vST"), "0.00");

  // Each negative value is too small for its own pattern: -0.004 and -0.001 vanish at two
  // decimals, -0.00004 at four. The CBS figures are ordinary ones, to show that real values keep
  // their digits.
  EventoBase credito("211110");
  credito.vBC = -0.004;
  credito.pCRED_IBS = -0.00004;
  credito.vCRED_IBS = -0.001;
  credito.pCRED_CBS = 0.125;
  credito.vCRED_CBS = 45.90 / 3;
  const QString c = credito.MontaXmlEvento();
  // Entre would not do here: gIBS and gCBS use the same element names inside, and it would return
  // the IBS value for both.
  EXPECT_TRUE(c.contains(QStringLiteral("<vBC>0.00</vBC><gIBS><cCredPres>00</cCredPres><pCredPres>0.0000</pCredPres>"
                                        "<vCredPres>0.00</vCredPres></gIBS><gCBS><cCredPres>00</cCredPres>"
                                        "<pCredPres>0.1250</pCredPres><vCredPres>15.30</vCredPres></gCBS>")))
      << c.toStdString();
}

// A bad authorisation code has to stop the request on this side, and correcting that one field on
// the same object is enough for the document to be written.
TEST(EventosNFe, AtorInteressadoComAutorizacaoInvalidaFalhaSemEnviar) {
  ConectorInstalado conector;
  EventoBase e("110150");
  e.SetCpfCnpjAutorizado(QStringLiteral("11222333000181"));
  e.TpAutorizacao = QStringLiteral("x");
  EXPECT_FALSE(e.Executa());
  EXPECT_EQ(e.Status(), "9000");
  // Status 9000 can also come from a connector's answer, so the empty call record is what proves
  // that nothing was sent.
  EXPECT_TRUE(conector->chamada.isEmpty());
  e.TpAutorizacao = QStringLiteral("1");
  EXPECT_TRUE(e.MontaXmlEvento().contains(QStringLiteral("<autXML><CNPJ>11222333000181</CNPJ></autXML>"
                                                         "<tpAutorizacao>1</tpAutorizacao><xCondUso>")));
}

// The party of an EPEC or of an authorised third party given empty: no event goes out naming a
// CPF of zeros.
TEST(EventosNFe, ParteSemDocumentoNaoViraZeros) {
  struct {
    const char *tipo, *numero, *motivo;
  } casos[] = {{"110140", "", "destinatário"},
               {"110140", "   ", "destinatário"},
               {"110150", "", "autorizado"},
               {"110150", " \t", "autorizado"},
               {"110140", "   .   .   -  ", "destinatário"},  // a mask left blank
               {"110150", "  .   .   /    -  ", "autorizado"}};
  // Both party fields receive the same blank number, and the type decides which one is missed: the
  // recipient for 110140, the authorised party for 110150. The reason in Detalhe has to name the
  // right one.
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " [" + c.numero + "]");
    ConectorInstalado conector;
    EventoBase e(c.tipo);
    e.SetCpfCnpj(QString::fromUtf8(c.numero));
    e.SetCpfCnpjAutorizado(QString::fromUtf8(c.numero));
    // A valid code, so that 110150 fails for the missing party and not for its authorisation.
    e.TpAutorizacao = QStringLiteral("1");
    // A mask without digits reads back as empty, not as its dots and dashes; the later check for a
    // missing party can then treat it like a blank.
    EXPECT_EQ(e.CpfCnpj(), QString());
    EXPECT_FALSE(e.Executa());
    EXPECT_EQ(e.Status(), "9000");
    EXPECT_TRUE(e.Detalhe().contains(QStringLiteral("sem o CNPJ ou CPF do ") + QString::fromUtf8(c.motivo)))
        << e.Detalhe().toStdString();
    EXPECT_TRUE(conector->chamada.isEmpty());
  }
}

// A party's number written with its mask, or longer than a CNPJ: the mask and surplus zeros on the
// left are dropped; a number still longer is refused before sending, never cut to its first 14
// characters (which name another party, or none).
TEST(EventosNFe, ParteMaisLongaQueUmCnpjNaoEhCortada) {
  struct {
    const char *numero, *lido, *elemento;
  } casos[] = {
      {"11.222.333/0001-81", "11222333000181", "<CNPJ>11222333000181</CNPJ>"},
      {"011222333000181", "11222333000181", "<CNPJ>11222333000181</CNPJ>"},
      {"0011.222.333/0001-81", "11222333000181", "<CNPJ>11222333000181</CNPJ>"},
      {" 123.456.789-01", "12345678901", "<CPF>12345678901</CPF>"},
      {"123.456.789-01\t", "12345678901", "<CPF>12345678901</CPF>"},
      {"00123456789", "00123456789", "<CPF>00123456789</CPF>"},
      {"123.456.789-01", "12345678901", "<CPF>12345678901</CPF>"},  // a CPF's mask fills 14 characters
      {"1.222.333/0001-81", "01222333000181", "<CNPJ>01222333000181</CNPJ>"},
      {"12345678901", "12345678901", "<CPF>12345678901</CPF>"},  // within 14: as written
      {"123456789012", "00123456789012", "<CNPJ>00123456789012</CNPJ>"},
  };
  // After the mask is gone, up to 14 digits are kept, zeros included, and beyond that leading
  // zeros are taken off: 011222333000181 has 15 digits and loses one. 1.222.333/0001-81 has 13 and
  // gains one. 00123456789 has 11 and stays a CPF with both its zeros.
  for (const auto &c : casos) {
    SCOPED_TRACE(c.numero);
    EventoBase epec("110140");
    epec.UF = QStringLiteral("SP");
    epec.SetCpfCnpj(QString::fromUtf8(c.numero));
    EXPECT_EQ(epec.CpfCnpj(), QString::fromUtf8(c.lido));
    EXPECT_TRUE(epec.MontaXmlEvento().contains(QStringLiteral("<UF>SP</UF>") + QString::fromUtf8(c.elemento)))
        << epec.MontaXmlEvento().toStdString();
    // The authorised party has its own setter and its own element, so the same numbers are put
    // through that path too.
    EventoBase ator("110150");
    ator.TpAutorizacao = QStringLiteral("0");
    ator.SetCpfCnpjAutorizado(QString::fromUtf8(c.numero));
    EXPECT_TRUE(ator.MontaXmlEvento().contains(QStringLiteral("<autXML>") + QString::fromUtf8(c.elemento)));
  }
  for (const char *tipo : {"110140", "110150"}) {
    SCOPED_TRACE(tipo);
    ConectorInstalado conector;
    EventoBase e(tipo);
    e.TpAutorizacao = QStringLiteral("1");
    // Fifteen digits with no zero in front to drop. Its first 14 are 11222333000181, the very
    // party used in the rows above, so cutting it would address the event to someone else.
    e.SetCpfCnpj(QStringLiteral("112223330001810"));
    e.SetCpfCnpjAutorizado(QStringLiteral("11.222.333/0001-810"));
    EXPECT_FALSE(e.Executa());
    EXPECT_EQ(e.Status(), "9000");
    EXPECT_TRUE(e.Detalhe().contains(QStringLiteral("inválido"))) << e.Detalhe().toStdString();
    EXPECT_TRUE(conector->chamada.isEmpty());
  }
}

// Follows one successful sending from end to end: the text handed to the connector, the fields
// read from the answer and the copy left on disk.
TEST(EventosNFe, ExecutaLeProtocoloEGuardaCopia) {
  ConectorInstalado conector;
  QTemporaryDir pasta;
  // Must be set before Executa, which writes the copy. The folder is deleted when pasta goes out
  // of scope, so the static is cleared below; otherwise later events would be pointed at a folder
  // that is gone.
  TEvento::PastaCopias = pasta.path();
  // Two statuses travel in an answer: NfeStatus is the connector's and NfeCStat the authority's.
  // With 0000 and 135 present, Status() has to report 135.
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "135"}, {"NfeXMotivo", "Evento registrado"},
                                {"NfeProtocolo", "135250000000009"}, {"NfeEnv", "<![CDATA[<envEvento/>]]>"},
                                {"NfeDtHrProcessamento", "2025-01-02 10:21:00"}});
  EventoBase e("110110");
  e.MotivoOUCorrecao = QStringLiteral("Linha 1\r\nLinha: 2, ok.");
  EXPECT_TRUE(e.Executa());
  TEvento::PastaCopias.clear();
  EXPECT_EQ(conector->documento, e.XmlEnvioEvento());
  // The line break, a carriage return plus a line feed, becomes one space and not two.
  EXPECT_EQ(Entre(e.XmlEnvioEvento(), "xCorrecao"), "Linha 1 Linha: 2, ok.");
  EXPECT_EQ(e.ProtocoloEvento(), "135250000000009");
  EXPECT_EQ(e.Status(), "135");
  EXPECT_EQ(e.DtHrRecebimento(), runtime::EncodeDateTime(2025, 1, 2, 10, 21, 0));
  EXPECT_EQ(QDir(pasta.path()).entryList({"*-eve.xml"}).size(), 1);
}

// The answer's own nProt wins; an answer (plain, or one that does not decompress) that carries none
// keeps the protocol the connector named: a registered cancellation must not lose its protocol.
TEST(EventosNFe, ProtocoloDoEventoSemNProtNaResposta) {
  // The three numbers differ in their last digits so that the source can be told: 10 comes from
  // the nProt inside the answer and 09 from the connector's own field.
  const struct {
    const char *nome;
    QString comp, protocolo;
  } casos[] = {
      {"nProt da resposta vence",
       QStringLiteral("<retEnvEvento><retEvento><infEvento><cStat>135</cStat><nProt>135250000000010</nProt>"
                      "</infEvento></retEvento></retEnvEvento>"),
       QStringLiteral("135250000000010")},
      {"resposta sem nProt", QStringLiteral("<retEnvEvento><cStat>135</cStat></retEnvEvento>"),
       QStringLiteral("135250000000009")},
      {"resposta que não descompacta", QStringLiteral("H4sIAAAA"), QStringLiteral("135250000000009")},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    ConectorInstalado conector;
    conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "135"}, {"NfeXMotivo", "Evento registrado"},
                                  {"NfeProtocolo", "135250000000009"}, {"NfceXmlComp", caso.comp}});
    EventoBase e("110111");
    // The protocol of the invoice being cancelled, an input. It ends in 01 and must not turn up as
    // ProtocoloEvento, which belongs to the event.
    e.Protocolo = QStringLiteral("135250000000001");
    e.MotivoOUCorrecao = QStringLiteral("Cancelamento por erro de digitacao");
    e.Executa();
    EXPECT_EQ(e.ProtocoloEvento(), caso.protocolo);
  }
}

// The key joins state 35, year 25, the CNPJ, model 55, the series in three digits and both range
// ends in nine: 2 + 2 + 14 + 2 + 3 + 9 + 9 = 41. The XML writes the same series and numbers
// without padding, as 1, 10 and 20.
TEST(InutilizacaoNFe, DocumentoEChave) {
  TInutilizaNfe i;
  PreencheInutilizacaoExemplo(i, QStringLiteral("Numeracao pulada & perdida"));
  EXPECT_EQ(i.ChaveDeAcesso(), "35251234567800019555001000000010000000020");
  EXPECT_EQ(i.ChaveDeAcesso().size(), 41);
  EXPECT_EQ(i.MontaXmlInutilizacao(),
            "<infInut Id=\"ID35251234567800019555001000000010000000020\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
            "<cUF>35</cUF><ano>25</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
            "<nNFFin>20</nNFFin><xJust>Numeracao pulada e perdida</xJust></infInut>");
}

// The range numbers are floats written with the formats "0" and "000000000": a fraction rounds
// to the nearest whole number, and a number wider than nine digits only lengthens the key.
TEST(InutilizacaoNFe, NumerosDaFaixaPeloFormato) {
  struct Caso {
    double ini, fin;
    const char *textoIni, *textoFin, *chaveNumeros;
  } casos[] = {
      {10.6, 20.4, "11", "20", "000000011000000020"},
      {999999998.7, 999999999.6, "999999999", "1000000000", "9999999991000000000"},
  };
  // In the second row 999999999.6 rounds up to 1000000000, ten digits, and the key grows from 41
  // to 42 characters. Key and XML must round alike, or the Id would name another range than nNFIni
  // and nNFFin.
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.textoIni);
    TInutilizaNfe i;
    PreencheInutilizacaoExemplo(i, QStringLiteral("Pulada"));
    i.nNFIni = c.ini;
    i.nNFFin = c.fin;
    EXPECT_EQ(i.ChaveDeAcesso(), QStringLiteral("35251234567800019555001") + QLatin1String(c.chaveNumeros));
    const QString xml = i.MontaXmlInutilizacao();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nNFIni>%1</nNFIni>").arg(QLatin1String(c.textoIni)))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nNFFin>%1</nNFFin>").arg(QLatin1String(c.textoFin)))) << xml.toStdString();
  }
}

// The processed document joins the request and the answer under one ProcInutNFe, and both inner
// elements receive the namespace that the connector's texts lack.
TEST(InutilizacaoNFe, RetornoMontaProcessado) {
  ConectorInstalado conector;
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "102"}, {"NfeProtocolo", "135"},
                                {"NfeEnv", "<![CDATA[<inutNFe versao=\"4.00\"><infInut/></inutNFe>]]>"},
                                {"NfeXml", "<![CDATA[<retInutNFe versao=\"4.00\"><infInut/></retInutNFe>]]>"}});
  TInutilizaNfe i;
  EXPECT_TRUE(i.Executa());
  EXPECT_EQ(i.Protocolo(), "135");
  EXPECT_EQ(i.XmlInutilizacao,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
            "versao=\"4.00\"><infInut/></inutNFe><retInutNFe versao=\"4.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut/></retInutNFe></ProcInutNFe>");
  // The same object is used again on purpose: after a failed call the protocol 135 of the first
  // one must be gone, and the processed document must hold an empty inutNFe in place of the
  // earlier request.
  conector->falha = QStringLiteral("sem biblioteca");
  EXPECT_FALSE(i.Executa());
  EXPECT_TRUE(i.Protocolo().isEmpty());
  EXPECT_TRUE(i.XmlInutilizacao.contains(QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                                        "versao=\"4.00\"></inutNFe>")));
}

// The Boolean says whether the range was invalidated: only the authority's 102 does it. A refusal
// keeps its status, reason and the processed document for the caller, but answers False.
TEST(InutilizacaoNFe, SoStatus102Inutiliza) {
  // One connector serves all rows; its answer is replaced on each turn, while the request is new
  // each time so that nothing carries over.
  ConectorInstalado conector;
  const struct {
    const char *status, *cStat, *motivo;
    bool inutilizado;
  } casos[] = {
      {"0000", "102", "Inutilizacao de numero homologado", true},
      {"0000", "241", "Rejeicao: Um numero da faixa ja foi utilizado", false},
      {"0000", "563", "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa", false},
      {"0000", "", "", false},  // the connector went through, the authority said nothing
      {"9000", "", "Erro", false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.cStat);
    conector->resposta =
        Retorno({{"NfeStatus", c.status}, {"NfeMotivo", "Erro"}, {"NfeCStat", c.cStat}, {"NfeXMotivo", c.motivo},
                 {"NfeXml", QStringLiteral("<![CDATA[<retInutNFe versao=\"4.00\"><infInut><cStat>%1</cStat>"
                                           "</infInut></retInutNFe>]]>")
                                .arg(QLatin1String(c.cStat))}});
    TInutilizaNfe i;
    EXPECT_EQ(i.Executa(), c.inutilizado);
    // The authority's status comes first, and the connector's is used when there is none: the row
    // with 0000 and no cStat reports 0000 and still answers False.
    EXPECT_EQ(i.Status(), *c.cStat ? QString::fromLatin1(c.cStat) : QString::fromLatin1(c.status));
    // Compared by its beginning, which leaves open what may follow the authority's reason.
    EXPECT_TRUE(i.Motivo().startsWith(QLatin1String(c.motivo))) << i.Motivo().toStdString();
    // Without an authority status there is none to look for in the processed document; with one,
    // it must be there for refusals as well.
    if (*c.cStat)
      EXPECT_TRUE(i.XmlInutilizacao.contains(QStringLiteral("<cStat>%1</cStat>").arg(QLatin1String(c.cStat))));
  }
}

// The Boolean says whether the authority registered the event: 135, 136, 155 (and for a
// cancellation the former service's 101 and 151), and a processed lot (128) only when every event
// in its answer was registered. A refusal keeps its status, reason and answer for the caller, but
// answers False.
TEST(EventosNFe, SoEventoRegistradoRetornaVerdadeiro) {
  // Shared by all rows, with resposta set anew before each Executa.
  ConectorInstalado conector;
  QTemporaryDir pasta;
  // Sends the copies of these events to a temporary folder; the static is cleared after the last
  // row.
  TEvento::PastaCopias = pasta.path();
  // Builds the answer for a single event, used alone or placed inside a lot.
  const auto retEvento = [](const char *cStat) {
    return QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cStat>%1</cStat>"
                          "<xMotivo>m</xMotivo></infEvento></retEvento>")
        .arg(QLatin1String(cStat));
  };
  // The opening of a processed lot, left unclosed so that each row can append its events and the
  // end tag. Its own cStat is 128 whatever the events say.
  const QString lote = QStringLiteral("<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                      "<idLote>7</idLote><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>");
  // The rows with 128 show that the lot's status does not decide alone: 135 with 136 is True, 135
  // with 573 is False, and a lot with no event or one that cannot be read is False too. The 101
  // row has no XML and succeeds by its status alone.
  const struct {
    const char *status, *cStat, *motivo;
    QString xml;
    bool registrado;
  } casos[] = {
      {"0000", "135", "Evento registrado e vinculado a NF-e", retEvento("135"), true},
      {"0000", "136", "Evento registrado, mas nao vinculado a NF-e", retEvento("136"), true},
      {"0000", "155", "Cancelamento homologado fora de prazo", retEvento("155"), true},
      {"0000", "101", "Cancelamento de NF-e homologado", QString(), true},
      {"0000", "573", "Rejeicao: Duplicidade de Evento", retEvento("573"), false},
      {"0000", "580", "Rejeicao: O evento exige uma NF-e autorizada", retEvento("580"), false},
      {"0000", "128", "Lote de evento processado", lote + retEvento("135") + retEvento("136") + "</retEnvEvento>",
       true},
      {"0000", "128", "Lote de evento processado", lote + retEvento("135") + retEvento("573") + "</retEnvEvento>",
       false},
      {"0000", "128", "Lote de evento processado", lote + "</retEnvEvento>", false},  // no event in it
      {"0000", "128", "Lote de evento processado", QStringLiteral("<retEnvEvento>"), false},  // does not read
      {"0000", "", "", QString(), false},  // the connector went through, the authority said nothing
      {"9000", "", "Erro", QString(), false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.cStat) + " " + c.xml.toStdString());
    conector->resposta = Retorno({{"NfeStatus", c.status}, {"NfeMotivo", "Erro"}, {"NfeCStat", c.cStat},
                                  {"NfeXMotivo", c.motivo},
                                  {"NfeXml", QStringLiteral("<![CDATA[") + c.xml + QStringLiteral("]]>")}});
    // A cancellation, because 101 counts as registered for that type.
    EventoBase e("110111");
    e.MotivoOUCorrecao = QStringLiteral("Pedido cancelado pelo cliente");
    EXPECT_EQ(e.Executa(), c.registrado);
    EXPECT_EQ(e.Status(), *c.cStat ? QString::fromLatin1(c.cStat) : QString::fromLatin1(c.status));
    EXPECT_TRUE(e.Motivo().startsWith(QLatin1String(c.motivo))) << e.Motivo().toStdString();
    // The answer is kept exactly as received, refused or not, including the lot that does not
    // read.
    if (*c.cStat) EXPECT_EQ(e.XmlRetorno(), c.xml);
  }
  TEvento::PastaCopias.clear();
}
