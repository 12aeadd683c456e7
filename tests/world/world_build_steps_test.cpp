// The post-load build's steps: how many calls a scene takes, what each range
// of steps builds, the objects that get no layers, and the answers once the
// build is complete.
#include "geometry/mesh/mesh_object.h"
#include "tests/world/world_fixture.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

using WorldBuildStepsTest = WorldOnDeviceTest;

// Calls of buildNextStep until it answers true.
int32_t runBuild(World& w) {
  w.resetBuildSteps();
  int32_t calls = 1;
  while (!w.buildNextStep()) ++calls;
  return calls;
}

TEST_F(WorldBuildStepsTest, CallCountsAndWhatEachRangeBuilds) {
  struct Case {
    int32_t lights;
    int32_t objects;
    int32_t lighting;
    int32_t calls;
  };
  const Case kCases[] = {
      {0, 0, 1, 1}, {2, 0, 1, 3}, {0, 3, 1, 7}, {2, 3, 1, 9}, {2, 3, 0, 1}, {2, 3, 2, 1},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    r->lightCount = 0;
    w->createLightmapTextures();
    WorldBuilder b = build();
    for (int32_t k = 0; k < c.objects; ++k) {
      const int32_t i = b.addBox(Vec3(4.0f * k, 0, 0), Vec3(4.0f * k + 2, 2, 2), kKindRoom);
      for (int32_t s = 0; s < 3; ++s) w->objects[i].mesh->lightSlots[s] = -1;
    }
    for (int32_t l = 0; l < c.lights; ++l) b.addLight(Vec3(1.0f + 4.0f * l, -3, 1));
    w->lightingEnabled = c.lighting;
    EXPECT_EQ(runBuild(*w), c.calls) << c.lights << " " << c.objects << " " << c.lighting;
    for (int32_t i = 0; i < c.objects; ++i) {
      // With lighting on every object has its lightmaps (blocks past the
      // atlas's first eight) and its layers.
      const bool built = c.lighting == 1;
      EXPECT_EQ(w->objects[i].mesh->faces[0].uvMap0 >= 8, built) << i;
      EXPECT_EQ(w->objects[i].layerBuffer != nullptr, built) << i;
    }
  }
}

TEST_F(WorldBuildStepsTest, StepsInOrderThenCompleteForGood) {
  w->createLightmapTextures();
  WorldBuilder b = build();
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t i = b.addBox(Vec3(4.0f * k, 0, 0), Vec3(4.0f * k + 2, 2, 2), kKindRoom);
    for (int32_t s = 0; s < 3; ++s) w->objects[i].mesh->lightSlots[s] = -1;
  }
  const int32_t l = b.addLight(Vec3(1, -3, 1));
  w->lightingEnabled = 1;
  w->resetBuildSteps();
  // Step 0: the scene-wide tree and light 0's tree.
  EXPECT_FALSE(w->buildNextStep());
  EXPECT_EQ(w->lightShadows[l].shadowBsp.homeObject, 0);
  EXPECT_EQ(w->objects[0].mesh->faces[0].uvMap0, 0);
  // Steps 1 and 2: lightmaps, no layers yet.
  EXPECT_FALSE(w->buildNextStep());
  EXPECT_FALSE(w->buildNextStep());
  EXPECT_GE(w->objects[1].mesh->faces[0].uvMap0, 8);
  EXPECT_EQ(w->objects[0].layerBuffer, nullptr);
  // Steps 3 and 4: layers.
  EXPECT_FALSE(w->buildNextStep());
  EXPECT_NE(w->objects[0].layerBuffer, nullptr);
  EXPECT_EQ(w->objects[1].layerBuffer, nullptr);
  EXPECT_FALSE(w->buildNextStep());
  VertexBufferContainer* const layer = w->objects[1].layerBuffer;
  EXPECT_NE(layer, nullptr);
  EXPECT_EQ(w->buildStepCounter, 5);
  // Complete, and it stays so without building anything again.
  for (int32_t k = 0; k < 3; ++k) EXPECT_TRUE(w->buildNextStep());
  EXPECT_EQ(w->objects[1].layerBuffer, layer);
}

TEST_F(WorldBuildStepsTest, AnimatedObjectsGetLightmapsButNoLayers) {
  w->createLightmapTextures();
  WorldBuilder b = build();
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t i = b.addBox(Vec3(4.0f * k, 0, 0), Vec3(4.0f * k + 2, 2, 2), kKindRoom);
    for (int32_t s = 0; s < 3; ++s) w->objects[i].mesh->lightSlots[s] = -1;
  }
  w->objects[1].boneCount = 1;
  w->objects[2].skeleton = new Skeleton();
  MeshObject& morphing = *w->objects[3].mesh;
  morphing.morphKeyCount = 1;
  morphing.morphKeys[0] = new MorphKeyVertex[morphing.vertexCount]{};
  for (int32_t v = 0; v < morphing.vertexCount; ++v) morphing.morphKeys[0][v].position = morphing.vertices[v].position;
  w->lightingEnabled = 1;
  EXPECT_EQ(runBuild(*w), 9);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_GE(w->objects[i].mesh->faces[0].uvMap0, 8) << i;
    EXPECT_EQ(w->objects[i].layerBuffer != nullptr, i == 0) << i;
  }
}

}  // namespace
}  // namespace kro
