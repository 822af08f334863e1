// fuzz-deps: qelvadi_fiscal
// Fuzz target: an answer of the NF-e distribution as the download takes it apart (each docZip
// unpacked, a complete NF-e read by its binding and by the invoice reader, a summary by its own).
// Any input must end in an NSU or a runtime::Exception: no crash, no hang, no leak, no other
// exception; an answer the target packed around one document ends with that docZip's NSU.
// The forms of the input (the answer, one packed document, the connector's result document
// around the answer) are told in RespostaDistribuicao.h.
#include "fuzz/RespostaDistribuicao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  // The recipient of the seeds, of another root than their issuer, so every check is passed.
  const DistribuicaoDFe::TFiltroDFe filtro{QStringLiteral("98765432000198"), false, false,
                                           QStringLiteral("98765432000198")};
  return fuzzdistribuicao::Le(dados, tamanho, "http://www.portalfiscal.inf.br/nfe",
                              {"procNFe_v4.00.xsd", "resNFe_v1.01.xsd", "resEvento_v1.01.xsd"}, filtro,
                              [](const QString &Resposta, const auto &Filtro, auto &Destino) {
                                return DistribuicaoDFe::ProcessaRetornoDFe(Resposta, Filtro, Destino);
                              });
}
