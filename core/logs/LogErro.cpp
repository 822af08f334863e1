/*
 * Writes one error-log row through the shared connection and reports success as a bool.
 * GravaLogErro takes the time from the application context, binds the values through
 * ValoresLogErro and runs the insert. Long SQL is shortened by TrechoSQL on the way to its marker.
 * The marker names in kComandoLogErro and those looked up in ValoresLogErro must stay the same.
 */
#include "core/logs/LogErro.h"

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "core/conexao/udmConexaoServer.h"
#include "platform/runtime/Strings.h"

namespace ULogErro {

const QString kComandoLogErro = QStringLiteral(
    "insert into GER_LOG_ERRO (USUARIO,    DTA_ERRO,   FORMULARIO, EMESSAGE,   SQL,        MENSAGEM,   EMPRESA,    "
    "REVENDA,    QUOR_DMS)   values (:USUARIO, :DTA_ERRO, :FORMULARIO, :EMESSAGE, :SQL, :MENSAGEM, :EMPRESA, "
    ":REVENDA, :QUOR_DMS)");

namespace {

// Blankness is judged on the trimmed text, but a text that is kept is bound with its outer spaces.
void Texto(data::Param &p, const QString &Valor) {
  p.SetAsString(Valor);
  if (runtime::Trim(Valor).isEmpty()) p.Clear();
}

}  // namespace

// With 8000 + 8000 kept, 16000 characters pass whole; 20000 become the first 8000, a line telling
// of 4000 omitted out of 20000, and the last 8000. The result can therefore exceed 16000 by that
// line's length.
QString TrechoSQL(const QString &SQL) {
  if (SQL.size() <= kCabecaSQL + kCaudaSQL) return SQL;
  return SQL.left(kCabecaSQL) +
         QStringLiteral("\r\n[... %1 caracteres omitidos; o comando tem %2 caracteres ...]\r\n")
             .arg(SQL.size() - kCabecaSQL - kCaudaSQL)
             .arg(SQL.size()) +
         SQL.right(kCaudaSQL);
}

void ValoresLogErro(data::Params &Valores, int PUsuario, const QString &PFormulario, const QString &PEMessage,
                    const QString &PSQL, const QString &PMensagem, int PEmpresa, int PRevenda,
                    const QString &pQuorDMS, TDateTime DataHora) {
  // One flag serves both codes: company 3 with dealership 0 stores null in both columns.
  const bool semRevenda = PEmpresa < 1 || PRevenda < 1;
  Valores.ParamByName(QStringLiteral("USUARIO")).SetAsInteger(PUsuario);
  Valores.ParamByName(QStringLiteral("DTA_ERRO")).SetAsDateTime(DataHora);
  Texto(Valores.ParamByName(QStringLiteral("FORMULARIO")), PFormulario);
  Texto(Valores.ParamByName(QStringLiteral("EMESSAGE")), PEMessage);
  Texto(Valores.ParamByName(QStringLiteral("SQL")), TrechoSQL(PSQL));
  Texto(Valores.ParamByName(QStringLiteral("MENSAGEM")), PMensagem);
  for (const char *codigo : {"EMPRESA", "REVENDA"}) {
    data::Param &p = Valores.ParamByName(QLatin1String(codigo));
    p.SetAsInteger(QLatin1String(codigo) == QLatin1String("EMPRESA") ? PEmpresa : PRevenda);
    if (semRevenda) p.Clear();
  }
  // Bound directly, not through Texto, so a blank value is not cleared to null here.
  Valores.ParamByName(QStringLiteral("QUOR_DMS")).SetAsString(pQuorDMS);
}

bool GravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                  const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS) {
  if (!Aplicacao || !udmConexao::dmConexao) return false;
  TdmConexao &con = *udmConexao::dmConexao;
  // The row's time is the server's: a database out of reach (the server down, the connection
  // lost) fails here already, and that is a row not written, as the insert failing would be.
  TDateTime quando = 0;
  // A clock failure leaves only the connection's error message; RegistraFalhaDML is reached only
  // when the insert itself fails.
  try {
    quando = Aplicacao->DataHora(false, true);
  } catch (const std::exception &e) {
    con.SetMensagemErro(data::ErrorText(e));
    return false;
  }
  TSQLDataSet ds(QStringLiteral("sdsGravaLogErro"));
  ds.SetCommandText(kComandoLogErro);
  ValoresLogErro(ds.Params(), PUsuario, PFormulario, PEMessage, PSQL, PMensagem, PEmpresa, PRevenda, pQuorDMS, quando);
  if (con.ExecutaDMLParam(&ds)) return true;
  // As any statement of the connection routines that fails.
  con.Servidor().RegistraFalhaDML(con.GetMensagemErro(), kComandoLogErro);
  return false;
}

}  // namespace ULogErro
