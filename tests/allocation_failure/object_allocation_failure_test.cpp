// A 3D object load whose allocation fails refuses the file as a damaged file
// is refused: the load answers false and the set holds what it held, and the
// next load of a good file reads it whole. Swept over every allocation of the
// chunk writer's sample object (mesh with influence records, morph and key
// frames, camera, light, materials and texture layers) into an empty set and
// into a set that already holds it (the staged copies of its nodes), and of
// the two simple formats.
#include <cstdint>
#include <vector>

#include "formats/objects/object_set.h"
#include "tests/allocation_failure/allocation_sweep.h"
#include "tests/formats/objects/object_set_fixture.h"
#include "tools/scene_maker/object_file_writer.h"

namespace kro {
namespace {

// What a set holds, with the meshes told by their content: a load gives new
// meshes at new addresses.
SetSnapshot contentOf(const ObjectSet& set) {
  SetSnapshot snapshot(set);
  for (SetSnapshot::Node& node : snapshot.nodes) node.mesh = nullptr;
  return snapshot;
}

struct ObjectFile {
  const char* name;
  std::vector<uint8_t> bytes;
  bool intoLoadedSet;  // the set holds the file once before the sweep
};

std::vector<ObjectFile> objectFiles() {
  const std::vector<uint8_t> chunks = sampleObjectStream(SampleObject{}).file(64);
  return {
      {"chunk file into an empty set", chunks, false},
      {"chunk file into a set holding it", chunks, true},
      {"single mesh", singleMeshFile(4, {0, 1, 2, 1, 2, 3}).bytes, false},
      {"fixed point mesh with morph frames", fixedPointFile(6, 2, 3 * 6 * 8).bytes, true},
  };
}

TEST(ObjectAllocationFailure, EveryFailedAllocationRefusesTheFileOrIsGotPast) {
  for (const ObjectFile& file : objectFiles()) {
    SCOPED_TRACE(file.name);
    const auto load = [&](ObjectSet& set) { return set.loadBytes(file.bytes.data(), file.bytes.size()); };
    // The set a good load gives.
    const SetSnapshot loaded = [&] {
      ObjectSet set;
      EXPECT_TRUE(!file.intoLoadedSet || load(set));
      EXPECT_TRUE(load(set));
      return contentOf(set);
    }();
    uint64_t total = 0;
    {
      ObjectSet counted;
      ASSERT_TRUE(!file.intoLoadedSet || load(counted));
      total = allocationsOf([&] { load(counted); });
    }
    sweepAllocations(total, [&](uint64_t n) {
      ObjectSet set;
      EXPECT_TRUE(!file.intoLoadedSet || load(set));
      const SetSnapshot before(set);
      failAllocationNumber(n);
      const bool read = load(set);
      disarmAllocations();
      if (allocationFailureGiven() && !read) {
        EXPECT_TRUE(SetSnapshot(set) == before);
      } else {
        EXPECT_TRUE(read);
        EXPECT_TRUE(contentOf(set) == loaded);
      }
      if (!read) {
        EXPECT_TRUE(load(set));
        EXPECT_TRUE(contentOf(set) == loaded);
      }
      return childAnswer();
    });
  }
}

}  // namespace
}  // namespace kro
