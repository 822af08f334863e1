// cliente-carga BANCO NUMERO SEGUNDOS LOG: one desktop of the load run, writing through the
// provider for SEGUNDOS seconds. SYSDBA's password comes in QELVADI_CARGA_SENHA (never on the
// command line). Its records are MOV_TESTE's IDs NUMERO*100+1 .. NUMERO*100+10, which no other
// client touches, and IDs 1 .. 5, shared by every client; each write adds 1 to VALOR on a
// dataset that compares every original value, so a write over another client's is a conflict.
// Now and then it holds an uncommitted row (DESCRICAO 'SUJO') for a moment and rolls it back:
// no query may ever see one.
// LOG gets one line per outcome, written as it happens: "D id" (own record committed), "S id"
// (shared record committed), "C id" (conflict reported to the client), "E text" (any other
// failure), and last "FIM tentativas commits conflitos erros sujos".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"

namespace {

constexpr int kCompartilhados = 5;
constexpr int kProprios = 10;

class Registro {
 public:
  explicit Registro(const QString &arquivo) : f_(arquivo) {
    if (!f_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
      throw data::DataError(QStringLiteral("log %1 não abriu").arg(arquivo));
  }
  void Linha(const QByteArray &l) { f_.write(l + '\n'); }

 private:
  QFile f_;
};

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "uso: cliente-carga BANCO NUMERO SEGUNDOS LOG\n");
    return 2;
  }
  const int numero = args[2].toInt();
  const qint64 limite = args[3].toLongLong() * 1000;
  long long tentativas = 0, commits = 0, conflitos = 0, erros = 0, sujos = 0;
  try {
    Registro log(args[4]);
    data::ConnectionParams params;
    params.database = args[1];
    params.password = qEnvironmentVariable("QELVADI_CARGA_SENHA");
    params.lockTimeout = 10;
    auto conexao = data::CreateConnection(params);
    conexao->Open();
    data::Provider provedor(conexao.get(), QStringLiteral("dspCarga"));
    provedor.Mode = data::UpdateMode::WhereAll;
    data::ClientDataSet cds(QStringLiteral("cdsCarga"));
    cds.SetProvider(&provedor);
    const int primeiro = numero * 100 + 1;
    cds.SetCommandText(QStringLiteral("select ID, VALOR from MOV_TESTE where ID <= %1 or ID between %2 and %3 order by ID")
                           .arg(kCompartilhados)
                           .arg(primeiro)
                           .arg(primeiro + kProprios - 1));
    const auto Abre = [&] {
      cds.Close();
      cds.Open();
      cds.FieldByName(QStringLiteral("ID")).ProviderFlags |= data::InKey;
    };
    Abre();
    // A conflict reads the record again, so that the next write starts from what is there now.
    cds.OnReconcileError = [&](data::ClientDataSet &, data::ReconcileError &e, data::UpdateKind,
                               data::ReconcileAction &acao) {
      ++conflitos;
      log.Linha("C " + e.Find(QStringLiteral("ID"))->oldValue.toByteArray());
      acao = data::ReconcileAction::Refresh;
    };

    QElapsedTimer relogio;
    relogio.start();
    for (long long i = 0; relogio.elapsed() < limite; ++i) {
      if (i % 10 == 9) {
        conexao->StartTransaction();
        conexao->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (%1, 1, 1, 'SUJO', 0)").arg(1000000 + numero));
        QThread::msleep(20);
        conexao->Rollback();
        ++sujos;
        continue;
      }
      const bool proprio = i % 2 == 0;
      const int id = proprio ? primeiro + int(i / 2 % kProprios) : 1 + int(i / 2 % kCompartilhados);
      if (!cds.Locate(QStringLiteral("ID"), id)) Abre();
      if (!cds.Locate(QStringLiteral("ID"), id)) throw data::DataError(QStringLiteral("ID %1 sumiu").arg(id));
      ++tentativas;
      try {
        cds.Edit();
        cds.FieldByName(QStringLiteral("VALOR")).SetAsInteger(cds.FieldByName(QStringLiteral("VALOR")).AsInteger() + 1);
        cds.Post();
        if (cds.ApplyUpdates(-1) == 0) {
          ++commits;
          log.Linha((proprio ? "D " : "S ") + QByteArray::number(id));
        }
      } catch (const std::exception &e) {
        ++erros;
        log.Linha("E " + data::ErrorText(e).toUtf8().replace('\n', ' '));
        if (cds.State() != data::DataSetState::Browse) cds.Cancel();
        cds.CancelUpdates();
        Abre();
      }
    }
    log.Linha(QByteArrayLiteral("FIM ") + QByteArray::number(tentativas) + ' ' + QByteArray::number(commits) + ' ' +
              QByteArray::number(conflitos) + ' ' + QByteArray::number(erros) + ' ' + QByteArray::number(sujos));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", qPrintable(data::ErrorText(e)));
    return 1;
  }
  return 0;
}
