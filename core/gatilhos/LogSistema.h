#pragma once
// TLogSistema: writes and runs the audit trigger that records a table's inserts, changes or
// deletions into GER_LOG_SISTEMA and its key and value tables, in the Oracle or the SQL Server
// form, reading the table's primary key from the database catalogue. The connection is not owned
// and must outlive every CriaGatilho.
#include <QString>
#include <QStringList>

namespace data {
class Connection;
}

class TLogSistema {
 public:
  TLogSistema() = default;
  virtual ~TLogSistema() = default;
  TLogSistema(const TLogSistema &) = delete;
  TLogSistema &operator=(const TLogSistema &) = delete;

  // False when there is no connection to bind.
  bool SetaConexao(data::Connection *pConexao);

  // Creates trigger pGatilho on pTabela for pTipo ("A" change, "E" deletion, "I" insert; the first
  // letter decides, others count as "A") and, for changes, the comma-separated columns pCampos, in
  // the form of pBancoDados ("ORACLE", otherwise SQL Server). The table and the columns must be in
  // the catalogue and the trigger name a plain identifier: anything else is refused before a
  // statement runs. On SQL Server the old trigger is dropped and the new one created in one
  // transaction (the caller's when one is open), so a failed creation leaves the old trigger.
  // Returns "" on success, else the refusal or the database's message. Raises when the catalogue
  // cannot be read.
  QString CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo,
                      const QString &pCampos, const QString &pBancoDados);

  data::Connection *Conexao = nullptr;  // not owned
  // Catalogue type names of the last generation's database kind.
  QString sPvTipoNumber, sPvTipoChar, sPvTipoVarchar, sPvTipoDate;

 private:
  struct TCasosChave {
    QString numero, caracter, data;
    QStringList tipos;  // type names that got a case, in order of first appearance
  };
  TCasosChave MontaCasosChave(const QString &pTabela, QChar pTipo, bool pOracle);
  static QString MontaCondicaoCampos(const QString &pEvento, const QStringList &pCampos, bool pOracle);
  static QString MontaCasosValores(const QStringList &pCampos, bool pSqlServer);
  QString ValidaNomes(const QString &pGatilho, const QString &pTabela, QChar pTipo,
                      const QStringList &pCampos, bool pOracle);
  QStringList ConsultaCatalogo(const QString &pComando, const QString &pTabela);
};
