// nfe: runs real NF-e documents through the fiscal library from the command line.
//
//   nfe validate FILE [--schemas DIR]   every schema error, exit 0 when valid, 3 when not
//   nfe sign IN.xml CERT.pfx OUT.xml    signs every infNFe; the password is read from standard input
//   nfe verify FILE                     exit 0 only when every signature verifies
//
// Errors go to standard error with a non-zero exit; files are read as outside XML (no network,
// DTD or entities), so a damaged or hostile file ends in a message.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>
#include <libxml/tree.h>

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/serializer/NFeUtil.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/EsquemasNFe.h"

namespace {

constexpr int kUso = 1, kFalha = 2, kInvalido = 3;

void Erro(const QString &texto) { std::fprintf(stderr, "%s\n", qPrintable(texto)); }

int Uso() {
  Erro(QStringLiteral("uso: nfe validate ARQUIVO [--schemas PASTA]\n"
                      "     nfe sign ENTRADA.xml CERTIFICADO.pfx SAIDA.xml   (senha pela entrada padrão)\n"
                      "     nfe verify ARQUIVO"));
  return kUso;
}

bool Le(const QString &caminho, QString &texto) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) {
    Erro(QStringLiteral("não foi possível ler \"%1\": %2").arg(caminho, f.errorString()));
    return false;
  }
  texto = QString::fromUtf8(f.readAll());
  return true;
}

int Valida(const QString &arquivo, QString pasta) {
  QString xml;
  if (!Le(arquivo, xml)) return kFalha;
  if (pasta.isEmpty()) {
    QString erro;
    pasta = esquemas::PastaDoEsquema(QStringLiteral("nfe_v4.00.xsd"), &erro);
    if (pasta.isEmpty()) {
      Erro(erro);
      return kFalha;
    }
  }
  // A processed invoice answers to the protocol's schema, a bare one to the invoice's.
  QString esquema = QStringLiteral("nfe_v4.00.xsd");
  try {
    const fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(xml);
    if (xmlNode *raiz = xmlDocGetRootElement(doc->Raw()))
      if (QString::fromUtf8(reinterpret_cast<const char *>(raiz->name)) == u"nfeProc")
        esquema = QStringLiteral("procNFe_v4.00.xsd");
  } catch (const runtime::Exception &e) {
    Erro(e.Message());
    return kInvalido;
  }
  try {
    const QStringList erros = NFeUtil::ErrosDeEsquema(pasta + u'/' + esquema, xml);
    for (const QString &e : erros) Erro(e);
    if (!erros.isEmpty()) return kInvalido;
  } catch (const runtime::Exception &e) {
    Erro(QStringLiteral("esquema \"%1\": %2").arg(pasta + u'/' + esquema, e.Message()));
    return kFalha;
  }
  std::printf("%s: válido (%s)\n", qPrintable(arquivo), qPrintable(esquema));
  return 0;
}

int Assina(const QString &entrada, const QString &pfx, const QString &saida) {
  QString xml;
  if (!Le(entrada, xml)) return kFalha;
  // The password never goes on the command line, where other users of the machine see it.
  QTextStream in(stdin);
  const QString senha = in.readLine();
  NFeUtil::TNFeUtil util;
  QString assinado, msg;
  if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, xml, {}, assinado, msg, pfx, senha)) {
    Erro(msg);
    return kFalha;
  }
  QSaveFile f(saida);
  if (!f.open(QIODevice::WriteOnly) || f.write(assinado.toUtf8()) < 0 || !f.commit()) {
    Erro(QStringLiteral("não foi possível gravar \"%1\": %2").arg(saida, f.errorString()));
    return kFalha;
  }
  return 0;
}

int Verifica(const QString &arquivo) {
  QString xml, msg;
  if (!Le(arquivo, xml)) return kFalha;
  if (!NFeUtil::VerificaAssinaturas(xml, msg)) {
    Erro(msg);
    return kInvalido;
  }
  std::printf("%s: assinatura válida\n", qPrintable(arquivo));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("QELVADI_SOURCE_DIR")) qputenv("QELVADI_SOURCE_DIR", QELVADI_FONTE);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return Uso();
  const QString comando = args.takeFirst();
  if (comando == u"validate") {
    QString pasta;
    const qsizetype i = args.indexOf(QStringLiteral("--schemas"));
    if (i >= 0) {
      if (i + 1 >= args.size()) return Uso();
      pasta = args[i + 1];
      args.remove(i, 2);
    }
    return args.size() == 1 ? Valida(args[0], pasta) : Uso();
  }
  if (comando == u"sign") return args.size() == 3 ? Assina(args[0], args[1], args[2]) : Uso();
  if (comando == u"verify") return args.size() == 1 ? Verifica(args[0]) : Uso();
  return Uso();
}
