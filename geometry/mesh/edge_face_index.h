// EdgeFaceIndex: the directed edges of a mesh's faces bucketed by their start
// vertex, so that the face across an edge is found among a few entries instead
// of by a scan of every face. The flood fills and the lightmap charting build
// one per operation; the faces' corners must not change while it is in use.
// Internal to the geometry code.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/tolerances.h"

namespace kro {

class MeshObject;

class EdgeFaceIndex {
 public:
  explicit EdgeFaceIndex(const MeshObject& mesh);

  // The lowest face other than f that holds the directed edge (to, from), or
  // -1: the face across f's edge from -> to, as a scan in face order finds it.
  int32_t faceAcross(int32_t f, uint32_t from, uint32_t to) const;
  // The faces across f's edges 0-1, 1-2 and 2-0.
  void neighbours(int32_t f, int32_t* out) const;

 private:
  struct Edge {
    uint32_t from;
    uint32_t to;
    int32_t face;
  };

  const MeshObject& mesh_;
  // Bucket b holds edges_[start_[b] .. start_[b + 1]): the edges whose start
  // vertex is b modulo the bucket count, in face order.
  std::vector<int32_t> start_;
  std::vector<Edge> edges_;
  uint32_t bucketMask_ = 0;
};

// MeshObject::floodFillCoplanarTag over a built index; appends every face it
// marks to filled, in the order of the fill.
void floodFillCoplanarTag(MeshObject& mesh, const EdgeFaceIndex& index, int f, int seed, uint32_t mark,
                          const Tolerances& t, std::vector<int32_t>& filled);

}  // namespace kro
