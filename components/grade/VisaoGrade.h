#pragma once
// TVisaoGrade: what the data grid shows of its dataset model: the records that pass the find text
// and the column filters, grouped by one or more fields (a group row with the value and the
// count, its records or inner groups when expanded, a group footer with the group summaries),
// and, with a detail level, one detail row under each expanded master record. With nothing of
// that set it passes the source rows through one to one.
// Reads the source model's dataset on demand; the source is not owned and must outlive the view.

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

namespace data {
class ClientDataSet;
class Field;
}  // namespace data

namespace cxDBGridZyn {

class TModeloDataSet;

enum class TTipoSumario { Contagem, Soma, Minimo, Maximo, Media };

struct TSumario {
  QString Campo;
  TTipoSumario Tipo = TTipoSumario::Soma;
  bool operator==(const TSumario &) const = default;
};

// A column filter as the drop-down sets it.
struct TFiltroColuna {
  enum TModo { Lista, Vazios, NaoVazios, Personalizado };
  QString Campo;
  TModo Modo = Lista;
  QStringList Valores;  // Lista: the shown texts that pass
  QString Operador;     // Personalizado: "igual a", "diferente de", "menor que", ..., "contém"
  QString Valor;        // Personalizado: the text compared with (a number for numeric fields)
  bool operator==(const TFiltroColuna &) const = default;
};

// The operators a custom filter offers, in the words of the filter drop-down.
const QStringList &OperadoresFiltro();

class TVisaoGrade : public QAbstractTableModel {
  Q_OBJECT
 public:
  // What a row of the view is.
  enum TTipoLinha { Registro, Grupo, RodapeGrupo, Detalhe };
  static constexpr int PapelTipoLinha = Qt::UserRole + 40;  // data(): the row's TTipoLinha
  static constexpr int PapelNivel = Qt::UserRole + 41;      // data(): a group row's level from 0

  explicit TVisaoGrade(TModeloDataSet *fonte, QObject *parent = nullptr);
  ~TVisaoGrade() override;

  TModeloDataSet *Fonte() const { return fonte_; }
  // True when the view shows the source rows one to one.
  bool Direta() const;

  // --- find text and column filters ---
  void SetBusca(bool ativa, const QString &texto);
  void SetFiltros(std::vector<TFiltroColuna> filtros);
  const std::vector<TFiltroColuna> &Filtros() const { return filtros_; }
  void SetFiltro(const TFiltroColuna &filtro);  // replaces the column's filter
  void RemoveFiltro(const QString &campo);
  // The shown texts of a field over every record, in order, each once (the drop-down's list).
  QStringList ValoresDoCampo(const QString &campo) const;

  // --- grouping ---
  void SetAgrupamento(QStringList campos);  // outermost first; empty: no groups
  const QStringList &Agrupamento() const { return agrupamento_; }
  int QuantidadeGrupos() const { return int(grupos_.size()); }
  void ExpandeTudo(bool expande);  // every group (and, with a detail level, no master record)
  // A group row's state; false for any other row.
  bool Expandido(int linha) const;
  void SetExpandido(int linha, bool expande, bool recursivo = false);
  // A row's item, which stays the same while other rows open and close: a record (>= 0) or a
  // group or detail row (< 0).
  int ItemDaLinha(int linha) const;
  // Opens or closes an item: a group (recursively: its inner groups and, with a detail level,
  // its master records too) or a master record.
  void SetExpandidoItem(int item, bool expande, bool recursivo);

  // --- summaries ---
  void SetSumariosRodape(std::vector<TSumario> s);
  void SetSumariosGrupo(std::vector<TSumario> s);
  const std::vector<TSumario> &SumariosRodape() const { return rodape_; }
  const std::vector<TSumario> &SumariosGrupo() const { return sumGrupo_; }
  // When a group's footer row (its summaries) shows: never, always, or while the group is open.
  enum TRodapesGrupo { rgInvisivel, rgSempre, rgQuandoExpandido };
  void SetRodapesGrupo(TRodapesGrupo r);
  TRodapesGrupo RodapesGrupo() const { return rodapesGrupo_; }
  // The footer's text of a column (the summaries on its field joined by blanks); empty when none.
  QString TextoRodape(int coluna) const;

  // --- master-detail ---
  // The detail level: records of Detalhe whose CamposDetalhe equal the master's CamposMestre
  // (";"-separated, in pairs). nullptr removes it. Not owned.
  void SetDetalhe(data::ClientDataSet *detalhe, const QString &camposMestre, const QString &camposDetalhe);
  data::ClientDataSet *DataSetDetalhe() const { return detalhe_; }
  const QString &CamposMestre() const { return camposMestre_; }
  const QString &CamposDetalhe() const { return camposDetalhe_; }
  // Detail records (from 0) of a master record, in the detail dataset's order.
  std::vector<int> RegistrosDetalhe(int registro) const;
  bool MestreExpandido(int registro) const;
  void SetMestreExpandido(int registro, bool expande);

  // --- rows ---
  TTipoLinha TipoLinha(int linha) const;
  int RegistroDaLinha(int linha) const;  // the record of a data or detail row, else -1
  int LinhaDoRegistro(int registro) const;  // -1 when not shown (filtered out or collapsed)
  std::vector<int> RegistrosVisiveis() const;  // passing records, in the shown order
  int NivelDaLinha(int linha) const;  // a group row's or group footer's level, else -1
  QString TextoGrupo(int linha) const;  // "CAMPO : valor (n)" of a group row
  // Summary text of a group footer row's column.
  QString TextoRodapeGrupo(int linha, int coluna) const;
  // Index of the top-level group a row belongs to, -1 outside of any group.
  int GrupoRaizDaLinha(int linha) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  // A record's roles asked together go to the source's record at once; other rows role by role.
  void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  void sort(int column, Qt::SortOrder order) override;
  // Set while the grid puts its columns back: the sort indicator coming back sorts nothing again.
  bool IgnoraOrdenacao = false;

 signals:
  void SumariosMudaram();

 private:
  struct TGrupo {
    int Nivel = 0;
    int Pai = -1;
    int Inicio = 0, Fim = 0;  // range of ordem_
    QString Texto;            // the shown value
    std::vector<int> Filhos;  // inner groups
    bool Expandido = false;
  };
  static constexpr int kTipos = 4;

  void Reconstroi();  // filters, grouping and summaries again, then the rows
  void Achata();      // only the rows (after an expand or collapse)
  void Reinicia(const std::function<void()> &muda);
  void Filtra();
  void Agrupa();
  void Empilha(int g);
  bool Passa(int registro) const;
  bool PassaFiltro(const TFiltroColuna &f, const data::Field &campo, int registro) const;
  double Sumario(const TSumario &s, int inicio, int fim, bool *vazio) const;
  QString Formata(const TSumario &s, double v) const;
  int Codigo(int indice, TTipoLinha tipo) const { return -(indice * kTipos + int(tipo)) - 1; }
  data::ClientDataSet *DataSet() const;
  int CampoDoNome(const QString &campo) const;
  // The passing records in order: with nothing filtered or grouped every record in the dataset's
  // order, kept implicit (no entry per record for a large result that only passes through).
  int TamanhoOrdem() const { return identidade_ ? tamanhoIdentidade_ : int(ordem_.size()); }
  int Ordem(int i) const { return identidade_ ? i : ordem_[size_t(i)]; }

  TModeloDataSet *fonte_;
  bool busca_ = false;
  QString textoBusca_;
  std::vector<TFiltroColuna> filtros_;
  QStringList agrupamento_;
  std::vector<TSumario> rodape_, sumGrupo_;
  TRodapesGrupo rodapesGrupo_ = rgQuandoExpandido;
  data::ClientDataSet *detalhe_ = nullptr;
  QString camposMestre_, camposDetalhe_;
  std::vector<char> mestreExpandido_;  // per record

  std::vector<int> ordem_;        // passing records, grouped; empty while identidade_
  bool identidade_ = false;       // every record passes in the dataset's order
  int tamanhoIdentidade_ = 0;     // the records then
  std::vector<TGrupo> grupos_;    // in depth-first order
  std::vector<int> raizes_;       // top-level groups
  std::vector<int> linhas_;       // per row: a record (>= 0) or Codigo(group or record, type)
  std::vector<int> linhaDoRegistro_;
  bool repassa_ = true;  // the rows are the source's one to one
  mutable QHash<int, QString> cacheRodape_;    // footer text per column
  mutable QHash<qint64, QString> cacheGrupo_;  // group footer text per group and column
};

}  // namespace cxDBGridZyn
