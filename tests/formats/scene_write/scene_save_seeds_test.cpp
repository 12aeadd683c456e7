// Files of the scene writer as seeds of the scene_load fuzz target: the full
// World without its script area (seeds stay under the target's 64 KB) in the
// writer's forms. tools/make_scene_save_corpus.sh runs this test with
// KRO_SCENE_SEED_DIR set to write them into the corpus.
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "formats/scene_write/scene_save.h"
#include "tests/formats/scene_write/scene_save_fixture.h"

namespace kro {
namespace {

TEST_F(SceneSaveTest, FuzzSeedsLoad) {
  struct Seed {
    const char* name;
    uint32_t flags;
    bool layers;
  };
  const Seed seeds[] = {
      {"saved_plain", 0, true},          {"saved_pack", SAVE_PACK, true},
      {"saved_pack32", SAVE_PACK32, true}, {"saved_direct", SAVE_DIRECT, true},
      {"saved_skinned", SAVE_PACK, false}, {"saved_no_objects", SAVE_NO_OBJECTS, false},
  };
  const char* const dir = std::getenv("KRO_SCENE_SEED_DIR");
  for (const Seed& s : seeds) {
    SCOPED_TRACE(s.name);
    FullWorldOptions options;
    options.layers = s.layers;
    buildFull(options);
    w->scriptText[0] = 0;
    const std::string path = pathOf(std::string(s.name) + ".kro");
    ASSERT_TRUE(saveScene(*w, path.c_str(), s.layers ? 1 : 0, 0, 1, s.flags));
    const std::vector<uint8_t> bytes = fileBytes(path);
    EXPECT_LE(bytes.size(), 65536u);
    w->freeAll();
    loadScene(*w, path.c_str(), kLoadAtlasSize4);
    EXPECT_FALSE(w->lastLoadFailed());
    if (dir != nullptr) {
      FILE* const out = std::fopen((std::string(dir) + "/" + s.name + ".kro").c_str(), "wb");
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
      std::fclose(out);
    }
    w->freeAll();
    w->animBlock = nullptr;
    releaseFullWorldAnimation(animation);
    animation = nullptr;
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace kro
