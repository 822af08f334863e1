/*
 * Picks the XML schema that fits a fiscal document, finds it on disk and collects what libxml2
 * says when checking the document against it. The working order is Escolhe, which fills an
 * EsquemaDoDocumento from the text, then CaminhoDoEsquema, which turns that into a path, then
 * Valida, which takes the path and an already parsed document. Folder lookup reads environment
 * variables afresh on each call, and no state is kept between calls. Failures to choose or find a
 * schema come back as a false or empty result plus a message in Portuguese.
 */
#include "tests/fiscal/EsquemasNFe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include "platform/runtime/Exceptions.h"

namespace esquemas {

namespace {

struct Onde {
  const char *variavel, *pasta, *descricao;
};

// NFe leaves the switch and shares the final return, so a value outside the enum also gets the
// NF-e entry.
Onde OndeFica(Pacote P) {
  switch (P) {
    case Pacote::NFe200:
      return {"QELVADI_NFE200_SCHEMAS", "nfe200-schemas", "da NF-e 2.00"};
    case Pacote::CTe:
      return {"QELVADI_CTE_SCHEMAS", "cte-schemas", "do CT-e"};
    case Pacote::NFe:
      break;
  }
  return {"QELVADI_NFE_SCHEMAS", "nfe-schemas", "da NF-e"};
}

}  // namespace

Pacote PacoteDe(const QString &Arquivo) {
  // Tested before the version suffix, so a CT-e name ending in _v2.00.xsd still goes to the CT-e
  // package.
  if (Arquivo.contains(QLatin1String("CTe"), Qt::CaseInsensitive)) return Pacote::CTe;
  if (Arquivo.endsWith(QLatin1String("_v2.00.xsd"))) return Pacote::NFe200;
  return Pacote::NFe;
}

QStringList RaizesDe(Pacote P) {
  const Onde o = OndeFica(P);
  QStringList raizes;
  // The variable comes first, so its folder wins over the shared ones; when it is unset or empty
  // no entry is added.
  if (!qEnvironmentVariableIsEmpty(o.variavel)) raizes << qEnvironmentVariable(o.variavel);
  // A clone has shared/ beside it; a worktree under wt/ one level further up.
  const QString fonte = qEnvironmentVariable("QELVADI_SOURCE_DIR");
  // With the source in /src/wt/a these give /src/wt/shared/ and then /src/shared/, each followed
  // by the package folder.
  for (const char *acima : {"/../shared/", "/../../shared/"})
    raizes << QDir::cleanPath(fonte + QLatin1String(acima) + QLatin1String(o.pasta));
  return raizes;
}

QString PastaDoEsquema(const QString &Arquivo, QString *Erro) {
  return PastaDoEsquema(PacoteDe(Arquivo), Arquivo, Erro);
}

QString PastaDoEsquema(Pacote P, const QString &Arquivo, QString *Erro) {
  const QStringList raizes = RaizesDe(P);
  for (const QString &raiz : raizes) {
    // A root that is absent, or that lacks the file, only moves the search on to the next one.
    if (!QFileInfo(raiz).isDir()) continue;
    QDirIterator it(raiz, {Arquivo}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) return QFileInfo(it.next()).absolutePath();
  }
  const Onde o = OndeFica(P);
  // Erro may be null here, and it is left untouched when the file is found.
  if (Erro)
    *Erro = QStringLiteral("Esquema \"%1\" não encontrado: pacote de esquemas %2 ausente de %3 "
                           "(ou indique-o em %4).")
                .arg(Arquivo, QLatin1String(o.descricao), raizes.join(QLatin1String(", ")),
                     QLatin1String(o.variavel));
  return QString();
}

bool FaltaReprova() {
  // Blank, "0" and "false" in any case count as not set: " False " becomes "false" and gives
  // false.
  const QString ci = qEnvironmentVariable("CI").trimmed().toLower();
  return !ci.isEmpty() && ci != u"false" && ci != u"0";
}

void RegistraPulado(const QString &Linha) {
  const QString arquivo = qEnvironmentVariable("QELVADI_REGISTRO_PULADOS");
  if (arquivo.isEmpty()) return;
  QFile f(arquivo);
  // Line breaks inside Linha become spaces so that each call adds exactly one line to the file.
  if (f.open(QIODevice::Append | QIODevice::Text)) f.write((QString(Linha).replace(u'\n', u' ') + u'\n').toUtf8());
}

namespace {

// Message callback for libxml2: ctx must be the QStringList that Valida registers. Text beyond
// 1023 bytes is cut, and trimming drops the newline that libxml2 puts at the end of its messages.
void Junta(void *ctx, const char *fmt, ...) {
  char texto[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(texto, sizeof texto, fmt, args);
  va_end(args);
  static_cast<QStringList *>(ctx)->append(QString::fromUtf8(texto).trimmed());
}

}  // namespace

namespace {

const char *const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const char *const kNsCTe = "http://www.portalfiscal.inf.br/cte";

// Compares the namespace address, not the prefix, and gives false for a null node, which lets the
// helpers below take null.
bool E(const xmlNode *n, const char *nome, const char *ns) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome) && n->ns &&
         xmlStrEqual(n->ns->href, BAD_CAST ns);
}

// Looks at direct children only; a null pai gives null, so calls can be nested without checks
// between them.
xmlNode *Filho(xmlNode *pai, const char *nome, const char *ns) {
  for (xmlNode *c = pai ? pai->children : nullptr; c; c = c->next)
    if (E(c, nome, ns)) return c;
  return nullptr;
}

// The first element of that name anywhere under n (n included), in document order.
xmlNode *Procura(xmlNode *n, const char *nome, const char *ns) {
  if (E(n, nome, ns)) return n;
  for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE)
      if (xmlNode *achado = Procura(c, nome, ns)) return achado;
  return nullptr;
}

// How many elements of that name lie under n (n included).
int Conta(xmlNode *n, const char *nome, const char *ns) {
  int total = E(n, nome, ns) ? 1 : 0;
  for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) total += Conta(c, nome, ns);
  return total;
}

QString Atributo(xmlNode *n, const char *nome) {
  if (!n) return QString();
  // libxml2 returns a copy that the caller must free, or null when the attribute is missing, which
  // ends as a null QString.
  xmlChar *v = xmlGetNoNsProp(n, BAD_CAST nome);
  const QString s = v ? QString::fromUtf8(reinterpret_cast<const char *>(v)) : QString();
  xmlFree(v);
  return s;
}

// The element as a document of its own (namespaces declared above it carried along).
QString Isolado(xmlNode *n) {
  xmlDocPtr novo = xmlNewDoc(BAD_CAST "1.0");
  // The element is copied deeply, so the source tree stays whole and novo owns the copy that
  // xmlFreeDoc releases.
  xmlDocSetRootElement(novo, xmlDocCopyNode(n, novo, 1));
  xmlChar *texto = nullptr;
  int tamanho = 0;
  xmlDocDumpMemoryEnc(novo, &texto, &tamanho, "UTF-8");
  const QString s = QString::fromUtf8(reinterpret_cast<const char *>(texto), tamanho);
  xmlFree(texto);
  xmlFreeDoc(novo);
  return s;
}

}  // namespace

bool Escolhe(const QString &Xml, EsquemaDoDocumento &Esc, QString &Erro) {
  fiscal::xml::DocumentPtr doc;
  try {
    doc = fiscal::xml::LoadXMLText(Xml);
  } catch (const runtime::Exception &e) {
    Erro = e.Message();
    return false;
  }
  xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
  // Reset only after parsing succeeds: a parse failure leaves Esc as it came, while later failures
  // may leave it partly filled.
  Esc = EsquemaDoDocumento();
  xmlNode *elemento = nullptr, *inf = nullptr;
  // The root's namespace alone decides the branch. CT-e elements are accepted only as the root,
  // whereas NF-e ones are searched for at any depth.
  const bool cte = raiz && raiz->ns && xmlStrEqual(raiz->ns->href, BAD_CAST kNsCTe);
  if (cte) {
    elemento = E(raiz, "cteProc", kNsCTe) || E(raiz, "CTe", kNsCTe) ? raiz : nullptr;
    inf = Filho(E(raiz, "CTe", kNsCTe) ? raiz : Filho(raiz, "CTe", kNsCTe), "infCte", kNsCTe);
  } else {
    // A nfeProc anywhere is preferred to a bare NFe, even one that comes earlier, so the wrapper
    // is kept as part of what is checked.
    elemento = Procura(raiz, "nfeProc", kNsNFe);
    if (!elemento) elemento = Procura(raiz, "NFe", kNsNFe);
    inf = Filho(E(elemento, "NFe", kNsNFe) ? elemento : Filho(elemento, "NFe", kNsNFe), "infNFe", kNsNFe);
  }
  if (!elemento || !inf) {
    Erro = cte ? QStringLiteral("o documento do CT-e não tem cteProc nem CTe com infCte")
               : QStringLiteral("o texto não contém NFe com infNFe no namespace da NF-e");
    return false;
  }
  // One document per text: of a lot (enviNFe) or any envelope with several, the first alone
  // would be read, written and checked, and the rest reported as if they were not there.
  if (!cte) {
    // Counted from the root rather than from elemento, so notes outside the chosen element are
    // seen too.
    const int notas = Conta(raiz, "NFe", kNsNFe);
    if (notas > 1) {
      Erro = QStringLiteral("o texto contém %1 NF-e; cada uma é tratada num arquivo próprio").arg(notas);
      return false;
    }
  }
  Esc.CTe = cte;
  // The layout is read from the inf element, not from the versao of the wrapper around it.
  Esc.Versao = Atributo(inf, "versao");
  Esc.Id = Atributo(inf, "Id");
  const bool proc = E(elemento, "nfeProc", kNsNFe) || E(elemento, "cteProc", kNsCTe);
  if (cte && Esc.Versao == u"3.00") {
    Esc.Pacote_ = Pacote::CTe;
    Esc.Arquivo = proc ? QStringLiteral("procCTe_v3.00.xsd") : QStringLiteral("cte_v3.00.xsd");
  } else if (!cte && (Esc.Versao == u"2.00" || Esc.Versao == u"3.10" || Esc.Versao == u"4.00")) {
    // The version must match exactly. A nfeProc with 2.00 gives NFe200 and procNFe_v2.00.xsd; a
    // bare NFe with 4.00 gives NFe and nfe_v4.00.xsd.
    Esc.Pacote_ = Esc.Versao == u"2.00" ? Pacote::NFe200 : Pacote::NFe;
    Esc.Arquivo = (proc ? QStringLiteral("procNFe_v") : QStringLiteral("nfe_v")) + Esc.Versao + ".xsd";
  } else {
    Erro = QStringLiteral("leiaute \"%1\" %2 sem esquema publicado aqui")
               .arg(Esc.Versao, cte ? QStringLiteral("de CT-e") : QStringLiteral("de NF-e"));
    return false;
  }
  // A root element keeps the caller's text unchanged; only an element inside an envelope is
  // serialised anew.
  Esc.Texto = elemento == raiz ? Xml : Isolado(elemento);
  return true;
}

QString CaminhoDoEsquema(const EsquemaDoDocumento &Esc, const QString &Pasta, QString &Erro) {
  // A given Pasta is the only place searched, with no fallback to the package folders.
  if (Pasta.isEmpty()) {
    const QString achada = PastaDoEsquema(Esc.Pacote_, Esc.Arquivo, &Erro);
    return achada.isEmpty() ? QString() : achada + u'/' + Esc.Arquivo;
  }
  QDirIterator it(Pasta, {Esc.Arquivo}, QDir::Files, QDirIterator::Subdirectories);
  if (it.hasNext()) return QFileInfo(it.next()).absoluteFilePath();
  Erro = QStringLiteral("Esquema \"%1\" não encontrado em %2.").arg(Esc.Arquivo, Pasta);
  return QString();
}

QStringList Valida(const fiscal::xml::DocumentPtr &Doc, const QString &CaminhoXsd) {
  QStringList erros;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(CaminhoXsd));
  // Schema parsing and validation both report into erros, warnings as well as errors, in the order
  // they arrive.
  xmlSchemaSetParserErrors(parser, Junta, Junta, &erros);
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  // The parser's own messages stay in the list ahead of this line, which names the file.
  if (!schema)
    return erros << QStringLiteral("esquema ilegível: %1").arg(CaminhoXsd);
  xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidErrors(valid, Junta, Junta, &erros);
  // A nonzero result covers invalid documents and internal failures alike; this line keeps the
  // list from being empty when libxml2 gave no message.
  if (xmlSchemaValidateDoc(valid, Doc->Raw()) != 0 && erros.isEmpty())
    erros << QStringLiteral("documento não valida");
  xmlSchemaFreeValidCtxt(valid);
  xmlSchemaFree(schema);
  return erros;
}

}  // namespace esquemas
