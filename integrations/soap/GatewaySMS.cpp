/*
 * Registers the SMS gateway's classes, arrays and operations with the SOAP registries and supplies
 * the client that calls them. Registra derives the namespace from the host, fills the interface
 * registry, and then fills the type registry from the tables here. GetSmsService hands out a
 * client whose methods pass an operation name and one request object to Invoca and turn the answer
 * into the result class. The operation names in the client and in Registra are separate literals,
 * so both must change together.
 */
#include "integrations/soap/GatewaySMS.h"

#include "common/soap/ClienteSOAP.h"

namespace GatewaySMS {

// Each line takes the same base and field-list macro as the class's declaration in the header, so
// a member added to a list reaches both. A class with SOAP_SEM_CAMPOS adds nothing of its own:
// cancelSmsReq has just the id it inherits from cancelSmsReq2.
SOAP_TABELA(cancelSmsReq2, soap::TRemotable, GATEWAYSMS_cancelSmsReq2)
SOAP_TABELA(cancelSmsRequest, cancelSmsReq2, SOAP_SEM_CAMPOS)
SOAP_TABELA(cancelSmsReq, cancelSmsReq2, SOAP_SEM_CAMPOS)
SOAP_TABELA(getMoReq2, soap::TRemotable, GATEWAYSMS_getMoReq2)
SOAP_TABELA(getMoReq, getMoReq2, SOAP_SEM_CAMPOS)
SOAP_TABELA(getMoRequest, getMoReq2, SOAP_SEM_CAMPOS)
SOAP_TABELA(smsServiceResponse, soap::TRemotable, GATEWAYSMS_smsServiceResponse)
SOAP_TABELA(cancelSmsResponse2, smsServiceResponse, SOAP_SEM_CAMPOS)
SOAP_TABELA(cancelSmsResponse, cancelSmsResponse2, SOAP_SEM_CAMPOS)
SOAP_TABELA(cancelSmsResp, cancelSmsResponse2, SOAP_SEM_CAMPOS)
SOAP_TABELA(mo, soap::TRemotable, GATEWAYSMS_mo)
SOAP_TABELA(moNotification, mo, SOAP_SEM_CAMPOS)
SOAP_TABELA(getMoResp2, smsServiceResponse, GATEWAYSMS_getMoResp2)
SOAP_TABELA(getMoResp, getMoResp2, SOAP_SEM_CAMPOS)
SOAP_TABELA(callbackMtReq, smsServiceResponse, GATEWAYSMS_statusMt)
SOAP_TABELA(callbackMtRequest, callbackMtReq, SOAP_SEM_CAMPOS)
SOAP_TABELA(getSmsStatusResp2, smsServiceResponse, GATEWAYSMS_statusMt)
SOAP_TABELA(getSmsStatusResp, getSmsStatusResp2, SOAP_SEM_CAMPOS)
SOAP_TABELA(getSmsStatusResponse, getSmsStatusResp2, SOAP_SEM_CAMPOS)
SOAP_TABELA(getSmsStatusReq, soap::TRemotable, GATEWAYSMS_getSmsStatusReq)
SOAP_TABELA(getStatusSmsReq, getSmsStatusReq, SOAP_SEM_CAMPOS)
SOAP_TABELA(getSmsStatusRequest, getSmsStatusReq, SOAP_SEM_CAMPOS)
SOAP_TABELA(sendSmsResponse2, smsServiceResponse, SOAP_SEM_CAMPOS)
SOAP_TABELA(sendSmsResp, sendSmsResponse2, SOAP_SEM_CAMPOS)
SOAP_TABELA(sendSmsResponse, sendSmsResponse2, SOAP_SEM_CAMPOS)
SOAP_TABELA(simpleSendSmsRequest2, soap::TRemotable, GATEWAYSMS_simpleSendSmsRequest2)
SOAP_TABELA(simpleSendSmsRequest, simpleSendSmsRequest2, SOAP_SEM_CAMPOS)
SOAP_TABELA(sendSmsReq, simpleSendSmsRequest2, SOAP_SEM_CAMPOS)
SOAP_TABELA(sendSmsRequest2, soap::TRemotable, GATEWAYSMS_sendSmsRequest2)
SOAP_TABELA(sendSmsRequest, sendSmsRequest2, SOAP_SEM_CAMPOS)
SOAP_TABELA(sendSmsMultiReq2, soap::TRemotable, GATEWAYSMS_sendSmsMultiReq2)
SOAP_TABELA(sendSmsMultiReq, sendSmsMultiReq2, SOAP_SEM_CAMPOS)
SOAP_TABELA(sendSmsMultiRequest, sendSmsMultiReq2, SOAP_SEM_CAMPOS)
SOAP_TABELA(InvalidRequestException, soap::ERemotableException, GATEWAYSMS_mensagem)
SOAP_TABELA(SmsServiceException, soap::ERemotableException, GATEWAYSMS_mensagem)
SOAP_TABELA(InvalidRequestException2, soap::TRemotable, GATEWAYSMS_mensagem)
SOAP_TABELA(SmsServiceException2, soap::TRemotable, GATEWAYSMS_mensagem)

namespace {

using soap::TTipoParametro;

// Registra stores the interface under this name and the client is built with it, so both use the
// one constant.
constexpr const char *kInterface = "SmsService";

// Every class with its XML name; the element classes share their base's members.
const std::pair<const soap::TTipoInfo &(*)(), const char *> kClasses[] = {
    {&cancelSmsReq2::TipoDe, "cancelSmsReq"},
    {&cancelSmsRequest::TipoDe, "cancelSmsRequest"},
    {&cancelSmsReq::TipoDe, "cancelSmsReq"},
    {&getMoReq2::TipoDe, "getMoReq"},
    {&getMoReq::TipoDe, "getMoReq"},
    {&getMoRequest::TipoDe, "getMoRequest"},
    {&smsServiceResponse::TipoDe, "smsServiceResponse"},
    {&cancelSmsResponse2::TipoDe, "cancelSmsResponse"},
    {&cancelSmsResponse::TipoDe, "cancelSmsResponse"},
    {&cancelSmsResp::TipoDe, "cancelSmsResp"},
    {&getMoResp2::TipoDe, "getMoResp"},
    {&getMoResp::TipoDe, "getMoResp"},
    {&callbackMtReq::TipoDe, "callbackMtReq"},
    {&callbackMtRequest::TipoDe, "callbackMtRequest"},
    {&getSmsStatusResp2::TipoDe, "getSmsStatusResp"},
    {&getSmsStatusResp::TipoDe, "getSmsStatusResp"},
    {&getSmsStatusResponse::TipoDe, "getSmsStatusResponse"},
    {&getSmsStatusReq::TipoDe, "getSmsStatusReq"},
    {&getStatusSmsReq::TipoDe, "getStatusSmsReq"},
    {&getSmsStatusRequest::TipoDe, "getSmsStatusRequest"},
    {&sendSmsResponse2::TipoDe, "sendSmsResponse"},
    {&sendSmsResp::TipoDe, "sendSmsResp"},
    {&sendSmsResponse::TipoDe, "sendSmsResponse"},
    {&simpleSendSmsRequest2::TipoDe, "simpleSendSmsRequest"},
    {&simpleSendSmsRequest::TipoDe, "simpleSendSmsRequest"},
    {&sendSmsReq::TipoDe, "sendSmsReq"},
    {&sendSmsRequest2::TipoDe, "sendSmsRequest"},
    {&sendSmsRequest::TipoDe, "sendSmsRequest"},
    {&sendSmsMultiReq2::TipoDe, "sendSmsMultiReq"},
    {&sendSmsMultiReq::TipoDe, "sendSmsMultiReq"},
    {&sendSmsMultiRequest::TipoDe, "sendSmsMultiRequest"},
    {&mo::TipoDe, "mo"},
    {&moNotification::TipoDe, "moNotification"},
    {&InvalidRequestException::TipoDe, "InvalidRequestException"},
    {&SmsServiceException::TipoDe, "SmsServiceException"},
    {&InvalidRequestException2::TipoDe, "InvalidRequestException"},
    {&SmsServiceException2::TipoDe, "SmsServiceException"},
};

// The classes that travel as the message part itself.
const soap::TTipoInfo &(*const kLiterais[])() = {
    &cancelSmsReq2::TipoDe,    &getMoReq2::TipoDe,       &cancelSmsResponse2::TipoDe,
    &getMoResp2::TipoDe,       &getSmsStatusResp2::TipoDe, &getSmsStatusReq::TipoDe,
    &sendSmsResponse2::TipoDe, &simpleSendSmsRequest2::TipoDe, &sendSmsMultiReq2::TipoDe,
};

soap::TParametro Objeto(const char *nome, const soap::TTipoInfo &(*classe)()) {
  soap::TParametro p;
  p.nome = QLatin1String(nome);
  p.tipo = TTipoParametro::Objeto;
  p.classe = classe;
  return p;
}

// Every operation of this service takes a single request object, hence one parametro. Both
// arguments are taken by value, so a named object such as multi is copied at the call and stays
// usable.
soap::TOperacao Operacao(const char *nome, soap::TParametro parametro, soap::TParametro resultado) {
  return soap::TOperacao{QLatin1String(nome), {std::move(parametro)}, std::move(resultado)};
}

class TSmsServiceCliente : public SmsService {
 public:
  explicit TSmsServiceCliente(const QString &endereco) : cliente_(QLatin1String(kInterface), endereco) {}

  // The parameter has the same name as its class and hides it in the body, so &cancelSmsReq is the
  // address of the caller's request.
  std::unique_ptr<cancelSmsResp> cancelSms(const cancelSmsReq &cancelSmsReq) override {
    return soap::Como<cancelSmsResp>(cliente_.Invoca(QStringLiteral("cancelSms"), {&cancelSmsReq}).objeto);
  }
  std::unique_ptr<getMoResp> getMo(const getMoReq &getMoReq) override {
    return soap::Como<getMoResp>(cliente_.Invoca(QStringLiteral("getMo"), {&getMoReq}).objeto);
  }
  // This takes the single-message form, built on simpleSendSmsRequest2, which has its own
  // aggregate member. In sendSmsMulti the items are sendSmsRequest2, without that member, and
  // aggregate sits once on the whole request.
  std::unique_ptr<sendSmsResp> sendSms(const sendSmsReq &sendSmsReq) override {
    return soap::Como<sendSmsResp>(cliente_.Invoca(QStringLiteral("sendSms"), {&sendSmsReq}).objeto);
  }
  // The answer is read from lista rather than objeto, to match the Lista result that Registra
  // declares for this operation. Its items are sendSmsResponse2, the type class, not the element
  // class sendSmsResp that sendSms returns.
  sendSmsMultiResp sendSmsMulti(const sendSmsMultiReq &sendSmsMultiReq) override {
    return soap::ComoLista<sendSmsResponse2>(
        cliente_.Invoca(QStringLiteral("sendSmsMulti"), {&sendSmsMultiReq}).lista);
  }
  std::unique_ptr<getSmsStatusResp> getSmsStatus(const getStatusSmsReq &getStatusSmsReq) override {
    return soap::Como<getSmsStatusResp>(
        cliente_.Invoca(QStringLiteral("getSmsStatus"), {&getStatusSmsReq}).objeto);
  }

 private:
  soap::TClienteSOAP cliente_;
};

}  // namespace

// The host replaces %1 just as given, so it must come without a scheme and without a slash at the
// end; a trailing slash would leave two in a row.
QString NamespaceSMS(const QString &host) {
  return QStringLiteral("http://%1/services/soap/v1/sms").arg(host);
}

void Registra(const QString &host) {
  const QString ns = NamespaceSMS(host);
  soap::TInterfaceInfo info;
  info.nome = QLatin1String(kInterface);
  info.ns = ns;
  info.codificacao = QStringLiteral("UTF-8");
  // The result of sendSmsMulti: classe names the class of the items, and Lista makes it a list of
  // them. It is built by hand because the Objeto helper always sets the type to Objeto.
  soap::TParametro multi;
  multi.tipo = TTipoParametro::Lista;
  multi.classe = &sendSmsResponse2::TipoDe;
  info.operacoes = {
      Operacao("cancelSms", Objeto("cancelSmsReq", &cancelSmsReq::TipoDe), Objeto("", &cancelSmsResp::TipoDe)),
      Operacao("getMo", Objeto("getMoReq", &getMoReq::TipoDe), Objeto("", &getMoResp::TipoDe)),
      Operacao("sendSms", Objeto("sendSmsReq", &sendSmsReq::TipoDe), Objeto("", &sendSmsResp::TipoDe)),
      Operacao("sendSmsMulti", Objeto("sendSmsMultiReq", &sendSmsMultiReq::TipoDe), multi),
      Operacao("getSmsStatus", Objeto("getStatusSmsReq", &getStatusSmsReq::TipoDe),
               Objeto("", &getSmsStatusResp::TipoDe)),
  };
  soap::TRegistroInterfaces &interfaces = soap::RegistroInterfaces();
  // The interface goes in first because the two calls after it refer to it by name alone.
  interfaces.RegistraInterface(info);
  interfaces.RegistraAcaoPadrao(info.nome, QString());
  interfaces.RegistraOpcoes(info.nome, soap::ioDocument | soap::ioLiteral);

  soap::TRegistroTipos &tipos = soap::RegistroTipos();
  tipos.RegistraArray(QStringLiteral("Array_Of_sendSmsRequest"), sendSmsRequest2::TipoDe(), ns,
                      QStringLiteral("Array_Of_sendSmsRequest"));
  tipos.RegistraArray(QStringLiteral("mos"), mo::TipoDe(), ns, QStringLiteral("mos"));
  // sendSmsMultiResponse and sendSmsMultiResp are the same vector type in C++, so only the names
  // given here tell them apart; just the first gets xoLiteralParam.
  tipos.RegistraArray(QStringLiteral("sendSmsMultiResponse"), sendSmsResponse2::TipoDe(), ns,
                      QStringLiteral("sendSmsMultiResponse"), soap::xoLiteralParam);
  tipos.RegistraArray(QStringLiteral("sendSmsMultiResp"), sendSmsResponse2::TipoDe(), ns,
                      QStringLiteral("sendSmsMultiResp"));
  // Some names occur twice: cancelSmsReq2 and cancelSmsReq are both registered as cancelSmsReq,
  // the type class first and then the element class. The order of the table is the order of
  // registration.
  for (const auto &[tipo, nome] : kClasses) tipos.RegistraClasse(tipo(), ns, QLatin1String(nome));
  // The member is message_ in C++ and message in the XML. The rename is given for each of the four
  // classes, since each one declares the member itself.
  for (const soap::TTipoInfo &(*tipo)() : {&InvalidRequestException::TipoDe, &SmsServiceException::TipoDe,
                                           &InvalidRequestException2::TipoDe, &SmsServiceException2::TipoDe})
    tipos.RegistraNomeExterno(tipo(), QStringLiteral("message_"), QStringLiteral("message"));
  tipos.RegistraNomeExterno(simpleSendSmsRequest2::TipoDe(), QStringLiteral("to_"), QStringLiteral("to"));
  tipos.RegistraNomeExterno(sendSmsRequest2::TipoDe(), QStringLiteral("to_"), QStringLiteral("to"));
  // The list member is mos, but each message inside it is an element named mo.
  tipos.RegistraNomeItem(getMoResp2::TipoDe(), QStringLiteral("mos"), QStringLiteral("mo"));
  // kLiterais holds the same nine classes that carry xoLiteralParam in the header; a class that
  // gains or loses the flag has to change in both places.
  for (const auto tipo : kLiterais) tipos.RegistraOpcoes(tipo(), soap::xoLiteralParam);
}

// Each call creates a new client, owned by the caller through the returned pointer.
std::unique_ptr<SmsService> GetSmsService(const QString &endereco) {
  return std::make_unique<TSmsServiceCliente>(endereco);
}

}  // namespace GatewaySMS
