// The synapse scene.
#include "demo/scenes/objects/synapse_scene.h"

#include <cmath>
#include <cstdio>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/checked_textures.h"
#include "demo/scenes/galaxy/orbit_camera.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/timed_frame.h"
#include "demo/scenes/viewed_frame.h"
#include "formats/objects/object_set.h"
#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/crt/random.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

// Builds a random tree of nodes, fills one container with a mesh of unit radius and draws that
// mesh once per node. Each drawn frame walks the tree twice from the same turning root matrix:
// onto the back buffer over a grey quad, then into the scene target for the radial blur. A node
// passes its position and turn down to its children but not its scale. The tree and the container
// are held together in one struct and released together on every exit.
constexpr uint32_t kSynapseEndSecond = 169;

// With a mesh of unit radius a child's bounding sphere just touches its parent's: 1 + 0.666 =
// 1.666 parent sizes between the centres. Change this together with kChildSize, or the copies
// drift apart or sink into each other.
constexpr float kChildReach = 1.666f;
constexpr float kChildSize = 0.666f;
constexpr int kDegrees = 360;
constexpr float kPi = 3.1415927f;
constexpr float kPerDegree = 0.0055555557f;  // 1 / 180
constexpr float kRootSize = 10.0f;

// Ids 0, 2, 4, 6: the levels' pictures; 1, 3, 5, 7 their normal maps; 8 the
// environment. Level 3 does not exist, so 6 and 7 are made and never bound.
constexpr int32_t kSynapseTextureCount = 9;
constexpr int32_t kSynapseEnvTexture = 8;
constexpr float kSynapseBumpStrength = 8.0f;

// Position, normal, uv.
constexpr uint32_t kSynapseFlags = 0x8D;
constexpr int kSynapseNormalMatrixEnvEffect = 6;
constexpr int32_t kSynapseBlurPasses = 4;
constexpr float kSynapseBlurSpread = 0.1f;
constexpr float kSynapseBackgroundGrey = 0.75f;

// The root's children can reach 16.66 + 6.66 = 23.32 from the centre, so the camera circles within
// the range of the branches, not outside the tree.
constexpr float kSynapseCameraDistance = 20.5f;
constexpr float kStartB = 4.1887903f;
constexpr float kStartA = -0.19634955f;
// Per frame unit: the tree's turn in degrees about x, y and z, and the
// camera's angles in radians (one and a tenth of a degree).
constexpr Vec3 kTreeTurnRate{0.2f, 0.16666667f, 0.045454547f};
constexpr float kCameraRateB = 0.017453292f;
constexpr float kCameraRateA = 0.0017453294f;

int randomDegrees() { return rand() % kDegrees; }

void makeSynapseTextures() {
  // Level n uses ids 2n and 2n + 1 and files numbered n + 1: level 2 loads texturex3.png as 4 and
  // bumpx3.png as 5. drawSynapseNode relies on this numbering.
  for (int32_t level = 0; level < 4; ++level) {
    char path[64];
    std::snprintf(path, sizeof path, "data/synapse/texturex%d.png", level + 1);
    loadColourTexture(2 * level, path, 0, 0);
    std::snprintf(path, sizeof path, "data/synapse/bumpx%d.png", level + 1);
    makeNormalMapTexture(2 * level + 1, path, kSynapseBumpStrength);
  }
  loadColourTexture(kSynapseEnvTexture, "data/synapse/phongx.png", 0, 0);
}

// The mesh scaled to unit bounding radius in the container; false when the
// file gives no mesh.
bool fillSynapseMesh(VertexBufferContainer* container) {
  ObjectSet set;
  set.tolerances = world.tolerances;
  set.renderer = &renderer;
  MeshObject* mesh = loadFirstObjectMesh(set, "data/synapse.3d");
  if (mesh == nullptr) return false;
  const float radius = static_cast<float>(mesh->boundingRadius());
  // A mesh gathered at one point has no size to scale to: it stays as it is.
  if (radius > 0.0f) {
    // Dividing by the radius makes a node's size its radius in the scene, which the child
    // distances build on.
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
      Vec3& p = mesh->vertices[i].position;
      p.set(p.x / radius, p.y / radius, p.z / radius);
    }
  }
  // The normals are computed from the scaled positions, so this follows the scaling and precedes
  // the filling of the container.
  mesh->computeNormalsWithAdjacency(kAllFaces, set.tolerances);
  container->fillFromMesh(mesh, kSynapseFlags);
  container->loadEffect(sceneEffectTexts[kSynapseNormalMatrixEnvEffect]);
  set.clear();
  return true;
}

// Owns both the nodes and the container; releaseTree gives back the two.
struct Tree {
  SynapseNode* root;
  VertexBufferContainer* container;
};

void releaseTree(Tree& tree) {
  freeSynapseNode(tree.root);
  tree.root = nullptr;
  releaseContainer(tree.container);
}

void drawSynapseFrame(const Tree& tree, const Vec3& turn) {
  renderer.setState(kTargetState, kBackBufferCode);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  renderer.clearStencil();
  beginViewedFrame(objectSceneView);
  // This matrix is the root's parent in both passes, so the glow matches the picture on the back
  // buffer.
  Matrix4 t{};
  t.setIdentity();
  t.rotateEulerDegrees(turn.x, turn.y, turn.z);

  renderer.setTexture(kFadeTexture);
  // Depth is off for the grey quad and on again before the tree, whose overlapping copies need the
  // test.
  renderer.setState(kDepthState, kDepthOff);
  renderer.drawQuad2D(0.0f, 0.0f, static_cast<float>(renderer.targetWidth()),
                      static_cast<float>(renderer.targetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, kSynapseBackgroundGrey,
                      kSynapseBackgroundGrey, kSynapseBackgroundGrey);
  renderer.setState(kDepthState, kDepthOn);
  drawSynapseNode(tree.root, t, tree.container, kSynapseEnvTexture);

  beginSceneFrame();
  renderer.setViewMatrix(&objectSceneView.m[0][0]);
  drawSynapseNode(tree.root, t, tree.container, kSynapseEnvTexture);
  drawRadialBlur(kSynapseBlurPasses, kSynapseBlurSpread);
  // Puts blending, depth and stencil back after the blur, before the bars are drawn.
  renderer.setState(kTargetState, kTargetResetCode);
  drawLetterbox();
}

}  // namespace

// Recursion is depth first: a child's whole subtree takes its random numbers before the next
// child's angles are drawn. Changing the order of any draw gives a different tree from the same
// seed.
SynapseNode* buildSynapseNode(int32_t level, const Vec3& position, float size) {
  if (level >= kSynapseLevels) return nullptr;
  SynapseNode* node = new SynapseNode{};
  node->size = size;
  node->position = position;
  node->level = level;
  node->rotation.z = static_cast<float>(randomDegrees());
  node->rotation.y = static_cast<float>(randomDegrees());
  node->rotation.x = static_cast<float>(randomDegrees());
  const float reach = size * kChildReach;
  const float childSize = size * kChildSize;
  // Level 2 nodes run this loop too: they draw 36 angles and get 18 null children. Skipping it
  // there would shift the random sequence for all later nodes.
  for (SynapseNode*& child : node->children) {
    const float a = static_cast<float>(randomDegrees()) * kPi * kPerDegree;
    const float b = static_cast<float>(randomDegrees()) * kPi * kPerDegree;
    // A point on a sphere of radius reach, with b measured from the z axis and a around it. For
    // the root, a = b = 90 degrees gives about (0, 16.66, 0).
    const Vec3 at(reach * (std::cos(a) * std::sin(b)), reach * (std::sin(a) * std::sin(b)), reach * std::cos(b));
    child = buildSynapseNode(level + 1, at, childSize);
  }
  return node;
}

void freeSynapseNode(SynapseNode* node) {
  if (node == nullptr) return;
  for (SynapseNode* child : node->children) freeSynapseNode(child);
  delete node;
}

void drawSynapseNode(const SynapseNode* node, const Matrix4& parent, VertexBufferContainer* container, int32_t env) {
  Matrix4 w{};
  w.setIdentity();
  w.scale(node->size, node->size, node->size);
  w.rotateEulerDegrees(node->rotation.x, node->rotation.y, node->rotation.z);
  w.translate(node->position.x, node->position.y, node->position.z);
  // The node's own scale, turn and offset apply first, then the parent's frame.
  w = multiplyMatrices(w, parent);
  // The same placement without the scale. It serves as WORLDN and as the children's parent matrix.
  // Their offsets already include the parent's size: passing w instead would put a child of the
  // root at 166.6 rather than 16.66.
  Matrix4 n{};
  n.setIdentity();
  n.rotateEulerDegrees(node->rotation.x, node->rotation.y, node->rotation.z);
  n.translate(node->position.x, node->position.y, node->position.z);
  n = multiplyMatrices(n, parent);

  container->bindTexture("tex", 2 * node->level);
  container->bindTexture("bump", 2 * node->level + 1);
  container->bindTexture("env", env);
  container->setViewProjMatrix("VIEWPROJ");
  container->setMatrix("WORLD", w);
  container->setMatrix("WORLDN", n);
  renderer.currentContainer = container;
  renderer.renderWithMaterial();
  for (const SynapseNode* child : node->children) {
    if (child != nullptr) drawSynapseNode(child, n, container, env);
  }
}

bool runSynapseScene(int32_t /*value*/) {
  Tree tree{nullptr, new VertexBufferContainer()};
  tree.container->bindRenderer(&renderer);
  tree.root = buildSynapseNode(0, Vec3(0.0f, 0.0f, 0.0f), kRootSize);
  makeSynapseTextures();
  setUpVector(0.0f, -1.0f, 0.0f);
  // The textures already exist at this point, so a missing mesh means freeing all nine ids as well
  // as the tree.
  if (!fillSynapseMesh(tree.container)) {
    releaseTree(tree);
    for (int32_t id = 0; id < kSynapseTextureCount; ++id) renderer.freeTexture(id);
    return true;
  }
  objectSceneView.setIdentity();
  Vec3 turn(0.0f, 0.0f, 0.0f);
  OrbitCamera camera{kSynapseCameraDistance, kStartA, kStartB};
  startFrameTimer();

  // No frame measured yet: nothing moves before the first drawn frame.
  float dt = 0.0f;
  FrameStart start = FrameStart::kTimeUp;
  while (framesGoOn(start = startTimedFrame(kSynapseEndSecond))) {
    if (start == FrameStart::kDraw) {
      const Vec3 eye = camera.eye();
      // The root stands at the origin, so the negated eye position is the direction to look in.
      aimView(objectSceneView, eye, Vec3(-eye.x, -eye.y, -eye.z), 0.0f);
      drawSynapseFrame(tree, turn);
      dt = static_cast<float>(frameDelta());
      drawFadeCurtains(dt);
      renderer.endFrame();
      renderer.present();
    }
    // The turn and the camera advance on passes without drawing too, by the last measured dt.
    turn.x += kTreeTurnRate.x * dt;
    turn.y += kTreeTurnRate.y * dt;
    turn.z += kTreeTurnRate.z * dt;
    camera.horizontal += kCameraRateB * dt;
    camera.vertical += kCameraRateA * dt;
  }
  // Every exit frees the tree and the container, Escape and Space too.
  releaseTree(tree);
  // When the show is to stop, the Escape word is left as it is; it is cleared only when the next
  // scene follows.
  if (!sceneGoesOn(start)) return false;
  inputState.keyDown[VK_ESCAPE] = 0;
  return true;
}

}  // namespace kro
