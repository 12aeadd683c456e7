// The light groups of the light-group shadow pass: a list of nodes, one per
// first light of the visible world objects, and the light choice and lightmap
// layer callback the pass draws with.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/math/vec.h"

namespace kro {

class World;

struct RenderListNode {
  LinkedList<int32_t> objects;  // world objects of the group, in index order
  int32_t key;                  // a Renderer light, or kSunLight
  RenderListNode* next;
  RenderListNode* prev;
};

// Owns its nodes; lives for one scene draw.
class RenderList {
 public:
  RenderListNode* head = nullptr;
  RenderListNode* tail = nullptr;
  RenderListNode* walk = nullptr;
  int32_t count = 0;

  RenderList() = default;
  RenderList(const RenderList&) = delete;
  RenderList& operator=(const RenderList&) = delete;
  ~RenderList();

  // A node with an empty object list and the key, linked after the tail.
  RenderListNode* append(int32_t key);
  // The first node with the key, from the head; null when none.
  RenderListNode* find(int32_t key) const;
};

// Draw-group callback slot 0 of the shadowed world: the lightmap id of the
// same group's layer for the light mask without bit value 1. Masks outside
// 0..7 have no layer table entry: the id comes back unchanged.
int32_t lightMaskToLayer(int32_t textureId, int32_t textureId2, int32_t lightmapId, int32_t lightmapId2,
                         int32_t lightMask);

// The primary and secondary light of an added object at p inside world
// object c: of c's first three light slots, by distance from p (both
// comparisons of the primary against the first slot's distance).
int32_t primaryLight(const World& w, int32_t c, const Vec3& p);
int32_t secondaryLight(const World& w, int32_t c, const Vec3& p);

}  // namespace kro
