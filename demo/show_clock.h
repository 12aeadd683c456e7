// The show's clocks: the seconds counter that ends every timed scene (kept by
// its own thread so the picture stays in step with the music whatever the
// frame rate) and the hour the show started at, which the page scene reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32/win32_types.h"

namespace kro {

// Whole seconds since the music started. Only the seconds thread writes it
// (after runDemo's reset); the scenes read it once a frame and accept being up
// to a second late, so relaxed order is enough.
extern std::atomic<uint32_t> secondsElapsed;
// Non-zero ends the seconds thread. The show never sets it; tests do.
extern std::atomic<uint32_t> secondsThreadStop;
// Kept as the show keeps them; nothing reads them back.
extern HANDLE secondsThreadHandle;
extern DWORD secondsThreadId;

// The hour of the local time (0..23) when the show started.
extern int32_t startHour;

// Thread body: while the stop word is 0, sleep a second and count it; exit
// code 0. The parameter is not looked at.
DWORD secondsThreadProc(LPVOID parameter);
// Resets the counter and starts the seconds thread at the highest normal
// priority.
void startSecondsThread();
// Stores the local hour in startHour.
void initDateTime();

}  // namespace kro
