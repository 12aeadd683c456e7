// The lightmap cache: a save and load round trip, and the files a load
// refuses without touching the records.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/pipe_release.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

// Exercises the world's lightmap cache, where lightmapCache(0) saves and lightmapCache(1) loads.
// SetUp gives materials 2 and 7 picture and bump bytes derived from a seed and points the world at
// a file of the test's own. A save writes those bytes out and drops them from the records; a
// successful load puts them back and deletes the file. Tests that need a damaged file therefore
// save first, then alter the bytes through readBack and writeFile before loading. cacheState is 0
// after a save and 1 after a load, and finishLoad goes by it.
class LightmapCacheTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // One file per test: ctest runs the tests side by side.
    path = ::testing::TempDir() + "kro_lightmap_cache_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    // A run that was cut short may have left its file behind, and some tests count on there being
    // none at the start.
    std::remove(path.c_str());
    // The world opens its own copy of the path while the helpers use path, so the name has to fit
    // cachePath whole.
    std::snprintf(w->cachePath, sizeof w->cachePath, "%s", path.c_str());
    w->lightmapCacheOn = 1;
    WorldBuilder b = build();
    // The two differ in size and leave a gap in the numbering, so the file's entries differ in
    // length and their stored indices are not simply 0 and 1.
    b.addMaterial(2, 0, 3, 2);
    b.addMaterial(7, 0, 1, 1);
    fill(2, 11);
    fill(7, 99);
  }
  void TearDown() override {
    std::remove(path.c_str());
    // With the cache on, the release keeps the pixels for it.
    w->lightmapCacheOn = 0;
    WorldTest::TearDown();
  }

  // Picture and bump bytes of material n from seed (buffers made when the
  // records hold none); the bump map is 2 x 2.
  void fill(int32_t n, int seed) {
    MaterialImage& picture = w->materialTextures[n];
    if (picture.pixels == nullptr) {
      picture.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(picture.width) * picture.height * 4));
    }
    // Values wrap at 256 through the cast; expectFilled repeats this formula, so the two must
    // change together.
    for (int32_t k = 0; k < picture.width * picture.height * 4; ++k) picture.pixels[k] = static_cast<uint8_t>(seed + k);
    MaterialImage& bump = w->materialBumpMaps[n];
    // The bump buffer is replaced on each call, unlike the picture's, which is reused when
    // present; on a null pointer free does nothing.
    std::free(bump.pixels);
    bump.used = 1;
    bump.width = 2;
    bump.height = 2;
    bump.pixels = static_cast<uint8_t*>(std::malloc(4));
    // For seed 99 the first byte is 297 - 256 = 41.
    for (int k = 0; k < 4; ++k) bump.pixels[k] = static_cast<uint8_t>(seed * 3 + k);
  }

  void expectFilled(int32_t n, int seed) {
    const MaterialImage& picture = w->materialTextures[n];
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(picture.pixels, nullptr);
    for (int32_t k = 0; k < picture.width * picture.height * 4; ++k) {
      ASSERT_EQ(picture.pixels[k], static_cast<uint8_t>(seed + k)) << n;
    }
    const MaterialImage& bump = w->materialBumpMaps[n];
    ASSERT_NE(bump.pixels, nullptr);
    EXPECT_EQ(bump.width, 2);
    EXPECT_EQ(bump.height, 2);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bump.pixels[k], static_cast<uint8_t>(seed * 3 + k)) << n;
  }

  std::vector<uint8_t> readBack() const {
    std::vector<uint8_t> bytes;
    std::FILE* const f = std::fopen(path.c_str(), "rb");
    // A missing file and an empty one both give an empty vector.
    if (f == nullptr) return bytes;
    // An int, so that a stored byte 0xFF stays distinct from EOF.
    int c = 0;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
  }

  void writeFile(const std::vector<uint8_t>& bytes) const {
    std::FILE* const f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::string path;
};

// Entry of material 2: n, 3, 2, 24 picture bytes, 2, 2, 4 bump bytes = 48
// bytes; material 7's follows with 4 picture bytes: 28 bytes.
constexpr size_t kFirstEntry = 48;
constexpr size_t kFileSize = 48 + 28;

TEST_F(LightmapCacheTest, SaveThenLoadGivesTheRecordsBackAndDeletesTheFile) {
  EXPECT_EQ(w->lightmapCache(0), 0);
  EXPECT_EQ(w->cacheState, 0);
  // After the save the records stay in use with their sizes; only the pixel buffers are gone,
  // which is what the load fills again.
  for (const int32_t n : {2, 7}) {
    EXPECT_EQ(w->materialTextures[n].pixels, nullptr);
    EXPECT_EQ(w->materialBumpMaps[n].pixels, nullptr);
    EXPECT_EQ(w->materialTextures[n].used, 1u);
  }
  const std::vector<uint8_t> file = readBack();
  ASSERT_EQ(file.size(), kFileSize);
  const uint8_t head[12] = {2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(file.data(), head, 12), 0);
  EXPECT_EQ(file[kFirstEntry], 7);

  EXPECT_EQ(w->lightmapCache(1), 0);
  EXPECT_EQ(w->cacheState, 1);
  expectFilled(2, 11);
  expectFilled(7, 99);
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

TEST_F(LightmapCacheTest, RefusedFilesLeaveTheRecords) {
  ASSERT_EQ(w->lightmapCache(0), 0);
  const std::vector<uint8_t> good = readBack();
  ASSERT_EQ(good.size(), kFileSize);
  struct Case {
    const char* name;
    size_t cut;     // bytes kept
    int32_t word;   // when >= 0: the word at offset at is replaced by value
    size_t at;
    int32_t value;
  };
  // Offsets in the first entry: index 0, width 4, height 8, picture bytes 12 to 35, bump width 36,
  // bump height 40, bump bytes 44 to 47. A cut at 38 thus ends halfway through the bump width.
  const Case kCases[] = {
      {"missing", 0, -2, 0, 0},
      {"empty", 0, -1, 0, 0},
      {"cut in the index", 2, -1, 0, 0},
      {"cut in the width", 6, -1, 0, 0},
      {"cut in the height", 10, -1, 0, 0},
      {"cut in the picture", 20, -1, 0, 0},
      {"cut in the bump width", 38, -1, 0, 0},
      {"cut in the bump height", 42, -1, 0, 0},
      {"cut in the bump bytes", 46, -1, 0, 0},
      {"second entry cut", kFileSize - 1, -1, 0, 0},
      {"width past the end", kFileSize, 1, 4, 0x7FFFFFFF},
      {"negative height", kFileSize, 1, 8, -3},
      {"bump size past the end", kFileSize, 1, 36, 1000},
  };
  for (const Case& c : kCases) {
    // The save above released the buffers, so they are made again before each refused load.
    fill(2, 11);
    fill(7, 99);
    if (c.word == -2) {
      std::remove(path.c_str());
    } else {
      std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.cut));
      // Only the sign of word matters here; at picks the place, so 1000 at offset 36 becomes the
      // bump width.
      if (c.word >= 0) std::memcpy(bytes.data() + c.at, &c.value, 4);
      writeFile(bytes);
    }
    EXPECT_EQ(w->lightmapCache(1), -1) << c.name;
    expectFilled(2, 11);
    expectFilled(7, 99);
  }
}

// A pipe in the cache file's place is refused at once, never waited on.
TEST_F(LightmapCacheTest, APipeInPlaceOfTheFileIsNotWaitedOn) {
  // mkfifo fails if the name exists, so this relies on SetUp having removed the file.
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  int32_t loaded = 0;
  EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { loaded = w->lightmapCache(1); }));
  EXPECT_EQ(loaded, -1);
  expectFilled(2, 11);
  expectFilled(7, 99);
}

TEST_F(LightmapCacheTest, StoredIndexMismatchIsReadAndReported) {
  ASSERT_EQ(w->lightmapCache(0), 0);
  std::vector<uint8_t> bytes = readBack();
  // Lowest byte of the first entry's index, turning 2 into 5.
  bytes[0] = 5;
  writeFile(bytes);
  EXPECT_EQ(w->lightmapCache(1), -1);
  // The save emptied the records, so these bytes came from the file: the entry still went to
  // material 2, although the load returned -1.
  expectFilled(2, 11);
  expectFilled(7, 99);
}

// In state 0 finishLoad writes no file; in state 1 it saves both entries, and the save sets the
// state back to 0.
TEST_F(LightmapCacheTest, FinishingALoadSavesWhileTheStateIsLoaded) {
  w->cacheState = 0;
  w->finishLoad();
  EXPECT_TRUE(readBack().empty());
  w->cacheState = 1;
  w->finishLoad();
  EXPECT_EQ(readBack().size(), kFileSize);
  EXPECT_EQ(w->cacheState, 0);
}

TEST_F(LightmapCacheTest, NoPathOrSwitchedOff) {
  EXPECT_EQ(w->lightmapCache(1), -1);  // no file yet
  w->lightmapCacheOn = 0;
  EXPECT_EQ(w->lightmapCache(0), 0);
  EXPECT_EQ(w->lightmapCache(1), 0);
  EXPECT_TRUE(readBack().empty());
  expectFilled(2, 11);
  // An empty path gives -1 even with the cache switched off, where a set path gave 0, so the path
  // counts before the switch.
  w->cachePath[0] = '\0';
  for (const int32_t on : {0, 1}) {
    w->lightmapCacheOn = on;
    EXPECT_EQ(w->lightmapCache(0), -1);
    EXPECT_EQ(w->lightmapCache(1), -1);
  }
  expectFilled(2, 11);
}

}  // namespace
}  // namespace kro
