#pragma once
// ZynUtils.CopiaDataSet: a full copy of a query's rows in a new client dataset that the caller
// owns. The source is the rows of an open query (an SQL dataset's Dados(), or any client dataset).

#include <memory>

#include "platform/data/ClientDataSet.h"

namespace ZynUtils {

// One field per source field (same name, type and size), every record from the first copied by
// position, the copy positioned on its first record. False on any failure; Destino may then hold
// a partly filled dataset.
bool CopiaDataSet(std::unique_ptr<data::ClientDataSet> &Destino, data::ClientDataSet &Origem);

}  // namespace ZynUtils
