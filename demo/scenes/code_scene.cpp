// The closing picture scene on the picture slide.
#include "demo/scenes/code_scene.h"

#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/picture_slide.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"

namespace kro {

namespace {

// The slide's tiles take textures from this id on.
constexpr int32_t kCodeSlideFirstTexture = 450;
// 0.015 a draw: the slide ends on its 200th draw.
constexpr float kCodeSlideSpeed = 0.015f;

}  // namespace

bool runCodeScene(const char* pictureName) {
  PictureSlide drawer;
  SlideState slide;
  drawer.setRenderer(&renderer);
  drawer.setFirstTexture(kCodeSlideFirstTexture);
  drawer.start(slide, kSlideNormal, kCodeSlideSpeed, pictureName, 0);
  for (;;) {
    // A lost device does not hold the slide: every pass draws and advances it.
    const bool pumped = pumpMessage();
    renderer.checkLostDevice();
    if (!pumped || inputState.keyDown[VK_ESCAPE] != 0) {
      drawer.releaseTiles();
      return false;
    }
    if (inputState.keyDown[VK_SPACE] != 0) {
      drawer.releaseTiles();
      return true;
    }
    renderer.beginFrame();
    const int32_t ended = drawer.draw(slide);
    if (ended == 1) drawer.freePixels(slide);
    renderer.endFrame();
    renderer.present();
    if (ended == 1) break;
  }
  drawer.releaseTiles();
  return true;
}

}  // namespace kro
