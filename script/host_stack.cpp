// The stack's bounds come from the thread library once per thread; a check is
// then one comparison against the caller's frame.
#include "script/host_stack.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace kro {

namespace {

// The lowest frame address a run may start at on this thread; 1 when the
// thread's stack could not be read, so that nothing is refused.
uintptr_t stackFloor() {
  uintptr_t floor = 1;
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

// Read once per thread; 0 until then. Initialised with a constant so that a
// check reads it directly, without the guard a computed initialiser adds.
thread_local uintptr_t threadStackFloor = 0;

}  // namespace

bool hostStackLow() {
  if (threadStackFloor == 0) threadStackFloor = stackFloor();
  // The stack grows down: the caller's frame sits above the floor while
  // there is room.
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < threadStackFloor;
}

}  // namespace kro
