// The stack's bounds come from the thread library once per thread; a check is
// then one comparison against the caller's frame.
#include "script/host_stack.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace kro {

namespace {

// The lowest frame address a run may start at on this thread, or 0 when the
// thread's stack could not be read (nothing is refused then).
uintptr_t stackFloor() {
  uintptr_t floor = 0;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return floor;
  void* lowest = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
    floor = reinterpret_cast<uintptr_t>(lowest) + size / 4;
  }
  pthread_attr_destroy(&attributes);
  return floor;
}

}  // namespace

bool hostStackLow() {
  thread_local const uintptr_t floor = stackFloor();
  // The stack grows down: the caller's frame sits above the floor while
  // there is room.
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}

}  // namespace kro
