#pragma once
// What a recorded browser start opened through os::StartWithPrivatePage: the one argument is the
// prefix and the file URL of an owner-only page, and the page sends the browser on to the address
// that holds the token or the personal data. Tests read that address back here.
#include <QFile>
#include <QString>
#include <QUrl>

namespace testsupport {

struct TPaginaPrivada {
  QString Arquivo;   // the page's path; empty when the argument names no page
  bool SoDono = false;  // readable and writable by its owner only
  QString Destino;   // the address the page sends the browser on to (HTML escapes undone)
};

inline TPaginaPrivada PaginaPrivada(const QString &Argumento, const QString &Prefixo = {}) {
  TPaginaPrivada p;
  if (!Argumento.startsWith(Prefixo)) return p;
  const QUrl url(Argumento.mid(Prefixo.size()));
  if (!url.isLocalFile()) return p;
  QFile f(url.toLocalFile());
  if (!f.open(QIODevice::ReadOnly)) return p;
  p.Arquivo = f.fileName();
  p.SoDono = (f.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                 QFileDevice::WriteOther)) == QFileDevice::Permissions();
  const QString html = QString::fromUtf8(f.readAll());
  const QString marca = QStringLiteral("content=\"0;url=");
  const qsizetype i = html.indexOf(marca);
  if (i < 0) return p;
  const qsizetype fim = html.indexOf(u'"', i + marca.size());
  p.Destino = html.mid(i + marca.size(), fim - i - marca.size());
  p.Destino.replace(QStringLiteral("&#39;"), QStringLiteral("'"))
      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return p;
}

}  // namespace testsupport
