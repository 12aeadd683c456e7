/*
 * Drives MeshAccumulator through its append, attach, reset, build and adjacency calls and checks
 * the counts, vertices and faces it holds afterwards. Rules shared by the five appends are tested
 * in loops over appendKinds(), while separate tests pin down what differs: the fields carried
 * over, the vertices shared and the UVs shifted. A source that is moved has its world transform
 * updated before it is gathered, because the world append takes world positions. The plane and
 * per-face appends also write group numbers and work words into the source mesh, so some tests
 * read both sides.
 */
#include "geometry/modelling/mesh_accumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "tests/geometry/modelling/accumulator_fixtures.h"

namespace kro {
namespace {

// Gives appends with different parameter lists one signature, so a single test body can run them
// in turn. The name goes into SCOPED_TRACE, which tells a failure in one kind from a failure in
// another.
struct AppendKind {
  const char* name;
  std::function<bool(MeshAccumulator&, MeshObject&)> append;
  // Room the unit square needs on an empty gathering.
  int32_t squareVertices;
  // Both figures are exact: AnAppendBeyondTheRoomIsRefusedWhole takes one off each in turn and
  // expects a refusal.
  int32_t squareFaces;
};

const std::vector<AppendKind>& appendKinds() {
  // The per-face append gives each triangle its own three corners, so two triangles need 2 x 3 = 6
  // vertices where the others share 4. The weld tolerance of 0.01 is far below the side length 1,
  // so no corners of the square merge.
  static const std::vector<AppendKind> kinds = {
      {"local", [](MeshAccumulator& a, MeshObject& m) { return a.appendMesh(m); }, 4, 2},
      {"world", [](MeshAccumulator& a, MeshObject& m) { return a.appendWorldMesh(m); }, 4, 2},
      {"welded", [](MeshAccumulator& a, MeshObject& m) { return a.appendWorldMeshWelded(m, 0.01f, Tolerances{}); }, 4, 2},
      {"planes", [](MeshAccumulator& a, MeshObject& m) { return a.appendMeshByPlaneGroups(m, Tolerances{}); }, 4, 2},
      {"per face", [](MeshAccumulator& a, MeshObject& m) { return a.appendMeshPerFaceRebasedUv(m); }, 6, 2},
  };
  return kinds;
}

TEST(MeshAccumulator, AnEmptyAppendChangesNothing) {
  for (const AppendKind& kind : appendKinds()) {
    SCOPED_TRACE(kind.name);
    OwnedAccumulator owned(16, 16);
    OwnedMesh square;
    buildUnitSquare(square.mesh);
    // The square goes in first so that the empty append has contents it could disturb.
    ASSERT_TRUE(kind.append(owned.acc, square.mesh));
    // Read back rather than written as a constant, because it is 6 for the per-face append and 4
    // for the others.
    const int32_t vertices = owned.acc.vertexCount;
    const Vec3 first = owned.acc.vertices[0].position;
    OwnedMesh empty;
    empty.mesh.allocateArrays(0, 0);
    EXPECT_TRUE(kind.append(owned.acc, empty.mesh));
    EXPECT_EQ(owned.acc.vertexCount, vertices);
    EXPECT_EQ(owned.acc.faceCount, 2);
    expectVec(owned.acc.vertices[0].position, first.x, first.y, first.z);
  }
}

TEST(MeshAccumulator, AnUnattachedRecordRefusesEveryAppend) {
  for (const AppendKind& kind : appendKinds()) {
    SCOPED_TRACE(kind.name);
    // attach is not called, so the record has no arrays to write to; the append must return false
    // and leave both counts at zero.
    MeshAccumulator acc;
    OwnedMesh square;
    buildUnitSquare(square.mesh);
    EXPECT_FALSE(kind.append(acc, square.mesh));
    EXPECT_EQ(acc.vertexCount, 0);
    EXPECT_EQ(acc.faceCount, 0);
  }
}

// Exactly the room fits; one vertex or one face less refuses the whole append
// and writes nothing past the arrays (they are sized to the room).
TEST(MeshAccumulator, AnAppendBeyondTheRoomIsRefusedWhole) {
  for (const AppendKind& kind : appendKinds()) {
    SCOPED_TRACE(kind.name);
    struct Room {
      int32_t vertices;
      int32_t faces;
      bool fits;
    };
    // For the per-face append the rooms are 6 and 2, 5 and 2, then 6 and 1: an exact fit, one
    // vertex short, one face short.
    const Room rooms[] = {{kind.squareVertices, kind.squareFaces, true},
                          {kind.squareVertices - 1, kind.squareFaces, false},
                          {kind.squareVertices, kind.squareFaces - 1, false}};
    for (const Room& room : rooms) {
      // A new accumulator for each room keeps the counts starting at zero, so the expected totals
      // need no offset.
      OwnedAccumulator owned(room.vertices, room.faces);
      OwnedMesh square;
      buildUnitSquare(square.mesh);
      EXPECT_EQ(kind.append(owned.acc, square.mesh), room.fits);
      // Zero after a refusal means that no part of the square was counted, not even the vertices
      // that would have fitted when only a face was missing.
      EXPECT_EQ(owned.acc.vertexCount, room.fits ? kind.squareVertices : 0);
      EXPECT_EQ(owned.acc.faceCount, room.fits ? kind.squareFaces : 0);
    }
  }
}

TEST(MeshAccumulator, AttachAndResetEmptyTheRecord) {
  OwnedAccumulator owned(8, 4);
  OwnedMesh square;
  buildUnitSquare(square.mesh);
  ASSERT_TRUE(owned.acc.appendMesh(square.mesh));
  owned.acc.reset();
  EXPECT_EQ(owned.acc.vertexCount, 0);
  EXPECT_EQ(owned.acc.faceCount, 0);
  // reset clears the counts but keeps the capacity, so the same arrays can be filled again without
  // another attach.
  EXPECT_EQ(owned.acc.vertexCapacity, 8);
  MeshAccumulator other;
  // Two bad argument pairs in one call: a null array with a positive size, and a real array with a
  // negative size. Each must give a capacity of zero, so that no later append finds room there.
  other.attach(nullptr, owned.acc.faces, 8, -1);
  EXPECT_EQ(other.vertexCapacity, 0);
  EXPECT_EQ(other.faceCapacity, 0);
}

// A source whose every face and vertex field holds something, to see which
// fields each append takes over and which it leaves zero.
void fillEveryField(MeshObject& mesh) {
  buildUnitSquare(mesh);
  // The shift along x separates local from world results: source vertex 1 sits at x = 1 locally
  // and at x = 11 in the world.
  mesh.POS.set(10.0f, 0.0f, 0.0f);
  // Has to follow the change of POS, or the world positions would not include the shift.
  mesh.updateWorldTransform();
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    MeshVertex& v = mesh.vertices[i];
    v.uv0.set(0.5f, 0.25f);
    v.uv1.set(0.75f, 0.125f);
    v.setColor(0.1f, 0.2f, 0.3f, 0.4f);
    v.weights[0] = 0.5f;
    v.bones[0] = 7;
    v.flag = 3;
    v.newIndex = 99;
  }
  // The values differ from field to field, so a copy that mixed up two fields would show as a
  // wrong number and not pass by chance.
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    MeshFace& face = mesh.faces[f];
    face.mark = 5;
    face.texture = 11;
    face.texture2 = 12;
    face.uvMap0 = 13;
    face.uvMap1 = 14;
    face.material = 15;
    face.group = 16;
    face.extra[3] = 2.5f;
    face.drawScale = 17;
    face.radius = 4.0f;
    face.neighbour[0] = 3;
    face.uv[2].set(0.5f, 0.5f);
  }
}

TEST(MeshAccumulator, LocalAndWorldAppendsTakeTheirFields) {
  for (const bool world : {false, true}) {
    SCOPED_TRACE(world ? "world" : "local");
    OwnedAccumulator owned(16, 8);
    OwnedMesh source;
    fillEveryField(source.mesh);
    // The first append is the local one in both rounds and only fills vertices 0 to 3 and faces 0
    // and 1. The append under test then starts at an offset, which shows whether its indices are
    // shifted.
    ASSERT_TRUE(owned.acc.appendMesh(source.mesh));
    ASSERT_TRUE(world ? owned.acc.appendWorldMesh(source.mesh) : owned.acc.appendMesh(source.mesh));
    ASSERT_EQ(owned.acc.vertexCount, 8);
    ASSERT_EQ(owned.acc.faceCount, 4);
    // Vertex 5 is source vertex 1 of the second append (4 + 1).
    const MeshVertex& v = owned.acc.vertices[5];
    expectVec(v.position, world ? 11.0f : 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(v.uv1.x, 0.75f);
    EXPECT_EQ(v.colour[3], 0.4f);
    EXPECT_EQ(v.weights[0], 0.5f);
    EXPECT_EQ(v.bones[0], 7);
    // The source held 3 and 99 here: the work words are not carried into the gathering.
    EXPECT_EQ(v.flag, 0);
    EXPECT_EQ(v.newIndex, 0);
    // The last face is the second triangle of the second append; its source corners 0 and 3 become
    // 4 and 7.
    const MeshFace& f = owned.acc.faces[3];
    EXPECT_EQ(f.v[0], 4u);
    EXPECT_EQ(f.v[2], 7u);
    expectVec(f.normal, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(f.mark, 5u);
    EXPECT_EQ(f.texture, 11);
    EXPECT_EQ(f.extra[3], 2.5f);
    EXPECT_EQ(f.drawScale, 17);
    EXPECT_EQ(f.uv[2].x, 0.5f);
    // The second texture, the UV map numbers, the material and the group come over with the world
    // append only; the local one leaves them zero.
    EXPECT_EQ(f.texture2, world ? 12 : 0);
    EXPECT_EQ(f.uvMap1, world ? 14 : 0);
    EXPECT_EQ(f.material, world ? 15 : 0);
    EXPECT_EQ(f.group, world ? 16u : 0u);
    // Neither append carries the radius or the neighbours, though the source had them set.
    EXPECT_EQ(f.radius, 0.0f);
    EXPECT_EQ(f.neighbour[0], 0u);
  }
}

TEST(MeshAccumulator, TheUnitSquareByPlanesSharesItsVerticesAndPerFaceDoesNot) {
  OwnedAccumulator owned(32, 8);
  OwnedMesh square;
  buildUnitSquare(square.mesh);
  ASSERT_TRUE(owned.acc.appendMeshByPlaneGroups(square.mesh, Tolerances{}));
  EXPECT_EQ(owned.acc.vertexCount, 4);
  EXPECT_EQ(owned.acc.faceCount, 2);
  // The append numbers its groups from 1 in the source faces themselves. Both triangles lie in one
  // plane, so the second also gets 1; the per-face append below overwrites that with 2.
  EXPECT_EQ(square.mesh.faces[1].group, 1u);
  ASSERT_TRUE(owned.acc.appendMeshPerFaceRebasedUv(square.mesh));
  // Four vertices from the plane append plus three for each of two faces: 4 to 6 belong to the
  // first face and 7 to 9 to the second.
  EXPECT_EQ(owned.acc.vertexCount, 10);
  EXPECT_EQ(owned.acc.faceCount, 4);
  EXPECT_EQ(square.mesh.faces[1].group, 2u);
  // Each gathered face names vertices at its source corners.
  for (int32_t f = 0; f < 4; ++f) {
    // Faces 0 and 1 came from the plane append and 2 and 3 from the per-face one, both in source
    // order, so the remainder finds the source face.
    const MeshFace& from = square.mesh.faces[f % 2];
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = square.mesh.vertices[from.v[k]].position;
      expectVec(owned.acc.vertices[owned.acc.faces[f].v[k]].position, p.x, p.y, p.z);
    }
  }
  // The second face's own vertices, in vertex-array order: 0, 2, 3.
  EXPECT_EQ(owned.acc.faces[3].v[0], 7u);
  EXPECT_EQ(owned.acc.faces[3].v[1], 8u);
  EXPECT_EQ(owned.acc.faces[3].v[2], 9u);
  // The work words end as the last face group left them.
  EXPECT_EQ(square.mesh.vertices[1].flag, 0);
  EXPECT_EQ(square.mesh.vertices[3].flag, 1);
  // Vertex 3 was the tenth vertex gathered, so the index noted in the source is 9.
  EXPECT_EQ(square.mesh.vertices[3].newIndex, 9);
}

// Two squares folded along x = 1 share two vertices, which each plane gets once.
TEST(MeshAccumulator, AVertexSharedByTwoPlanesIsWrittenOncePerPlane) {
  OwnedAccumulator owned(16, 8);
  OwnedMesh fold;
  // Faces 0 and 2 lie in the floor y = 0, faces 1 and 3 in the wall x = 1. They alternate, so
  // grouping has to reorder them. Source vertices 1 and 2 are on the fold, which makes 6 + 2 = 8
  // gathered vertices.
  buildMesh(fold.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}},
            {{0, 1, 2}, {4, 5, 2}, {0, 2, 3}, {4, 2, 1}});
  fold.mesh.computeNormals(kAllFaces, Tolerances{});
  ASSERT_TRUE(owned.acc.appendMeshByPlaneGroups(fold.mesh, Tolerances{}));
  EXPECT_EQ(owned.acc.vertexCount, 8);
  ASSERT_EQ(owned.acc.faceCount, 4);
  const uint32_t groups[] = {1, 2, 1, 2};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(fold.mesh.faces[f].group, groups[f]);
  // Plane 1 (faces 0, 2) first, then plane 2 (faces 1, 3) on vertices 4..7.
  EXPECT_EQ(owned.acc.faces[1].v[1], 2u);
  // Plane 2 uses source vertices 1, 2, 4 and 5, which take places 4, 5, 6 and 7 in that order.
  // Source face 1 starts at vertex 4, hence 6; source face 3 ends at vertex 1, hence 4.
  EXPECT_EQ(owned.acc.faces[2].v[0], 6u);
  EXPECT_EQ(owned.acc.faces[3].v[2], 4u);
}

TEST(MeshAccumulator, PerFaceRebaseShiftsByWholeNumbers) {
  struct Case {
    float u[3];
    float expected[3];
  };
  // The rows agree with truncating the smallest u and adding one: 2.3 gives 2 + 1 = 3, -0.5 gives
  // 0 + 1 = 1 and -1.5 gives -1 + 1 = 0. Rounding down instead would fail the last two rows.
  const Case cases[] = {
      {{2.3f, 2.6f, 2.9f}, {-0.7f, -0.4f, -0.1f}},  // subtracts 3
      {{-0.5f, 0.0f, 0.25f}, {-1.5f, -1.0f, -0.75f}},  // subtracts 1
      {{-1.5f, -1.0f, 0.0f}, {-1.5f, -1.0f, 0.0f}},  // truncates toward zero: subtracts 0
  };
  for (const Case& c : cases) {
    OwnedAccumulator owned(3, 1);
    OwnedMesh tri;
    buildMesh(tri.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 1, 2}});
    // The second coordinate follows the same rule: 7.5 truncates to 7, so 8 is subtracted and -0.5
    // remains. These numbers are exact in binary, which is why y is compared with EXPECT_EQ and u
    // only within 1e-5.
    for (int i = 0; i < 3; ++i) tri.mesh.vertices[i].uv0.set(c.u[i], 7.5f);
    ASSERT_TRUE(owned.acc.appendMeshPerFaceRebasedUv(tri.mesh));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(owned.acc.vertices[i].uv0.x, c.expected[i], 1e-5f);
      EXPECT_EQ(owned.acc.vertices[i].uv0.y, -0.5f);
    }
  }
}

TEST(MeshAccumulator, BuildMeshOfAnEmptyGathering) {
  OwnedAccumulator owned(4, 4);
  // An empty gathering still yields a mesh object, with no vertices or faces, rather than a null
  // pointer.
  OwnedResult mesh(owned.acc.buildMesh());
  EXPECT_EQ(mesh->vertexCount, 0);
  EXPECT_EQ(mesh->faceCount, 0);
  expectVec(mesh->POS, 0, 0, 0);
  expectVec(mesh->ROT, 0, 0, 0);
}

TEST(MeshAccumulator, BuildMeshCopiesTheGatheringAndResolvesItsCorners) {
  OwnedAccumulator owned(8, 4);
  OwnedMesh source;
  fillEveryField(source.mesh);
  ASSERT_TRUE(owned.acc.appendWorldMesh(source.mesh));
  // Set directly on the gathered face to see what buildMesh does with each: the neighbour index is
  // copied, while the world normal comes out as zero.
  owned.acc.faces[1].neighbour[2] = 0;
  owned.acc.faces[1].worldNormal.set(1, 1, 1);
  OwnedResult mesh(owned.acc.buildMesh());
  ASSERT_EQ(mesh->vertexCount, 4);
  ASSERT_EQ(mesh->faceCount, 2);
  expectPointersInto(*mesh.mesh);
  // Source vertex 2 at (1, 0, 1) was already moved by 10 when it was gathered, and the built mesh
  // holds that world position as its local one.
  expectVec(mesh->vertices[2].position, 11.0f, 0.0f, 1.0f);
  EXPECT_EQ(mesh->vertices[2].bones[0], 7);
  EXPECT_EQ(mesh->faces[1].group, 16u);
  EXPECT_EQ(mesh->faces[1].drawScale, 17);
  EXPECT_EQ(mesh->faces[1].neighbour[2], 0u);
  expectVec(mesh->faces[1].worldNormal, 0, 0, 0);
  // Building copies, so the gathering is still there to be extended or built again.
  EXPECT_EQ(owned.acc.vertexCount, 4);
}

// Indices past 32,767 (and a source past it) stay whole through the plane
// append: every gathered face names vertices at its source corners.
TEST(MeshAccumulator, APlaneGroupAppendPast32768VerticesIsCorrect) {
  OwnedAccumulator owned(80000, 90000);
  OwnedMesh first;
  buildFlatGrid(first.mesh, 100, 200, 1.0f);  // 20,301 vertices
  ASSERT_TRUE(owned.acc.appendMesh(first.mesh));
  OwnedMesh grid;
  buildFlatGrid(grid.mesh, 140, 150, 0.5f);  // 21,291 vertices, 42,000 faces
  // One height for all vertices keeps the grid in a single plane. The append then makes one group
  // and keeps the source face order, on which the comparison of face before + f with face f
  // depends.
  for (int32_t i = 0; i < grid.mesh.vertexCount; ++i) grid.mesh.vertices[i].position.y = 2.0f;
  const int32_t before = owned.acc.faceCount;
  ASSERT_TRUE(owned.acc.appendMeshByPlaneGroups(grid.mesh, Tolerances{}));
  ASSERT_EQ(owned.acc.vertexCount, first.mesh.vertexCount + grid.mesh.vertexCount);
  ASSERT_GT(owned.acc.vertexCount, 40000);
  // Mismatches are counted, because a separate expectation for each of the 126,000 corners could
  // flood the log.
  int wrong = 0;
  for (int32_t f = 0; f < grid.mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      const Vec3& want = grid.mesh.vertices[grid.mesh.faces[f].v[k]].position;
      const Vec3& got = owned.acc.vertices[owned.acc.faces[before + f].v[k]].position;
      if (want.x != got.x || want.y != got.y || want.z != got.z) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(owned.acc.faces[owned.acc.faceCount - 1].v[0] > 40000u, true);
}

// Small random meshes with NaN, infinite, coincident and collinear corners sent
// through every append into small rooms: nothing is written past the arrays
// (they are sized to the room), a refusal leaves the counts, every gathered
// index names a gathered vertex, and adjacency and fills stay inside.
TEST(MeshAccumulator, RandomAppendsStayWithinTheirRoom) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Zero is listed twice to make coincident corners more frequent, and 0.0005 lies close enough to
  // it to give very short edges.
  const float coordinates[] = {0.0f, 0.0f, 1.0f, 2.0f, 0.0005f, nan, inf, -1.0f};
  // The fixed seed makes a failing round repeat when the same build runs again.
  std::mt19937 random(4112);
  const auto pick = [&random](int span) { return static_cast<int>(random() % static_cast<uint32_t>(span)); };
  for (int round = 0; round < 300; ++round) {
    OwnedAccumulator owned(pick(24), pick(12));
    MeshAccumulator& acc = owned.acc;
    for (int step = 0; step < 6; ++step) {
      OwnedMesh mesh;
      const int32_t vertices = pick(7);
      // pick takes a remainder by its span, so the span must not be zero; a mesh without vertices
      // therefore gets no faces to index them.
      const int32_t faces = vertices == 0 ? 0 : pick(6);
      mesh.mesh.allocateArrays(vertices, faces);
      for (int32_t i = 0; i < vertices; ++i) {
        mesh.mesh.vertices[i] = MeshVertex{};
        mesh.mesh.vertices[i].position.set(coordinates[pick(8)], coordinates[pick(8)], coordinates[pick(8)]);
        mesh.mesh.vertices[i].uv0.set(coordinates[pick(8)], 0.5f);
      }
      for (int32_t f = 0; f < faces; ++f) {
        mesh.mesh.faces[f] = MeshFace{};
        // The three draws are independent, so a face may name one vertex twice or three times.
        mesh.mesh.faces[f].setIndices(pick(vertices), pick(vertices), pick(vertices));
      }
      mesh.mesh.resolveFaceVertexPointers();
      mesh.mesh.computeNormals(kAllFaces, Tolerances{});
      mesh.mesh.updateWorldTransform();
      const int32_t vertexCount = acc.vertexCount;
      const int32_t faceCount = acc.faceCount;
      // The 5 must equal the number of entries in appendKinds(); a kind added there is not drawn
      // here until it is raised.
      const AppendKind& kind = appendKinds()[static_cast<size_t>(pick(5))];
      if (!kind.append(acc, mesh.mesh)) {
        ASSERT_EQ(acc.vertexCount, vertexCount);
        ASSERT_EQ(acc.faceCount, faceCount);
      }
      ASSERT_LE(acc.vertexCount, acc.vertexCapacity);
      ASSERT_LE(acc.faceCount, acc.faceCapacity);
      for (int32_t f = 0; f < acc.faceCount; ++f) {
        for (const uint32_t v : acc.faces[f].v) ASSERT_LT(v, static_cast<uint32_t>(acc.vertexCount));
        // Asked for every face whether or not adjacency has been built yet, so the answer has to
        // stay below the face count in both states.
        ASSERT_LT(acc.faceAcrossEdge12(f), acc.faceCount);
      }
      if (pick(3) == 0) {
        acc.buildFaceAdjacency();
        for (int32_t f = 0; f < acc.faceCount; ++f) {
          for (const uint32_t n : acc.faces[f].neighbour) {
            // A neighbour is either the kNoFace marker or the index of a gathered face.
            ASSERT_TRUE(n == kNoFace || n < static_cast<uint32_t>(acc.faceCount));
          }
        }
        // The face count is also the span for pick, hence the guard. The outcome of the fill is
        // not compared with anything; the call is there to run over odd geometry.
        if (acc.faceCount > 0) acc.floodFillCoplanar(pick(acc.faceCount), pick(acc.faceCount), 1, Tolerances{});
      }
      // An occasional reset lets later steps write over arrays that still hold old data.
      if (pick(8) == 0) acc.reset();
    }
  }
}

}  // namespace
}  // namespace kro
