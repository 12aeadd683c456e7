// runStarsScene with its intro slide.
#include "demo/scenes/kro/stars_scene.h"

#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/picture_slide.h"
#include "demo/scene_frame.h"
#include "demo/scene_player.h"
#include "platform/win32/virtual_keys.h"
#include "render/renderer.h"

namespace kro {

namespace {

constexpr uint32_t kStarsEndSecond = 193;
constexpr int32_t kStarsSlideFirstTexture = 450;
constexpr float kStarsSlideSpeed = 0.015f;
// The scene loads once the intro picture is held at full brightness.
constexpr float kLoadAtSlideTime = 1.5f;

void renderStarsFrame(const KroScenePlay& play) { renderSceneFrameReflective(play.glowPasses, play.farPlane); }

enum class IntroExit : uint8_t { kGoOn, kEscape, kSpace, kQuit };

// The intro picture's slide: frames drawn whether or not the device answers.
struct Intro {
  PictureSlide drawer;
  SlideState slide;
  bool ended = false;

  // One frame; sceneLoaded: Space is looked at too.
  IntroExit frame(bool sceneLoaded) {
    if (!pumpMessage()) return IntroExit::kQuit;
    if (inputState.keyDown[VK_ESCAPE] != 0) return IntroExit::kEscape;
    if (sceneLoaded && inputState.keyDown[VK_SPACE] != 0) return IntroExit::kSpace;
    renderer.checkLostDevice();
    renderer.beginFrame();
    if (drawer.draw(slide) != 0) {
      drawer.freePixels(slide);
      ended = true;
    }
    renderer.endFrame();
    renderer.present();
    return IntroExit::kGoOn;
  }

  void release() {
    drawer.releaseTiles();
    drawer.freePixels(slide);
  }
};

// The slide up to its hold; kGoOn when the scene may load.
IntroExit showIntroUntilHeld(Intro& intro, const char* picture) {
  intro.drawer.setRenderer(&renderer);
  intro.drawer.setFirstTexture(kStarsSlideFirstTexture);
  intro.drawer.start(intro.slide, kSlideNormal, kStarsSlideSpeed, picture, 0);
  while (intro.slide.time < kLoadAtSlideTime && !intro.ended) {
    const IntroExit exit = intro.frame(false);
    if (exit != IntroExit::kGoOn) return exit;
  }
  return IntroExit::kGoOn;
}

// The rest of the slide over the loaded scene.
IntroExit finishIntro(Intro& intro) {
  while (!intro.ended) {
    const IntroExit exit = intro.frame(true);
    if (exit != IntroExit::kGoOn) return exit;
  }
  intro.drawer.releaseTiles();
  return IntroExit::kGoOn;
}

}  // namespace

KroScenePlay prepareStarsFrames(const char* overlayTopPicture, const char* overlayBottomPicture, int32_t glowPasses,
                                int32_t farPlane) {
  const CornerOverlays overlays = loadCornerOverlays(overlayTopPicture, overlayBottomPicture);
  startKroSceneFrames();
  return KroScenePlay{kStarsEndSecond, 1, renderStarsFrame, glowPasses, farPlane, overlays, 1};
}

bool runStarsScene(const char* name, const char* overlayTopPicture, const char* overlayBottomPicture,
                   int32_t /*unusedWord*/, int32_t glowPasses, const char* introPicture, int32_t farPlane) {
  resetSceneSystem();
  Intro intro;
  if (introPicture != nullptr && showIntroUntilHeld(intro, introPicture) != IntroExit::kGoOn) {
    intro.release();
    return false;
  }
  if (!loadScene(name)) {
    intro.release();
    return skipKroScene(name);
  }
  if (introPicture != nullptr) {
    const IntroExit exit = finishIntro(intro);
    if (exit != IntroExit::kGoOn) {
      intro.release();
      releaseKroScene();
      return exit == IntroExit::kSpace;
    }
  }
  return playKroScene(prepareStarsFrames(overlayTopPicture, overlayBottomPicture, glowPasses, farPlane));
}

}  // namespace kro
