// The welded append: a welded copy of the mesh in world coordinates whose
// vertices reuse gathered vertices within the tolerance, and the face test that
// drops the faces the welding collapsed or turned over.
#include <algorithm>
#include <vector>

#include "geometry/mesh/mesh_copy_fields.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/tolerances.h"

namespace kro {
namespace {

// Edges and normals shorter than this make a corner unusable, whatever the
// scene's tolerances: the welded append must not keep slivers.
constexpr double kShortEdge = 0.001;

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Corner c with its two neighbours a (next) and b (after next): usable when both
// edges are long and (b - c) x (a - c) has a direction.
bool cornerNormal(const Vec3& c, const Vec3& a, const Vec3& b, Vec3& normal) {
  const Vec3 toA = a.minus(c.x, c.y, c.z);
  const Vec3 toB = b.minus(c.x, c.y, c.z);
  Vec3 n = toB.cross(toA.x, toA.y, toA.z);
  n.normalize();
  if (toA.length() < kShortEdge || toB.length() < kShortEdge || !(n.length() >= kShortEdge)) return false;
  normal = n;
  return true;
}

// A copy of the mesh's geometry and placement without its morph keys: the weld
// uses its source's vertex work words and would carry the keys along.
void copyWithoutKeys(const MeshObject& mesh, MeshObject& bare) {
  bare.allocateArrays(mesh.vertexCount, mesh.faceCount);
  std::copy(mesh.vertices, mesh.vertices + mesh.vertexCount, bare.vertices);
  std::copy(mesh.faces, mesh.faces + mesh.faceCount, bare.faces);
  bare.copyCarriedProperties(mesh);
}

}  // namespace

bool faceIsNonDegenerate(MeshFace& face, const MeshVertex* vertices) {
  const Vec3& p0 = vertices[face.v[0]].position;
  const Vec3& p1 = vertices[face.v[1]].position;
  const Vec3& p2 = vertices[face.v[2]].position;
  return cornerNormal(p0, p1, p2, face.normal) || cornerNormal(p1, p2, p0, face.normal) ||
         cornerNormal(p2, p0, p1, face.normal);
}

bool MeshAccumulator::appendWorldMeshWelded(const MeshObject& mesh, float tolerance, const Tolerances& t) {
  if (mesh.vertexCount < 0 || mesh.faceCount < 0) return false;
  MeshObject bare;
  copyWithoutKeys(mesh, bare);
  // Scaled so that the weld merges within the tolerance itself.
  MeshObject* welded = bare.weldByPosition(tolerance / t.point, t);
  bare.freeMeshData();
  welded->updateWorldTransform();

  // Matches against the gathering as it was before this append.
  std::vector<int32_t> match(static_cast<size_t>(welded->vertexCount), -1);
  if (vertexCount > 0 && tolerance > 0.0f) {
    vertexGrid.update(vertices, vertexCount, generation, tolerance);
    for (int32_t i = 0; i < welded->vertexCount; ++i) {
      match[i] = vertexGrid.lastWithin(vertices, welded->vertices[i].worldPosition, tolerance);
    }
  }
  const int64_t added = std::count(match.begin(), match.end(), -1);

  std::vector<MeshFace> taken;
  bool fits = hasRoom(added, 0);
  if (fits) {
    // The new vertices go in past the count, which moves only once the whole
    // append is known to fit; the face test reads them there.
    int32_t next = vertexCount;
    for (int32_t i = 0; i < welded->vertexCount; ++i) {
      MeshVertex& from = welded->vertices[i];
      if (match[i] >= 0) continue;
      MeshVertex& to = vertices[next];
      to = surfaceVertex(from);
      to.position = from.worldPosition;
      to.normal = from.worldNormal;
      from.newIndex = next++;
    }
    const auto gathered = [&](uint32_t i) {
      return static_cast<uint32_t>(match[i] >= 0 ? match[i] : welded->vertices[i].newIndex);
    };
    for (int32_t f = 0; f < welded->faceCount; ++f) {
      const MeshFace& from = welded->faces[f];
      MeshFace candidate{};
      candidate.setIndices(gathered(from.v[0]), gathered(from.v[1]), gathered(from.v[2]));
      const uint32_t* v = candidate.v;
      if (!faceIsNonDegenerate(candidate, vertices) || !(dot(candidate.normal, from.worldNormal) >= 0.0f) ||
          v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
        continue;
      }
      candidate.normal = from.worldNormal;
      candidate.texture = from.texture;
      std::copy(from.extra, from.extra + 4, candidate.extra);
      taken.push_back(candidate);
    }
    fits = hasRoom(added, static_cast<int64_t>(taken.size()));
  }
  releaseMesh(welded);
  if (!fits) return false;

  std::copy(taken.begin(), taken.end(), faces + faceCount);
  vertexCount += static_cast<int32_t>(added);
  faceCount += static_cast<int32_t>(taken.size());
  if (!taken.empty()) edgeIndex.drop();
  return true;
}

}  // namespace kro
