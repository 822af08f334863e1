#pragma once
// TdmConexaoServer: the server module of the connection pair. It runs the system's ad-hoc SQL on
// the shared connection (never raising on a database error: each routine returns its failure value
// and keeps the message as the error text, read with GetMensagemErro), tracks the one transaction of
// the connection and the user's session row. Created and owned by the connection module; the
// connection must outlive it.

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/conexao/ModuloDados.h"
#include "platform/runtime/DateTime.h"

namespace UConsultaValor {
class TValor;
}

class TdmConexaoServer : public TModuloServidor {
 public:
  explicit TdmConexaoServer(QObject *Owner = nullptr);
  ~TdmConexaoServer() override;  // removes the active session; never raises

  // Set-up (the module's creation): session state cleared, then the shared set-up.
  void SetaConexao(TSQLConnection &Conexao) override;

  // --- SQL routines -----------------------------------------------------------------------
  // pClonaConexao: on a separate session of the same database, outside the current transaction.
  bool ExecutaDML(const QString &sPfComando, bool pClonaConexao = false);
  bool ExecutaDMLParam(TSQLDataSet *sdsPfDataset);  // the caller's dataset, with its parameters
  QString ExecutaSQLString(const QString &sPfComando);  // "" on failure or no row
  int ExecutaSQLInteger(const QString &sPfComando);      // -1 on failure or no row
  double ExecutaSQLFloat(const QString &sPfComando);     // -1 on failure or no row
  bool ExecutaDireto(const QString &sPfComando);
  // The error-log row of a failed ExecutaDML, written again when a rollback took the first one.
  void RegistraFalhaDML(const QString &Mensagem, const QString &Comando);

  bool IniciaTransacao();
  bool ComitaTransacao();  // rolls back when the commit fails
  bool RollbackTransacao();
  bool EmTransacao() const;

  QString GetMensagemErro() const { return sPvMensagemErro; }
  void SetMensagemErro(const QString &sPfMensagemErro) { sPvMensagemErro = sPfMensagemErro; }
  void FechaSds(const QString &pNomeSds);
  void SetChaveSdsConsulta(const QString &pChave) { sPvChave = pChave; }

  // Writes the pending changes of pDelta to pTabela (by the fields flagged as key when pChave is
  // not empty, else by all original values). False when more than pMaxErro records fail.
  bool ApplyUpdatesMem(data::ClientDataSet &pDelta, const QString &pTabela, int pMaxErro, const QString &pChave);

  // Writes (or, with "acao" "E", deletes) the rows of a JSON request. Raises on failure.
  void GravaBanco(const QString &pJson);

  // --- user sessions ----------------------------------------------------------------------
  void IncluiSessaoUsuario(int Usuario, const QString &pExeName);
  void RemoveSessaoAtiva();
  double RetornaIDSessaoUsuario() const { return idSessaoAtiva; }
  QString RetornaIDBD();
  double RetornaIDGeralBD();
  void tmrSessoesTimer();  // keep-alive and, at most every 20 minutes, the sweep of expired rows
  void DSServerModuleDestroy();  // removes the active session, closes the SQL datasets; never raises
  int ShowModalQuor();  // the web host's modal form of this module (core/ponte/PonteWeb.h)
  void VerificaAtividadeCliente() {}
  void CriadmServer() {}

  QTimer tmrSessoes;  // 300000 ms while a session exists
  // The workstation's clock and the random part of session ids; tests replace them.
  std::function<TDateTime()> RelogioEstacao;
  std::function<int()> NumeroAleatorio;  // 0..9999

  // --- hooks ------------------------------------------------------------------------------
  void sdsConsultaAfterOpen(data::ClientDataSet &Campos);
  void sdsAgendaAfterOpen(data::ClientDataSet &Campos);
  void dspGravaRegistroGetTableName(QString &TableName);

  // The client dataset of dspAux1 (GravaBanco), with the shared client hooks.
  data::ClientDataSet cdsAux1{QStringLiteral("cdsAux1")};

  // The comma list of a table's primary-key columns, from the catalogue of the database kind.
  // Raises when the catalogue query fails.
  QString RetornaChavePrimaria(const QString &Tabela);
  // First column of the first row as text, unrewritten; "" on failure (error text set, no log).
  QString RetornaValorSQL(const QString &Comando);

 private:
  void RegistraFalha(TSQLDataSet &DataSet, const QString &Rotina, const QString &Mensagem,
                     const QString &Comando);
  // The first value of Comando read by Le; Falha when there is no row or the statement fails
  // (error text set and logged).
  template <class T>
  T ExecutaSQLValor(const QString &Comando, const char *Rotina, T Falha,
                    const std::function<T(const UConsultaValor::TValor &)> &Le);
  void AtualizaTimerSessoes();
  void RemoveSessoesExpiradas();
  bool GravaLinhaSessao();  // the insert of the current session's row

  QString sPvMensagemErro;
  QString sPvTabela;
  QString sPvChave;
  int idUsuario = -1;
  double idSessaoAtiva = -1;
  QString nomeAplicativoSessao_;  // the program name the current session's row was written with
  // The current session's row was written and not removed since: only then does the keep-alive
  // write it back when it finds it swept.
  bool linhaSessaoGravada_ = false;
};
