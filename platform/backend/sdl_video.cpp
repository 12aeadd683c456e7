// The SDL2 window, its events and frame display.
#include "platform/backend/sdl_video.h"

#include "platform/backend/clock.h"
#include "platform/backend/display_loss.h"
#include "platform/backend/input_events.h"
#include "platform/backend/sdl_keymap.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kro {

namespace {

// Runs a single SDL window: it shows finished frames scaled between black bars and turns SDL's
// events into timed input events for the shared queue. Window, renderer and texture live in one
// static record, and the drawing functions do nothing while there is no renderer. Video must be
// started before the window is created; the window starts hidden and is shown by a separate call.
// Shutdown destroys the window before it gives up SDL's video.
struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the last presented frame's size
  int textureWidth = 0;
  int textureHeight = 0;
};

SdlState sdl;

void queueNow(InputKind kind, int a, int b) {
  InputEvent event;
  // Stamped with the current platform time. Events queued within the same millisecond keep SDL's
  // order, because the queue puts equal times in arrival order.
  event.atMs = clockMilliseconds();
  event.kind = kind;
  event.a = a;
  event.b = b;
  queueInputEvent(event);
}

void clearToBlack() {
  if (sdl.renderer == nullptr) return;
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  SDL_RenderPresent(sdl.renderer);
}

// The largest rectangle of the frame's shape that fits the window, centred.
SDL_Rect fittedRectangle(int frameWidth, int frameHeight) {
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetRendererOutputSize(sdl.renderer, &windowWidth, &windowHeight);
  SDL_Rect rectangle{0, 0, windowWidth, windowHeight};
  // Compares the two shapes by cross-multiplying, which avoids rounding; 64 bits keep the products
  // from overflowing. A 640x480 frame in a 1920x1080 window gives 921600 against 691200, so the
  // width becomes 691200 / 480 = 1440 and x is 240.
  const int64_t wide = int64_t{windowWidth} * frameHeight;
  const int64_t tall = int64_t{windowHeight} * frameWidth;
  if (wide > tall) {
    rectangle.w = static_cast<int>(tall / frameHeight);
    rectangle.x = (windowWidth - rectangle.w) / 2;
  } else if (tall > wide) {
    // The window is too tall: 640x480 in 1280x1024 gives a height of 614400 / 640 = 960 and y =
    // 32. Equal shapes skip both branches and fill the window.
    rectangle.h = static_cast<int>(wide / frameWidth);
    rectangle.y = (windowHeight - rectangle.h) / 2;
  }
  return rectangle;
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  // A variable that is set but empty counts as not set.
  return value != nullptr && *value != '\0';
}

// When no window system answers, SDL falls back by itself to drivers that show
// nothing. Only a person who names one in SDL_VIDEODRIVER wants that.
bool showsNothingUnasked() {
  if (isSet("SDL_VIDEODRIVER")) return false;
  // Has an answer only once SDL's video is initialised, so the check follows SDL_InitSubSystem.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// Unless SDL_VIDEODRIVER names drivers, SDL tries only the window systems the
// environment names: probing the others finds no display and some print their
// own complaint (Wayland's about XDG_RUNTIME_DIR) beside our notice.
void tryOnlyNamedWindowSystems() {
  if (isSet("SDL_VIDEODRIVER")) return;
  std::string drivers;
  if (isSet("DISPLAY")) drivers = "x11";
  // With both variables set the list is "x11,wayland", and SDL tries them in that order. With
  // neither, no hint is given and SDL makes its own choice.
  if (isSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

bool sdlVideoStart() {
  // Must come before the initialisation, which is when SDL reads the driver hint.
  tryOnlyNamedWindowSystems();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (showsNothingUnasked()) {
    // SDL counts initialisations of a subsystem, so each failure after a successful one has to
    // give it back.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  int width = 0;
  int height = 0;
  sdlDesktopSize(&width, &height);
  // sdlDesktopSize reports a failed query as 0 by 0, so a display without a usable size fails the
  // start.
  if (width <= 0 || height <= 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // Reached only when the start has succeeded, and only for x11, so a refused start sets up no
  // watch on the display.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) endRunWhenDisplayGoes();
  return true;
}

void sdlDesktopSize(int* width, int* height) {
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
  *width = bounds.w;
  *height = bounds.h;
}

bool sdlCreateWindow(const char* title, int x, int y, int width, int height) {
  if (sdl.window != nullptr) return false;
  // Without a border the window's position is also the origin of its picture, which sdlPollEvents
  // relies on when it computes screen positions.
  sdl.window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (sdl.window == nullptr) return false;
  // The frames come from our software device: SDL's software renderer only
  // scales them, and needs no GPU driver (some crash on virtual displays).
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  // A missing renderer does not fail the call: clearToBlack and sdlPresent then return at once,
  // while the window still receives events.
  return true;
}

void sdlShowWindow(bool visible) {
  if (sdl.window == nullptr) return;
  if (visible) {
    SDL_ShowWindow(sdl.window);
    SDL_RaiseWindow(sdl.window);
    clearToBlack();  // the class's black background until the first frame
  } else {
    SDL_HideWindow(sdl.window);
  }
}

void sdlDestroyWindow() {
  // The order matters: destroying a renderer also frees its textures, so the texture goes first,
  // and the window that carries the renderer goes last.
  if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
  if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);
  if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
  // Clears the pointers and the texture size together, so a second call does nothing and a new
  // window may be created.
  sdl = SdlState{};
}

void sdlWindowPosition(int* x, int* y) {
  // Without a window x and y are left as they were, so callers set them beforehand.
  if (sdl.window != nullptr) SDL_GetWindowPosition(sdl.window, x, y);
}

void sdlShowCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void sdlWarpCursor(int x, int y) { SDL_WarpMouseGlobal(x, y); }

void sdlPollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int key = virtualKeyFromScancode(event.key.keysym.scancode);
        // Keys without a virtual-key code give 0 and are dropped. SDL's repeats for a held key are
        // not filtered, so they arrive as further KeyDown events.
        if (key != 0) queueNow(event.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp, key, 0);
        break;
      }
      case SDL_MOUSEMOTION: {
        int x = 0;
        int y = 0;
        // SDL gives motion relative to the window, while Move carries screen pixels: with the
        // window at 100,50 a motion to 20,30 is queued as 120,80.
        sdlWindowPosition(&x, &y);
        queueNow(InputKind::Move, x + event.motion.x, y + event.motion.y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // Button events carry no position. Buttons other than left and right are ignored.
        if (event.button.button == SDL_BUTTON_LEFT)
          queueNow(down ? InputKind::LeftDown : InputKind::LeftUp, 0, 0);
        if (event.button.button == SDL_BUTTON_RIGHT)
          queueNow(down ? InputKind::RightDown : InputKind::RightUp, 0, 0);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        // A flipped wheel reports the opposite sign, so it is turned back to keep +1 meaning
        // forward.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // One SDL event gives one notch however far the wheel turned: 3 becomes +1. A purely
        // sideways turn has y at 0 and is dropped.
        if (notches != 0) queueNow(InputKind::Wheel, notches > 0 ? 1 : -1, 0);
        break;
      }
      case SDL_QUIT:
        queueNow(InputKind::Close, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) queueNow(InputKind::Activate, 1, 0);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) queueNow(InputKind::Activate, 0, 0);
        break;
      default:
        break;
    }
  }
}

void sdlPresent(const uint32_t* pixels, int width, int height, int pitchBytes) {
  if (sdl.renderer == nullptr || width <= 0 || height <= 0) return;
  // The texture is reused while the frame size stays the same and rebuilt when it changes.
  if (sdl.texture == nullptr || sdl.textureWidth != width || sdl.textureHeight != height) {
    if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
    // X8R8G8B8 words are SDL's RGB888 (0x00RRGGBB in a 32-bit word).
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
    // After a failed creation the size is 0 and the texture null, so the next frame tries again.
    sdl.textureWidth = sdl.texture != nullptr ? width : 0;
    sdl.textureHeight = sdl.texture != nullptr ? height : 0;
    if (sdl.texture == nullptr) return;
    SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeLinear);
  }
  SDL_UpdateTexture(sdl.texture, nullptr, pixels, pitchBytes);
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  // Clears the whole window, since the frame may not cover it; what stays uncovered forms the
  // black bars.
  SDL_RenderClear(sdl.renderer);
  const SDL_Rect target = fittedRectangle(width, height);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
  SDL_RenderPresent(sdl.renderer);
}

void sdlShutdown() {
  sdlDestroyWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace kro
