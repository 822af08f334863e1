#include "common/zynutils/LogArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/encoding/AnsiText.h"

namespace ZynUtils {

namespace {

// The logs keep the layout of the original files: the ANSI code page and CR LF line ends.
const QByteArray kFimLinha("\r\n");

// Appends one line; a file whose last line lacks its end gets one first, as a rewrite through a
// line list would have given it.
bool AcrescentaLinha(QFile &arquivo, const QString &linha, qint64 *tamanhoAntes) {
  // Logs may hold personal data: a new one is readable by its owner only.
  if (!arquivo.open(QIODevice::ReadWrite | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return false;
  const qint64 tamanho = arquivo.size();
  if (tamanhoAntes) *tamanhoAntes = tamanho;
  QByteArray bytes;
  if (tamanho > 0 && arquivo.seek(tamanho - 1)) {
    const QByteArray ultimo = arquivo.read(1);
    if (ultimo != "\n" && ultimo != "\r") bytes = kFimLinha;
  }
  bytes += encoding::ToWindows1252(linha) + kFimLinha;
  const bool ok = arquivo.write(bytes) == bytes.size() && arquivo.flush();
  arquivo.close();
  return ok;
}

std::mutex &TravaLogArquivo() {
  static std::mutex trava;
  return trava;
}

}  // namespace

bool AcrescentaLinhaLog(const QString &Arquivo, const QString &Linha) {
  QFile arquivo(Arquivo);
  return AcrescentaLinha(arquivo, Linha, nullptr);
}

QString GravaLog(const QString &Arquivo, const QString &Mensagem) {
  const TDateTime agora = runtime::Now();
  const QString linha = QLatin1Char('[') + runtime::DateToStr(agora) + QStringLiteral("] [") +
                        runtime::TimeToStr(agora) + QStringLiteral("] : ") + Mensagem;
  QFile arquivo(Arquivo);
  if (!AcrescentaLinha(arquivo, linha, nullptr))
    throw runtime::Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                                 .arg(Arquivo, arquivo.errorString()));
  return QStringLiteral("NULL");
}

void GravaLogArquivo(const QString &Arquivo, const QString &Texto1, const QString &Texto2) {
  try {
    const std::lock_guard<std::mutex> trava(TravaLogArquivo());
    const QString linha =
        runtime::FormatDateTime(QStringLiteral("yyyy/mm/dd - HH:nn:ss:zzz"), runtime::Now()) +
        QStringLiteral(" : ") + Texto1 + Texto2;
    QFile arquivo(Arquivo);
    qint64 tamanho = 0;
    if (!AcrescentaLinha(arquivo, linha, &tamanho)) return;
    if ((tamanho / 128) * 128 <= kLogLimiteBytes) return;

    // The full file moves aside whole; a name already taken (two rotations within one
    // millisecond) is never overwritten, the time stamp moves on instead.
    const QDir pasta = QFileInfo(Arquivo).absoluteDir();
    TDateTime momento = runtime::Now();
    for (int tentativa = 0; tentativa < 1000; ++tentativa) {
      const QString destino = pasta.filePath(
          QStringLiteral("Log") +
          runtime::FormatDateTime(QStringLiteral("yyyymmddHHnnsszzz"), momento) +
          QStringLiteral(".txt"));
      if (!QFileInfo::exists(destino)) {
        QFile::rename(Arquivo, destino);
        return;
      }
      momento = runtime::IncMilliSecond(momento);
    }
  } catch (...) {
    // Logging never fails the operation that logs; the line is then lost.
  }
}

void ExcluiArquivosExcedentes(const QString &Mascara, int Maximo) {
  const QFileInfo mascara(Mascara);
  QString padrao = mascara.fileName();
  if (padrao == QLatin1String("*.*")) padrao = QStringLiteral("*");  // "all files", dotted or not
  const QDir pasta(mascara.path(), padrao, QDir::NoSort,
                   QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  QFileInfoList entradas = pasta.entryInfoList();
  if (entradas.size() <= Maximo) return;
  std::stable_sort(entradas.begin(), entradas.end(), [](const QFileInfo &a, const QFileInfo &b) {
    const QDateTime ma = a.lastModified(), mb = b.lastModified();
    return ma != mb ? ma < mb : a.fileName() < b.fileName();
  });
  const qsizetype excedentes = entradas.size() - std::max(Maximo, 0);
  for (qsizetype i = 0; i < excedentes; ++i) QFile::remove(entradas[i].filePath());
}

}  // namespace ZynUtils
