// Faces across an edge, the flood fills over connected faces and the
// whole-mesh coplanar marks. The fills run on an explicit stack that visits the
// faces in the order of the natural recursion, so regions of any size fit; a
// region that grows past 2 faces finds its neighbours in an index of the mesh's
// edges instead of scanning every face for each.
#include <optional>
#include <vector>

#include "geometry/mesh/edge_face_index.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"

namespace kro {
namespace {

float adjacencyDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool holdsEdge(const uint32_t* v, uint32_t from, uint32_t to) {
  return (v[0] == from && v[1] == to) || (v[1] == from && v[2] == to) || (v[2] == from && v[0] == to);
}

// Lowest face other than f holding the directed edge (to, from), or -1.
int32_t faceWithReversedEdge(const MeshObject& mesh, int f, uint32_t from, uint32_t to) {
  for (int32_t g = 0; g < mesh.faceCount; ++g) {
    if (g != f && holdsEdge(mesh.faces[g].v, to, from)) return g;
  }
  return -1;
}

// The faces across f's three edges, found in one scan of every face.
void scanNeighbours(const MeshObject& mesh, int32_t f, int32_t* out) {
  const uint32_t* v = mesh.faces[f].v;
  out[0] = out[1] = out[2] = -1;
  int found = 0;
  for (int32_t g = 0; g < mesh.faceCount && found < 3; ++g) {
    if (g == f) continue;
    for (int k = 0; k < 3; ++k) {
      if (out[k] < 0 && holdsEdge(mesh.faces[g].v, v[(k + 1) % 3], v[k])) {
        out[k] = g;
        ++found;
      }
    }
  }
}

// The neighbours for one fill. Tiny regions are common (labelling loops fill
// piece after piece), and a scan of every face serves them best; a fill that
// grows past that builds the edge index, which costs about as many scans.
class FillNeighbours {
 public:
  explicit FillNeighbours(const MeshObject& mesh) : mesh_(mesh) {}
  void operator()(int32_t f, int32_t* out) {
    if (!index_ && scans_ < kScansBeforeIndex) {
      ++scans_;
      scanNeighbours(mesh_, f, out);
      return;
    }
    if (!index_) index_.emplace(mesh_);
    index_->neighbours(f, out);
  }

 private:
  static constexpr int kScansBeforeIndex = 2;
  const MeshObject& mesh_;
  int scans_ = 0;
  std::optional<EdgeFaceIndex> index_;
};

// True when a face's normal faces like the seed's, or is too short to count.
bool facesLikeSeed(const MeshFace& face, const MeshFace& seed, float coplanarTolerance) {
  return adjacencyDot(face.normal, seed.normal) > 1.0f - coplanarTolerance || face.normal.length() < 0.1;
}

// The fill shared by the three flood fills:
//   fill(f): when enter(f): loop { visit(f); n := neighbours(f);
//            fill(n0); fill(n1); if n2 exists and enter(n2) { f := n2; repeat } }
// Each frame keeps its three neighbours, found before its children run.
template <typename Enter, typename Visit, typename Neighbours>
void floodFill(int start, Enter enter, Visit visit, Neighbours neighbours) {
  struct Frame {
    int32_t next[3];
    int stage;
  };
  if (start < 0 || !enter(start)) return;
  std::vector<Frame> stack;
  const auto open = [&](int32_t f) {
    visit(f);
    Frame frame{{-1, -1, -1}, 0};
    neighbours(f, frame.next);
    return frame;
  };
  stack.push_back(open(start));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.stage < 2) {
      const int32_t child = top.next[top.stage++];
      if (child >= 0 && enter(child)) stack.push_back(open(child));
      continue;
    }
    const int32_t last = top.next[2];
    if (last >= 0 && enter(last)) {
      top = open(last);
    } else {
      stack.pop_back();
    }
  }
}

}  // namespace

int32_t MeshObject::faceAcrossEdge01(int f) const {
  return faceWithReversedEdge(*this, f, faces[f].v[0], faces[f].v[1]);
}

int32_t MeshObject::faceAcrossEdge12(int f) const {
  return faceWithReversedEdge(*this, f, faces[f].v[1], faces[f].v[2]);
}

int32_t MeshObject::faceAcrossEdge20(int f) const {
  return faceWithReversedEdge(*this, f, faces[f].v[2], faces[f].v[0]);
}

void MeshObject::floodFillConnected(int f, int seed, uint32_t mark) {
  (void)seed;
  // Mark 0 would leave visited faces looking unvisited and never end.
  if (mark == 0) return;
  FillNeighbours neighbours(*this);
  floodFill(
      f, [&](int32_t g) { return faces[g].mark == 0; },
      [&](int32_t g) { faces[g].mark = mark; },
      [&](int32_t g, int32_t* out) { neighbours(g, out); });
}

namespace {

template <typename Neighbours>
void fillCoplanar(MeshObject& mesh, Neighbours neighbours, int f, int seed, uint32_t mark, float coplanarTolerance,
                  std::vector<int32_t>* filled) {
  if (mark == 0) return;
  MeshFace* const faces = mesh.faces;
  const MeshFace& seedFace = faces[seed];
  floodFill(
      f, [&](int32_t g) { return faces[g].mark == 0 && facesLikeSeed(faces[g], seedFace, coplanarTolerance); },
      [&](int32_t g) {
        faces[g].mark = mark;
        if (filled != nullptr) filled->push_back(g);
      },
      neighbours);
}

}  // namespace

void floodFillCoplanarTag(MeshObject& mesh, const EdgeFaceIndex& index, int f, int seed, uint32_t mark,
                          const Tolerances& t, std::vector<int32_t>& filled) {
  fillCoplanar(
      mesh, [&](int32_t g, int32_t* out) { index.neighbours(g, out); }, f, seed, mark, t.coplanar, &filled);
}

void MeshObject::floodFillCoplanarTag(int f, int seed, uint32_t mark, const Tolerances& t) {
  FillNeighbours neighbours(*this);
  fillCoplanar(
      *this, [&](int32_t g, int32_t* out) { neighbours(g, out); }, f, seed, mark, t.coplanar, nullptr);
}

void MeshObject::floodFillCoplanarRegion(int f, int seed, uint32_t group, uint32_t mark, const Tolerances& t) {
  if (group == 0) return;
  const MeshFace& seedFace = faces[seed];
  floodFill(
      f,
      [&](int32_t g) {
        return faces[g].group == 0 && faces[g].mark == mark && facesLikeSeed(faces[g], seedFace, t.coplanar);
      },
      [&](int32_t g) { faces[g].group = group; },
      [&](int32_t g, int32_t* out) {
        // The neighbour words hold face indices or kNoFace; the accumulator's
        // not-yet-searched value counts as none as well.
        for (int k = 0; k < 3; ++k) {
          const uint32_t n = faces[g].neighbour[k];
          out[k] = n < static_cast<uint32_t>(faceCount) ? static_cast<int32_t>(n) : -1;
        }
      });
}

void MeshObject::markCoplanarRegion(int f, uint32_t mark, const Tolerances& t) {
  const Vec3 n = faces[f].normal;
  const float d = adjacencyDot(vertices[faces[f].v[0]].position, n);
  for (int32_t g = 0; g < faceCount; ++g) {
    MeshFace& face = faces[g];
    if (g == f || face.mark != 0) continue;
    const Vec3& corner = vertices[face.v[0]].position;
    bool joins = false;
    if (face.normal.length() > 0.5) {
      joins = adjacencyDot(face.normal, n) > 0.999f && absFloat(d - adjacencyDot(corner, face.normal)) < t.coplanar;
    } else {
      joins = absFloat(d - adjacencyDot(corner, n)) < t.coplanar;
    }
    if (joins) face.mark = mark;
  }
  faces[f].mark = mark;
}

void MeshObject::markPlaneGroup(int f, uint32_t group, const Tolerances& t) {
  const Vec3 n = faces[f].normal;
  const float d = adjacencyDot(vertices[faces[f].v[0]].position, n);
  for (int32_t h = 0; h < faceCount; ++h) {
    MeshFace& face = faces[h];
    if (h == f || face.group != 0) continue;
    if (adjacencyDot(face.normal, n) > 1.0f - t.coplanar &&
        absFloat(d - adjacencyDot(vertices[face.v[0]].position, face.normal)) < t.point) {
      face.group = group;
    }
  }
  faces[f].group = group;
}

}  // namespace kro
