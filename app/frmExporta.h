#pragma once
// TfrmExporta: the tool's main window. It runs a user's query file for chosen dealerships and
// dates, shows the rows and exports them to CSV, through the services it is handed (which must
// outlive it). Created with no services, it brings up the framework itself (a TPartidaExporta
// whose modules DonoModulos owns: the application object in a program, the form itself when none
// is given). Controls are public so a driver can act as the user would.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/ServicosExporta.h"

class TPartidaExporta;
class QLineEdit;
class QPushButton;
class QToolButton;
class QGroupBox;
class QTabWidget;
class QLabel;

namespace DatePicker {
class TDatePicker;
}
namespace cxDBGridZyn {
class TcxDBGridZyn;
}
namespace cxDBGridPanelZyn {
class TcxDBGridPanelZyn;
}
namespace SelRegistro {
class TSelRegistro;
}
namespace data {
class ClientDataSet;
}

class TfrmExporta : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmExporta(QObject *DonoModulos = nullptr, QWidget *parent = nullptr);
  explicit TfrmExporta(TServicosExporta Servicos, QWidget *parent = nullptr);
  ~TfrmExporta() override;

  // Start-up; false when the application was asked to end (no connection).
  bool Conectado() const;
  bool Terminar() const;

  void FormShow();
  void btnExploraClick();
  void btnSelEmpresaRevendaClick();
  void btnExecutarClick();
  void pgcGeralChange();
  void btnExportarClick();
  void btnInformacaoClick();

  // The file dialogs; a driver or test replaces them. Each returns false when the user cancels.
  std::function<bool(const QString &PastaInicial, QString &Arquivo)> AbreArquivo;
  std::function<bool(const QString &NomeProposto, QString &Arquivo)> SalvaArquivo;

  QString sPvNomeArq, sPvLinha, sPvAliasEmpRev, sPvUsaData = QStringLiteral("N"), sPvAliasData;
  int iPvLinhaComando = 0;
  std::unique_ptr<QStringList> Arquivo;
  int Empresa = 1, Revenda = 1;

  QTabWidget *pgcGeral = nullptr;
  QWidget *tstArquivo = nullptr, *tstResultado = nullptr;
  QLineEdit *edtArquivo = nullptr, *edtEmpresaRevenda = nullptr;
  QPushButton *btnExplora = nullptr, *btnExecutar = nullptr, *btnFechar = nullptr, *btnInformacao = nullptr,
              *btnExportar = nullptr;
  QToolButton *btnSelEmpresaRevenda = nullptr;
  QGroupBox *gbxData = nullptr;
  DatePicker::TDatePicker *dtpDataIni = nullptr, *dtpDataFim = nullptr;
  cxDBGridZyn::TcxDBGridZyn *cxdbgrdResultado = nullptr;
  cxDBGridPanelZyn::TcxDBGridPanelZyn *cxdbgrdpnlzynResultado = nullptr;
  SelRegistro::TSelRegistro *SelecionaRegistros = nullptr;

  // The users module of the program block, owned like the modules of the start-up the form
  // brought up itself (none when it was handed its services).
  void CriaModuloUsuarios(QObject *Dono);

  // True while btnExecutarClick waits for its query, which then runs off this thread (where the
  // connection allows it); Esc stops it.
  bool EmExecucao() const { return emExecucao_; }
  // How the program ends when a query asked to stop goes on past every bound (an engine inside
  // the program that does not look for the request): no file is written.
  static constexpr int kSaidaConsultaNaoParou = 3;

 protected:
  void showEvent(QShowEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  // Closing while a query runs stops the query and closes once it has stopped.
  void closeEvent(QCloseEvent *e) override;

 private:
  void MontaColunasResultado();
  // True (with the message "Exportar CSV" gives) when the last run left no rows to export.
  bool SemDadosParaExportar();
  // "P": the panel's print preview, with the waiting window while its pages are drawn.
  void ImprimeComEspera();
  bool SemModulos();  // true (with a message) when start-up left no general module
  void AbreConsulta(data::ClientDataSet &cds);
  // A failed query's own message and statement, in the error log.
  void RegistraFalha(const QString &Mensagem, const QString &SQL);
  void FechaAposConsulta();  // the close asked for while the query ran
  TConsultasExporta &Consultas() { return *servicos_.Consultas; }
  bool emExecucao_ = false, cancelouComEsc_ = false, fecharAoTerminar_ = false;
  bool validandoDatas_ = false;  // "Executar" checks the dates typed
  bool ligacaoCortada_ = false;  // the last run was ended by cutting its link to the server
  std::function<void()> pedidoParada_;  // while a query runs off this thread: asks it to stop
  std::unique_ptr<TPartidaExporta> partida_;  // the framework, when the form brought it up
  TServicosExporta servicos_;
};

