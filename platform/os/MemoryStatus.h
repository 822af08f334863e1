#pragma once
// The operating system's memory figures as one snapshot: the machine's load and physical memory,
// the paging file (swap here) and the process's virtual address space. Read from /proc.
#include <cstdint>

namespace os {

struct MemoryStatus {
  int loadPercent = 0;            // physical memory in use, 0 to 100
  std::uint64_t totalPhys = 0;    // bytes
  std::uint64_t availPhys = 0;
  std::uint64_t totalPageFile = 0;
  std::uint64_t availPageFile = 0;
  std::uint64_t totalVirtual = 0;  // the process's user address space
  std::uint64_t availVirtual = 0;  // ... less what the process has mapped
};

// Figures that cannot be read stay 0.
MemoryStatus ReadMemoryStatus();

}  // namespace os
