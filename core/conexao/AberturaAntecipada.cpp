#include "core/conexao/AberturaAntecipada.h"

#include <mutex>
#include <utility>

namespace {

// The one that Toma may hand out; guards Toma against the owner's destructor.
std::mutex guarda;
TAberturaAntecipada *atual = nullptr;

// The kinds the engine's own client serves (data::CreateConnection): the others are not even
// made here, so that nothing of theirs happens before the connection module asks for it.
bool ClienteDoMotor(const QString &Kind) {
  const QString k = Kind.trimmed().toUpper();
  return k == u"INTERBASE" || k == u"FIREBIRD";
}

}  // namespace

TAberturaAntecipada::TAberturaAntecipada(const data::ConnectionParams &Params) : params_(Params) {
  if (!ClienteDoMotor(params_.kind)) return;
  std::lock_guard trava(guarda);
  if (atual) return;
  try {
    conexao_ = data::CreateConnection(params_);
  } catch (...) {
    return;  // the connection module meets the same refusal when it opens
  }
  // The Qt SQL drivers serve only the thread that opened them.
  if (!conexao_->CanCancel()) {
    conexao_.reset();
    return;
  }
  fio_ = std::thread([this] {
    try {
      conexao_->Open();
    } catch (...) {
      falha_ = std::current_exception();
    }
  });
  iniciada_ = true;
  atual = this;
}

TAberturaAntecipada::~TAberturaAntecipada() {
  std::lock_guard trava(guarda);
  if (atual == this) atual = nullptr;
  if (fio_.joinable()) fio_.join();
  try {
    conexao_.reset();
  } catch (...) {
    // a connection nobody used: closing it has no one to tell
  }
}

std::unique_ptr<data::Connection> TAberturaAntecipada::Toma(const data::ConnectionParams &Params) {
  std::lock_guard trava(guarda);
  if (!atual || atual->params_ != Params) return nullptr;
  TAberturaAntecipada *a = atual;
  atual = nullptr;  // once
  return a->Entrega();
}

std::unique_ptr<data::Connection> TAberturaAntecipada::Entrega() {
  if (fio_.joinable()) fio_.join();
  if (falha_) {
    conexao_.reset();
    std::rethrow_exception(std::exchange(falha_, nullptr));
  }
  return std::move(conexao_);
}
