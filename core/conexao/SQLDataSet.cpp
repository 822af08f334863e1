/*
 * Runs one statement through a Provider created for each call: Open fills dados_ with events
 * around it, while ExecSQL fires none. Parameters are parsed from the text under a dialect, and
 * parsed again before running if the connection's dialect has changed since.
 */
#include "core/conexao/SQLDataSet.h"

#include "platform/data/Provider.h"

TSQLDataSet::TSQLDataSet(QString Nome) : Name(std::move(Nome)), dados_(Name) {}

void TSQLDataSet::SetCommandText(const QString &Texto) {
  commandText_ = Texto;
  comandoEscrito_ = Texto;
  ValoresAnteriores = {};
  LeParametros(Texto);
}

data::SqlDialect TSQLDataSet::Dialeto() const {
  return SQLConnection ? data::DialectOf(SQLConnection->Kind()) : data::SqlDialect::Firebird;
}

void TSQLDataSet::LeParametros(const QString &Texto) {
  dialetoParams_ = Dialeto();
  params_.ParseSql(Texto, dialetoParams_);
}

void TSQLDataSet::AdaptaComando(const QString &Texto, const data::Params &Restantes) {
  const data::Params valores = Restantes;  // Restantes may be this dataset's own list
  commandText_ = Texto;
  LeParametros(Texto);
  AtribuiValores(valores);
}

void TSQLDataSet::AtribuiValores(const data::Params &Origem) {
  for (data::Param &p : params_)
    if (const data::Param *o = Origem.FindParam(p.Name())) {
      p.SetValue(o->Value());
      p.SetDataType(o->DataType());
    }
}

data::Connection &TSQLDataSet::Conexao() const {
  if (!SQLConnection) throw data::DataError(QStringLiteral("%1: conexão não atribuída").arg(Name));
  return *SQLConnection;
}

void TSQLDataSet::Open() {
  if (active_) return;
  data::Connection &con = Conexao();
  if (BeforeOpen) BeforeOpen(*this);
  // Checked after BeforeOpen, which may have replaced the text and its parameters.
  if (dialetoParams_ != Dialeto()) LeParametros(commandText_);
  data::Provider leitor(&con, Name);
  dados_.Close();
  leitor.Fill(dados_, commandText_, params_);
  // Set only once Fill has returned, so an exception leaves the dataset closed; AfterOpen already
  // sees it open.
  active_ = true;
  if (AfterOpen) AfterOpen(dados_);
}

void TSQLDataSet::Close() {
  if (!active_) return;
  dados_.Close();
  active_ = false;
  if (AfterClose) AfterClose(*this);
}

long long TSQLDataSet::ExecSQL(bool ExecDirect) {
  data::Connection &con = Conexao();
  // The direct path sends the text alone, so params_ is neither parsed again nor bound.
  if (ExecDirect) return con.ExecuteDirect(commandText_);
  if (dialetoParams_ != Dialeto()) LeParametros(commandText_);
  data::Provider executor(&con, Name);
  return executor.Execute(commandText_, params_);
}

// Runs no query and leaves dados_ alone; active_ is set so that the later Close does not return
// early and fires AfterClose.
void TSQLDataSet::PreparaAberturaRemota() {
  if (BeforeOpen) BeforeOpen(*this);
  active_ = true;
}

void TSQLDataSet::FechaAberturaRemota() { Close(); }
