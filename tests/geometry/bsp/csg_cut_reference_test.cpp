// The CSG's cut chooses the records to test by box and finds crossing slots
// in a hash; this test runs the plain form beside it (every record tested at
// every plane, slots found by a linear search of the pass's edge table) and
// asks for the same records and the same work vertices, bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// The plain set's point tolerance, which the cut under test is handed too.
constexpr float kCutReferenceTolerance = Tolerances{}.point;

// Records index into vertices. A pass overwrites a cut record in place and otherwise only appends
// to either vector, so an element's place records when it was made, and the test compares place by
// place.
struct PlainCut {
  std::vector<MeshVertex> vertices;
  std::vector<std::array<uint32_t, 3>> records;

  // The result is narrowed to float here, and both the side test and the crossing fraction start
  // from that float. Keeping more precision would change the last bits of new vertices.
  float distance(const PlaneD& p, uint32_t v) const {
    const Vec3& w = vertices[v].worldPosition;
    return static_cast<float>(p.a * w.x + p.b * w.y + p.c * w.z + p.d);
  }

  void cutBy(const PlaneD& plane) {
    // An undirected edge of the current pass; slot is the vertex index chosen for its crossing, or
    // -1 until one is chosen.
    struct Edge {
      uint32_t a;
      uint32_t b;
      int64_t slot;
    };
    std::vector<Edge> edges;
    const auto find = [&](uint32_t a, uint32_t b) -> Edge* {
      for (Edge& e : edges) {
        if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) return &e;
      }
      return nullptr;
    };
    // The count is fixed before cutting, so pieces appended in this pass wait for the next plane.
    // The edges of these m records are all entered first, which is why find cannot return null
    // inside crossing.
    const size_t m = records.size();
    for (size_t r = 0; r < m; ++r) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = records[r][k];
        const uint32_t b = records[r][(k + 1) % 3];
        if (find(a, b) == nullptr) edges.push_back(Edge{a, b, -1});
      }
    }
    const auto crossing = [&](uint32_t a, uint32_t b, float da, float db) {
      Edge* const e = find(a, b);
      // A neighbour sharing the edge gets the same index, even when it walks the edge the other
      // way. The first caller's direction fixes the rounding of the mix.
      if (e->slot >= 0) return static_cast<uint32_t>(e->slot);
      // The fraction of the way from a to b: da = 0.25 and db = -0.75 give p = 0.25.
      const float p = -da / (db - da);
      uint32_t chosen = a;
      // The tolerance applies to the fraction, not to a length. When both ends lie slightly behind
      // the plane, p can fall outside 0 to 1, and these two branches then take an end. A NaN p
      // fails both tests and makes a new vertex.
      if (p < kCutReferenceTolerance) {
        chosen = a;
      } else if (p > 1.0f - kCutReferenceTolerance) {
        chosen = b;
      } else {
        MeshVertex v{};
        const auto mix = [p](float x, float y) { return x * (1.0f - p) + y * p; };
        const MeshVertex& va = vertices[a];
        const MeshVertex& vb = vertices[b];
        v.position = Vec3(mix(va.position.x, vb.position.x), mix(va.position.y, vb.position.y),
                          mix(va.position.z, vb.position.z));
        v.worldPosition = Vec3(mix(va.worldPosition.x, vb.worldPosition.x), mix(va.worldPosition.y, vb.worldPosition.y),
                               mix(va.worldPosition.z, vb.worldPosition.z));
        v.uv0 = Vec2(mix(va.uv0.x, vb.uv0.x), mix(va.uv0.y, vb.uv0.y));
        v.uv1 = Vec2(mix(va.uv1.x, vb.uv1.x), mix(va.uv1.y, vb.uv1.y));
        chosen = static_cast<uint32_t>(vertices.size());
        vertices.push_back(v);
      }
      e->slot = chosen;
      return chosen;
    };
    for (size_t r = 0; r < m; ++r) {
      const std::array<uint32_t, 3> face = records[r];
      float d[3];
      int inFront = 0;
      for (int k = 0; k < 3; ++k) {
        d[k] = distance(plane, face[k]);
        // A corner on the plane or within the tolerance behind it counts as in front; a NaN
        // distance does not.
        if (d[k] > -kCutReferenceTolerance) ++inFront;
      }
      if (inFront == 0 || inFront == 3) continue;
      // The sign turns the lone corner's side positive: one in front keeps the distances, two in
      // front negate them.
      const float s = inFront == 1 ? 1.0f : -1.0f;
      int lone = -1;
      for (int k = 0; k < 3; ++k) {
        if (s * d[k] > -s * kCutReferenceTolerance && (lone < 0 || s * d[k] > s * d[lone])) lone = k;
      }
      // Reached with two corners in front when the third is NaN or exactly at minus the tolerance:
      // neither is strictly behind.
      if (lone < 0) continue;
      const uint32_t a = face[lone];
      const uint32_t b = face[(lone + 1) % 3];
      const uint32_t c = face[(lone + 2) % 3];
      // The a-b crossing comes before the a-c one, so when both are new it gets the lower index.
      const uint32_t i1 = crossing(a, b, d[lone], d[(lone + 1) % 3]);
      const uint32_t i2 = crossing(a, c, d[lone], d[(lone + 2) % 3]);
      // All three pieces keep the winding of a, b, c. With distances -1, 0, 0 the crossings are b
      // and c themselves, and the two appended records have no area but still count.
      records[r] = {a, i1, i2};
      records.push_back({i2, i1, b});
      records.push_back({i2, b, c});
    }
  }
};

// A sphere of the given rings placed at x, with world positions.
void sphereAt(MeshObject& mesh, int rings, float scale, float x) {
  mesh.makeSphere(scale, rings);
  mesh.POS.set(x, 0.25f * x, 0);
  // The cut measures world positions, so they must be refreshed after the move.
  mesh.updateWorldTransform();
}

// Both cuts start from the same vertices and records and take the planes of B's tree. Comparing in
// list order checks the numbering as well as the geometry.
TEST(CsgCutReference, SameRecordsAndVerticesAsThePlainCut) {
  struct Case {
    const char* name;
    int aRings;
    int bRings;
    float bScale;
    float bOffset;
    bool nanCorner;  // A's vertex 7 at NaN
  };
  const Case kCases[] = {
      {"half overlap", 6, 6, 1.0f, 1.0f, false},
      {"near-coplanar", 6, 6, 1.00001f, 0.0f, false},
      {"coarse against fine", 5, 8, 1.5f, 1.0f, false},
      {"a NaN corner", 6, 6, 1.0f, 1.0f, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OwnedMesh a;
    OwnedMesh b;
    sphereAt(a.mesh, c.aRings, 1.0f, 0.0f);
    sphereAt(b.mesh, c.bRings, c.bScale, c.bOffset);
    // Set after sphereAt has updated the world positions; the plain cut then sees a NaN distance
    // for this corner at every plane.
    if (c.nanCorner) a.mesh.vertices[7].worldPosition.x = std::nanf("");
    b.mesh.computeNormals(kAllFaces, Tolerances{});
    for (int32_t f = 0; f < b.mesh.faceCount; ++f) b.mesh.faces[f].mark = 0;

    SolidBsp bsp;
    bsp.buildFromMesh(b.mesh, 1.0f, -1.0f, Tolerances{});
    bsp.collectUniquePlanes(bsp.root, Tolerances{});
    ASSERT_GT(bsp.planes.count, 10);

    PlainCut plain;
    std::vector<const MeshVertex*> at;
    for (int32_t i = 0; i < a.mesh.vertexCount; ++i) {
      MeshVertex v{};
      v.position = a.mesh.vertices[i].position;
      v.worldPosition = a.mesh.vertices[i].worldPosition;
      v.uv0 = a.mesh.vertices[i].uv0;
      plain.vertices.push_back(v);
      at.push_back(&bsp.workVertices.append(v)->payload);
    }
    std::vector<TriangulatedFace> records;
    for (int32_t f = 0; f < a.mesh.faceCount; ++f) {
      TriangulatedFace r{};
      for (int k = 0; k < 3; ++k) {
        r.v[k] = a.mesh.faces[f].v[k];
        r.vp[k] = at[r.v[k]];
      }
      records.push_back(r);
      plain.records.push_back({r.v[0], r.v[1], r.v[2]});
    }
    ASSERT_TRUE(bsp.pushPolygons(0, records, static_cast<int32_t>(records.size()), Tolerances{}));
    // Plane order matters: another order would number the pieces and crossings differently.
    for (const LinkedListNode<PlaneD>* p = bsp.planes.head; p != nullptr; p = p->next) plain.cutBy(p->payload);

    ASSERT_EQ(bsp.pieceFaces.count, static_cast<int32_t>(plain.records.size()));
    // Without a real cut the two lists would agree trivially.
    EXPECT_GT(bsp.pieceFaces.count, a.mesh.faceCount);
    size_t r = 0;
    for (const auto* n = bsp.pieceFaces.head; n != nullptr; n = n->next, ++r) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(n->payload.v[k], plain.records[r][k]) << "record " << r;
        // A record names each corner by index and by pointer; both must lead to the same work
        // vertex.
        ASSERT_EQ(n->payload.vp[k], &bsp.workVertices.getAt(static_cast<int>(n->payload.v[k]))->payload);
      }
    }
    ASSERT_EQ(bsp.workVertices.count, static_cast<int32_t>(plain.vertices.size()));
    size_t i = 0;
    for (const auto* n = bsp.workVertices.head; n != nullptr; n = n->next, ++i) {
      // memcmp: NaN positions compare equal when their bits do.
      EXPECT_EQ(std::memcmp(&n->payload.worldPosition, &plain.vertices[i].worldPosition, sizeof(Vec3)), 0) << i;
      EXPECT_EQ(std::memcmp(&n->payload.uv0, &plain.vertices[i].uv0, sizeof(Vec2)), 0) << i;
    }
  }
}

}  // namespace
}  // namespace kro
