#include "core/aplicacao/CacheParametros.h"

#include <chrono>

namespace UAplicacao {
namespace {

using TGrupo = std::map<QString, std::unique_ptr<IDataStore>>;

std::map<QString, TGrupo> &Cache() {
  static std::map<QString, TGrupo> cache;
  return cache;
}

// The wall clock read once, then advanced by the steady clock: the switches are asked inside
// loops, and reading the local time costs far more than the lookup it guards. A change of the
// system's clock does not age or renew the answers either.
TDateTime AgoraPadrao() {
  static const TDateTime inicio = runtime::Now();
  static const auto base = std::chrono::steady_clock::now();
  const auto decorrido = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - base);
  return inicio + double(decorrido.count()) / 86400000.0;
}

CacheParametros::TRelogio &Relogio() {
  static CacheParametros::TRelogio relogio = AgoraPadrao;
  return relogio;
}

}  // namespace

TDataStore::TDataStore() : FLastChange(runtime::IncHour(CacheParametros::Agora(), -480)) {}

IDataStore &TDataStore::SetData(bool AValue) { return SetData(AValue ? QStringLiteral("T") : QStringLiteral("F")); }

IDataStore &TDataStore::SetData(const QString &AValue) {
  FData = AValue;
  FLastChange = CacheParametros::Agora();
  return *this;
}

namespace CacheParametros {

TRelogio SetRelogio(TRelogio Novo) {
  TRelogio anterior = std::move(Relogio());
  Relogio() = Novo ? std::move(Novo) : TRelogio(AgoraPadrao);
  return anterior;
}

TDateTime Agora() { return Relogio()(); }

IDataStore &Registra(const QString &Grupo, const QString &Chave, bool &Novo) {
  std::unique_ptr<IDataStore> &store = Cache()[Grupo][Chave];
  Novo = !store;
  if (Novo) store = std::make_unique<TDataStore>();
  return *store;
}

bool Atual(const IDataStore &Store, bool Novo) {
  return !Novo && Agora() <= runtime::IncSecond(Store.LastChange(), kValidadeSegundos);
}

void Limpa() { Cache().clear(); }

int Quantidade() {
  int n = 0;
  for (const auto &[grupo, chaves] : Cache()) n += int(chaves.size());
  return n;
}

}  // namespace CacheParametros
}  // namespace UAplicacao
