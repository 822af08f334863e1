#include "platform/os/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace os {

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Setting either one stops the allocator from tuning both by itself, so both are set.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Small blocks freed beyond the per-thread cache are merged at once rather than parked in fast
  // lists: freeing a tree of hundreds of thousands of nodes parked them all, and the next large
  // request merged them in one long pass (a 5,000-item invoice read at twice the time per item of
  // one of 500; a plain libxml2 parse of it, 65 ms against 35 ms).
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace os
