#include "modules/general/ExportaDataset.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

#include "core/aplicacao/Aplicacao.h"
#include "modules/general/udmGeralCampos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Format.h"

namespace ExportaDataset {

namespace {

constexpr qint64 kIntervaloEventos = 100;  // ms between two looks at the events while exporting

// The name with its extension replaced (or added when it has none).
QString TrocaExtensao(const QString &Nome, const QString &Extensao) {
  const qsizetype barra = std::max(Nome.lastIndexOf(u'/'), Nome.lastIndexOf(u'\\'));
  const qsizetype ponto = Nome.lastIndexOf(u'.');
  const QString base = ponto > barra ? Nome.left(ponto) : Nome;
  return base + u'.' + Extensao;
}

}  // namespace

QString ArquivoGravado(const QString &Nome, TTipoExportacao Tipo) { return TrocaExtensao(Nome, Extensao(Tipo)); }

QString Extensao(TTipoExportacao Tipo) {
  switch (Tipo) {
    case CSV: return QStringLiteral("csv");
    case EXCEL: return QStringLiteral("xlsx");
    case HTML: return QStringLiteral("html");
  }
  return {};
}

QString ValorColunaTexto(const QString &Valor) {
  static const QRegularExpression quebra(QStringLiteral("\\r\\n|\\r|\\n"));
  return QString(Valor).remove(u';').replace(quebra, QStringLiteral(" "));
}

QString NomePadraoArquivo(const QString &Extensao, const QString &NameSuffix) {
  if (!Aplicacao || Aplicacao->DirArquivosExportacao().isEmpty()) return {};
  // A folder set without its final separator would put the file beside it, named after it.
  QString pasta = Aplicacao->DirArquivosExportacao();
  if (!pasta.endsWith(u'/') && !pasta.endsWith(u'\\')) pasta += u'/';
  QString nome = pasta +
                 runtime::FormatDateTime(runtime::DefaultFormatSettings().ShortDateFormat,
                                         Aplicacao->DataProcessamento())
                     .remove(u'/') +
                 QString::number(Aplicacao->Usuario());
  if (!NameSuffix.isEmpty()) nome += u'_' + NameSuffix;
  return nome + u'.' + Extensao;
}

QString NomePadrao(TTipoExportacao Tipo, const QString &NameSuffix) {
  return NomePadraoArquivo(Extensao(Tipo), NameSuffix);
}

QString PerguntaArquivoExportacao() {
  auto busca = std::make_unique<TfrmBuscaDiretorioExportacao>(QApplication::activeWindow());
  frmBuscaDiretorioExportacao = busca.get();
  const auto soltaBusca = qScopeGuard([] { frmBuscaDiretorioExportacao = nullptr; });
  return busca->exec() == QDialog::Accepted ? busca->edtArquivo->text() : QString();
}

void ExportarDataset(TTipoExportacao Tipo, const data::ClientDataSet &DataSet, const QString &FieldList,
                     const QString &FileName, const QString &NameSuffix) {
  auto form = std::make_unique<TfrmExportaDataset>();
  // The global points at the form for this call only, however it ends.
  frmExportaDataset = form.get();
  const auto solta = qScopeGuard([] { frmExportaDataset = nullptr; });
  form->tPvTipoExport = Tipo;
  form->sPvArquivo = FileName;

  if (form->sPvArquivo.isEmpty()) {
    form->sPvArquivo = NomePadrao(Tipo, NameSuffix);
    if (form->sPvArquivo.isEmpty()) form->sPvArquivo = PerguntaArquivoExportacao();
  }

  if (form->sPvArquivo.isEmpty()) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    dialogs::Current().Warning(runtime::Format(QStringLiteral("Campo requerido não informado. [%s]"),
                                               {QStringLiteral("Diretório/Nome do arquivo de exportação")}));
    return;
  }

  form->cdsDados = &DataSet;
  // The list is read once, by EncontrouCampo's rule: looked through again for every field, the
  // list of every field of a wide result cost the square of its columns (23,616 columns of a `*`
  // over 64 joins, 20 s with the window frozen before the file was opened).
  QSet<QString> nomes;
  for (const QStringView item : QStringView(FieldList).split(u',')) {
    const QString nome = item.toString().remove(u'\'').trimmed();
    if (!nome.isEmpty()) nomes.insert(nome);
  }
  for (int i = 0; i < DataSet.FieldCount(); ++i) {
    const QString &nome = DataSet.Fields(i).FieldName();
    if (nomes.contains(nome)) form->vwDBGridZynDBVisao.push_back({i, nome});
  }
  form->Exporta();
}

}  // namespace ExportaDataset

// --- waiting window -------------------------------------------------------------------------

TfrmExportaDataset::TfrmExportaDataset(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExportaDataset"));
  setWindowTitle(QStringLiteral("Exportando"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(283, 105);
  lblExportando = new QLabel(QStringLiteral("Exportando dados. Aguarde..."), this);
  pbrExportando = new QProgressBar(this);
  pbrExportando->setTextVisible(false);
  auto *l = new QVBoxLayout(this);
  l->addWidget(lblExportando, 0, Qt::AlignCenter);
  l->addWidget(pbrExportando);
  if (const QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

TfrmExportaDataset::~TfrmExportaDataset() = default;

void TfrmExportaDataset::Exporta() {
  // The window is up, painted and keeps the user's hands off the program before the first row
  // is written.
  setWindowModality(Qt::ApplicationModal);
  show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  using namespace ExportaDataset;
  QString falha = QStringLiteral("Erro na exportação!");
  const QString arquivo = ArquivoGravado(sPvArquivo, tPvTipoExport);
  bool erro = false;
  try {
    if (!cdsDados) throw Exportacao::EExportacao(QStringLiteral("Nenhum conjunto de dados para exportar."));
    const Exportacao::TTabelaDataSet tabela(*cdsDados, vwDBGridZynDBVisao);
    pbrExportando->setRange(0, std::max(tabela.Linhas(), 1));
    // Keeps the window alive while a long export runs: the events are seen to every tenth of a
    // second (at every few thousand rows, as the writer offers, they took a tenth of a small
    // result's export).
    QElapsedTimer desde;
    desde.start();
    const Exportacao::TProgresso progresso = [this, &desde](int linhas) {
      pbrExportando->setValue(linhas);
      if (desde.elapsed() >= kIntervaloEventos) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        desde.restart();
      }
      return true;
    };
    switch (tPvTipoExport) {
      case CSV: Exportacao::GravaCSVPlanilha(tabela, arquivo, progresso); break;
      case EXCEL: Exportacao::GravaXLSX(tabela, arquivo, {}, progresso); break;
      case HTML: Exportacao::GravaHTML(tabela, arquivo, {}, progresso); break;
    }
  } catch (const std::exception &e) {
    erro = true;
    falha += QStringLiteral("\r\r") + QString::fromUtf8(e.what());
  }
  // The waiting window has said its piece: it goes before the answer, which would otherwise stand
  // over an empty "Aguarde" until it is read.
  hide();
  if (erro || !QFileInfo::exists(arquivo))
    dialogs::Current().Error(falha);
  else
    dialogs::Current().Information(QStringLiteral("Exportação concluída!\r\r") +
                                   runtime::Format(QStringLiteral("Arquivo [%s] gerado."), {arquivo}));
}

// --- file chooser ---------------------------------------------------------------------------

TfrmBuscaDiretorioExportacao::TfrmBuscaDiretorioExportacao(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBuscaDiretorioExportacao"));
  setWindowTitle(QStringLiteral("Seleciona Diretório de exportação "));
  resize(520, 115);
  auto *grupo = new QGroupBox(QStringLiteral("Diretório/Nome do Arquivo "), this);
  edtArquivo = new QLineEdit(grupo);
  edtArquivo->setObjectName(QStringLiteral("edtArquivo"));
  edtArquivo->setToolTip(QStringLiteral("Arquivo texto"));
  btnExplora = new QPushButton(QStringLiteral("..."), grupo);
  btnExplora->setObjectName(QStringLiteral("btnExplora"));
  auto *lg = new QHBoxLayout(grupo);
  lg->addWidget(edtArquivo);
  lg->addWidget(btnExplora);

  auto *botoes = new QDialogButtonBox(this);
  btnOk = botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnCancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto *l = new QVBoxLayout(this);
  l->addWidget(grupo);
  l->addWidget(botoes);

  connect(btnExplora, &QPushButton::clicked, this, &TfrmBuscaDiretorioExportacao::btnExploraClick);

  if (parent) {
    move(parent->geometry().center() - rect().center());
  } else if (const QScreen *s = QGuiApplication::primaryScreen()) {
    move(s->availableGeometry().center() - rect().center());
  }
}

void TfrmBuscaDiretorioExportacao::btnExploraClick() {
  // "*.*": nothing is added to the typed name. Asked through the dialogs door, so a test or a web
  // host answers it.
  const QString escolhido = dialogs::Current().SaveFileName({QStringLiteral("Save"), QStringLiteral("*.* (*)")});
  if (!escolhido.isEmpty()) edtArquivo->setText(escolhido);
}
