#include "app/frmExporta.h"

#include "app/ArquivoConsulta.h"
#include "app/Inicio.h"
#include "app/PartidaExporta.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "common/zynutils/Textos.h"
#include "components/campodata/DatePicker.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "components/selregistro/SelRegistro.h"
#include "core/conexao/LimitesComando.h"
#include "modules/general/ExportaDataset.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"

namespace {

[[noreturn]] void Para() { throw dialogs::SilentAbort(); }

// While a query runs off the user-interface thread the user may only stop it: every key and
// click is swallowed, and Esc asks the query to stop. Painting, timers and the termination
// signal go on.
class TBloqueioEntrada final : public QObject {
 public:
  explicit TBloqueioEntrada(std::function<void()> AoEsc) : aoEsc_(std::move(AoEsc)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape && !k->isAutoRepeat()) aoEsc_();
        return true;
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }

 private:
  std::function<void()> aoEsc_;
};

}  // namespace

TfrmExporta::TfrmExporta(QObject *DonoModulos, QWidget *parent) : TfrmExporta(TServicosExporta{}, parent) {
  partida_ = std::make_unique<TPartidaExporta>(DonoModulos ? DonoModulos : this);
  servicos_ = partida_->Servicos();
}

TfrmExporta::TfrmExporta(TServicosExporta Servicos, QWidget *parent) : QWidget(parent), servicos_(std::move(Servicos)) {
  // The name keeps the result grid's layouts under "FRMEXPORTA".
  setObjectName(QStringLiteral("frmExporta"));
  setWindowTitle(QStringLiteral("Qelvadi"));
  // A fixed dialog-like window: system menu and close only, centred on the screen.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(388, 243);
  if (const QScreen *tela = QGuiApplication::primaryScreen())
    move(tela->availableGeometry().center() - rect().center());
  pgcGeral = new QTabWidget(this);
  auto *raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->addWidget(pgcGeral);

  tstArquivo = new QWidget;
  auto *la = new QVBoxLayout(tstArquivo);
  la->addWidget(new QLabel(QStringLiteral("Arquivo (.sql)")));
  auto *lArq = new QHBoxLayout;
  edtArquivo = new QLineEdit;
  edtArquivo->setReadOnly(true);
  edtArquivo->setToolTip(QStringLiteral("Arquivo texto"));
  btnExplora = new QPushButton(QStringLiteral("..."));
  lArq->addWidget(edtArquivo);
  lArq->addWidget(btnExplora);
  la->addLayout(lArq);
  auto *gbxEmp = new QGroupBox(QStringLiteral("Empresa/Revenda"));
  auto *lEmp = new QHBoxLayout(gbxEmp);
  edtEmpresaRevenda = new QLineEdit;
  edtEmpresaRevenda->setEnabled(false);
  btnSelEmpresaRevenda = new QToolButton;
  btnSelEmpresaRevenda->setText(QStringLiteral("..."));
  btnSelEmpresaRevenda->setToolTip(QStringLiteral("Selecionar Revenda"));
  lEmp->addWidget(edtEmpresaRevenda);
  lEmp->addWidget(btnSelEmpresaRevenda);
  la->addWidget(gbxEmp);
  gbxData = new QGroupBox;
  auto *lData = new QHBoxLayout(gbxData);
  dtpDataIni = new DatePicker::TDatePicker;
  dtpDataFim = new DatePicker::TDatePicker;
  // The picker comes up on today's date; here both start empty, so a run needs both typed.
  dtpDataIni->Clear();
  dtpDataFim->Clear();
  lData->addWidget(new QLabel(QStringLiteral("De:")));
  lData->addWidget(dtpDataIni);
  lData->addWidget(new QLabel(QStringLiteral("até:")));
  lData->addWidget(dtpDataFim);
  gbxData->hide();
  la->addWidget(gbxData);
  // A text that is no date stays as typed and is refused: the picker's own answer, the date it
  // held before, would run the query over a period nobody typed. It is said where the user acts
  // on it (Enter in the field, "Executar"), not merely on leaving the field.
  for (const auto &[seletor, campo] : {std::pair{dtpDataIni, QStringLiteral("De")}, std::pair{dtpDataFim, QStringLiteral("até")}})
    seletor->OnDateConvertError = [this, campo](DatePicker::TDatePicker &s, const QString &texto, TDateTime &, bool &) {
      // A file without dates does not show the fields: what they hold then is no one's typing.
      if (validandoDatas_ && sPvUsaData != QStringLiteral("S")) return;
      if (validandoDatas_ || s.Edit()->hasFocus())
        dialogs::Current().Error(ArquivoConsulta::MensagemDataInvalida(campo, texto));
      Para();
    };
  auto *lBot = new QHBoxLayout;
  btnExecutar = new QPushButton(QStringLiteral("&Executar"));
  btnFechar = new QPushButton(QStringLiteral("&Fechar"));
  btnInformacao = new QPushButton(QStringLiteral("?"));
  btnInformacao->setToolTip(QStringLiteral("Ajuda"));
  lBot->addWidget(btnInformacao);
  lBot->addStretch();
  lBot->addWidget(btnExecutar);
  lBot->addWidget(btnFechar);
  la->addStretch();
  la->addLayout(lBot);
  pgcGeral->addTab(tstArquivo, QStringLiteral("Seleção do Arquivo"));

  tstResultado = new QWidget;
  auto *lr = new QVBoxLayout(tstResultado);
  cxdbgrdResultado = new cxDBGridZyn::TcxDBGridZyn;
  cxdbgrdResultado->setObjectName(QStringLiteral("cxdbgrdResultado"));
  cxdbgrdResultado->NomeView = QStringLiteral("gdrResultado");
  lr->addWidget(cxdbgrdResultado);
  auto *pnlRodape = new QWidget;
  auto *lRodape = new QHBoxLayout(pnlRodape);
  lRodape->setContentsMargins(0, 0, 0, 0);
  cxdbgrdpnlzynResultado = new cxDBGridPanelZyn::TcxDBGridPanelZyn;
  cxdbgrdpnlzynResultado->setObjectName(QStringLiteral("cxdbgrdpnlzynResultado"));
  cxdbgrdpnlzynResultado->SetcxDBGridZyn(cxdbgrdResultado);
  // The result is only printed or taken to a spreadsheet: no layouts, grouping, HTML or chart.
  cxdbgrdpnlzynResultado->SetEnableImprimir(true);
  cxdbgrdpnlzynResultado->SetEnableExcel(true);
  cxdbgrdpnlzynResultado->SetEnableDefault(false);
  cxdbgrdpnlzynResultado->SetEnableHTML(false);
  cxdbgrdpnlzynResultado->SetEnableSalvarConf(false);
  cxdbgrdpnlzynResultado->SetEnableRestaurarConf(false);
  cxdbgrdpnlzynResultado->SetEnableAgrupa(false);
  cxdbgrdpnlzynResultado->SetEnableDesagrupa(false);
  cxdbgrdpnlzynResultado->SetEnableGrafico(false);
  cxdbgrdpnlzynResultado->RelOrientacao = cxDBGridPanelZyn::PSPaisagem;
  cxdbgrdpnlzynResultado->setMinimumWidth(285);
  // "X" and "P" answer a result with no rows (or the closed one a failed run leaves) as "Exportar
  // CSV" does, and do nothing: an empty workbook "gerado com sucesso!" or a blank page would tell
  // the user the export went well.
  for (QToolButton *botao : {cxdbgrdpnlzynResultado->fBtnExcel, cxdbgrdpnlzynResultado->fBtnImprimir}) {
    disconnect(botao, &QAbstractButton::clicked, cxdbgrdpnlzynResultado, nullptr);
    connect(botao, &QAbstractButton::clicked, this, [this, botao] {
      dialogs::Guarded([&] {
        if (SemDadosParaExportar()) return;
        if (botao == cxdbgrdpnlzynResultado->fBtnExcel) cxdbgrdpnlzynResultado->BtnExcelClick();
        else ImprimeComEspera();
      });
    });
  }
  btnExportar = new QPushButton(QStringLiteral("&Exportar CSV"));
  lRodape->addWidget(cxdbgrdpnlzynResultado);
  lRodape->addStretch();
  lRodape->addWidget(btnExportar);
  lr->addWidget(pnlRodape);
  pgcGeral->addTab(tstResultado, QStringLiteral("Resultado"));
  // Nothing to show before the first run that succeeds.
  pgcGeral->setTabVisible(pgcGeral->indexOf(tstResultado), false);

  SelecionaRegistros = new SelRegistro::TSelRegistro(this);
  SelecionaRegistros->Caption = QStringLiteral("Selecione um Registro");
  SelecionaRegistros->MultiplaEscolha = true;
  SelecionaRegistros->ChaveTipoString = false;
  SelecionaRegistros->Tecnologia = QStringLiteral("CLIENTSERVER");

  AbreArquivo = [this](const QString &pasta, QString &arquivo) {
    const QString r = QFileDialog::getOpenFileName(this, {}, pasta, QStringLiteral("Arquivos SQL (*.sql)"));
    if (r.isEmpty()) return false;
    arquivo = r;
    return true;
  };
  SalvaArquivo = [this](const QString &proposto, QString &arquivo) {
    QFileDialog d(this, {}, proposto, QStringLiteral("Arquivos CSV (*.csv)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("csv"));
    d.selectFile(proposto);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    arquivo = d.selectedFiles().first();
    return true;
  };

  auto liga = [this](auto *botao, void (TfrmExporta::*acao)()) {
    connect(botao, &QAbstractButton::clicked, this, [this, acao] { dialogs::Guarded([&] { (this->*acao)(); }); });
  };
  liga(btnExplora, &TfrmExporta::btnExploraClick);
  liga(btnSelEmpresaRevenda, &TfrmExporta::btnSelEmpresaRevendaClick);
  liga(btnExecutar, &TfrmExporta::btnExecutarClick);
  liga(btnExportar, &TfrmExporta::btnExportarClick);
  liga(btnInformacao, &TfrmExporta::btnInformacaoClick);
  connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
  // The keys move through the page as it reads: the file, the dealerships, the dates, then the
  // buttons from "Executar" on (the layout alone would put the help button, drawn first, before it).
  QWidget *ordem[] = {edtArquivo, btnExplora, btnSelEmpresaRevenda, dtpDataIni, dtpDataFim, btnExecutar,
                      btnFechar, btnInformacao};
  for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
  connect(pgcGeral, &QTabWidget::currentChanged, this, [this] { pgcGeralChange(); });
}

TfrmExporta::~TfrmExporta() {
  // The grid goes before the dataset it shows; the framework the form brought up goes after it.
  if (cxdbgrdResultado) cxdbgrdResultado->SetDataSet(nullptr);
  partida_.reset();
}

bool TfrmExporta::Conectado() const {
  return partida_ ? partida_->Conectado() : servicos_.Consultas && servicos_.Consultas->Disponivel();
}

bool TfrmExporta::Terminar() const { return partida_ && partida_->Terminar(); }

void TfrmExporta::CriaModuloUsuarios(QObject *Dono) {
  if (partida_) partida_->CriaModuloUsuarios(Dono);
}

void TfrmExporta::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  FormShow();
}

void TfrmExporta::FormShow() {
  pgcGeral->setCurrentWidget(tstArquivo);
  // The form opens ready for the keyboard, on its first command: choosing the file.
  btnExplora->setFocus(Qt::OtherFocusReason);
  QApplication::restoreOverrideCursor();
  if (servicos_.Consultas) Consultas().DefineEmpresaRevenda(1, 1);
  sPvAliasEmpRev.clear();
  sPvAliasData.clear();
  sPvUsaData = QStringLiteral("N");
  gbxData->hide();
}

bool TfrmExporta::SemModulos() {
  if (servicos_.Consultas && Consultas().Disponivel()) return false;
  dialogs::Current().Error(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados."));
  return true;
}

void TfrmExporta::btnExploraClick() {
  if (SemModulos()) return;
  // The result grid shows cdsAux: it lets go of it before the dataset closes.
  cxdbgrdResultado->SetDataSet(nullptr);
  Consultas().Resultado().Close();
  // A folder that cannot be read is reported, and no file is chosen.
  const QString pasta = Consultas().DirArquivosRevenda(Empresa, Revenda);

  QString escolhido;
  const bool escolheu = AbreArquivo && AbreArquivo(pasta, escolhido);
  if (escolheu) edtArquivo->setText(escolhido);
  // The dialog cancelled with no file chosen before: the user changed his mind, which is no error.
  if (!escolheu && edtArquivo->text().isEmpty()) return;
  sPvNomeArq = edtArquivo->text();
  if (sPvNomeArq.isEmpty()) {
    dialogs::Current().Error(QStringLiteral("[Erro 2201] Necessário Informar Nome do Arquivo."));
    Para();
  }
  if (!Arquivo) Arquivo = std::make_unique<QStringList>();
  // A file that is refused leaves no name and no statement behind: nothing runs until a file is
  // read (the header values keep what they held).
  const auto recusa = [this](const QString &mensagem) {
    dialogs::Current().Error(mensagem);
    QApplication::restoreOverrideCursor();
    edtArquivo->clear();
    Arquivo->clear();
    Para();
  };
  QString motivo;
  if (!ArquivoConsulta::LeArquivo(sPvNomeArq, *Arquivo, &motivo))
    recusa(QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(sPvNomeArq) +
           QStringLiteral("\r\n") + motivo);
  if (ArquivoConsulta::ComandoRecusado(*Arquivo))
    recusa(QStringLiteral("Comando inválido! (O arquivo não pode possuir UPDATE, DELETE ou INSERT)"));
  // A file with nothing to run is refused now, as a file that cannot be read is, and not later at
  // "Executar" with a name on the screen. Header lines alone are no SQL, whichever line the
  // earlier file's SQL started on.
  ArquivoConsulta::TCabecalho semSQL;
  semSQL.LinhaComando = int(Arquivo->size());
  ArquivoConsulta::LeCabecalho(*Arquivo, semSQL);
  if (ArquivoConsulta::ComandoSQL(*Arquivo, semSQL.LinhaComando).trimmed().isEmpty())
    recusa(QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(sPvNomeArq) + QStringLiteral("\r\n") +
           (Arquivo->join(QString()).trimmed().isEmpty() ? QStringLiteral("O arquivo está vazio.")
                                                         : QStringLiteral("O arquivo não possui comando SQL.")));
  if (!ArquivoConsulta::UmaSoConsulta(*Arquivo, iPvLinhaComando, Consultas().BancoDados()))
    recusa(ArquivoConsulta::kMensagemNaoConsulta);
  ArquivoConsulta::TCabecalho cab{sPvAliasEmpRev, sPvUsaData, sPvAliasData, iPvLinhaComando};
  ArquivoConsulta::LeCabecalho(*Arquivo, cab);
  sPvAliasEmpRev = cab.AliasEmpRev;
  sPvUsaData = cab.UsaData;
  sPvAliasData = cab.AliasData;
  iPvLinhaComando = cab.LinhaComando;

  if (sPvUsaData == QStringLiteral("S")) {
    gbxData->setTitle(QStringLiteral("Período de Datas:") + sPvAliasData);
    gbxData->show();
  } else {
    gbxData->hide();
  }
}

void TfrmExporta::btnSelEmpresaRevendaClick() {
  if (SemModulos()) return;
  auto &s = *SelecionaRegistros;
  s.Connection = &Consultas().Conexao();
  s.SetCampoChave(QStringLiteral("Empresa;Revenda"));
  s.ChaveTipoString = false;
  s.SeparadorCampos = QStringLiteral(".");
  s.SeparadorRegistros = QStringLiteral(", ");
  s.Columns.Clear();
  s.Columns.Add(QStringLiteral("Empresa"), 6);
  s.Columns.Add(QStringLiteral("Revenda"), 10);
  s.Columns.Add(QStringLiteral("Razão Social"), 40);
  s.CommandText = QStringLiteral(" select EMPRESA, REVENDA, NOME_FANTASIA    from GER_REVENDA   where EMPRESA > 0");
  s.Indice = 0;
  s.MultiplaEscolha = true;
  s.Selecionados = edtEmpresaRevenda->text();
  if (s.Execute(true)) edtEmpresaRevenda->setText(s.Selecionados);
}

namespace {

// How long a stop asked for may go unanswered before the next step: the link to the server cut,
// and then the program ended.
constexpr qint64 kEsperaParadaMs = 2000;

QString MensagemLigacaoCortada() {
  return QStringLiteral("A consulta não parou quando pedido e a conexão dela com o servidor de banco de dados foi "
                        "encerrada: nada foi exportado. O servidor pode continuar trabalhando nela por algum tempo.");
}

// The query would not stop and nothing is left to stop it with: the program ends without
// exporting, since the thread that waits for the engine cannot be ended on its own. The
// engine's own exit handlers would wait for that thread too.
[[noreturn]] void EncerraSemAConsulta(bool Avisa) {
  const QString texto =
      QStringLiteral("A consulta não parou quando pedido e o programa foi encerrado sem exportar nada. O banco de "
                     "dados pode continuar trabalhando nela por algum tempo.");
  std::fprintf(stderr, "%s\n", qPrintable(texto));
  std::fflush(stderr);
  if (Avisa) dialogs::Current().Warning(texto);
  std::fflush(stdout);
  std::_Exit(TfrmExporta::kSaidaConsultaNaoParou);
}

}  // namespace

void TfrmExporta::btnExecutarClick() {
  if (SemModulos()) return;
  // A date typed and not yet left (the button pressed by its shortcut) is the date shown: it is
  // checked now, as leaving the picker would, so it is also the date used.
  {
    const QScopedValueRollback validando(validandoDatas_, true);
    dtpDataIni->Valida();
    dtpDataFim->Valida();
  }
  const QString sql = Arquivo ? ArquivoConsulta::ComandoSQL(*Arquivo, iPvLinhaComando) : QString();
  QString faltam;
  // A file without SQL is no file to run: the dataset would run its previous statement.
  if (edtArquivo->text().isEmpty() || sql.trimmed().isEmpty()) faltam += QStringLiteral("Arquivo (.sql),");
  if (edtEmpresaRevenda->text().isEmpty()) faltam += QStringLiteral("Empresa/Revenda,");
  if (sPvUsaData == QStringLiteral("S") && (dtpDataIni->Date() == 0 || dtpDataFim->Date() == 0))
    faltam += QStringLiteral("Período de Datas,");
  faltam = ZynUtils::RetiraVirgulaInicioFim(faltam);
  if (!faltam.isEmpty()) {
    dialogs::Current().Error(QStringLiteral("[Erro 2385] É necessário preencher o(s) campo(s) [%1].").arg(faltam));
    Para();
  }
  if (sPvUsaData == QStringLiteral("S") && dtpDataIni->Date() > dtpDataFim->Date()) {
    dialogs::Current().Information(QStringLiteral("Data final inferior à data inicial informada."));
    Para();
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

  auto &cds = Consultas().Resultado();
  cxdbgrdResultado->SetDataSet(nullptr);
  cds.Close();
  try {
    const QString condicao = servicos_.SQLEmpresaRevenda(
        edtEmpresaRevenda->text(), sPvAliasEmpRev + QStringLiteral(".EMPRESA"), sPvAliasEmpRev + QStringLiteral(".REVENDA"),
        0, QStringLiteral(","));
    // Refused by its length before it is built: filled whole, a megabyte of placeholders took
    // 60 MB per dealership chosen. The query check drops at most one character, a final ";".
    LimitesComando::VerificaTamanho(
        ArquivoConsulta::TamanhoPreenchido(sql, condicao, dtpDataIni->Date(), dtpDataFim->Date(), Consultas().BancoDados()),
        1);
    const QString comando = ArquivoConsulta::PreencheMarcadores(sql, condicao, dtpDataIni->Date(), dtpDataFim->Date(),
                                                                Consultas().BancoDados());
    // A parameter of the file has no value to take here: refused by name before anything runs,
    // as it would run as null and answer other rows as if they were the file's.
    if (const QStringList semValor = ArquivoConsulta::ParametrosSemValor(comando, Consultas().BancoDados());
        !semValor.isEmpty()) {
      dialogs::Current().Error(ArquivoConsulta::MensagemParametrosSemValor(semValor));
      return;
    }
    cds.SetCommandText(comando);
    AbreConsulta(cds);
  } catch (const LimitesComando::EComandoExcedeLimite &e) {
    // Refused by a bound of the installation (the statement before the engine saw it, or a result
    // larger than the memory it may hold): the message says which, and nothing is logged.
    if (fecharAoTerminar_) FechaAposConsulta();
    else dialogs::Current().Error(e.Message());
    return;
  } catch (const std::exception &e) {
    // A termination request stopped it: the program is ending, and nobody reads a window (what
    // needs saying went to the standard error).
    const bool terminando = Inicio::TerminoPedido();
    if (fecharAoTerminar_ || terminando) {
      // The window was closed while the query ran: it was stopped, and the window goes now.
    } else if (cancelouComEsc_) {
      if (ligacaoCortada_) dialogs::Current().Warning(MensagemLigacaoCortada());
      else dialogs::Current().Information(QStringLiteral("Execução do comando sql cancelada."));
    } else if (!Consultas().ConsultaCancelada()) {
      // The user reads only that it failed; the database's own words go to the error log, where
      // whoever supports the user finds the cause. A lost server is said as such: nothing in the
      // file is wrong, and running it again once the server is back may work.
      RegistraFalha(QString::fromUtf8(e.what()), cds.CommandText());
      dialogs::Current().Error(data::IsConnectionLost(e)
                                   ? QStringLiteral("Conexão com o servidor de banco de dados perdida! Verifique se o "
                                                    "servidor está no ar e execute a consulta novamente.")
                                   : QStringLiteral("Erro ao executar o comando sql!"));
    }
    if (fecharAoTerminar_) {
      if (ligacaoCortada_ && !terminando) dialogs::Current().Warning(MensagemLigacaoCortada());
      FechaAposConsulta();
    }
    return;
  }
  if (fecharAoTerminar_) {
    FechaAposConsulta();
    return;
  }
  MontaColunasResultado();
  pgcGeral->setTabVisible(pgcGeral->indexOf(tstResultado), true);
  pgcGeral->setCurrentWidget(tstResultado);
}

void TfrmExporta::RegistraFalha(const QString &Mensagem, const QString &SQL) {
  // The row names one dealership: the first queried (the statement logged names them all).
  const QStringList par = edtEmpresaRevenda->text().section(QLatin1Char(','), 0, 0).split(QLatin1Char('.'));
  const int empresa = par.value(0).trimmed().toInt(), revenda = par.value(1).trimmed().toInt();
  // The engine counts lines from the statement; whoever opens the file counts them from its top,
  // where the header lines come first.
  QString mensagem = Mensagem;
  static const QRegularExpression linha(QStringLiteral(R"(\bline (\d+), column \d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (const auto m = linha.match(Mensagem); m.hasMatch())
    mensagem += QStringLiteral("\r\nLinha %1 do arquivo [%2].").arg(m.captured(1).toInt() + iPvLinhaComando).arg(sPvNomeArq);
  const bool gravou = Consultas().GravaLogErro(objectName(), mensagem, SQL,
                                               QStringLiteral("Erro ao executar o comando sql!"), empresa, revenda);
  if (!gravou) qWarning("Erro ao executar o comando sql: %s", qPrintable(Mensagem));
}

void TfrmExporta::FechaAposConsulta() {
  fecharAoTerminar_ = false;
  close();
}

void TfrmExporta::closeEvent(QCloseEvent *e) {
  if (emExecucao_) {
    // The query is stopped; the window closes as soon as the server has let it go.
    fecharAoTerminar_ = true;
    if (pedidoParada_) pedidoParada_();
    else Consultas().CancelaConsulta();
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void TfrmExporta::AbreConsulta(data::ClientDataSet &cds) {
  // The statement comes from a file outside the program: one query only, never inside another
  // transaction, in a read-only one that is never committed (as the query user when the
  // installation names one).
  TConsultasExporta &dm = Consultas();
  cancelouComEsc_ = ligacaoCortada_ = false;
  // The Qt SQL drivers serve only the thread that opened them: there the query runs here, and
  // nothing can stop it.
  if (!dm.Cancelavel()) {
    dm.AbreSomenteLeitura(cds);
    return;
  }
  dm.PreparaCancelamento();
  const QScopedValueRollback executando(emExecucao_, true);
  std::atomic<bool> terminou{false};
  std::exception_ptr erro;
  QEventLoop espera;
  // A request that fell between two calls to the server is made again until the query ends. The
  // engine looks for a request only at some points of its work (not while it prepares the
  // statement, nor inside some matches and sorts), so a request it has not answered within a
  // bound cuts the query's link to a server; with nothing to cut, or the cut not answered either,
  // the program ends. Closing the window or a termination request end the same way.
  QElapsedTimer pedido;  // since the stop was asked for, or since the link was cut
  bool terminando = false;
  const auto Pede = [&] {
    if (!pedido.isValid()) pedido.start();
    dm.CancelaConsulta();
  };
  const auto Insiste = [&] {
    // The termination handler asks the data module itself, once, and the window may never hear of
    // it (outside the main loop, as in the driver, quitting closes no window). A request it made
    // before the statement reached the engine is lost: it is made again here, under the same bound.
    terminando = terminando || Inicio::TerminoPedido();
    if (!pedido.isValid()) {
      if (!terminando) return;
      Pede();
    }
    dm.InsisteCancelamento();
    if (terminou || pedido.elapsed() < kEsperaParadaMs) return;
    if (!ligacaoCortada_ && dm.AbandonaConsulta()) {
      ligacaoCortada_ = true;
      pedido.restart();
      return;
    }
    EncerraSemAConsulta(!terminando);
  };
  pedidoParada_ = Pede;
  const auto esquece = qScopeGuard([this] { pedidoParada_ = nullptr; });
  QTimer insiste;
  QObject::connect(&insiste, &QTimer::timeout, &espera, Insiste);
  insiste.start(100);
  const TBloqueioEntrada bloqueio([this, &Pede] {
    cancelouComEsc_ = true;
    Pede();
  });
  std::thread trabalho([&] {
    try {
      dm.AbreSomenteLeitura(cds);
    } catch (...) {
      erro = std::current_exception();
    }
    terminou = true;
    QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
  });
  espera.exec();
  // Only the end of the program leaves the loop before the query ends: it is stopped and waited for.
  if (!terminou) {
    terminando = true;
    Pede();
  }
  while (!terminou) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Insiste();
  }
  trabalho.join();
  // Nobody reads a window on the way out: the warning goes where the program's other last words go.
  if ((terminando || Inicio::TerminoPedido()) && ligacaoCortada_)
    std::fprintf(stderr, "%s\n", qPrintable(MensagemLigacaoCortada()));
  if (erro) std::rethrow_exception(erro);
}

void TfrmExporta::MontaColunasResultado() {
  auto &cds = Consultas().Resultado();
  std::vector<cxDBGridZyn::TModeloDataSet::Coluna> colunas;
  for (int i = 0; i < cds.FieldCount(); ++i) colunas.push_back({cds.Fields(i).FieldName(), cds.Fields(i).FieldName(), true});
  cxdbgrdResultado->SetColunas(std::move(colunas));
  cxdbgrdResultado->SetDataSet(&cds);
  cxdbgrdResultado->Usuario = Consultas().Usuario();
  cxdbgrdResultado->SQLConnection = &Consultas().Conexao();
  cxdbgrdResultado->AjustaTamanhoConteudo();
  cxdbgrdpnlzynResultado->DescEmpresa = Consultas().NomeEmpresa();
  cxdbgrdpnlzynResultado->DescRevenda = Consultas().RazaoSocial();
  cxdbgrdpnlzynResultado->NomeUsuario = Consultas().NomeUsuario();
}

void TfrmExporta::pgcGeralChange() {
  // The page's own size, unless the user has made the window fill the screen.
  if (pgcGeral->currentWidget() == tstArquivo && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    resize(404, 282);
  // The rows shown are what the keys browse next (the button that ran them is on the page left).
  if (pgcGeral->currentWidget() == tstResultado && isVisible()) cxdbgrdResultado->setFocus(Qt::OtherFocusReason);
}

void TfrmExporta::keyPressEvent(QKeyEvent *e) {
  // Enter on a focused button presses it, as on the desktop's other forms (Qt leaves that to
  // dialogs); a key the button or edit used never gets here.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
    auto *botao = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    if (botao && botao->isEnabled() && isAncestorOf(botao)) {
      botao->click();
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

void TfrmExporta::btnExportarClick() {
  if (SemDadosParaExportar()) return;
  auto &cds = Consultas().Resultado();
  cds.DisableControls();
  try {
    const QString proposto =
        QStringLiteral("Selecao_Dados_%1.csv").arg(runtime::FormatDateTime(QStringLiteral("ddmmyyyy_hhnn"), runtime::Now()));
    QString arquivo;
    if (SalvaArquivo && SalvaArquivo(proposto, arquivo)) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
      QString campos;
      for (const QString &nome : cds.FieldNames()) campos += nome + QStringLiteral(", ");
      servicos_.ExportarDataset(ExportaDataset::CSV, cds, campos, arquivo, QString());
    }
  } catch (const std::exception &e) {
    cds.EnableControls();
    dialogs::Current().Error(QStringLiteral("Erro ao exportar CSV:\r\n") + QString::fromUtf8(e.what()));
    return;
  }
  cds.EnableControls();
}

bool TfrmExporta::SemDadosParaExportar() {
  if (SemModulos()) return true;
  const data::ClientDataSet &cds = Consultas().Resultado();
  if (cds.Active() && !cds.IsEmpty() && cxdbgrdResultado->DataSet() == &cds) return false;
  dialogs::Current().Information(QStringLiteral("Nenhum dado encontrado para exportação."));
  return true;
}

void TfrmExporta::ImprimeComEspera() {
  // A large result is thousands of pages, drawn before the preview shows any: from the second
  // page on, the export's waiting window shows how far it went, and Esc there stops the drawing
  // (the pages drawn are previewed).
  TfrmExportaDataset espera(this);
  espera.setWindowTitle(QStringLiteral("Visualização"));
  espera.lblExportando->setText(QStringLiteral("Gerando a visualização. Aguarde... (Esc para parar)"));
  bool parar = false;
  connect(&espera, &QDialog::rejected, this, [&parar] { parar = true; });
  cxdbgrdpnlzynResultado->AoDesenharPagina = [&espera, &parar](int Feitas, int Total) {
    if (Feitas == 0) parar = false;  // a new drawing (the preview draws again after a page set-up)
    if (Feitas == 0 || Feitas >= Total || parar) {
      espera.hide();
      return !parar;
    }
    if (!espera.isVisible()) {
      espera.setWindowModality(Qt::ApplicationModal);
      espera.show();
    }
    espera.pbrExportando->setRange(0, std::max(Total, 1));
    espera.pbrExportando->setValue(Feitas);
    QCoreApplication::processEvents();
    if (parar) espera.hide();
    return !parar;
  };
  const auto solta = qScopeGuard([this] { cxdbgrdpnlzynResultado->AoDesenharPagina = nullptr; });
  cxdbgrdpnlzynResultado->BtnImprimirClick();
}

void TfrmExporta::btnInformacaoClick() {
  dialogs::Current().Information(
      QStringLiteral("O programa executa uma consulta a partir de um arquivo .sql e mostra na grade de resultado o retorno "
                     "obtido, permitindo ao usuário imprimi-lo e/ou exportá-lo para o Excel."));
}
