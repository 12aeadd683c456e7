// The trace hook: a place where tracing could be added. The script compiler
// and the demo main call it; it does nothing.
#pragma once

namespace kro {

void debugTrace(const char* text);
void debugTrace(int first, int second);

}  // namespace kro
