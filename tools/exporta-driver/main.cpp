// exporta-driver: runs the main form offscreen as a user would.
//   exporta-driver --app-dir DIR --file QUERY.sql --pairs "1.1, 1.2" [--from dd/mm/yyyy --to dd/mm/yyyy] --csv OUT.csv
// DIR holds veltra.ini as the executable's folder would. Every message box met is printed as
// "<type>: <text>" (each line break of the text a line of its own) and answered with OK; the exit
// code is 0 only when the CSV was written (an earlier file of that name is replaced only then).
// OUT takes the extension ".csv" in place of its own, as the form's export writes it. A date is
// given as the user types it (dd/mm/yyyy or its eight digits); a pair not among the dealerships,
// or a run that fails, ends with 1 before anything is exported.
// SIGTERM and SIGINT are taken as the program takes them; "executando" goes to the standard error
// once the query is running, and a termination request then ends the run without exporting. A
// query that does not stop when asked ends the program with code 3 (TfrmExporta::
// kSaidaConsultaNaoParou) and a message on the standard error when nothing else can end it.
#include <QApplication>
#include <QRegularExpression>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

#include "app/ArquivoConsulta.h"
#include "app/Inicio.h"
#include "app/PartidaExporta.h"
#include "app/ProgramaExporta.h"
#include "app/frmExporta.h"
#include "components/campodata/DatePicker.h"
#include "components/pesquisaregistro/FindRegistro.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/ExportaDataset.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"

namespace {

class DialogosImpressos : public dialogs::Dialogs {
 public:
  int ShowMessage(const dialogs::Message &m) override {
    static const char *tipos[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
    // A dialog breaks its lines at each CR (CR LF being one break); so does the terminal here.
    QString texto = m.text;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::printf("%s: %s\n", tipos[int(m.kind)], qPrintable(texto));
    std::fflush(stdout);
    return dialogs::ResultOf(m.buttons.Has(dialogs::Button::Ok) ? dialogs::Button::Ok : dialogs::DefaultButton(m.buttons));
  }
  bool InputQuery(const QString &caption, const QString &prompt, QString &) override {
    std::printf("mtCustom: %s %s\n", qPrintable(caption), qPrintable(prompt));
    return false;
  }
};

// Runs Acao on the next modal window that opens.
void NaJanela(std::function<void(QWidget *)> Acao) {
  auto tentativa = std::make_shared<std::function<void()>>();
  *tentativa = [Acao, tentativa] {
    if (QWidget *w = QApplication::activeModalWidget()) return Acao(w);
    QTimer::singleShot(10, *tentativa);
  };
  QTimer::singleShot(0, *tentativa);
}

// The offscreen platform says once per window that it does not pass on size hints: nothing a
// reader of the run's output can act on.
QtMessageHandler avisosAnterior = nullptr;
void FiltraAvisos(QtMsgType Tipo, const QMessageLogContext &Contexto, const QString &Texto) {
  if (Texto.contains(QLatin1String("does not support propagateSizeHints"))) return;
  if (avisosAnterior) avisosAnterior(Tipo, Contexto, Texto);
}

// What a user can type in the date field: the mask holds two, two and four digits, so another
// text (31/12/99999, -1/-1/-2025) would reach the field cut or shifted into some other date.
bool CabeNoCampoData(const QString &Texto) {
  static const QRegularExpression formato(QStringLiteral(R"(^(\d{2}/\d{2}/\d{4}|\d{8})$)"));
  return formato.match(Texto).hasMatch();
}

}  // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  avisosAnterior = qInstallMessageHandler(FiltraAvisos);
  Inicio::ReservaSinais();
  dialogs::GuardedApplication app(argc, argv);
  Inicio::EncerraComSinais(app);
  QString dir, arquivo, pares, de, ate, csv;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString &k = args[i], &v = args[i + 1];
    if (k == "--app-dir") dir = v;
    else if (k == "--file") arquivo = v;
    else if (k == "--pairs") pares = v;
    else if (k == "--from") de = v;
    else if (k == "--to") ate = v;
    else if (k == "--csv") csv = v;
    else {
      std::fprintf(stderr, "opção desconhecida: %s\n", qPrintable(k));
      return 2;
    }
  }
  if (dir.isEmpty() || arquivo.isEmpty() || csv.isEmpty()) {
    std::fprintf(stderr,
                 "uso: exporta-driver --app-dir DIR --file QUERY.sql --pairs \"1.1, 1.2\" [--from dd/mm/yyyy --to "
                 "dd/mm/yyyy] --csv OUT.csv\n");
    return 2;
  }
  DialogosImpressos dlg;
  dialogs::SetCurrent(&dlg);
  for (const auto &[texto, campo] : {std::pair{de, QStringLiteral("De")}, std::pair{ate, QStringLiteral("até")}})
    if (!texto.isEmpty() && !CabeNoCampoData(texto)) {
      dialogs::Current().Error(ArquivoConsulta::MensagemDataInvalida(campo, texto));
      return 1;
    }
  csv = ExportaDataset::ArquivoGravado(csv, ExportaDataset::CSV);
  Configuracao::DefineDiretorioExecutavel(dir);
  // An earlier file of the same name stays until the export renames a whole new one over it; the
  // run succeeded only when the file there is no longer that one.
  const auto Identidade = [&csv]() -> std::optional<std::pair<dev_t, ino_t>> {
    struct stat st {};
    if (::stat(QFile::encodeName(csv).constData(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
  };
  const auto anterior = Identidade();
  {
    // The program's own start; a start that connected nothing exports nothing.
    TProgramaExporta programa;
    // Nobody is there to answer the start's own forms (the server's folder, asked when veltra.ini
    // is missing): each is refused as it opens, and the start ends as it does for a user who
    // cancels, instead of waiting for ever.
    QTimer recusa;
    QObject::connect(&recusa, &QTimer::timeout, [] {
      if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
    });
    recusa.start(10);
    const auto parou = IniciaPrograma(app, programa);
    recusa.stop();
    if (parou || !programa.Partida->Conectado()) return 1;
    TfrmExporta &form = *programa.Form;
    form.show();
    form.AbreArquivo = [&](const QString &, QString &a) {
      a = arquivo;
      return true;
    };
    form.SalvaArquivo = [&](const QString &, QString &a) {
      a = csv;
      return true;
    };
    form.btnExplora->click();
    QStringList naoEncontrados;
    if (!pares.isEmpty()) {
      NaJanela([&](QWidget *w) {
        if (auto *f = qobject_cast<FindRegistro::TfrmFindRegistro *>(w)) {
          // Ticks the rows of the asked pairs, as a user clicking their boxes.
          QSet<QString> pedidos;
          for (const QString &p : pares.split(QLatin1Char(','))) pedidos.insert(p.trimmed());
          pedidos.remove(QString());
          f->btnNenhumClick();
          auto &lista = f->cdsConsRegistro;
          QSet<QString> achados;
          for (lista.First(); !lista.Eof(); lista.Next()) {
            const QString par = lista.FieldByName(QStringLiteral("Empresa")).AsString() + QLatin1Char('.') +
                                lista.FieldByName(QStringLiteral("Revenda")).AsString();
            if (pedidos.contains(par)) {
              achados.insert(par);
              lista.Edit();
              lista.FieldByName(QStringLiteral("Sel")).SetAsBoolean(true);
              lista.Post();
            }
          }
          // A pair the user cannot find in the list is not chosen by leaving it out.
          for (const QString &p : pares.split(QLatin1Char(',')))
            if (!p.trimmed().isEmpty() && !achados.contains(p.trimmed()) && !naoEncontrados.contains(p.trimmed()))
              naoEncontrados << p.trimmed();
          if (naoEncontrados.isEmpty()) f->btnOk->click();
          else f->btnCancel->click();
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
          d->reject();
        }
      });
      form.btnSelEmpresaRevenda->click();
      if (!naoEncontrados.isEmpty()) {
        dialogs::Current().Error(QStringLiteral("Empresa/Revenda não encontrada: %1.").arg(naoEncontrados.join(QStringLiteral(", "))));
        return 1;
      }
    }
    // Typed and left as the user would; "Executar" checks them.
    const auto Digita = [](DatePicker::TDatePicker *p, const QString &t) {
      if (t.isEmpty()) return;
      p->SetFocus();
      p->Edit()->setText(t);
    };
    Digita(form.dtpDataIni, de);
    Digita(form.dtpDataFim, ate);
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      if (!form.EmExecucao()) return;
      std::fprintf(stderr, "executando\n");
      vigia.stop();
    });
    vigia.start(10);
    form.btnExecutar->click();
    if (Inicio::TerminoPedido()) return 1;
    // A run that was refused or failed has said why: there is no result to export.
    if (form.pgcGeral->currentWidget() != form.tstResultado) return 1;
    form.btnExportar->click();
  }
  const auto atual = Identidade();
  return atual && atual != anterior ? 0 : 1;
}
