// Prefaulting fresh blocks. Loading a large scene or object file writes a few
// hundred megabytes of freshly allocated records once. On the virtual machines
// we run on, the first write to each fresh 4 KiB page costs about 10 us even
// when the kernel has already backed it (the hypervisor maps the page on that
// first touch), so a load that takes its records page by page spends most of
// its time there: 40 MB of mesh records cost about 100 ms. A 2 MiB huge page
// is mapped once for 512 small pages, so the records of a large load go to
// huge pages wherever they can.
//
// The mesh arrays are small (around 100 KB each) and come from the C
// library's heap, so huge pages must cover the heap around them, not the
// blocks alone. The heap policy that makes this work, set by the first large
// block:
// - the heap grows in large steps and serves blocks up to 32 MiB itself, so
//   the 2 MiB ranges a load fills lie inside the heap's mapping before their
//   first block arrives (a huge page needs its whole range mapped);
// - the heap keeps what a freed scene gave back, so the next load (the show
//   loads scene after scene) writes pages it already has;
// - the 2 MiB ranges of the heap from a fresh block on are advised for huge
//   pages; neighbouring advice merges, so the heap stays a few mappings.
#include "foundation/fresh_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

// Older C library headers lack the populate advice (Linux 5.14); older kernels
// refuse it, which leaves the pages to fault in as before.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kro {

namespace {

constexpr uintptr_t kPageBytes = 4096;
constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
// The heap grows by what a block needs plus this much, so a load's next blocks
// find their 2 MiB ranges mapped.
constexpr int kHeapStepBytes = 64 << 20;
// Blocks up to this size come from the heap (huge pages) rather than mappings
// of their own, which would be fresh small pages on every allocation.
constexpr int kHeapBlockLimit = 32 << 20;
// Free memory at the heap's top up to this size stays with the process: about
// what the largest scenes hold.
constexpr int kHeapKeepBytes = 512 << 20;

uintptr_t roundDown(uintptr_t a, uintptr_t unit) { return a & ~(unit - 1); }
uintptr_t roundUp(uintptr_t a, uintptr_t unit) { return roundDown(a + unit - 1, unit); }

// Where the heap begins; 0 when it is unknown.
uintptr_t heapStart = 0;

// The start of the heap's mapping from the process's map list, 0 without it.
uintptr_t findHeapStart() {
  FILE* const maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return 0;
  char line[512];
  uintptr_t start = 0;
  while (start == 0 && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long long low = 0;
    if (std::strstr(line, "[heap]") != nullptr && std::sscanf(line, "%llx-", &low) == 1) {
      start = static_cast<uintptr_t>(low);
    }
  }
  std::fclose(maps);
  return start;
}

// The heap policy is the whole process's: set once, by the first large block.
void setHeapPolicy() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, kHeapStepBytes);
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, kHeapKeepBytes);
#endif
    heapStart = findHeapStart();
  });
}

// Advises huge pages for the whole 2 MiB ranges of the heap from the one that
// holds first to the heap's end. The ranges ahead are advised too: the C
// library writes the heap's next free header just past each block it hands
// out, and a range that has taken one small page keeps small pages.
void adviseHeapHugePages(uintptr_t first) {
  const void* const breakNow = sbrk(0);
  if (heapStart == 0 || breakNow == reinterpret_cast<void*>(-1)) return;
  const uintptr_t heapEnd = reinterpret_cast<uintptr_t>(breakNow);
  // Blocks the C library placed outside the heap (a mapping of their own).
  if (first < heapStart || first >= heapEnd) return;
  const uintptr_t firstRange = roundDown(first, kHugePageBytes);
  const uintptr_t heapRange = roundUp(heapStart, kHugePageBytes);
  const uintptr_t start = firstRange > heapRange ? firstRange : heapRange;
  const uintptr_t end = roundDown(heapEnd, kHugePageBytes);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

void prefaultForWriting(void* data, size_t bytes) {
  if (data == nullptr || bytes < kPrefaultBytes) return;
  setHeapPolicy();
  const uintptr_t first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t last = first + bytes;
  adviseHeapHugePages(first);
  // A block with a mapping of its own: huge pages only for whole 2 MiB ranges
  // inside it, since the advice splits the mapping it covers.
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
