// The KRO scenes of the tiges, stars and bouquet scenes load as the show
// loads them (flags 0x20) with the objects, lights, materials, bump maps, key
// counts and scripts their scene functions expect; tiges and stars come lit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "tests/render/renderer_on_device.h"
#include "tests/show/show_tree.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro::test {
namespace {

class ShowKroScenes : public RendererOnDevice {
 protected:
  void SetUp() override {
    RendererOnDevice::SetUp();
    animation = std::make_unique<SceneAnimation>();
    std::memset(static_cast<void*>(animation.get()), 0, sizeof(SceneAnimation));
    w = std::make_unique<World>();
    w->renderer = r.get();
    w->animBlock = animation.get();
  }
  void TearDown() override {
    w->freeAll();
    std::free(w->blob);
    w->blob = nullptr;
    for (VertexBufferContainer*& slot : w->effectSlots) releaseContainer(slot);
    w->animBlock = nullptr;
    releaseAnimationTracks(*animation);
    w.reset();
    RendererOnDevice::TearDown();
  }
  // Loads as the scene player does; answers whether the file came lit (with
  // the lightmaps and layers of its own lighting).
  bool load(const char* file) {
    loadScene(*w, showPath(file).c_str(), kLoadAtlasSize4);
    EXPECT_FALSE(w->lastLoadFailed()) << file;
    return w->header.lightmapFormat != 0 && w->header.firstGroup != 0;
  }
  int32_t usedMaterials() const {
    int32_t used = 0;
    for (const MaterialImage& m : w->materialTextures) used += m.used == 1;
    return used;
  }
  bool scriptHas(const char* text) const { return std::strstr(w->scriptText, text) != nullptr; }

  std::unique_ptr<SceneAnimation> animation;
  std::unique_ptr<World> w;
};

TEST_F(ShowKroScenes, EachFileLoadsWithItsCountsKeysAndScript) {
  const struct {
    const char* file;
    bool lit;
    int32_t objects, added, lights, materials;
    int32_t lastKey, speed;
    const char* script;  // an entry function the script holds, empty for none
  } kFiles[] = {
      {"tiges.kro", true, 13, 3, 2, 3, 8, 5, "void CLOSE"},
      {"stars.kro", true, 2, 6, 2, 3, 16, 17, "void LOOP"},
      {"bouquet.kro", false, 9, 0, 2, 9, 7, 4, ""},
  };
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.file);
    TearDown();
    SetUp();
    EXPECT_EQ(load(f.file), f.lit);
    EXPECT_EQ(w->objectCount, f.objects);
    EXPECT_EQ(w->addedCount, f.added);
    EXPECT_EQ(w->lightCount, f.lights);
    EXPECT_EQ(usedMaterials(), f.materials);
    EXPECT_NE(animation->enabled, 0);
    EXPECT_EQ(animation->NBFRAMES, f.lastKey);
    EXPECT_EQ(animation->SPEED, f.speed);
    // NBFRAMES x 17 / SPEED seconds at one key per 1,000 frame units.
    if (f.script[0] != '\0') {
      EXPECT_TRUE(scriptHas(f.script));
    } else {
      EXPECT_EQ(w->scriptText[0], '\0');
    }
  }
}

TEST_F(ShowKroScenes, TigesHasAHiddenTagALampWithAnInitLightAndAMovingTrack) {
  load("tiges.kro");
  ASSERT_EQ(w->addedCount, 3);
  EXPECT_STREQ(w->addedObjects[1].mesh->name, "TAG");
  ASSERT_NE(w->addedObjects[2].mesh->objectText, nullptr);
  EXPECT_NE(std::strstr(w->addedObjects[2].mesh->objectText, "INIT: LIGHT"), nullptr);
  const Vec3 first = animation->addedPositionTracks[2][0];
  const Vec3 second = animation->addedPositionTracks[2][1];
  EXPECT_GT(std::abs(first.x - second.x) + std::abs(first.z - second.z), 1.0f);
  EXPECT_TRUE(scriptHas("setCloneWOAsAdditionnal"));
}

TEST_F(ShowKroScenes, StarsHasAKind2FloorAndMovesAddedObject1ByScript) {
  load("stars.kro");
  ASSERT_EQ(w->objectCount, 2);
  EXPECT_EQ(w->objects[1].mesh->objectType, 2u);
  EXPECT_TRUE(scriptHas("toggleAddedAnim(1, 0)"));
  EXPECT_TRUE(scriptHas("setObjectAddedPosition(1,"));
}

// The file's pictures are PNG but for the stars' own material (2), which the
// reader keeps in its JPEG 2000 form; every picture decoded. The other KRO
// scenes hold PNG pictures only.
TEST_F(ShowKroScenes, StarsHoldsOneJpeg2000PictureAndTheOtherScenesNone) {
  const struct {
    const char* file;
    int32_t jpeg2000Material;  // -1: none
  } kFiles[] = {{"stars.kro", 2}, {"tiges.kro", -1}, {"bouquet.kro", -1}, {"physic.kro", -1}, {"bol.kro", -1}};
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.file);
    TearDown();
    SetUp();
    load(f.file);
    EXPECT_EQ(w->header.picturesJpeg2000, 0);
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      const MaterialImage& m = w->materialTextures[n];
      if (m.used != 1) continue;
      const bool jpeg2000 = n == f.jpeg2000Material;
      EXPECT_EQ(m.storedData2 != nullptr, jpeg2000) << n;
      EXPECT_EQ(m.storedData != nullptr, !jpeg2000) << n;
      EXPECT_NE(m.pixels, nullptr) << n;
    }
    if (f.jpeg2000Material >= 0) {
      EXPECT_EQ(w->materialTextures[f.jpeg2000Material].used, 1u);
    }
  }
}

TEST_F(ShowKroScenes, BouquetFlowersUseMaterials0To5And7And8WithBumpMaps) {
  load("bouquet.kro");
  const uint16_t kFlowerMaterials[] = {0, 1, 2, 3, 4, 5, 7, 8};
  ASSERT_EQ(w->objectCount, 9);
  for (int32_t i = 0; i < 8; ++i) {
    const MeshObject& flower = *w->objects[i + 1].mesh;
    ASSERT_GT(flower.faceCount, 0);
    for (int32_t f = 0; f < flower.faceCount; ++f) EXPECT_EQ(flower.faces[f].texture, kFlowerMaterials[i]) << i;
    EXPECT_EQ(w->materialBumpMaps[kFlowerMaterials[i]].width, 64) << i;
  }
  // The vase alone uses material 6, whose bump map is the flat one.
  EXPECT_EQ(w->objects[0].mesh->faces[0].texture, 6);
  EXPECT_NE(w->materialBumpMaps[6].width, 64);
}

}  // namespace
}  // namespace kro::test
