#pragma once
// The process-wide cache of the feature switches and module parameters: a group (the project
// code, or "PGER" for the parameters) holds stores by key, each with the answer last read and
// when. Used from the user-interface thread only; TAplicacao::RelerParametros_GERProjeto empties
// it. The clock is replaceable so that expiry can be checked without waiting.
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "platform/runtime/DateTime.h"

namespace UAplicacao {

class IDataStore {
 public:
  virtual ~IDataStore() = default;
  virtual IDataStore &SetData(bool AValue) = 0;
  virtual IDataStore &SetData(const QString &AValue) = 0;
  virtual bool GetDataAsBoolean() const = 0;
  virtual QString GetDataAsString() const = 0;
  virtual TDateTime LastChange() const = 0;
};

// A cached answer held as text ("T"/"F" for a Boolean). A new store is 480 hours old, so it is
// read at once.
class TDataStore final : public IDataStore {
 public:
  TDataStore();
  IDataStore &SetData(bool AValue) override;
  IDataStore &SetData(const QString &AValue) override;
  bool GetDataAsBoolean() const override { return FData == u"T"; }
  QString GetDataAsString() const override { return FData; }
  TDateTime LastChange() const override { return FLastChange; }

 private:
  QString FData;
  TDateTime FLastChange;
};

namespace CacheParametros {

inline constexpr int kValidadeSegundos = 900;  // an answer is read again after this long

// The clock of the cache (default: the local time, advanced by the steady clock). Tests put
// their own and restore it.
using TRelogio = std::function<TDateTime()>;
TRelogio SetRelogio(TRelogio Relogio);  // returns the previous clock
TDateTime Agora();

// The store of Grupo/Chave; Novo tells whether it was created by this call.
IDataStore &Registra(const QString &Grupo, const QString &Chave, bool &Novo);
// A store that already existed and was set no more than kValidadeSegundos ago.
bool Atual(const IDataStore &Store, bool Novo);
void Limpa();
int Quantidade();  // stores in all groups

}  // namespace CacheParametros
}  // namespace UAplicacao
