// The planet scene.
#include "demo/scenes/galaxy/planet_scene.h"

#include <algorithm>
#include <memory>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/galaxy/galaxy_particles.h"
#include "demo/scenes/galaxy/orbit_camera.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/timed_frame.h"
#include "demo/scenes/viewed_frame.h"
#include "demo/show_clock.h"
#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "world/particles/petals.h"
#include "world/world.h"

namespace kro {

namespace {

// Plays one scene from loading to release: a PlanetScene is set up, run and cleaned up, in that
// order. Each drawn frame renders the planet and the stars twice from one view, over the
// background picture first and additively after beginSceneFrame, before the blur, letterbox and
// fade go on top. The frame time measured near the end of a drawn frame is kept in a member, and
// the loop uses it to move the turns and the camera's distance.
constexpr uint32_t kPlanetEndSecond = 207;

constexpr int32_t kPlanetStarTextureA = kGalaxyTextureA;
constexpr int32_t kPlanetStarTextureB = kGalaxyTextureB;
constexpr int32_t kPlanetBackgroundTexture = kGalaxyBackgroundTexture;
constexpr int32_t kPlanetTexture = 3;
constexpr int kPlanetPictureAlphaMode = 2;
constexpr int32_t kPlanetPictureFlags = 1;

constexpr float kPlanetRadius = 7.0f;
constexpr int kPlanetSegments = 64;
// Position, colour and texture coordinates.
constexpr uint32_t kPlanetFlags = 0x87;
// The stars' quads and impostors take different quad shaders in the two scenes.
constexpr int32_t kPlanetQuadShader = 2;

// Minus 45 degrees in radians: the camera backs away upwards, since y is down.
constexpr float kStartVertical = -0.7853982f;
constexpr float kPlanetFarthest = 40.0f;
constexpr float kRollDegrees = 30.0f;
// The quads of the stars are tilted by 45 radians about z (not degrees).
constexpr float kStarTilt = 45.0f;

constexpr int32_t kPlanetBlurPasses = 5;
constexpr float kPlanetBlurSpread = 0.01f;

// The particle systems exist from construction, so setUp can fill them at once; cleanUp resets
// them, after which no frame may be drawn with this object.
class PlanetScene {
 public:
  void setUp() {
    loadGalaxyTextures();
    loadColourTexture(kPlanetTexture, "data/planet.png", kPlanetPictureAlphaMode, kPlanetPictureFlags);
    makePlanet();
    makeGalaxy(addPlanetGalaxy, kPlanetQuadShader, *starsA_, *starsB_);
    setUpVector(0.0f, -1.0f, 0.0f);
    // Started last, so that the loading and building above come before the first frame.
    startFrameTimer();
  }

  // Frames until the end second; the result of the scene.
  bool run() {
    // The loop condition overwrites this value before it is read; the variable lives outside the
    // loop so that the reason for stopping reaches sceneGoesOn.
    FrameStart start = FrameStart::kTimeUp;
    while (framesGoOn(start = startTimedFrame(kPlanetEndSecond))) {
      if (start == FrameStart::kDraw) drawFrame();
      // Frames that draw nothing still move on by the last drawn frame's time.
      turnA_ += 0.02f * dt_;
      // The distance grows from 0 and reaches 40 after 160 units of frame time if no key
      // interferes. The limit is applied after steer, so Page Down cannot place a drawn eye
      // farther out than 40.
      camera_.distance = std::min(camera_.distance + 0.25f * dt_, kPlanetFarthest);
      turnB_ += 0.01f * dt_;
    }
    return sceneGoesOn(start);
  }

  void cleanUp() {
    starsA_.reset();
    starsB_.reset();
    planet_.destroy();
    renderer.freeTexture(kPlanetStarTextureA);
    // The key word stays set until someone clears it, so without this the same press would still
    // be seen by whatever reads the word next.
    inputState.keyDown[VK_ESCAPE] = 0;
    // Frames switch additive blending on, so it is switched off again here.
    renderer.setState(kBlendState, kBlendOff);
    renderer.setState(kRestoreState, kRestoreBackBuffer);
  }

 private:
  // The mesh is only a source for planet_: its vertices get opaque white because the layout in
  // kPlanetFlags includes a colour, and its data is released once the container is filled.
  void makePlanet() {
    MeshObject mesh;
    mesh.makeAsinSphereLinearU(kPlanetRadius, kPlanetSegments, world.tolerances);
    for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].setColor(1.0f, 1.0f, 1.0f, 1.0f);
    planet_.fillFromMesh(&mesh, kPlanetFlags);
    mesh.freeMeshData();
  }

  void drawFrame() {
    // The keys change the camera for the next frame.
    const Vec3 eye = camera_.eye();
    camera_.steer();
    // The direction is minus the eye, so the camera looks at the origin. In the first frame the
    // distance is 0, both vectors are zero and view_ stays the identity.
    aimView(view_, eye, Vec3(-eye.x, -eye.y, -eye.z), kRollDegrees);

    renderer.setState(kTargetState, kBackBufferCode);
    renderer.setState(kDepthBiasState, kDepthBiasNone);
    renderer.setState(kDepthState, kDepthOn);
    beginViewedFrame(view_);
    renderer.setState(kDepthBiasState, kDepthBiasNone);
    renderer.setState(kCullState, kCullCounterClockwise);
    renderer.setState(kBlendState, kBlendAdditive);
    renderer.setState(kDepthState, kDepthOff);
    renderer.setState(kCullState, kCullCounterClockwise);
    renderer.setState(kBlendState, kBlendOff);
    renderer.setTexture(kPlanetBackgroundTexture);
    // Fills the whole target while depth is off, and comes before the planet and stars so that
    // they are drawn over it.
    renderer.drawQuad2D(0.0f, 0.0f, static_cast<float>(renderer.targetWidth()),
                        static_cast<float>(renderer.targetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    renderer.setState(kDepthState, kDepthOn);
    drawPlanet(turnA_);
    drawStars();

    beginSceneFrame();
    renderer.beginFrame();
    renderer.resetCamera();
    // Set after resetCamera, so that the second rendering uses the same view as the first.
    renderer.setViewMatrix(&view_.m[0][0]);
    renderer.setState(kDepthState, kDepthOn);
    renderer.setState(kCullState, kCullCounterClockwise);
    renderer.setState(kBlendState, kBlendAdditive);
    // This rendering turns at half the speed of the first: after 100 units of frame time turnA_ is
    // 2 radians and turnB_ is 1, so the two planets drift apart.
    drawPlanet(turnB_);
    drawStars();

    drawRadialBlur(kPlanetBlurPasses, kPlanetBlurSpread);
    drawLetterbox();
    // Measured once per drawn frame and shared: the fade uses it now, and run uses it to move the
    // scene on after this returns.
    dt_ = static_cast<float>(frameDelta());
    drawFade(dt_);
    renderer.endFrame();
    renderer.present();
  }

  // renderWithMaterial takes no arguments, so the texture, world matrix and container must all be
  // set on the renderer before it.
  void drawPlanet(float turn) {
    renderer.setTexture(kPlanetTexture);
    setWorldRotation(0.0f, 0.0f, turn);
    renderer.currentContainer = &planet_;
    renderer.renderWithMaterial();
  }

  // Draws each system twice, as tilted quads and then as untilted impostors. No blend state is set
  // for the quads, so they depend on what was set before the call; the impostors are always
  // additive.
  void drawStars() {
    const float width = static_cast<float>(renderer.targetWidth());
    const float height = static_cast<float>(renderer.targetHeight());
    renderer.setState(kDepthState, kDepthOn);
    // Follows the switch to depth on, so that the stars are drawn with depth in use but without
    // writing it.
    renderer.setState(kDepthState, kDepthWritesOff);
    renderer.setTexture(kPlanetStarTextureA);
    // 45 radians are seven full turns and about 1.018 radians more, so the visible tilt is near 58
    // degrees.
    setWorldRotation(0.0f, turnA_, kStarTilt);
    starsA_->drawQuads(width, height, world.tolerances.point);
    renderer.setTexture(kPlanetStarTextureB);
    setWorldRotation(0.0f, turnB_, kStarTilt);
    starsB_->drawQuads(width, height, world.tolerances.point);
    renderer.setState(kBlendState, kBlendAdditive);
    renderer.setTexture(kPlanetStarTextureA);
    setWorldRotation(0.0f, turnA_, 0.0f);
    starsA_->drawWithImpostors(width, height, world.tolerances.point);
    renderer.setTexture(kPlanetStarTextureB);
    setWorldRotation(0.0f, turnB_, 0.0f);
    starsB_->drawWithImpostors(width, height, world.tolerances.point);
    renderer.setState(kDepthState, kDepthOn);
    renderer.setState(kDepthState, kDepthWritesOff);
    renderer.setState(kCullState, kCullCounterClockwise);
  }

  // The local matrix hides the global world inside this function, so the world's tolerances cannot
  // be reached by that name here.
  static void setWorldRotation(float x, float y, float z) {
    Matrix4 world{};
    world.setIdentity();
    world.rotateEulerRadians(x, y, z);
    renderer.setWorldMatrix(&world.m[0][0]);
  }

  std::unique_ptr<Petals> starsA_ = std::make_unique<Petals>(&renderer, kGalaxyCapacity);
  std::unique_ptr<Petals> starsB_ = std::make_unique<Petals>(&renderer, kGalaxyCapacity);
  VertexBufferContainer planet_;
  OrbitCamera camera_{0.0f, kStartVertical, 0.0f};
  // The view of the last frame that had a direction to look along: identity
  // until the camera leaves the centre.
  Matrix4 view_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  float turnA_ = 0.0f;
  float turnB_ = 0.0f;
  // The last drawn frame's time; 0 until a frame was drawn.
  float dt_ = 0.0f;
};

}  // namespace

bool runPlanetScene() {
  PlanetScene scene;
  scene.setUp();
  // Kept in a variable because cleanUp must still run before the result is returned.
  const bool result = scene.run();
  scene.cleanUp();
  return result;
}

}  // namespace kro
