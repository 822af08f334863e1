// The layout 4.00 reader's items: one product per det.
#include "fiscal/serializer/LeitorNFe400.h"

namespace uNFeSerializer {

void TLeitorNFe400::LeDet() {}

}  // namespace uNFeSerializer
