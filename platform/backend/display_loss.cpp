// Xlib's error handlers in place of its own, which print their line and exit
// from inside the call with the show's threads running.
#include "platform/backend/display_loss.h"

#include "platform/backend/ending_signals.h"
#include "platform/crt/notice.h"
#include "platform/run_outputs.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kro {

namespace {

// The code Xlib's own ending gave: what a caller of the program saw before.
constexpr int kDisplayLostExitCode = 1;

// Runs on the thread whose call to the display failed. Leaves by _exit: the
// exit handlers and SDL's shutdown would talk to the display again.
[[noreturn]] void endRun(const std::string& what) {
  runEndingHooks();
  const std::string line = what + "; the run ends: " + keptOutputsText(runOutputs());
  platformNotice(line.c_str());
  std::fflush(nullptr);
  _exit(kDisplayLostExitCode);
}

// The connection is gone. Xlib allows this handler no return.
int onConnectionLost(Display* display) { endRun(std::string("the display ") + DisplayString(display) + " went away"); }

// A request the display refused: the window destroyed from outside, whose next
// request fails with BadWindow. Calls that expect an error (SDL's probes) put
// a handler of their own in place for the while. The error's text is Xlib's
// own table, with no request to the display.
int onRequestRefused(Display* display, XErrorEvent* error) {
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  endRun(std::string("the display ") + DisplayString(display) + " refused a request (" + text + ")");
}

}  // namespace

void endRunWhenDisplayGoes() {
  XSetIOErrorHandler(onConnectionLost);
  XSetErrorHandler(onRequestRefused);
}

}  // namespace kro
