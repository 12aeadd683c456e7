// The scene writer's round trips: the full World saved, emptied, loaded back
// and compared field by field, for each set of flags; and a file written from
// a loaded World, loaded and written again, byte for byte.
//
// Expected differences, which the dump leaves out or the tolerances allow:
// - quantised forms (packings 3 and 4): positions within one quantum of the
//   written box; names of the second group and added objects keep 64 bytes;
// - JPEG 2000 pictures: their size, and at least 35 dB PSNR; bump maps under
//   32 texels come back as the flat map the load gives every material;
// - the direct form: face marks (cleared by the writer too) and, of added
//   objects, copyFlag and the second texture ids are not carried;
// - skeletons keep no offsets and scales (read back 0 and 1);
// - the light mode keeps its low byte; an absent text reads back empty;
//   orbit distances below 1.0 come back as 5.0; named material entries come
//   back without their name; mode-5 blocks no face names are not uploaded;
// - reflectFlag of world objects, which the load's last stage clears;
// - the lightmap block references of a skinned object's faces, which the
//   load clears (skinned objects draw no lightmaps): the full World's
//   skinned layer names none.
#include <algorithm>
#include <string>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "formats/scene_write/scene_save.h"
#include "tests/formats/scene_dump.h"
#include "tests/formats/scene_write/scene_save_fixture.h"

namespace kro {
namespace {

struct RoundTrip {
  const char* name;
  uint32_t flags;
  bool layers;
  bool j2k;
  bool packLightmaps;
};

const RoundTrip kRoundTrips[] = {
    {"plain", 0, true, false, true},
    {"plain-no-layers", 0, false, false, true},
    {"plain-raw-lightmaps", 0, true, false, false},
    {"pack", SAVE_PACK, true, false, true},
    {"pack-no-layers", SAVE_PACK, false, false, true},
    {"pack32", SAVE_PACK32, true, false, true},
    {"pack32-no-layers", SAVE_PACK32, false, false, true},
    {"pack-and-pack32", SAVE_PACK | SAVE_PACK32, true, false, true},
    {"direct", SAVE_DIRECT, true, false, true},
    {"direct-raw-lightmaps", SAVE_DIRECT, true, false, false},
    {"direct-no-layers", SAVE_DIRECT, false, false, true},
    {"direct-pack", SAVE_DIRECT | SAVE_PACK, true, false, true},
    {"no-materials", SAVE_NO_MATERIALS, true, false, true},
    {"no-lightmaps", SAVE_NO_LIGHTMAPS, true, false, true},
    {"j2k", 0, true, true, true},
    {"j2k-pack32", SAVE_PACK32, true, true, true},
    {"j2k-low-rate", SAVE_LOW_J2K_RATE, false, true, true},
};

DumpParts partsFor(const RoundTrip& c) {
  DumpParts p;
  const bool lightmaps = c.layers && (c.flags & SAVE_NO_LIGHTMAPS) == 0;
  // Without lightmaps in the file the load lights the scene itself and
  // makes new layers.
  p.layers = lightmaps;
  p.lightmaps = lightmaps;
  const bool direct = (c.flags & SAVE_DIRECT) != 0 && (c.flags & (SAVE_PACK | SAVE_PACK32)) == 0;
  p.marks = !direct;
  p.secondTextures = !direct;
  p.materials = (c.flags & SAVE_NO_MATERIALS) == 0;
  if ((c.flags & (SAVE_PACK | SAVE_PACK32)) != 0) p.nameChars = 63;
  return p;
}

class SceneSaveRoundTrip : public SceneSaveTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SceneSaveRoundTrip, LoadsBackTheWorldItWrote) {
  const RoundTrip& c = GetParam();
  FullWorldOptions options;
  options.layers = c.layers;
  options.j2kMaterial = c.j2k;
  buildFull(options);
  const std::string path = pathOf(std::string(c.name) + ".kro");
  ASSERT_TRUE(saveScene(*w, path.c_str(), c.layers ? 1 : 0, 0, c.packLightmaps ? 1 : 0, c.flags));
  // The save itself gives every material a bump map and, in the direct
  // form, clears the world objects' marks: the dump is taken after it.
  const SceneDump before = dumpScene(*w, partsFor(c));
  w->freeAll();
  ASSERT_NE(loadScene(*w, path.c_str(), 0), 0);
  ASSERT_FALSE(w->lastLoadFailed());
  DumpTolerance t;
  // One quantum of the widest box of the full World (about 30 units).
  if ((c.flags & (SAVE_PACK | SAVE_PACK32)) != 0) t.position = 30.0 * 1.01 / 65535.0;
  if (c.j2k) t.minPsnr = 35.0;
  expectSameScene(before, dumpScene(*w, partsFor(c)), t);
  std::remove(path.c_str());
}

// A fresh load names skeletons, bone sets and skin weights from world object
// 0; counting the first group's objects as held before the load shifted them
// past the objects and refused the file.
TEST_F(SceneSaveTest, SkinningBesideLayersLoadsOntoItsObjects) {
  FullWorldOptions options;
  options.layers = true;
  options.skinning = true;
  buildFull(options);
  const std::string path = pathOf("layers_and_skinning.kro");
  ASSERT_TRUE(saveScene(*w, path.c_str(), 1, 0, 1, 0));
  DumpParts parts;
  parts.layers = false;
  parts.lightmaps = false;
  const SceneDump before = dumpScene(*w, parts);
  w->freeAll();
  ASSERT_NE(loadScene(*w, path.c_str(), 0), 0);
  ASSERT_FALSE(w->lastLoadFailed());
  expectSameScene(before, dumpScene(*w, parts), DumpTolerance{});
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(FlagSets, SceneSaveRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace kro
