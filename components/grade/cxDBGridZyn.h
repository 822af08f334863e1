#pragma once
// TcxDBGridZyn: the system's data grid, a table view over a client dataset with the system's
// named styles, zebra rows, read-only browsing with a record indicator, and per-user saved layouts
// in GER_GRID_USUARIO (restored automatically the first time each view is painted). The grid owns
// its model and styles; the dataset and the connection are not owned and must outlive their use.
//
// Typical use (main form): SetDataSet(&cds), SQLConnection = &conn, Usuario = user,
// NomeView = "cxgrdbtblvwResultado"; AjustaTamanhoConteudo() after opening; the button panel
// calls GravaPadraoGrid / RestauraPadraoGrid / LimpaConfiguracao.
//
// A stored layout is our own description of the columns (field, position, width, visibility,
// sort), written where the original wrote its grid vendor's binary stream, followed by the
// configuration text of the styles exactly as the system writes it.

#include <QByteArray>
#include <QSet>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

#include "components/grade/JanelaGrade.h"
#include "components/grade/ModeloDataSet.h"
#include "components/grade/VisaoGrade.h"
#include "platform/graphics/Colors.h"

class QMenu;
class QScrollBar;

namespace data {
class ClientDataSet;
class Connection;
}  // namespace data

namespace cxDBGridZyn {

class TBarraFiltro;
class TCaixaAgrupamento;
class TDelegadoGrade;
class TRodapeGrade;

// A chart view of a grid: the grid hands it the value-caption position of its legend style.
class TVisaoGraficoGrade {
 public:
  virtual ~TVisaoGraficoGrade() = default;
  // 0 none, 1 centre, 2 base, 3 top, 4 outside the area.
  virtual void SetPosicaoValores(int posicao) = 0;
};

// A named style the views point their slots at; clDefault keeps the platform's look.
struct TcxStyle {
  QString Name;
  graphics::TColor Color = graphics::clDefault;
  int Tag = 0;
};

class TcxDBGridZyn : public QTableView {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(TcxDBGridZyn &Sender)>;

  explicit TcxDBGridZyn(QWidget *parent = nullptr);
  ~TcxDBGridZyn() override;

  // --- data ---
  // Binds the dataset (nullptr unbinds). A closed or empty dataset shows no rows.
  void SetDataSet(data::ClientDataSet *ds);
  data::ClientDataSet *DataSet() const { return modelo_->DataSet(); }
  // Columns bound to fields by name; none: every visible field of the dataset.
  void SetColunas(std::vector<TModeloDataSet::Coluna> colunas) { modelo_->SetColunas(std::move(colunas)); }
  TModeloDataSet *Modelo() const { return modelo_; }
  // Column widths to their content (header and the rows Qt samples, so it stays cheap).
  void AjustaTamanhoConteudo();

  // --- find panel (search form) ---
  // With the search on, AplicaBusca hides the rows in which no shown cell contains the text
  // (letter case ignored); the search form owns the box the user types into.
  void HabilitaBusca(bool habilita);
  void AplicaBusca(const QString &texto);
  QString TextoBusca() const { return textoBusca_; }
  // Records (from 0, dataset order) that pass the search text, in the order shown.
  std::vector<int> RegistrosFiltrados() const;
  // The dataset record of a row of the view (Visao()), and back (-1 when hidden by the search).
  int RegistroDaLinha(int linha) const;
  int LinhaDoRegistro(int registro) const;

  // --- grouping, filters, summaries, detail (the view's own) ---
  TVisaoGrade *Visao() const { return visao_; }
  // The rows of the view the table itself holds (its model()): all of them, or a window around
  // the rows shown on a large result. The grid moves it as the user scrolls; its vertical scroll
  // bar, keys and cursor cover every row of the view.
  TJanelaGrade *Janela() const { return janela_; }
  // The vertical scroll bar the user sees: the table's own, or the one over the window.
  QScrollBar *BarraVertical() const;
  // The row of the view that holds the cursor (-1 when none), inside the window or not.
  int LinhaAtual() const;
  // Puts the cursor on a row of the view, in view, and makes its record the dataset's current one.
  void VaiParaLinha(int linha, int coluna = 0);
  void SetAgrupamento(const QStringList &campos) { visao_->SetAgrupamento(campos); }
  void AgrupaPor(const QString &campo);  // one level more, innermost (dropped on the group-by box)
  // The group-by box above the headers (hidden at creation, as the system's grids start).
  bool MostraCaixaAgrupamento() const { return caixaVisivel_; }
  void SetMostraCaixaAgrupamento(bool mostra);
  TCaixaAgrupamento *CaixaAgrupamento() const { return caixa_; }
  TRodapeGrade *Rodape() const { return rodape_; }
  TBarraFiltro *BarraFiltro() const { return barraFiltro_; }
  // The user's column filtering: a right click on a header opens its filter drop-down. Off at
  // creation, as the system's grids start; the filters set by code or a saved layout apply anyway.
  bool FiltroColunas = false;
  // The detail level: rows of Detalhe under each expanded master record (keys ";"-separated).
  void SetDetalhe(data::ClientDataSet *Detalhe, const QString &CamposMestre, const QString &CamposDetalhe);
  // The widget that shows a master record's detail rows while it is expanded; nullptr otherwise.
  QWidget *WidgetDetalhe(int registro) const { return detalhes_.value(registro); }
  // A column's filter drop-down: "(Todos)", "(Filtro...)", "(Vazios)", "(Não Vazios)" and the
  // column's values. Owned by the grid; rebuilt on every call.
  QMenu *MenuFiltro(int coluna);
  // Asks the condition of "(Filtro...)"; false when cancelled. The default shows a small dialog.
  std::function<bool(TcxDBGridZyn &, TFiltroColuna &)> PerguntaFiltro;
  // The filter bar's text: the active conditions joined by " e "; empty when none.
  QString TextoFiltro() const;
  // Charts that take their value captions from cxEstiloGraficoLegenda (not owned).
  void AdicionaGrafico(QWidget *grafico);

  // --- settings ---
  int Usuario = 0;   // USUARIO of the layouts
  int Contador = 0;  // the layout that restore and save work on; 0 is the default one
  int Idioma = 1;    // 2: Spanish messages
  data::Connection *SQLConnection = nullptr;  // not owned
  QString Tecnologia;  // "DATASNAP": remote mode, which this build cannot reach
  QString ArqExcelExporta, ArqHTMLExporta;
  TNotifyEvent AfterRestore;
  QString NomeFormPai;  // NOME_UNIT (upper-cased there); found from the window or frame when empty
  QString NomeView = QStringLiteral("cxGridDBTableView1");  // NOME_GRID: the view's name
  bool RestauraConfig = true;  // the first paint of each view restores its default layout

  bool Zebrar() const { return fZebrar; }
  void AjustaZebra(bool value);

  TcxStyle cxEstiloTitulo{QStringLiteral("cxEstiloTitulo")};
  TcxStyle cxEstiloGrupo{QStringLiteral("cxEstiloGrupo")};
  TcxStyle cxEstiloLinha{QStringLiteral("cxEstiloLinha")};
  TcxStyle cxEstiloTotalTitulo{QStringLiteral("cxEstiloTotalTitulo")};
  TcxStyle cxEstiloGraficoLegenda{QStringLiteral("cxEstiloGraficoLegenda")};  // Tag: legend 0..4
  TcxStyle cxEstiloZebrado{QStringLiteral("cxEstiloZebrado"), 15918295};
  TcxStyle cxEstiloNormal{QStringLiteral("cxEstiloNormal"), graphics::clWhite};

  // --- styles and configuration text ---
  void SetarVariaveisPadrao();
  void AjustaPropriedadesDefault(bool bLcReiniciaCores);
  QString StringConfigAuxiliar() const;
  // Value of one tag of a configuration text: "0" for a missing LEG-BKG-VALOR, "clDefault" for
  // any other missing tag.
  static QString ObtemTagConfiguracao(const QByteArray &valor, const QString &sLcTagIni);
  void AplicaConfiguracaoAuxiliar(const QByteArray &valor);

  // --- layouts ---
  QByteArray LayoutAtual() const;            // our column description, no configuration text
  // False when the value holds no description of ours. EmVigor: the fields the grid has now are
  // those the layout knows; applied again on another statement's rows, the others are new.
  bool AplicaLayout(const QByteArray &valor, bool EmVigor = true);
  QSet<QString> CamposDaGrade() const;  // the fields of the model's columns
  void MostraCamposNovos();  // shows the hidden columns whose fields the layout in force does not know
  // Reads the row of Usuario, NomeFormPai, NomeView and Contador and applies it. False when there
  // is no open connection; true otherwise, row or not. Errors raise with the grid's message.
  bool RestauraPadraoGrid();
  // Writes the current layout to that row: update only, or delete and insert in one transaction.
  bool GravaPadraoGrid(bool bLcSomenteUpdate);
  void RestauraConfiguracaoPadrao();  // once per view, on its first paint
  void LimpaConfiguracao();           // back to the view's design and the default colours
  // NOME_UNIT of the layouts: the upper-cased NomeFormPai. When empty it is found once the grid
  // sits in a window: the name of the outermost frame (Frame::TFrame) that holds the grid, else
  // the window's name.
  QString NomeUnit();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
  void updateGeometries() override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  QModelIndex moveCursor(CursorAction acao, Qt::KeyboardModifiers modificadores) override;
  void resizeEvent(QResizeEvent *event) override;
 public:
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  void keyboardSearch(const QString &search) override;

 protected:
  bool eventFilter(QObject *objeto, QEvent *evento) override;
  // Qt's own measure of the column (the same rows, the same delegate), with the width of each
  // plain text shape measured once.
  int sizeHintForColumn(int column) const override;

 private:
  QString Mensagem(int qual) const;
  template <class F>
  auto Protegido(int mensagem, F &&f) -> decltype(f());
  // The styles' colours on the grid; with Graficos, the legend style's tag on the charts too.
  void AplicaEstilos(bool Graficos = true);
  QString MarcadorView() const { return QStringLiteral("<") + NomeView + QStringLiteral(">"); }
  void SincronizaCursor();
  void PintaLinhasDeGrupo();
  // Detail rows' widgets and heights after the rows changed; after a move of the window only the
  // heights of its rows.
  void AtualizaDetalhes(bool soJanela = false);
  void PosicionaDetalhes();
  bool PerguntaFiltroPadrao(TFiltroColuna &filtro);
  // The window: moved to start at a row of the view, with that row of the view (-1: the one at
  // the top now) at the top; the cursor keeps its row of the view.
  void MoveJanela(int inicio, int topo = -1);
  int LinhasVisiveis() const;
  bool PertoDaBorda(int linhaJanela, int folga) const;  // too near an end of the window that can move
  void AcompanhaRolagem();  // the table scrolled (wheel, keys): the window follows
  void Recentra();          // the window around the rows shown, when they came near one of its ends
  void RolaPara(int topo);  // the scroll bar moved to a row of the view
  void AtualizaBarra();
  // Qt's current index back on that row of the view (none when the window does not hold it),
  // selected as it was; under movendo_.
  void RepoeAtual(int linha);

  TModeloDataSet *modelo_;
  TVisaoGrade *visao_;
  TDelegadoGrade *delegado_;
  TJanelaGrade *janela_;
  // The vertical scroll bar the user sees while the window is partial: over the table's own,
  // which then only scrolls inside the window.
  QScrollBar *barra_;
  int atual_ = -1;  // LinhaAtual() while the window moves, or while the row is out of the window
  int colunaAtual_ = 0;
  bool atualSelecionada_ = true;  // the cursor's row was selected when the window left it
  bool movendo_ = false;
  bool movendoAntes_ = false;
  int linhaCompletando_ = -1;  // LinhaAtual() when the window began to complete itself
  bool reiniciando_ = false;  // between the view's reset signals
  bool rolandoParaLinha_ = false;  // VaiParaLinha() bringing its row in view
  QElapsedTimer tempoBusca_;   // the keys typed to find a row, as Qt keeps them
  QString digitado_;
  bool busca_ = false;
  QString textoBusca_;
  TCaixaAgrupamento *caixa_;
  TRodapeGrade *rodape_;
  TBarraFiltro *barraFiltro_;
  bool caixaVisivel_ = false;
  bool ajustandoGeometria_ = false;
  QByteArray estadoCabecalho_;  // the columns as they were before the view's rows were made again
  bool fonteReiniciando_ = false;
  QMap<int, QWidget *> detalhes_;  // per expanded master record
  QMenu *menuFiltro_ = nullptr;
  int secaoPressionada_ = -1;
  QPoint pontoPressionado_;
  std::vector<QPointer<QWidget>> graficos_;
  QByteArray layoutVigente_;  // applied again when the dataset brings its columns anew
  QSet<QString> camposDoLayout_;  // the fields shown when it came in force: a field not among them is new
  bool aplicandoLayout_ = false;  // its sorting resets the model: not applied again from inside
  bool fZebrar = false;
  QString sPvListaAbasCriadas;   // "<view>" markers of the views already restored
  QByteArray sPvConfiguracoes;   // design snapshots: "<INICIO-view>" layout "<FIM-view>"
  bool pintando_ = false;
};

}  // namespace cxDBGridZyn
