// The torus scene.
#include "demo/scenes/galaxy/tore_scene.h"

#include <cstdlib>
#include <memory>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/galaxy/galaxy_particles.h"
#include "demo/scenes/galaxy/orbit_camera.h"
#include "demo/scenes/galaxy/tore_motion.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/timed_frame.h"
#include "demo/scenes/viewed_frame.h"
#include "demo/show_clock.h"
#include "formats/objects/object_file_size.h"
#include "formats/objects/object_set.h"
#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "render/textures/picture_files.h"
#include "script/builtins/scene_state.h"
#include "world/owned_objects.h"
#include "world/particles/petals.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kToreEndSecond = 221;

constexpr const char* kTorePath = "data/tore.3d";
constexpr int32_t kToreStarTextureA = kGalaxyTextureA;
constexpr int32_t kToreStarTextureB = kGalaxyTextureB;
constexpr int32_t kSurfaceTexture = 3;
constexpr int32_t kToreBumpTexture = 4;
constexpr int32_t kPhongTexture = 5;
constexpr int kToreGreyBytes = 1;
constexpr float kToreBumpStrength = 4.0f;
// Position, normal, colour and coordinates with the two-matrix blend.
constexpr uint32_t kToreFlags = 0x21808D;
constexpr int32_t kToreBlendEnvEffect = 0;
constexpr int32_t kToreQuadShader = 1;

constexpr float kToreStartDistance = 50.0f;
constexpr float kStartAngle = 0.7853982f;
// The eye sits this much above (y is down) its point on the sphere.
constexpr float kToreEyeLift = 1.5f;

constexpr int32_t kToreBlurPasses = 8;
constexpr float kToreBlurSpread = 0.05f;

// Texture stages the torus effect reads, by slot name.
constexpr int32_t kTexSlot = 1;
constexpr int32_t kBumpSlot = 2;
constexpr int32_t kEnvSlot = 6;

// A colour picture of the scene: its texture id, path, alpha mode and flags.
struct TorePicture {
  int32_t id;
  const char* path;
  int alphaMode;
  int32_t flags;
};
constexpr TorePicture kSurfacePicture = {kSurfaceTexture, "data/green.png", 2, 1};
constexpr TorePicture kPicturesAfterBump[] = {
    {kPhongTexture, "data/phong2.png", 0, 0},
    {6, "data/star.png", 0, 1},
};

// The textures in id order: the galaxy's star sprites and unused background,
// the torus's surface, the bump picture as a normal map, then the highlight
// and star pictures.
void loadToreTextures() {
  loadGalaxyTextures();
  loadColourTexture(kSurfacePicture.id, kSurfacePicture.path, kSurfacePicture.alphaMode, kSurfacePicture.flags);
  Image bump{};
  if (loadCheckedPicture("data/bump.png", 0, PictureNeed{kToreGreyBytes, 0, 0, 0}, bump)) {
    renderer.createNormalMap(kToreBumpTexture, bump.pixels, bump.width, bump.height, kToreBumpStrength);
    std::free(bump.pixels);
  } else {
    renderer.freeTexture(kToreBumpTexture);
  }
  for (const TorePicture& p : kPicturesAfterBump) loadColourTexture(p.id, p.path, p.alphaMode, p.flags);
}

// The torus of the file's first node, prepared for the blended environment
// effect and compiled; null (after one notice) when the file gives none.
VertexBufferContainer* compileTore() {
  ObjectSet set;
  set.tolerances = world.tolerances;
  if (!set.load(kTorePath)) {
    fileNotice(kTorePath, kMaxObjectFileBytes, "cannot be read");
    return nullptr;
  }
  MeshObject* const mesh = set.nodes.head != nullptr ? set.nodes.head->payload.nodeMesh : nullptr;
  if (mesh == nullptr || mesh->faceCount < 1) {
    dataNotice(kTorePath, "has no mesh in its first node");
    return nullptr;
  }
  mesh->flipWinding(1);
  mesh->clearMarks();
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    mesh->faces[f].texture = kSurfaceTexture;
    mesh->faces[f].texture2 = kToreBumpTexture;
  }
  // Blend weight 0 runs from the inner rim (0) to the outer one (1).
  mesh->fillVertexParameter(0, 'R');
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    MeshVertex& v = mesh->vertices[i];
    v.bones[0] = 0;
    v.bones[1] = 4;
    v.weights[1] = 1.0f - v.weights[0];
  }
  VertexBufferContainer* const tore = renderer.compileMesh(mesh, kToreFlags);
  if (tore == nullptr) {
    dataNotice(kTorePath, "cannot be compiled");
    return nullptr;
  }
  tore->loadEffect(sceneEffectTexts[kToreBlendEnvEffect]);
  return tore;
}

class ToreScene {
 public:
  // False when the scene has no torus and is skipped.
  bool setUp() {
    loadToreTextures();
    setUpVector(0.0f, -1.0f, 0.0f);
    tore_ = compileTore();
    if (tore_ == nullptr) return false;
    makeGalaxy(addToreGalaxy, kToreQuadShader, *starsA_, *starsB_);
    startFrameTimer();
    return true;
  }

  bool run() {
    FrameStart start = FrameStart::kTimeUp;
    while (framesGoOn(start = startTimedFrame(kToreEndSecond))) {
      if (start == FrameStart::kDraw) drawFrame();
      // Frames that draw nothing still move on by the last drawn frame's time.
      motion_.advance(dt_);
    }
    return sceneGoesOn(start);
  }

  void cleanUp() {
    releaseContainer(tore_);
    starsA_.reset();
    starsB_.reset();
  }

 private:
  void drawFrame() {
    // The keys change the camera for the next frame.
    cameraEye = camera_.eye();
    camera_.steer();
    cameraTarget = Vec3(0.0f, 0.0f, 0.0f);
    cameraEye.y -= kToreEyeLift;
    aimView(objectSceneView, cameraEye, cameraTarget.minus(cameraEye.x, cameraEye.y, cameraEye.z), 0.0f);

    renderer.setState(kTargetState, kBackBufferCode);
    renderer.setState(kDepthBiasState, kDepthBiasNone);
    beginViewedFrame(objectSceneView);
    Matrix4 world{};
    world.setIdentity();
    renderer.setWorldMatrix(&world.m[0][0]);
    drawTori();
    drawGalaxy();

    beginSceneFrame();
    renderer.setViewMatrix(&objectSceneView.m[0][0]);
    renderer.setState(kDepthState, kDepthOff);
    drawTori();
    drawGalaxy();

    drawRadialBlur(kToreBlurPasses, kToreBlurSpread);
    drawLetterbox();
    dt_ = static_cast<float>(frameDelta());
    drawFade(dt_);
    renderer.endFrame();
    renderer.present();
  }

  void drawTori() {
    for (int32_t i = 0; i < kToreCopies; ++i) {
      const float s = motion_.toreScale(i);
      Matrix4 m{};
      m.setIdentity();
      m.scale(s, s, s);
      renderer.setState(kDepthState, kDepthOff);
      renderer.setState(kAlphaTestState, kAlphaTestOn);
      renderer.setState(kAlphaTestState, kAlphaReference128);
      renderer.setState(kAlphaTestState, kAlphaGreater);
      renderer.setTexture(kPhongTexture);
      tore_->clearTextureSlots();
      tore_->setTextureSlot("tex", kTexSlot);
      tore_->setTextureSlot("bump", kBumpSlot);
      tore_->setTextureSlot("env", kEnvSlot);
      tore_->setViewProjMatrix("VIEWPROJ");
      tore_->setMatrix("WORLD", m);
      tore_->setMatrix("WORLD2", m);
      renderer.currentContainer = tore_;
      renderer.renderWithMaterial();
    }
    renderer.setState(kStage1State, kStage1Off);
  }

  void drawGalaxy() {
    const float width = static_cast<float>(renderer.targetWidth());
    const float height = static_cast<float>(renderer.targetHeight());
    for (int32_t j = 0; j < kGalaxyCopies; ++j) {
      const Matrix4 n = motion_.galaxyCopy(j);
      renderer.setState(kDepthState, kDepthOff);
      renderer.setState(kBlendState, kBlendAdditive);
      renderer.setTexture(kToreStarTextureA);
      setTurnedWorld(motion_.turnA, n);
      starsA_->drawWithImpostors(width, height, world.tolerances.point);
      renderer.setTexture(kToreStarTextureB);
      setTurnedWorld(motion_.turnB, n);
      starsB_->drawWithImpostors(width, height, world.tolerances.point);
    }
  }

  // world := (turn about y) x copy.
  static void setTurnedWorld(float turn, const Matrix4& copy) {
    Matrix4 r{};
    r.setIdentity();
    r.rotateEulerRadians(0.0f, turn, 0.0f);
    const Matrix4 world = multiplyMatrices(r, copy);
    renderer.setWorldMatrix(&world.m[0][0]);
  }

  VertexBufferContainer* tore_ = nullptr;  // owned
  std::unique_ptr<Petals> starsA_ = std::make_unique<Petals>(&renderer, kGalaxyCapacity);
  std::unique_ptr<Petals> starsB_ = std::make_unique<Petals>(&renderer, kGalaxyCapacity);
  OrbitCamera camera_{kToreStartDistance, kStartAngle, kStartAngle};
  ToreMotion motion_{};
  // The last drawn frame's time; 0 until a frame was drawn.
  float dt_ = 0.0f;
};

}  // namespace

bool runToreScene() {
  ToreScene scene;
  if (!scene.setUp()) {
    scene.cleanUp();
    return true;
  }
  const bool result = scene.run();
  scene.cleanUp();
  return result;
}

}  // namespace kro
