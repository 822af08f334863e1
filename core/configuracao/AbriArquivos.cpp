// TAplicacao's start-up reading of the configuration files.
#include <QDir>
#include <QFile>

#include <exception>

#include "common/zynutils/Descriptografia.h"
#include "common/zynutils/LogArquivo.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/ArquivosConfiguracao.h"
#include "core/configuracao/Instalacao.h"
#include "core/formularios/LocalServidor.h"
#include "platform/dialogs/Dialogs.h"

namespace UAplicacao {
namespace {

QString ErroAbrir(const QString &Caminho) {
  return QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(Caminho);
}

}  // namespace

void TAplicacao::InformaFalhaCarga(const QString &Texto) {
  if (!FOcultoEIS) {
    dialogs::Current().Error(Texto);
    return;
  }
  // A start-up log that cannot be written must not stop the start-up it reports on.
  // In the program's log folder, never wherever the process happens to be started from.
  try {
    const QDir pasta(QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("logs")));
    QDir().mkpath(pasta.path());
    ZynUtils::GravaLog(pasta.filePath(QStringLiteral("logeis.txt")), Texto);
  } catch (const std::exception &e) {
    qWarning("%s", e.what());
  }
}

bool TAplicacao::AbriArqIni() {
  const QString caminho = Configuracao::DiretorioExecutavel() + QStringLiteral("/veltra.ini");
  QString linha;
  switch (Configuracao::LePrimeiraLinha(caminho, linha)) {
    case Configuracao::TLeitura::Lido:
      FLocalServidor = linha;
      return true;
    case Configuracao::TLeitura::Ilegivel:
      InformaFalhaCarga(ErroAbrir(caminho));
      return false;
    case Configuracao::TLeitura::Ausente:
      break;
  }

  TfrmLocalServidor form;
  if (form.exec() != QDialog::Accepted) {
    InformaFalhaCarga(ErroAbrir(caminho));
    return false;
  }
  FLocalServidor = form.LocalServidor();
  // The folder was given, so this run goes on; the message says why it will be asked again.
  if (!Configuracao::GravaLinhaUnica(caminho, FLocalServidor)) InformaFalhaCarga(ErroAbrir(caminho));
  return true;
}

bool TAplicacao::AbriArqDat() {
  const QString caminho = FLocalServidor + QStringLiteral("/conexao.dat");
  QByteArray conteudo;
  const bool lido = Configuracao::LeArquivo(caminho, conteudo) == Configuracao::TLeitura::Lido;
  if (lido) Configuracao::LeConexaoDat(*this, conteudo);
  if (!lido) InformaFalhaCarga(ErroAbrir(caminho));

  if (!FDirAtualizacao.isEmpty()) {
    const QChar ultimo = FDirAtualizacao.back();
    const QString pasta =
        FDirAtualizacao + (ultimo == u'\\' || ultimo == u'/' ? QString() : QStringLiteral("/"));
    QString linha;
    // A missing or unreadable file leaves the default in place.
    if (Configuracao::LePrimeiraLinha(pasta + QStringLiteral("senhabd.dat"), linha) ==
        Configuracao::TLeitura::Lido)
      FSenhadoBanco = ZynUtils::DescriptografaTexto(linha);
    if (Configuracao::LePrimeiraLinha(pasta + QStringLiteral("memoria.txt"), linha) ==
            Configuracao::TLeitura::Lido &&
        linha.contains(u"[MEMORIA]")) {
      const qsizetype igual = linha.indexOf(u'=');
      FPctMaxMemoriaUsada = Configuracao::PctMemoria(igual < 0 ? QString() : linha.mid(igual + 1, 100));
    }
  }
  return lido;
}

}  // namespace UAplicacao
