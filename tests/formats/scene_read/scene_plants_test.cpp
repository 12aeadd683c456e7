// The plant block's growth budget: a scene's plants grow at most
// kScenePlantGeometryBytes of vertices and faces, plants that share another's
// meshes count nothing, and a scene past it is refused, cheaply and with one
// line saying so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/scene_read/scene_input.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "tests/formats/load_cost.h"
#include "tests/formats/scene_read/scene_load_fixture.h"

namespace kro {
namespace {

// A version-1 entry. growth: shapeValue, childScale, radiusRatio,
// branchDensity, cardSize, segmentBase, maxAngle, lowestBranch, scale.
BuilderPlant plantOf(uint32_t lastLevel, const float (&growth)[9]) {
  BuilderPlant p{};
  p.words[0] = lastLevel;
  for (int k = 1; k <= 9; ++k) std::memcpy(&p.words[k], &growth[k - 1], 4);
  return p;
}

// The largest growth: the last level 9, density 7 (32 children a segment),
// with leaves. shapeValue plays no part in the growth, but plants that differ
// in it do not share: each grows the same geometry again.
BuilderPlant largestPlant(float shapeValue) {
  return plantOf(9, {shapeValue, 0.5f, 0.05f, 7.0f, 1.0f, 30.0f, 30.0f, 0.3f, 1.0f});
}

// A plant of a few megabytes: four levels of six children, with leaves.
BuilderPlant middlePlant(float shapeValue) {
  return plantOf(4, {shapeValue, 0.5f, 0.05f, 1.0f, 1.0f, 30.0f, 30.0f, 0.3f, 1.0f});
}

// count plants of make(0), make(1), ... in a version-1 block.
template <typename Make>
SceneFileBuilder plantScene(int32_t count, Make make) {
  std::vector<BuilderPlant> plants;
  for (int32_t i = 0; i < count; ++i) plants.push_back(make(static_cast<float>(i)));
  SceneFileBuilder b;
  b.plants(1, plants);
  return b;
}

// What plant i grew: both records' vertices and faces.
int64_t grownBytes(const World& w, int32_t i) {
  const BranchObject& first = *w.branches[i].first;
  const BranchObject& second = *w.branches[i].second;
  return static_cast<int64_t>(first.vertexTotal + second.vertexTotal) * static_cast<int64_t>(sizeof(MeshVertex)) +
         static_cast<int64_t>(first.faceTotal + second.faceTotal) * static_cast<int64_t>(sizeof(MeshFace));
}

// 2,048 plants at the largest growth would ask for over 50 GB; 16 and 4 of
// them for hundreds of megabytes. Each is refused once the budget is spent.
TEST_F(SceneLoadTest, PlantsOfTheLargestGrowthAreRefusedCheaply) {
  SceneFileBuilder empty;
  ASSERT_TRUE(empty.save("empty.kro"));
  for (const int32_t count : {2048, 16, 4}) {
    const std::string what = std::to_string(count) + " plants";
    ASSERT_TRUE(plantScene(count, largestPlant).save("plants.kro")) << what;
    const LoadCost cost = costOfLoad([&] { return loadScene(*w, "empty.kro", 0) == 1; },
                                     [&] {
                                       loadScene(*w, "plants.kro", 0);
                                       return !w->lastLoadFailed();
                                     });
    expectCheapLoad(cost, false, what);
    EXPECT_LT(cost.peakGrowthKb, 64 * 1024) << what;
  }
  std::remove("plants.kro");
  std::remove("empty.kro");
}

// As many plants as the budget holds load, one more is refused; identical
// plants share one plant's meshes and take nothing of it.
TEST_F(SceneLoadTest, ThePlantBudgetCountsEveryGrownPlantAndNoSharedOne) {
  ASSERT_EQ(load(plantScene(1, middlePlant)), 1);
  const int64_t plantBytes = grownBytes(*w, 0);
  ASSERT_GT(plantBytes, 0);
  const int32_t fitting = static_cast<int32_t>(kScenePlantGeometryBytes / plantBytes);
  ASSERT_GE(fitting, 2);

  ASSERT_EQ(load(plantScene(fitting, middlePlant)), 1);
  ASSERT_EQ(w->branchCount, fitting);
  for (int32_t i = 0; i < fitting; ++i) {
    EXPECT_EQ(w->branches[i].first->shared, 0u) << i;
    EXPECT_EQ(grownBytes(*w, i), plantBytes) << i;
  }

  // A load that was not given its file's name names "scene".
  testing::internal::CaptureStderr();
  expectRefusedThenRecovers(plantScene(fitting + 1, middlePlant).file(), "one plant past the budget");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "orvimanta: scene: plants pass the plant budget of 32 MB of vertices and faces\n");

  // 64 plants of the largest growth, all alike: one grows, the rest share it.
  ASSERT_EQ(load(plantScene(64, [](float) { return largestPlant(0.0f); })), 1);
  ASSERT_EQ(w->branchCount, 64);
  EXPECT_LE(grownBytes(*w, 0), kScenePlantGeometryBytes);
  for (int32_t i = 1; i < 64; ++i) EXPECT_EQ(w->branches[i].second->shared, 1u) << i;
}

// One line for the scene, however many plants lie past the budget; the World
// is emptied as after any refusal.
TEST_F(SceneLoadTest, PlantsPastTheBudgetAreToldInOneLine) {
  w->leftOutNotices.startScene("data/plants.kro");
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(plantScene(16, largestPlant)), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "orvimanta: data/plants.kro: plants pass the plant budget of 32 MB of vertices and faces\n");
  EXPECT_TRUE(w->lastLoadFailed());
  EXPECT_EQ(w->branchCount, 0);
}

}  // namespace
}  // namespace kro
