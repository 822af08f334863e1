#pragma once
// What the main form works with, handed to it at creation: the connection its queries run on
// (with the context they run under), the company/dealership condition builder and the exporter.
// The program's start-up (TPartidaExporta) builds them over the framework; a test builds them
// over a database of its own. Whoever builds them keeps them alive while the form lives.

#include <QString>
#include <functional>

#include "modules/general/ExportaDataset.h"

namespace data {
class ClientDataSet;
class Connection;
}  // namespace data

class TConsultasExporta {
 public:
  virtual ~TConsultasExporta() = default;

  // False when the start-up left nothing to run queries on: the form's commands only say so.
  virtual bool Disponivel() const = 0;
  // The connection the dealership selection and the result grid's layouts read.
  virtual data::Connection &Conexao() = 0;
  // The dataset a run's rows land in; it stays open with the last result.
  virtual data::ClientDataSet &Resultado() = 0;
  // The dealership's file folder, which seeds the file dialog.
  virtual QString DirArquivosRevenda(int Empresa, int Revenda) = 0;
  // Opens DataSet with a statement from outside the program: one query, read-only, never
  // committed, as TdmConexao::AbreSomenteLeitura. May run off the user-interface thread when
  // Cancelavel().
  virtual void AbreSomenteLeitura(data::ClientDataSet &DataSet) = 0;
  // Stopping a run from another thread, as TdmConexao does. A connection that cannot stop its
  // queries runs them on the caller's thread.
  virtual bool Cancelavel() { return false; }
  virtual void PreparaCancelamento() {}
  virtual void CancelaConsulta() {}
  virtual void InsisteCancelamento() {}
  virtual bool ConsultaCancelada() const { return false; }
  // A run asked to stop that went on: its link to the server is cut, and the run ends with a
  // failure. False when there is no such link to cut (an engine inside this program).
  virtual bool AbandonaConsulta() { return false; }
  // A failed run's own message and statement, in the error log of the screen Tela under the
  // dealership it queried; false when nothing was written.
  virtual bool GravaLogErro(const QString &Tela, const QString &Mensagem, const QString &SQL,
                            const QString &MensagemUsuario, int Empresa, int Revenda) = 0;

  // The context the queries run under.
  virtual QString BancoDados() const { return {}; }
  virtual void DefineEmpresaRevenda(int /*Empresa*/, int /*Revenda*/) {}
  virtual int Usuario() const { return 0; }
  virtual QString NomeUsuario() const { return {}; }
  virtual QString NomeEmpresa() const { return {}; }
  virtual QString RazaoSocial() const { return {}; }
};

struct TServicosExporta {
  TConsultasExporta *Consultas = nullptr;  // not owned
  // TdmFuncoesGeraisServer::SQLEmpresaRevenda's contract: one parenthesised group per pair.
  std::function<QString(const QString &Lista, const QString &CampoEmpresa, const QString &CampoRevenda, int Opcao,
                        const QString &Separador)>
      SQLEmpresaRevenda;
  // ExportaDataset::ExportarDataset's contract: writes the file and tells the user how it went.
  std::function<void(ExportaDataset::TTipoExportacao Tipo, const data::ClientDataSet &Dados, const QString &Campos,
                     const QString &Arquivo, const QString &Sufixo)>
      ExportarDataset;
};
