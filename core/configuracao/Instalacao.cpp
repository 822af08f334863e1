/*
 * Finds the program's folder and looks up installation values, going from the most specific source
 * to the default. The folder comes first, because the configuration file is looked for inside it;
 * command-line arguments must therefore be read before the first lookup they are meant to affect.
 */
#include "core/configuracao/Instalacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <filesystem>
#include <system_error>

namespace Configuracao {
namespace {

constexpr qint64 kTamanhoMaximoConf = 1024 * 1024;

// A local static is built on first use, so the override works even when called during static
// initialisation.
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
  // Without a readable link, the folder the process was started from is used.
  if (erro) return QDir::currentPath();
  return QFile::decodeName(exe.parent_path().c_str());
}

void DefineDiretorioExecutavel(const QString &Pasta) { DiretorioDefinido() = Pasta; }

void LeArgumentosInstalacao(const QStringList &Argumentos) {
  static const QString kOpcao = QStringLiteral("--dir-executavel");
  for (qsizetype i = 0; i < Argumentos.size(); ++i) {
    const QString &arg = Argumentos.at(i);
    if (arg.startsWith(kOpcao + u'='))
      DefineDiretorioExecutavel(arg.mid(kOpcao.size() + 1));
    else if (arg == kOpcao && i + 1 < Argumentos.size())
      DefineDiretorioExecutavel(Argumentos.at(++i));
  }
}

QString ValorInstalacao(const QString &Chave, const QString &Padrao) {
  const QByteArray variavel = "QELVADI_" + Chave.toLatin1();
  // A variable that is set but empty still wins over the file and the default.
  if (qEnvironmentVariableIsSet(variavel.constData())) return qEnvironmentVariable(variavel.constData());
  const QString arquivo = DiretorioExecutavel() + QStringLiteral("/qelvadi.conf");
  // Read only when it is a small regular file: a FIFO or device in its place must not hang start-up.
  const QFileInfo info(arquivo);
  if (info.isFile() && info.size() <= kTamanhoMaximoConf) {
    QSettings conf(arquivo, QSettings::IniFormat);
    const QVariant valor = conf.value(QStringLiteral("Instalacao/") + Chave);
    if (valor.isValid()) return valor.toString();
  }
  return Padrao;
}

}  // namespace Configuracao
