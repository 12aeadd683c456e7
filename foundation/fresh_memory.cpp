// Prefaulting fresh blocks. Loading a large scene or object file writes a few
// hundred megabytes of freshly allocated records once; taken page by page, each
// first write to a 4 KiB page costs a fault, and on a virtual machine those
// faults were most of the load (a 240 MB morph-key set took over a second).
// One call that backs the block whole, with huge pages where they fit, costs a
// small part of that.
#include "foundation/fresh_memory.h"

#include <sys/mman.h>

#include <cstdint>

// Older C library headers lack the populate advice (Linux 5.14); older kernels
// refuse it, which leaves the pages to fault in as before.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kro {

namespace {

constexpr uintptr_t kPageBytes = 4096;

}  // namespace

void prefaultForWriting(void* data, size_t bytes) {
  if (data == nullptr || bytes < kPrefaultBytes) return;
  // Advice works on whole pages: the pages inside the block, none shared with
  // a neighbouring allocation.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kPageBytes - 1) & ~(kPageBytes - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPageBytes - 1);
  if (end <= start) return;
  void* const first = reinterpret_cast<void*>(start);
  const size_t length = end - start;
  madvise(first, length, MADV_HUGEPAGE);
  madvise(first, length, MADV_POPULATE_WRITE);
}

}  // namespace kro
