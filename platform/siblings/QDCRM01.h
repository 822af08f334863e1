#pragma once
// The sibling library QDCRM01 (CRM routines of the dealership system): the hand-over of the
// current context and the rescue user of a user. The process holds one current implementation
// (the default below unless a test or the start-up installs another), which must outlive its
// callers.

#include <memory>

class QObject;
namespace data {
class Connection;
}

namespace siblings {

class QDCRM01 {
 public:
  virtual ~QDCRM01() = default;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoCRM01(QObject *contexto, data::Connection *conexao, int sessao) = 0;
  // The user who takes over the CRM work of `usuario` in the company and dealership; 0 for none.
  virtual int BuscaUsuarioResgateCRM01(int empresa, int revenda, int usuario, int sessao) = 0;
};

// Keeps the context it is handed; no rescue users are configured, so every user answers 0.
class DefaultQDCRM01 : public QDCRM01 {
 public:
  void AtualizaTAplicacaoCRM01(QObject *contexto, data::Connection *conexao, int sessao) override;
  int BuscaUsuarioResgateCRM01(int empresa, int revenda, int usuario, int sessao) override;
};

// The process's current library (a DefaultQDCRM01 until replaced).
QDCRM01 &CurrentQDCRM01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetQDCRM01(std::unique_ptr<QDCRM01> library);

}  // namespace siblings
