// The plane-group and per-face appends: each group of faces gets vertices of
// its own, shared within the group, written in vertex-array order; the faces
// follow group by group in face-array order. Faces are sorted into their groups
// once, so a mesh of many groups costs no rescan of the whole mesh per group.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/mesh/mesh_copy_fields.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"

namespace kro {
namespace {

// Groups 1..count of the mesh's faces: each group's faces in index order.
struct FaceGroups {
  std::vector<int32_t> start;  // group g holds order[start[g] .. start[g + 1])
  std::vector<int32_t> order;
};

FaceGroups sortIntoGroups(const MeshObject& mesh, uint32_t count) {
  FaceGroups groups;
  groups.start.assign(static_cast<size_t>(count) + 2, 0);
  for (int32_t f = 0; f < mesh.faceCount; ++f) ++groups.start[mesh.faces[f].group + 1];
  for (size_t g = 1; g < groups.start.size(); ++g) groups.start[g] += groups.start[g - 1];
  groups.order.resize(static_cast<size_t>(mesh.faceCount));
  std::vector<int32_t> fill(groups.start.begin(), groups.start.end() - 1);
  for (int32_t f = 0; f < mesh.faceCount; ++f) groups.order[fill[mesh.faces[f].group]++] = f;
  return groups;
}

// Faces' group words 1, 2, ... by planes: each new group starts at the lowest
// ungrouped face and takes every ungrouped face coplanar with it, connected or
// not. Returns the number of groups.
uint32_t groupByPlanes(MeshObject& mesh, const Tolerances& t) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].group = 0;
  uint32_t count = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].group == 0) mesh.markPlaneGroup(f, ++count, t);
  }
  return count;
}

// Each face its own group, in face order.
uint32_t groupPerFace(MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].group = static_cast<uint32_t>(f) + 1;
  return static_cast<uint32_t>(mesh.faceCount);
}

// The distinct vertices of the group's faces in vertex-array order; stamp
// holds, per vertex, the last group that listed it.
void groupVertices(const MeshObject& mesh, const FaceGroups& groups, uint32_t g, std::vector<uint32_t>& stamp,
                   std::vector<int32_t>& out) {
  out.clear();
  for (int32_t at = groups.start[g]; at < groups.start[g + 1]; ++at) {
    for (const uint32_t v : mesh.faces[groups.order[at]].v) {
      if (stamp[v] == g) continue;
      stamp[v] = g;
      out.push_back(static_cast<int32_t>(v));
    }
  }
  std::sort(out.begin(), out.end());
}

// truncate(smallest) + 1 over the listed vertices' uv0, u and v apart; the
// search starts from 10,000,000 as the texture tools expect.
Vec2 wholeNumberShift(const MeshObject& mesh, const std::vector<int32_t>& listed) {
  Vec2 smallest(10000000.0f, 10000000.0f);
  for (const int32_t v : listed) {
    const Vec2& uv = mesh.vertices[v].uv0;
    if (uv.x < smallest.x) smallest.x = uv.x;
    if (uv.y < smallest.y) smallest.y = uv.y;
  }
  return Vec2(std::trunc(smallest.x) + 1.0f, std::trunc(smallest.y) + 1.0f);
}

}  // namespace

bool MeshAccumulator::appendGroups(MeshObject& mesh, uint32_t groupCount, bool rebaseUv) {
  const FaceGroups groups = sortIntoGroups(mesh, groupCount);
  std::vector<uint32_t> stamp(static_cast<size_t>(mesh.vertexCount), 0);
  std::vector<int32_t> listed;
  int64_t newVertices = 0;
  for (uint32_t g = 1; g <= groupCount; ++g) {
    groupVertices(mesh, groups, g, stamp, listed);
    newVertices += static_cast<int64_t>(listed.size());
  }
  if (!hasRoom(newVertices, mesh.faceCount)) return false;

  std::fill(stamp.begin(), stamp.end(), 0);
  for (uint32_t g = 1; g <= groupCount; ++g) {
    groupVertices(mesh, groups, g, stamp, listed);
    const Vec2 shift = rebaseUv ? wholeNumberShift(mesh, listed) : Vec2(0.0f, 0.0f);
    for (const int32_t v : listed) {
      MeshVertex& to = vertices[vertexCount];
      to = surfaceVertex(mesh.vertices[v]);
      if (rebaseUv) to.uv0.set(to.uv0.x - shift.x, to.uv0.y - shift.y);
      mesh.vertices[v].newIndex = vertexCount++;
    }
    for (int32_t at = groups.start[g]; at < groups.start[g + 1]; ++at) {
      const MeshFace& from = mesh.faces[groups.order[at]];
      MeshFace& to = faces[faceCount++];
      to = from;
      for (int k = 0; k < 3; ++k) to.v[k] = static_cast<uint32_t>(mesh.vertices[from.v[k]].newIndex);
    }
  }
  // The vertex flags end as the last group left them: set on its vertices only.
  if (groupCount > 0) {
    for (int32_t v = 0; v < mesh.vertexCount; ++v) mesh.vertices[v].flag = 0;
    for (const int32_t v : listed) mesh.vertices[v].flag = 1;
  }
  if (mesh.faceCount > 0) edgeIndex.drop();
  return true;
}

bool MeshAccumulator::appendMeshByPlaneGroups(MeshObject& mesh, const Tolerances& t) {
  if (mesh.vertexCount < 0 || mesh.faceCount < 0) return false;
  return appendGroups(mesh, groupByPlanes(mesh, t), false);
}

bool MeshAccumulator::appendMeshPerFaceRebasedUv(MeshObject& mesh) {
  if (mesh.vertexCount < 0 || mesh.faceCount < 0) return false;
  return appendGroups(mesh, groupPerFace(mesh), true);
}

}  // namespace kro
