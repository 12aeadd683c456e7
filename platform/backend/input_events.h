// Input events waiting to enter the message queue: from the SDL window, from
// the KRO_INPUT script and from test controls. An event enters the queue at the
// first PeekMessageA at or after its time on the platform clock.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

enum class InputKind {
  KeyDown,     // a = virtual key
  KeyUp,       // a = virtual key
  Move,        // a, b = cursor position in screen pixels
  LeftDown,
  LeftUp,
  RightDown,
  RightUp,
  Wheel,       // a = notches, +1 forward (away from the user), -1 back
  Close,       // the system asks the window to close
  Activate,    // a = 1 gained focus, 0 lost it
};

struct InputEvent {
  int64_t atMs = 0;  // milliseconds on the platform clock
  InputKind kind = InputKind::KeyDown;
  int a = 0;
  int b = 0;
};

// One KRO_INPUT line: "<ms> keydown VK", "<ms> keyup VK", "<ms> move X Y",
// "<ms> ldown|lup|rdown|rup", "<ms> wheel +1|-1". Blank lines and lines
// starting with '#' give false with *isComment set.
bool parseInputLine(const char* line, InputEvent* event, bool* isComment);

// Reads a whole script; false (with a notice naming the line) when the file
// cannot be read or a line is malformed, in which case nothing is queued.
bool loadInputScript(const char* path, std::vector<InputEvent>* events);

// Adds an event; events keep time order, equal times in arrival order.
void queueInputEvent(const InputEvent& event);
// Takes the earliest event due at nowMs; false when none is due.
bool takeDueInputEvent(int64_t nowMs, InputEvent* event);
// Drops every waiting event (test reset).
void clearInputEvents();

}  // namespace kro
