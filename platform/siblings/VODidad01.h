#pragma once
// The sibling library VODidad01 (general routines of the dealership system): its life cycle and
// the hand-over of the current context. The process holds one current implementation (the
// default below unless a test or the start-up installs another), which must outlive its callers.

#include <QString>
#include <memory>

class QObject;
namespace data {
class Connection;
}

namespace siblings {

class VODidad01 {
 public:
  virtual ~VODidad01() = default;
  // False: the library refuses to work with this database version.
  virtual bool InicializaGeral01(const QString &versaoBD, int sessao) = 0;
  virtual QString VersaoGeral01() = 0;
  virtual void FinalizaGeral01(int sessao) = 0;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int sessao) = 0;
};

// Accepts every database version and keeps the context it is handed.
class DefaultVODidad01 : public VODidad01 {
 public:
  bool InicializaGeral01(const QString &versaoBD, int sessao) override;
  QString VersaoGeral01() override;
  void FinalizaGeral01(int sessao) override;
  void AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int sessao) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 private:
  QObject *contexto_ = nullptr;
  data::Connection *conexao_ = nullptr;
};

// The process's current library (a DefaultVODidad01 until replaced).
VODidad01 &vodidad01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetVODidad01(std::unique_ptr<VODidad01> library);

}  // namespace siblings
