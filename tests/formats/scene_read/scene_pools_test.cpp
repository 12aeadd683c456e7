// The World's pools (the accumulator's vertex and face arrays) are sized once
// when the World is made: a load gathers into them and never replaces or grows
// them, whatever the file asks of them.
#include <gtest/gtest.h>

#include "formats/scene_read/scene_load_flags.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "tests/formats/scene_read/scene_load_fixture.h"

namespace kro {
namespace {

// A 40-unit box: each round of long-edge subdivision splits every face in
// four, and the layer's per-face copy takes three vertices a face.
constexpr float kBoxSide = 40.0f;
constexpr int32_t kBoxFaces = 12;

TEST_F(SceneLoadTest, LoadsNeverReplaceOrGrowThePools) {
  struct Case {
    const char* what;
    int32_t vertexRoom;  // 0: the World's own pools
    int32_t faceRoom;
    int32_t layerFaces;  // the deepest round that fits the room
  };
  const Case kCases[] = {
      {"the World's pools", 0, 0, kBoxFaces * 64},
      {"room for two rounds", 1000, 1000, kBoxFaces * 16},
      {"room for no round", 100, 100, kBoxFaces},
  };
  MeshAccumulator& pools = w->accumulator;
  MeshVertex* const ownVertices = pools.vertices;
  MeshFace* const ownFaces = pools.faces;
  const int32_t ownVertexRoom = pools.vertexCapacity;
  const int32_t ownFaceRoom = pools.faceCapacity;
  const BuilderMesh box = builderBox(Vec3(0, 0, 0), Vec3(kBoxSide, kBoxSide, kBoxSide));
  for (const Case& c : kCases) {
    MeshVertex* vertices = ownVertices;
    MeshFace* faces = ownFaces;
    int32_t vertexRoom = ownVertexRoom;
    int32_t faceRoom = ownFaceRoom;
    if (c.vertexRoom > 0) {
      vertices = new MeshVertex[c.vertexRoom];
      faces = new MeshFace[c.faceRoom];
      vertexRoom = c.vertexRoom;
      faceRoom = c.faceRoom;
    }
    pools.attach(vertices, faces, vertexRoom, faceRoom);
    SceneFileBuilder b;
    b.firstGroup(GroupForm::A, 2, {box});
    b.secondGroup(GroupForm::A, 2, {box});
    EXPECT_EQ(load(b, kScenePlayerLoad | kLoadSubdivideLayers), 1) << c.what;
    EXPECT_EQ(pools.vertices, vertices) << c.what;
    EXPECT_EQ(pools.faces, faces) << c.what;
    EXPECT_EQ(pools.vertexCapacity, vertexRoom) << c.what;
    EXPECT_EQ(pools.faceCapacity, faceRoom) << c.what;
    ASSERT_NE(w->objects[0].renderMesh, nullptr) << c.what;
    EXPECT_EQ(w->objects[0].renderMesh->faceCount, c.layerFaces) << c.what;
    w->freeAll();
    pools.attach(ownVertices, ownFaces, ownVertexRoom, ownFaceRoom);
    if (vertices != ownVertices) {
      delete[] vertices;
      delete[] faces;
    }
  }
}

}  // namespace
}  // namespace kro
