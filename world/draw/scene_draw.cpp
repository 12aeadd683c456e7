// World::drawScene: the whole World once for one camera. The passes run in a
// fixed order (opaque ordinary objects far to near, mirrors, the other opaque
// objects, kind-2 bump objects, blended layers, added objects, light-group
// shadows) and leave the Renderer in the state the overlays expect.
#include <cmath>
#include <memory>

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/draw/scene_draw.h"
#include "world/world.h"

namespace kro {
namespace {

using namespace drawstate;

// Pass C's temporary sun: far away and faint.
constexpr float kBumpSunDistance = 250.0f;
constexpr float kBumpSunAttenuation = 0.002f;
// The sun light of a sunlit added object, 10 units up its light path.
constexpr float kAddedSunDistance = 10.0f;
constexpr float kAddedSunAttenuation = 0.025f;
constexpr float kAddedSunRange = 50.0f;
// The sunlit test looks half a unit below the object's reference point.
constexpr float kSunTestDrop = 0.5f;

// Bump-mapped objects are left out because their layer is compiled with the bump flags for the
// bump effect; pass C draws the kind-2 ones.
bool drawnWorldObject(const World& w, int32_t i) {
  return w.objects[i].mesh != nullptr && w.objects[i].mesh->visible != 0 && w.objects[i].bumpMapped == 0;
}

// Only ever turns a mesh's visible flag off: a mesh already hidden is skipped, and the object's
// own visible word overrides a passed box test. The passes read the mesh flag, so this has to run
// before them.
void narrowVisibility(World& w) {
  for (int32_t j = 0; j < w.objectCount; ++j) {
    MeshObject* const o = w.objects[j].mesh;
    if (o == nullptr || o->visible == 0) continue;
    o->visible = w.objectBoxVisible(j, 0) ? 1 : 0;
    if (w.objects[j].visible == 0) o->visible = 0;
  }
}

// Pass A: the opaque layers of the ordinary world objects, farthest first.
void drawOrdinaryFarToNear(World& w, const Vec3& eye) {
  Renderer& r = *w.renderer;
  // One key per ordinary object with a mesh, so objectCount must stay within kMaxWorldObjects.
  std::unique_ptr<DistanceKey[]> keys(new DistanceKey[kMaxWorldObjects]);
  int32_t count = 0;
  // Cleared for every object, not just the ordinary ones, and before the early return below,
  // because pass D skips whatever carries the flag; a value left from the last frame would drop
  // that object's blended layers.
  for (int32_t j = 0; j < w.objectCount; ++j) {
    if (w.objects[j].mesh != nullptr) w.objects[j].mesh->reflectFlag = 0;
  }
  for (int32_t j = 0; j < w.objectCount; ++j) {
    const MeshObject* const o = w.objects[j].mesh;
    if (o == nullptr || o->objectType != kTypeOrdinary) continue;
    const Vec3 d = eye.minus(o->POS.x, o->POS.y, o->POS.z);
    // Hidden objects are sorted too and dropped only when drawing, so visibility does not alter
    // the permutation that the sort produces.
    keys[count++] = DistanceKey{std::sqrt(d.lengthSquared()), j};
  }
  sortByKey(keys.get(), count);
  r.setState(kBlend, kBlendOff);
  r.setState(kDepthBias, kBiasNone);
  r.setGroupCallback(0, nullptr);
  // The return comes after the blend, bias and callback settings, so these still take effect for
  // the later passes when the ordinary objects are skipped.
  if (w.skipWorldPass != 0) return;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = keys[k].index;
    if (!drawnWorldObject(w, j)) continue;
    setWorldObjectMatrix(w, j);
    r.setState(kCull, kCullCounterClockwise);
    r.setState(kGroups, kGroupsOpaque);
    r.setState(kLighting, kLightingOff);
    r.setState(kDepth, kDepthOn);
    r.setState(kDepth, kDepthLessEqual);
    drawWorldObject(w, j, w.objects[j].layerBuffer);
  }
}

// Pass B: the opaque layers of the world objects that are neither ordinary
// nor of the never-drawn type.
void drawOtherOpaque(World& w) {
  Renderer& r = *w.renderer;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (!drawnWorldObject(w, i)) continue;
    setWorldObjectMatrix(w, i);
    const uint32_t type = w.objects[i].mesh->objectType;
    if (type == kTypeOrdinary || type == kTypeNeverDrawn) continue;
    // Type 0 is drawn with counter-clockwise culling and the other types with clockwise; kind2Pass
    // reverses this for the types drawn here.
    r.setState(kCull, w.kind2Pass != 0 ? kCullCounterClockwise : kCullClockwise);
    r.setState(kGroups, kGroupsOpaque);
    r.setState(kLighting, kLightingOff);
    r.setState(kDepth, kDepthOn);
    drawWorldObject(w, i, w.objects[i].layerBuffer);
  }
}

// Pass C: the bump-mapped kind-2 objects with the world bump effect.
void drawKind2Bump(World& w, const Vec3& eye) {
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const MeshObject* const o = w.objects[i].mesh;
    // drawnWorldObject keeps bump-mapped objects out of passes A, B and D, so this test and that
    // one must stay complementary, or an object would be drawn by two passes with one container.
    if (o == nullptr || o->visible == 0 || o->objectType != kTypeKind2 || w.objects[i].bumpMapped != 1) continue;
    drawBumpObject(w, i, eye, kBumpSunDistance, kBumpSunAttenuation, sunLightColour(w));
  }
}

// Pass D: the blended layers of every world object not drawn as a mirror
// surface this frame.
void drawBlended(World& w) {
  Renderer& r = *w.renderer;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (!drawnWorldObject(w, i)) continue;
    const MeshObject& o = *w.objects[i].mesh;
    // The flag was cleared in pass A, ahead of the mirror pass, so a nonzero value here dates from
    // this frame.
    if (o.reflectFlag != 0) continue;
    setWorldObjectMatrix(w, i);
    if (w.kind2Pass != 0) {
      // The same reversal as in pass B, here covering type 0 as well: with kind2Pass set it is
      // culled clockwise and the other types counter-clockwise.
      r.setState(kCull, o.objectType != 0 ? kCullCounterClockwise : kCullClockwise);
      if ((o.objectType == kTypeKind2 && o.mirror > 0) || o.objectType == kTypeNeverDrawn) continue;
    } else {
      if (o.objectType == kTypeNeverDrawn) continue;
      r.setState(kCull, o.objectType != 0 ? kCullClockwise : kCullCounterClockwise);
    }
    // The opaque passes draw the same containers; this state alone selects the blended groups, so
    // it must be set before each draw that relies on it.
    r.setState(kGroups, kGroupsBlended);
    r.setState(kLighting, kLightingOff);
    r.setState(kDepth, kDepthOn);
    drawWorldObject(w, i, w.objects[i].layerBuffer);
  }
}

// An index outside the table, such as the negative one of an added object in no world object,
// counts as not hidden, so that object is still drawn.
bool containingObjectHidden(const World& w, int32_t c) {
  return c >= 0 && c < w.objectCount && w.objects[c].mesh != nullptr && w.objects[c].mesh->visible == 0;
}

// The two added-object loops.
void drawAddedObjectLoops(World& w) {
  Renderer& r = *w.renderer;
  Matrix4 identity{};
  identity.setIdentity();
  // The sun is considered only when the world has no objects or at least one kind-2 object;
  // otherwise the point test below is never made.
  bool sunCandidate = w.objectCount == 0;
  for (int32_t j = 0; j < w.objectCount && !sunCandidate; ++j) {
    sunCandidate = w.objects[j].mesh != nullptr && w.objects[j].mesh->objectType == kTypeKind2;
  }
  for (int32_t i = 0; i < w.addedCount; ++i) {
    MeshObject* const o = w.addedObjects[i].mesh;
    if (o == nullptr) continue;
    // Reset before any of the skips below, so an object that is not drawn sunlit this frame does
    // not keep last frame's 1.
    o->drawFlags[0] = 0;
    const int32_t c = o->worldIndex;
    if (c >= 0 && (o->objectType & kTypeSecondLoop) != 0) continue;
    if (w.addedObjects[i].visible != 1) continue;
    if (containingObjectHidden(w, c)) continue;
    const Vec3 p = addedReferencePoint(*o);
    r.setState(kCull, kCullCounterClockwise);
    // The order matters: c < 0 is tested first so that objects[c] is never read with a negative
    // index, and the point test runs only once the cheaper conditions hold.
    const bool sunlit = sunCandidate && (c < 0 || w.objects[c].mesh->objectType == kTypeKind2) &&
                        w.isPointFree(p.x, p.y - kSunTestDrop, p.z);
    const Matrix4 m = multiplyMatrices(addedObjectMatrix(*o), r.worldBaseMatrix);
    if (sunlit) {
      const Vec3 s = unitSunDirection(w);
      const Vec3 colour = sunLightColour(w);
      // One past the counted lights, so none of those is overwritten. Each sunlit object sets this
      // light again from its own reference point just before its draw.
      const int32_t sun = r.lightCount;
      // sunDirection points away from the sun, so subtracting it moves towards the sun: p = (2, 1,
      // 3) with s = (0, -1, 0) puts the light at (2, 11, 3).
      r.setPointLight(sun, p.minus(kAddedSunDistance * s.x, kAddedSunDistance * s.y, kAddedSunDistance * s.z),
                      colour.x, colour.y, colour.z, kAddedSunAttenuation, kAddedSunRange);
      w.renderReflectiveAdded(i, sun, p, m, identity, -1, 0, 0, nullptr);
      o->drawFlags[0] = 1;
    } else {
      w.renderReflectiveAddedSkinned(i, p, m, identity, -1, -1, 0, 0, nullptr);
    }
  }
  for (int32_t i = 0; i < w.addedCount; ++i) {
    MeshObject* const o = w.addedObjects[i].mesh;
    // A bit test, not a comparison of the whole type: type 6 (4 + 2) is drawn here too. No sunlit
    // test is made in this loop.
    if (o == nullptr || (o->objectType & kTypeSecondLoop) == 0) continue;
    if (containingObjectHidden(w, o->worldIndex)) continue;
    const Vec3 p = addedReferencePoint(*o);
    const Matrix4 m = multiplyMatrices(addedObjectMatrix(*o), r.worldBaseMatrix);
    w.renderReflectiveAddedSkinned(i, p, m, identity, -1, -1, 0, 0, nullptr);
  }
}

}  // namespace

// The set-up order carries the passes: added objects are located, visibility is narrowed, and only
// then are mirrors grouped, since grouping takes visible ones. Pass A has to precede the mirror
// pass, and that pass the blended layers, because of reflectFlag.
void World::drawScene(const Vec3& eye, const Vec3& /*target*/, float targetWidth, float targetHeight,
                      int32_t /*closingShadowPass*/, int32_t /*reserved*/, uint8_t collectMirrors,
                      uint8_t shadowGroups, uint8_t drawMirrors, int32_t secondaryLights) {
  if (renderer == nullptr) return;
  Renderer& r = *renderer;
  r.pointTolerance = tolerances.point;
  // Reset comes first, or it would discard the callback registered next. That callback takes its
  // bump values from module-level state, not from arguments.
  sceneDrawCallbacks.reset();
  sceneDrawCallbacks.setCallback(&World::setObjectColourParams);
  r.setState(kAlphaTest, kAlphaTestOff);
  setKind2StencilStates(*this);

  for (int32_t i = 0; i < addedCount; ++i) {
    MeshObject* const o = addedObjects[i].mesh;
    if (o == nullptr) continue;
    const Vec3 p = addedReferencePoint(*o);
    // Refreshed on every scene draw, as the added-object loops use it to hide an object along with
    // the world object around it and to decide on sunlight.
    o->worldIndex = findObjectAtPoint(p.x, p.y, p.z);
  }
  narrowVisibility(*this);
  for (int32_t i = 0; i < usableLightCount(r); ++i) r.disableLight(i);
  r.setState(kStages, kStagesNoWrap);
  r.setState(kStageOne, kStageOneNothing);
  r.setAmbient(ambientColour.x, ambientColour.y, ambientColour.z);
  r.setState(kDepth, kDepthLessEqual);
  setKind2StencilStates(*this);

  std::unique_ptr<MirrorPlaneRecord[]> mirrors(new MirrorPlaneRecord[kMaxMirrorPlanes]);
  // Stays 0 when mirrors are not collected, which also makes the clearing loop below a no-op.
  const int32_t mirrorCount = collectMirrors != 0 ? groupMirrorPlanes(*this, mirrors.get()) : 0;

  setKind2StencilStates(*this);
  r.textureIdBase = rendererModeWord;
  // The callback cannot receive the offset as an argument, so it is kept in step with
  // textureIdBase here.
  bumpTextureOffset = rendererModeWord;
  drawOrdinaryFarToNear(*this, eye);

  if (collectMirrors != 0 && drawMirrors != 0) {
    drawMirrorPass(*this, mirrors.get(), mirrorCount, targetWidth, targetHeight);
  }
  // Runs even when drawMirrors is 0, because the grouping has already filled the lists by then.
  for (int32_t k = 0; k < mirrorCount; ++k) mirrors[k].objects.clear();

  // Set afresh so that passes B to D do not depend on the states the mirror pass leaves behind.
  r.setState(kLighting, kLightingOff);
  r.setState(kDepth, kDepthOn);
  r.setState(kDepth, kDepthLessEqual);
  setKind2StencilStates(*this);
  drawOtherOpaque(*this);
  drawKind2Bump(*this, eye);
  drawBlended(*this);

  // Pass D leaves the group filter on blended; added objects are to be drawn with all their
  // groups. The half bias applies to them alone and is taken back right after.
  r.setState(kGroups, kGroupsAll);
  r.setState(kBlend, kBlendOff);
  r.setState(kDepthBias, kBiasHalf);
  r.setState(kGroups, kGroupsAll);
  r.setState(kCull, kCullCounterClockwise);
  if (drawAddedObjects != 0) drawAddedObjectLoops(*this);

  r.setState(kDepthBias, kBiasNone);
  setKind2StencilStates(*this);
  if (shadowGroups != 0 && kind2Pass == 0) drawLightGroupPass(*this, eye, secondaryLights);
  r.setState(kDepthBias, kBiasNone);
  setKind2StencilStates(*this);
  r.setState(kGroups, kGroupsAll);
  r.setState(kBlend, kBlendOff);
  // Undoes the offset set before pass A, so later draws use texture ids without it.
  r.textureIdBase = 0;

  // The overlays that follow draw additively without writing depth.
  r.setState(kGroups, kGroupsAll);
  r.setState(kLighting, kLightingOff);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kBlend, kBlendAdd);
  r.setState(kDepth, kDepthWritesOff);
  // Without this the overlays would inherit the matrix of whichever object was drawn last.
  Matrix4 identity{};
  identity.setIdentity();
  r.setWorldMatrix(&identity.m[0][0]);
}

}  // namespace kro
