// The three welds: new meshes in which vertices that lie together share one
// record. weldedCopy merges by a tolerance into the last earlier match; the two
// exact welds merge into the first earlier vertex that kept its place and
// rebuild the normals. Candidates come from a grid of cells around each vertex;
// the merge rules are the same as a scan over every earlier vertex.
#include <algorithm>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/mesh/mesh_copy_fields.h"
#include "geometry/mesh/point_grid.h"

namespace kro {
namespace {

// Written as "below" so that a distance that is not a number never matches.
bool within(const Vec3& a, const Vec3& b, double reach) { return a.minus(b.x, b.y, b.z).length() < reach; }

float uvDistanceSquared(const Vec2& a, const Vec2& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Whether vertex j, within reach of vertex i, may stand for it in the exact welds.
bool mayRepresent(const MeshVertex& i, const MeshVertex& j, bool matchUv, float coplanarTolerance) {
  if (j.flag != 1) return false;
  if (!matchUv) return true;
  return uvDistanceSquared(i.uv0, j.uv0) < coplanarTolerance && uvDistanceSquared(i.uv1, j.uv1) < coplanarTolerance;
}

// The source's morph keys reduced to the kept vertices (flag 1); each key's
// normals are the smooth normals of its own positions on the welded faces.
void weldMorphKeys(const MeshObject& source, MeshObject& result) {
  for (int32_t k = 0; k < source.morphKeyCount; ++k) {
    MorphKeyVertex* key = new MorphKeyVertex[result.vertexCount];
    int32_t next = 0;
    for (int32_t i = 0; i < source.vertexCount; ++i) {
      if (source.vertices[i].flag == 1) key[next++] = source.morphKeys[k][i];
    }
    result.morphKeys[k] = key;
  }
  for (int32_t k = 0; k < source.morphKeyCount; ++k) {
    MorphKeyVertex* key = result.morphKeys[k];
    for (int32_t i = 0; i < result.vertexCount; ++i) result.vertices[i].position = key[i].position;
    result.computeNormalsWithoutMorphKeys(kAllFaces);
    for (int32_t i = 0; i < result.vertexCount; ++i) key[i].normal = result.vertices[i].normal;
  }
  for (int32_t i = 0; i < result.vertexCount; ++i) result.vertices[i].position = result.morphKeys[0][i].position;
  result.computeNormalsWithoutMorphKeys(kAllFaces);
  result.morphKeyCount = source.morphKeyCount;
  copyObjectText(result, source);
}

MeshObject* weldExactly(MeshObject& source, float scale, bool matchUv, const Tolerances& t) {
  MeshObject* const result = new MeshObject;
  // Room for twice the source, as the accumulator's callers expect; only the
  // kept part is counted.
  result->allocateArrays(source.vertexCount * 2, source.faceCount * 2);
  const float reach = t.point * scale;

  const PointGrid grid(source.vertices, source.vertexCount, reach);
  int32_t kept = 0;
  for (int32_t i = 0; i < source.vertexCount; ++i) {
    MeshVertex& v = source.vertices[i];
    v.flag = 1;
    // The first earlier vertex that qualifies represents v; a representative's
    // own flag is settled, so the vertices go in index order.
    int32_t first = i;
    if (const PointGrid::Entry* e = grid.entryOf(i)) {
      grid.forEachNeighbourBucket(*e, [&](const PointGrid::Entry* j, const PointGrid::Entry* end) {
        for (; j != end && j->index < first; ++j) {
          if (within(v.position, j->position, reach) && mayRepresent(v, source.vertices[j->index], matchUv, t.coplanar)) {
            first = j->index;
          }
        }
      });
    }
    if (first < i) {
      v.flag = 0;
      // The representative kept its place, so its newIndex is already final.
      v.newIndex = source.vertices[first].newIndex;
      continue;
    }
    v.newIndex = kept;
    result->vertices[kept++] = v;
  }

  int32_t faceCount = 0;
  for (int32_t f = 0; f < source.faceCount; ++f) {
    const MeshFace& from = source.faces[f];
    const uint32_t a = static_cast<uint32_t>(source.vertices[from.v[0]].newIndex);
    const uint32_t b = static_cast<uint32_t>(source.vertices[from.v[1]].newIndex);
    const uint32_t c = static_cast<uint32_t>(source.vertices[from.v[2]].newIndex);
    if (a == b || b == c || c == a) continue;
    MeshFace& to = result->faces[faceCount++];
    to = from;
    to.setIndices(a, b, c);
    for (Vec2& uv : to.uv) uv.set(0.0f, 0.0f);
  }
  result->vertexCount = kept;
  result->faceCount = faceCount;

  result->resolveFaceVertexPointers();
  result->computeNormalsWithoutMorphKeys(kAllFaces);
  const uint8_t copyFlag = result->copyFlag;
  result->copyCarriedProperties(source);
  result->copyFlag = copyFlag;
  if (source.morphKeyCount > 0) weldMorphKeys(source, *result);
  return result;
}

}  // namespace

MeshObject* MeshObject::weldedCopy(float tolerance) {
  // The last earlier vertex within the tolerance decides. Which one that is
  // depends on positions alone, so it is found first, bucket by bucket in the
  // order the grid keeps in memory.
  const PointGrid grid(vertices, vertexCount, tolerance);
  std::vector<int32_t> lastWithin(static_cast<size_t>(std::max(vertexCount, 0)), -1);
  for (const PointGrid::Entry& e : grid.entries()) {
    int32_t last = -1;
    grid.forEachNeighbourBucket(e, [&](const PointGrid::Entry* begin, const PointGrid::Entry* end) {
      const PointGrid::Entry* j =
          std::lower_bound(begin, end, e.index, [](const PointGrid::Entry& c, int32_t k) { return c.index < k; });
      while (j != begin && (j - 1)->index > last) {
        --j;
        if (within(e.position, j->position, tolerance)) last = j->index;
      }
    });
    lastWithin[static_cast<size_t>(e.index)] = last;
  }
  // Then one pass in order: a kept vertex takes its new index before any later
  // vertex can merge into it, and a merged one passes on the index it was given.
  int32_t kept = 0;
  for (int32_t i = 0; i < vertexCount; ++i) {
    MeshVertex& v = vertices[i];
    const int32_t last = lastWithin[static_cast<size_t>(i)];
    v.flag = last >= 0 ? 0 : 1;
    v.newIndex = last >= 0 ? vertices[last].newIndex : kept++;
  }

  MeshObject* const result = new MeshObject;
  copyName(*result, *this);
  result->allocateArrays(kept, faceCount);
  for (int32_t i = 0; i < vertexCount; ++i) {
    const MeshVertex& from = vertices[i];
    if (from.flag != 1) continue;
    result->vertices[from.newIndex] = skinnedSurfaceVertex(from);
  }

  int32_t keptFaces = 0;
  for (int32_t f = 0; f < faceCount; ++f) {
    const MeshFace& from = faces[f];
    const uint32_t a = static_cast<uint32_t>(vertices[from.v[0]].newIndex);
    const uint32_t b = static_cast<uint32_t>(vertices[from.v[1]].newIndex);
    const uint32_t c = static_cast<uint32_t>(vertices[from.v[2]].newIndex);
    if (a == b && b == c) continue;
    MeshFace& to = result->faces[keptFaces++];
    to = surfaceFace(from, a, b, c);
    to.group = static_cast<uint32_t>(f);
  }
  result->faceCount = keptFaces;
  result->resolveFaceVertexPointers();
  result->copyCarriedProperties(*this);
  return result;
}

MeshObject* MeshObject::weldedCopyDefault(const Tolerances& t) { return weldedCopy(t.coplanar); }

MeshObject* MeshObject::weldByPositionAndUv(float scale, const Tolerances& t) {
  return weldExactly(*this, scale, true, t);
}

MeshObject* MeshObject::weldByPosition(float scale, const Tolerances& t) { return weldExactly(*this, scale, false, t); }

}  // namespace kro
