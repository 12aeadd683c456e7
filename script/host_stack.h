// The room left on the host thread's stack, which script runs, alpha-beta
// plies and the expressions between them all use: the interpreter refuses to
// nest deeper once it runs low, whatever is nesting.
#pragma once

namespace kro {

// True when less than a quarter of the calling thread's stack is left below
// the caller. That quarter stays for what a refused call's callers still do:
// the rest of an expression's evaluation and the built-ins it calls.
bool hostStackLow();

}  // namespace kro
