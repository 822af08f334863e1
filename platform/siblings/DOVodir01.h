#pragma once
// The sibling library DOVodir01 (parts routines of the dealership system): its life cycle and the
// hand-over of the current context. The process holds one current implementation (the default
// below unless a test or the start-up installs another), which must outlive its callers.

#include <QString>
#include <memory>

class QObject;
namespace data {
class Connection;
}

namespace siblings {

class DOVodir01 {
 public:
  virtual ~DOVodir01() = default;
  // False: the library refuses to work with this database version.
  virtual bool InicializaPecas01(const QString &versaoBD, int sessao) = 0;
  virtual QString VersaoPecas01() = 0;
  virtual void FinalizaPecas01(int sessao) = 0;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoPecas01(QObject *contexto, data::Connection *conexao, int sessao) = 0;
};

// Accepts every database version and keeps the context it is handed.
class DefaultDOVodir01 : public DOVodir01 {
 public:
  bool InicializaPecas01(const QString &versaoBD, int sessao) override;
  QString VersaoPecas01() override;
  void FinalizaPecas01(int sessao) override;
  void AtualizaTAplicacaoPecas01(QObject *contexto, data::Connection *conexao, int sessao) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 private:
  QObject *contexto_ = nullptr;
  data::Connection *conexao_ = nullptr;
};

// The process's current library (a DefaultDOVodir01 until replaced).
DOVodir01 &CurrentDOVodir01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetDOVodir01(std::unique_ptr<DOVodir01> library);

}  // namespace siblings
