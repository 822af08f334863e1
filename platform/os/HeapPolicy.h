#pragma once
// How the process's heap hands freed memory back to the system.

namespace os {

// Freed heap memory stays with the process (up to 64 MiB at the top of the heap) instead of going
// back to the system at nearly every large free, blocks up to 32 MiB come from the heap rather
// than from mappings of their own, and small freed blocks are merged at once (see the .cpp).
// Otherwise a large document read after another took every page of its tree fresh from the
// kernel, zeroed, one fault per 4 KiB (an exit to the host each on a virtual machine), and a
// document of 5,000 items cost many times ten of 500. Programs call it once at start;
// malloc_trim still gives everything back when asked.
void KeepFreedMemory();

}  // namespace os
