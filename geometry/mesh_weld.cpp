// The three welds: new meshes in which vertices that lie together share one
// record. weldedCopy merges by a tolerance into the last earlier match; the two
// exact welds merge into the first earlier vertex that kept its place and
// rebuild the normals. Candidates come from a grid of cells around each vertex;
// the merge rules are the same as a scan over every earlier vertex.
#include <algorithm>

#include "geometry/geometry.h"
#include "geometry/mesh_copy_fields.h"
#include "geometry/point_grid.h"

namespace kro {
namespace {

// Written as "below" so that a distance that is not a number never matches.
bool within(const Vec3& a, const Vec3& b, double reach) { return a.minus(b.x, b.y, b.z).length() < reach; }

float uvDistanceSquared(const Vec2& a, const Vec2& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Whether vertex j may stand for vertex i in the exact welds.
bool representsExactly(const MeshVertex& i, const MeshVertex& j, float reach, bool matchUv) {
  if (j.flag != 1 || !within(i.position, j.position, reach)) return false;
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
    result.computeNormals(kAllFaces);
    for (int32_t i = 0; i < result.vertexCount; ++i) key[i].normal = result.vertices[i].normal;
  }
  for (int32_t i = 0; i < result.vertexCount; ++i) result.vertices[i].position = result.morphKeys[0][i].position;
  result.computeNormals(kAllFaces);
  result.morphKeyCount = source.morphKeyCount;
  copyObjectText(result, source);
}

MeshObject* weldExactly(MeshObject& source, float scale, bool matchUv) {
  MeshObject* const result = new MeshObject;
  // Room for twice the source, as the accumulator's callers expect; only the
  // kept part is counted.
  result->allocateArrays(source.vertexCount * 2, source.faceCount * 2);
  const float reach = pointTolerance * scale;

  const PointGrid grid(source.vertices, source.vertexCount, reach);
  int32_t kept = 0;
  for (int32_t i = 0; i < source.vertexCount; ++i) {
    MeshVertex& v = source.vertices[i];
    v.flag = 1;
    // The first earlier vertex that qualifies represents v.
    int32_t first = i;
    grid.forEachNeighbourBucket(i, [&](const int32_t* j, const int32_t* end) {
      for (; j != end && *j < first; ++j) {
        if (representsExactly(v, source.vertices[*j], reach, matchUv)) first = *j;
      }
    });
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
  result->computeNormals(kAllFaces);
  const uint8_t copyFlag = result->copyFlag;
  result->copyCarriedProperties(source);
  result->copyFlag = copyFlag;
  if (source.morphKeyCount > 0) weldMorphKeys(source, *result);
  return result;
}

}  // namespace

MeshObject* MeshObject::weldedCopy(float tolerance) {
  // One pass: a kept vertex takes its new index before any later vertex can
  // merge into it, and a merged one passes on the index it was given.
  const PointGrid grid(vertices, vertexCount, tolerance);
  int32_t kept = 0;
  for (int32_t i = 0; i < vertexCount; ++i) {
    MeshVertex& v = vertices[i];
    v.flag = 1;
    // The last earlier vertex within the tolerance decides.
    int32_t last = -1;
    grid.forEachNeighbourBucket(i, [&](const int32_t* begin, const int32_t* end) {
      for (const int32_t* j = std::lower_bound(begin, end, i); j != begin && *(j - 1) > last;) {
        if (within(v.position, vertices[*--j].position, tolerance)) last = *j;
      }
    });
    if (last >= 0) {
      v.flag = 0;
      v.newIndex = vertices[last].newIndex;
    } else {
      v.newIndex = kept++;
    }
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

MeshObject* MeshObject::weldedCopyDefault() { return weldedCopy(coplanarTolerance); }

MeshObject* MeshObject::weldByPositionAndUv(float scale) { return weldExactly(*this, scale, true); }

MeshObject* MeshObject::weldByPosition(float scale) { return weldExactly(*this, scale, false); }

}  // namespace kro
