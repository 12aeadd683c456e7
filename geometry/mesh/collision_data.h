// The per-mesh edge list that the physics collision tests read for triangle-mesh
// bodies. The mesh owns the block (MeshObject::collision) and its two arrays.
#pragma once

#include <cstdint>

namespace kro {

struct CollisionEdge {
  int32_t from;  // vertex indices after welding
  int32_t to;
  int32_t unused;  // always 0
};

struct CollisionData {
  CollisionEdge* edges;  // room for capacity records
  int32_t edgeCount;
  CollisionEdge* spareEdges;  // allocated with the block, never written
  int32_t spareCount;
  int32_t capacity;  // 3 x the mesh's face count
};

}  // namespace kro
