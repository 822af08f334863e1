#pragma once
// TcxDBGridPanelZyn: the strip of small buttons over one TcxDBGridZyn: maintenance of the saved
// layouts, Excel (.xlsx, or CSV for a large grid) and HTML export, printing with the dealership
// header, saving and restoring the default layout, named layouts from right-click menus,
// collapse/expand, the chart and the chooser between the grids of a container.
// The panel owns its buttons and menus; the grid, the chart, the container and the print menu
// are not owned and must outlive the panel or be unset first.

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QColor;
class QDialog;
class QLabel;
class QPrinter;
class QToolButton;

namespace cxDBGridZyn {
class TcxDBGridZyn;
}
namespace GraficoZyn {
class TcxGridDBChartView;
}
namespace Exportacao {
class TabelaExportacao;
}

namespace cxDBGridPanelZyn {

using cxDBGridZyn::TcxDBGridZyn;
using GraficoZyn::TcxGridDBChartView;

enum gTipoGrafico { gValor, gQuantidade, gPercentuais, gTodos };
enum gPSOrientacao { PSRetrato, PSPaisagem };
enum gTipoExpansao { teGrupo, teMasterDetail, teTodos };

// Where the panel meets the desktop: the shell, file choosers, menus, modal windows and the print
// preview. The defaults use Qt; tests (and a web host) replace them for the life of a block.
struct TAmbientePainel {
  // A save dialog: the chosen file, or empty when cancelled.
  std::function<QString(QWidget *pai, const QString &titulo, const QString &filtro, const QString &extensao,
                        const QString &proposto)>
      EscolheArquivo;
  // The shell's "open"; false when no program could be started for the file.
  std::function<bool(const QString &arquivo)> AbreArquivo;
  std::function<void(QMenu &menu, const QPoint &posicao)> MostraMenu;
  std::function<int(QDialog &janela)> ExecutaModal;  // the window's modal result
  // A colour dialog opened on `cor` (invalid: the style's own); true and the choice in `cor` on OK.
  std::function<bool(QColor &cor)> EscolheCor;
  // A modal print preview that paints through `desenha` (printing or saving a PDF from there).
  std::function<void(QPrinter &impressora, const std::function<void(QPrinter &)> &desenha)> Visualiza;
};
TAmbientePainel &Ambiente();
// Replaces the environment for a block and puts the previous one back.
class AmbienteTemporario {
 public:
  explicit AmbienteTemporario(TAmbientePainel novo) : anterior_(Ambiente()) { Ambiente() = std::move(novo); }
  ~AmbienteTemporario() { Ambiente() = anterior_; }
  AmbienteTemporario(const AmbienteTemporario &) = delete;
  AmbienteTemporario &operator=(const AmbienteTemporario &) = delete;

 private:
  TAmbientePainel anterior_;
};

class TcxDBGridPanelZyn : public QWidget {
  Q_OBJECT
 public:
  explicit TcxDBGridPanelZyn(QWidget *parent = nullptr);
  ~TcxDBGridPanelZyn() override;

  // --- association ---
  TcxDBGridZyn *cxDBGridZyn() const { return fcxDBGrid; }
  void SetcxDBGridZyn(TcxDBGridZyn *grade);
  QWidget *ComponentePaiGrid() const { return fPaiGrid; }
  void SetComponentePaiGrid(QWidget *pai);
  TcxGridDBChartView *Grafico = nullptr;

  // --- settings (values at creation as the forms expect them) ---
  gTipoGrafico TipoGrafico = gTodos;
  bool SetarGraficoPadrao = true;
  gTipoExpansao TipoAgrupaExpande = teGrupo;
  gPSOrientacao RelOrientacao = PSRetrato;
  bool AjustarAPagina = false, EncolherAPagina = false, ImprimirUmGrupoPorPagina = false;
  bool ImprimirBandHeaders = true, ImprimirGroupFooters = true, ImprimirCaption = true, ImprimirHeaders = true,
       ImprimirFooters = true, ImprimirFilterBar = true;
  bool HabilitarBotoesAgrupamentoAutomatico = true;
  bool FormatoNativo = true;  // spreadsheet cells in their own type, not the shown text
  QString ArqExcelExporta, ArqHTMLExporta;  // used when the grid names none
  QString TituloRelatorio, DescEmpresa, DescRevenda, NomeUsuario;
  QString LogoTipo;  // an image file held as text, one character per byte (Windows-1252)
  int Idioma = 1;    // 2: Spanish; taken from the grid
  QString Tecnologia;
  bool ExpExcelRegistroUnico = false;  // the Excel button offers the single-line export too
  QString NomeAbaExcel;
  QString TextoFootNotes;
  // Called before each page of a print or preview is drawn, with the rows drawn so far and the
  // rows of the whole report (each band of columns counted apart), and once more with both equal
  // when the rows are all drawn; false before a page stops the report there, the pages drawn
  // kept. Unset, every page is drawn.
  std::function<bool(int Feitas, int Total)> AoDesenharPagina;

  QMenu *PopUpImprimir() const { return fPopUpImprimir; }
  void SetPopUpImprimir(QMenu *menu);
  bool PanelSimples() const;
  void SetPanelSimples(bool simples);
  bool VisibleBtnGrafico() const;
  void SetVisibleBtnGrafico(bool visivel);
  bool EnableDefault() const, EnableExcel() const, EnableHTML() const, EnableImprimir() const,
      EnableSalvarConf() const, EnableRestaurarConf() const, EnableAgrupa() const, EnableDesagrupa() const,
      EnableGrafico() const;
  void SetEnableDefault(bool v), SetEnableExcel(bool v), SetEnableHTML(bool v), SetEnableImprimir(bool v),
      SetEnableSalvarConf(bool v), SetEnableRestaurarConf(bool v), SetEnableAgrupa(bool v),
      SetEnableDesagrupa(bool v), SetEnableGrafico(bool v);

  // --- operations ---
  void AjustaOpcoesAgrupamento();
  bool PossuiPermissao(int funcao);
  void ExportaExcel();            // the Excel button (standard export)
  void ExportaExcelLinhaUnica();  // "Exportação em linha única"
  void GeraArquivoExcel(const QString &alvo);
  void ExportaLinhaUnica(const QString &alvo);
  void ExportaHTML();
  void Imprimir();                      // through the preview, without the right check
  void ImprimeEm(QPrinter &impressora);  // the report itself, on any printer (or PDF)
  void ExpandeContraiLinhas(bool expande);
  void MontaMenuGrades(QWidget *container);
  void MontaMenusConfiguracao();  // the named-layout menus of the save and restore buttons
  // The refresh a mouse move over the strip runs (menus, language, grouping buttons).
  void AtualizaAoPassarMouse();

  // Button actions, as a click runs them.
  void BtnDefaultClick();
  void BtnExcelClick();
  void BtnHTMLClick();
  void BtnImprimirClick();
  void BtnSalvarConfClick();
  void BtnRestaurarConfClick();
  void BtnAgrupaClick();
  void BtnDesagrupaClick();
  void BtnGraficoClick();
  void ImgGridClick();

  // --- controls (public so forms and drivers act as the user would) ---
  QLabel *fImgGrid;
  QToolButton *fBtnDefault, *fBtnExcel, *fBtnHTML, *fBtnImprimir, *fBtnSalvarConf, *fBtnRestaurarConf,
      *fBtnAgrupa, *fBtnDesagrupa, *fBtnGrafico;
  QLabel *fPanelMsg;  // progress of a row-by-row expand; a click stops it
  QMenu *fPopUpAbrirConf, *fPopUpSalvarConf, *fPopUpGrid, *fPopExportaExcel;
  bool bPvCancelar = false;

 protected:
  bool eventFilter(QObject *objeto, QEvent *evento) override;

 private:
  bool VerificaGrade();
  bool VerificaGrafico();
  bool VerificaConexao() const;
  QString Texto(const char *pt, const char *es) const;
  QString SemPermissao(int funcao) const;  // the refusal of a right, in the panel's language
  // The layout numbered contador written or applied, and a failure told: the buttons use 0 (the
  // default layout), the right-click menus a named one.
  void GravaConfiguracao(cxDBGridZyn::TcxDBGridZyn &grade, int contador, bool somenteUpdate);
  void RestauraConfiguracao(cxDBGridZyn::TcxDBGridZyn &grade, int contador);
  void AbreExportado(const QString &arquivo);
  void AjustaHints();
  void CarregaGlifos();
  void AtualizaImagemGrade();
  void AssociaGradeDoMenu(const QString &nome);
  QWidget *FormDono() const;
  QString PastaPrograma() const;
  QString AlvoExportacao(const QString &daGrade, const QString &doPainel, const QString &padrao,
                         bool usaPastaExportacao) const;
  QString PerguntaAlvoEspanhol(const QString &titulo, const QString &filtro, const QString &extensao,
                               const QString &alvo);
  template <class F>
  void ExecutaExportacao(F &&f);

  QPointer<TcxDBGridZyn> fcxDBGrid;
  QPointer<QWidget> fPaiGrid;
  QPointer<QMenu> fPopUpImprimir;
  QString sLcNomeViewAtual;  // view for which the named-layout menus were built
  bool fbPvIdiomaAjustado = false;
  bool fbPvConfiguracaoInicial = false;
  bool fPanelSimples = false;
};

}  // namespace cxDBGridPanelZyn
