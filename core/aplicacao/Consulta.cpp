/*
 * Runs an SQL statement either on the connection's one shared dataset, where a second live
 * TConsultaAux would replace the first one's rows, or into a new dataset the caller owns.
 */
#include "core/aplicacao/Consulta.h"

#include "platform/runtime/Exceptions.h"

namespace UAplicacao {

TConsultaAux::TConsultaAux(const QString &Sql) : cds_(udmConexao::Conexao().cdsAux) {
  cds_.Close();
  cds_.SetCommandText(Sql);
  cds_.Open();
  cds_.First();
}

TConsultaAux::~TConsultaAux() {
  // An exception leaving a destructor ends the program, so a failed close is dropped.
  try {
    cds_.Close();
  } catch (...) {
  }
}

std::unique_ptr<data::ClientDataSet> RetornaConsulta(const QString &Sql) {
  TdmConexao &dm = udmConexao::Conexao();
  std::unique_ptr<data::ClientDataSet> cds;
  if (!dm.RetornaDataset(cds, Sql) || !cds) throw runtime::Exception(dm.GetMensagemErro());
  cds->First();
  return cds;
}

}  // namespace UAplicacao
