// The SOAP layer and the three contracts without a peer: objects to XML and back (set and unset
// optional members, nil, lists, date-times), the envelope of each style, faults and bad answers;
// the scheduling bridge (RPC/encoded) against the loopback HTTP server.
#include "common/http/RequisicaoHTTP.h"
#include "common/soap/ClienteSOAP.h"
#include "integrations/soap/ContratosSOAP.h"
#include "integrations/soap/GatewaySMS.h"
#include "integrations/soap/ParceiroFI.h"
#include "integrations/soap/PonteAgendamento.h"
#include "tests/support/ServidorHTTPSLocal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace soap;

namespace {

// The envelope test compares the request's namespace with this value, so the host given here has
// to be the one the registered SMS contract was built with.
const QString kNsSMS = GatewaySMS::NamespaceSMS(QStringLiteral("sms.example.com"));

class ContratosSOAPTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The tests look interfaces up by name and
  // dereference the answer at once, so the contracts must already be registered by then.
  static void SetUpTestSuite() { ContratosSOAP::Registra(); }
};

QString Xml(const TObjetoSOAP &obj, const char *elemento) {
  return QString::fromUtf8(EscreveObjeto(obj, QLatin1String(elemento)));
}

// Writes the object as XML and reads it back as T. The element is called "x" because the reader
// gets the type from T::TipoDe() and not from the root's name. The caller owns the result, and T
// has to be the class of the object passed in.
template <class T>
std::unique_ptr<T> Volta(const TObjetoSOAP &obj) {
  return Como<T>(LeObjeto(EscreveObjeto(obj, QStringLiteral("x")), T::TipoDe()));
}

// Each text is parsed and written again, so one row checks both directions. Milliseconds come out
// with three digits (".5" becomes ".500", ".123456" becomes ".123"), "Z" stays "Z", and a time
// without a zone gains none. 24:00:00 is midnight of the next day, here crossing into 2024.
// Refused are 29 February of a common year, a blank in place of "T", an offset beyond 14 hours and
// the empty text.
TEST_F(ContratosSOAPTest, DataHoraXML) {
  struct Caso {
    const char *texto;
    const char *escrito;  // nullptr: refused
  } casos[] = {
      {"2024-02-29T13:45:10.123-03:00", "2024-02-29T13:45:10.123-03:00"},
      {"2024-01-05T08:00:00Z", "2024-01-05T08:00:00.000Z"},
      {"2024-01-05T08:00:00", "2024-01-05T08:00:00.000"},
      {"2024-01-05T08:00:00.5+05:30", "2024-01-05T08:00:00.500+05:30"},
      {"2024-01-05T08:00:00.123456", "2024-01-05T08:00:00.123"},
      {"2023-12-31T24:00:00", "2024-01-01T00:00:00.000"},
      {"2023-02-29T10:00:00", nullptr},
      {"2024-01-05 08:00:00", nullptr},
      {"2024-01-05T08:00:00+15:00", nullptr},
      {"", nullptr},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.texto);
    if (c.escrito) {
      EXPECT_EQ(TXSDateTime::XSToNative(QLatin1String(c.texto)).NativeToXS(), QLatin1String(c.escrito));
    } else {
      EXPECT_THROW(TXSDateTime::XSToNative(QLatin1String(c.texto)), runtime::EConvertError);
    }
  }
}

TEST_F(ContratosSOAPTest, MembrosOpcionaisSoQuandoDefinidos) {
  GatewaySMS::sendSmsReq req;
  req.to_ = QStringLiteral("5511999998888");
  // Holds accented letters, angle brackets and an ampersand, so the encoding and the escaping are
  // both exercised, and the comparison after reading proves that the escapes are undone.
  req.msg = QStringLiteral("Revisão <agendada> & confirmada");
  // The second argument is the zone's offset in minutes: -180 is written as "-03:00" and the clock
  // time stays 09:30.
  req.schedule = TXSDateTime(runtime::EncodeDateTime(2024, 3, 1, 9, 30, 0), -180);
  req.callbackOption = GatewaySMS::callbackOption::FINAL;
  // A negative byte: it has to come back as -8, which a reader treating the byte as unsigned would
  // turn into 248.
  req.dataCoding = qint8(-8);
  const QString xml = Xml(req, "sendSmsReq");
  // External name "to", members unqualified, unset optional members absent.
  EXPECT_TRUE(xml.contains(QLatin1String("<to>5511999998888</to>"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QLatin1String("&lt;agendada&gt; &amp; confirmada"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QLatin1String("<callbackOption>FINAL</callbackOption>")));
  EXPECT_TRUE(xml.contains(QLatin1String("<schedule>2024-03-01T09:30:00.000-03:00</schedule>")));
  // The names are searched without the closing bracket, so a filled element and an empty one are
  // both caught. "to_" is the C++ name of the member and must not leak into the XML in place of
  // "to".
  for (const char *ausente : {"<from", "<id", "<expiryDate", "<timeToLive", "<aggregate", "to_"})
    EXPECT_FALSE(xml.contains(QLatin1String(ausente))) << ausente;

  // Reading keeps the difference between set and unset: the values return equal, and a member with
  // no element in the XML stays undefined instead of becoming an empty value.
  auto volta = Volta<GatewaySMS::sendSmsReq>(req);
  EXPECT_EQ(volta->to_.Valor(), req.to_.Valor());
  EXPECT_EQ(volta->msg.Valor(), req.msg.Valor());
  EXPECT_EQ(volta->schedule.Valor(), req.schedule.Valor());
  EXPECT_EQ(volta->callbackOption.Valor(), GatewaySMS::callbackOption::FINAL);
  EXPECT_EQ(volta->dataCoding.Valor(), -8);
  EXPECT_FALSE(volta->from.Definido());
  EXPECT_FALSE(volta->timeToLive.Definido());

  // A required member is written even when never set.
  GatewaySMS::getStatusSmsReq status;
  EXPECT_TRUE(Xml(status, "getStatusSmsReq").contains(QLatin1String("<id/>")));
}

// Two list shapes exist. "mos" has one wrapper element with the "mo" items inside it, while
// "sendSmsReq" repeats directly under its parent with no wrapper.
TEST_F(ContratosSOAPTest, ListasEmbrulhadasERepetidas) {
  GatewaySMS::getMoResp resp;
  resp.status = QStringLiteral("00");
  // 1 << 40 is 1099511627776, which does not fit in 32 bits, so an id cut to an int anywhere on
  // the way would show.
  for (qint64 id : {qint64(1) << 40, qint64(7)}) {
    GatewaySMS::mo &m = resp.mos.Adiciona();
    m.id = id;
    m.body = QStringLiteral("SIM");
  }
  const QString xml = Xml(resp, "getMoResp");
  // The text ends with a second opening "mo" right after the first item is closed, which proves
  // that both items share a single "mos" wrapper.
  EXPECT_TRUE(xml.contains(QLatin1String("<mos><mo><id>1099511627776</id><body>SIM</body></mo><mo>")))
      << xml.toStdString();
  auto volta = Volta<GatewaySMS::getMoResp>(resp);
  // An assertion that stops the test, because the lines after it index the list. The status
  // checked last is a plain member next to the list, so the reader must also find its way out of
  // the wrapper.
  ASSERT_EQ(volta->mos.size(), 2u);
  EXPECT_EQ(volta->mos[0].id.Valor(), qint64(1) << 40);
  EXPECT_EQ(volta->status.Valor(), QStringLiteral("00"));

  GatewaySMS::sendSmsMultiReq multi;
  multi.sendSmsReq.Adiciona().to_ = QStringLiteral("1");
  multi.sendSmsReq.Adiciona().to_ = QStringLiteral("2");
  const QString xmlMulti = Xml(multi, "sendSmsMultiReq");
  // The closing bracket in the searched text matters: it keeps the count to the items, whatever
  // else begins with the same letters.
  EXPECT_EQ(xmlMulti.count(QLatin1String("<sendSmsReq>")), 2) << xmlMulti.toStdString();
  EXPECT_FALSE(xmlMulti.contains(QLatin1String("<aggregate")));
  auto voltaMulti = Volta<GatewaySMS::sendSmsMultiReq>(multi);
  ASSERT_EQ(voltaMulti->sendSmsReq.size(), 2u);
  EXPECT_EQ(voltaMulti->sendSmsReq[1].to_.Valor(), QStringLiteral("2"));
}

// Every member of an object filled: scalars with a value of their kind, objects and two list
// items filled the same way, down to `nivel` levels.
void Preenche(TObjetoSOAP &obj, int nivel) {
  // Collects the object's type and its bases up to the root. Each type lists its own members only,
  // so without this walk the inherited ones would stay unset.
  std::vector<const TTipoInfo *> cadeia;
  for (const TTipoInfo *t = &obj.Tipo(); t; t = t->base) cadeia.push_back(t);
  for (const TTipoInfo *t : cadeia)
    for (const TMembro &m : t->membros) {
      switch (m.genero) {
        case TGenero::Objeto:
        case TGenero::Lista:
          // Ends the recursion: at level 0 nested objects and lists stay unset. A class that
          // contains its own kind would otherwise never stop being filled.
          if (nivel == 0) break;
          // Two items for a list, so that repetition and order are exercised, and one object for a
          // single member.
          for (int i = 0; i < (m.genero == TGenero::Lista ? 2 : 1); ++i) {
            auto item = m.tipoObjeto().cria({});
            // The item is filled before it is handed over, since the move on the next line gives
            // its ownership to the parent and leaves the pointer empty.
            Preenche(*item, nivel - 1);
            m.recebeObjeto(obj, std::move(item));
          }
          break;
        // The member's own name is part of the text ("cep" gives "cep ção <&>"), so two text
        // members swapped on the way would differ in the second XML.
        case TGenero::Texto: m.defineTexto(obj, QStringLiteral("%1 ção <&>").arg(QLatin1String(m.nome))); break;
        // The lowest 32-bit integer, a value whose positive counterpart does not fit in the type.
        case TGenero::Inteiro: m.defineTexto(obj, QStringLiteral("-2147483648")); break;
        // 2^53 + 1, the first whole number a double cannot hold: a conversion through floating
        // point would return 9007199254740992.
        case TGenero::Inteiro64: m.defineTexto(obj, QStringLiteral("9007199254740993")); break;
        case TGenero::Byte: m.defineTexto(obj, QStringLiteral("-128")); break;
        case TGenero::DataHora: m.defineTexto(obj, QStringLiteral("1999-12-31T23:59:59.999-02:00")); break;
        // Takes the last value of the enumeration, so that a reader falling back to the first one
        // is noticed when there is more than one. The list of values must not be empty.
        case TGenero::Enumeracao: m.defineTexto(obj, QLatin1String(m.enumeracao->valores.back())); break;
      }
    }
}

// Each class of the three contracts, filled, written and read back, writes the same XML again
// (literal and encoded): no member is lost, renamed on the way or read as another kind.
TEST_F(ContratosSOAPTest, TodaClasseVaiEVoltaIgual) {
  int classes = 0;
  for (const TTipoInfo *tipo : RegistroTipos().Classes()) {
    SCOPED_TRACE(tipo->nome);
    auto obj = tipo->cria(QStringLiteral("falha"));
    // Two levels: the members of the object, the objects inside it and the ones inside those. The
    // deepest ones get only their scalar members.
    Preenche(*obj, 2);
    for (bool codificado : {false, true}) {
      const QByteArray xml = EscreveObjeto(*obj, QStringLiteral("x"), codificado);
      auto volta = LeObjeto(xml, *tipo);
      // Compares addresses, not contents: a class has a single type record, so this proves that
      // the object read is of the exact class and not of a base.
      EXPECT_EQ(&volta->Tipo(), tipo);
      // The second writing is compared with the first, which covers each member without listing
      // them by hand. The conversion to QString gives readable text when it fails.
      EXPECT_EQ(QString::fromUtf8(EscreveObjeto(*volta, QStringLiteral("x"), codificado)), QString::fromUtf8(xml));
    }
    ++classes;
  }
  // A lower bound of 63 classes. It keeps the test from passing on a registry that is empty or
  // only partly filled, where the loop would have little or nothing to check.
  EXPECT_GE(classes, 37 + 26);
}

TEST_F(ContratosSOAPTest, RegistrosDoParceiroQualificadosENulos) {
  const ParceiroFI::TNamespaces ns = ParceiroFI::NamespacesParceiro(QStringLiteral("parceiro.example.com"));
  ParceiroFI::FichaCadastralPFIn ficha;
  ficha.nome = QStringLiteral("João");
  ficha.conjuge = nullptr;  // set, no value: nil
  ficha.enderecos.Adiciona().cep = QStringLiteral("01001000");
  ficha.enderecos.Adiciona().cep = QStringLiteral("20040002");
  ficha.estadoCivil = 2;
  const QString xml = Xml(ficha, "fichaPF");
  EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:NS1=\"%1\"").arg(ns.entrada))) << xml.toStdString();
  // A member given a null pointer counts as set and is written as nil. One that was never touched,
  // like "cpf" below, leaves no element at all.
  EXPECT_TRUE(xml.contains(QLatin1String("<NS1:conjuge xsi:nil=\"true\"/>"))) << xml.toStdString();
  EXPECT_EQ(xml.count(QLatin1String("<NS1:enderecos>")), 2);
  EXPECT_FALSE(xml.contains(QLatin1String("cpf")));

  auto volta = Volta<ParceiroFI::FichaCadastralPFIn>(ficha);
  // The two states again after reading: nil gives a member that is defined but holds no object, so
  // Definido() alone does not allow it to be dereferenced.
  EXPECT_TRUE(volta->conjuge.Definido());
  EXPECT_FALSE(volta->conjuge);
  ASSERT_EQ(volta->enderecos.size(), 2u);
  EXPECT_EQ(volta->enderecos[1].cep.Valor(), QStringLiteral("20040002"));
  EXPECT_EQ(volta->estadoCivil.Valor(), 2);
  EXPECT_FALSE(volta->cpf.Definido());

  // Results extend FIResult: its members first, message under its external name; a nil int
  // reads as set without a value.
  ParceiroFI::StatusVendaResult status;
  // The derived class's member is assigned first on purpose: the order in the XML comes from the
  // type description, base before derived, and not from the order of assignment.
  status.statusVenda = 3;
  status.message_ = QStringLiteral("ok");
  const QString xmlStatus = Xml(status, "return");
  EXPECT_LT(xmlStatus.indexOf(QLatin1String(":message>ok")), xmlStatus.indexOf(QLatin1String(":statusVenda>3")));
  // Handwritten XML, without prefixes on the elements although the writer qualifies them, and with
  // one unknown element in it. The reader accepts the first and skips the second.
  auto lido = Como<ParceiroFI::StatusVendaResult>(LeObjeto(
      QStringLiteral("<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><statusCode>0</statusCode>"
                     "<statusVenda xsi:nil=\"true\"/><desconhecido>1</desconhecido></r>")
          .toUtf8(),
      ParceiroFI::StatusVendaResult::TipoDe()));
  // Three different states in one answer: a value of 0 is set and has a value, a nil element is
  // set without one, and a missing element is not set.
  EXPECT_TRUE(lido->statusCode.Definido());
  EXPECT_EQ(lido->statusCode.Valor(), 0);
  EXPECT_TRUE(lido->statusVenda.Definido());
  EXPECT_FALSE(lido->message_.Definido());
}

TEST_F(ContratosSOAPTest, EnvelopesDeCadaEstilo) {
  const TInterfaceInfo &sms = *RegistroInterfaces().Interface(QStringLiteral("SmsService"));
  GatewaySMS::sendSmsReq req;
  req.to_ = QStringLiteral("55");
  req.msg = QStringLiteral("oi");
  // Object arguments travel as pointers to the common base class. The cast gives the list element
  // that type, the same one the null arguments further down need.
  const QString bare =
      QString::fromUtf8(MontaPedido(sms, *sms.Operacao(QStringLiteral("sendSms")), {static_cast<const TObjetoSOAP *>(&req)}));
  // The request object is the body part, in the gateway's namespace; its members unqualified.
  EXPECT_TRUE(bare.contains(QStringLiteral("<SOAP-ENV:Body><NS1:sendSmsReq xmlns:NS1=\"%1\"><to>55</to><msg>oi</msg>"
                                           "</NS1:sendSmsReq></SOAP-ENV:Body>")
                                .arg(kNsSMS)))
      << bare.toStdString();
  // The gateway's operation declares no action, which gives an empty text, unlike the partner's
  // "urn:iniciaVenda" checked below.
  EXPECT_EQ(sms.AcaoSOAP(QStringLiteral("sendSms")), QString());

  const TInterfaceInfo &venda = *RegistroInterfaces().Interface(QStringLiteral("VendaPortType"));
  const ParceiroFI::TNamespaces ns = ParceiroFI::NamespacesParceiro(QStringLiteral("parceiro.example.com"));
  ParceiroFI::FIHeader header;
  header.key = QStringLiteral("k");
  const QString wrapped = QString::fromUtf8(MontaPedido(venda, *venda.Operacao(QStringLiteral("faturaPedido")),
                                                        {static_cast<const TObjetoSOAP *>(&header), 12, 345,
                                                         QStringLiteral("2024-03-01")}));
  // In the wrapped style an element named after the operation holds the arguments in their
  // declared order. The wrapper and the plain values are in the service's namespace, while the
  // header object brings the namespace of its own type, hence the second prefix.
  EXPECT_TRUE(wrapped.contains(QStringLiteral("<NS1:faturaPedido xmlns:NS1=\"%1\"><NS2:header xmlns:NS2=\"%2\">"
                                              "<NS2:key>k</NS2:key></NS2:header><NS1:numeroPedidoDMS>12</NS1:numeroPedidoDMS>"
                                              "<NS1:numeroNotaFiscal>345</NS1:numeroNotaFiscal>"
                                              "<NS1:dataFaturamento>2024-03-01</NS1:dataFaturamento></NS1:faturaPedido>")
                                   .arg(ns.servico, ns.parametros)))
      << wrapped.toStdString();
  EXPECT_EQ(venda.AcaoSOAP(QStringLiteral("iniciaVenda")), QStringLiteral("urn:iniciaVenda"));
  // The nulls are cast so that they count as object arguments without a value. They are still
  // written, as nil, and the first one gets prefix NS3 because the wrapper and the header took NS1
  // and NS2.
  const QString nulo = QString::fromUtf8(MontaPedido(venda, *venda.Operacao(QStringLiteral("iniciaVenda")),
                                                     {static_cast<const TObjetoSOAP *>(&header),
                                                      static_cast<const TObjetoSOAP *>(nullptr),
                                                      static_cast<const TObjetoSOAP *>(nullptr),
                                                      static_cast<const TObjetoSOAP *>(nullptr)}));
  EXPECT_TRUE(nulo.contains(QStringLiteral("<NS3:veiculo xmlns:NS3=\"%1\" xsi:nil=\"true\"/>").arg(ns.entrada)))
      << nulo.toStdString();

  // Arguments that do not fit the operation are refused before anything is sent.
  EXPECT_THROW(MontaPedido(venda, *venda.Operacao(QStringLiteral("faturaPedido")), {12}), runtime::Exception);
  // An object of the SMS contract in a partner operation: being some SOAP object is not enough,
  // its class has to fit the parameter.
  EXPECT_THROW(MontaPedido(venda, *venda.Operacao(QStringLiteral("cancelaVenda")),
                           {static_cast<const TObjetoSOAP *>(&req), 1}),
               runtime::Exception);
}

TEST_F(ContratosSOAPTest, RespostasRuinsSaoErrosClaros) {
  const TInterfaceInfo &sms = *RegistroInterfaces().Interface(QStringLiteral("SmsService"));
  const TOperacao &op = *sms.Operacao(QStringLiteral("getSmsStatus"));
  // Wraps a body in a valid SOAP 1.1 envelope. The prefix "e" differs from the one the client
  // writes, so the reader has to go by the namespace and not by the prefix.
  auto envelope = [](const QString &corpo) {
    return (QStringLiteral("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>") + corpo +
            QStringLiteral("</e:Body></e:Envelope>"))
        .toUtf8();
  };
  // "trecho" is a piece of the expected message, not the whole. The last row shows the detail
  // wanted for a bad value: the class and the member where "ontem" was found.
  struct Caso {
    const char *nome;
    QByteArray resposta;
    const char *trecho;
  } casos[] = {
      {"não XML", "<html><body>erro", "Resposta SOAP inválida: XML inválido"},
      {"DOCTYPE", "<!DOCTYPE e [<!ENTITY a \"aaaa\">]><e>&a;</e>", "DOCTYPE"},
      {"outro documento", "<Envelope><Body/></Envelope>", "não é um envelope SOAP 1.1"},
      {"corpo vazio", envelope({}), "Body vazio"},
      {"data ruim", envelope(QStringLiteral("<r><received>ontem</received></r>")), "getSmsStatusResp2.received"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      // None of these answers is a fault, so a fault exception fails the test just as a normal
      // return does. Only an ordinary exception with the expected words passes.
      LeResposta(sms, op, c.resposta);
      ADD_FAILURE() << "aceitou";
    } catch (const ERemotableException &e) {
      ADD_FAILURE() << "falha SOAP: " << e.Message().toStdString();
    } catch (const runtime::Exception &e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.trecho))) << e.Message().toStdString();
    }
  }

  // A fault whose detail names no registered class: the generic fault, with code and text.
  try {
    // The handler for the gateway's own fault class comes first: it would catch a fault wrongly
    // matched to that contract before the generic handler could accept it. The code is kept as
    // sent, with its prefix.
    LeResposta(sms, op,
               envelope(QStringLiteral("<e:Fault><faultcode>e:Server</faultcode><faultstring>Indisponível</faultstring>"
                                       "<detail><x:Outra xmlns:x=\"urn:x\"/></detail></e:Fault>")));
    ADD_FAILURE() << "aceitou";
  } catch (const GatewaySMS::SmsServiceException &) {
    ADD_FAILURE() << "classe errada";
  } catch (const ERemotableException &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Indisponível"));
    EXPECT_EQ(e.FaultCode, QStringLiteral("e:Server"));
    EXPECT_TRUE(e.FaultDetail.contains(QLatin1String("Outra")));
  }
}

// The bridge in RPC/encoded style, against a loopback server that checks what it receives.
TEST_F(ContratosSOAPTest, PonteAgendamentoRPCCodificado) {
  // The handler checks the request and answers with a fault if anything differs. A mismatch thus
  // reaches the test as an exception with the text "pedido inesperado" instead of a silent pass.
  ServidorHTTPSLocal servidor([](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    r.tipo = "text/xml; charset=utf-8";
    // What the encoded style asks for: a quoted action made of namespace, "#" and operation, the
    // encodingStyle attribute, and a parameter that carries its xsi:type. The ampersand must
    // arrive escaped.
    const bool esperado =
        p.cabecalho("soapaction") == "\"urn:QuorOssGMIntf-IQuorOssGM#EnviaAgendamento\"" &&
        p.cabecalho("content-type") == "text/xml; charset=utf-8" &&
        p.corpo.find("SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"") != std::string::npos &&
        p.corpo.find("<NS1:EnviaAgendamento xmlns:NS1=\"urn:QuorOssGMIntf-IQuorOssGM\">"
                     "<Parametros xsi:type=\"xsd:string\">OS=1;Placa=ABC1D23 &amp; cia</Parametros>") !=
            std::string::npos;
    if (!esperado) {
      // The fault comes with HTTP status 500. The client has to read the body and raise the fault,
      // not report a plain HTTP error.
      r.status = 500;
      r.corpo = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>pedido inesperado</faultstring>"
                "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
      return r;
    }
    r.corpo = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body><NS1:EnviaAgendamentoResponse "
              "xmlns:NS1=\"urn:QuorOssGMIntf-IQuorOssGM\"><return xsi:type=\"xsd:string\">OK;Agendamento=77</return>"
              "</NS1:EnviaAgendamentoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return r;
  });
  auto ponte = PonteAgendamento::GetIQuorOssGM(QString::fromStdString(servidor.url() + "/soap/IQuorOssGM"));
  EXPECT_EQ(ponte->EnviaAgendamento(QStringLiteral("OS=1;Placa=ABC1D23 & cia")), QStringLiteral("OK;Agendamento=77"));
  // Another operation's action does not match what the server expects: its fault comes back as one.
  try {
    ponte->EnviaConversaoOS(QStringLiteral("x"));
    ADD_FAILURE() << "aceitou";
  } catch (const ERemotableException &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("pedido inesperado"));
    EXPECT_EQ(e.FaultCode, QStringLiteral("SOAP-ENV:Client"));
  }
  // Both calls reached the server, the refused one too. The size is asserted first because the
  // next line reads the second request.
  ASSERT_EQ(servidor.pedidos().size(), 2u);
  EXPECT_EQ(servidor.pedidos()[1].cabecalho("soapaction"), "\"urn:QuorOssGMIntf-IQuorOssGM#EnviaConversaoOS\"");
}

// Over TLS the peer's certificate is verified: unknown to the CA store, nothing is sent.
TEST_F(ContratosSOAPTest, TLSVerificaOServidor) {
  // The certificate covers the very address being called, so the name matches and only the missing
  // trust can make the first call fail.
  const auto tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
  ServidorHTTPLocal servidor(
      [](const ServidorHTTPLocal::Pedido &) {
        ServidorHTTPLocal::Resposta r;
        r.tipo = "text/xml";
        r.corpo = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><r><return>ok</return></r>"
                  "</e:Body></e:Envelope>";
        return r;
      },
      &tls);
  // Created before the CA file is set and used for both calls below: the setting takes effect at
  // the time of the call, not when the client is built.
  auto ponte = PonteAgendamento::GetIQuorOssGM(QString::fromStdString(servidor.url()));
  QTemporaryDir dir;
  const QString ca = dir.filePath(QStringLiteral("outra.pem"));
  QFile f(ca);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A second certificate for the same names but with its own key. The CA store is therefore valid
  // and not empty, it just does not contain the server's certificate.
  f.write(ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1").certificadoPem.c_str());
  f.close();
  const QString anterior = ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA;
  // The setting is global to the process. The guard puts it back even when an ASSERT leaves the
  // test early, so later tests do not inherit this store.
  const auto restaura = qScopeGuard([&] { ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = anterior; });
  ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = ca;
  EXPECT_THROW(ponte->EnviaAgendamento(QStringLiteral("x")), ZynUtils::EErroHTTP);
  EXPECT_TRUE(servidor.pedidos().empty());

  // The same path is overwritten with the server's real certificate. The setting still points
  // there, so the next call has to see the new contents.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(tls.certificadoPem.c_str());
  f.close();
  EXPECT_EQ(ponte->EnviaAgendamento(QStringLiteral("x")), QStringLiteral("ok"));
}

// The partners' endpoints are https only: an http one (the three services) is refused before the
// envelope leaves, the same server over TLS answers.
TEST_F(ContratosSOAPTest, EnderecoEmClaroRecusadoAntesDeEnviar) {
  const auto Atende = [](const ServidorHTTPLocal::Pedido &) {
    ServidorHTTPLocal::Resposta r;
    r.tipo = "text/xml";
    r.corpo = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><r><return>ok</return></r>"
              "</e:Body></e:Envelope>";
    return r;
  };
  ServidorHTTPLocal claro(Atende);
  // One interface from each contract, because the refusal must hold for all three services and not
  // just for the bridge.
  for (const char *interface : {"IQuorOssGM", "SmsService", "StatusPortType"}) {
    SCOPED_TRACE(interface);
    TClienteSOAP cliente(QLatin1String(interface), QString::fromStdString(claro.url()));
    const QString operacao = cliente.Interface().operacoes.empty() ? QString() : cliente.Interface().operacoes.front().nome;
    try {
      // Called without arguments on purpose: the address is refused first, so the error is about
      // HTTPS and not about arguments that do not fit the operation.
      cliente.Invoca(operacao, {});
      ADD_FAILURE() << "enviado em claro";
    } catch (const ZynUtils::EErroHTTP &e) {
      // Status 0 means that no HTTP answer was involved; the check on the server's list after the
      // loop confirms that no request arrived.
      EXPECT_EQ(e.Status(), 0);
      EXPECT_TRUE(e.Message().contains(QLatin1String("HTTPS"))) << e.Message().toStdString();
    }
  }
  EXPECT_TRUE(claro.pedidos().empty());
  ServidorHTTPSLocal seguro(Atende);
  EXPECT_EQ(PonteAgendamento::GetIQuorOssGM(QString::fromStdString(seguro.url()))->EnviaAgendamento(QStringLiteral("x")),
            QStringLiteral("ok"));
}

TEST_F(ContratosSOAPTest, TransporteFalhoContinuaErroHTTP) {
  ServidorHTTPSLocal servidor([](const ServidorHTTPLocal::Pedido &) {
    ServidorHTTPLocal::Resposta r;
    // An error status with a body that is no SOAP fault, as a proxy would send. It must stay an
    // HTTP error carrying 502 and not turn into a complaint about invalid XML.
    r.status = 502;
    r.motivo = "Bad Gateway";
    r.tipo = "text/html";
    r.corpo = "<html>proxy</html>";
    return r;
  });
  auto ponte = PonteAgendamento::GetIQuorOssGM(QString::fromStdString(servidor.url()));
  try {
    ponte->EnviaAgendamento(QStringLiteral("x"));
    ADD_FAILURE() << "aceitou";
  } catch (const ZynUtils::EErroHTTP &e) {
    EXPECT_EQ(e.Status(), 502);
  }
  // An answer over the client's limit is refused, not read.
  ServidorHTTPSLocal enorme([](const ServidorHTTPLocal::Pedido &) {
    ServidorHTTPLocal::Resposta r;
    r.modo = ServidorHTTPLocal::Resposta::Modo::Enorme;
    // 3 MiB against the limit of 1 MiB set on the client below, so the answer is clearly too
    // large.
    r.tamanho = 3 * 1024 * 1024;
    return r;
  });
  // A server that stops answering is given up after the client's time limit.
  ServidorHTTPSLocal parado([](const ServidorHTTPLocal::Pedido &) {
    ServidorHTTPLocal::Resposta r;
    r.modo = ServidorHTTPLocal::Resposta::Modo::Pendura;
    return r;
  });
  TClienteSOAP lento(QStringLiteral("IQuorOssGM"), QString::fromStdString(parado.url()));
  // One second keeps the test short; the server used here never answers, so the call would
  // otherwise last as long as the client's default limit.
  lento.TempoTotalS = 1;
  try {
    lento.Invoca(QStringLiteral("EnviaAgendamento"), {QStringLiteral("x")});
    ADD_FAILURE() << "aceitou";
  } catch (const ZynUtils::EErroHTTP &e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Tempo esgotado"))) << e.Message().toStdString();
  }
  TClienteSOAP cliente(QStringLiteral("IQuorOssGM"), QString::fromStdString(enorme.url()));
  cliente.TamanhoMaximoResposta = 1024 * 1024;
  try {
    cliente.Invoca(QStringLiteral("EnviaAgendamento"), {QStringLiteral("x")});
    ADD_FAILURE() << "aceitou";
  } catch (const ZynUtils::EErroHTTP &e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("excede o limite"))) << e.Message().toStdString();
  }
}

}  // namespace
