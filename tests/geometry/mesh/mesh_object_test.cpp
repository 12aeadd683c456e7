/*
 * Checks the life cycle of a mesh record: the values it starts with, texture assignment, cloning,
 * and release of what it owns, plus the release of an accumulator's arrays. The clone tests set
 * fields to distinct values, copy, and then separate three groups: properties that are carried
 * over, data that is duplicated into new blocks, and state that returns to its starting value. The
 * tests own what they create, so they call freeMeshData on the source and the copy, and delete the
 * copy afterwards.
 */
#include "geometry/mesh/mesh_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "geometry/modelling/mesh_accumulator.h"

namespace kro {
namespace {

// Trivial construction means that a plain new T[n] runs no constructor and leaves the elements
// unset. Code that creates such arrays has to fill them itself, as fillQuad does; a default member
// initialiser added to one of these types would break the assertion.
static_assert(std::is_trivially_default_constructible_v<MeshVertex>);
static_assert(std::is_trivially_default_constructible_v<MeshFace>);
static_assert(std::is_trivially_default_constructible_v<MorphKeyVertex>);

// A two-triangle mesh with distinct values in every vertex and face.
void fillQuad(MeshObject& mesh) {
  mesh.allocateArrays(4, 2);
  for (int i = 0; i < 4; ++i) {
    MeshVertex& v = mesh.vertices[i];
    // Gives the fields not set below a defined value, as the array elements may start out unset.
    std::memset(&v, 0, sizeof(v));
    v.position.set(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
    v.setColor(0.1f * i, 0.2f, 0.3f, 1.0f);
  }
  mesh.faces[0] = MeshFace{};
  mesh.faces[1] = MeshFace{};
  mesh.faces[0].setIndices(0, 1, 2);
  mesh.faces[1].setIndices(0, 2, 3);
  mesh.faces[1].texture = 7;
  // Has to follow setIndices, because vp[k] is derived from v[k] and the vertex array.
  mesh.resolveFaceVertexPointers();
}

// These starting values matter beyond construction: the deep clone test expects castsShadow 1 and
// boundRadius -1 in a copy whose source held other values.
TEST(MeshObject, ConstructorValues) {
  MeshObject mesh;
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_EQ(mesh.vertices, nullptr);
  EXPECT_EQ(mesh.faces, nullptr);
  EXPECT_EQ(mesh.vertexAdjacency, nullptr);
  EXPECT_EQ(mesh.objectText, nullptr);
  EXPECT_FLOAT_EQ(mesh.boundRadius, -1.0f);
  EXPECT_FLOAT_EQ(mesh.spareFloat, -666.0f);
  EXPECT_EQ(mesh.castsShadow, 1u);
  EXPECT_EQ(mesh.geometryChanged, 1);
  EXPECT_EQ(mesh.morphKeyCount, 0);
  EXPECT_EQ(mesh.name[0], '\0');
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(mesh.worldMatrix.m[r][c], r == c ? 1.0f : 0.0f);
      EXPECT_EQ(mesh.rotationMatrix.m[r][c], r == c ? 1.0f : 0.0f);
    }
  }
  EXPECT_EQ(mesh.prop.shapeType, 0u);
  EXPECT_EQ(mesh.prop.faceGrid, nullptr);
}

TEST(MeshObject, ResolveAndSetFaceTexture) {
  MeshObject mesh;
  mesh.setFaceTexture(3);  // no faces: nothing to do
  fillQuad(mesh);
  // Face 1 is (0, 2, 3), so its corner 2 points at vertex 3.
  EXPECT_EQ(mesh.faces[1].vp[2], &mesh.vertices[3]);
  mesh.setFaceTexture(12);
  EXPECT_EQ(mesh.faces[0].texture, 12);
  EXPECT_EQ(mesh.faces[1].texture, 12);
  // fillQuad gave vertex 2 a first colour component of 0.1 * 2, which setting a texture must leave
  // alone.
  EXPECT_FLOAT_EQ(mesh.vertices[2].colour[0], 0.2f);
  mesh.freeMeshData();
}

// Carried properties do not depend on geometry, so they must arrive even when there are no
// vertices or faces to copy. Slots 15 and 19 are used to show that the arrays are copied beyond
// their first elements.
TEST(MeshObject, CloneOfEmptyMeshKeepsNameAndCarriedProperties) {
  MeshObject source;
  std::strcpy(source.name, "rock");
  source.POS.set(1, 2, 3);
  source.ROT.set(10, 20, 30);
  source.lightSlots[15] = 42;
  source.worldIndex = 9;
  source.objectType = 55;
  source.copyFlag = 1;
  source.mirror = 2;
  source.surfaceParams[19] = 0.5f;
  source.mirrorPlane = Plane{0, 1, 0, -4};
  MeshObject* copy = source.clone();
  EXPECT_EQ(copy->vertexCount, 0);
  EXPECT_EQ(copy->faceCount, 0);
  EXPECT_STREQ(copy->name, "rock");
  EXPECT_FLOAT_EQ(copy->POS.z, 3.0f);
  EXPECT_FLOAT_EQ(copy->ROT.y, 20.0f);
  EXPECT_EQ(copy->lightSlots[15], 42);
  EXPECT_EQ(copy->worldIndex, 9);
  EXPECT_EQ(copy->objectType, 55u);
  EXPECT_EQ(copy->copyFlag, 1);
  EXPECT_EQ(copy->mirror, 2);
  EXPECT_FLOAT_EQ(copy->surfaceParams[19], 0.5f);
  EXPECT_FLOAT_EQ(copy->mirrorPlane.d, -4.0f);
  copy->freeMeshData();
  delete copy;
  source.freeMeshData();
}

TEST(MeshObject, CloneDeepCopiesGeometryKeysAndText) {
  MeshObject source;
  fillQuad(source);
  source.morphKeyCount = 3;
  for (int k = 0; k < 3; ++k) {
    source.morphKeys[k] = new MorphKeyVertex[4];
    for (int i = 0; i < 4; ++i) {
      source.morphKeys[k][i].position.set(static_cast<float>(k), static_cast<float>(i), 0);
      source.morphKeys[k][i].normal.set(0, 0, 1);
    }
  }
  const char text[] = "INIT\nLIGHT 1 0 0\n";
  // sizeof counts the terminator of the literal, so the copied block is a complete C string.
  source.objectText = static_cast<char*>(std::malloc(sizeof(text)));
  std::memcpy(source.objectText, text, sizeof(text));
  // From here to the matrix entry, the source gets values unlike a new record's. The clone must
  // not take them over: the checks at the end expect 1, -1, 0, 0 and 0.
  source.castsShadow = 0;
  source.boundRadius = 5.0f;
  source.visible = 1;
  source.worldBounds[0] = 3.0f;
  source.worldMatrix.m[3][0] = 8.0f;

  MeshObject* copy = source.clone();
  ASSERT_EQ(copy->vertexCount, 4);
  ASSERT_EQ(copy->faceCount, 2);
  // Vertices can be compared byte by byte, but faces cannot, since their vp pointers must differ
  // between the two meshes.
  EXPECT_EQ(std::memcmp(copy->vertices, source.vertices, sizeof(MeshVertex) * 4), 0);
  EXPECT_EQ(copy->faces[1].texture, 7);
  for (int f = 0; f < 2; ++f) {
    for (int k = 0; k < 3; ++k) {
      // The pointers must lead into the copy's own vertices; ones taken over from the source would
      // dangle once the source is freed.
      EXPECT_EQ(copy->faces[f].vp[k], &copy->vertices[copy->faces[f].v[k]]);
    }
  }
  ASSERT_EQ(copy->morphKeyCount, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NE(copy->morphKeys[k], source.morphKeys[k]);
    EXPECT_FLOAT_EQ(copy->morphKeys[k][3].position.x, static_cast<float>(k));
    EXPECT_FLOAT_EQ(copy->morphKeys[k][3].position.y, 3.0f);
  }
  // Writing through the copy and finding 1 still in the source proves that the two do not share
  // key storage.
  copy->morphKeys[1][0].position.x = 99.0f;
  EXPECT_FLOAT_EQ(source.morphKeys[1][0].position.x, 1.0f);
  ASSERT_NE(copy->objectText, nullptr);
  EXPECT_NE(copy->objectText, source.objectText);
  EXPECT_STREQ(copy->objectText, text);
  EXPECT_EQ(copy->castsShadow, 1u);
  EXPECT_FLOAT_EQ(copy->boundRadius, -1.0f);
  EXPECT_EQ(copy->visible, 0u);
  EXPECT_FLOAT_EQ(copy->worldBounds[0], 0.0f);
  EXPECT_FLOAT_EQ(copy->worldMatrix.m[3][0], 0.0f);
  copy->freeMeshData();
  delete copy;
  source.freeMeshData();
}

// A null text stays null in the clone and does not turn into an empty string.
TEST(MeshObject, CloneWithoutTextHasNoText) {
  MeshObject source;
  fillQuad(source);
  MeshObject* copy = source.clone();
  EXPECT_EQ(copy->objectText, nullptr);
  copy->freeMeshData();
  delete copy;
  source.freeMeshData();
}

// The first call must null the pointers and zero the counts, otherwise the second would free the
// same blocks again. The mesh is given keys, text, collision data and a child with arrays of its
// own, so that each kind of owned data goes through both calls.
TEST(MeshObject, FreeMeshDataTwiceDoesNothingTheSecondTime) {
  MeshObject mesh;
  fillQuad(mesh);
  mesh.morphKeyCount = 1;
  mesh.morphKeys[0] = new MorphKeyVertex[4];
  mesh.objectText = static_cast<char*>(std::calloc(4, 1));
  mesh.collision = new CollisionData{new CollisionEdge[6], 0, new CollisionEdge[6], 0, 6};
  mesh.childA = new MeshObject;
  fillQuad(*mesh.childA);
  // A local array, which must never be passed to a deallocator. freeMeshData has to leave
  // vertexAdjacency untouched, as that block is released separately through freeVertexAdjacency.
  int32_t adjacency[1] = {-1};
  mesh.vertexAdjacency = adjacency;
  mesh.freeMeshData();
  mesh.freeMeshData();
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_EQ(mesh.morphKeyCount, 0);
  EXPECT_EQ(mesh.vertices, nullptr);
  EXPECT_EQ(mesh.collision, nullptr);
  EXPECT_EQ(mesh.objectText, nullptr);
  EXPECT_EQ(mesh.childA, nullptr);
  EXPECT_EQ(mesh.vertexAdjacency, adjacency);
  // Detached by hand so that the mesh does not keep a pointer to the local array, which goes out
  // of scope first.
  mesh.vertexAdjacency = nullptr;
}

// The arrays are handed over straight from new, so the accumulator holds the sole pointers to
// them. The counts are set to non-zero values first, so the zeros checked afterwards must come
// from releaseArrays.
TEST(MeshAccumulator, ReleaseArraysEmptiesTheRecord) {
  MeshAccumulator acc;
  acc.attach(new MeshVertex[2], new MeshFace[1], 2, 1);
  acc.vertexCount = 2;
  acc.faceCount = 1;
  acc.releaseArrays();
  EXPECT_EQ(acc.vertices, nullptr);
  EXPECT_EQ(acc.faces, nullptr);
  EXPECT_EQ(acc.vertexCount, 0);
  EXPECT_EQ(acc.faceCount, 0);
  EXPECT_EQ(acc.vertexCapacity, 0);
  EXPECT_EQ(acc.faceCapacity, 0);
}

}  // namespace
}  // namespace kro
