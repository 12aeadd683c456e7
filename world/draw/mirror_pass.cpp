// Planar mirrors of the scene draw: the visible ordinary mirrors grouped by
// plane, and per plane the stencil mark, the depth pushed back, the world
// reflected into the mark with its light flares, and the mirror surfaces
// drawn over it.
#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/draw/scene_draw.h"
#include "world/world.h"

namespace kro {
namespace {

using namespace drawstate;

constexpr float kSameDirection = 0.999f;
constexpr float kSameDistance = 0.001f;
// The flood from the first mirror object reaches objects two links away.
constexpr int32_t kMirrorFloodDepth = 2;
// Scales half the side of a flare's square; the quad is drawn 2 * s wide and high.
constexpr float kFlareScale = 0.75f;
constexpr float kFlareDepthShift = 0.5f;
// Flare sizes are given for a 1024-pixel-wide target.
constexpr float kFlareReferenceWidth = 1024.0f;

// Two planes also match when one is the other with all signs flipped, as facing does not matter
// for grouping. For (0, 1, 0, -2) and (0, -1, 0, 2) the dot product is -1 and the d values sum to
// 0, so they are the same plane. The thresholds only make sense for normals of unit length.
bool samePlane(const Plane& p, const Plane& q) {
  const float dot = p.a * q.a + p.b * q.b + p.c * q.c;
  if (dot > kSameDirection && std::fabs(p.d - q.d) < kSameDistance) return true;
  return dot < -kSameDirection && std::fabs(q.d + p.d) < kSameDistance;
}

// The list must not be empty. Records filled by groupMirrorPlanes meet this, since a new record
// gets its first object at once.
int32_t lastIndex(const LinkedList<int32_t>& list) { return list.tail->payload; }

// Draws the plane's visible mirrors with stencil value one written, which the later steps test to
// stay inside the mirror's outline.
void markMirrorSurfaces(World& w, const MirrorPlaneRecord& record) {
  Renderer& r = *w.renderer;
  for (const LinkedListNode<int32_t>* n = record.objects.head; n != nullptr; n = n->next) {
    const int32_t j = n->payload;
    if (w.objects[j].mesh->visible == 0) continue;
    setWorldObjectMatrix(w, j);
    if (r.stencilEnabled != 0) {
      r.setState(kCull, kCullCounterClockwise);
      r.setState(kLighting, kLightingOff);
      r.setState(kGroups, kGroupsBlended);
      r.setState(kDepth, kDepthOn);
      r.setState(kTarget, kStencilMark);
      r.setState(kStencil, kStencilWriteOne);
    }
    drawWorldObject(w, j, w.objects[j].layerBuffer);
  }
}

// The mirrors just drawn left their own depth, which would hide a reflected world lying behind
// them. A quad over the whole target, limited to the marked pixels, replaces that depth.
void pushDepthBack(World& w, float targetWidth, float targetHeight) {
  Renderer& r = *w.renderer;
  r.setState(kBlend, kBlendOff);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kDepth, kDepthOn);
  r.setState(kTarget, kStencilTestDepthWrite);
  r.setState(kStencil, kStencilEqualOne);
  // The comparison is reversed for the quad alone, so it can overwrite nearer depth;
  // kDepthLessEqual below restores the usual order for the reflected objects.
  r.setState(kDepth, kDepthGreater);
  r.setState(kStages, kStagesReset);
  r.drawBackgroundQuad(0, 0, targetWidth, targetHeight, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  // From here on, drawing is still confined to the marked pixels.
  r.setState(kTarget, kStencilTest);
  r.setState(kStencil, kStencilEqualOne);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kGroups, kGroupsAll);
  r.setState(kLighting, kLightingOff);
  r.setState(kDepth, kDepthOn);
  r.setState(kDepth, kDepthLessEqual);
  r.setState(kDepthBias, kBiasNone);
}

void drawReflectedWorld(World& w, const MirrorPlaneRecord& record, const Matrix4& reflection) {
  Renderer& r = *w.renderer;
  const Plane& pl = record.plane;
  const int32_t last = lastIndex(record.objects);
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const MeshObject& o = *w.objects[i].mesh;
    // A height three quarters of the way from worldBounds[2] to worldBounds[3]: bounds of 0 and 4
    // give 3. An object standing partly behind the plane is thus judged by its upper part.
    const float y = (o.worldBounds[2] + 3.0f * o.worldBounds[3]) / 4.0f;
    // A depth of zero means the flood from the first mirror did not reach the object.
    if (o.visibilityDepth == 0 || pl.distance(o.POS.x, y, o.POS.z) <= 0.0f) continue;
    if (o.objectType >= kTypeKind2 || w.objects[i].bumpMapped != 0) continue;
    const Matrix4 m = multiplyMatrices(worldObjectMatrix(o), reflection);
    r.setWorldMatrix(&m.m[0][0]);
    // A reflection reverses the winding of triangles, so the cull modes are the opposite of those
    // used for the unreflected objects.
    r.setState(kCull, o.objectType == kTypeOrdinary ? kCullClockwise : kCullCounterClockwise);
    r.setState(kLighting, kLightingOff);
    r.setState(kDepth, kDepthOn);
    // Only the group's last mirror is drawn from layerDraw; its other mirrors use layerBuffer like
    // ordinary objects.
    drawWorldObject(w, i, i == last ? w.objects[i].layerDraw : w.objects[i].layerBuffer);
  }
}

// A reflected sprite for every light in front of the plane, queued twice so
// its brightness doubles. A light whose reflection lies at or behind the
// near plane has no sensible size and is left out.
void drawReflectedFlares(World& w, const Plane& pl, const Matrix4& reflection, float targetWidth) {
  Renderer& r = *w.renderer;
  r.setState(kCull, kCullClockwise);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kBlend, kBlendAdd);
  r.setState(kDepth, kDepthOn);
  r.setState(kDepth, kDepthWritesOff);
  const int32_t count = usableLightCount(r);
  for (int32_t l = 0; l < count; ++l) {
    const Vec3 q = r.lights[l].position;
    if (pl.distance(q.x, q.y, q.z) <= 0.0f) continue;
    const Vec3 reflected = projectPoint(q, reflection);
    const Vec3 v = projectPoint(reflected, r.viewMatrix);
    if (!(v.z > r.nearPlane)) continue;
    const Vec3 screen = projectPoint(projectPoint(v, r.projectionMatrix), r.screenMatrix);
    // Half the sprite's side in pixels, shrinking with view distance. A 2048-pixel target, v.z of
    // 10 and a focal length of 500 give 2 / 10 * 500 * 0.75 = 75, so a quad of 150 by 150.
    const float s = (targetWidth / kFlareReferenceWidth) / v.z * r.focalLength * kFlareScale;
    // The sprite's depth is taken half a unit nearer the viewer than the reflected light, while
    // its screen position comes from the unshifted point.
    const Vec3 depthPoint(v.x, -v.y, v.z - kFlareDepthShift);
    const float z = projectPoint(projectPoint(depthPoint, r.projectionMatrix), r.screenMatrix).z;
    r.setTexture(kFlareTexture);
    for (int twice = 0; twice < 2; ++twice) {
      r.addDepthQuadOpaque(z, 1.0f, screen.x - s, screen.y - s, 2.0f * s, 2.0f * s, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                           1.0f, 1.0f);
    }
  }
}

// Draws the mirrors themselves last, blended over the reflection already in place.
void drawMirrorSurfaces(World& w, const MirrorPlaneRecord& record) {
  Renderer& r = *w.renderer;
  for (const LinkedListNode<int32_t>* n = record.objects.head; n != nullptr; n = n->next) {
    const int32_t j = n->payload;
    w.objects[j].mesh->reflectFlag = 1;
    setWorldObjectMatrix(w, j);
    r.setState(kCull, kCullCounterClockwise);
    r.setState(kLighting, kLightingOff);
    r.setState(kGroups, kGroupsBlended);
    r.setState(kDepth, kDepthOn);
    drawWorldObject(w, j, w.objects[j].layerBuffer);
  }
}

}  // namespace

// Objects 3 and 8 on one plane and 5 on another give record 0 with 3 and 8, and record 1 with 5.
// Indices rise within a record, so its head is the lowest and its tail the highest. The records
// must arrive with empty lists, with room for kMaxMirrorPlanes of them.
int32_t groupMirrorPlanes(const World& w, MirrorPlaneRecord* records) {
  int32_t count = 0;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const MeshObject* const o = w.objects[i].mesh;
    if (o == nullptr || o->objectType != kTypeOrdinary || o->mirror <= 0 || o->visible == 0) continue;
    int32_t match = -1;
    for (int32_t k = 0; k < count; ++k) {
      if (samePlane(o->mirrorPlane, records[k].plane)) match = k;
    }
    if (match < 0) {
      // When the table is full, a mirror on a new plane is skipped, but later mirrors on known
      // planes still join their record.
      if (count == kMaxMirrorPlanes) continue;
      match = count++;
      // The first mirror's plane stands for the whole group; later ones are compared with it and
      // reflected through it.
      records[match].plane = o->mirrorPlane;
    }
    records[match].objects.append(i);
  }
  return count;
}

void drawMirrorPass(World& w, MirrorPlaneRecord* records, int32_t count, float targetWidth, float targetHeight) {
  Renderer& r = *w.renderer;
  Matrix4 identity{};
  identity.setIdentity();
  for (int32_t k = 0; k < count; ++k) {
    MirrorPlaneRecord& record = records[k];
    // The flood marks are cleared for each plane, otherwise objects reached from an earlier mirror
    // would be reflected in this one too.
    for (int32_t i = 0; i < w.objectCount; ++i) w.objects[i].mesh->visibilityDepth = 0;
    r.setWorldBaseMatrix(&identity.m[0][0]);
    if (w.objectCount > 0) w.floodVisibility(-1, record.objects.head->payload, 0, kMirrorFloodDepth);
    markMirrorSurfaces(w, record);
    pushDepthBack(w, targetWidth, targetHeight);
    w.objects[lastIndex(record.objects)].mesh->mirrorPlane.normalize();
    Matrix4 reflection{};
    reflection.setReflection(record.plane.a, record.plane.b, record.plane.c, record.plane.d);
    drawReflectedWorld(w, record, reflection);
    drawReflectedFlares(w, record.plane, reflection, targetWidth);
    // The flares end with depth writes off, so the depth state is set again before the mirror
    // surfaces are drawn.
    r.setState(kDepth, kDepthOn);
    if (w.kind2Pass == 0) {
      r.setState(kTarget, kPlainPreset);
      r.setState(kDepthBias, kBiasNone);
      // Every plane marks with the same value, so the marks are wiped before the next plane, or
      // its reflection would also appear in this one's mirrors.
      r.clearStencil();
    } else {
      setKind2StencilStates(w);
    }
    drawMirrorSurfaces(w, record);
  }
  // Runs even when count is zero, so the caller gets the same base matrix and target preset either
  // way.
  r.setWorldBaseMatrix(&identity.m[0][0]);
  r.setState(kTarget, kPlainPreset);
}

}  // namespace kro
