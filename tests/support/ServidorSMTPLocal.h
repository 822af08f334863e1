#pragma once
// A real SMTP server on loopback (tests/support/smtp_local.py, Debian's python3-aiosmtpd) in one
// of its TLS modes ("plain", "starttls", "implicit"), with an optional login; what it receives is
// read back from its folder as JSON (envelope, TLS, user, headers, leaf parts in Base64). The
// server runs until the object goes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "common/json/Json.h"

class ServidorSMTPLocal {
 public:
  ServidorSMTPLocal(const QString &modo, const QString &certificado, const QString &chave,
                    const QString &usuario = {}, const QString &senha = {}) {
    QStringList args{qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/tests/support/smtp_local.py",
                     "--dir", pasta_.path(), "--mode", modo, "--cert", certificado, "--key", chave};
    if (!usuario.isEmpty()) args << "--user" << usuario << "--password" << senha;
    processo_.start("/usr/bin/python3", args);
    // Start-up is slow on a busy machine; give it time, but not forever.
    QFile arquivo(QDir(pasta_.path()).filePath("porta"));
    for (int i = 0; i < 600 && porta_ == 0 && processo_.state() != QProcess::NotRunning; ++i) {
      if (arquivo.open(QIODevice::ReadOnly)) porta_ = arquivo.readAll().toInt();
      else processo_.waitForFinished(100);
    }
    if (porta_ == 0)
      ADD_FAILURE() << "servidor SMTP não iniciou: " << processo_.readAllStandardError().toStdString();
  }
  ~ServidorSMTPLocal() {
    processo_.closeWriteChannel();
    if (!processo_.waitForFinished(10000)) processo_.kill();
    processo_.waitForFinished(2000);
  }
  int porta() const { return porta_; }
  std::vector<ZynUtils::Json> mensagens() const {
    std::vector<ZynUtils::Json> r;
    for (int n = 1;; ++n) {
      QFile f(QDir(pasta_.path()).filePath(QString::number(n) + ".json"));
      if (!f.open(QIODevice::ReadOnly)) return r;
      r.push_back(ZynUtils::Json::parse(f.readAll().toStdString()));
    }
  }

 private:
  QTemporaryDir pasta_;
  QProcess processo_;
  int porta_ = 0;
};
