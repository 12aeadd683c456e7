// The scene writer's refusals: each value the file cannot carry, or the
// reader would refuse, fails the save; no file is left and an earlier file
// of the same name stays as it was.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_write/scene_save.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/formats/scene_write/scene_save_fixture.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

// Runs a table of damaged worlds through saveScene and checks that each save fails without side
// effects. An entry pairs the flags for the save with a function that spoils one value in a
// freshly built full World and, where needed, one that undoes it. The main test saves the sound
// world first, spoils it, saves again to the same path, and compares file and header with what the
// first save left. It then tears the world down before the next entry.
struct Fault {
  const char* name;
  uint32_t flags;
  uint8_t encodeTextures;
  std::function<void(World&)> spoil;
  // Runs after the failed save and before the world and its animation are released, so that
  // teardown sees the built values again, such as lightCount 2 instead of 1,024. Null where the
  // world is released as spoiled.
  std::function<void(World&)> restore;
};

MeshFace& layerFace(World& w) { return w.objects[0].renderMesh->faces[0]; }
MeshFace& objectFace(World& w) { return w.objects[0].mesh->faces[0]; }

// Added object 0 replaced by a mesh of n vertices and no faces.
void manyVertices(World& w, int32_t n) {
  // The old arrays go before new ones are allocated. With no faces, no index can be out of range,
  // so the vertex count alone is under test: 65,536 is one more than 16 bits hold.
  MeshObject& m = *w.addedObjects[0].mesh;
  m.freeMeshData();
  m.allocateArrays(n, 0);
  for (int32_t v = 0; v < n; ++v) m.vertices[v] = MeshVertex{};
}

const std::vector<Fault>& faults() {
  // Many values sit just past a power-of-two range: texture 2048, mark 8, material 4 and drawn 16
  // are the first to need 12, 4, 3 and 5 bits. Texture 0xFFFF is the 16-bit pattern of -1. The
  // flags matter because a limit may belong to one form of the file.
  static const std::vector<Fault> kFaults = {
      {"layer texture id 2048", SAVE_PACK, 0, [](World& w) { layerFace(w).texture = 2048; }, nullptr},
      {"layer texture id -1", SAVE_PACK32, 0, [](World& w) { layerFace(w).texture = 0xFFFF; }, nullptr},
      {"layer mark 8", SAVE_PACK, 0, [](World& w) { layerFace(w).mark = 8; }, nullptr},
      {"layer material 4", SAVE_PACK, 0, [](World& w) { layerFace(w).material = 4; }, nullptr},
      {"layer drawn 16", SAVE_PACK, 0, [](World& w) { layerFace(w).drawn = 16; }, nullptr},
      {"block reference 2^24", SAVE_PACK, 0, [](World& w) { layerFace(w).uvMap1 = 1 << 24; }, nullptr},
      {"negative block reference", SAVE_PACK32, 0, [](World& w) { layerFace(w).uvMap0 = -1; }, nullptr},
      {"objectType 65536", SAVE_PACK, 0, [](World& w) { w.objects[1].mesh->objectType = 65536; }, nullptr},
      {"mirror -1", SAVE_PACK, 0, [](World& w) { w.objects[1].mesh->mirror = -1; }, nullptr},
      {"reflectFlag 65536", SAVE_PACK32, 0, [](World& w) { w.objects[1].mesh->reflectFlag = 65536; }, nullptr},
      {"effectFlag 256", SAVE_PACK, 0, [](World& w) { w.objects[1].mesh->effectFlag = 256; }, nullptr},
      {"second-group mark 65536", SAVE_PACK, 0, [](World& w) { objectFace(w).mark = 65536; }, nullptr},
      {"65,536 vertices with 16-bit counts", SAVE_PACK, 0, [](World& w) { manyVertices(w, 65536); }, nullptr},
      {"added objectType 65536", SAVE_PACK32, 0, [](World& w) { w.addedObjects[1].mesh->objectType = 65536; }, nullptr},
      {"direct text of 4,095 characters", SAVE_DIRECT, 0,
       [](World& w) {
         MeshObject& m = *w.addedObjects[0].mesh;
         std::free(m.objectText);
         // 4,095 characters and the terminator at index 4095 fill the 4,096 bytes exactly.
         m.objectText = static_cast<char*>(std::malloc(4096));
         std::memset(m.objectText, 'a', 4095);
         m.objectText[4095] = 0;
       },
       nullptr},
      {"face index past the vertices", 0, 0, [](World& w) { objectFace(w).v[2] = 8; }, nullptr},
      {"animation of 2,049 keys", 0, 0, [](World& w) { w.animBlock->NBFRAMES = 2048; },
       [](World& w) { w.animBlock->NBFRAMES = 2; }},
      {"1,024 lights", 0, 0, [](World& w) { w.lightCount = 1024; }, [](World& w) { w.lightCount = 2; }},
      {"ambient colour 300", 0, 0, [](World& w) { w.ambientColour.x = 300.0f; }, nullptr},
      {"bone-set child outside the set", 0, 0,
       [](World& w) { w.objects[1].bones[0]->children[1] = w.objects[0].skeleton->root; },
       [](World& w) { w.objects[1].bones[0]->children[1] = w.objects[1].bones[2]; }},
      {"skeleton of 65 bone ids", 0, 0,
       [](World& w) {
         Skeleton& skeleton = *w.objects[0].skeleton;
         // Counted from 0, id 64 makes 65 ids. The bone is linked under the root and also
         // registered with the skeleton through ownBone; nothing here deletes it.
         Bone* const bone = new Bone(skeleton.root, 64);
         skeleton.root->addChild(bone);
         skeleton.ownBone(bone);
       },
       nullptr},
      {"lightmap block of 3 cells", 0, 0,
       [](World& w) { w.renderer->lightmapBlocks.tail->payload.widthCells = 3; },
       [](World& w) { w.renderer->lightmapBlocks.tail->payload.widthCells = 2; }},
      {"picture JPEG 2000 cannot encode", 0, 1,
       [](World& w) {
         MaterialImage& m = w.materialTextures[0];
         std::free(m.pixels);
         // Cleared so that no later use or free meets the released pixels. The entry sets
         // encodeTextures to 1, which sends the picture to the encoder.
         m.pixels = nullptr;
       },
       nullptr},
  };
  return kFaults;
}

TEST_F(SceneSaveTest, ValuesTheFileCannotCarryFailTheSaveAndKeepTheEarlierFile) {
  const std::string path = pathOf("fault.kro");
  const std::string temporary = path + ".tmp";
  for (const Fault& f : faults()) {
    SCOPED_TRACE(f.name);
    buildFull(FullWorldOptions{});
    // Proves that the world saves with these very flags, so the refusal below can only come from
    // the spoiled value. It also provides the earlier file.
    ASSERT_TRUE(saveScene(*w, path.c_str(), 1, f.encodeTextures, 1, f.flags));
    const std::vector<uint8_t> earlier = fileBytes(path);
    // Copied after the good save, since a successful save updates the World's header and a failed
    // one must leave it alone.
    const SceneFileHeader header = w->header;
    f.spoil(*w);
    EXPECT_FALSE(saveScene(*w, path.c_str(), 1, f.encodeTextures, 1, f.flags));
    EXPECT_TRUE(fileBytes(path) == earlier);
    EXPECT_FALSE(fileExists(temporary));
    EXPECT_EQ(std::memcmp(&w->header, &header, sizeof header), 0);
    // Must come before freeAll, because the restore functions reach into objects, the renderer's
    // blocks and the animation.
    if (f.restore) f.restore(*w);
    w->freeAll();
    w->animBlock = nullptr;
    releaseFullWorldAnimation(animation);
    // TearDown releases this member too; left set after the last entry, it would be released
    // twice.
    animation = nullptr;
    // Without an earlier file the failed save leaves none.
    std::remove(path.c_str());
  }
}

TEST_F(SceneSaveTest, AFailedSaveLeavesNoFileWhereThereWasNone) {
  buildFull(FullWorldOptions{});
  const std::string path = pathOf("never.kro");
  // Clears any leftover of that name, which would make the check for no file fail.
  std::remove(path.c_str());
  w->objects[1].mesh->objectType = 65536;
  EXPECT_FALSE(saveScene(*w, path.c_str(), 1, 0, 1, SAVE_PACK));
  EXPECT_FALSE(fileExists(path));
  EXPECT_FALSE(fileExists(path + ".tmp"));
  // A path that cannot be opened fails the same way.
  EXPECT_FALSE(saveScene(*w, (::testing::TempDir() + "no_such_folder/x.kro").c_str(), 1, 0, 1, 0));
  EXPECT_FALSE(saveScene(*w, nullptr, 1, 0, 1, 0));
}

}  // namespace
}  // namespace kro
