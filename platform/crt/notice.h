// One-line notices to the person running the program: a refused setting, a
// data file that cannot be used. Used by the platform and by the engine's
// loaders; the program goes on after each.
#pragma once

namespace kro {

// Prints "orvimanta: <text>" as one line on stderr.
void platformNotice(const char* text);

}  // namespace kro
