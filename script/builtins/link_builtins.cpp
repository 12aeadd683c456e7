/*
 * Turns the LINK lines of an added object's text into physics joints. The two setLinks built-ins
 * differ only in damping and share makeLinks, which hands each matching line to the fixed-point or
 * the body-to-body routine. Both take the centre of the listed vertices, carry it into the world
 * by the object's start pose, and convert that point back into each body's own frame as an anchor.
 * The first joint creates a chain whose head is kept on a mesh, and later joints are appended to
 * that chain.
 */
#include "script/builtins/link_builtins.h"

#include <cstdio>
#include <vector>

#include "foundation/text.h"
#include "foundation/tokenizer.h"
#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "script/builtins/object_builtins.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr float kDefaultLinkDamping = 0.1f;
// Room of one copied link line; the tokenizer's lines are no longer.
constexpr int kLinkLineSize = 1024;

// An added object's start frame: R rotates by its start rotation, M then
// translates to its start position. Without an animation record the start
// pose is the origin.
struct StartFrame {
  Matrix4 rotation;
  Matrix4 placement;
};

// k indexes the start tables unchecked; callers first validate it through countedAddedObject.
StartFrame startFrame(int32_t k) {
  Vec3 position(0, 0, 0);
  Vec3 angles(0, 0, 0);
  if (world.animBlock != nullptr) {
    position = world.animBlock->addedStartPositions[k];
    angles = world.animBlock->addedStartRotations[k];
  }
  StartFrame f{};
  f.rotation.setIdentity();
  f.rotation.rotateEulerDegrees(angles.x, angles.y, angles.z);
  // The rotation is copied before the translation goes in, so buildLinkAnchor can undo the two
  // separately.
  f.placement = f.rotation;
  f.placement.translate(position.x, position.y, position.z);
  return f;
}

// The mean local position of the listed vertices: indices outside the mesh
// are dropped, the divisor counts the rest duplicates included, and each
// distinct vertex is summed once. False for a list with no vertex left.
bool listedCentre(const MeshObject& m, const char* list, Vec3& centre) {
  int32_t indices[kMaxLinkVertices] = {};
  const int32_t parsed = parseIntList(list, indices, kMaxLinkVertices);
  std::vector<uint8_t> flagged(static_cast<size_t>(m.vertexCount), 0);
  int32_t count = 0;
  for (int32_t i = 0; i < parsed; ++i) {
    if (indices[i] < 0 || indices[i] >= m.vertexCount) continue;
    // For the list "2 2 5" count reaches 3 while only vertices 2 and 5 are flagged, so the centre
    // is (v2 + v5) / 3.
    flagged[static_cast<size_t>(indices[i])] = 1;
    ++count;
  }
  if (count == 0) return false;
  Vec3 sum(0, 0, 0);
  for (int32_t v = 0; v < m.vertexCount; ++v) {
    if (flagged[static_cast<size_t>(v)] != 0) sum = sum.plus(m.vertices[v].position.x, m.vertices[v].position.y,
                                                             m.vertices[v].position.z);
  }
  const float c = static_cast<float>(count);
  centre = Vec3(sum.x / c, sum.y / c, sum.z / c);
  return true;
}

void markLinked(int32_t k, float damping) {
  Prop& body = scriptBodies[k];
  body.damping = damping;
  body.chainIndex = k;
  body.linked = 1;
}

void pointJoint(EnvPhysic& env, int32_t add, MeshObject& m, const char* line, float damping) {
  Vec3 local(0, 0, 0);
  if (!listedCentre(m, parenthesisContent(line), local)) return;
  const StartFrame f = startFrame(add);
  const Vec3 p = transformPoint(local, f.placement);
  // This undoes the placement just applied, so the anchor equals local up to rounding.
  const Vec3 anchor = buildLinkAnchor(add, p, f.rotation);
  Prop* const body = &scriptBodies[add];
  PropLink* const head = static_cast<PropLink*>(m.links);
  PropLink* const made = head == nullptr
                             ? env.addPointLinkChain(p.x, p.y, p.z, body, anchor.x, anchor.y, anchor.z)
                             : head->appendPointLink(p.x, p.y, p.z, body, anchor.x, anchor.y, anchor.z);
  if (made == nullptr) return;  // refused: nothing stored
  // Only the first joint sets the head; storing an appended link here would lose the start of the
  // chain.
  if (head == nullptr) m.links = made;
  markLinked(add, damping);
}

void bodyJoint(EnvPhysic& env, int32_t add, MeshObject& m, const char* line, float damping) {
  int32_t other = -1;
  // Text without a number stops here, and so does an object naming itself: the joint needs two
  // different bodies.
  if (std::sscanf(bracketContent(line), "%d", &other) != 1 || other == add) return;
  MeshObject* const partner = countedAddedObject(other);
  Vec3 local(0, 0, 0);
  if (partner == nullptr || !listedCentre(m, parenthesisContent(line), local)) return;
  const StartFrame fa = startFrame(add);
  const StartFrame fb = startFrame(other);
  // One world point serves both anchors, so they coincide in the start pose. The vertex list
  // indexes the mesh whose text holds the line, not the partner's.
  const Vec3 w = transformPoint(local, fa.placement);
  const Vec3 a = buildLinkAnchor(add, w, fa.rotation);
  const Vec3 b = buildLinkAnchor(other, w, fb.rotation);
  Prop* const bodyA = &scriptBodies[add];
  Prop* const bodyB = &scriptBodies[other];
  // The chain hangs on the partner's mesh, not on the object whose text holds the line.
  PropLink* const head = static_cast<PropLink*>(partner->links);
  PropLink* const made = head == nullptr ? env.addLinkChain(bodyA, bodyB, a.x, a.y, a.z, b.x, b.y, b.z)
                                         : head->appendLink(bodyA, bodyB, a.x, a.y, a.z, b.x, b.y, b.z);
  if (made == nullptr) return;
  if (head == nullptr) partner->links = made;
  markLinked(add, damping);
  markLinked(other, damping);
}

// Existing chains are not cleared, so a second call for the same object appends its joints again.
int32_t makeLinks(int32_t wo, int32_t add, float damping) {
  EnvPhysic* const env = scriptEnvironment(wo);
  MeshObject* const m = countedAddedObject(add);
  if (env == nullptr || m == nullptr || m->objectText == nullptr) return 0;
  int pos = 0;
  char line[kLinkLineSize] = {};
  // Each line is copied: the bracket utilities below share the tokenizer's
  // buffers with nextLine.
  while (const char* read = nextLine(m->objectText, &pos)) {
    copyString(line, read);
    if (!containsText(line, "LINK")) continue;
    if (containsText(line, "SLINK")) pointJoint(*env, add, *m, line, damping);
    if (containsText(line, "DLINK")) bodyJoint(*env, add, *m, line, damping);
  }
  return 0;
}

}  // namespace

int32_t parseIntList(const char* text, int32_t* values, int32_t capacity) {
  int32_t count = 0;
  int pos = 0;
  while (count < capacity) {
    const char* const token = nextWord(text, &pos);
    if (token == nullptr) break;
    // A token that is not a number leaves count alone and the next one reuses the slot: "3 x 5"
    // stores 3 and 5 and returns 2.
    if (std::sscanf(token, "%d", &values[count]) == 1) ++count;
  }
  return count;
}

Vec3 buildLinkAnchor(int32_t k, const Vec3& p, const Matrix4& rotation) {
  const Vec3 start = world.animBlock != nullptr ? world.animBlock->addedStartPositions[k] : Vec3(0, 0, 0);
  Matrix4 inverse{};
  inverse.setInverse(rotation);
  // The start position comes off first because the placement added it last; rotation must
  // therefore hold no translation. With start (10, 0, 0) and no rotation, p (12, 1, 0) gives (2,
  // 1, 0).
  return transformPoint(p.minus(start.x, start.y, start.z), inverse);
}

int32_t setLinksAdded(ScriptVariable* arguments) {
  return makeLinks(arguments[0].intValue, arguments[1].intValue, kDefaultLinkDamping);
}

int32_t setLinksAddedFriction(ScriptVariable* arguments) {
  return makeLinks(arguments[0].intValue, arguments[1].intValue, arguments[2].floatValue);
}

}  // namespace kro
