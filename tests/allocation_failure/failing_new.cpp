// The replaced global operator new and delete of the allocation failure tests.
#include "tests/allocation_failure/failing_new.h"

#include <cstdlib>
#include <new>

namespace kro {

namespace {

// Replaces the program's global operator new and delete so that a test can make a chosen
// allocation fail. The nothrow forms of new call allocate directly and the others reach it through
// allocateOrThrow, which turns null into an exception; allocate asks failsNow before it requests
// any memory. The arming functions write a thread-local state that failsNow tests and counts in,
// so arming, the code under test and disarming belong on one thread.
enum class Armed : uint8_t { kNo, kCount, kNumber, kSize };

// Plain data, so that the thread's copy needs no construction before the
// first allocation of a thread.
struct ArmedState {
  Armed armed;
  bool throwingOnly;
  bool failed;
  uint64_t counted;
  uint64_t failAt;
  size_t minBytes;
};

thread_local ArmedState state{Armed::kNo, false, false, 0, 0, 0};

// Overwrites the whole state, so each arming restarts the count at 0 and clears the failure flag
// of the one before.
void arm(Armed armed, CountedForms forms, uint64_t failAt, size_t minBytes) {
  state = ArmedState{armed, forms == CountedForms::kThrowing, false, 0, failAt, minBytes};
}

// Whether this allocation of size bytes, of a form that throws or not, is to fail.
bool failsNow(size_t size, bool throwing) {
  // Leaving before the count keeps skipped nothrow requests from using up numbers: with kThrowing
  // and failAt 2, the requests throwing, nothrow, throwing fail at the third.
  if (state.armed == Armed::kNo || (state.throwingOnly && !throwing)) return false;
  ++state.counted;
  // A number matches once, as the count only grows, so a retry goes through; a size limit keeps
  // failing every request that reaches it.
  const bool fails = (state.armed == Armed::kNumber && state.counted == state.failAt) ||
                     (state.armed == Armed::kSize && size >= state.minBytes);
  if (fails) state.failed = true;
  return fails;
}

void* allocate(size_t size, size_t alignment, bool throwing) {
  if (failsNow(size, throwing)) return nullptr;
  // malloc(0) may answer null, which allocateOrThrow would take for a failure.
  if (size == 0) size = 1;
  // malloc already meets alignments up to this one. Beyond it the size is rounded up: 100 bytes at
  // alignment 64 become 128.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a multiple of the alignment.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(size_t size, size_t alignment) {
  void* const p = allocate(size, alignment, true);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

constexpr size_t kPlain = alignof(std::max_align_t);

}  // namespace

void countAllocations(CountedForms forms) { arm(Armed::kCount, forms, 0, 0); }
void failAllocationNumber(uint64_t n, CountedForms forms) { arm(Armed::kNumber, forms, n, 0); }
void failAllocationsFrom(size_t bytes) { arm(Armed::kSize, CountedForms::kEvery, 0, bytes); }
uint64_t disarmAllocations() {
  const uint64_t counted = state.counted;
  // Only the mode is reset; the failure flag stays for allocationFailureGiven to read after
  // disarming.
  state.armed = Armed::kNo;
  return counted;
}
bool allocationFailureGiven() { return state.failed; }

}  // namespace kro

void* operator new(size_t size) { return kro::allocateOrThrow(size, kro::kPlain); }
void* operator new[](size_t size) { return kro::allocateOrThrow(size, kro::kPlain); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return kro::allocate(size, kro::kPlain, false); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return kro::allocate(size, kro::kPlain, false); }
void* operator new(size_t size, std::align_val_t a) { return kro::allocateOrThrow(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return kro::allocateOrThrow(size, static_cast<size_t>(a)); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kro::allocate(size, static_cast<size_t>(a), false);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kro::allocate(size, static_cast<size_t>(a), false);
}

// Memory from malloc and from aligned_alloc both goes back through free, so the forms below can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
