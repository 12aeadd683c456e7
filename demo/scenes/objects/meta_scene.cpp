// The metaball scene.
#include "demo/scenes/objects/meta_scene.h"

#include <cmath>
#include <memory>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "demo/scenes/galaxy/orbit_camera.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/timed_frame.h"
#include "demo/scenes/viewed_frame.h"
#include "demo/show_clock.h"
#include "foundation/math/math_globals.h"
#include "geometry/metaball/metaball_field.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "script/builtins/scene_state.h"

namespace kro {

namespace {

// Draws a liquid surface, rebuilt from moving balls, inside a dome, and adds a blurred second
// rendering with different textures. runMetaScene calls setUp, run and cleanUp on one MetaScene,
// in that order. The clock u_ drives both the camera's orbit and the balls. run records in ended_
// whether the time ran out, and cleanUp uses that to decide which states to put back.
constexpr uint32_t kMetaEndSecond = 233;

constexpr int32_t kDimEnvTexture = 0;
constexpr int32_t kMetaGlowEnvTexture = 1;
constexpr int32_t kLiquidTexture = 2;
constexpr int32_t kDomeTexture = 3;
constexpr int32_t kBlackTexture = 4;
constexpr int32_t kBlackSize = 32;
constexpr int kMetaPictureAlphaMode = 0;
constexpr int32_t kMetaPictureFlags = 0;

// The single-precision value just above 3.75.
constexpr float kThreshold = 3.7500002f;
constexpr float kThresholdPercent = 0.0001f;
constexpr float kCellSize = 0.3f;
constexpr float kMetaBallStrength = 0.3f;
// Neighbouring balls start this angle apart on their paths.
constexpr float kBallSpacing = 0.19634955f;  // pi / 16
constexpr float kOrbitRadius = 1.2f;
// Together with the orbit radius this limits each coordinate of a ball's centre to 1.2 x 1.45 =
// 1.74 either way.
constexpr float kStretch = 1.45f;

constexpr float kDomeRadius = 5.0f;
constexpr int kDomeSegments = 16;
// Position, colour and two coordinate pairs.
constexpr uint32_t kDomeFlags = 0xC7;
constexpr float kDomeTurnDegrees = -90.0f;

constexpr float kMetaCameraDistance = 5.0f;
constexpr float kMetaEyeLift = 1.5f;

constexpr int32_t kMetaBlurPasses = 12;
constexpr float kMetaBlurSpread = 0.09f;

constexpr const char* kEnvironmentPicture = "data/enviro2.png";

// Texture 0: the environment at a third of its brightness.
void dimToAThird(uint8_t* pixels, size_t pixelCount) {
  // Whole-number division turns 255 into 85; the fourth byte of each pixel is left as it is.
  for (size_t i = 0; i < pixelCount; ++i) {
    for (size_t c = 0; c < 3; ++c) pixels[4 * i + c] = static_cast<uint8_t>(pixels[4 * i + c] / 3);
  }
}

// Texture 1: only the brightest parts of the environment stay bright.
void cubeLevels(uint8_t* pixels, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      // The factor is 1 / 255, bringing the byte into 0 to 1 before it is cubed. A byte of 128
      // falls to 32 while 255 stays 255, so middle tones nearly vanish.
      const float level = static_cast<float>(pixels[4 * i + c]) * 0.003921569f;
      pixels[4 * i + c] = static_cast<uint8_t>(level * level * level * 255.0f);
    }
  }
}

void loadMetaTextures() {
  // Both environment textures come from one picture: one that cannot be used
  // is told once and leaves both ids free.
  if (loadSquareColourTexture(kDimEnvTexture, kEnvironmentPicture, kMetaPictureAlphaMode, kMetaPictureFlags, dimToAThird)) {
    // The picture is loaded a second time because each filter changes the pixels in place, and the
    // cubing needs the undimmed values.
    loadSquareColourTexture(kMetaGlowEnvTexture, kEnvironmentPicture, kMetaPictureAlphaMode, kMetaPictureFlags, cubeLevels);
  } else {
    renderer.freeTexture(kMetaGlowEnvTexture);
  }
  loadSquareColourTexture(kLiquidTexture, "data/texture_meta.png", kMetaPictureAlphaMode, kMetaPictureFlags, nullptr);
  loadSquareColourTexture(kDomeTexture, "data/texture_fond.png", kMetaPictureAlphaMode, kMetaPictureFlags, nullptr);
  static const uint8_t kBlack[kBlackSize * kBlackSize * 4] = {};
  renderer.createSquareTexture(kBlackTexture, kBlackSize, kBlack, kBlackSize, kMetaPictureFlags, sizeof kBlack);
}

// The dome's colour fades from white at its bottom (normal y = -1) to black
// at its equator; the second coordinates repeat the first.
void makeDome(VertexBufferContainer& dome) {
  MeshObject mesh;
  mesh.makeSphere(kDomeRadius, kDomeSegments);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    MeshVertex& v = mesh.vertices[i];
    const float down = -v.normal.y;
    // A normal pointing halfway down, y = -0.5, gives 0.125. The upper half of the sphere is cut
    // off at 0, since cubing alone would give negative colours there.
    const float c = down < 0.0f ? 0.0f : down * down * down;
    v.setColor(c, c, c, c);
    v.uv1 = v.uv0;
  }
  dome.fillFromMesh(&mesh, kDomeFlags);
  // The local mesh data can go once the container has been filled from it.
  mesh.freeMeshData();
}

// Owns the field and the dome for one run of the scene. cleanUp destroys both, so no frame can be
// drawn after it.
class MetaScene {
 public:
  void setUp() {
    renderer.setState(kEnvMapState, kEnvMapUnlit);
    loadMetaTextures();
    setUpVector(0.0f, -1.0f, 0.0f);
    makeDome(dome_);
    // The field needs its surface before the loop starts, because run draws a frame first and
    // places the balls afterwards.
    placeMetaballs(*field_, 0.0f);
    startFrameTimer();
  }

  // Frames until the end second. True at the end or on Space; ended_ tells
  // the end apart, whose clean-up also puts the stages back.
  bool run() {
    FrameStart start = FrameStart::kTimeUp;
    while (framesGoOn(start = startTimedFrame(kMetaEndSecond))) {
      if (start == FrameStart::kDraw) {
        drawFrame();
        // The balls are placed with the u_ of the frame just drawn, and u_ moves on after that, so
        // the next frame shows this surface with a camera one step further along.
        placeMetaballs(*field_, u_);
      }
      // Frames that draw nothing still move on by the last drawn frame's time.
      u_ += 0.01f * dt_;
    }
    // Space also ends the loop without being the time limit, so the last start value is kept to
    // tell the two apart.
    ended_ = start == FrameStart::kTimeUp;
    return sceneGoesOn(start);
  }

  // The dome and the field are released however the scene ended; the stage states and the Escape
  // flag are touched only when the time ran out.
  void cleanUp() {
    if (ended_) {
      renderer.setState(kStage0State, kStage0Modulate);
      renderer.setState(kStage1State, kStage1Off);
    }
    dome_.destroy();
    // The field's mesh never gets box or sphere trees or a face grid; its
    // body frees any with the field.
    field_->releaseGeometry();
    field_.reset();
    if (ended_) inputState.keyDown[VK_ESCAPE] = 0;
  }

 private:
  void drawFrame() {
    cameraTarget = Vec3(0.0f, 0.0f, 0.0f);
    // u_ is passed as the last of the camera's three values, so the orbit follows the same clock
    // as the balls. With y pointing down, the subtraction below lifts the eye by 1.5.
    cameraEye = OrbitCamera{kMetaCameraDistance, 0.0f, u_}.eye();
    cameraEye.y -= kMetaEyeLift;
    aimView(objectSceneView, cameraEye, cameraTarget.minus(cameraEye.x, cameraEye.y, cameraEye.z), 0.0f);

    renderer.setState(kTargetState, kBackBufferCode);
    renderer.setState(kDepthBiasState, kDepthBiasNone);
    beginViewedFrame(objectSceneView);
    renderer.setState(kDepthBiasState, kDepthBiasNone);
    renderer.setState(kDepthState, kDepthOn);
    renderer.setState(kBlendState, kBlendOff);
    drawLiquid(kDimEnvTexture, kLiquidTexture);
    drawDome();

    // The second rendering repeats liquid and dome under the same view, with the cubed environment
    // and the black texture on the liquid. The blur follows it, and the letterbox is drawn after
    // the blur so that its bars are not smeared.
    beginSceneFrame();
    renderer.setViewMatrix(&objectSceneView.m[0][0]);
    drawLiquid(kMetaGlowEnvTexture, kBlackTexture);
    drawDome();

    drawRadialBlur(kMetaBlurPasses, kMetaBlurSpread);
    drawLetterbox();
    // The time measured here feeds the fade straight away and moves u_ once run has placed the
    // balls.
    dt_ = static_cast<float>(frameDelta());
    drawFadeQuick(dt_);
    renderer.endFrame();
    renderer.present();
  }

  void drawLiquid(int32_t stage0, int32_t stage1) {
    Matrix4 world{};
    world.setIdentity();
    // The centre is read at each draw because buildMesh runs between frames and the surface may
    // have moved.
    world.translate(field_->surfaceCentre.x, field_->surfaceCentre.y, field_->surfaceCentre.z);
    renderer.setWorldMatrix(&world.m[0][0]);
    renderer.setState(kCullState, kCullCounterClockwise);
    field_->surfaceContainer.envReference = metaLightReference();
    renderer.currentContainer = &field_->surfaceContainer;
    renderer.setState(kDepthState, kDepthOn);
    renderer.setTexture2(stage1);
    renderer.setTexture(stage0);
    renderer.renderWithMaterial();
  }

  void drawDome() {
    // kStage0State takes both wrap and colour codes, so it is set several times here: wrapping on
    // before the draw, then the colour mode, and wrapping off again afterwards.
    renderer.setState(kStage0State, kWrapBothStages);
    Matrix4 world{};
    world.setIdentity();
    world.rotateEulerDegrees(kDomeTurnDegrees, 0.0f, 0.0f);
    renderer.setWorldMatrix(&world.m[0][0]);
    // The inside of the sphere faces the camera.
    renderer.setState(kCullState, kCullClockwise);
    renderer.currentContainer = &dome_;
    renderer.setTexture(kDimEnvTexture);
    renderer.setTexture2(kDomeTexture);
    renderer.setState(kStage0State, kStage0TextureTimesColour);
    renderer.setState(kStage1State, kStage1Add);
    renderer.renderWithMaterial();
    renderer.setState(kStage0State, kWrapOff);
    renderer.setState(kStage0State, kStage0TextureTimesColour);
    // Puts stage 1 back from adding to multiplying. drawLiquid sets no stage states of its own, so
    // what is left here can affect later draws.
    renderer.setState(kStage1State, kStage1Multiply);
  }

  // Held by pointer so that cleanUp can destroy the field before the scene object itself goes.
  std::unique_ptr<MetaballField> field_ = std::make_unique<MetaballField>();
  VertexBufferContainer dome_;
  // The animation clock, which gains a hundredth of the frame time per pass.
  float u_ = 0.0f;
  // The last drawn frame's time; 0 until a frame was drawn.
  float dt_ = 0.0f;
  bool ended_ = false;
};

}  // namespace

void placeMetaballs(MetaballField& field, float u) {
  for (int32_t i = 0; i < kMetaBallCount; ++i) {
    // Ball i moves with its own speed, in proportion to i + 3. Its x angle grows by (i + 3) x u /
    // 16, y by twice that and z by four times: for ball 0 at u = 16 the angles are 3, 6 and 12. At
    // u = 0 ball 0 sits at (0, 0, 1.74).
    const float a = static_cast<float>(i) * kBallSpacing;
    const float p = static_cast<float>(i + 3) * u;
    const float r = static_cast<float>(6 + 2 * i) * u * 0.0625f;
    MetaballBall& ball = field.balls[i];
    ball.x = kOrbitRadius * std::sin(a + 0.0625f * p) * kStretch;
    ball.y = kOrbitRadius * std::sin(a + r) * kStretch;
    ball.z = kOrbitRadius * std::cos(a + 0.25f * p) * kStretch;
    ball.strength = kMetaBallStrength;
  }
  // Ball count, threshold and cell size are set before buildMesh, which makes the surface from the
  // field's current values.
  field.ballCount = kMetaBallCount;
  field.setThreshold(kThreshold, kThresholdPercent);
  field.cellSize = kCellSize;
  field.buildMesh();
}

// A constant point at distance 5 from the origin, from the angles pi (rounded to single precision)
// and -pi / 8: about (0, -1.91, -4.62).
Vec3 metaLightReference() {
  const double p = 3.1415927410125732;
  const double q = -0.39269909262657166;
  return Vec3(static_cast<float>(5.0 * (std::sin(p) * std::cos(q))), static_cast<float>(5.0 * std::sin(q)),
              static_cast<float>(5.0 * (std::cos(p) * std::cos(q))));
}

bool runMetaScene() {
  MetaScene scene;
  scene.setUp();
  // The result is kept while cleanUp runs, so the resources are released on Escape as well.
  const bool result = scene.run();
  scene.cleanUp();
  return result;
}

}  // namespace kro
