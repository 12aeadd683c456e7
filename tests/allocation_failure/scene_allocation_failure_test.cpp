// A scene load whose allocation fails refuses the file as a damaged file is
// refused: loadScene answers 0, lastLoadFailed holds, the World is what a
// refusal leaves, and the next load of a good file gives the full World again.
// The file is the full World of the writer's round trips (objects with layers
// and lightmaps, plants, added objects, skinning, PNG and JPEG 2000 textures,
// the animation block), so the sweep reaches every section and the post-load
// stages; saved without its lightmaps, the load lights it itself on the scene
// player's atlas.
#include <algorithm>
#include <string>
#include <vector>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "tests/allocation_failure/allocation_sweep.h"
#include "tests/formats/scene_dump.h"
#include "tests/formats/scene_write/scene_save_fixture.h"

namespace kro {
namespace {

struct SceneCase {
  const char* name;
  uint32_t saveFlags;
  uint32_t loadFlags;
};

const SceneCase kSceneCases[] = {
    {"lit", 0, 0},
    {"lit_by_the_load", SAVE_NO_LIGHTMAPS, kScenePlayerLoad},
};

// The blob is no part of what a refusal empties: the World keeps the last one
// read, and a file refused after its blob was read (by the post-load stages,
// or by a short blob) leaves its own.
SceneDump withoutBlob(SceneDump dump) {
  const auto isBlob = [](const DumpValue& v) { return v.key.compare(0, 4, "blob") == 0; };
  dump.values.erase(std::remove_if(dump.values.begin(), dump.values.end(), isBlob), dump.values.end());
  return dump;
}

class SceneAllocationFailure : public SceneSaveTest, public ::testing::WithParamInterface<SceneCase> {
 protected:
  // Saves the full World, empties it, and takes the dumps of a good load and
  // of a damaged file's refusal (the file cut in half).
  void SetUp() override {
    SceneSaveTest::SetUp();
    FullWorldOptions options;
    options.j2kMaterial = true;
    buildFull(options);
    path = pathOf("allocation_failure.kro");
    ASSERT_TRUE(saveScene(*w, path.c_str(), 1, 0, 1, GetParam().saveFlags));
    const std::vector<uint8_t> bytes = fileBytes(path);
    cutPath = pathOf("allocation_failure_cut.kro");
    FILE* const cut = std::fopen(cutPath.c_str(), "wb");
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size() / 2, cut), bytes.size() / 2);
    std::fclose(cut);
    w->freeAll();

    loadedResult = load();
    ASSERT_FALSE(w->lastLoadFailed());
    loaded = dumpScene(*w, parts);
    ASSERT_EQ(loadScene(*w, cutPath.c_str(), GetParam().loadFlags), 0);
    ASSERT_TRUE(w->lastLoadFailed());
    refused = withoutBlob(dumpScene(*w, parts));
  }

  void TearDown() override {
    std::remove(path.c_str());
    std::remove(cutPath.c_str());
    SceneSaveTest::TearDown();
  }

  uint8_t load() { return loadScene(*w, path.c_str(), GetParam().loadFlags); }

  // In a child: from a refusal, the load with its n-th allocation of a form
  // that throws failing, then a plain one.
  int loadFailingAt(uint64_t n) {
    EXPECT_EQ(loadScene(*w, cutPath.c_str(), GetParam().loadFlags), 0);
    failAllocationNumber(n, CountedForms::kThrowing);
    const uint8_t result = load();
    disarmAllocations();
    if (allocationFailureGiven() && w->lastLoadFailed()) {
      EXPECT_EQ(result, 0);
      expectSameScene(refused, withoutBlob(dumpScene(*w, parts)), DumpTolerance{});
    } else {
      // A failure that the reader got past (a nothrow allocation it did
      // without) must not change what it read.
      EXPECT_EQ(result, loadedResult);
      EXPECT_FALSE(w->lastLoadFailed());
    }
    EXPECT_EQ(load(), loadedResult);
    EXPECT_FALSE(w->lastLoadFailed());
    expectSameScene(loaded, dumpScene(*w, parts), DumpTolerance{});
    return childAnswer();
  }

  std::string path;
  std::string cutPath;
  DumpParts parts;
  uint8_t loadedResult = 0;
  SceneDump loaded;
  SceneDump refused;
};

// Nine in ten of a scene load's allocations are of the nothrow forms, whose
// null each caller answers itself; the sample goes to those that throw, where
// the refusal is at stake. (Swept whole, every allocation of both files
// refuses the file or is got past.)
TEST_P(SceneAllocationFailure, EveryFailedAllocationRefusesTheFileOrIsGotPast) {
  const uint64_t total = allocationsOf([&] { load(); }, CountedForms::kThrowing);
  sweepAllocations(total, [&](uint64_t n) { return loadFailingAt(n); });
}

INSTANTIATE_TEST_SUITE_P(Files, SceneAllocationFailure, ::testing::ValuesIn(kSceneCases),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kro
