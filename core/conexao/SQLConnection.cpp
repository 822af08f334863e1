#include "core/conexao/SQLConnection.h"

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/AberturaAntecipada.h"
#include "core/conexao/AposConectar.h"

namespace {

// Placeholder settings: the engine connection is replaced on every Open.
data::ConnectionParams SemMotor() {
  data::ConnectionParams p;
  p.kind.clear();
  return p;
}

}  // namespace

TSQLConnection::TSQLConnection() : data::Connection(SemMotor()) {}

TSQLConnection::~TSQLConnection() {
  try {
    Close();
  } catch (...) {
    // closing at teardown has no one left to tell
  }
}

QString TSQLConnection::ParamValue(const QString &Nome) const {
  const QString prefixo = Nome + u'=';
  for (const QString &linha : DriverParams)
    if (linha.startsWith(prefixo, Qt::CaseInsensitive)) return linha.mid(prefixo.size());
  return {};
}

data::ConnectionParams TSQLConnection::ParametrosMotor() const {
  data::ConnectionParams p;
  if (DriverName == u"Firebird") {
    p.kind = QStringLiteral("INTERBASE");
    p.role = ParamValue(QStringLiteral("RoleName"));
  } else if (DriverName == u"DevartSQLServer" || DriverName == u"MSSQL") {
    p.kind = QStringLiteral("SQLSERVER");
    p.hostName = ParamValue(QStringLiteral("HostName"));
  } else if (DriverName == u"DevartOracle" || DriverName == u"ORACLE") {
    p.kind = QStringLiteral("ORACLE");
  } else if (DriverName == u"DB2") {
    throw data::DataError(QStringLiteral("O driver de banco de dados DB2 não está disponível nesta instalação"));
  } else {
    throw data::DataError(QStringLiteral("Nenhum driver de banco de dados configurado para a conexão"));
  }
  p.database = ParamValue(QStringLiteral("DataBase"));
  p.user = ParamValue(QStringLiteral("User_Name"));
  p.password = ParamValue(QStringLiteral("Password"));
  return p;
}

void TSQLConnection::Open() {
  if (IsOpen()) return;
  const data::ConnectionParams p = ParametrosMotor();
  // The start-up may have opened this very connection ahead, on a thread of its own.
  std::unique_ptr<data::Connection> motor = TAberturaAntecipada::Toma(p);
  if (!motor) {
    motor = data::CreateConnection(p);
    motor->Open();
  }
  motor_ = std::move(motor);
  params_ = p;
  if (!AfterConnect) return;
  // A session whose set-up failed is not left open for the next statement to use as it is.
  try {
    AfterConnect(*this);
  } catch (...) {
    Close();
    throw;
  }
}

void TSQLConnection::Close() {
  if (!motor_) return;
  auto motor = std::move(motor_);
  motor->Close();
}

bool TSQLConnection::IsOpen() const { return motor_ && motor_->IsOpen(); }

data::Connection &TSQLConnection::Motor() const {
  if (!motor_) throw data::DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"));
  return *motor_;
}

void TSQLConnection::StartTransaction(data::TransactionMode mode) { Motor().StartTransaction(mode); }
void TSQLConnection::Commit() { Motor().Commit(); }
void TSQLConnection::Rollback() { Motor().Rollback(); }
bool TSQLConnection::InTransaction() const { return motor_ && motor_->InTransaction(); }
void TSQLConnection::CancelOperation() {
  if (motor_) motor_->CancelOperation();
}
bool TSQLConnection::CanCancel() const { return motor_ && motor_->CanCancel(); }
bool TSQLConnection::DropServerLink() { return motor_ && motor_->DropServerLink(); }

std::optional<std::int64_t> TSQLConnection::AllocatedBytes() { return Motor().AllocatedBytes(); }

std::unique_ptr<data::Statement> TSQLConnection::Prepare(const QString &sql, bool namedParams) {
  if (OnTrace) OnTrace(sql);
  return Motor().Prepare(sql, namedParams);
}

// An engine opened inside a scope keeps nothing for it: the scope ends on it harmlessly.
void TSQLConnection::BeginStatementReuse() {
  if (motor_) motor_->BeginStatementReuse();
}
void TSQLConnection::EndStatementReuse() {
  if (motor_) motor_->EndStatementReuse();
}

std::unique_ptr<TSQLConnection> TSQLConnection::Clona() const {
  auto clone = std::make_unique<TSQLConnection>();
  clone->DriverName = DriverName;
  clone->ConnectionName = ConnectionName;
  clone->GetDriverFunc = GetDriverFunc;
  clone->LibraryName = LibraryName;
  clone->VendorLib = VendorLib;
  clone->DriverParams = DriverParams;
  clone->OnTrace = OnTrace;
  clone->Open();
  // A session of its own reads the date texts as the shared one does (SET LANGUAGE on SQL Server).
  for (const QString &c : udmConexao::ComandosAposConectar(UAplicacao::Aplicacao ? UAplicacao::Aplicacao->BancoDados()
                                                                                 : ParametrosMotor().kind))
    clone->ExecuteDirect(c);
  return clone;
}
