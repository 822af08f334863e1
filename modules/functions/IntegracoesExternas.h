#pragma once
// The outside services the general functions facade reaches (the data-lake registry and the
// payment hub), as one replaceable object. The outside-service integrations install their own;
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

  // --- data lake
  virtual bool UtilizaDataLake(int PEmpresa);
  virtual void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString &pSerieNota,
                                      const QString &pTipoTransacao, int pContato, int pContador);
  virtual void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  virtual void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                               TDateTime pDtaFim);
  virtual void EnviaStoresDataLake(int pEmpresa, int pRevenda);
  virtual void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString &pVeiculo);
  virtual void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
  virtual void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
  virtual void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico);
  virtual QString BuscaClienteDataLake(const QString &pCpf, const QString &pUsuario, const QString &pCgcEmpresa,
                                       const QString &pEnderecoWeb);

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
