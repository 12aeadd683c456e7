// The test controls over the layer's parts.
#include "platform/testing.h"

#include "platform/backend/clock.h"
#include "platform/backend/environment.h"
#include "platform/backend/input_events.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "platform/win32/window_table.h"

namespace kro {

namespace {

// Turns test calls into timed input events and clock changes. Keys, mouse and close requests all
// go through this one helper into the backend's input queue, so they reach the program by the same
// queue as other input and take effect only once the clock gets to their time. A test therefore
// resets the platform first, queues its events, then steps the clock.
void queueAt(int64_t atMs, InputKind kind, int a, int b) {
  InputEvent event;
  event.atMs = atMs;
  event.kind = kind;
  event.a = a;
  event.b = b;
  queueInputEvent(event);
}

}  // namespace

void testResetPlatform() {
  resetWindowTable();
  resetMessageQueue();
  clearInputEvents();
  resetCursor();
  resetDialogs();
  clockSetVirtual(0);
}

void testKeyDown(int virtualKey, int64_t atMs) { queueAt(atMs, InputKind::KeyDown, virtualKey, 0); }
void testKeyUp(int virtualKey, int64_t atMs) { queueAt(atMs, InputKind::KeyUp, virtualKey, 0); }
void testPressKey(int virtualKey, int64_t atMs) {
  testKeyDown(virtualKey, atMs);
  testKeyUp(virtualKey, atMs);
}
void testMoveMouse(int x, int y, int64_t atMs) { queueAt(atMs, InputKind::Move, x, y); }
void testLeftButton(bool down, int64_t atMs) {
  queueAt(atMs, down ? InputKind::LeftDown : InputKind::LeftUp, 0, 0);
}
void testRightButton(bool down, int64_t atMs) {
  queueAt(atMs, down ? InputKind::RightDown : InputKind::RightUp, 0, 0);
}
void testWheel(int notches, int64_t atMs) { queueAt(atMs, InputKind::Wheel, notches, 0); }
void testCloseRequest(int64_t atMs) { queueAt(atMs, InputKind::Close, 0, 0); }

void testSetPerformanceCounter(int64_t ticks) { clockSetVirtual(ticks); }
void testStepVirtualClock(int milliseconds) {
  // Starting the virtual clock at the present ticks keeps time from jumping when a test steps it
  // without having set it.
  if (!clockIsVirtual()) clockSetVirtual(clockTicks());
  // At 1 MHz a millisecond is 1000 ticks, so a step of 16 adds 16000.
  clockAdvance(int64_t{milliseconds} * (kClockFrequency / 1000));
}
void testReadEnvironment() { rereadPlatformSettings(); }

bool testWaitForThreadsAsleep() { return waitForThreadsAsleep(); }

HWND testInputWindow() { return inputWindow(); }
bool testCursorHidden() { return cursorHidden(); }

}  // namespace kro
