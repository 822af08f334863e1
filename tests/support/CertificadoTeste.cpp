/*
 * Makes a throwaway self-signed certificate by running the openssl command line, and checks signed
 * XML with xmlsec1. The constructor writes the key, the PEM and three PKCS#12 files into its own
 * temporary directory, then reads back the serial and the base64 body. Failures are reported as
 * text, in Erro or in the returned string, so callers look there before using the results.
 */
#include "tests/support/CertificadoTeste.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

namespace testsupport {

namespace {

// Succeeds only on a normal exit with code 0 within 60 seconds. On failure erro gets the command
// line and its stderr, and saida is left untouched.
bool Executa(const QString &programa, const QStringList &args, QString &erro, QByteArray *saida = nullptr) {
  QProcess p;
  p.start(programa, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    erro = programa + u' ' + args.join(u' ') + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError()) +
           p.errorString();
    return false;
  }
  if (saida) *saida = p.readAllStandardOutput();
  return true;
}

}  // namespace

CertificadoTeste::CertificadoTeste(const QString &Senha_, const QString &Nome) : Senha(Senha_) {
  const QString d = dir_.path();
  CertPEM = d + QStringLiteral("/cert.pem");
  const QString chave = d + QStringLiteral("/chave.pem");
  PFXModerno = d + QStringLiteral("/moderno.pfx");
  PFXLegado = d + QStringLiteral("/legado.pfx");
  PFXSemSenha = d + QStringLiteral("/sem-senha.pfx");
  const QString openssl = QStringLiteral("openssl");
  // Ends in -out, so each use must append the target path first and other options after it.
  const QStringList exporta = {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), CertPEM,
                               QStringLiteral("-inkey"), chave, QStringLiteral("-out")};
  QByteArray serie;
  // The && chain stops at the first failure, so Erro keeps that command's message and later steps
  // never run on missing files.
  const bool ok =
      dir_.isValid() &&
      Executa(openssl,
              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
               QStringLiteral("-nodes"), QStringLiteral("-keyout"), chave, QStringLiteral("-out"), CertPEM,
               QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
               QStringLiteral("/C=BR/O=Qelvadi Teste/CN=") + Nome},
              Erro) &&
      Executa(openssl, exporta + QStringList{PFXModerno, QStringLiteral("-passout"), QStringLiteral("pass:") + Senha},
              Erro) &&
      Executa(openssl,
              exporta + QStringList{PFXLegado, QStringLiteral("-legacy"), QStringLiteral("-passout"),
                                    QStringLiteral("pass:") + Senha},
              Erro) &&
      Executa(openssl, exporta + QStringList{PFXSemSenha, QStringLiteral("-passout"), QStringLiteral("pass:")}, Erro) &&
      Executa(openssl, {QStringLiteral("x509"), QStringLiteral("-in"), CertPEM, QStringLiteral("-noout"),
                        QStringLiteral("-serial")},
              Erro, &serie);
  if (!ok) {
    // Executa always fills Erro when it fails, so an empty one means the directory was invalid.
    if (Erro.isEmpty()) Erro = QStringLiteral("pasta temporária não criada");
    return;
  }
  // openssl prints "serial=0A1B" and a newline; the part after the equals sign, "0A1B", is kept.
  Serie = QString::fromLatin1(serie).trimmed().section(u'=', 1);
  QFile pem(CertPEM);
  if (pem.open(QIODevice::ReadOnly)) {
    const QStringList linhas = QString::fromLatin1(pem.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &l : linhas)
      if (!l.startsWith(QLatin1String("-----"))) CertBase64 += l.trimmed();
  }
}

// An empty result means the signature verified.
QString VerificaComXmlsec1(const QString &Xml, const QString &CertPEM, const QStringList &IdAttr) {
  QTemporaryFile arquivo;
  if (!arquivo.open()) return QStringLiteral("arquivo temporário não criado");
  arquivo.write(Xml.toUtf8());
  // xmlsec1 opens the file by name while it is still open here, so buffered bytes must reach it
  // first.
  arquivo.flush();
  QStringList args = {QStringLiteral("--verify")};
  // IdAttr is read in pairs: {"Id", "x"} gives --id-attr:Id x, and an unpaired last entry is
  // ignored.
  for (qsizetype i = 0; i + 1 < IdAttr.size(); i += 2)
    args << QStringLiteral("--id-attr:") + IdAttr[i] << IdAttr[i + 1];
  args << QStringLiteral("--trusted-pem") << CertPEM << arquivo.fileName();
  QString erro;
  return Executa(QStringLiteral("xmlsec1"), args, erro) ? QString() : erro;
}

QByteArray ExecutaShell(const QString &Comando, int *rc) {
  QProcess p;
  p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), Comando});
  p.waitForFinished(120000);
  // A crashed shell gives -1, which no ordinary exit code uses.
  if (rc) *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput();
}

}  // namespace testsupport
