/*
 * Checks the generated shapes: vertex and face counts, positions, texture coordinates, and which
 * way the faces and normals point. A table first runs the shape makers with valid, too small and
 * overflowing counts; the later tests look closely at one shape each. They address vertices by
 * computed index, so they depend on the order in which a maker writes its poles, rings and seam
 * columns. The flared tube with three sides also draws from the shared random generator, so that
 * test seeds it before building. Spherical mapping is tested last, on a hand-built mesh.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/crt/random.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// Half the length of the cross product of the two edges leaving corner 0. Repeated or collinear
// corners give an area of about 0, which is how flat triangles are counted below.
float triangleArea(const MeshObject& mesh, const MeshFace& face) {
  const Vec3& p0 = mesh.vertices[face.v[0]].position;
  const Vec3 a = mesh.vertices[face.v[1]].position.minus(p0.x, p0.y, p0.z);
  const Vec3 b = mesh.vertices[face.v[2]].position.minus(p0.x, p0.y, p0.z);
  return 0.5f * static_cast<float>(a.cross(b.x, b.y, b.z).length());
}

// Applied to a normal and a position, the sign tells whether the normal points away from the
// origin (positive) or towards it. This works because the tested shapes surround the origin.
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(Primitives, CountsTable) {
  struct Case {
    const char* what;
    void (*make)(MeshObject&);
    int vertices;
    int faces;
  };
  // The counts follow from n: a sphere has 2 + (n - 1) * n vertices, so 242 for 16. The asin
  // sphere repeats its seam column, giving 2 + 63 * 65 = 4097 for 64. Both have 2 * n * (n - 1)
  // faces. A cylinder has 4n + 6 vertices and 4n faces. A flared tube needs 4 * (n + 1) vertices,
  // which for INT_MAX / 4 is 2147483648, one more than INT_MAX.
  const Case cases[] = {
      {"box", [](MeshObject& m) { m.makeBox(2, 4, 6); }, 24, 12},
      {"shared box", [](MeshObject& m) { m.makeSharedVertexBox(1, 1, 1); }, 8, 12},
      {"plane", [](MeshObject& m) { m.makePlane(3); }, 4, 2},
      {"cylinder 8", [](MeshObject& m) { m.makeCylinder(2, 1, 8); }, 38, 32},
      {"cylinder 1", [](MeshObject& m) { m.makeCylinder(2, 1, 1); }, 10, 4},
      {"sphere 5 16", [](MeshObject& m) { m.makeSphere(5, 16); }, 242, 480},
      {"sphere 1 3", [](MeshObject& m) { m.makeSphere(1, 3); }, 8, 12},
      {"asin sphere 7 64", [](MeshObject& m) { m.makeAsinSphere(7, 64, 0, Tolerances{}); }, 4097, 8064},
      {"asin sphere 1 3", [](MeshObject& m) { m.makeAsinSphereLinearU(1, 3, Tolerances{}); }, 10, 12},
      {"tube 3", [](MeshObject& m) { m.makeTube(2, 1, 0.5f, 3); }, 8, 6},
      {"flared tube 4", [](MeshObject& m) { m.makeFlaredTube(2, 1, 0.5f, 4); }, 20, 24},
      // Counts below a primitive's minimum or past 32 bits leave the mesh empty.
      {"sphere 2", [](MeshObject& m) { m.makeSphere(1, 2); }, 0, 0},
      {"sphere -4", [](MeshObject& m) { m.makeSphere(1, -4); }, 0, 0},
      {"sphere huge", [](MeshObject& m) { m.makeSphere(1, 70000); }, 0, 0},
      {"asin sphere 2", [](MeshObject& m) { m.makeAsinSphere(1, 2, 1, Tolerances{}); }, 0, 0},
      {"asin sphere huge", [](MeshObject& m) { m.makeAsinSphere(1, INT_MAX, 0, Tolerances{}); }, 0, 0},
      {"cylinder 0", [](MeshObject& m) { m.makeCylinder(1, 1, 0); }, 0, 0},
      {"cylinder huge", [](MeshObject& m) { m.makeCylinder(1, 1, INT_MAX / 2); }, 0, 0},
      {"tube 0", [](MeshObject& m) { m.makeTube(1, 1, 1, 0); }, 0, 0},
      {"flared tube -1", [](MeshObject& m) { m.makeFlaredTube(1, 1, 1, -1); }, 0, 0},
      {"flared tube huge", [](MeshObject& m) { m.makeFlaredTube(1, 1, 1, INT_MAX / 4); }, 0, 0},
  };
  for (const Case& c : cases) {
    OwnedMesh m;
    c.make(m.mesh);
    EXPECT_EQ(m.mesh.vertexCount, c.vertices) << c.what;
    EXPECT_EQ(m.mesh.faceCount, c.faces) << c.what;
    EXPECT_STREQ(m.mesh.name, c.vertices > 0 ? "OBJ" : "") << c.what;
    // A refused count must leave no vertex array behind, not just a count of 0.
    if (c.vertices == 0) {
      EXPECT_EQ(m.mesh.vertices, nullptr) << c.what;
    }
    for (int f = 0; f < m.mesh.faceCount; ++f) {
      for (const uint32_t v : m.mesh.faces[f].v) ASSERT_LT(v, static_cast<uint32_t>(c.vertices)) << c.what;
      EXPECT_EQ(m.mesh.faces[f].mark, 0u) << c.what;
    }
  }
}

TEST(Primitives, BoxSpansItsSidesAndFacesOutward) {
  OwnedMesh m;
  m.mesh.makeBox(2, 4, 6);
  Vec3 lo(1e9f, 1e9f, 1e9f);
  Vec3 hi(-1e9f, -1e9f, -1e9f);
  for (int i = 0; i < 24; ++i) {
    const Vec3& p = m.mesh.vertices[i].position;
    lo.set(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
    hi.set(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
  }
  expectVec(lo, -1, -2, -3);
  expectVec(hi, 1, 2, 3);
  // Each side has four vertices of its own, so each can show the full texture square; shared
  // corners could not hold three different coordinates.
  for (int side = 0; side < 6; ++side) {
    const Vec2 expected[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(m.mesh.vertices[4 * side + k].uv0.x, expected[k].x);
      EXPECT_EQ(m.mesh.vertices[4 * side + k].uv0.y, expected[k].y);
    }
  }
  for (int f = 0; f < 12; ++f) {
    const MeshFace& face = m.mesh.faces[f];
    EXPECT_GT(dot(face.normal, m.mesh.vertices[face.v[0]].position), 0.0f) << f;
    EXPECT_EQ(face.vp[1], &m.mesh.vertices[face.v[1]]);
  }
}

TEST(Primitives, SphereOfThreeRings) {
  OwnedMesh m;
  m.mesh.makeSphere(1, 3);
  // Vertices 0 and 1 are the poles. The rings follow from low z to high: -cos(60 degrees) = -0.5,
  // then 0.5.
  for (int i = 2; i < 5; ++i) EXPECT_NEAR(m.mesh.vertices[i].position.z, -0.5f, 1e-6f);
  for (int i = 5; i < 8; ++i) EXPECT_NEAR(m.mesh.vertices[i].position.z, 0.5f, 1e-6f);
  for (int f = 0; f < 12; ++f) {
    const MeshFace& face = m.mesh.faces[f];
    EXPECT_EQ(face.extra[3], 1.0f);
    EXPECT_GT(dot(face.normal, m.mesh.vertices[face.v[0]].position), 0.0f) << f;
  }
}

TEST(Primitives, SphereColoursRunFromBlackToWhite) {
  OwnedMesh m;
  m.mesh.makeSphere(5, 16);
  EXPECT_EQ(m.mesh.vertices[0].colour[0], 0.0f);
  // The poles leave the ring formula, whose u stays between 0 and 1.
  EXPECT_FLOAT_EQ(m.mesh.vertices[0].uv0.x, -1.5f);
  EXPECT_EQ(m.mesh.vertices[1].colour[1], 1.0f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[1].uv0.x, 2.5f);
  float previous = -1.0f;
  for (int k = 1; k < 16; ++k) {
    // Column 3 of ring k: skip the two poles, then k - 1 rings of 16 vertices.
    const MeshVertex& v = m.mesh.vertices[2 + (k - 1) * 16 + 3];
    // f is the height as a share of the diameter of 10. Colour grows with its cube, so the
    // equator, f = 0.5, has 0.125.
    const float f = v.position.z / 10.0f + 0.5f;
    EXPECT_NEAR(v.colour[0], f * f * f, 1e-6f);
    EXPECT_NEAR(v.uv0.x, f, 1e-6f);
    EXPECT_FLOAT_EQ(v.uv0.y, 3.0f / 16.0f);
    EXPECT_GT(v.colour[2], previous);
    previous = v.colour[2];
  }
  for (int i = 0; i < m.mesh.vertexCount; ++i) {
    EXPECT_GT(dot(m.mesh.vertices[i].normal, m.mesh.vertices[i].position), 0.0f) << i;
  }
}

TEST(Primitives, AsinSphereFacesItsCentre) {
  OwnedMesh m;
  m.mesh.makeAsinSphere(7, 64, 0, Tolerances{});
  // Each pole gives 64 cap triangles and 64 from its band, so 4 * 64 = 256.
  int flat = 0;
  for (int f = 0; f < m.mesh.faceCount; ++f) flat += triangleArea(m.mesh, m.mesh.faces[f]) < 1e-4f;
  EXPECT_EQ(flat, 256);  // the caps and one triangle per quad of the two pole bands
  for (int i = 0; i < m.mesh.vertexCount; ++i) {
    const MeshVertex& v = m.mesh.vertices[i];
    // Negative, so the normals point inward, the opposite of makeSphere.
    EXPECT_LT(dot(v.normal, v.position), 0.0f) << i;
  }
  // Odd columns turn by a quarter step; u runs linearly around.
  const MeshVertex& odd = m.mesh.vertices[2 + 5 * 65 + 1];
  // One column step is 2 pi / 64 and a quarter of it is pi / 128. u ignores this extra turn and
  // stays at 1 / 64.
  const float phi = 6.2831855f / 64.0f + 3.1415927f / 128.0f;
  EXPECT_NEAR(std::atan2(odd.position.y, odd.position.x), phi, 1e-5f);
  EXPECT_FLOAT_EQ(odd.uv0.x, 1.0f / 64.0f);
  // Column 64 repeats column 0 in place but has u = 1, so the texture does not run backwards
  // across the last quad.
  EXPECT_FLOAT_EQ(m.mesh.vertices[2 + 64].uv0.x, 1.0f);
}

TEST(Primitives, AsinSphereMirroredU) {
  OwnedMesh m;
  m.mesh.makeAsinSphere(1, 8, 1, Tolerances{});
  // u rises to 1 at half a turn and falls back to 0, so both ends of the seam agree. The index 2 +
  // 9 + j skips the poles and the first ring.
  const float expected[9] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
  for (int j = 0; j <= 8; ++j) EXPECT_FLOAT_EQ(m.mesh.vertices[2 + 9 + j].uv0.x, expected[j]) << j;
}

TEST(Primitives, CylinderRingsAndCaps) {
  OwnedMesh m;
  m.mesh.makeCylinder(2, 1, 4);
  // Two cap centres come first, then four rings of n + 1 vertices starting at 2, n + 3, 2n + 4 and
  // 3n + 5. Faces run top cap, bottom cap, then the sides from 2n on.
  const int n = 4;
  EXPECT_FLOAT_EQ(m.mesh.vertices[0].position.z, 1.0f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[1].position.z, -1.0f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[n + 3 + 2].uv0.x, 0.5f);  // ring B, i = 2
  EXPECT_FLOAT_EQ(m.mesh.vertices[2 * n + 4 + 4].uv0.y, 1.0f);  // ring C repeats angle 2 pi
  EXPECT_NEAR(m.mesh.vertices[3 * n + 5 + 1].uv0.y, 1.0f, 1e-6f);  // ring D cap, sin = 1
  expectVec(m.mesh.faces[0].normal, 0, 0, 1);
  expectVec(m.mesh.faces[n].normal, 0, 0, -1);
  for (int f = 2 * n; f < 4 * n; ++f) {
    const MeshFace& face = m.mesh.faces[f];
    EXPECT_NEAR(face.normal.z, 0.0f, 1e-6f);
    const Vec3& p = m.mesh.vertices[face.v[0]].position;
    EXPECT_GT(face.normal.x * p.x + face.normal.y * p.y, 0.0f) << f;
  }
}

TEST(Primitives, TubeSeamReturnsToZero) {
  OwnedMesh m;
  m.mesh.makeTube(2, 1, 0.5f, 3);
  const MeshFace& last = m.mesh.faces[4];  // quad (2, 3, 6, 5)
  // The vertex that closes the ring has u = 0, not 1, so the last quad runs from 2/3 back to 0.
  EXPECT_FLOAT_EQ(m.mesh.vertices[last.v[0]].uv0.x, 2.0f / 3.0f);
  EXPECT_EQ(m.mesh.vertices[last.v[1]].uv0.x, 0.0f);
  EXPECT_EQ(last.v[1], 3u);
  expectVec(m.mesh.vertices[7].position, m.mesh.vertices[4].position.x, 0, -1);
  EXPECT_FLOAT_EQ(m.mesh.vertices[4].position.x, 0.5f);
}

TEST(Primitives, FlaredTubeFoot) {
  OwnedMesh wide;
  wide.mesh.makeFlaredTube(2, 1, 2, 4);
  // Rings have 5 vertices, so the foot starts at 15. With four sides its radius is the same all
  // round.
  for (int i = 15; i < 20; ++i) {
    const Vec3& p = wide.mesh.vertices[i].position;
    EXPECT_NEAR(std::hypot(p.x, p.y), 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.z, -1.0f);
  }
  // The second ring sits 0.6 of the way down a height of 2, which is 1.2 below the top at z = 1.
  EXPECT_FLOAT_EQ(wide.mesh.vertices[5].position.z, 1.0f - 1.2f);
  EXPECT_FLOAT_EQ(wide.mesh.vertices[5].uv0.y, 0.6f);

  // The seed must be set before the tube is built, as the foot radii depend on the next three
  // draws.
  kro::srand(1);
  OwnedMesh three;
  three.mesh.makeFlaredTube(2, 1, 2, 3);
  // Draws 41, 18467 and 6334: k = (v mod 15) / 15 + 2, halved.
  const float radii[3] = {(11 * 0.06666667f + 2.0f) * 0.5f * 2.0f, (2 * 0.06666667f + 2.0f) * 0.5f * 2.0f,
                          (4 * 0.06666667f + 2.0f) * 0.5f * 2.0f};
  for (int i = 0; i < 3; ++i) {
    // Rings have 4 vertices here, so the foot starts at 12. The first draw gives 41 mod 15 = 11
    // and a radius of about 2.733.
    const Vec3& p = three.mesh.vertices[12 + i].position;
    EXPECT_NEAR(std::hypot(p.x, p.y), radii[i], 1e-5f) << i;
  }
  // The closing vertex reuses the first radius; a fresh draw would open a gap at the seam.
  expectVec(three.mesh.vertices[15].position, three.mesh.vertices[12].position.x, 0, -1);
  EXPECT_EQ(kro::rand(), 26500);  // exactly three values were drawn
}

TEST(Primitives, PlaneFacesUpAndScalesUv) {
  OwnedMesh m;
  m.mesh.makePlane(2);
  expectVec(m.mesh.faces[0].normal, 0, -1, 0);
  expectVec(m.mesh.faces[1].normal, 0, -1, 0);
  EXPECT_EQ(m.mesh.faces[0].v[0], 3u);
  EXPECT_EQ(m.mesh.faces[1].v[2], 0u);
  m.mesh.scaleUv(0.1f, 0.1f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[0].uv0.x, -1.0f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[2].uv0.y, 1.0f);
}

TEST(Primitives, SphericalUv) {
  OwnedMesh m;
  buildMesh(m.mesh,
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-0.5f, 0, 1}, {0.1f, 0, 1}, {0, -1, 0.2f}},
            {{0, 1, 2}, {3, 4, 5}});
  // newIndex serves as scratch space for the mapping and must end at 0 whatever it held before.
  m.mesh.vertices[0].newIndex = 4;
  m.mesh.applySphericalUv();
  EXPECT_FLOAT_EQ(m.mesh.vertices[1].uv0.x, 0.25f);  // z = 0, x > 0: a quarter turn
  EXPECT_FLOAT_EQ(m.mesh.vertices[1].uv0.y, 0.5f);
  EXPECT_NEAR(m.mesh.vertices[2].uv0.y, 1.0f, 1e-6f);
  // Face 1 straddles the seam: its low u moves past 1.
  EXPECT_GT(m.mesh.vertices[3].uv0.x, 0.85f);
  // As a share of a turn from +z towards +x, vertex 3 lies at about 0.926 and vertex 4 at about
  // 0.016, which becomes 1.016. Without that shift the face would stretch across almost the whole
  // texture.
  EXPECT_GT(m.mesh.vertices[4].uv0.x, 1.0f);
  EXPECT_LT(m.mesh.vertices[4].uv0.x, 1.15f);
  EXPECT_EQ(m.mesh.vertices[0].newIndex, 0);
  EXPECT_EQ(m.mesh.faces[0].mark, 0u);

  // With some groups set, faces of group 0 keep their coordinates.
  m.mesh.vertices[1].uv0.set(9, 9);
  // In the first call no group was set and both faces were mapped. Now only face 1 is, and vertex
  // 1, used by face 0 alone, keeps its 9.
  m.mesh.faces[1].group = 2;
  m.mesh.applySphericalUv();
  EXPECT_EQ(m.mesh.vertices[1].uv0.x, 9.0f);
  // The call clears the groups, so a selection has to be made again before each mapping.
  EXPECT_EQ(m.mesh.faces[1].group, 0u);
}

}  // namespace
}  // namespace kro
