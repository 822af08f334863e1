/*
 * Runs external programs and turns their standard output into values a test can check.
 * Spreadsheets go through a Python script that prints JSON, PDFs through pdftotext. A missing
 * reader gives nullopt, while a reader that fails gives a value that marks the failure.
 */
#include "tests/support/LeitorPlanilha.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport {

namespace {

// The first Python that has openpyxl (the system one first: the user's own may lack it).
QString PythonComOpenpyxl() {
  QStringList candidatos{QStringLiteral("/usr/bin/python3")};
  const QString path = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (!path.isEmpty()) candidatos << path;
  for (const QString &p : candidatos) {
    if (!QFile::exists(p)) continue;
    QProcess pr;
    pr.start(p, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (pr.waitForFinished(120000) && pr.exitStatus() == QProcess::NormalExit && pr.exitCode() == 0) return p;
  }
  return {};
}

// JSON has no date type, so dates leave as ISO text: 2 January 2026 in a datetime cell becomes
// "2026-01-02T00:00:00".
const char *kScript = R"PY(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def v(c):
    if isinstance(c, (datetime.datetime, datetime.date)):
        return c.isoformat()
    return c
print(json.dumps({"aba": ws.title, "linhas": [[v(c) for c in r] for r in ws.iter_rows(values_only=True)]}))
)PY";

}  // namespace

std::optional<Planilha> LePlanilhaXLSX(const QString &arquivo) {
  // Probed once per process, because each probe starts an interpreter; an empty result is kept
  // too.
  static const QString python = PythonComOpenpyxl();
  if (python.isEmpty()) return std::nullopt;
  QProcess pr;
  pr.start(python, {QStringLiteral("-c"), QString::fromUtf8(kScript), arquivo});
  // The failure comes back as a sheet without rows whose title holds Python's error text, so a
  // test's comparison shows it.
  if (!pr.waitForFinished(120000) || pr.exitCode() != 0) {
    Planilha erro;
    erro.aba = QStringLiteral("ERRO: ") + QString::fromUtf8(pr.readAllStandardError());
    return erro;
  }
  const QJsonObject o = QJsonDocument::fromJson(pr.readAllStandardOutput()).object();
  Planilha p;
  p.aba = o.value(QStringLiteral("aba")).toString();
  for (const auto &linha : o.value(QStringLiteral("linhas")).toArray()) p.linhas << linha.toArray().toVariantList();
  return p;
}

std::optional<QString> TextoPDF(const QString &arquivo) {
  const QString exe = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (exe.isEmpty()) return std::nullopt;
  QProcess pr;
  pr.start(exe, {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
  // An empty text, not nullopt: the tool exists but failed or ran out of time.
  if (!pr.waitForFinished(60000) || pr.exitCode() != 0) return QString();
  return QString::fromUtf8(pr.readAllStandardOutput());
}

}  // namespace testsupport
