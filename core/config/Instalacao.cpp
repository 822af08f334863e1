/*
 * Finds the program's directory and reads installation settings, taking each from the environment
 * first, then from qelvadi.conf in that directory, then from the caller's default.
 */
#include "core/config/Instalacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <filesystem>
#include <system_error>

namespace Configuracao {
namespace {

// A function-local static is built on first use, so it is ready even during static initialisation
// elsewhere.
QString &DiretorioDefinido() {
  static QString pasta;
  return pasta;
}

}  // namespace

QString DiretorioExecutavel() {
  if (!DiretorioDefinido().isEmpty()) return DiretorioDefinido();
  const QString ambiente = qEnvironmentVariable("QELVADI_DIR_EXECUTAVEL");
  if (!ambiente.isEmpty()) return ambiente;
  std::error_code erro;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (erro) return QDir::currentPath();
  return QFile::decodeName(exe.parent_path().c_str());
}

void DefineDiretorioExecutavel(const QString &Pasta) { DiretorioDefinido() = Pasta; }

QString ValorInstalacao(const QString &Chave, const QString &Padrao) {
  const QByteArray variavel = "QELVADI_" + Chave.toLatin1();
  // A variable that is set but empty still wins and returns an empty text, whereas an empty
  // QELVADI_DIR_EXECUTAVEL is ignored.
  if (qEnvironmentVariableIsSet(variavel.constData())) return qEnvironmentVariable(variavel.constData());
  const QString arquivo = DiretorioExecutavel() + QStringLiteral("/qelvadi.conf");
  if (QFileInfo::exists(arquivo)) {
    QSettings conf(arquivo, QSettings::IniFormat);
    const QVariant valor = conf.value(QStringLiteral("Instalacao/") + Chave);
    if (valor.isValid()) return valor.toString();
  }
  return Padrao;
}

}  // namespace Configuracao
