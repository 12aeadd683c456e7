// The demo main.
#pragma once

namespace kro {

// The whole show after start-up; WinMain calls it once, after the window
// exists and the queue was drained.
void runDemo();

}  // namespace kro
