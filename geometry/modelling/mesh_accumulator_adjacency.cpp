// Edge adjacency of the gathered faces, the faces across an edge and the
// coplanar fill over the neighbour words. The lookups go through a
// directed-edge index built on first use, so the shadow set-up can ask for
// every face of a scene-sized gathering; they answer what a scan of all faces
// in index order would.
#include <vector>

#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/tolerances.h"

namespace kro {

int32_t MeshAccumulator::faceAcrossEdge(int f, int k) {
  if (f < 0 || f >= faceCount) return -1;
  edgeIndex.ensure(faces, faceCount, generation);
  const uint32_t* v = faces[f].v;
  int corner = 0;
  return edgeIndex.firstFaceWithEdge(f, v[(k + 1) % 3], v[k], &corner);
}

int32_t MeshAccumulator::faceAcrossEdge01(int f) { return faceAcrossEdge(f, 0); }

int32_t MeshAccumulator::faceAcrossEdge12(int f) { return faceAcrossEdge(f, 1); }

int32_t MeshAccumulator::faceAcrossEdge20(int f) { return faceAcrossEdge(f, 2); }

void MeshAccumulator::buildFaceAdjacency() {
  for (int32_t f = 0; f < faceCount; ++f) {
    for (uint32_t& n : faces[f].neighbour) n = kFaceNotSearched;
  }
  edgeIndex.ensure(faces, faceCount, generation);
  // A match writes both sides, overwriting what the other face's slot held;
  // slots filled that way are not searched again.
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    for (int k = 0; k < 3; ++k) {
      if (face.neighbour[k] != kFaceNotSearched) continue;
      int m = 0;
      const int32_t g = edgeIndex.firstFaceWithEdge(f, face.v[(k + 1) % 3], face.v[k], &m);
      if (g < 0) {
        face.neighbour[k] = kNoFace;
        continue;
      }
      face.neighbour[k] = static_cast<uint32_t>(g);
      faces[g].neighbour[m] = static_cast<uint32_t>(f);
    }
  }
}

void MeshAccumulator::floodFillCoplanar(int f, int seed, uint32_t mark, const Tolerances& t) {
  // Mark 0 would leave filled faces looking unfilled, and the fill would not end.
  if (mark == 0 || f < 0 || f >= faceCount || seed < 0 || seed >= faceCount) return;
  const Vec3 n = faces[seed].normal;
  const auto qualifies = [&](uint32_t g) {
    const MeshFace& face = faces[g];
    return face.mark == 0 && n.x * face.normal.x + n.y * face.normal.y + n.z * face.normal.z > 1.0f - t.coplanar;
  };
  // The marked set is the connected qualifying faces whatever the order, so a
  // plain stack serves; each face is marked before it is stacked.
  std::vector<uint32_t> pending;
  if (!qualifies(static_cast<uint32_t>(f))) return;
  faces[f].mark = mark;
  pending.push_back(static_cast<uint32_t>(f));
  while (!pending.empty()) {
    const uint32_t g = pending.back();
    pending.pop_back();
    for (const uint32_t across : faces[g].neighbour) {
      // kNoFace, kFaceNotSearched and anything else outside the gathering lead nowhere.
      if (across >= static_cast<uint32_t>(faceCount) || !qualifies(across)) continue;
      faces[across].mark = mark;
      pending.push_back(across);
    }
  }
}

}  // namespace kro
