/*
 * Neither overload reads its arguments, so even null text is accepted.
 */
#include "foundation/debug_trace.h"

namespace kro {

void debugTrace(const char*) {}

void debugTrace(int, int) {}

}  // namespace kro
