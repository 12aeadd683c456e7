// The demo main: sets up the Renderer and creates the full-screen device at
// the size chosen in the dialog, makes the shared particle shaders, hands the
// script built-ins the engine's World and Renderer, and starts the music.
// Until the scene sequence exists it runs one frame loop (begin, clear, end,
// present) until Escape is down or the quit message was taken.
#include "demo/demo_main.h"

#include "app/app.h"
#include "foundation/debug_trace.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "script/builtins/petals_builtins.h"
#include "sound/ogg_player.h"
#include "sound/sound_device.h"
#include "world/petals.h"
#include "world/world.h"

namespace kro {

namespace {

// Device and screen set-up of the show, as render-state categories and codes.
constexpr int32_t kTextureCategory = 7;
constexpr int32_t kMipChains = 15;
constexpr int32_t kVertexProcessingCategory = 22;
constexpr int32_t kHardwareWhenOffered = 1;
constexpr int32_t kOffscreenCategory = 8;
constexpr int32_t kFiveOffscreenTargets = 42;
constexpr int32_t kEnvMapCategory = 16;
constexpr int32_t kEnvMapLit = 51;
constexpr int32_t kTextureChoiceCategory = 19;
constexpr int32_t kFirstTextureId = 56;
constexpr int32_t kFullscreenMode = 3;

void setUpRenderer() {
  renderer.setState(kTextureCategory, kMipChains);
  renderer.setState(kVertexProcessingCategory, kHardwareWhenOffered);
  renderer.setState(kOffscreenCategory, kFiveOffscreenTargets);
  renderer.offscreenBaseSize = 1024;
  renderer.focalLength = 768.0f;
  renderer.setInstance(programInstance);
  renderer.setWindow(mainWindow);
  renderer.stencilEnabled = 1;
  // A failed creation leaves a Renderer without a device whose calls draw
  // nothing: the show then runs its loops on a black screen.
  if (windowedMode) {
    renderer.createWindowedDevice(chosenWidth, chosenHeight, kFullscreenMode);
  } else {
    renderer.createFullscreenDevice(chosenWidth, chosenHeight, kFullscreenMode);
  }
  renderer.setState(kEnvMapCategory, kEnvMapLit);
  renderer.setState(kTextureChoiceCategory, kFirstTextureId);
  renderer.resetViewport();
  renderer.setAspectFactor(desktopAspectFactor);
  renderer.focalLength = static_cast<float>(renderer.displayWidth * 768 / 1024);
  renderer.nearPlane = 0.1f;
  renderer.farPlane = 5000.0f;
}

}  // namespace

void runDemo() {
  setUpRenderer();
  createPetalsShaders();
  petalsHost = PetalsHost{&world, &renderer};
  // The music starts once and plays to its end; neither result is looked at.
  initSoundDevice(mainWindow);
  setOggVolume(1.0f);
  playOgg("data/music.ogg", 0);
  while (inputState.keyDown[VK_ESCAPE] == 0) {
    if (!pumpMessage()) break;
    if (renderer.checkLostDevice()) {
      renderer.beginFrame();
      renderer.endFrame();
      renderer.present();
    }
    // The placeholder loop yields a little each frame; it also lets the
    // platform clock move in runs that present without a clock step.
    Sleep(1);
  }
  debugTrace(0, 0);
}

}  // namespace kro
