#pragma once
// The general functions module pair on a fresh database (company 1, dealership 2, user 7,
// processing date 15/06/2026), a callback that keeps the server's messages, and helpers that
// write and read through a second connection (committed data only).

#include <QStringList>
#include <initializer_list>
#include <memory>

#include "modules/functions/udmFuncoesGerais.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

class FuncoesBanco : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetDataProcessamento(runtime::EncodeDate(2026, 6, 15));
    f = std::make_unique<TdmFuncoesGerais>();
  }
  void TearDown() override {
    f.reset();
    ConexaoBanco::TearDown();
  }
  void ExecutaVarios(std::initializer_list<const char *> Comandos) {
    auto outra = db.OpenAnother();
    for (const char *c : Comandos) outra->ExecuteDirect(QString::fromUtf8(c));
  }
  // Rows of a one-column statement joined by " ".
  QString Lista(const QString &sql) { return PrimeiraColuna(sql).join(u' '); }

  testsupport::MensagensCallback cb;
  std::unique_ptr<TdmFuncoesGerais> f;
};
