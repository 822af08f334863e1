#include "core/aplicacao/CacheParametros.h"

namespace UAplicacao {
namespace {

using TGrupo = std::map<QString, std::unique_ptr<IDataStore>>;

std::map<QString, TGrupo> &Cache() {
  static std::map<QString, TGrupo> cache;
  return cache;
}

CacheParametros::TRelogio &Relogio() {
  static CacheParametros::TRelogio relogio = [] { return runtime::Now(); };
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
  Relogio() = Novo ? std::move(Novo) : TRelogio([] { return runtime::Now(); });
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
