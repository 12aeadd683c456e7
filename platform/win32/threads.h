// Threads, Sleep and the performance counter. Threads start at once; a
// thread's Sleep follows the platform clock (see platform/backend/clock.h):
// under the virtual clock the main thread's Sleep moves the clock forward and
// another thread's Sleep waits until the clock has moved that far.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Starts the routine on a new thread at once (creation flags are not looked
// at). The handle stays valid for the whole run. Null when no thread can start.
HANDLE CreateThread(LPVOID security, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId);
// Accepted and ignored: every priority runs as the host schedules it.
BOOL SetThreadPriority(HANDLE thread, int priority);
// Ends the calling thread.
[[noreturn]] void ExitThread(DWORD exitCode);
void Sleep(DWORD milliseconds);
// The engine calls this only after the thread counted itself out of its work
// loop, so it waits for the thread's end (a few seconds at most) instead of
// killing it. FALSE when the thread did not end or is the caller.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);

// Virtual clock: waits (real time, a few seconds at most) until every running
// thread sleeps towards a time the clock has not reached, so that stepping the
// clock in a test is repeatable. False when some thread stayed busy.
bool waitForThreadsAsleep();

// Virtual clock, after the main thread moved it: lets the audio mixer read up
// to the new time and every thread run until it sleeps again, so that a run
// steps exactly as fast as its threads keep up. Nothing on the real clock.
void settleVirtualClock();

// Virtual clock, on the main thread: lets every thread run until it sleeps,
// then moves the clock forward by the ticks, stopping at each other thread's
// wake time (no closer than 10 ms apart) and settling there, so that those
// threads see the time pass as in fine steps. Nothing on the real clock.
void advanceVirtualClock(int64_t ticks);

// Process exit: threads still running are stopped at their next Sleep (they
// never come back from it), so that none runs while static objects are
// destroyed. False when some thread did not stop within two seconds.
bool stopThreadsForExit();

}  // namespace kro
