#pragma once
// What the context's loading operations share to reach the database: the live connection module
// and its auxiliary dataset, opened on one statement and closed again however the block ends.
#include <QString>

#include <memory>

#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"

namespace UAplicacao {

// cdsAux of the connection module open on Sql for the life of the object.
class TConsultaAux {
 public:
  explicit TConsultaAux(const QString &Sql);
  ~TConsultaAux();
  TConsultaAux(const TConsultaAux &) = delete;
  TConsultaAux &operator=(const TConsultaAux &) = delete;

  data::ClientDataSet &operator*() const { return cds_; }
  data::ClientDataSet *operator->() const { return &cds_; }
  bool Vazia() const { return cds_.IsEmpty(); }
  QString Texto(const QString &Campo) const { return cds_.FieldByName(Campo).AsString(); }

 private:
  data::ClientDataSet &cds_;
};

// The rows of Sql in a new dataset (TdmConexao::RetornaDataset); a failure reaches the caller
// with the database's message.
std::unique_ptr<data::ClientDataSet> RetornaConsulta(const QString &Sql);

}  // namespace UAplicacao
