#pragma once
// The contract of every business module pair. A client module (TModuloCliente) owns its client
// datasets and every server module it created; the newest server module is the pair's current one,
// and each client dataset "cds<X>" (or TSQLDataSetQuor "sds<X>") opens through the current server
// module's provider "dsp<X>". A server module (TModuloServidor) owns its SQL datasets "sds<X>" and
// the providers "dsp<X>" over them, all on the one shared connection, which must outlive it.
// Hooks: before an SQL dataset opens, its text is adapted to the database kind (on SQL Server the
// parameter values are written into it, then the rewriter); client datasets write their changes at
// once after post and delete, drop them after cancel, and send refused records to the dialog.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/conexao/SQLDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"

class TSQLConnection;
class TSQLDataSetQuor;

namespace UModuloDados {

// The provider's name for a dataset: the first Prefixo ("cds" or "sds") replaced by "dsp".
QString NomeProvedor(const QString &Nome, const QString &Prefixo, bool IgnoraCaixa);

// A parameter's value as text as SQL Server reads it after SET LANGUAGE 'Brazilian': dates
// dd/mm/yyyy [hh:nn:ss], numbers with "." decimals; empty for null.
QString TextoParametro(const data::Param &Parametro);

// The one literal builder for values written into statements: NULL for null, else the text in
// apostrophes with inner apostrophes doubled; a value holding a NUL raises data::DataError.
QString LiteralSQL(const data::Param &Parametro);

// SQL Server: the statement T with the parameter values written in as "/*NAME*/'value'" (T as it
// comes, line feeds still in). Parameters whose value text is empty stay parameters, and so does
// one with a marker the rule leaves (not followed by a blank or ")"). Returns the names written in
// (in parameter order). SegundoSelect: only when T holds a second SELECT.
struct TTextoComParametros {
  QString Texto;
  QStringList Escritos;
};
TTextoComParametros EscreveParametros(const QString &T, const data::Params &Parametros, bool SegundoSelect);

// The shared client-dataset hooks.
void cdsPadraoAfterPost(data::ClientDataSet &DataSet);    // apply; back to edit while errors remain
void cdsPadraoAfterCancel(data::ClientDataSet &DataSet);  // drop pending changes
void cdsPadraoAfterDelete(data::ClientDataSet &DataSet);  // apply; drop pending changes on errors
void cdsPadraoReconcileError(data::ClientDataSet &DataSet, data::ReconcileError &E,
                             data::UpdateKind UpdateKind, data::ReconcileAction &Action);
// Installs the four hooks above.
void InstalaEventosPadrao(data::ClientDataSet &DataSet);

// Asks the program to end once it is back in its event loop (a module's sibling library refused
// the database), through PedidoTermino when a test or host installed one.
void PedeTermino();
inline std::function<void()> PedidoTermino;

}  // namespace UModuloDados

// How one kind of server module adapts statements (the variations between the system's modules).
struct TOpcoesModuloServidor {
  bool SegundoSelect = true;       // SQL Server: write parameters in only when there is a subquery
  bool CacheComandos = false;      // keep the statement as written, put it back after close
  bool ReescreveNaCriacao = false; // design-time texts with ":" pass the rewriter once at set-up
  int RevendaFixa = 0;             // dealership code given to the rewriter; 0: the context's
};

class TModuloServidor : public QObject {
 public:
  explicit TModuloServidor(QObject *Owner = nullptr, TOpcoesModuloServidor Opcoes = {});
  ~TModuloServidor() override;

  // Components, created by the module's constructor.
  TSQLDataSet &CriaSQLDataSet(const QString &Nome, const QString &Comando = {});
  // A provider over Dados. Clients may send their own text unless AceitaComando is false.
  data::Provider &CriaProvider(const QString &Nome, TSQLDataSet &Dados, bool AceitaComando = true);
  TSQLDataSet *FindSQLDataSet(const QString &Nome) const;
  TSQLDataSet &SQLDataSet(const QString &Nome) const;  // raises data::DataError when missing
  data::Provider *FindProvider(const QString &Nome) const;
  const std::vector<std::unique_ptr<TSQLDataSet>> &SQLDataSets() const { return sqlDataSets_; }

  // Set-up: binds every SQL dataset and provider to the shared connection and installs the hooks
  // on the datasets that have none.
  virtual void SetaConexao(TSQLConnection &Conexao);
  TSQLConnection *Conexao() const { return conexao_; }

  // Hooks.
  void sdsPadraoBeforeOpen(TSQLDataSet &DataSet);
  void sdsPadraoAfterClose(TSQLDataSet &DataSet);                // cache modules
  static void sdsPadraoAfterOpen(data::ClientDataSet &Campos);  // every field: update only

  const TOpcoesModuloServidor &Opcoes() const { return opcoes_; }
  // Statement cache: dataset name -> the statement as written (cache modules, SQL Server).
  const QHash<QString, QString> &CacheComandos() const { return cache_; }

 protected:
  // What the hooks adapt statements for; modules that take the kind and the dealership as
  // arguments of their calls (and never read the context) answer their own.
  virtual QString BancoDados() const;      // of the application context
  virtual int RevendaConversao() const;    // dealership code handed to the rewriter

 private:
  struct TProvedor {
    std::unique_ptr<data::Provider> provider;
    TSQLDataSet *dados;
    bool aceitaComando;
  };
  void Roteia(TProvedor &p);

  TOpcoesModuloServidor opcoes_;
  TSQLConnection *conexao_ = nullptr;
  std::vector<std::unique_ptr<TSQLDataSet>> sqlDataSets_;
  std::vector<std::unique_ptr<TProvedor>> provedores_;
  QHash<QString, QString> cache_;
};

class TModuloCliente : public QObject {
 public:
  // IgnoraCaixa: "cds"/"sds" found whatever its case (the general data module's rule).
  explicit TModuloCliente(QObject *Owner = nullptr, bool IgnoraCaixa = false);
  ~TModuloCliente() override;

  data::ClientDataSet &CriaClientDataSet(const QString &Nome);
  TSQLDataSetQuor &CriaSQLDataSetQuor(const QString &Nome);
  data::ClientDataSet *FindClientDataSet(const QString &Nome) const;
  data::ClientDataSet &ClientDataSet(const QString &Nome) const;  // raises when missing

  // Set-up of the pair: takes the new server module, runs its set-up on Conexao, makes it the
  // current one and binds every client dataset to it by name. Earlier server modules stay owned
  // here, idle.
  template <class S>
  S &InstalaServidor(std::unique_ptr<S> Servidor, TSQLConnection &Conexao) {
    S &s = *Servidor;
    Instala(std::move(Servidor), Conexao);
    return s;
  }
  TModuloServidor *ServidorAtual() const { return atual_; }
  int QuantidadeServidores() const { return int(servidores_.size()); }

  // Before-open hook of the client datasets: binds again to the current server module.
  void cdsPadraoBeforeOpen(data::ClientDataSet &DataSet);

 protected:
  // Frees the datasets and the server modules now (derived modules call it before their own
  // members, such as the connection, go away).
  void LiberaComponentes();

 private:
  void Instala(std::unique_ptr<TModuloServidor> Servidor, TSQLConnection &Conexao);
  void Liga(data::ClientDataSet &DataSet);
  TSQLDataSetQuor *Quor(data::ClientDataSet *DataSet) const;  // null: a plain client dataset

  bool ignoraCaixa_;
  TSQLConnection *conexao_ = nullptr;
  std::vector<std::unique_ptr<TModuloServidor>> servidores_;
  TModuloServidor *atual_ = nullptr;
  std::vector<data::ClientDataSet *> ordem_;  // every client dataset, in creation order
  std::vector<std::unique_ptr<data::ClientDataSet>> clientDataSets_;
  std::vector<std::unique_ptr<TSQLDataSetQuor>> sqlDataSetsQuor_;
};
