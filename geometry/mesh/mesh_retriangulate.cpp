// Coplanar re-triangulation: every connected coplanar region of a mesh is
// replaced by a fresh triangulation of its outline. The shadow splitter keeps
// one set of regions per light mark; the CSG and the modelling language use the
// variant that re-triangulates a welded copy. Regions are found by flood fills
// over a hash of the mesh's edges, and each region's output is sized from its
// loops before the triangulator writes it.
#include <algorithm>
#include <vector>

#include "geometry/mesh/edge_face_index.h"
#include "geometry/mesh/mesh_copy_fields.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/polygon/polygon_loops.h"
#include "geometry/polygon/region_outline.h"

namespace kro {
namespace {

// Only a face with a normal longer than this seeds a region or gives one its
// normal: shorter normals belong to slivers.
constexpr double kSeedNormalLength = 0.5;

bool canSeed(const MeshFace& face) { return face.normal.length() > kSeedNormalLength; }

// The triangulations of all regions, grown region by region.
struct RegionOutput {
  std::vector<MeshVertex> vertices;
  std::vector<TriangulatedFace> faces;
  int32_t vertexCount = 0;
  int32_t faceCount = 0;

  // Room for the worst case of the loops: each loop vertex may become a new
  // vertex, and the loops joined by bridges (two more corners per hole) give
  // their corner count less two faces.
  void reserveFor(const PolygonLoopSet& loops) {
    size_t corners = 0;
    for (const PolygonLoopSet::Node* l = loops.head; l != nullptr; l = l->next) {
      corners += static_cast<size_t>(l->payload.indices.count) + 2;
    }
    vertices.resize(static_cast<size_t>(vertexCount) + corners);
    faces.resize(static_cast<size_t>(faceCount) + corners);
  }
};

// The normal of the region: that of its last face able to seed.
Vec3 regionNormal(const MeshObject& mesh, const std::vector<int32_t>& region) {
  Vec3 n{};
  for (const int32_t f : region) {
    if (canSeed(mesh.faces[f])) n = mesh.faces[f].normal;
  }
  return n;
}

int32_t signedTexture(const MeshFace& face) { return static_cast<int16_t>(face.texture); }


// A new mesh of the output; face(record, out) fills each face.
template <typename FillFace>
MeshObject* buildResult(const MeshObject& source, const RegionOutput& out, FillFace fillFace) {
  MeshObject* const result = new MeshObject();
  result->allocateArrays(out.vertexCount, out.faceCount);
  for (int32_t i = 0; i < out.vertexCount; ++i) {
    MeshVertex& v = result->vertices[i];
    v = MeshVertex{};
    v.position = out.vertices[i].position;
    v.uv0 = out.vertices[i].uv0;
    v.uv1 = out.vertices[i].uv1;
  }
  for (int32_t f = 0; f < out.faceCount; ++f) {
    const TriangulatedFace& record = out.faces[f];
    MeshFace& face = result->faces[f];
    face = MeshFace{};
    face.setIndices(record.v[0], record.v[1], record.v[2]);
    face.texture = static_cast<uint16_t>(record.texture);
    face.uvMap0 = record.uvMap0;
    face.material = record.material;
    fillFace(record, face);
  }
  copyRebuiltProperties(*result, source);
  result->resolveFaceVertexPointers();
  result->computeNormalsWithoutMorphKeys(kAllFaces);
  return result;
}

// Groups the faces of one kind by their region number (1 .. regions), each
// group in face order; faces numbered 0 or above regions are left out.
std::vector<std::vector<int32_t>> facesByRegion(const std::vector<int32_t>& faces, const std::vector<uint32_t>& number,
                                                uint32_t regions) {
  std::vector<std::vector<int32_t>> groups(regions);
  for (size_t i = 0; i < faces.size(); ++i) {
    if (number[i] >= 1 && number[i] <= regions) groups[number[i] - 1].push_back(faces[i]);
  }
  return groups;
}

// Removes the loops for which drop(loop) holds, keeping the order of the rest.
template <typename Drop>
void removeLoops(PolygonLoopSet& loops, Drop drop) {
  int position = 0;
  for (PolygonLoopSet::Node* l = loops.head; l != nullptr;) {
    PolygonLoopSet::Node* const next = l->next;
    if (drop(l->payload)) {
      removeLoopNode(loops, position);
    } else {
      ++position;
    }
    l = next;
  }
}

}  // namespace

MeshObject* MeshObject::retriangulateRegions(int32_t markCount, const Tolerances& t) {
  {
    const EdgeFaceIndex index(*this);
    int32_t across[3];
    for (int32_t f = 0; f < faceCount; ++f) {
      index.neighbours(f, across);
      for (int k = 0; k < 3; ++k) faces[f].neighbour[k] = across[k] < 0 ? kNoFace : static_cast<uint32_t>(across[k]);
    }
  }
  // The faces of each mark value below markCount, in face order; marks are
  // visited in increasing order, and regions never join faces of two marks.
  std::vector<int32_t> byMark;
  for (int32_t f = 0; f < faceCount; ++f) {
    faces[f].group = 0;
    if (markCount > 0 && faces[f].mark < static_cast<uint32_t>(markCount)) byMark.push_back(f);
  }
  std::stable_sort(byMark.begin(), byMark.end(), [this](int32_t a, int32_t b) { return faces[a].mark < faces[b].mark; });

  RegionOutput out;
  RegionOutline outline;
  std::vector<int32_t> sameMark;
  std::vector<int32_t> seeds;
  std::vector<uint32_t> groupOf;
  for (size_t first = 0; first < byMark.size();) {
    const uint32_t m = faces[byMark[first]].mark;
    size_t end = first;
    while (end < byMark.size() && faces[byMark[end]].mark == m) ++end;
    sameMark.assign(byMark.begin() + static_cast<std::ptrdiff_t>(first), byMark.begin() + static_cast<std::ptrdiff_t>(end));
    first = end;
    // Every fill runs before any region is triangulated: the triangulation
    // reads the faces but never changes them, so the regions are the same.
    seeds.clear();
    for (const int32_t f : sameMark) {
      if (faces[f].group != 0 || !canSeed(faces[f])) continue;
      const uint32_t g = static_cast<uint32_t>(seeds.size()) + 1;
      floodFillCoplanarRegion(f, f, g, m, t);
      faces[f].group = g;
      seeds.push_back(f);
    }
    groupOf.resize(sameMark.size());
    for (size_t i = 0; i < sameMark.size(); ++i) groupOf[i] = faces[sameMark[i]].group;
    const std::vector<std::vector<int32_t>> regions =
        facesByRegion(sameMark, groupOf, static_cast<uint32_t>(seeds.size()));
    for (size_t r = 0; r < regions.size(); ++r) {
      const Vec3 n = regionNormal(*this, regions[r]);
      PolygonLoopSet loops;
      outline.extract(*this, regions[r]);
      outline.chainForShadows(vertices, n, t.point, loops);
      removeLoops(loops, [this, &t](PolygonLoop& loop) {
        removeCollinearLoopVertices(loop, vertices, t);
        return loop.indices.count < 3;
      });
      if (loops.count == 0) continue;
      const MeshFace& seed = faces[seeds[r]];
      out.reserveFor(loops);
      triangulateLoopsForShadows(vertices, loops, n, out.vertices.data(), out.faces.data(), out.vertexCount,
                                 out.faceCount, signedTexture(seed), seed.uvMap0, seed.uvMap1, seed.material,
                                 static_cast<uint16_t>(m), t);
    }
  }
  return buildResult(*this, out, [](const TriangulatedFace& record, MeshFace& face) {
    face.uvMap1 = record.uvMap1;
    face.mark = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(record.mark)));
  });
}

MeshObject* MeshObject::retriangulateRegionsAfterCsg(const Tolerances& t) {
  for (int32_t f = 0; f < faceCount; ++f) faces[f].mark = 0;
  const EdgeFaceIndex index(*this);
  RegionOutput out;
  RegionOutline outline;
  std::vector<int32_t> region;
  uint32_t r = 0;
  for (int32_t seed = 0; seed < faceCount; ++seed) {
    if (faces[seed].mark != 0 || !canSeed(faces[seed])) continue;
    ++r;
    region.clear();
    kro::floodFillCoplanarTag(*this, index, seed, seed, r, t, region);
    // A seed whose normal is not of unit length may fail its own coplanar test.
    if (faces[seed].mark == 0) region.push_back(seed);
    faces[seed].mark = r;
    std::sort(region.begin(), region.end());

    PolygonLoopSet loops;
    outline.extract(*this, region);
    outline.chainForCsg(loops);
    removeLoops(loops, [this, &t](PolygonLoop& loop) {
      removeShortLoopEdges(loop, vertices, t);
      // The triangulator drops the collinear vertices itself; the test only
      // asks whether anything would be left.
      PolygonLoop test;
      copyLoop(test, loop);
      removeCollinearLoopVertices(test, vertices, t);
      return test.indices.count < 3;
    });
    if (loops.count == 0) continue;
    const Vec3 n = regionNormal(*this, region);
    const MeshFace& first = faces[seed];
    out.reserveFor(loops);
    triangulateLoopsForCsg(vertices, loops, n, out.vertices.data(), out.faces.data(), out.vertexCount, out.faceCount,
                           signedTexture(first), first.uvMap0, first.material, t);
  }
  return buildResult(*this, out, [](const TriangulatedFace&, MeshFace&) {});
}

MeshObject* MeshObject::weldAndRetriangulate(const Tolerances& t) {
  MeshObject* welded = weldByPositionAndUv(1.0f, t);
  MeshObject* const result = welded->retriangulateRegionsAfterCsg(t);
  releaseMesh(welded);
  return result;
}

}  // namespace kro
