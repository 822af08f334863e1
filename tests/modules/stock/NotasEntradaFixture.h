#pragma once
// The five golden incoming invoices of fixtures/notas_entrada (figures worked by hand in
// calculo.md there) on a fresh database, with the general module pair and the processing date of
// January 2026 in São Paulo.

#include <QString>
#include <memory>

#include "common/zynutils/QDUtils01.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"
#include "tests/core/ConexaoFixture.h"

class NotasEntrada : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    apl.SetDataProcessamento(ZynUtils::AmPData(QStringLiteral("202601")));
    auto outra = db.OpenAnother();
    data::RunScriptFile(*outra, qEnvironmentVariable("QELVADI_SOURCE_DIR") +
                                    QStringLiteral("/tests/modules/stock/fixtures/notas_entrada/notas.sql"));
    geral = std::make_unique<TdmGeral>();
  }
  void TearDown() override {
    geral.reset();
    ConexaoBanco::TearDown();
  }
  // The header packet of an invoice: its key, and a goods total that only the key's row may replace.
  static void Pacote(data::ClientDataSet &c, int Numero, const QString &Tipo) {
    c.FieldDefs().Add(QStringLiteral("EMPRESA"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("REVENDA"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("NUMERO_NOTA_FISCAL"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 5);
    c.FieldDefs().Add(QStringLiteral("TIPO_TRANSACAO"), data::FieldType::String, 5);
    c.FieldDefs().Add(QStringLiteral("CONTADOR"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("TOT_MERCADORIA"), data::FieldType::Float);
    c.CreateDataSet();
    c.AppendRecord({1, 2, Numero, QStringLiteral("1"), Tipo, 0, 123456.78});
  }

  std::unique_ptr<TdmGeral> geral;
};
