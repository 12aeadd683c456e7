// Buffer memory. A particle bake fills buffers of tens of megabytes once and
// then draws them; taken page by page, their first writes cost one fault for
// every 4 KiB (over 10,000 for a bake of 200,000 quads, most of its time).
// Large buffers are therefore mapped straight from the system, which hands
// them out zeroed, and asked for huge pages, so no filling pass is needed and
// the faults are a few dozen. Where huge pages are off the mapping behaves as
// any other.
#include "platform/d3d9/buffer_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace kro {

namespace {

// At and above this size a buffer is mapped on its own: one huge page.
constexpr size_t kMappedBytes = size_t{2} << 20;

}  // namespace

ZeroedBytes::~ZeroedBytes() { release(); }

void ZeroedBytes::assign(size_t count) {
  release();
  if (count >= kMappedBytes) {
    void* const p = mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    // Only advice: refused, the mapping keeps small pages.
    madvise(p, count, MADV_HUGEPAGE);
    memory = static_cast<uint8_t*>(p);
    mapped = true;
  } else {
    memory = static_cast<uint8_t*>(std::calloc(count, 1));
    if (memory == nullptr) return;
  }
  length = count;
}

void ZeroedBytes::release() {
  if (mapped) {
    munmap(memory, length);
  } else {
    std::free(memory);
  }
  memory = nullptr;
  length = 0;
  mapped = false;
}

}  // namespace kro
