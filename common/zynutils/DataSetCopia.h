#pragma once
// ZynUtils.CopiaDataSet: a full copy of a query's rows in a new client dataset that the caller
// owns, and the same copy into a dataset the caller already has. The source is the rows of an
// open query (an SQL dataset's Dados(), or any client dataset).

#include <memory>

#include "platform/data/ClientDataSet.h"

namespace ZynUtils {

// One field per source field (same name, type and size), every record from the first copied by
// position, the copy positioned on its first record. False on any failure; Destino may then hold
// a partly filled dataset.
bool CopiaDataSet(std::unique_ptr<data::ClientDataSet> &Destino, data::ClientDataSet &Origem);

// The same into Destino, closed first: its fields and field definitions are rebuilt from
// Origem's, so it must have no persistent fields; the copy keeps no change log. Failures raise.
void CopiaRegistros(data::ClientDataSet &Destino, data::ClientDataSet &Origem);

}  // namespace ZynUtils
