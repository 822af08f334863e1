#include "modules/tax/twotax/LogBitributacao.h"

#include <QDir>

#include "common/zynutils/LogArquivo.h"
#include "common/zynutils/Segredos.h"
#include "core/configuracao/Instalacao.h"

namespace Bitributacao {

QString PastaLogs() {
  return Configuracao::ValorInstalacao(QStringLiteral("PASTA_LOGS_BITRIBUTACAO"),
                                       QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("logs")));
}

QString ArquivoLogProcesso() { return QDir(PastaLogs()).filePath(QStringLiteral("LogProcessoBitributacao.txt")); }

QString PastaErros() { return QDir(PastaLogs()).filePath(QStringLiteral("BitributacaoErrors")); }

void GravaLog(const QString &Rotulo, const QString &Texto) {
  QDir().mkpath(PastaLogs());  // a log in a folder that is not there would be lost
  // The web API's answers are logged here: a credential in one goes in cut.
  ZynUtils::GravaLogArquivo(ArquivoLogProcesso(), Rotulo, ZynUtils::CortaSegredos(Texto));
}

}  // namespace Bitributacao
