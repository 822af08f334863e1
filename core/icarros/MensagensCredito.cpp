/*
 * Defines the field tables of the credit and sale messages and offers the same classes as a list
 * through ClassesCredito. Both come from one macro list: the first expansion writes the
 * definitions, the second the items of the vector, in the order of the list. TStatusClass, which
 * these messages reuse, is absent because the catalogue group already defines it.
 */
#include "core/icarros/MensagensCredito.h"
#include "core/icarros/RegistroMensagens.h"

// The classes of this group in declaration order; each one's table is compiled here.
#define CLASSES_CREDITO(X) \
  X(TCredencialAdesaoItau) \
  X(TEnvioAdesaoItau) \
  X(TIdentityDocumentsClass) \
  X(TPersonalPhonesClass) \
  X(TCommercialPhoneClass) \
  X(TPartnerClass) \
  X(TProfessionalDataClass) \
  X(TResidentialAddressClass) \
  X(TClientClass) \
  X(TOperationRequestClass) \
  X(TTransacaoClass) \
  X(TTransacoesClass) \
  X(TEnvioServico50Class) \
  X(TRetornoServico50Class) \
  X(TClientClassAlternate) \
  X(TTransacaoClassAlternate) \
  X(TEnvioServico51ClassAlternate) \
  X(TRetornoService51Ret) \
  X(TRetornoServico51Class) \
  X(TEnvioServico52Class) \
  X(TRetornoServico52Class) \
  X(TEnvioServico53Class) \
  X(TRetornoServico53Class) \
  X(TEnvioServico54Class) \
  X(TFinanceOperationRequestedClass) \
  X(TFinanceOperationOptionsClass) \
  X(TMissingFieldsForCreditAnalysisClass) \
  X(TRetornoClass) \
  X(TRetornoServico54Class) \
  X(TPersonalPhonesClassCredLine) \
  X(TProfessionalDataClassCredline) \
  X(TResidentialAddressClassCredLine) \
  X(TMaritalPartnerCredLine) \
  X(TIdentityDocumentsClassCredLine) \
  X(TClientClassCredLine) \
  X(TOperationRequestClassCredLine) \
  X(TTransacaoClassCredLine) \
  X(TFinanceOperationOptionsClassCredLine) \
  X(TFinanceOperationDetailsClass) \
  X(TEnvioServico60Class) \
  X(TRetornoService60Ret) \
  X(TRetornoServico60Class) \
  X(TEnvioServico61Class) \
  X(TRetornoServico61Class) \
  X(TRetornoServico61errorsClass) \
  X(TRetornoErro61) \
  X(TRetornoErroServico61Class) \
  X(TEnvioServico62Class) \
  X(TFinanceTransactionClass) \
  X(TRetFinanceOperationRequestedClass) \
  X(TITAUClass) \
  X(TCreditAnalysisMapClass) \
  X(TTransactionCreditAnalysisClass) \
  X(TRetornoFinanceTransactionClass) \
  X(TRetornoServico62Class) \
  X(TStatusOperacao) \
  X(TOperacaoVendaCliente) \
  X(TOperacaoVendaVeiculo) \
  X(TOperacaoVendaNegociacao) \
  X(TOperacaoVendaFinanceira) \
  X(TOperacaoVendaDetalhe) \
  X(TOperacaoVenda) \
  X(TOperacaoVendaRetorno) \
  X(TCancelamentoVenda) \
  X(TCancelamentoVendaRetorno)

namespace ICarros {

// A class entered twice in the list would be defined twice, and one left out would be missing from
// the definitions as well as from the vector.
CLASSES_CREDITO(ICARROS_DEFINE_CLASSE)

const std::vector<ClasseICarros> &ClassesCredito() {
  // Built once, on the first call, even if several threads arrive together; later calls return the
  // same vector. The entries are unqualified ICarros names, so the expansion has to stay inside
  // this namespace.
  static const std::vector<ClasseICarros> classes{CLASSES_CREDITO(ICARROS_ITEM_CLASSE)};
  return classes;
}

}  // namespace ICarros
