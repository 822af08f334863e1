/*
 * Runs the system's SQL through named datasets that the constructor creates and the methods later
 * look up by the same names. The routines that answer with a value or a bool catch the exception
 * and leave its text in sPvMensagemErro, while RetornaChavePrimaria and GravaBanco let it reach
 * the caller. ExecutaDML and the ExecutaSQL value readers also try to add a GER_LOG_ERRO row.
 * Table name and key list travel to the dataset hooks through sPvTabela and sPvChave, which are
 * used once and cleared. SetaConexao comes before any statement, because the routines work on the
 * connection it hands over.
 */
#include "core/conexao/udmConexaoServer.h"

#include <QRandomGenerator>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ConsultaValor.h"
#include "core/conexao/GravaBanco.h"
#include "core/conexao/SQLConnection.h"
#include "core/ponte/PonteWeb.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Strings.h"

using runtime::QuotedStr;

namespace {

// Five minutes against the 30 minutes of validity that each tick writes, so a session row outlives
// several missed ticks.
constexpr int kIntervaloSessoes = 300000;   // keep-alive, ms
constexpr int kTamanhoLog = 4000;           // characters kept of a message or statement

// Empty while there is no application object; such a kind matches none of the databases compared
// below.
QString Banco() { return Aplicacao ? Aplicacao->BancoDados() : QString(); }

}  // namespace

TdmConexaoServer::TdmConexaoServer(QObject *Owner) : TModuloServidor(Owner, TOpcoesModuloServidor{}) {
  CriaSQLDataSet(QStringLiteral("sdsExecutaSQL"));
  CriaSQLDataSet(QStringLiteral("sdsExecutaDML"));
  TSQLDataSet &sdsConsulta = CriaSQLDataSet(QStringLiteral("sdsConsulta"));
  // Applies the key list left by SetChaveSdsConsulta to the fields of the result just opened.
  sdsConsulta.AfterOpen = [this](data::ClientDataSet &c) { sdsConsultaAfterOpen(c); };
  CriaProvider(QStringLiteral("dspConsulta"), sdsConsulta);
  data::Provider &dspGravaRegistro =
      CriaProvider(QStringLiteral("dspGravaRegistro"), CriaSQLDataSet(QStringLiteral("sdsGravaRegistro")));
  // sdsGravaRegistro is created without a statement, so the target table of each write has to come
  // from this hook.
  dspGravaRegistro.OnGetTableName = [this](QString &t) { dspGravaRegistroGetTableName(t); };
  data::Provider &dspAux1 = CriaProvider(QStringLiteral("dspAux1"), CriaSQLDataSet(QStringLiteral("sdsAux1")));
  cdsAux1.SetProvider(&dspAux1);
  UModuloDados::InstalaEventosPadrao(cdsAux1);
  CriaProvider(QStringLiteral("dspExecutaDMLParamDS"), CriaSQLDataSet(QStringLiteral("sdsExecutaDMLParamDS")));
  CriaSQLDataSet(QStringLiteral("sdsConsultaLoc"));
  CriaProvider(QStringLiteral("dspAux"), CriaSQLDataSet(QStringLiteral("sdsAux"),
                                                        QStringLiteral("select EMPRESA from GER_EMPRESA where EMPRESA = 0")));
  CriaProvider(QStringLiteral("dspTransacao"), CriaSQLDataSet(QStringLiteral("sdsTransacao")));
  // Providers that the components name in their DataSnap mode.
  for (const char *sufixo : {"SelRegistro", "EditSelRegistro", "BuscaInativo", "TipoTela", "DBGridZyn",
                             "ConfigGrade", "ConfigGradeAux"})
    CriaProvider(QStringLiteral("dsp") + QLatin1String(sufixo),
                 CriaSQLDataSet(QStringLiteral("sds") + QLatin1String(sufixo)));
  TSQLDataSet &sdsAgenda = CriaSQLDataSet(QStringLiteral("sdsAgenda"),
                                          QStringLiteral("SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu"));
  sdsAgenda.AfterOpen = [this](data::ClientDataSet &c) { sdsAgendaAfterOpen(c); };
  // Updates find their row by the key fields alone; sdsAgendaAfterOpen flags MENU and CONTADOR as
  // those fields.
  CriaProvider(QStringLiteral("dspAgenda"), sdsAgenda, false).Mode = data::UpdateMode::WhereKeyOnly;
  CriaProvider(QStringLiteral("dspAgendaProc"),
               CriaSQLDataSet(QStringLiteral("sdsAgendaProc"),
                              QStringLiteral("SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu AND CONTADOR = "
                                             ":Contador order by FREQUENCIA")),
               false)
      .Mode = data::UpdateMode::WhereKeyOnly;

  // Only the interval is set here. The timer starts in AtualizaTimerSessoes, once there is a
  // session to keep alive.
  tmrSessoes.setInterval(kIntervaloSessoes);
  QObject::connect(&tmrSessoes, &QTimer::timeout, this, [this] { tmrSessoesTimer(); });
  RelogioEstacao = [] { return runtime::Now(); };
  NumeroAleatorio = [] { return int(QRandomGenerator::global()->bounded(10000)); };
}

// The teardown needs the timer, the datasets and the connection, so it runs here, while members
// and base class still exist.
TdmConexaoServer::~TdmConexaoServer() { DSServerModuleDestroy(); }

void TdmConexaoServer::DSServerModuleDestroy() {
  // Stopped before the row is removed: this method can also be called ahead of destruction, and
  // later ticks would go on working for an ended session.
  tmrSessoes.stop();
  try {
    RemoveSessaoAtiva();
  } catch (...) {
    // teardown tells no one: the row expires by itself
  }
  // The datasets close after the session removal, which still runs its delete through
  // sdsExecutaDML. Each has its own try, so one failing close does not leave the rest open.
  for (const auto &ds : SQLDataSets()) {
    try {
      ds->Close();
    } catch (...) {
    }
  }
  cdsAux1.Close();
}

void TdmConexaoServer::SetaConexao(TSQLConnection &Conexao) {
  // Forgets the session in memory only. A row already written for it is not deleted here and is
  // left to expire.
  idUsuario = -1;
  idSessaoAtiva = -1;
  sPvChave.clear();
  TModuloServidor::SetaConexao(Conexao);
}

// --- error text and the error log ---------------------------------------------------------

// The failure's row in GER_LOG_ERRO. Whatever fails here is swallowed: the caller's failure value
// and error text stay those of the statement that failed.
void TdmConexaoServer::RegistraFalha(TSQLDataSet &DataSet, const QString &Rotina, const QString &Mensagem,
                                     const QString &Comando) {
  // Reuses the dataset of the failed statement, and with it the connection that dataset points to
  // at that moment. On a connection with an open transaction the row is therefore lost if the
  // transaction rolls back.
  try {
    DataSet.Close();
    const QString banco = Banco();
    // All values go into one arg call, which substitutes in a single pass: a "%5" inside the error
    // text stays as text. Message and statement are cut before quoting, so the cut cannot remove
    // the closing quote or split a doubled one.
    const QString sql =
        QStringLiteral("insert into GER_LOG_ERRO (USUARIO,    DTA_ERRO,   FORMULARIO, EMESSAGE,   SQL,        "
                       "MENSAGEM,   EMPRESA,    REVENDA,    QUOR_DMS)   values (%1,  %2,  %3,  %4,  %5,  %6,  "
                       "%7,  %8,  'N' )")
            .arg(QString::number(Aplicacao->Usuario()),
                 ZynUtils::DataHoraPSql(banco, Aplicacao->DataHora(false, true)),
                 QuotedStr(QStringLiteral("udmConexaoServer")), QuotedStr(Mensagem.left(kTamanhoLog)),
                 QuotedStr(ZynUtils::RetiraEspacosDuplos(Comando, true).left(kTamanhoLog)),
                 QuotedStr(QStringLiteral("Erro ao executar a rotina [%1]").arg(Rotina)),
                 QString::number(Aplicacao->Empresa()), QString::number(Aplicacao->Revenda()));
    DataSet.SetCommandText(sql);
    DataSet.Params().Clear();
    DataSet.ExecSQL();
  } catch (...) {
  }
}

// --- SQL routines -------------------------------------------------------------------------

bool TdmConexaoServer::ExecutaDML(const QString &sPfComando, bool pClonaConexao) {
  bool resultado = true;
  std::unique_ptr<TSQLConnection> clone;
  // When the clone cannot be made, the call ends before the statement runs and without a log row.
  if (pClonaConexao) {
    try {
      clone = Conexao()->Clona();
    } catch (const std::exception &e) {
      sPvMensagemErro = QStringLiteral("Erro ao buscar/clonar a conexão - ") + data::ErrorText(e);
      return false;
    }
  }
  TSQLDataSet &sdsExecutaDML = SQLDataSet(QStringLiteral("sdsExecutaDML"));
  data::Connection *compartilhada = Conexao();
  try {
    sdsExecutaDML.Close();
    sdsExecutaDML.SQLConnection = clone ? static_cast<data::Connection *>(clone.get()) : compartilhada;
    sdsExecutaDML.SetCommandText(sPfComando);
    sdsExecutaDML.ExecSQL();
  } catch (const std::exception &e) {
    resultado = false;
    sPvMensagemErro = data::ErrorText(e);
    RegistraFalha(sdsExecutaDML, QStringLiteral("ExecutaDML"), sPvMensagemErro, sPfComando);
  }
  // Put back after the log row, which thus uses the same connection as the failed statement, and
  // before the clone is destroyed, or the shared dataset would keep a dangling pointer.
  sdsExecutaDML.SQLConnection = compartilhada;
  // A failure here returns false although the statement may already have taken effect, and its
  // text replaces that of an earlier failure.
  if (clone) {
    try {
      clone->Close();
      clone.reset();
    } catch (const std::exception &e) {
      resultado = false;
      sPvMensagemErro = QStringLiteral("Erro ao liberar a conexão - ") + data::ErrorText(e);
    }
  }
  return resultado;
}

void TdmConexaoServer::RegistraFalhaDML(const QString &Mensagem, const QString &Comando) {
  RegistraFalha(SQLDataSet(QStringLiteral("sdsExecutaDML")), QStringLiteral("ExecutaDML"), Mensagem, Comando);
}

bool TdmConexaoServer::ExecutaDMLParam(TSQLDataSet *sdsPfDataset) {
  try {
    // A null dataset is reported through the handler below like a database error. Unlike
    // ExecutaDML, this routine writes no log row, and the caller's dataset stays attached to the
    // shared connection.
    if (!sdsPfDataset) throw data::DataError(QStringLiteral("Nenhum comando informado"));
    sdsPfDataset->SQLConnection = Conexao();
    sdsPfDataset->ExecSQL();
    return true;
  } catch (const std::exception &e) {
    sPvMensagemErro = data::ErrorText(e);
    return false;
  }
}

// Falha means both "no row" and "statement failed", and success does not clear sPvMensagemErro. A
// caller that must tell them apart empties the text with SetMensagemErro first. Le runs inside the
// try, so an exception while reading the value is logged too.
template <class T>
T TdmConexaoServer::ExecutaSQLValor(const QString &Comando, const char *Rotina, T Falha,
                                    const std::function<T(const UConsultaValor::TValor &)> &Le) {
  TSQLDataSet &sdsExecutaSQL = SQLDataSet(QStringLiteral("sdsExecutaSQL"));
  try {
    const UConsultaValor::TValor valor = UConsultaValor::Primeiro(sdsExecutaSQL, Comando);
    return valor.TemLinha() ? Le(valor) : Falha;
  } catch (const std::exception &e) {
    sPvMensagemErro = data::ErrorText(e);
    RegistraFalha(sdsExecutaSQL, QLatin1String(Rotina), sPvMensagemErro, Comando);
    return Falha;
  }
}

QString TdmConexaoServer::ExecutaSQLString(const QString &sPfComando) {
  return ExecutaSQLValor<QString>(sPfComando, "ExecutaSQLString", QString(),
                                  [](const UConsultaValor::TValor &v) { return v.Texto(); });
}

// A count query yields a row even when nothing matches, giving 0, so for such a query -1 means
// failure.
int TdmConexaoServer::ExecutaSQLInteger(const QString &sPfComando) {
  return ExecutaSQLValor<int>(sPfComando, "ExecutaSQLInteger", -1,
                              [](const UConsultaValor::TValor &v) { return v.Inteiro(0); });
}

double TdmConexaoServer::ExecutaSQLFloat(const QString &sPfComando) {
  return ExecutaSQLValor<double>(sPfComando, "ExecutaSQLFloat", -1.0,
                                 [](const UConsultaValor::TValor &v) { return v.Numero(0.0); });
}

// Goes straight to the connection without a dataset; a failure sets the error text but adds no log
// row.
bool TdmConexaoServer::ExecutaDireto(const QString &sPfComando) {
  try {
    Conexao()->ExecuteDirect(sPfComando);
    return true;
  } catch (const std::exception &e) {
    sPvMensagemErro = data::ErrorText(e);
    return false;
  }
}

// --- transactions -------------------------------------------------------------------------

bool TdmConexaoServer::IniciaTransacao() {
  try {
    Conexao()->StartTransaction(data::TransactionMode::ReadWrite);
    return true;
  } catch (const std::exception &e) {
    sPvMensagemErro = data::ErrorText(e);
    return false;
  }
}

bool TdmConexaoServer::ComitaTransacao() {
  try {
    Conexao()->Commit();
    return true;
  } catch (const std::exception &e) {
    const QString mensagem = data::ErrorText(e);
    // Without the rollback a failed commit could leave the transaction open, and the session
    // upkeep, which does nothing while EmTransacao is true, would stay suspended.
    RollbackTransacao();
    sPvMensagemErro = mensagem;  // the commit's reason wins over a failing rollback's
    return false;
  }
}

bool TdmConexaoServer::RollbackTransacao() {
  try {
    Conexao()->Rollback();
    return true;
  } catch (const std::exception &e) {
    sPvMensagemErro = data::ErrorText(e);
    return false;
  }
}

// A module without a connection answers false.
bool TdmConexaoServer::EmTransacao() const { return Conexao() && Conexao()->InTransaction(); }

void TdmConexaoServer::FechaSds(const QString &pNomeSds) {
  if (TSQLDataSet *ds = FindSQLDataSet(pNomeSds)) ds->Close();
}

// --- writing client changes ---------------------------------------------------------------

bool TdmConexaoServer::ApplyUpdatesMem(data::ClientDataSet &pDelta, const QString &pTabela, int pMaxErro,
                                       const QString &pChave) {
  bool resultado = true;
  data::Provider &dspGravaRegistro = *FindProvider(QStringLiteral("dspGravaRegistro"));
  // Only whether pChave is empty matters; the names in it are not read here.
  if (!pChave.isEmpty()) dspGravaRegistro.Mode = data::UpdateMode::WhereKeyOnly;
  // The records are reconciled here, on the server side: the first refusal becomes the error text
  // (a false result without a reason would leave the caller guessing).
  auto reconciliacao = std::move(pDelta.OnReconcileError);
  QString recusa;
  pDelta.OnReconcileError = [&recusa](data::ClientDataSet &, data::ReconcileError &e, data::UpdateKind,
                                      data::ReconcileAction &acao) {
    if (recusa.isEmpty()) recusa = e.Message();
    acao = data::ReconcileAction::Skip;
  };
  try {
    FechaSds(QStringLiteral("sdsGravaRegistro"));
    sPvTabela = pTabela;
    // With pMaxErro 0 one refusal fails the call; with 2, two refusals still return true and a
    // third gives false; with -1 a single one fails. Refusals within the limit leave no error
    // text.
    const data::ApplyResult r = dspGravaRegistro.ApplyUpdates(pDelta, pMaxErro);
    // A negative limit is the platform's "no limit": then any refused record is a failure.
    if (r.errorCount > 0 && (pMaxErro < 0 || r.errorCount > pMaxErro)) {
      resultado = false;
      if (!recusa.isEmpty()) sPvMensagemErro = recusa;
    }
  } catch (const std::exception &e) {
    resultado = false;
    sPvMensagemErro = data::ErrorText(e);
  }
  // Restored on success and failure alike: the temporary handler holds a reference to the local
  // recusa, which is gone after the return.
  pDelta.OnReconcileError = std::move(reconciliacao);
  // The hook may not have run, and the provider is shared: a leftover table name or key-only mode
  // would carry over into the next write.
  sPvTabela.clear();
  dspGravaRegistro.Mode = data::UpdateMode::WhereAll;
  return resultado;
}

void TdmConexaoServer::dspGravaRegistroGetTableName(QString &TableName) {
  if (TableName.isEmpty() && !sPvTabela.isEmpty()) TableName = sPvTabela;
  // Cleared even when the provider already had a name, so one setting serves one request at most.
  sPvTabela.clear();
}

// --- hooks --------------------------------------------------------------------------------

void TdmConexaoServer::sdsConsultaAfterOpen(data::ClientDataSet &Campos) {
  if (sPvChave.isEmpty()) return;
  // " EMPRESA; REVENDA " gives EMPRESA and REVENDA. A name absent from the result is skipped.
  const QStringList chaves = runtime::Trim(sPvChave).split(u';');
  for (const QString &nome : chaves)
    if (data::Field *f = Campos.FindField(nome.trimmed()))
      f->ProviderFlags = data::InUpdate | data::InWhere | data::InKey;
  // The list serves one opening; the next query needs its own SetChaveSdsConsulta beforehand.
  sPvChave.clear();
}

void TdmConexaoServer::sdsAgendaAfterOpen(data::ClientDataSet &Campos) {
  // The shared handler goes first, so the key flags set below are the ones that remain.
  sdsPadraoAfterOpen(Campos);
  for (const char *nome : {"MENU", "CONTADOR"})
    if (data::Field *f = Campos.FindField(QLatin1String(nome)))
      f->ProviderFlags = data::InUpdate | data::InWhere | data::InKey;
}

// --- catalogue ----------------------------------------------------------------------------

QString TdmConexaoServer::RetornaChavePrimaria(const QString &Tabela) {
  const QString banco = Banco();
  QString sql;
  // The table name is compared exactly as given. Oracle and Firebird store unquoted names in upper
  // case, so a lower-case argument finds no key there and returns an empty text.
  if (banco == u"ORACLE") {
    sql = QStringLiteral("select ACC.COLUMN_NAME from USER_CONS_COLUMNS ACC      inner join USER_CONSTRAINTS ACO on "
                         "         (ACC.TABLE_NAME = ACO.TABLE_NAME       and ACC.CONSTRAINT_NAME = "
                         "ACO.CONSTRAINT_NAME) where ACO.TABLE_NAME = ") +
          QuotedStr(Tabela) + QStringLiteral(" and ACO.CONSTRAINT_TYPE = 'P' order by POSITION");
  } else if (banco == u"SQLSERVER") {
    sql = QStringLiteral("select COLUMN_NAME from INFORMATION_SCHEMA.KEY_COLUMN_USAGE where "
                         "OBJECTPROPERTY(OBJECT_ID(CONSTRAINT_SCHEMA + '.' + QUOTENAME(CONSTRAINT_NAME)), "
                         "'IsPrimaryKey') = 1 and TABLE_NAME = ") +
          QuotedStr(Tabela) + QStringLiteral(" order by ORDINAL_POSITION");
  } else if (banco == u"INTERBASE") {
    sql = QStringLiteral("select trim(S.RDB$FIELD_NAME) COLUMN_NAME from RDB$RELATION_CONSTRAINTS C "
                         "inner join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                         "where C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and C.RDB$RELATION_NAME = ") +
          QuotedStr(Tabela) + QStringLiteral(" order by S.RDB$FIELD_POSITION");
  }
  TSQLDataSet &sdsConsultaLoc = SQLDataSet(QStringLiteral("sdsConsultaLoc"));
  sdsConsultaLoc.Close();
  sdsConsultaLoc.SetCommandText(sql);
  // An unknown database kind raises, because an empty result would read as a table without a
  // primary key.
  if (sql.isEmpty()) throw data::DataError(QStringLiteral("Nenhum comando SQL disponível"));
  sdsConsultaLoc.Open();
  QStringList colunas;
  data::ClientDataSet &dados = sdsConsultaLoc.Dados();
  // Rows EMPRESA and CONTADOR become "EMPRESA,CONTADOR", in key order. SetChaveSdsConsulta expects
  // semicolons, so this list does not fit there unchanged.
  for (dados.First(); !dados.Eof(); dados.Next()) colunas << dados.Fields(0).AsString().trimmed();
  sdsConsultaLoc.Close();
  return colunas.join(u',');
}

QString TdmConexaoServer::RetornaValorSQL(const QString &Comando) {
  try {
    // A local dataset leaves the named ones undisturbed. An empty text can mean failure, so
    // RemoveSessaoAtiva deletes nothing when it gets one.
    TSQLDataSet ds(QStringLiteral("sdsValorSQL"));
    ds.SQLConnection = Conexao();
    return UConsultaValor::PrimeiroTexto(ds, Comando);
  } catch (const std::exception &e) {
    sPvMensagemErro = data::ErrorText(e);
    return {};
  }
}

// --- JSON rows ----------------------------------------------------------------------------

void TdmConexaoServer::GravaBanco(const QString &pJson) {
  const UGravaBanco::TRequisicao r = UGravaBanco::LeRequisicao(pJson);
  // The key lookup is passed as a callback, and its exceptions are not caught here.
  UGravaBanco::Grava(r, cdsAux1, *Conexao(), Banco(), [this](const QString &t) { return RetornaChavePrimaria(t); },
                     {});
}

int TdmConexaoServer::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }
