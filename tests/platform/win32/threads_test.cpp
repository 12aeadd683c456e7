#include "platform/platform.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kro {
namespace {

std::atomic<int> counter{0};

DWORD countTo(LPVOID parameter) {
  const int limit = *static_cast<int*>(parameter);
  for (int i = 0; i < limit; ++i) {
    counter += 1;
    Sleep(10);
  }
  return 0;
}

std::mutex wakeGuard;
std::vector<int64_t> wakeTimes;  // the clock at each wake-up of recordWakes

DWORD recordWakes(LPVOID parameter) {
  const int limit = *static_cast<int*>(parameter);
  for (int i = 0; i < limit; ++i) {
    Sleep(10);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    {
      std::lock_guard<std::mutex> lock(wakeGuard);
      wakeTimes.push_back(now.QuadPart);
    }
    counter += 1;
  }
  return 0;
}

DWORD exitEarly(LPVOID) {
  counter = 1;
  ExitThread(5);
}

// Waits, in real time, until the counter shows the value.
bool waitForCounter(int value) {
  for (int i = 0; i < 2000 && counter.load() < value; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return counter.load() >= value;
}

TEST(Threads, AnotherThreadsSleepFollowsTheVirtualClock) {
  testSetPerformanceCounter(0);
  counter = 0;
  static int limit = 3;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, countTo, &limit, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
  ASSERT_TRUE(waitForCounter(1));
  // The thread sleeps 10 ms of virtual time: it waits until the main thread moves the clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(counter.load(), 1);
  Sleep(10);  // the main thread's Sleep moves the clock at once
  EXPECT_TRUE(waitForCounter(2));
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  EXPECT_EQ(now.QuadPart, 10000);
  Sleep(10);
  EXPECT_TRUE(waitForCounter(3));
  Sleep(10);  // lets the thread finish
}

// One long step of the clock wakes a thread at the end of each of its short
// sleeps, as many short steps would: a thread that does its work after each
// sleep keeps pace with the main thread whatever the step.
TEST(Threads, OneLongMainSleepWakesAnotherThreadAtEachOfItsSleepsEnds) {
  testSetPerformanceCounter(0);
  counter = 0;
  wakeTimes.clear();
  static int limit = 5;
  ASSERT_NE(CreateThread(nullptr, 0, recordWakes, &limit, 0, nullptr), nullptr);
  ASSERT_TRUE(testWaitForThreadsAsleep());
  Sleep(50);
  ASSERT_TRUE(waitForCounter(5));
  std::lock_guard<std::mutex> lock(wakeGuard);
  EXPECT_EQ(wakeTimes, (std::vector<int64_t>{10000, 20000, 30000, 40000, 50000}));
}

std::atomic<int64_t> firstLook{-1};  // the clock when lookLate first ran

DWORD lookLate(LPVOID) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // as on a busy machine
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  firstLook = now.QuadPart;
  Sleep(10);
  return 0;
}

// A thread the main thread has just started does its part at the time it was
// started, however late the host runs it: the main thread's next Sleep moves
// the clock only once that thread sleeps.
TEST(Threads, MainSleepLetsAThreadJustStartedRunBeforeTheClockMoves) {
  testSetPerformanceCounter(0);
  firstLook = -1;
  ASSERT_NE(CreateThread(nullptr, 0, lookLate, nullptr, 0, nullptr), nullptr);
  Sleep(10);
  EXPECT_EQ(firstLook.load(), 0);
  Sleep(10);  // lets the thread finish
}

TEST(Threads, ExitThreadEndsTheCaller) {
  counter = 0;
  ASSERT_NE(CreateThread(nullptr, 0, exitEarly, nullptr, 0, nullptr), nullptr);
  EXPECT_TRUE(waitForCounter(1));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Threads, ExitStopsSleepingThreadsForGood) {
  testSetPerformanceCounter(0);
  counter = 0;
  static int limit = 1000;
  ASSERT_NE(CreateThread(nullptr, 0, countTo, &limit, 0, nullptr), nullptr);
  ASSERT_TRUE(waitForCounter(1));
  EXPECT_TRUE(stopThreadsForExit());
  const int stoppedAt = counter.load();
  for (int i = 0; i < 20; ++i) Sleep(10);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(counter.load(), stoppedAt);
}

TEST(Threads, RealSleepWaits) {
  LARGE_INTEGER frequency{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000);
  const auto start = std::chrono::steady_clock::now();
  std::thread other([] { Sleep(0); });
  other.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace kro
