// Threads over POSIX threads, Sleep on the platform clock, the performance counter.
#include "platform/win32/threads.h"

#include "platform/backend/clock.h"
#include "platform/dsound/mixer.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kro {

namespace {

struct ThreadRecord {
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  DWORD id = 0;
  DWORD exitCode = 0;
  bool finished = false;  // guarded by the table's mutex
  std::atomic<int64_t> sleepingUntil{-1};  // clock target of the Sleep it is in, or -1
};

struct ThreadTable {
  std::mutex mutex;
  std::condition_variable changed;
  std::condition_variable settled;  // a thread went to sleep or ended (waitForThreadsAsleep)
  std::vector<std::unique_ptr<ThreadRecord>> records;  // kept for the whole run: handles stay valid
  int running = 0;
  int parked = 0;
  DWORD nextId = 1000;
  std::atomic<bool> exiting{false};
};

// Never destroyed: threads parked at exit still hold its mutex's address.
ThreadTable& table() {
  static ThreadTable* const threads = new ThreadTable;
  return *threads;
}

// The calling thread's record; null on the main thread (any thread not made here).
thread_local ThreadRecord* currentThread = nullptr;

// Counts the thread out however it ends: return, ExitThread's unwinding.
struct RunningGuard {
  ThreadRecord* record;
  ~RunningGuard() {
    ThreadTable& threads = table();
    std::lock_guard<std::mutex> lock(threads.mutex);
    record->finished = true;
    --threads.running;
    threads.changed.notify_all();
    threads.settled.notify_all();
  }
};

void* threadMain(void* argument) {
  ThreadRecord* record = static_cast<ThreadRecord*>(argument);
  currentThread = record;
  const RunningGuard guard{record};
  record->exitCode = record->start(record->parameter);
  return nullptr;
}

// The earliest clock target beyond `now` that a running thread sleeps towards, or -1.
int64_t nextThreadWake(int64_t now) {
  ThreadTable& threads = table();
  std::lock_guard<std::mutex> lock(threads.mutex);
  int64_t next = -1;
  for (const auto& record : threads.records) {
    const int64_t until = record->sleepingUntil.load();
    if (!record->finished && until > now && (next < 0 || until < next)) next = until;
  }
  return next;
}

[[noreturn]] void parkForever() {
  ThreadTable& threads = table();
  std::unique_lock<std::mutex> lock(threads.mutex);
  ++threads.parked;
  threads.changed.notify_all();
  while (true) threads.changed.wait(lock);
}

}  // namespace

HANDLE CreateThread(LPVOID, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    DWORD* threadId) {
  if (start == nullptr) return nullptr;
  ThreadTable& threads = table();
  ThreadRecord* record = nullptr;
  {
    std::lock_guard<std::mutex> lock(threads.mutex);
    threads.records.push_back(std::make_unique<ThreadRecord>());
    record = threads.records.back().get();
    record->start = start;
    record->parameter = parameter;
    record->id = threads.nextId++;
    ++threads.running;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize >= static_cast<size_t>(PTHREAD_STACK_MIN)) pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, threadMain, record);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    std::lock_guard<std::mutex> lock(threads.mutex);
    record->finished = true;
    --threads.running;
    return nullptr;
  }
  if (threadId != nullptr) *threadId = record->id;
  return record;
}

BOOL SetThreadPriority(HANDLE thread, int) { return thread != nullptr ? TRUE : FALSE; }

void ExitThread(DWORD exitCode) {
  if (currentThread != nullptr) currentThread->exitCode = exitCode;
  pthread_exit(nullptr);
}

void Sleep(DWORD milliseconds) {
  ThreadTable& threads = table();
  const bool mainThread = currentThread == nullptr;
  if (!mainThread && threads.exiting) parkForever();
  const int64_t ticks = int64_t{milliseconds} * (kClockFrequency / 1000);
  if (clockIsVirtual() && mainThread) {
    advanceVirtualClock(ticks);
  } else {
    const int64_t target = clockTicks() + ticks;
    if (!mainThread) {
      currentThread->sleepingUntil = target;
      // Taken so that waitForThreadsAsleep is not between its look and its wait.
      { std::lock_guard<std::mutex> lock(threads.mutex); }
      threads.settled.notify_all();
    }
    clockWaitUntil(target);
    if (!mainThread) currentThread->sleepingUntil = -1;
  }
  if (!mainThread && threads.exiting) parkForever();
}

bool waitForThreadsAsleep() {
  ThreadTable& threads = table();
  if (threads.exiting) return true;  // parked threads sleep no more
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::unique_lock<std::mutex> lock(threads.mutex);
  return threads.settled.wait_until(lock, giveUp, [&] {
    const int64_t now = clockTicks();
    for (const auto& record : threads.records)
      if (!record->finished && record->sleepingUntil.load() <= now) return false;
    return true;
  });
}

void settleVirtualClock() {
  if (!clockIsVirtual()) return;
  soundMixer().waitUntilCaughtUp();
  waitForThreadsAsleep();
}

void advanceVirtualClock(int64_t ticks) {
  if (!clockIsVirtual()) return;
  // One jump would wake every sleeping thread once, at its end, while the
  // mixer reads the whole span at once: a stream thread that hands over a
  // block after each of its sleeps would fall behind. So the clock stops at
  // each thread's wake time in turn (no closer than one mix chunk apart),
  // settling each time, as a clock in fine steps would.
  constexpr int64_t step = kClockFrequency / 100;  // 10 ms, one mix chunk
  // A thread the main thread started or woke since the last step (the music
  // feeder about to call Play) first does its part at the present time: were
  // the clock to move on under it, what it does would land at a time that
  // depends on how busy the machine is.
  waitForThreadsAsleep();
  const int64_t target = clockTicks() + std::max<int64_t>(ticks, 0);
  while (true) {
    const int64_t now = clockTicks();
    const int64_t wake = nextThreadWake(now);
    const int64_t next = wake < 0 ? target : std::min(target, std::max(wake, now + step));
    clockAdvance(next - now);
    settleVirtualClock();
    if (next >= target) return;
  }
}

BOOL TerminateThread(HANDLE thread, DWORD) {
  ThreadRecord* record = static_cast<ThreadRecord*>(thread);
  if (record == nullptr || record == currentThread) return FALSE;
  ThreadTable& threads = table();
  std::unique_lock<std::mutex> lock(threads.mutex);
  return threads.changed.wait_for(lock, std::chrono::seconds(5), [&] { return record->finished; }) ? TRUE : FALSE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = kClockFrequency;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (counter == nullptr) return FALSE;
  counter->QuadPart = clockTicks();
  return TRUE;
}

bool stopThreadsForExit() {
  ThreadTable& threads = table();
  threads.exiting = true;
  clockInterruptWaits();
  std::unique_lock<std::mutex> lock(threads.mutex);
  return threads.changed.wait_for(lock, std::chrono::seconds(2),
                                  [&] { return threads.running == threads.parked; });
}

}  // namespace kro
