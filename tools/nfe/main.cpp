// nfe: runs real fiscal documents through the fiscal library from the command line.
//
//   nfe read FILE                       an NF-e of layout 2.00, 3.10 or 4.00 (nfeProc, NFe or a
//                                       B2B envelope) as the model XMLToNota reads, or a CT-e 3.00
//                                       (cteProc or CTe) as the download reads it, in JSON
//   nfe roundtrip IN.xml CERT.pfx OUT.xml [--schemas DIR]
//                                       an NF-e of layout 2.00, 3.10 or 4.00 read, completed with
//                                       what the writer needs from the same input, written in its
//                                       own layout, signed (password from standard input),
//                                       validated against that layout's schema and read again;
//                                       lists the model fields that came back different and the
//                                       input's elements that OUT lost or changed, those the
//                                       chain drops on purpose apart; exit 0 when OUT validates,
//                                       3 when not
//   nfe validate FILE [--schemas DIR]   every schema error, the schema chosen by the root and the
//                                       layout (4.00 and 3.10 in nfe-schemas, 2.00 in
//                                       nfe200-schemas, CT-e in cte-schemas); exit 0 when valid,
//                                       3 when not
//   nfe sign IN.xml CERT.pfx OUT.xml    signs every infNFe; the password is read from standard input
//   nfe verify FILE                     exit 0 only when every signature verifies
//
// Errors go to standard error with a non-zero exit; files are read as outside XML (no network,
// DTD or entities), so a damaged or hostile file ends in a message.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <libxml/tree.h>

#include "common/json/Json.h"
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/cte300/cte300.h"
#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/services/DistribuicaoDFe.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EsquemasNFe.h"
#include "tests/fiscal/IdaEVolta.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"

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
  // Documents are UTF-8 as the layouts require, but older emitters saved them in Latin-1 or
  // Windows-1252 (declared or not) and some editors in UTF-16 with a byte-order mark: the text is
  // handed on already decoded, so the bytes are read by what they are.
  const QByteArray bytes = f.readAll();
  texto = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ? encoding::DecodeBomOrAnsi(bytes)
                                                                         : encoding::DecodeAnsiOrUtf8(bytes);
  return true;
}

// The certificate's password: never on the command line, where other users of the machine see it.
QString Senha() {
  QTextStream in(stdin);
  return in.readLine();
}

bool Grava(const QString &caminho, const QString &texto) {
  QString erro;
  if (!os::WriteWholeFile(caminho, texto.toUtf8(), &erro)) {
    Erro(QStringLiteral("não foi possível gravar \"%1\": %2").arg(caminho, erro));
    return false;
  }
  return true;
}

// Every schema error of xml (named rotulo in the messages) against its layout's schema, found
// below pasta when given, else in the layout's package.
int ValidaTexto(const QString &rotulo, const QString &xml, const QString &pasta) {
  esquemas::EsquemaDoDocumento e;
  QString erro;
  if (!esquemas::Escolhe(xml, e, erro)) {
    Erro(QStringLiteral("%1: %2").arg(rotulo, erro));
    return kInvalido;
  }
  const QString xsd = esquemas::CaminhoDoEsquema(e, pasta, erro);
  if (xsd.isEmpty()) {
    Erro(erro);
    return kFalha;
  }
  try {
    const QStringList erros = NFeUtil::ErrosDeEsquema(xsd, e.Texto);
    for (const QString &l : erros) Erro(l);
    if (!erros.isEmpty()) return kInvalido;
  } catch (const runtime::Exception &ex) {
    Erro(QStringLiteral("esquema \"%1\": %2").arg(xsd, ex.Message()));
    return kFalha;
  }
  std::printf("%s: válido (%s)\n", qPrintable(rotulo), qPrintable(e.Arquivo));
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

ZynUtils::Json Parte(const QString &cnpj, const QString &cpf, const QString &ie, const QString &nome) {
  ZynUtils::Json j = ZynUtils::Json::object();
  if (!cnpj.isEmpty()) j["CNPJ"] = cnpj.toStdString();
  if (!cpf.isEmpty()) j["CPF"] = cpf.toStdString();
  if (!ie.isEmpty()) j["IE"] = ie.toStdString();
  if (!nome.isEmpty()) j["xNome"] = nome.toStdString();
  return j;
}

// A CT-e as the download reads it: the row it stores, and the parties and values it reads them
// from. A bare CTe is read inside a cteProc of its own.
int LeCTe(const QString &rotulo, const QString &xml, const QString &id) {
  static const QRegularExpression formaDoId(QStringLiteral("^CTe\\d{44}$"));
  if (!formaDoId.match(id).hasMatch()) {
    Erro(QStringLiteral("%1: o Id de infCte (\"%2\") não é \"CTe\" seguido dos 44 dígitos da chave").arg(rotulo, id));
    return kFalha;
  }
  fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(xml);
  xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
  if (xmlStrEqual(raiz->name, BAD_CAST "CTe")) {
    fiscal::xml::DocumentPtr proc = fiscal::xml::LoadXMLText(
        QStringLiteral("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"/>"));
    xmlNode *copia = xmlDocCopyNode(raiz, proc->Raw(), 1);
    xmlAddChild(xmlDocGetRootElement(proc->Raw()), copia);
    doc = proc;
  }
  using namespace DistribuicaoDFe;
  const TDocumentoRecebido r = ValoresCTe(doc);
  const auto inf = procCTe_v300::GetcteProc(doc).CTe().infCte();
  ZynUtils::Json j;
  j["chave"] = r.Chave.toStdString();
  j["modelo"] = r.ModeloCTe.toStdString();
  j["serie"] = r.SerieNota.toString().toStdString();
  j["numero"] = r.NumeroNota.toString().toStdString();
  j["emissao"] = despejo::DataHoraTexto(r.Emissao).toStdString();
  j["valor"] = despejo::DecimalExato(r.Valor).toStdString();
  j["tomador"] = r.CnpjDestinatario.toStdString();
  const auto ide = inf.ide();
  j["toma"] = (ide.toma4().toma().isEmpty() ? ide.toma3().toma() : ide.toma4().toma()).toStdString();
  const auto emit = inf.emit();
  j["emit"] = Parte(emit.CNPJ(), {}, emit.IE(), emit.xNome());
  const auto rem = inf.rem();
  const auto exped = inf.exped();
  const auto receb = inf.receb();
  const auto dest = inf.dest();
  const auto toma4 = ide.toma4();
  for (const auto &[nome, parte] :
       {std::pair{"rem", Parte(rem.CNPJ(), rem.CPF(), rem.IE(), rem.xNome())},
        std::pair{"exped", Parte(exped.CNPJ(), exped.CPF(), exped.IE(), exped.xNome())},
        std::pair{"receb", Parte(receb.CNPJ(), receb.CPF(), receb.IE(), receb.xNome())},
        std::pair{"dest", Parte(dest.CNPJ(), dest.CPF(), dest.IE(), dest.xNome())},
        std::pair{"toma4", Parte(toma4.CNPJ(), toma4.CPF(), toma4.IE(), toma4.xNome())}})
    if (!parte.empty()) j[nome] = parte;
  const auto prest = inf.vPrest();
  j["vTPrest"] = prest.vTPrest().toStdString();
  j["vRec"] = prest.vRec().toStdString();
  ZynUtils::Json comps = ZynUtils::Json::array();
  for (int i = 0; i < prest.Comp().Count(); ++i)
    comps.push_back({{"xNome", prest.Comp()[i].xNome().toStdString()}, {"vComp", prest.Comp()[i].vComp().toStdString()}});
  j["Comp"] = comps;
  std::printf("%s\n", j.dump(2, ' ', false, ZynUtils::Json::error_handler_t::replace).c_str());
  return 0;
}

int LeJson(const QString &arquivo) {
  QString xml;
  if (!Le(arquivo, xml)) return kFalha;
  esquemas::EsquemaDoDocumento e;
  QString erro;
  // A text that does not parse, or holds neither document, says so before a reader is tried.
  if (!esquemas::Escolhe(xml, e, erro) && e.Id.isEmpty()) {
    Erro(QStringLiteral("%1: %2").arg(arquivo, erro));
    return kFalha;
  }
  if (e.CTe) return LeCTe(arquivo, xml, e.Id);
  uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
  if (!idaevolta::LeNFe(xml, nota, erro)) {
    Erro(QStringLiteral("%1: %2").arg(arquivo, erro));
    return kFalha;
  }
  const std::string texto =
      despejo::NotaEmJson(nota).dump(2, ' ', false, ZynUtils::Json::error_handler_t::replace);
  std::printf("%s\n", texto.c_str());
  return 0;
}

int IdaEVolta(const QString &entrada, const QString &pfx, const QString &saida, const QString &pasta) {
  QString xml;
  if (!Le(entrada, xml)) return kFalha;
  const idaevolta::Volta v = idaevolta::Executa(xml, pfx, Senha(), pasta);
  if (!v.Escrito.isEmpty() && !Grava(saida, v.Escrito)) return kFalha;
  if (!v.Erro.isEmpty()) {
    Erro(QStringLiteral("%1: %2").arg(entrada, v.Erro));
    return kFalha;
  }
  if (!v.Escreveu) Erro(QStringLiteral("NotaToXML: %1").arg(v.ErroEscrita));
  for (const QString &l : v.ErrosDeEsquema) Erro(l);
  if (v.ErrosDeEsquema.isEmpty())
    std::printf("%s: válido (%s)\n", qPrintable(saida), qPrintable(v.Esquema.Arquivo));
  // What came back: the model's fields, then the input's elements, beyond what the chain changes
  // by design (listed apart).
  for (const QString &l : v.Fora) Erro(QStringLiteral("difere: ") + l);
  for (const comparaxml::Diferenca &d : v.Xml.Outras) Erro(QStringLiteral("xml ") + d.Texto());
  for (const comparaxml::Diferenca &d : v.Xml.Intencionais)
    std::printf("xml por construção: %s\n", qPrintable(d.Texto()));
  std::printf("%s: %lld campos diferentes, %lld por construção; %lld elementos da entrada perdidos ou "
              "alterados, %lld por construção; %lld acrescentados\n",
              qPrintable(saida), (long long)v.Fora.size(), (long long)v.Intencionais.size(),
              (long long)v.Xml.Outras.size(), (long long)v.Xml.Intencionais.size(),
              (long long)v.Xml.Acrescentados.size());
  return v.Escreveu && v.ErrosDeEsquema.isEmpty() ? 0 : kInvalido;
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
