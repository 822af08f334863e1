// fuzz-deps: qelvadi_common
// Fuzz target: JSON text from outside read into mapped objects and into a client dataset. Any
// input must end in a result or a clean failure: no crash, no hang, no leak.
#include "common/callback/DlgFrontend.h"
#include "common/http/RequisicaoHTTP.h"
#include "common/json/DataSetJSON.h"
#include "platform/data/ClientDataSet.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));

  ZynUtils::TDlgFrontend frontend;
  frontend.FromJson(texto);
  frontend.ToJsonTexto();
  ZynUtils::TRetornoAutenticacaoQuorDMS token;
  token.FromJson(texto);

  // One dataset for every input: creating one is the costly part, and refilling it is what
  // the readers do to a dataset that already exists.
  static data::ClientDataSet *ds = [] {
    auto *d = new data::ClientDataSet;
    d->AddField(QStringLiteral("CODIGO"), data::FieldType::Integer);
    d->AddField(QStringLiteral("NOME"), data::FieldType::String, 20);
    d->AddField(QStringLiteral("QUANDO"), data::FieldType::DateTime);
    d->AddField(QStringLiteral("FOTO"), data::FieldType::Blob);
    d->CreateDataSet();
    return d;
  }();
  ZynUtils::LeDataSetDeJSON(*ds, texto, nullptr);

  try {
    data::ClientDataSet livre;
    ZynUtils::CarregaJSONDataSet(livre, texto);
  } catch (const std::exception &) {
  }
  try {
    std::unique_ptr<data::ClientDataSet> gravar;
    QString tabela, where, acao;
    ZynUtils::DesmontaJSONGravaBanco(texto, gravar, tabela, where, acao);
  } catch (const std::exception &) {
  }
  return 0;
}
