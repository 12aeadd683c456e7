// The demo main and the trace hook.
#pragma once

namespace kro {

// The whole show after start-up; WinMain calls it once, after the window
// exists and the queue was drained.
void runDemo();

// A place where tracing could be added; it does nothing.
void debugTrace(const char* text);
void debugTrace(int first, int second);

}  // namespace kro
