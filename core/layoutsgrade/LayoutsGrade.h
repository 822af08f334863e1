#pragma once
// TLayoutsGrade: where the grids keep each user's layouts, so that no widget holds their SQL. Two
// tables, which other programs also read, kept as they are:
//   GER_USUARIO_GRID  one row per column of the selection grid (field, position, width, fixed,
//                     caption) per user, unit and grid;
//   GER_GRID_USUARIO  the data grid's whole configurations (bytes the grid alone reads), numbered
//                     by CONTADOR, with a description.
// A small value made per use over a connection and proxy the caller keeps alive (neither owned).
// In the remote mode ("DATASNAP") only statement text through the server-method proxy reaches the
// database: column rows are written and removed through it, nothing is read, and the
// configurations are not available.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace data {
class ClientDataSet;
class Connection;
class Provider;
}
class TdmConexaoServerClient;

namespace LayoutsGrade {

// Whose layout: the user, the unit (the form, or the frame the grid sits in) and the grid. Names
// are stored upper-case.
struct TChave {
  TChave(int Usuario, const QString &Unit, const QString &Grade);
  int Usuario;
  QString Unit;
  QString Grade;
};

// One column of a stored selection-grid layout.
struct TColuna {
  QString Campo;      // the field's name, upper-case
  int Posicao = 0;    // 0-based; 0 when none was stored
  int Largura = 64;   // pixels; 64 when none was stored
  bool Fixo = false;  // inside the fixed columns at the left
  QString Titulo;     // the user's caption; empty keeps the grid's own
};

// One stored column of some grid of a unit.
struct TColunaDaUnit {
  QString Grade;  // the grid's name, upper-case
  TColuna Coluna;
};

// One stored configuration of a grid: its number and description.
struct TConfiguracao {
  int Contador = 0;
  QString Descricao;
};

// The delete of a grid's stored columns as statement text (values through the one literal builder).
QString TextoRemoveColunas(const TChave &Chave);

class TLayoutsGrade {
 public:
  TLayoutsGrade(data::Connection *Conexao, const QString &Tecnologia, TdmConexaoServerClient *Proxy = nullptr);

  bool Remoto() const { return remoto_; }
  // Reading needs the local mode and an open connection.
  bool Local() const;

  // --- GER_USUARIO_GRID ---
  // The stored columns, in no particular order; none when nothing is stored or nothing can be
  // read. Database errors are raised.
  std::vector<TColuna> LeColunas(const TChave &Chave) const;
  // Replaces the stored columns in one transaction (the caller's when one is open, under a
  // savepoint): a failure leaves the stored ones as they were, also when the caller commits. False when nothing could be written (no connection, no
  // proxy) or the database refused; the values reach the proxy quoted by the one literal builder.
  bool GravaColunas(const TChave &Chave, const std::vector<TColuna> &Colunas) const;
  void RemoveColunas(const TChave &Chave) const;  // nothing without a connection or proxy
  // One column's row, in the caller's transaction when one is open; false when it could not be
  // written (refused by the database, no connection or proxy).
  bool InsereColuna(const TChave &Chave, const TColuna &Coluna) const;
  // Every stored column of the user's unit, of all its grids, in the database's order (the local
  // mode only; none otherwise). Database errors are raised.
  std::vector<TColunaDaUnit> LeColunasDaUnit(int Usuario, const QString &Unit) const;

  // --- GER_GRID_USUARIO --- (the local mode only: check Local() first; errors are raised)
  // The stored bytes of configuration Contador (empty when stored null); none when no row exists.
  std::optional<QByteArray> LeConfiguracao(const TChave &Chave, int Contador) const;
  // Replaces configuration Contador: the old row goes only when the new one is in, in one
  // transaction (the caller's when one is open, under a savepoint: a failure leaves the stored row
  // as it was). The description is stored upper-case.
  void GravaConfiguracao(const TChave &Chave, int Contador, const QByteArray &Valor, const QString &Descricao) const;
  // Writes new bytes into an existing configuration row; false when there is no row to write.
  bool AtualizaConfiguracao(const TChave &Chave, int Contador, const QByteArray &Valor) const;
  // The grid's stored configurations by number; none without an open connection.
  std::vector<TConfiguracao> ListaConfiguracoes(const TChave &Chave) const;
  // Opens Destino through Provedor on the grid's whole configuration rows, by number, for editing:
  // the provider, bound here to the store's connection, writes them back by their key (user, unit,
  // grid and number) with every column. Provedor's AfterOpen is the store's; it ends with
  // AposAbrir, where the caller sets how the fields show.
  void AbreConfiguracoes(const TChave &Chave, data::Provider &Provedor, data::ClientDataSet &Destino,
                         const std::function<void(data::ClientDataSet &)> &AposAbrir = {}) const;

 private:
  data::Connection *conexao_;
  TdmConexaoServerClient *proxy_;
  bool remoto_;
};

}  // namespace LayoutsGrade
