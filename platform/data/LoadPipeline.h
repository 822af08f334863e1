#pragma once
// A load of many rows over two threads: the calling thread fetches (the statement stays on the
// thread that ran it), a second one stores the rows, from copies of the driver's row buffer handed
// over a chunk at a time, a few chunks in flight at most. For a large result the engine's fetch and
// the storing of the values then run side by side instead of one after the other.
// Failure order is the single thread's: every row fetched before a failure of the fetch is stored,
// a failure of the store stops the fetch, and the caller gets the first failure in row order.

#include <cstddef>
#include <functional>

namespace data::detail {

struct LoadPipelineOptions {
  size_t chunkBytes = size_t(128) * 1024;  // copies of rows in one hand-over (at least one row)
  size_t chunks = 4;                       // chunks in flight at most
  size_t inlineRows = 1024;  // rows a load stores itself before a second thread is worth its start
};
// Process-wide: read at the start of each load (tests make the chunks small).
LoadPipelineOptions &LoadPipelineSettings();

// Processors this process may run on.
unsigned UsableProcessors();

// Calls fetch() until it answers false or throws; after each true, the `rowBytes` bytes at `row`
// are the row. store(rows, count) gets the copies in fetch order, `rowBytes` apart, on a thread of
// its own. Returns false, having fetched nothing, where no second thread or no chunk memory is to be
// had (the caller then loads on its own). Otherwise returns when every row fetched is stored, or
// rethrows the first failure; no thread is left running either way.
bool LoadPipelined(const std::function<bool()> &fetch, const char *row, size_t rowBytes,
                   const std::function<void(const char *rows, size_t count)> &store);

}  // namespace data::detail
