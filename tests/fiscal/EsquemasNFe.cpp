#include "tests/fiscal/EsquemasNFe.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <libxml/xmlschemas.h>

namespace esquemas {

QString PastaDoEsquema(const QString &Arquivo, QString *Erro) {
  QStringList raizes;
  if (!qEnvironmentVariableIsEmpty("QELVADI_NFE_SCHEMAS"))
    raizes << qEnvironmentVariable("QELVADI_NFE_SCHEMAS");
  // A clone has shared/ beside it; a worktree under wt/ one level further up.
  const QString fonte = qEnvironmentVariable("QELVADI_SOURCE_DIR");
  raizes << fonte + "/../shared/nfe-schemas" << fonte + "/../../shared/nfe-schemas";
  for (const QString &raiz : raizes) {
    if (!QFileInfo(raiz).isDir())
      continue;
    QDirIterator it(raiz, {Arquivo}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext())
      return QFileInfo(it.next()).absolutePath();
  }
  *Erro = QStringLiteral("Esquema \"%1\" não encontrado (procurado em %2): instale o pacote de "
                         "esquemas da NF-e em ../shared/nfe-schemas ou indique-o em "
                         "QELVADI_NFE_SCHEMAS.")
              .arg(Arquivo, raizes.join(", "));
  return QString();
}

namespace {

void Junta(void *ctx, const char *fmt, ...) {
  char texto[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(texto, sizeof texto, fmt, args);
  va_end(args);
  static_cast<QStringList *>(ctx)->append(QString::fromUtf8(texto).trimmed());
}

}  // namespace

QStringList Valida(const fiscal::xml::DocumentPtr &Doc, const QString &CaminhoXsd) {
  QStringList erros;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(CaminhoXsd));
  xmlSchemaSetParserErrors(parser, Junta, Junta, &erros);
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  if (!schema)
    return erros << QStringLiteral("esquema ilegível: %1").arg(CaminhoXsd);
  xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidErrors(valid, Junta, Junta, &erros);
  if (xmlSchemaValidateDoc(valid, Doc->Raw()) != 0 && erros.isEmpty())
    erros << QStringLiteral("documento não valida");
  xmlSchemaFreeValidCtxt(valid);
  xmlSchemaFree(schema);
  return erros;
}

}  // namespace esquemas
