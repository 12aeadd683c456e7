// runFishesScene: the textures, the fish bodies and the two bubble systems,
// the frames with their glow pass, and the clean-up.
#include "demo/scenes/fishes/fishes_scene.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/checked_textures.h"
#include "demo/scenes/effect_holder.h"
#include "demo/scenes/fishes/fish_bodies.h"
#include "demo/scenes/fishes/fishes_clock.h"
#include "demo/scenes/fishes/fish_table.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/viewed_frame.h"
#include "demo/show_clock.h"
#include "formats/objects/object_file_size.h"
#include "formats/objects/object_set.h"
#include "foundation/math/math_globals.h"
#include "platform/crt/random.h"
#include "platform/win32/virtual_keys.h"
#include "render/textures/picture_files.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "render/containers/vertex_buffer_container.h"
#include "world/owned_objects.h"
#include "world/particles/petals.h"
#include "world/world.h"

namespace kro {

namespace {

// Runs the scene from loading to clean-up. The set-up loads the model, makes the textures, builds
// the bodies around a shared effect and lists one model per place, which drawFishes then indexes
// by fish number. Each drawn frame shows the current state first, then measures its time and uses
// it to move the fishes and bubbles, so a change appears one frame later. The scene's resources
// live in one local object and go with it on every return, while the school stays in the static
// fish table.
constexpr const char* kModelPath = "data/fishes.3d";
constexpr uint32_t kFishesEndSecond = 89;
constexpr uint32_t kClosingSecond = 86;
// The centred picture shows while the counter is above this.
constexpr uint32_t kPictureAfterSecond = 75;
// Ids 0 to 6 are taken by the pictures and the bump map, and 10 to 41 by the caustic frames, so a
// further texture has to stay clear of both ranges.
constexpr int32_t kFishesBackgroundTexture = 0;
constexpr int32_t kBubbleTexture = 5;
constexpr int32_t kFishesPictureTexture = 6;
constexpr int32_t kBubbleCapacity = 1024;
// The camera's fixed direction from the school.
constexpr float kFishesCameraPitch = -0.62831855f;
// In radians, 0.8 pi or 144 degrees; the pitch above is -0.2 pi or -36 degrees.
constexpr float kCameraTurn = 2.5132742f;

struct Picture {
  const char* path;
  int32_t id;
  int32_t alphaMode;
  int32_t flags;
};

// The colour pictures of the scene with their ids, upload modes and flags.
constexpr Picture kFishesPictures[] = {
    {"data/fishes_fond.png", kFishesBackgroundTexture, 2, 0},
    {"data/toki.png", 1, 2, kTextureAlpha},
    {"data/phong4.png", 3, 2, 0},
    {"data/phong5.png", 4, 2, 0},
    {"data/bulle.png", kBubbleTexture, 0, kTextureAlpha},
    {"data/rgb.png", kFishesPictureTexture, 0, kTextureAlpha},
};
constexpr const char* kFishesBumpPath = "data/toki_bump.png";
constexpr int32_t kFishesBumpTexture = 2;
constexpr float kFishesBumpStrength = 4.0f;

// Without a picture its id is freed, so that no picture of an earlier scene
// shows through.
void makeFishesTextures() {
  for (const Picture& p : kFishesPictures) loadColourTexture(p.id, p.path, p.alphaMode, p.flags);
  makeNormalMapTexture(kFishesBumpTexture, kFishesBumpPath, kFishesBumpStrength);
  for (int32_t frame = 0; frame < kCausticFrames; ++frame) {
    // By base name: a .jp2 or .j2k of the same name serves as well.
    char path[40];
    // The names run from caust00 to caust31. The longest path has 20 characters, well within the
    // buffer.
    std::snprintf(path, sizeof path, "data/caustic/caust%02d", frame);
    loadColourTexture(kFirstCausticTexture + frame, path, 0, 0);
  }
}

// The model of fish i: the node keyed i mod the node count, or, in a file
// whose keys are not 0 to count - 1, the node at that place in the list.
std::vector<AnimNode*> fishModels(ObjectSet& set) {
  // One entry per node, so the size is the node count. Keys listed as 2, 0, 1 come out in the
  // order 0, 1, 2; of duplicate keys the first in the list wins. The pointers reach into the set's
  // own nodes and hold only as long as the set keeps them.
  std::vector<AnimNode*> models;
  int32_t place = 0;
  for (KeyedListNode<AnimNode>* node = set.nodes.head; node != nullptr; node = node->next, ++place) {
    AnimNode* chosen = &node->payload;
    for (KeyedListNode<AnimNode>* keyed = set.nodes.head; keyed != nullptr; keyed = keyed->next) {
      if (keyed->key == place) {
        chosen = &keyed->payload;
        break;
      }
    }
    models.push_back(chosen);
  }
  return models;
}

bool hasMesh(const ObjectSet& set) {
  for (const KeyedListNode<AnimNode>* node = set.nodes.head; node != nullptr; node = node->next) {
    const MeshObject* const m = node->payload.nodeMesh;
    // One node with a face is enough, so other nodes may still lack a mesh.
    if (m != nullptr && m->faceCount > 0) return true;
  }
  return false;
}

// What the scene holds between its set-up and its clean-up. The bubble
// systems free themselves with it, on every exit.
struct FishesScene {
  ObjectSet models;
  std::vector<AnimNode*> modelOfFish;
  VertexBufferContainer* effectHolder = nullptr;
  Petals bubblesA{&renderer, kBubbleCapacity};
  Petals bubblesB{&renderer, kBubbleCapacity};
  // Set by the first pass of a frame and handed to the renderer again for the second.
  Matrix4 view{};
  FishesClock clock;
  // Sine of the clock's t, -1 to 1; drawFishes scales it to a swing of at most 40 degrees either
  // way.
  float wag = 0.0f;

  // The bodies first: they borrow the holder's effect.
  ~FishesScene() {
    models.clear();
    releaseContainer(effectHolder);
  }
};

void drawFishes(FishesScene& s) {
  // Also keeps the remainder by count below from dividing by zero.
  if (s.modelOfFish.empty()) return;
  const int32_t count = static_cast<int32_t>(s.modelOfFish.size());
  Matrix4 tail{};
  tail.setIdentity();
  tail.rotateEulerDegrees(0.0f, 40.0f * s.wag, 0.0f);
  for (int32_t i = 0; i < fishCount; ++i) {
    VertexBufferContainer* const c = s.modelOfFish[static_cast<size_t>(i % count)]->nodeContainers[0];
    const Fish& fish = fishTable[i];
    if (c == nullptr || !isFishVisible(fish.position)) continue;
    renderer.setState(kCullState, kCullClockwise);
    // Fishes of one model share a container (with three models, fishes 0, 3 and 6), so the
    // matrices have to be set anew for each fish before its draw.
    c->clearTextureSlots();
    c->setTextureSlot("tex", 1);
    c->setTextureSlot("bump", 2);
    c->setTextureSlot("env", 6);
    Matrix4 head{};
    head.setIdentity();
    // The outlines have their head at the smallest x, so the body's x axis must point against the
    // swimming direction for the fish to move head first.
    head.alignXToDirection(fish.position.x, fish.position.y, fish.position.z, -fish.velocity.x, -fish.velocity.y,
                           -fish.velocity.z);
    c->setViewProjMatrix("VIEWPROJ");
    c->setMatrix("WORLD", head);
    // The swing applies in the fish's own space before the fish is placed. The outline's x starts
    // at 0 at the head, so the tail swings about the head; in the other order it would swing about
    // the world's y axis.
    c->setMatrix("WORLD2", multiplyMatrices(tail, head));
    renderer.currentContainer = c;
    renderer.renderWithMaterial();
  }
}

void setWorldIdentity() {
  Matrix4 identity{};
  identity.setIdentity();
  renderer.setWorldMatrix(&identity.m[0][0]);
}

void drawBubbles(FishesScene& s) {
  renderer.setTexture(kBubbleTexture);
  const float width = static_cast<float>(renderer.targetWidth());
  const float height = static_cast<float>(renderer.targetHeight());
  const struct {
    Petals* system;
    float x;
  } streams[2] = {{&s.bubblesA, 0.0f}, {&s.bubblesB, 60.0f}};
  for (const auto& stream : streams) {
    Matrix4 place{};
    place.setIdentity();
    place.rotateEulerRadians(0.0f, s.clock.alpha, 0.0f);
    place.translate(stream.x, 0.0f, -2.0f);
    renderer.setWorldMatrix(&place.m[0][0]);
    // The states are set again for each stream, so the second does not depend on what the first
    // draw leaves behind.
    renderer.setState(kCullState, kCullCounterClockwise);
    renderer.setState(kBlendState, kBlendOn);
    renderer.setState(kDepthState, kDepthOn);
    renderer.setState(kDepthState, kDepthWritesOff);
    stream.system->drawWithImpostors(width, height, world.tolerances.point);
  }
  renderer.setState(kCullState, kCullCounterClockwise);
  // Ends the kDepthWritesOff set in the loop before anything else is drawn.
  renderer.setState(kDepthState, kDepthOn);
}

// With range 500 the draw runs from -500 to 499, so a scale of 0.2 gives -100 to 99.8.
float spread(int range, float scale) { return static_cast<float>(rand() % 1000 - range) * scale; }

// New bubbles: ten in stream A, five in stream B and now and then five more
// rising from lower down; the draws from rand() in this order.
void addBubbles(FishesScene& s, float dt) {
  for (int n = 0; n < 10; ++n) {
    // Separate variables fix the order of the draws; as arguments of one call they could be
    // evaluated in any order. The number of new bubbles is per drawn frame and does not depend on
    // dt.
    const float x = spread(500, 0.2f);
    const float y = spread(500, 0.5f);
    const float z = spread(500, 0.2f);
    s.bubblesA.addSpark(x, y, z, 10.0f, 500.0f, 10.0f, 0.7f, 1.0f, 1.0f, kBubbleTexture);
  }
  // Runs after the adding, so the new bubbles take part in this frame's step already.
  s.bubblesA.calculate(dt);
  for (int n = 0; n < 5; ++n) {
    const float x = spread(500, 0.02f);
    const float y = spread(500, 0.2f);
    const float z = spread(500, 0.02f);
    s.bubblesB.addSpark(x, y, z, 50.0f, 200.0f, 10.0f, 0.7f, 1.0f, 1.0f, kBubbleTexture);
  }
  // True for 71 to 99, that is 29 of 100 values. The draw is made on every call, whatever its
  // result.
  if (rand() % 100 > 70) {
    for (int n = 0; n < 5; ++n) {
      const float x = spread(500, 0.02f);
      const float y = static_cast<float>(rand() % 500) * 0.05f;
      const float z = spread(500, 0.02f);
      s.bubblesB.addSpark(x, y, z, 80.0f, 200.0f, 10.0f, 0.7f, 1.0f, 1.0f, kBubbleTexture);
    }
  }
  s.bubblesB.calculate(dt);
}

void drawFishesFrame(FishesScene& s, int32_t causticId) {
  const float t = s.clock.t;
  // The offsets move the picture's window along a circle 50 picture widths in radius; at t = 0 the
  // window starts at (0, 50). The second layer has a smaller radius and other rates, so the two
  // drift against each other.
  const float s1 = 50.0f * std::sin(t);
  const float c1 = 50.0f * std::cos(t);
  const float s2 = 20.0f * std::sin(0.33f * t);
  const float c2 = 20.0f * std::cos(0.6f * t);
  const float distance = s.clock.distance;
  // At distance 150 the eye is at about (71.3, -88.2, -98.2). Its negation serves as the
  // direction, so the camera faces the origin at any distance.
  const float eyeX = distance * (std::sin(kCameraTurn) * std::cos(kFishesCameraPitch));
  const float eyeY = distance * std::sin(kFishesCameraPitch);
  const float eyeZ = distance * (std::cos(kCameraTurn) * std::cos(kFishesCameraPitch));
  s.view.setIdentity();
  s.view.setCameraView(eyeX, eyeY, eyeZ, -eyeX, -eyeY, -eyeZ, 0.0f, world.tolerances.point);

  renderer.setState(kTargetState, kBackBufferCode);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  // Has to come before drawFishes, whose culling reads the renderer's current view.
  beginViewedFrame(s.view);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  // The background is drawn with depth off and the fishes after it with depth on.
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kCullState, kCullCounterClockwise);

  const float width = static_cast<float>(renderer.targetWidth());
  const float height = static_cast<float>(renderer.targetHeight());
  renderer.setTexture(kFishesBackgroundTexture);
  renderer.drawQuad2D(0.0f, 0.0f, width, height, s1, c1, s1 + 1.0f, c1 + 1.0f, 1.0f, 1.0f, 1.0f);
  renderer.setState(kBlendState, kBlendOn);
  renderer.drawQuadColor2D(0.0f, 0.0f, width, height, s2, c2, s2 + 1.0f, c2 + 1.0f, 1.0f, 1.0f, 1.0f, 0.5f);
  renderer.setState(kBlendState, kBlendOff);
  renderer.setState(kDepthState, kDepthOn);

  setWorldIdentity();
  renderer.setTexture(causticId);
  drawFishes(s);
  drawBubbles(s);

  beginSceneFrame();
  renderer.setViewMatrix(&s.view.m[0][0]);
  setWorldIdentity();
  renderer.setTexture(causticId);
  drawFishes(s);
  // The centred picture is drawn after the blur and so stays sharp.
  drawRadialBlur(8, 0.05f);

  if (secondsElapsed.load() > kPictureAfterSecond) {
    renderer.setTexture(kFishesPictureTexture);
    renderer.setState(kBlendState, kBlendOn);
    renderer.setState(kDepthState, kDepthOff);
    // On a display 1024 wide the left edge is 512 - 256 = 256.
    renderer.drawQuad2D(static_cast<float>(renderer.displayWidth / 2 - 256),
                        static_cast<float>(renderer.displayHeight / 2 - 256), 512.0f, 512.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                        1.0f, 1.0f, 1.0f);
    renderer.setState(kDepthState, kDepthOn);
    renderer.setState(kBlendState, kBlendOff);
  }
}

}  // namespace

bool runFishesScene() {
  FishesScene s;
  s.models.tolerances = world.tolerances;
  if (!s.models.load(kModelPath) || !hasMesh(s.models)) {
    fileNotice(kModelPath, kMaxObjectFileBytes, "holds no fish model");
    return true;
  }
  makeFishesTextures();
  s.effectHolder = makeEffectHolder(sceneEffectTexts[1]);
  // Needs the effect holder made just before, since the bodies share its effect.
  buildFishBodies(s.models, renderer, s.effectHolder);
  s.modelOfFish = fishModels(s.models);
  setUpVector(0.0f, -1.0f, 0.0f);
  startFrameTimer();
  resetFishTable();
  // The reset leaves the count alone, so without this line the school would start with whatever
  // number an earlier run left.
  fishCount = 1;

  // No frame has been measured before the first drawn one.
  float lastDt = 0.0f;
  while (secondsElapsed.load() < kFishesEndSecond) {
    const int32_t causticId = causticTexture(s.clock);
    if (secondsElapsed.load() >= kClosingSecond) {
      fadeState.fadeSpeed = -1.0f;
      // At 1.5 per unit, the way from 150 down to 1 takes about 99 time units.
      closeInFishesCamera(s.clock, lastDt);
    }
    s.wag = std::sin(s.clock.t);
    if (!pumpMessage()) return false;
    // Keys, drawing and updates all depend on this test. When it fails, the loop still pumps
    // messages and moves the clock on by the last measured time.
    if (renderer.checkLostDevice()) {
      if (inputState.keyDown[VK_ESCAPE] != 0) return false;
      if (inputState.keyDown[VK_SPACE] != 0) return true;
      drawFishesFrame(s, causticId);
      drawLetterbox();
      // Measured after the drawing, and used for the updates here as well as for the clock and the
      // camera of the next pass.
      lastDt = static_cast<float>(frameDelta());
      updateFishes(kFishLimit, lastDt);
      drawFadeQuick(lastDt);
      addBubbles(s, lastDt);
      renderer.endFrame();
      renderer.present();
    }
    advanceFishesClock(s.clock, lastDt);
  }
  // Reached only when the time runs out; an Escape pressed by then is not left for whatever reads
  // the key next.
  inputState.keyDown[VK_ESCAPE] = 0;
  return true;
}

}  // namespace kro
