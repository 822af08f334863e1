/*
 * Chooses the message for a failed write: known errno values first, then Qt's text, then the
 * system's.
 */
#include "platform/os/WriteFailure.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace os {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

QString WriteFailure(int err, const QString &qtError) {
  switch (err) {
    case ENOSPC: return QStringLiteral("disco cheio (não há espaço livre no dispositivo)");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("disco cheio (a cota de disco do usuário se esgotou)");
#endif
    case EFBIG: return QStringLiteral("o arquivo passou do tamanho máximo permitido pelo sistema");
    default: break;
  }
  // Qt's "Unknown error" counts as no text, so errno can still name the cause; with errno 0 too, a
  // fixed sentence is returned.
  if (!qtError.isEmpty() && qtError != QLatin1String("Unknown error")) return qtError;
  return err ? QString::fromLocal8Bit(std::strerror(err)) : QStringLiteral("erro de gravação sem causa informada");
}

}  // namespace os
