// The show's set-up, in the order the device and the scenes depend on.
#include "demo/show_setup.h"

#include "app/app.h"
#include "demo/data_notice.h"
#include "demo/show_clock.h"
#include "foundation/math/math_globals.h"
#include "render/render.h"
#include "world/particles/petals.h"

namespace kro {

// Brings the global renderer into the state the scenes expect: requests and window first, then the
// device, then the values derived from the display size. A failed creation shows a notice and
// turns the result false, but the later steps still run.
float scale2dX = 1.0f;
float scale2dY = 1.0f;

namespace {

// Render-state categories and codes of the set-up.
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
constexpr int32_t kOffscreenEdge = 1024;
// The 2D layouts of the scenes are made for this screen.
constexpr float kLayoutWidth = 1024.0f;
constexpr float kShowSetupLayoutHeight = 768.0f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 5000.0f;

}  // namespace

// For a display 1024 wide, divisor 1024 gives 768 and divisor 700 gives about 1123.5; the longer
// focal length narrows the view.
float showFocalLength(int32_t displayWidth, float divisor) {
  return static_cast<float>(displayWidth) * 768.0f * (1.0f / divisor);
}

bool setUpShow() {
  initDateTime();
  // Holds only during device creation; the value for the real display width replaces it below.
  renderer.focalLength = 768.0f;
  renderer.setState(kTextureCategory, kMipChains);
  renderer.setState(kVertexProcessingCategory, kHardwareWhenOffered);
  renderer.setState(kOffscreenCategory, kFiveOffscreenTargets);
  renderer.offscreenBaseSize = kOffscreenEdge;
  renderer.setInstance(programInstance);
  renderer.setWindow(mainWindow);
  renderer.stencilEnabled = 1;
  const int32_t created = windowedMode != 0
                              ? renderer.createWindowedDevice(chosenWidth, chosenHeight, kFullscreenMode)
                              : renderer.createFullscreenDevice(chosenWidth, chosenHeight, kFullscreenMode);
  // Anything other than 1 counts as failure, here and in the returned result.
  if (created != 1) showNotice("no Direct3D device; the show runs without pictures");
  renderer.setState(kEnvMapCategory, kEnvMapLit);
  renderer.setState(kTextureChoiceCategory, kFirstTextureId);
  renderer.resetViewport();
  renderer.setAspectFactor(desktopAspectFactor);
  // Taken from the renderer after creation, not from the chosen size, since all the scales below
  // depend on it.
  const int32_t w = renderer.displayWidth;
  const int32_t h = renderer.displayHeight;
  renderer.focalLength = showFocalLength(w, kShowFocalDivisor);
  // A 1280 x 960 display gives about 1.25 for both scales; other proportions make the two differ.
  scale2dY = static_cast<float>(h) * (1.0f / kShowSetupLayoutHeight);
  renderer.nearPlane = kNearPlane;
  scale2dX = static_cast<float>(w) * (1.0f / kLayoutWidth);
  renderer.farPlane = kFarPlane;
  setUpVector(0.0f, -1.0f, 0.0f);
  createPetalsShaders();
  return created == 1;
}

}  // namespace kro
