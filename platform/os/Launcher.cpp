/*
 * Starts other programs through a replaceable launcher, and can hand a browser its address by way
 * of a temporary HTML page. Such a page is written, listed in Pages, and only then passed to the
 * launcher; from there a failed start, the timer, RemovePrivatePages or the end of the program
 * deletes it.
 */
#include "platform/os/Launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

namespace os {

namespace {
// Returns a reference to the pointer itself, so SetLauncher can assign through it.
Launcher *&Installed() {
  static Launcher *installed = nullptr;
  return installed;
}
}  // namespace

bool ProcessLauncher::Start(const QString &program, const QStringList &arguments) {
  return QProcess::startDetached(program, arguments);
}

bool RecordingLauncher::Start(const QString &program, const QStringList &arguments) {
  started_.append({program, arguments});
  return result;
}

Launcher &CurrentLauncher() {
  static ProcessLauncher processes;
  Launcher *l = Installed();
  return l ? *l : processes;
}

namespace {

// Pages still on disk; whatever is left goes when the program ends.
struct PrivatePages {
  QStringList paths;
  ~PrivatePages() {
    for (const QString &p : paths) QFile::remove(p);
  }
};
PrivatePages &Pages() {
  static PrivatePages pages;
  return pages;
}

void RemovePage(const QString &path) {
  QFile::remove(path);
  Pages().paths.removeAll(path);
}

QString HtmlEscaped(const QString &text) {
  QString r = text.toHtmlEscaped();
  // toHtmlEscaped leaves the single quote as it is, so it is replaced here.
  return r.replace(u'\'', QStringLiteral("&#39;"));
}

}  // namespace

bool StartWithPrivatePage(const QString &program, const QString &argumentPrefix, const QString &url,
                          int keepSeconds) {
  QTemporaryFile page(QDir::temp().filePath(QStringLiteral("qelvadi-XXXXXX.html")));
  // Otherwise the file would vanish when this function returns, perhaps before the browser has
  // read it.
  page.setAutoRemove(false);
  if (!page.open()) return false;
  const QString path = page.fileName();
  page.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // The address stands in an attribute as well as in text: "a=1&b=2" is written as "a=1&amp;b=2".
  const QString escaped = HtmlEscaped(url);
  const QByteArray html =
      QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                     "<meta http-equiv=\"refresh\" content=\"0;url=%1\"></head>"
                     "<body><a href=\"%1\">%1</a></body></html>\n")
          .arg(escaped)
          .toUtf8();
  // Writes are buffered, so a full disk may show only at the flush.
  const bool written = page.write(html) == html.size() && page.flush();
  page.close();
  if (!written) {
    QFile::remove(path);
    return false;
  }
  Pages().paths << path;
  if (!CurrentLauncher().Start(program, {argumentPrefix + QUrl::fromLocalFile(path).toString()})) {
    RemovePage(path);
    return false;
  }
  if (QCoreApplication::instance())
    QTimer::singleShot(keepSeconds * 1000, QCoreApplication::instance(), [path] { RemovePage(path); });
  return true;
}

void RemovePrivatePages() {
  // Works on a copy, because RemovePage takes entries out of the list.
  const QStringList paths = Pages().paths;
  for (const QString &p : paths) RemovePage(p);
}

// Handing back the previous launcher lets replacements nest, provided they are undone in reverse
// order.
Launcher *SetLauncher(Launcher *l) {
  Launcher *previous = Installed();
  Installed() = l;
  return previous;
}

}  // namespace os
