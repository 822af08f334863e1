// User sessions of the server module: one GER_SESSAO_USUARIO row per running program with a user,
// kept alive by the timer and swept by whichever workstation finds the shared mark overdue.

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/udmConexaoServer.h"
#include "platform/runtime/Strings.h"

namespace {

QString Banco() { return Aplicacao ? Aplicacao->BancoDados() : QString(); }
bool Oracle() { return Banco() == u"ORACLE"; }
// Firebird has neither @@SPID nor a session-id view: its statements have their own form here.
bool Firebird() { return Banco() == u"INTERBASE"; }

QString Inteiro(double v) { return QString::number(qint64(v)); }

constexpr double kVarredura = 1.0 / 72;  // 20 minutes, in days

}  // namespace

QString TdmConexaoServer::RetornaIDBD() {
  if (Oracle()) return ExecutaSQLString(QStringLiteral("SELECT DISTINCT SID FROM V$MYSTAT"));
  if (Firebird()) return ExecutaSQLString(QStringLiteral("SELECT CURRENT_CONNECTION SID FROM RDB$DATABASE"));
  return ExecutaSQLString(QStringLiteral("SELECT @@SPID SID"));
}

double TdmConexaoServer::RetornaIDGeralBD() {
  if (Oracle())
    return ExecutaSQLFloat(QStringLiteral("select AUDSID from GV$SESSION where AUDSID = userenv('sessionid')"));
  if (Firebird()) return ExecutaSQLFloat(QStringLiteral("SELECT CURRENT_CONNECTION SID FROM RDB$DATABASE"));
  return ExecutaSQLFloat(QStringLiteral("SELECT @@SPID SID"));
}

void TdmConexaoServer::IncluiSessaoUsuario(int Usuario, const QString &pExeName) {
  try {
    if (idSessaoAtiva > 0) RemoveSessaoAtiva();
    // An unread database session id would leave only "000" and the random part: a small number
    // that another workstation's failed read can draw too, whose row the leftover removal below
    // would then delete.
    const QString sid = RetornaIDBD().trimmed();
    const QString id = sid + QStringLiteral("000") + QString::number(NumeroAleatorio());
    bool ok = false;
    const double numero = id.toDouble(&ok);
    if (sid.isEmpty() || !ok) {
      // The session current until now was removed above: keeping its number would leave the
      // timer renewing a row that is gone and report a session that no longer exists.
      idSessaoAtiva = -1;
      throw data::DataError(QStringLiteral("Identificador de sessão inválido: '%1'").arg(id));
    }
    idSessaoAtiva = numero;
    idUsuario = Usuario;
    RemoveSessaoAtiva();
    nomeAplicativoSessao_ = pExeName;
    linhaSessaoGravada_ = GravaLinhaSessao();
  } catch (...) {
    AtualizaTimerSessoes();
    throw;
  }
  AtualizaTimerSessoes();
}

bool TdmConexaoServer::GravaLinhaSessao() {
  const QString validade = Oracle() ? QStringLiteral("SYSDATE + (1/24/60*30), ")
                                    : QStringLiteral("dateadd(minute,30,current_timestamp), ");
  return ExecutaDML(QStringLiteral("insert into GER_SESSAO_USUARIO       (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO, "
                                   "EMPRESA, REVENDA, ID_BANCO) values (") +
                    Inteiro(idSessaoAtiva) + QStringLiteral(" , ") + QString::number(idUsuario) + QStringLiteral(", ") +
                    validade + runtime::QuotedStr(nomeAplicativoSessao_) + QStringLiteral(", ") +
                    QString::number(Aplicacao ? Aplicacao->Empresa() : 0) + QStringLiteral(", ") +
                    QString::number(Aplicacao ? Aplicacao->Revenda() : 0) + QStringLiteral(", ") +
                    Inteiro(RetornaIDGeralBD()) + u')');
}

void TdmConexaoServer::RemoveSessaoAtiva() {
  linhaSessaoGravada_ = false;
  if (idSessaoAtiva < 0 || EmTransacao()) return;
  const QString id = Inteiro(idSessaoAtiva);
  const QString usuario = RetornaValorSQL(QStringLiteral("select USUARIO from GER_SESSAO_USUARIO where ID = ") + id);
  if (usuario.isEmpty()) return;
  // When the count cannot be read this is not taken for the user's last session: only the
  // current row goes.
  bool contou = false;
  const int n = RetornaValorSQL(QStringLiteral("select count(USUARIO) CONTADOR from GER_SESSAO_USUARIO where USUARIO = ") +
                                usuario + QStringLiteral(" and NOME_APLICATIVO <> 'QuorDMSPrincipal'"))
                    .toInt(&contou);
  QString sql;
  if (contou && n < 2)
    sql = QStringLiteral("delete from GER_SESSAO_USUARIO  where ID = ") + id +
          QStringLiteral(" or ID in (select ID from GER_SESSAO_USUARIO           where USUARIO = ") + usuario +
          QStringLiteral("           and NOME_APLICATIVO = 'QuorDMSPrincipal')");
  else
    sql = QStringLiteral("delete from GER_SESSAO_USUARIO  where ID = ") + id;
  ExecutaDML(sql);
}

void TdmConexaoServer::tmrSessoesTimer() {
  if (EmTransacao()) return;
  TSQLDataSet &sdsConsultaLoc = SQLDataSet(QStringLiteral("sdsConsultaLoc"));
  sdsConsultaLoc.Close();
  sdsConsultaLoc.SetCommandText(QStringLiteral("select ULTIMA_ATUALIZACAO_SESSAO  from GER_EMPRESA  where EMPRESA = 1"));
  sdsConsultaLoc.Open();
  data::ClientDataSet &dados = sdsConsultaLoc.Dados();
  bool varre = true;
  if (!dados.IsEmpty()) {
    dados.First();
    const data::Field &marca = dados.Fields(0);
    varre = marca.IsNull() || RelogioEstacao() - kVarredura > marca.AsDateTime();
  }
  if (varre) {
    ExecutaDML(Oracle() ? QStringLiteral("update GER_EMPRESA  set ULTIMA_ATUALIZACAO_SESSAO = SYSDATE  where EMPRESA = 1")
                        : QStringLiteral("update GER_EMPRESA  set ULTIMA_ATUALIZACAO_SESSAO = CURRENT_TIMESTAMP  where "
                                         "EMPRESA = 1"));
    RemoveSessoesExpiradas();
  }
  sdsConsultaLoc.Close();
  if (idSessaoAtiva <= 0) return;
  ExecutaDML(QStringLiteral("update GER_SESSAO_USUARIO   set DTA_VALIDADE = ") +
             (Oracle() ? QStringLiteral("SYSDATE + (1/24/60*30) ") : QStringLiteral("dateadd(minute,30,CURRENT_TIMESTAMP) ")) +
             QStringLiteral("where ID = ") + Inteiro(idSessaoAtiva));
  // A program whose ticks stopped for longer than the validity (the workstation asleep, the
  // interface held by a long task) finds its row swept, by another workstation or by its own
  // sweep above: the keep-alive renewed nothing and the session was gone for the rest of the run
  // (the audit triggers no longer knew the user). A row read as missing is written again; when
  // the count cannot be read nothing is written, nor after the program removed the session itself
  // or its row could not be written (which would add an error-log row on every tick).
  if (linhaSessaoGravada_ &&
      RetornaValorSQL(QStringLiteral("select count(*) from GER_SESSAO_USUARIO where ID = ") + Inteiro(idSessaoAtiva)) ==
          u"0")
    linhaSessaoGravada_ = GravaLinhaSessao();
}

void TdmConexaoServer::RemoveSessoesExpiradas() {
  if (EmTransacao()) return;
  ExecutaDML(QStringLiteral("delete from GER_SESSAO_USUARIO  where DTA_VALIDADE < ") +
             (Oracle() ? QStringLiteral("SYSDATE") : QStringLiteral("CURRENT_TIMESTAMP")));
}

void TdmConexaoServer::AtualizaTimerSessoes() {
  try {
    if (idSessaoAtiva > 0)
      tmrSessoes.start();
    else
      tmrSessoes.stop();
  } catch (...) {
  }
}
