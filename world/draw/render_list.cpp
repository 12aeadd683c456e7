// The light-group list, the lightmap layer callback and the light choice of
// added objects.
#include "world/draw/render_list.h"

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/draw/scene_draw.h"
#include "world/world.h"

namespace kro {
namespace {

// Distance used for a light slot that names no light.
constexpr float kNoLightDistance = 1e7f;
// Layer offsets by light mask, the layout the layer build uses.
constexpr int32_t kLayerTable[8] = {-1, 0, 2, 3, 4, 5, 6, 7};

// Light index and distance of each of an object's three light slots; l[k] and d[k] describe the
// same slot.
struct SlotDistances {
  int32_t l[3];
  float d[3];
};

// The World must have a renderer, and object c must have a mesh.
SlotDistances slotDistances(const World& w, int32_t c, const Vec3& p) {
  SlotDistances s{};
  const MeshObject& o = *w.objects[c].mesh;
  for (int k = 0; k < 3; ++k) {
    s.l[k] = o.lightSlots[k];
    const LightRecord* const light = lightRecordAt(*w.renderer, s.l[k]);
    if (light == nullptr) {
      // An empty slot stays in the comparison but loses to any light nearer than 1e7.
      s.d[k] = kNoLightDistance;
      continue;
    }
    const Vec3 d = p.minus(light->position.x, light->position.y, light->position.z);
    s.d[k] = static_cast<float>(d.length());
  }
  return s;
}

}  // namespace

RenderList::~RenderList() {
  while (head != nullptr) {
    RenderListNode* const next = head->next;
    head->objects.clear();
    delete head;
    head = next;
  }
}

RenderListNode* RenderList::append(int32_t key) {
  // Keys are not checked for duplicates: one node per key holds only if the caller tries find
  // first.
  RenderListNode* const node = new RenderListNode{};
  node->key = key;
  node->prev = tail;
  if (tail != nullptr) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
  ++count;
  return node;
}

RenderListNode* RenderList::find(int32_t key) const {
  for (RenderListNode* n = head; n != nullptr; n = n->next) {
    if (n->key == key) return n;
  }
  return nullptr;
}

int32_t lightMaskToLayer(int32_t /*textureId*/, int32_t /*textureId2*/, int32_t lightmapId, int32_t /*lightmapId2*/,
                         int32_t lightMask) {
  if (lightmapId == 0) return 0;
  if (lightMask < 0 || lightMask > 7) return lightmapId;
  // Without bit value 1 there is nothing to take out of the mask, so the id already fits.
  if ((lightMask & 1) == 0) return lightmapId;
  // Taking the bit from mask 1 leaves mask 0, whose faces use block 0 of the atlas, not a block of
  // the chart.
  if (lightMask == 1) return 0;
  // Swaps one mask's offset for the other's: mask 5 with id 21 gives 4 + 21 - 5 = 20, the block of
  // mask 4.
  return kLayerTable[lightMask - 1] + lightmapId - kLayerTable[lightMask];
}

int32_t primaryLight(const World& w, int32_t c, const Vec3& p) {
  const SlotDistances s = slotDistances(w, c, p);
  int32_t light = s.l[0];
  // Strict comparisons keep slot 0 on a tie; distances 5, 9, 3 give slot 2's light.
  if (s.d[0] > s.d[1]) light = s.l[1];
  if (s.d[0] > s.d[2]) light = s.l[2];
  return light;
}

int32_t secondaryLight(const World& w, int32_t c, const Vec3& p) {
  const SlotDistances s = slotDistances(w, c, p);
  int32_t a = s.l[0];
  int32_t b = s.l[1];
  if (s.d[0] > s.d[1]) {
    a = s.l[1];
    b = s.l[0];
  }
  // Distances 5, 9, 3: slot 2 displaces slot 0 as the nearest, slot 0 moves to third, and since 9
  // > 3 it becomes the result.
  int32_t third = s.l[2];
  if (s.d[0] > s.d[2]) {
    third = a;
    a = s.l[2];
  }
  if (s.d[1] > s.d[2]) b = third;
  return b;
}

}  // namespace kro
