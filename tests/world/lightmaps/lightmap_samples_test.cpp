// The sample table's draws from the engine's rand sequence and its contents,
// and the prepared bounds of a plant.
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "platform/crt/random.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

using LightmapSamplesTest = WorldTest;

TEST_F(LightmapSamplesTest, SampleTableDrawsItsFixedShareOfTheSequenceOnce) {
  kro::srand(1);
  w->buildRandomSampleTable();
  ASSERT_NE(w->randomTable, nullptr);
  // 33,570,816 draws: what follows is fixed for everything after the table.
  EXPECT_EQ(kro::rand(), 5068);
  EXPECT_EQ(kro::rand(), 26173);
  EXPECT_EQ(kro::rand(), 13170);
  int32_t on = 0;
  for (int32_t k = 0; k < 128 * 128; ++k) {
    ASSERT_TRUE(w->randomTable[k] == 0 || w->randomTable[k] == 700) << k;
    on += w->randomTable[k] == 700 ? 1 : 0;
  }
  // 700 where the draw is 381 or more, or on the odd squares: about 81 per cent.
  EXPECT_GT(on, 128 * 128 * 3 / 4);
  EXPECT_LT(on, 128 * 128 * 7 / 8);

  // A second call keeps the table and draws nothing.
  const int32_t* const kept = w->randomTable;
  kro::srand(7);
  const int first = kro::rand();
  kro::srand(7);
  w->buildRandomSampleTable();
  EXPECT_EQ(w->randomTable, kept);
  EXPECT_EQ(kro::rand(), first);
}

TEST(PrepareBranchBounds, LevelMeshesScaledAndMovedToThePlant) {
  BranchParameters parameters;
  parameters.lastLevel = 1;
  BranchObject plant;
  plant.parameters = &parameters;
  plant.position = Vec3(10, 0, -4);
  MeshObject low;
  MeshObject high;
  MeshObject beyond;
  low.makeSharedVertexBox(2, 2, 2);  // -1..1
  high.makeSharedVertexBox(2, 8, 2);  // y -4..4
  beyond.makeSharedVertexBox(100, 100, 100);
  plant.meshes[0] = &low;
  plant.meshes[1] = &high;
  plant.meshes[2] = &beyond;  // past lastLevel: not read
  prepareBranchBounds(plant);
  EXPECT_EQ(plant.prepared, 1);
  EXPECT_FLOAT_EQ(plant.preparedMin.x, 8.5f);
  EXPECT_FLOAT_EQ(plant.preparedMax.x, 11.5f);
  EXPECT_FLOAT_EQ(plant.preparedMin.y, -6.0f);
  EXPECT_FLOAT_EQ(plant.preparedMax.y, 6.0f);
  EXPECT_FLOAT_EQ(plant.preparedMin.z, -5.5f);
  EXPECT_FLOAT_EQ(plant.preparedCentre.x, 10.0f);
  EXPECT_FLOAT_EQ(plant.preparedCentre.z, -4.0f);
  for (int k = 0; k < kBranchLevels; ++k) plant.meshes[k] = nullptr;
  low.freeMeshData();
  high.freeMeshData();
  beyond.freeMeshData();
}

}  // namespace
}  // namespace kro
