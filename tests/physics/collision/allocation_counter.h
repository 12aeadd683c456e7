// Replaces the global operator new and delete with versions that count every
// allocation of the process, so a test or benchmark can check that a call
// allocates nothing. Include it in exactly one source file of a program.
#pragma once

#include <cstdlib>
#include <new>

namespace allocation_counter {

// Allocations made so far by the whole process, and their bytes.
inline long allocationCount = 0;
inline long long allocatedBytes = 0;

}  // namespace allocation_counter

// None of these is inlined: at an inlined site GCC pairs the malloc inside new
// with the operator delete outside (or the reverse) and reports a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocation_counter::allocationCount;
  allocation_counter::allocatedBytes += static_cast<long long>(size);
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
