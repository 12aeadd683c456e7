// Choosing the video backend and routing to it. Headless keeps no state but
// the fixed desktop; everything it is asked to show is dropped.
#include "platform/backend/video.h"

#include "platform/backend/environment.h"
#include "platform/backend/sdl_video.h"
#include "platform/win32/messages.h"

#include <cstdlib>

namespace kro {

namespace {

constexpr int kHeadlessDesktopWidth = 1024;
constexpr int kHeadlessDesktopHeight = 768;

// A variable set to the empty string counts as unset. One of the two is enough; whether the
// display really opens is left to sdlVideoStart.
bool displayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Only Automatic looks at the environment: a choice that is neither Automatic nor Headless goes
// straight to sdlVideoStart. Headless by request prints nothing, while each fallback prints its
// notice.
bool chooseSdl() {
  const VideoChoice choice = platformSettings().video;
  if (choice == VideoChoice::Headless) return false;
  if (choice == VideoChoice::Automatic && !displayAvailable()) {
    platformNotice("no display; running headless");
    return false;
  }
  if (!sdlVideoStart()) {
    platformNotice("the display cannot be opened; running headless");
    return false;
  }
  return true;
}

// -1 until the first call that needs the backend, then 0 headless or 1 SDL.
int videoChoice = -1;

// The first call settles the backend and later calls reuse the answer, so a fallback notice is not
// repeated for every frame or event poll.
bool usingSdl() {
  if (videoChoice < 0) videoChoice = chooseSdl() ? 1 : 0;
  return videoChoice == 1;
}

}  // namespace

bool videoIsHeadless() { return !usingSdl(); }

void videoDesktopSize(int* width, int* height) {
  if (usingSdl()) {
    sdlDesktopSize(width, height);
    return;
  }
  *width = kHeadlessDesktopWidth;
  *height = kHeadlessDesktopHeight;
}

// Headless reports success, so the caller carries on as if it had a window.
bool videoCreateWindow(const char* title, int x, int y, int width, int height) {
  return usingSdl() ? sdlCreateWindow(title, x, y, width, height) : true;
}

void videoShowWindow(bool visible) {
  if (usingSdl()) sdlShowWindow(visible);
}

void videoDestroyWindow() {
  if (usingSdl()) sdlDestroyWindow();
}

// Both are zeroed first, so a headless caller reads 0, 0 and not whatever the variables held.
void videoWindowPosition(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (usingSdl()) sdlWindowPosition(x, y);
}

void videoShowCursor(bool visible) {
  if (usingSdl()) sdlShowCursor(visible);
}

void videoWarpCursor(int x, int y) {
  if (usingSdl()) sdlWarpCursor(x, y);
}

void videoPollEvents() {
  if (usingSdl()) sdlPollEvents();
}

bool videoOpenDialog(const char* caption, int width, int height) {
  return usingSdl() && sdlOpenDialog(caption, width, height);
}

void videoShowDialog(const uint32_t* pixels) {
  if (usingSdl()) sdlShowDialog(pixels);
}

// Headless hands back a default event at once, without waiting.
DialogEvent videoNextDialogEvent() { return usingSdl() ? sdlNextDialogEvent() : DialogEvent{}; }

void videoCloseDialog() {
  if (usingSdl()) sdlCloseDialog();
}

void videoPresent(const uint32_t* pixels, int width, int height, int pitchBytes) {
  if (usingSdl()) sdlPresent(pixels, width, height, pitchBytes);
}

void videoShutdown() {
  // Tests videoChoice itself, since usingSdl() would choose a backend, and perhaps open SDL, at
  // the exit of a process that never used video.
  if (videoChoice == 1) sdlShutdown();
}

}  // namespace kro
