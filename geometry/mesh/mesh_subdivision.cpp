// One-to-four subdivision of chosen faces through their edge midpoints. The
// distinct edges of the chosen faces are gathered in first-seen order; edge k's
// midpoint becomes vertex V + k of the result, and a split face's four children
// take its place in the face order. A hash table of the edges seen so far
// stands in for a scan of the edge list, so the work grows with the face count.
#include <algorithm>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/mesh/mesh_copy_fields.h"

namespace kro {
namespace {

// What a member takes over from the source beside the split geometry.
enum class Copying {
  kWhole,     // whole vertex and face records
  kSurface,   // listed vertex and face fields only
  kLongEdge,  // listed vertex fields with flag, whole face records
};

Vec3 midpoint(const Vec3& a, const Vec3& b) { return Vec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f); }

Vec2 midpoint(const Vec2& a, const Vec2& b) { return Vec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); }

// The distinct undirected edges of the split faces, in first-seen order, and
// for each split face the edge numbers of its edges 0-1, 1-2 and 2-0. The
// numbers are found in an open-addressed table of at least twice as many slots
// as edges can come, so probe runs stay short.
class SplitEdges {
 public:
  explicit SplitEdges(size_t maxEdges) {
    size_t slots = 16;
    while (slots < 2 * maxEdges) slots *= 2;
    keys_.assign(slots, kEmpty);
    numbers_.assign(slots, 0);
    ends.reserve(2 * maxEdges);
    faceEdges.reserve(maxEdges);
  }

  void add(uint32_t a, uint32_t b) {
    const uint64_t key = (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
    const size_t mask = keys_.size() - 1;
    size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & mask;
    if (keys_[slot] == kEmpty) {
      keys_[slot] = key;
      numbers_[slot] = count();
      ends.push_back(a);
      ends.push_back(b);
    }
    faceEdges.push_back(numbers_[slot]);
  }
  uint32_t count() const { return static_cast<uint32_t>(ends.size() / 2); }

  std::vector<uint32_t> ends;       // edge k joins ends[2k] and ends[2k + 1]
  std::vector<uint32_t> faceEdges;  // three per split face, in face order

 private:
  // The key of no usable edge: both ends would be vertex 2^32 - 1.
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> numbers_;
};

MeshVertex midpointVertex(const MeshVertex& a, const MeshVertex& b, Copying copying) {
  MeshVertex m{};
  m.position = midpoint(a.position, b.position);
  m.normal = midpoint(a.normal, b.normal);  // not normalised
  m.uv0 = midpoint(a.uv0, b.uv0);
  m.uv1 = midpoint(a.uv1, b.uv1);
  for (int c = 0; c < 4; ++c) m.colour[c] = (a.colour[c] + b.colour[c]) * 0.5f;
  if (copying == Copying::kLongEdge) m.flag = a.flag;
  return m;
}

MeshVertex copiedVertex(const MeshVertex& from, Copying copying) {
  if (copying == Copying::kWhole) return from;
  MeshVertex to = surfaceVertex(from);
  if (copying == Copying::kLongEdge) to.flag = from.flag;
  return to;
}

// The parent with new corners and corner coordinates.
MeshFace childFace(const MeshFace& parent, Copying copying, const uint32_t (&v)[3], const Vec2 (&uv)[3]) {
  MeshFace child{};
  if (copying == Copying::kSurface) {
    child = surfaceFace(parent, 0, 0, 0);
    child.group = parent.group;
    child.uvMap0 = parent.uvMap0;
  } else {
    child = parent;
  }
  child.setIndices(v[0], v[1], v[2]);
  std::copy(uv, uv + 3, child.uv);
  return child;
}

// The shared tail of every member: pointers resolved, marks and groups
// cleared, the carried properties taken over.
void finish(MeshObject& result, const MeshObject& source) {
  result.resolveFaceVertexPointers();
  for (int32_t f = 0; f < result.faceCount; ++f) {
    result.faces[f].mark = 0;
    result.faces[f].group = 0;
  }
  result.copyCarriedProperties(source);
}

template <typename Chosen>
MeshObject* subdivideChosen(const MeshObject& source, Chosen chosen, Copying copying) {
  MeshObject* const result = new MeshObject;
  copyName(*result, source);

  SplitEdges edges(3 * static_cast<size_t>(std::max(source.faceCount, 0)));
  int32_t splitCount = 0;
  for (int32_t f = 0; f < source.faceCount; ++f) {
    const MeshFace& face = source.faces[f];
    if (!chosen(face)) continue;
    ++splitCount;
    edges.add(face.v[0], face.v[1]);
    edges.add(face.v[1], face.v[2]);
    edges.add(face.v[2], face.v[0]);
  }

  const int32_t v0 = source.vertexCount;
  result->allocateArrays(v0 + static_cast<int32_t>(edges.count()), source.faceCount + 3 * splitCount);
  for (int32_t i = 0; i < v0; ++i) result->vertices[i] = copiedVertex(source.vertices[i], copying);
  for (uint32_t k = 0; k < edges.count(); ++k) {
    result->vertices[v0 + static_cast<int32_t>(k)] =
        midpointVertex(source.vertices[edges.ends[2 * k]], source.vertices[edges.ends[2 * k + 1]], copying);
  }

  int32_t next = 0;
  const uint32_t* faceEdge = edges.faceEdges.data();
  for (int32_t f = 0; f < source.faceCount; ++f) {
    const MeshFace& face = source.faces[f];
    const uint32_t a = face.v[0];
    const uint32_t b = face.v[1];
    const uint32_t c = face.v[2];
    const Vec2& ta = face.uv[0];
    const Vec2& tb = face.uv[1];
    const Vec2& tc = face.uv[2];
    if (!chosen(face)) {
      result->faces[next++] = childFace(face, copying, {a, b, c}, {ta, tb, tc});
      continue;
    }
    const uint32_t base = static_cast<uint32_t>(v0);
    const uint32_t mab = base + *faceEdge++;
    const uint32_t mbc = base + *faceEdge++;
    const uint32_t mca = base + *faceEdge++;
    const Vec2 tab = midpoint(ta, tb);
    const Vec2 tbc = midpoint(tb, tc);
    const Vec2 tca = midpoint(tc, ta);
    result->faces[next++] = childFace(face, copying, {a, mab, mca}, {ta, tab, tca});
    result->faces[next++] = childFace(face, copying, {mca, mab, mbc}, {tca, tab, tbc});
    result->faces[next++] = childFace(face, copying, {b, mbc, mab}, {tb, tbc, tab});
    result->faces[next++] = childFace(face, copying, {c, mca, mbc}, {tc, tca, tbc});
  }
  finish(*result, source);
  return result;
}

bool hasEdgeLongerThan(const MeshFace& face, const MeshVertex* vertices, float maxLength) {
  for (int k = 0; k < 3; ++k) {
    const Vec3& p = vertices[face.v[k]].position;
    const Vec3& q = vertices[face.v[(k + 1) % 3]].position;
    if (q.minus(p.x, p.y, p.z).length() > maxLength) return true;
  }
  return false;
}

}  // namespace

MeshObject* MeshObject::subdivide() const {
  return subdivideChosen(
      *this, [](const MeshFace&) { return true; }, Copying::kWhole);
}

MeshObject* MeshObject::subdivideMarked(uint32_t mark) const {
  return subdivideChosen(
      *this, [mark](const MeshFace& face) { return face.mark == mark; }, Copying::kSurface);
}

MeshObject* MeshObject::subdivideLongEdges(float maxLength) {
  for (int32_t f = 0; f < faceCount; ++f) {
    faces[f].group = hasEdgeLongerThan(faces[f], vertices, maxLength) ? 2 : 0;
  }
  return subdivideChosen(
      *this, [](const MeshFace& face) { return face.group == 2; }, Copying::kLongEdge);
}

MeshObject* MeshObject::subdivideLongEdgesLimited(float maxLength, int limit) {
  if (faceCount <= limit) return subdivideLongEdges(maxLength);
  MeshObject* const result = new MeshObject;
  copyName(*result, *this);
  result->allocateArrays(vertexCount, faceCount);
  std::copy(vertices, vertices + vertexCount, result->vertices);
  std::copy(faces, faces + faceCount, result->faces);
  finish(*result, *this);
  return result;
}

}  // namespace kro
