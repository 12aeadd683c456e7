// The dialog window under SDL2: a decorated window the size of the dialog's
// client area, showing the picture the dialog loop paints, and the person's
// clicks, keys and close requests in its client coordinates.
#include "platform/backend/sdl_keymap.h"
#include "platform/backend/sdl_video.h"

#include <SDL.h>

namespace kro {

namespace {

// How long one wait for an event lasts: short enough that a signal, which SDL
// turns into a quit event at its next look at the queue, ends the dialog promptly.
constexpr int kEventWaitMs = 100;

struct SdlDialog {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
};

SdlDialog box;

void redraw() {
  SDL_RenderClear(box.renderer);
  SDL_RenderCopy(box.renderer, box.texture, nullptr, nullptr);
  SDL_RenderPresent(box.renderer);
}

DialogEvent dialogEvent(DialogEventKind kind, int x = 0, int y = 0) {
  DialogEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  return event;
}

}  // namespace

bool sdlOpenDialog(const char* caption, int width, int height) {
  if (box.window != nullptr || width <= 0 || height <= 0) return false;
  // A click that also gives the box the focus acts, as on any dialog; SDL
  // would drop it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  box.window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  // Software rendering, as for the main window: the picture is ours already.
  if (box.window != nullptr) box.renderer = SDL_CreateRenderer(box.window, -1, SDL_RENDERER_SOFTWARE);
  // X8R8G8B8 words are SDL's RGB888 (0x00RRGGBB in a 32-bit word).
  if (box.renderer != nullptr)
    box.texture = SDL_CreateTexture(box.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (box.texture == nullptr) {
    sdlCloseDialog();
    return false;
  }
  box.width = width;
  box.height = height;
  SDL_RaiseWindow(box.window);
  return true;
}

void sdlShowDialog(const uint32_t* pixels) {
  if (box.texture == nullptr) return;
  SDL_UpdateTexture(box.texture, nullptr, pixels, box.width * static_cast<int>(sizeof(uint32_t)));
  redraw();
}

DialogEvent sdlNextDialogEvent() {
  SDL_Event event;
  if (box.window == nullptr || SDL_WaitEventTimeout(&event, kEventWaitMs) == 0) return DialogEvent{};
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      return dialogEvent(event.type == SDL_MOUSEBUTTONDOWN ? DialogEventKind::PointerDown : DialogEventKind::PointerUp,
                          event.button.x, event.button.y);
    case SDL_MOUSEMOTION:
      return dialogEvent(DialogEventKind::PointerMove, event.motion.x, event.motion.y);
    case SDL_KEYDOWN: {
      DialogEvent key = dialogEvent(DialogEventKind::KeyDown);
      key.virtualKey = virtualKeyFromScancode(event.key.keysym.scancode);
      return key;
    }
    case SDL_QUIT:  // SIGINT and SIGTERM arrive so while SDL's video runs
      return dialogEvent(DialogEventKind::Close);
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return dialogEvent(DialogEventKind::Close);
      // Without a compositor the window forgets its picture when hidden or mapped late.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN) redraw();
      break;
    default:
      break;
  }
  return DialogEvent{};
}

void sdlCloseDialog() {
  if (box.texture != nullptr) SDL_DestroyTexture(box.texture);
  if (box.renderer != nullptr) SDL_DestroyRenderer(box.renderer);
  if (box.window != nullptr) SDL_DestroyWindow(box.window);
  box = SdlDialog{};
}

}  // namespace kro
