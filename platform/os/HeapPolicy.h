#pragma once
// How the process's heap hands freed memory back to the system.

#include <cstddef>

namespace os {

// Freed heap memory stays with the process (up to 64 MiB at the top of the heap) instead of going
// back to the system at nearly every large free, blocks up to 32 MiB come from the heap rather
// than from mappings of their own, and small freed blocks are merged at once (see the .cpp).
// Otherwise a large document read after another took every page of its tree fresh from the
// kernel, zeroed, one fault per 4 KiB (an exit to the host each on a virtual machine), and a
// document of 5,000 items cost many times ten of 500. Programs call it once at start;
// malloc_trim still gives everything back when asked.
void KeepFreedMemory();

// For a program that starts by filling a few MiB of heap in small pieces on several threads (the
// main form: Qt's widgets and fonts, the modules, the engine's start, the load's and the export's
// threads): keeps freed memory as KeepFreedMemory does, puts every thread on the one heap, and
// takes the next `Bytes` of it from the kernel at once, offered for huge pages, so that each
// 2 MiB of it the process writes is one fault instead of 512. The stretch below the first 2 MiB
// boundary is set aside unused (address space only, never written). Called first thing in main,
// before any thread exists (a thread already running keeps a heap of its own) and only once; false
// when nothing was offered (not glibc, or the heap did not grow where expected): the heap then
// works as KeepFreedMemory leaves it. Whether the kernel gives huge pages is its own affair
// (transparent huge pages "never": small pages, as before).
bool HeapOfHugePages(size_t Bytes);

// Gives the free memory of the heap back to the system, except the part HeapOfHugePages took
// ahead at its top (nothing kept when it was not called), which the next allocations would only
// take again in small pages.
void TrimHeap();

}  // namespace os
