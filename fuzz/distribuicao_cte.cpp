// fuzz-deps: qelvadi_fiscal
// Fuzz target: an answer of the CT-e distribution as the download takes it apart (each docZip
// unpacked and a complete CT-e read through the CT-e 3.00 binding: its taker, key, values and
// dates). Any input must end in an NSU or a runtime::Exception: no crash, no hang, no leak, no
// other exception; an answer the target packed around one document ends with that docZip's NSU.
// The forms of the input (the answer, one packed document, the connector's result document
// around the answer) are told in RespostaDistribuicao.h.
#include "fuzz/RespostaDistribuicao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  // The seeds' taker, and its company group, so that a CT-e whose taker moves within the group
  // is still read to the end.
  const DistribuicaoDFe::TFiltroDFe filtro{QStringLiteral("44555666000163"), true, false,
                                           QStringLiteral("44555666000163")};
  return fuzzdistribuicao::Le(dados, tamanho, "http://www.portalfiscal.inf.br/cte",
                              {"procCTe_v3.00.xsd", "procEventoCTe_v3.00.xsd"}, filtro,
                              [](const QString &Resposta, const auto &Filtro, auto &Destino) {
                                return DistribuicaoDFe::ProcessaRetornoCTe(Resposta, Filtro, Destino);
                              });
}
