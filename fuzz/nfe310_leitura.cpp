// fuzz-deps: qelvadi_fiscal
// Fuzz target: any text read by the NF-e 3.10 reader into a model; what must hold is told in
// LeituraNota.h.
#include "fuzz/LeituraNota.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  return fuzzleitura::Le(fuzzleitura::TLeitor::V310, dados, tamanho);
}
