// nfe: runs real NF-e documents through the fiscal library from the command line.
//
//   nfe read FILE                       the model read from an NF-e or nfeProc 4.00, as JSON
//   nfe roundtrip IN.xml CERT.pfx OUT.xml [--schemas DIR]
//                                       reads, completes what the writer needs from the same
//                                       input, writes, signs (password from standard input),
//                                       validates and reads OUT again, listing the fields that
//                                       came back different; exit 0 when OUT validates, 3 when not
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
#include <functional>
#include <libxml/tree.h>

#include "common/json/Json.h"
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EsquemasNFe.h"
#include "tests/fiscal/IdaEVolta.h"

namespace {

constexpr int kUso = 1, kFalha = 2, kInvalido = 3;

void Erro(const QString &texto) { std::fprintf(stderr, "%s\n", qPrintable(texto)); }

int Uso() {
  Erro(QStringLiteral("uso: nfe read ARQUIVO\n"
                      "     nfe roundtrip ENTRADA.xml CERTIFICADO.pfx SAIDA.xml [--schemas PASTA]"
                      "   (senha pela entrada padrão)\n"
                      "     nfe validate ARQUIVO [--schemas PASTA]\n"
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

// The certificate's password: never on the command line, where other users of the machine see it.
QString Senha() {
  QTextStream in(stdin);
  return in.readLine();
}

bool Grava(const QString &caminho, const QString &texto) {
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit()) {
    Erro(QStringLiteral("não foi possível gravar \"%1\": %2").arg(caminho, f.errorString()));
    return false;
  }
  return true;
}

// Every schema error of xml (named rotulo in the messages) against the schemas in pasta (the
// package beside the checkout when empty).
int ValidaTexto(const QString &rotulo, const QString &xml, QString pasta) {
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
  std::printf("%s: válido (%s)\n", qPrintable(rotulo), qPrintable(esquema));
  return 0;
}

int Valida(const QString &arquivo, const QString &pasta) {
  QString xml;
  if (!Le(arquivo, xml)) return kFalha;
  return ValidaTexto(arquivo, xml, pasta);
}

int Assina(const QString &entrada, const QString &pfx, const QString &saida) {
  QString xml;
  if (!Le(entrada, xml)) return kFalha;
  NFeUtil::TNFeUtil util;
  QString assinado, msg;
  if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, xml, {}, assinado, msg, pfx, Senha())) {
    Erro(msg);
    return kFalha;
  }
  return Grava(saida, assinado) ? 0 : kFalha;
}

// The model read from xml (named rotulo in the messages), or false with the reason told.
bool LeModelo(const QString &rotulo, const QString &xml, uNotaFiscalEletronicaObj::TNotaFiscalEletronica &nota) {
  // Text that does not even parse, or holds no invoice, says so before a layout is looked for.
  const fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(xml);
  const std::function<bool(xmlNode *)> temNFe = [&temNFe](xmlNode *n) {
    for (; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && (xmlStrEqual(n->name, BAD_CAST "NFe") || temNFe(n->children))) return true;
    return false;
  };
  if (!temNFe(xmlDocGetRootElement(doc->Raw()))) {
    Erro(QStringLiteral("%1: o texto não contém o elemento NFe").arg(rotulo));
    return false;
  }
  QString erro;
  if (uNFeSerializer::TNFeSerializer().XMLToNota(xml, nota, erro)) {
    Erro(QStringLiteral("%1: %2").arg(rotulo, erro.trimmed()));
    return false;
  }
  if (nota.Versao != uNotaFiscalEletronicaObj::tv400) {
    Erro(QStringLiteral("%1: o documento não é do leiaute 4.00").arg(rotulo));
    return false;
  }
  return true;
}

int LeJson(const QString &arquivo) {
  QString xml;
  if (!Le(arquivo, xml)) return kFalha;
  uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
  if (!LeModelo(arquivo, xml, nota)) return kFalha;
  const std::string texto =
      despejo::NotaEmJson(nota).dump(2, ' ', false, ZynUtils::Json::error_handler_t::replace);
  std::printf("%s\n", texto.c_str());
  return 0;
}

int IdaEVolta(const QString &entrada, const QString &pfx, const QString &saida, const QString &pasta) {
  using uNotaFiscalEletronicaObj::TNotaFiscalEletronica;
  QString xml;
  if (!Le(entrada, xml)) return kFalha;
  TNotaFiscalEletronica lida;
  if (!LeModelo(entrada, xml, lida)) return kFalha;
  idaevolta::Completa(lida, xml);

  QString escrito, erro;
  const bool escreveu = uNFeSerializer::TNFeSerializer().NotaToXML(lida, escrito, erro);
  if (!escreveu) Erro(QStringLiteral("NotaToXML: %1").arg(erro.trimmed()));
  if (escrito.isEmpty()) return kFalha;
  NFeUtil::TNFeUtil util;
  QString assinado, msg;
  if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, escrito, {}, assinado, msg, pfx, Senha())) {
    Erro(msg);
    return kFalha;
  }
  if (!Grava(saida, assinado)) return kFalha;
  const int validado = ValidaTexto(saida, assinado, pasta);
  if (validado == kFalha) return kFalha;

  // What came back: the fields that differ beyond what the chain changes by design.
  TNotaFiscalEletronica relida;
  if (!LeModelo(saida, assinado, relida)) return kFalha;
  idaevolta::Completa(relida, assinado);
  QStringList intencionais;
  const QStringList fora =
      idaevolta::Diferencas(despejo::DespejaNota(lida), despejo::DespejaNota(relida), intencionais,
                            idaevolta::DiferencasDoDocumento(xml));
  for (const QString &l : fora) Erro(QStringLiteral("difere: ") + l);
  std::printf("%s: %lld campos diferentes, %lld por construção\n", qPrintable(saida), (long long)fora.size(),
              (long long)intencionais.size());
  return escreveu ? validado : kInvalido;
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

// "--schemas DIR" taken out of args into pasta; false when DIR is missing.
bool OpcaoEsquemas(QStringList &args, QString &pasta) {
  const qsizetype i = args.indexOf(QStringLiteral("--schemas"));
  if (i < 0) return true;
  if (i + 1 >= args.size()) return false;
  pasta = args[i + 1];
  args.remove(i, 2);
  return true;
}

int Executa(QStringList args) {
  if (args.isEmpty()) return Uso();
  const QString comando = args.takeFirst();
  QString pasta;
  if (comando == u"read") return args.size() == 1 ? LeJson(args[0]) : Uso();
  if (comando == u"roundtrip")
    return OpcaoEsquemas(args, pasta) && args.size() == 3 ? IdaEVolta(args[0], args[1], args[2], pasta) : Uso();
  if (comando == u"validate") return OpcaoEsquemas(args, pasta) && args.size() == 1 ? Valida(args[0], pasta) : Uso();
  if (comando == u"sign") return args.size() == 3 ? Assina(args[0], args[1], args[2]) : Uso();
  if (comando == u"verify") return args.size() == 1 ? Verifica(args[0]) : Uso();
  return Uso();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("QELVADI_SOURCE_DIR")) qputenv("QELVADI_SOURCE_DIR", QELVADI_FONTE);
  // A damaged or hostile document ends in a message, whatever step it stops.
  try {
    return Executa(app.arguments().mid(1));
  } catch (const runtime::Exception &e) {
    Erro(e.Message());
  } catch (const std::exception &e) {
    Erro(QString::fromUtf8(e.what()));
  }
  return kFalha;
}
