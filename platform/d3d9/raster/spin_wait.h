// Waiting for another thread without a system call while the wait is short.
#pragma once

#include <chrono>
#include <thread>

namespace kro {

// Calls done() until it holds or `window` has passed; true when it held. Every
// 64 rounds the thread offers its core to others: on a machine with more
// threads than cores a spinning thread would otherwise hold up the very
// thread it waits for.
template <typename Done>
bool spinUntil(std::chrono::microseconds window, Done done) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() - start > window) return done();
    std::this_thread::yield();
  }
}

}  // namespace kro
