// The light-group shadow pass of the scene draw: the visible world objects
// grouped by their first light; per group the stencil shadow volumes of the
// added objects that belong to that light, the group's world objects drawn
// again inside them with the layer that lacks the light, and the group's
// added objects drawn again without it.
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/draw/render_list.h"
#include "world/draw/scene_draw.h"
#include "world/world.h"

namespace kro {
namespace {

using namespace drawstate;

// The sun group's shadow casters: near the eye only.
constexpr float kSunGroupDistance = 100.0f;
constexpr float kSunVolumeDistance = 50.0f;
constexpr float kSunVolumeAttenuation = 0.1f;
constexpr float kSunVolumeRange = 100.0f;
// The shadowed bump draw: a black sun.
constexpr float kShadowBumpSunDistance = 100.0f;
constexpr float kShadowBumpAttenuation = 0.0025f;
// The black sun of a sunlit added object drawn again in the sun group.
constexpr float kBlackSunDistance = 100.0f;
constexpr float kBlackSunAttenuation = 0.1f;
constexpr float kBlackSunRange = 50.0f;

void buildGroups(const World& w, RenderList& list) {
  for (int32_t j = 0; j < w.objectCount; ++j) {
    const MeshObject* const o = w.objects[j].mesh;
    if (o == nullptr || o->visible == 0) continue;
    RenderListNode* node = list.find(o->lightSlots[0]);
    if (node == nullptr) node = list.append(o->lightSlots[0]);
    node->objects.append(j);
  }
  if (w.objectCount == 0 && list.find(kSunLight) == nullptr) list.append(kSunLight);
}


// The shadow volumes of the added objects whose light is the group's; true
// when any was drawn.
bool drawGroupVolumes(World& w, int32_t key, const Vec3& eye, int32_t secondaryLights) {
  Renderer& r = *w.renderer;
  bool drawnAny = false;
  for (int32_t i = 0; i < w.addedCount; ++i) {
    const MeshObject* const o = w.addedObjects[i].mesh;
    if (o == nullptr || w.addedObjects[i].visible == 0 || o->castsShadow == 0) continue;
    const int32_t c = o->worldIndex;
    if (c >= 0 && w.objects[c].mesh->visible == 0) continue;
    int32_t light = c < 0 ? kSunLight : primaryLight(w, c, o->POS);
    if (o->drawFlags[0] != 0) light = kSunLight;
    if (light != key) continue;
    int32_t volumeLight = key;
    if (key == kSunLight) {
      const float limit = secondaryLights < 0 ? static_cast<float>(-secondaryLights) : kSunGroupDistance;
      const Vec3 d = o->POS.minus(eye.x, eye.y, eye.z);
      if (!(d.length() < limit)) continue;
      const Vec3& s = w.sunDirection;
      const Vec3 colour = sunLightColour(w);
      volumeLight = r.lightCount;
      r.setPointLight(volumeLight,
                      o->POS.minus(kSunVolumeDistance * s.x, kSunVolumeDistance * s.y, kSunVolumeDistance * s.z),
                      colour.x, colour.y, colour.z, kSunVolumeAttenuation, kSunVolumeRange);
    }
    if (w.addedObjects[i].shadowVolume == nullptr) continue;
    r.setState(kVolumes, kVolumeModeZero);
    w.drawObjectRecord(i, volumeLight, addedObjectMatrix(*o));
    drawnAny = true;
  }
  return drawnAny;
}

void drawShadowedWorld(World& w, const RenderListNode& node, const Vec3& eye) {
  Renderer& r = *w.renderer;
  r.setState(kDepthBias, kBiasOne);
  for (const LinkedListNode<int32_t>* n = node.objects.head; n != nullptr; n = n->next) {
    const int32_t j = n->payload;
    const MeshObject& o = *w.objects[j].mesh;
    setWorldObjectMatrix(w, j);
    r.setState(kCull, o.objectType == kTypeOrdinary ? kCullCounterClockwise : kCullClockwise);
    r.setState(kGroups, kGroupsAll);
    r.setState(kLighting, kLightingOff);
    r.setState(kDepth, kDepthOn);
    if (w.objects[j].bumpMapped == 1) {
      if (o.visible != 0 && o.objectType == kTypeKind2) {
        drawBumpObject(w, j, eye, kShadowBumpSunDistance, kShadowBumpAttenuation, Vec3(0.0f, 0.0f, 0.0f));
      }
      continue;
    }
    r.setGroupCallback(0, &lightMaskToLayer);
    drawWorldObject(w, j, w.objects[j].layerBuffer);
    r.setGroupCallback(0, nullptr);
  }
}

// The group's added objects again, lit without the group's light.
void drawGroupAdded(World& w, int32_t key, int32_t secondaryLights) {
  Renderer& r = *w.renderer;
  Matrix4 identity{};
  identity.setIdentity();
  r.setState(kCull, kCullCounterClockwise);
  for (int32_t i = 0; i < w.addedCount; ++i) {
    const MeshObject* const o = w.addedObjects[i].mesh;
    if (o == nullptr || w.addedObjects[i].visible != 1) continue;
    const Matrix4 m = addedObjectMatrix(*o);
    if (o->drawFlags[0] != 0) {
      if (key != kSunLight) continue;
      const Vec3 s = unitSunDirection(w);
      const int32_t sun = r.lightCount;
      r.setPointLight(sun, o->POS.minus(kBlackSunDistance * s.x, kBlackSunDistance * s.y, kBlackSunDistance * s.z),
                      0.0f, 0.0f, 0.0f, kBlackSunAttenuation, kBlackSunRange);
      w.renderReflectiveAdded(i, sun, o->POS, m, identity, -1, 0, 0, nullptr);
      continue;
    }
    const int32_t c = o->worldIndex;
    if (c < 0) continue;
    const bool inGroup = primaryLight(w, c, o->POS) == key ||
                         (secondaryLights > 0 && secondaryLight(w, c, o->POS) == key);
    if (!inGroup || o->objectType == kTypeAddedOwnGroup) continue;
    w.renderReflectiveAddedSkinned(i, o->POS, m, identity, key, -1, 0, 0, nullptr);
  }
}

}  // namespace

void drawLightGroupPass(World& w, const Vec3& eye, int32_t secondaryLights) {
  Renderer& r = *w.renderer;
  RenderList list;
  buildGroups(w, list);
  for (list.walk = list.head; list.walk != nullptr; list.walk = list.walk->next) {
    const RenderListNode& node = *list.walk;
    r.setState(kDepthBias, kBiasNone);
    setKind2StencilStates(w);
    r.setState(kDepthBias, kBiasNone);
    const bool drawnAny = drawGroupVolumes(w, node.key, eye, secondaryLights);
    r.setState(kTarget, kStencilTest);
    r.setState(kStencil, kStencilNotZero);
    r.setState(kDepthBias, kBiasNone);
    if (!drawnAny) continue;
    drawShadowedWorld(w, node, eye);
    drawGroupAdded(w, node.key, secondaryLights);
    r.setState(kDepthBias, kBiasNone);
    if (node.next != nullptr) r.clearStencil();
  }
}

}  // namespace kro
