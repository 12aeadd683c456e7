// The passes the scenes run around the scene draw: the kind-2 reflection
// (prepass and depth stamp of the reflective kind-2 surfaces) and the
// bump-light pass that adds the lights added objects carry.
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/draw/effect_slots.h"
#include "world/draw/scene_draw.h"
#include "world/world.h"

namespace kro {
namespace {

using namespace drawstate;

// Given to setPointLight as the range of every object light; how strong a light is comes from the
// object's own lightIntensity.
constexpr float kObjectLightRange = 50.0f;
// Added objects within this distance of an object light shadow it.
constexpr float kShadowCasterReach = 8.0f;
// Stored in objectDrawFloat before the first drawObjectRecord call of each light's shadow round.
constexpr float kBumpLightExtrusion = 10.0f;
// The effect text reads its light texture at 0.5 + Scale * e, so a larger attenuation value gives
// a smaller spot: at 2 the scale is 0.2 and the edge is reached at e = 2.5, at 4 it is 0.4 and the
// edge comes at 1.25.
constexpr float kScalePerAttenuation = 0.1f;
// World objects read the direction texture at this fixed scale, whatever the light; added objects
// use the light's own scale for it instead.
constexpr float kWorldScaleDir = 0.1f;

bool reflectiveKind2(const MeshObject* o) {
  return o != nullptr && o->objectType == kTypeKind2 && o->mirror > 0;
}

// drawKind2Prepass leaves the reflection in the base matrix when it returns true. This puts the
// identity back, so that the surfaces themselves are drawn in place and not mirrored.
void setIdentityBase(Renderer& r) {
  Matrix4 identity{};
  identity.setIdentity();
  r.setWorldBaseMatrix(&identity.m[0][0]);
}

// Every reflective kind-2 object, visible or not, with its own matrix.
void drawReflectiveKind2(World& w) {
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (!reflectiveKind2(w.objects[i].mesh)) continue;
    setWorldObjectMatrix(w, i);
    drawWorldObject(w, i, w.objects[i].layerBuffer);
  }
}

// Depth of the reflective kind-2 surfaces written over whatever lies behind,
// colour left unchanged; the stencil cleared afterwards.
void stampKind2Depth(World& w) {
  Renderer& r = *w.renderer;
  r.setState(kLighting, kLightingOff);
  r.setState(kGroups, kGroupsBlended);
  r.setState(kDepth, kDepthOn);
  r.setState(kDepth, kDepthAlways);
  r.setState(kTarget, kStencilMark);
  r.setState(kTarget, kStencilTestDepthWrite);
  setIdentityBase(r);
  drawReflectiveKind2(w);
  r.setState(kDepth, kDepthLessEqual);
  r.clearStencil();
  r.setState(kTarget, kPlainPreset);
  r.setState(kStencil, kStencilAlways);
}

// Works in two steps. The surfaces first write 1 into a cleared stencil; then a background quad
// over the whole target, limited to those pixels and to a "greater" depth test, replaces what the
// surfaces left there. The stencil test stays on at the end, so what is drawn next shows only
// inside the marked surfaces.
void markKind2Surfaces(World& w) {
  Renderer& r = *w.renderer;
  r.clearStencil();
  r.setState(kStages, kStagesNoWrap);
  r.setState(kStageOne, kStageOneNothing);
  r.setAmbient(w.ambientColour.x, w.ambientColour.y, w.ambientColour.z);
  r.setState(kDepth, kDepthLessEqual);
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (!reflectiveKind2(w.objects[i].mesh)) continue;
    setWorldObjectMatrix(w, i);
    r.setState(kCull, kCullClockwise);
    r.setState(kLighting, kLightingOff);
    r.setState(kGroups, kGroupsBlended);
    r.setState(kDepth, kDepthOn);
    r.setState(kTarget, kStencilMark);
    r.setState(kStencil, kStencilWriteOne);
    drawWorldObject(w, i, w.objects[i].layerBuffer);
  }
  r.setState(kBlend, kBlendOff);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kDepth, kDepthOn);
  r.setState(kTarget, kStencilTestDepthWrite);
  r.setState(kStencil, kStencilEqualOne);
  r.setState(kDepth, kDepthGreater);
  r.setState(kStages, kStagesReset);
  r.drawBackgroundQuad(0, 0, static_cast<float>(r.targetWidth()), static_cast<float>(r.targetHeight()), 0.0f, 0.0f,
                       1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  r.setState(kTarget, kStencilTest);
  r.setState(kStencil, kStencilEqualOne);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kGroups, kGroupsAll);
  r.setState(kLighting, kLightingOff);
  r.setState(kDepth, kDepthOn);
  r.setState(kDepth, kDepthLessEqual);
  r.setState(kDepthBias, kBiasNone);
}

// Call this for each object after its world matrix is set, as both loops in addObjectLight do. The
// attenuation must not be 0, because its reciprocal is passed on: a value of 4 gives Attenuation
// 0.25 and Scale 0.4.
void setObjectLightParams(VertexBufferContainer& e, const LightRecord& light, float scaleDir) {
  e.setViewProjMatrix("VIEWPROJ");
  e.setWorldMatrixParam("WORLD");
  e.setVector("Light", light.position.x, light.position.y, light.position.z);
  e.setVector("Color", light.colour.x, light.colour.y, light.colour.z);
  e.setScalar("Attenuation", 1.0f / light.attenuation);
  e.setScalar("Scale", light.attenuation * kScalePerAttenuation);
  e.setScalar("ScaleDir", scaleDir);
  e.setScalar("MinW", 0.0f);
}

bool addedInVisibleObject(const World& w, const MeshObject& o) {
  return o.worldIndex >= 0 && o.worldIndex < w.objectCount && w.objects[o.worldIndex].mesh->visible != 0;
}

// The stencil shadow volumes of the added objects near light l: the light is
// then added only outside them.
void drawObjectLightShadows(World& w, int32_t l) {
  Renderer& r = *w.renderer;
  r.clearStencil();
  r.setState(kDepthBias, kBiasNone);
  r.setState(kDepth, kDepthOn);
  r.setState(kCull, kCullCounterClockwise);
  w.objectDrawFloat = kBumpLightExtrusion;
  r.setState(kVolumes, kVolumeModeZero);
  r.setState(kVolumes, kVolumeHZero);
  r.setState(kDepthBias, kBiasNone);
  const Vec3 lightPos = r.lights[l].position;
  for (int32_t i = 0; i < w.addedCount; ++i) {
    const MeshObject* const o = w.addedObjects[i].mesh;
    if (o == nullptr || o->castsShadow == 0 || o->worldIndex < 0) continue;
    r.setState(kVolumes, kVolumeModeZero);
    const Matrix4 m = addedObjectMatrix(*o);
    const Vec3 d = lightPos.minus(m.m[3][0], m.m[3][1], m.m[3][2]);
    // Written as a negated "less than", so a distance that is not a number is skipped too. An
    // object exactly 8 away casts no shadow.
    if (!(d.length() < kShadowCasterReach) || w.addedObjects[i].shadowVolume == nullptr) continue;
    w.drawObjectRecord(i, l, m);
  }
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kTarget, kStencilTest);
  r.setState(kStencil, kStencilEqualZero);
  r.setState(kDepth, kDepthOn);
  // The volumes leave the depth test at "less"; the lit draws lay the light
  // over surfaces already in the depth buffer and must pass at equal depth.
  r.setState(kDepth, kDepthLessEqual);
}

// One full round per light: optional shadow volumes, then the world objects, then the added
// objects. The shadows must come first, because they leave the stencil test that keeps the light
// out of shadowed pixels. The override is cleared after each draw so that it cannot leak into
// later ones.
void addObjectLight(World& w, int32_t l, uint8_t shadows) {
  Renderer& r = *w.renderer;
  r.setState(kStageOne, kStageOneUnbound);
  r.setState(kTarget, kPlainPreset);
  r.setState(kDepth, kDepthOn);
  r.setState(kDepth, kDepthLessEqual);
  if (shadows != 0) drawObjectLightShadows(w, l);
  VertexBufferContainer* const e = w.effectSlots[kSlotTexBumpLightDir];
  if (e != nullptr) {
    e->clearTextureSlots();
    e->setTextureSlot("Tex", 1);
    e->setTextureSlot("Bump", 5);
    e->setTextureSlot("Diff", 6);
    e->setTextureSlot("Vects", 7);
  }
  r.setState(kDepthBias, kBiasOne);
  r.setTexture(kBumpLightTexture);
  r.setTexture2(kBumpLightTexture2);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kBlend, kBlendAlpha);
  const LightRecord& light = r.lights[l];
  for (int32_t i = 0; i < w.objectCount; ++i) {
    setWorldObjectMatrix(w, i);
    r.effectOverride = e;
    if (e != nullptr) setObjectLightParams(*e, light, kWorldScaleDir);
    r.currentContainer = w.objects[i].plainBuffer;
    r.renderWithMaterial();
    r.effectOverride = nullptr;
  }
  // Added objects get a larger bias than the world objects' kBiasOne.
  r.setState(kDepthBias, kBiasOneAndHalf);
  for (int32_t i = 0; i < w.addedCount; ++i) {
    const MeshObject* const o = w.addedObjects[i].mesh;
    if (o == nullptr || o->worldIndex < 0 || w.addedObjects[i].lightDirBuffer == nullptr) continue;
    const Matrix4 m = addedObjectMatrix(*o);
    r.setWorldMatrix(&m.m[0][0]);
    r.effectOverride = e;
    if (e != nullptr) setObjectLightParams(*e, light, light.attenuation * kScalePerAttenuation);
    r.currentContainer = w.addedObjects[i].plainBuffer;
    r.renderWithMaterial();
    r.effectOverride = nullptr;
  }
  r.setState(kDepthBias, kBiasNone);
}

}  // namespace

// True means a reflection is wanted and its matrix is now the base matrix. Only the first visible
// reflective object supplies the plane, even if others have different ones. With the camera on the
// plane's positive side there is nothing to reflect, so just the surfaces' depth is stamped; a
// distance of exactly 0 still reflects.
bool World::drawKind2Prepass() {
  if (renderer == nullptr || objectCount < 1) return false;
  Renderer& r = *renderer;
  int32_t k = -1;
  for (int32_t i = 0; i < objectCount && k < 0; ++i) {
    if (reflectiveKind2(objects[i].mesh) && objects[i].mesh->visible != 0) k = i;
  }
  if (k < 0) return false;
  setWorldObjectMatrix(*this, k);
  const Plane plane = objects[k].mesh->mirrorPlane;
  if (plane.distance(cameraEye.x, cameraEye.y, cameraEye.z) > 0.0f) {
    r.setState(kCull, kCullCounterClockwise);
    stampKind2Depth(*this);
    return false;
  }
  // Without a stencil the reflection is still set up, only not confined to the surfaces.
  if (r.stencilEnabled != 0) markKind2Surfaces(*this);
  Matrix4 reflection{};
  reflection.setReflection(plane.a, plane.b, plane.c, plane.d);
  r.setWorldBaseMatrix(&reflection.m[0][0]);
  return true;
}

void World::drawKind2Objects() {
  if (renderer == nullptr || kind2Pass == 0) return;
  renderer->setState(kCull, kCullClockwise);
  stampKind2Depth(*this);
}

// Borrows the free end of the renderer's light table. With 3 scene lights and two lit objects, the
// object lights take entries 3 and 4, each gets its round in addObjectLight, and the count then
// goes back to 3 so that they do not stay on as scene lights.
void World::drawBumpLightPass(uint8_t shadows) {
  if (renderer == nullptr) return;
  Renderer& r = *renderer;
  const int32_t first = r.lightCount;
  int32_t next = first;
  r.setState(kVolumes, kVolumeHZero);
  r.setState(kCull, kCullFlush);
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kDepth, kDepthOn);
  r.setState(kDepth, kDepthLessEqual);
  r.setViewMatrix(&viewMatrix.m[0][0]);
  for (int32_t i = 0; i < addedCount; ++i) {
    const MeshObject* const o = addedObjects[i].mesh;
    if (o == nullptr || !addedInVisibleObject(*this, *o) || !(o->lightIntensity > 0.0f)) continue;
    // Object lights fill the table after the scene's lights and stop at its end.
    if (next < 0 || next >= kLightCount) break;
    // The light position is stored relative to its object, so it goes through the object's matrix
    // and moves with it.
    const Vec3 p = transformPoint(o->lightPosition, addedObjectMatrix(*o));
    r.setPointLight(next, p, o->lightColour.x, o->lightColour.y, o->lightColour.z, o->lightIntensity,
                    kObjectLightRange);
    ++next;
  }
  if (next == first) return;
  for (int32_t l = first; l < next; ++l) addObjectLight(*this, l, shadows);
  r.lightCount = first;
}

}  // namespace kro
