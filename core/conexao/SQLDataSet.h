#pragma once
// TSQLDataSet: one statement of a server module, with its ":NAME" parameters, run on a connection.
// Open runs BeforeOpen (where the module adapts the text to the database kind), executes the
// query and keeps its rows in Dados(); ExecSQL runs the text exactly as written. A dataset served
// by a provider is opened by the provider instead (see TModuloServidor). The connection is not
// owned and must outlive every Open and ExecSQL.

#include <QString>
#include <functional>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/Params.h"

class TSQLDataSet {
 public:
  explicit TSQLDataSet(QString Nome = {});
  TSQLDataSet(const TSQLDataSet &) = delete;
  TSQLDataSet &operator=(const TSQLDataSet &) = delete;

  QString Name;
  data::Connection *SQLConnection = nullptr;

  // The text that runs: the statement as written until BeforeOpen adapts it (AdaptaComando).
  const QString &CommandText() const { return commandText_; }
  // Also rebuilds Params from the text's markers, keeping the values of the names that stay.
  void SetCommandText(const QString &Texto);
  // The statement as its owner last set it, whatever BeforeOpen made of it since.
  const QString &ComandoEscrito() const { return comandoEscrito_; }
  // BeforeOpen's adapted text: it runs (CommandText) with the parameters of Restantes that it
  // still has, while ComandoEscrito stays as it was, so the next opening adapts a fresh copy.
  void AdaptaComando(const QString &Texto, const data::Params &Restantes);
  // SQL Server: the values the last opening wrote into the text, for a parameter that the next
  // opening of the same statement leaves without one. Cleared by SetCommandText.
  data::Params ValoresAnteriores;
  data::Params &Params() { return params_; }
  const data::Params &Params() const { return params_; }
  // Copies the values of the parameters of Origem that this dataset also has (by name).
  void AtribuiValores(const data::Params &Origem);

  std::function<void(TSQLDataSet &)> BeforeOpen;
  std::function<void(TSQLDataSet &)> AfterClose;
  std::function<void(data::ClientDataSet &)> AfterOpen;  // the result's fields, for provider flags

  void Open();   // BeforeOpen, then the query; on failure the dataset stays closed
  void Close();  // AfterClose when it was open
  bool Active() const { return active_; }
  // Rows of the last opening (read them while the dataset is open).
  data::ClientDataSet &Dados() { return dados_; }

  // Runs the text as written (no BeforeOpen), with the parameters bound unless ExecDirect.
  // Returns the rows the statement touched.
  long long ExecSQL(bool ExecDirect = false);

  // What a provider does when it opens this dataset for a client: runs BeforeOpen and marks the
  // dataset open; FechaAberturaRemota then closes it (AfterClose) once the rows are out.
  void PreparaAberturaRemota();
  void FechaAberturaRemota();

 private:
  data::Connection &Conexao() const;
  // The kind of database of SQLConnection (Firebird's while there is none): the parameters are
  // the ":NAME" markers of the text as that kind reads it, read again when the connection set
  // after the text is of another kind.
  data::SqlDialect Dialeto() const;
  void LeParametros(const QString &Texto);
  data::SqlDialect dialetoParams_ = data::SqlDialect::Firebird;
  QString commandText_;
  QString comandoEscrito_;
  data::Params params_;
  data::ClientDataSet dados_;
  bool active_ = false;
};
