// Work that must be done when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the
// program, such as giving the WAV output its sizes. A signal handler may do almost nothing,
// so the work runs on a watcher thread; then the signal takes its course as if
// nothing had been watching (the program ends, or the handler that was there
// before runs). The display going away ends the program the same way
// (display_loss.cpp). Used by the audio output and the frame captures.
#pragma once

namespace kro {

// Adds a hook run once when one of the signals arrives; the first call starts
// watching. A hook added twice runs once. False when watching cannot start.
bool atEndingSignal(void (*hook)());

// Runs the hooks on the calling thread, for an ending that is not a signal.
// Each hook runs once whichever ending comes first; an ending that comes while
// another runs them waits until they have run.
void runEndingHooks();

}  // namespace kro
