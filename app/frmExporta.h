#pragma once
// TfrmExporta: the tool's main window. Its creation brings up the framework (context, connection,
// general modules, owned by DonoModulos: the application object in the program, the form itself
// when none is given), then runs a user's query file for chosen dealerships and dates, shows the
// rows and exports them to CSV. Controls are public so a driver can act as the user would.

#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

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
  ~TfrmExporta() override;

  // Start-up; false when the application was asked to end (no connection).
  bool Conectado() const { return conectado_; }
  bool Terminar() const { return terminar_; }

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

  // The users module of the program block, owned like the modules of the start-up.
  void CriaModuloUsuarios(QObject *Dono);

  // True while btnExecutarClick waits for its query, which then runs off this thread (where the
  // connection allows it); Esc stops it.
  bool EmExecucao() const { return emExecucao_; }

 protected:
  void showEvent(QShowEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  // Closing while a query runs stops the query and closes once it has stopped.
  void closeEvent(QCloseEvent *e) override;

 private:
  void FormCreate(QObject *Dono);
  void MontaColunasResultado();
  bool SemModulos();  // true (with a message) when start-up left no general module
  void AbreConsulta(data::ClientDataSet &cds);
  // A failed query's own message and statement, in the error log.
  void RegistraFalha(const QString &Mensagem, const QString &SQL);
  void FechaAposConsulta();  // the close asked for while the query ran
  bool conectado_ = false, terminar_ = false;
  bool emExecucao_ = false, cancelouComEsc_ = false, fecharAoTerminar_ = false;
  std::vector<QPointer<QObject>> modulos_;  // in creation order; freed in reverse
};

