#pragma once
// Invoice header totals: the goods, ICMS, retained-ICMS and IPI totals of an invoice recomputed
// from its item lines and written into its header.

struct TContextoUnidade;
namespace data {
class ClientDataSet;
}

namespace TotalizaNF {

// The invoice is named by the first record of cdsPCapa (company, dealership, number, series,
// transaction kind, and its counter when it carries one, else counter 0); the caller's cursor
// stays where it was. The header's CALCULAR_IPI becomes "S" when the IPI total passes 0.001. An
// empty cdsPCapa raises runtime::Exception; statement failures reach the caller.
void Totaliza(const TContextoUnidade &Ctx, data::ClientDataSet &cdsPCapa);

}  // namespace TotalizaNF
