#pragma once
// The outside service the general functions facade reaches through a replaceable object: the
// payment hub (the data lake is the server module's own, udmFuncoesGeraisDataLake.cpp). The outside-service integrations install their own;
// until then every switch answers false and every call is refused with runtime::Exception
// (kNaoDisponivel), so nothing is reported as sent. The object is owned here.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/runtime/DateTime.h"

namespace IntegracoesExternas {

inline const QString kNaoDisponivel = QStringLiteral("Integração não disponível nesta instalação.");

class TIntegracoesExternas {
 public:
  virtual ~TIntegracoesExternas() = default;

  // --- payment hub
  virtual bool UtilizaZelmor(int PEmpresa, int PRevenda);
  virtual bool UtilizaPagarme(int PEmpresa, int PRevenda);
  virtual QString AutenticacaoZelmor(int pEmpresa, int pRevenda);  // the access token
  // The data packets are the client datasets' Data of the payments and the items.
  virtual QString PreCheckoutZelmor(int pEmpresa, int pRevenda, int pNroOs, const QString &pToken,
                                    const QString &pEmailCliente, double pValTotal, double pValDesconto,
                                    QVariant &pDatasetPagamentos, QVariant &pDatasetItens, const QString &pTipo);
  virtual QString BuscaPagamentoZelMor(int pEmpresa, int pRevenda, int pNroOs, const QString &pToken,
                                       const QString &pOrder);
  virtual QString BuscaPagamentoMundipagg(const QString &pOrder);
  virtual QString EnviaCancelZelMor(int pEmpresa, int pRevenda, const QString &pToken, const QString &pSecretKey,
                                    const QString &pMerchantOrderId, const QString &pRequestId);
  // The payment-link mail of a workshop order; pFileStr holds the attachment (may be empty).
  virtual QString EnviaEmailZelmor(const QString &pEmail, const QString &pUrl, const QString &pAnexo,
                                   const QString &pNroOS, const QByteArray &pFileStr, const QString &pTipo,
                                   const QString &pStatus);
};

// The installed integrations, or the default.
TIntegracoesExternas &Integracoes();
void Instala(std::unique_ptr<TIntegracoesExternas> pIntegracoes);  // null: back to the default

}  // namespace IntegracoesExternas
