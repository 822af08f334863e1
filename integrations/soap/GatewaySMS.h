#pragma once
// The SOAP contract of the SMS gateway: the service interface SmsService (send one or several
// messages, query a message's status, cancel one, fetch the messages received from phones) and
// the classes it exchanges. Document/literal: each request object is the body part. Registered
// at start-up (ContratosSOAP); a client comes from GetSmsService.
#include "common/soap/Remotavel.h"

#include <memory>
#include <vector>

namespace GatewaySMS {

inline constexpr unsigned O = soap::mfOpcional;  // optional member
inline constexpr unsigned R = 0;                  // required member

using Texto = soap::Campo<QString>;
using Inteiro = soap::Campo<qint32>;
using Longo = soap::Campo<qint64>;
using Byte = soap::Campo<qint8>;
using DataHora = soap::Campo<soap::TXSDateTime>;

SOAP_ENUMERACAO(callbackOption, NONE, FINAL, ALL)
using Opcao = soap::Campo<GatewaySMS::callbackOption>;

// Where a type and an element of the service had one name, the type's class carries the suffix 2
// and the element classes derive from it without members of their own.

#define GATEWAYSMS_cancelSmsReq2(M) M(Texto, id, R)
SOAP_CLASSE(cancelSmsReq2, soap::TRemotable, GATEWAYSMS_cancelSmsReq2, soap::xoLiteralParam)
SOAP_CLASSE(cancelSmsRequest, cancelSmsReq2, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(cancelSmsReq, cancelSmsReq2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_getMoReq2(M) M(Texto, id, O) M(Texto, mobile, O) M(DataHora, startPeriod, O) M(DataHora, endPeriod, O)
SOAP_CLASSE(getMoReq2, soap::TRemotable, GATEWAYSMS_getMoReq2, soap::xoLiteralParam)
SOAP_CLASSE(getMoReq, getMoReq2, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(getMoRequest, getMoReq2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_smsServiceResponse(M) \
  M(Texto, status, O) M(Texto, statusMessage, O) M(Texto, statusDetail, O) M(Texto, statusDetailMessage, O)
SOAP_CLASSE(smsServiceResponse, soap::TRemotable, GATEWAYSMS_smsServiceResponse, 0)

SOAP_CLASSE(cancelSmsResponse2, smsServiceResponse, SOAP_SEM_CAMPOS, soap::xoLiteralParam)
SOAP_CLASSE(cancelSmsResponse, cancelSmsResponse2, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(cancelSmsResp, cancelSmsResponse2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_mo(M)                                                                             \
  M(Longo, id, O) M(DataHora, dateReceived, O) M(Texto, mobile, O) M(Texto, body, O) M(Texto, shortcode, O) \
  M(Texto, mobileOperatorName, O) M(Texto, mtId, O)
SOAP_CLASSE(mo, soap::TRemotable, GATEWAYSMS_mo, 0)
SOAP_CLASSE(moNotification, mo, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_getMoResp2(M) M(soap::Lista<mo>, mos, O)
SOAP_CLASSE(getMoResp2, smsServiceResponse, GATEWAYSMS_getMoResp2, soap::xoLiteralParam)
SOAP_CLASSE(getMoResp, getMoResp2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_statusMt(M) \
  M(Texto, id, O) M(DataHora, received, O) M(Texto, shortcode, O) M(Texto, mobileOperatorName, O)
SOAP_CLASSE(callbackMtReq, smsServiceResponse, GATEWAYSMS_statusMt, 0)
SOAP_CLASSE(callbackMtRequest, callbackMtReq, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(getSmsStatusResp2, smsServiceResponse, GATEWAYSMS_statusMt, soap::xoLiteralParam)
SOAP_CLASSE(getSmsStatusResp, getSmsStatusResp2, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(getSmsStatusResponse, getSmsStatusResp2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_getSmsStatusReq(M) M(Texto, id, R)
SOAP_CLASSE(getSmsStatusReq, soap::TRemotable, GATEWAYSMS_getSmsStatusReq, soap::xoLiteralParam)
SOAP_CLASSE(getStatusSmsReq, getSmsStatusReq, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(getSmsStatusRequest, getSmsStatusReq, SOAP_SEM_CAMPOS, 0)

SOAP_CLASSE(sendSmsResponse2, smsServiceResponse, SOAP_SEM_CAMPOS, soap::xoLiteralParam)
SOAP_CLASSE(sendSmsResp, sendSmsResponse2, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(sendSmsResponse, sendSmsResponse2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_simpleSendSmsRequest2(M)                                                              \
  M(Texto, from, O) M(Texto, to_, R) M(Texto, msg, R) M(Texto, id, O) M(DataHora, schedule, O)            \
  M(DataHora, expiryDate, O) M(Inteiro, timeToLive, O) M(Opcao, callbackOption, O) M(Inteiro, aggregate, O) \
  M(Byte, dataCoding, O)
SOAP_CLASSE(simpleSendSmsRequest2, soap::TRemotable, GATEWAYSMS_simpleSendSmsRequest2, soap::xoLiteralParam)
SOAP_CLASSE(simpleSendSmsRequest, simpleSendSmsRequest2, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(sendSmsReq, simpleSendSmsRequest2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_sendSmsRequest2(M)                                                                    \
  M(Texto, from, O) M(Texto, to_, R) M(Texto, msg, R) M(Texto, id, O) M(DataHora, schedule, O)            \
  M(DataHora, expiryDate, O) M(Inteiro, timeToLive, O) M(Opcao, callbackOption, O) M(Byte, dataCoding, O)
SOAP_CLASSE(sendSmsRequest2, soap::TRemotable, GATEWAYSMS_sendSmsRequest2, 0)
SOAP_CLASSE(sendSmsRequest, sendSmsRequest2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_sendSmsMultiReq2(M) \
  M(Inteiro, aggregate, O) M(soap::Lista<sendSmsRequest2>, sendSmsReq, R | soap::mfRepetido)
SOAP_CLASSE(sendSmsMultiReq2, soap::TRemotable, GATEWAYSMS_sendSmsMultiReq2, soap::xoLiteralParam)
SOAP_CLASSE(sendSmsMultiReq, sendSmsMultiReq2, SOAP_SEM_CAMPOS, 0)
SOAP_CLASSE(sendSmsMultiRequest, sendSmsMultiReq2, SOAP_SEM_CAMPOS, 0)

#define GATEWAYSMS_mensagem(M) M(Texto, message_, O)
SOAP_EXCECAO(InvalidRequestException, soap::ERemotableException, GATEWAYSMS_mensagem)
SOAP_EXCECAO(SmsServiceException, soap::ERemotableException, GATEWAYSMS_mensagem)
SOAP_CLASSE(InvalidRequestException2, soap::TRemotable, GATEWAYSMS_mensagem, 0)
SOAP_CLASSE(SmsServiceException2, soap::TRemotable, GATEWAYSMS_mensagem, 0)

// The array types.
using Array_Of_sendSmsRequest = std::vector<std::unique_ptr<sendSmsRequest2>>;
using mos = std::vector<std::unique_ptr<mo>>;
using sendSmsMultiResponse = std::vector<std::unique_ptr<sendSmsResponse2>>;
using sendSmsMultiResp = std::vector<std::unique_ptr<sendSmsResponse2>>;

// The service. A fault of the gateway raises InvalidRequestException (the request was not valid)
// or SmsServiceException (the service failed), with the gateway's text in message_.
class SmsService {
 public:
  virtual ~SmsService() = default;
  virtual std::unique_ptr<cancelSmsResp> cancelSms(const cancelSmsReq &cancelSmsReq) = 0;
  virtual std::unique_ptr<getMoResp> getMo(const getMoReq &getMoReq) = 0;
  virtual std::unique_ptr<sendSmsResp> sendSms(const sendSmsReq &sendSmsReq) = 0;
  virtual sendSmsMultiResp sendSmsMulti(const sendSmsMultiReq &sendSmsMultiReq) = 0;
  virtual std::unique_ptr<getSmsStatusResp> getSmsStatus(const getStatusSmsReq &getStatusSmsReq) = 0;
};

// The gateway's namespace for a host of the provider: http://<host>/services/soap/v1/sms.
QString NamespaceSMS(const QString &host);
// Registers the interface and every class and array type in the gateway's namespace.
void Registra(const QString &host);
// A client of the registered interface at the endpoint's address.
std::unique_ptr<SmsService> GetSmsService(const QString &endereco);

}  // namespace GatewaySMS
