// fuzz-deps: qelvadi_core
// Any bytes as conexao.dat: the reader must take them without crashing, reading out of bounds or
// leaving a numeric setting outside what its rules allow.
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/ArquivosConfiguracao.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool silencio = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                                          const QString &) {}),
                                true);
  (void)silencio;
  TAplicacao a;
  Configuracao::LeConexaoDat(a, QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
  if (a.Porta().isEmpty() || a.PctMaxMemoriaUsada() < 10 || a.BancoDados().size() > 20 ||
      a.DataBase().size() > 100 || a.URLAzure().size() > 150)
    std::abort();
  return 0;
}
