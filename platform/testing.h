// Test controls of the platform layer: drive input, time and the dialog, and
// look at what the layer did. Tests only; the engine never calls these.
#pragma once

#include "platform/d3d9/d3d9_testing.h"
#include "platform/win32/dialog_input.h"
#include "platform/win32/dialog_paint.h"
#include "platform/win32/win32_types.h"

#include <cstdint>
#include <vector>

namespace kro {

class IDirectSoundBuffer;

// Input and time.
// Back to a fresh start: no windows, classes, messages, waiting input or dialog
// choice; the cursor shown at 0, 0; the virtual clock at 0.
void testResetPlatform();
// Input events, as from KRO_INPUT: each enters the queue at the first
// PeekMessageA at or after atMs on the platform clock (0: the next one).
void testKeyDown(int virtualKey, int64_t atMs = 0);
void testKeyUp(int virtualKey, int64_t atMs = 0);
void testPressKey(int virtualKey, int64_t atMs = 0);  // down then up
void testMoveMouse(int x, int y, int64_t atMs = 0);  // screen pixels
void testLeftButton(bool down, int64_t atMs = 0);
void testRightButton(bool down, int64_t atMs = 0);
void testWheel(int notches, int64_t atMs = 0);  // +1 forward, -1 back
void testCloseRequest(int64_t atMs = 0);        // the close box, or SDL's quit request
// Switches to the virtual clock, the counter standing at the given ticks (1 MHz).
void testSetPerformanceCounter(int64_t ticks);
// Moves the virtual clock forward.
void testStepVirtualClock(int milliseconds);
// Reads the environment controls again (KRO_CAPTURE, KRO_CAPTURE_FRAMES,
// KRO_CLOCK's step...); the video backend and the clock's kind stay as chosen.
void testReadEnvironment();
// Waits until every thread made with CreateThread sleeps on the virtual clock
// towards a time not yet reached (see waitForThreadsAsleep); false after a few seconds.
bool testWaitForThreadsAsleep();

// The dialog: the control the user will choose (a radio id, IDOK or IDCANCEL).
void testSetDialogChoice(int controlId);
// The dialog shown as to a person, in memory: the next dialog is painted and
// takes these events in order; when they run out it is closed (IDCANCEL).
void testShowDialog(std::vector<DialogEvent> events);
// The picture of the last dialog shown, as it was last painted.
const DialogPicture& testDialogPicture();
// The check state a control of the last dialog had when it ended.
WPARAM testDialogCheckState(int controlId);

// Inspection.
HWND testInputWindow();  // the live top-level window, or null
bool testCursorHidden();

// Sound.
// With true, enumeration finds no device and DirectSoundCreate8 fails.
void testSetSoundDeviceMissing(bool missing);
// The buffer becomes lost (as when another program takes the device).
void testLoseSoundBuffer(IDirectSoundBuffer* buffer);
// The output the next first device opens, in KRO_AUDIO's forms ("null",
// "wav:PATH", "sdl"); null goes back to KRO_AUDIO.
void testSetAudioOutput(const char* choice);
// Waits (real time, a few seconds at most) until the mixer has read past the
// clock's present frame; false when it did not.
bool testWaitForSoundMixer();

}  // namespace kro
