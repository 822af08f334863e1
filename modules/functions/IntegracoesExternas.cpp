#include "modules/functions/IntegracoesExternas.h"

#include "platform/runtime/Exceptions.h"

namespace IntegracoesExternas {

namespace {

std::unique_ptr<TIntegracoesExternas> &Instaladas() {
  static std::unique_ptr<TIntegracoesExternas> i;
  return i;
}

[[noreturn]] void Recusa() { throw runtime::Exception(kNaoDisponivel); }

}  // namespace

bool TIntegracoesExternas::UtilizaDataLake(int) { return false; }
void TIntegracoesExternas::EnviaSoldItemsDataLake(int, int, int, const QString &, const QString &, int, int) {
  Recusa();
}
void TIntegracoesExternas::EnviaSoldItemsFullDataLake(int, int, TDateTime, TDateTime) { Recusa(); }
void TIntegracoesExternas::EnviaProductInventoriesDataLake(int, int, TDateTime, TDateTime) { Recusa(); }
void TIntegracoesExternas::EnviaStoresDataLake(int, int) { Recusa(); }
void TIntegracoesExternas::EnviaVeiculoDataLake(int, int, const QString &) { Recusa(); }
void TIntegracoesExternas::EnviaCustomersDataLake(int, int, int) { Recusa(); }
void TIntegracoesExternas::EnviaItemEstoqueDataLake(int, int, int) { Recusa(); }
void TIntegracoesExternas::EnviaMaoDeObraDataLake(int, int, int) { Recusa(); }
QString TIntegracoesExternas::BuscaClienteDataLake(const QString &, const QString &, const QString &,
                                                   const QString &) {
  Recusa();
}

bool TIntegracoesExternas::UtilizaZelmor(int, int) { return false; }
bool TIntegracoesExternas::UtilizaPagarme(int, int) { return false; }
QString TIntegracoesExternas::AutenticacaoZelmor(int, int) { Recusa(); }
QString TIntegracoesExternas::PreCheckoutZelmor(int, int, int, const QString &, const QString &, double, double,
                                                QVariant &, QVariant &, const QString &) {
  Recusa();
}
QString TIntegracoesExternas::BuscaPagamentoZelMor(int, int, int, const QString &, const QString &) { Recusa(); }
QString TIntegracoesExternas::BuscaPagamentoMundipagg(const QString &) { Recusa(); }
QString TIntegracoesExternas::EnviaCancelZelMor(int, int, const QString &, const QString &, const QString &,
                                                const QString &) {
  Recusa();
}
QString TIntegracoesExternas::EnviaEmailZelmor(const QString &, const QString &, const QString &, const QString &,
                                               const QByteArray &, const QString &, const QString &) {
  Recusa();
}

TIntegracoesExternas &Integracoes() {
  static TIntegracoesExternas padrao;
  return Instaladas() ? *Instaladas() : padrao;
}

void Instala(std::unique_ptr<TIntegracoesExternas> pIntegracoes) { Instaladas() = std::move(pIntegracoes); }

}  // namespace IntegracoesExternas
