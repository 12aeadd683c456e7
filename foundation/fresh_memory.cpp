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
constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;

uintptr_t roundDown(uintptr_t a, uintptr_t unit) { return a & ~(unit - 1); }
uintptr_t roundUp(uintptr_t a, uintptr_t unit) { return roundDown(a + unit - 1, unit); }

}  // namespace

void prefaultForWriting(void* data, size_t bytes) {
  if (data == nullptr || bytes < kPrefaultBytes) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t last = first + bytes;
  // Huge pages only for whole 2 MiB ranges inside the block: advice splits the
  // mapping it covers, and advice on small heap blocks would cut the heap into
  // thousands of mappings.
  const uintptr_t hugeStart = roundUp(first, kHugePageBytes);
  const uintptr_t hugeEnd = roundDown(last, kHugePageBytes);
  if (hugeEnd > hugeStart) madvise(reinterpret_cast<void*>(hugeStart), hugeEnd - hugeStart, MADV_HUGEPAGE);
  // Population works on whole pages: those inside the block, none shared with
  // a neighbouring allocation.
  const uintptr_t start = roundUp(first, kPageBytes);
  const uintptr_t end = roundDown(last, kPageBytes);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace kro
