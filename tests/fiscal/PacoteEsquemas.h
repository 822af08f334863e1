#pragma once
// What a test does when the schema package it needs is not there: on a user's fresh clone
// (without ../shared) it is skipped with one line naming the folders looked in, which
// scripts/test.sh sums up at the end; under CI the package must be there, and its absence fails.

#include <gtest/gtest.h>

#include "tests/fiscal/EsquemasNFe.h"

namespace esquemas {

// The folder of Arquivo in package P, or "" once the running test is marked skipped (outside
// CI) or failed (under CI).
inline QString PastaOuPula(Pacote P, const QString &Arquivo) {
  QString erro;
  const QString pasta = PastaDoEsquema(P, Arquivo, &erro);
  if (!pasta.isEmpty()) return pasta;
  if (FaltaReprova()) {
    ADD_FAILURE() << erro.toStdString();
  } else {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    RegistraPulado(QStringLiteral("%1.%2: %3")
                       .arg(QString::fromUtf8(t ? t->test_suite_name() : "?"),
                            QString::fromUtf8(t ? t->name() : "?"), erro));
    [&erro] { GTEST_SKIP() << erro.toStdString(); }();
  }
  return QString();
}
inline QString PastaOuPula(const QString &Arquivo) { return PastaOuPula(PacoteDe(Arquivo), Arquivo); }

}  // namespace esquemas

// In a test body: Var is the folder of the package's file, or the test ends here (skipped or
// failed as above).
#define QELVADI_PASTA_ESQUEMAS(Var, ...)                          \
  const QString Var = esquemas::PastaOuPula(__VA_ARGS__);         \
  if (Var.isEmpty()) return
