// The Renderer's texture questions: sizes and existence from the main manager,
// groups freed together, and the lookup handles of both managers.
#include <gtest/gtest.h>

#include <vector>

#include "render/textures/texture_manager.h"
#include "tests/render/renderer_on_device.h"

namespace kro {
namespace {

class FrameTexturesTest : public RendererOnDevice {
 protected:
  // The size_t cast comes first, so the byte count is not multiplied in 32 bits. A failed
  // ASSERT_TRUE leaves just this helper; the calling test runs on.
  void make(TextureManager* manager, int32_t id, int32_t width, int32_t height) {
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    manager->createTexture(id, width, height, pixels.data(), width, height, 0);
    ASSERT_TRUE(manager->hasTexture(id));
  }
};

TEST_F(FrameTexturesTest, SizesAndExistence) {
  make(r->textures, 5, 32, 16);
  EXPECT_TRUE(r->textureExists(5));
  EXPECT_EQ(r->textureWidth(5), 32);
  EXPECT_EQ(r->textureHeight(5), 16);
  // Ids without a texture, outside the table and negative answer nothing.
  for (const int32_t id : {6, 0, 2047, 2048, -1, -555, 1 << 30}) {
    EXPECT_FALSE(r->textureExists(id)) << id;
    EXPECT_EQ(r->textureWidth(id), 0) << id;
    EXPECT_EQ(r->textureHeight(id), 0) << id;
    // Freeing an id that has no texture must simply return, for ids outside the table too.
    r->freeTexture(id);
  }
  r->freeTexture(5);
  EXPECT_FALSE(r->textureExists(5));
  EXPECT_EQ(r->textureWidth(5), 0);
}

TEST_F(FrameTexturesTest, AGroupIsFreedTogether) {
  // Made before a group is named, so it belongs to the group that nullptr selects again below.
  make(r->textures, 1, 8, 8);
  r->setTextureGroup("scene");
  EXPECT_STREQ(r->textureGroup(), "scene");
  make(r->textures, 2, 8, 8);
  make(r->textures, 3, 8, 8);
  // Frees the current group alone: 2 and 3 were made under "scene" and go, while 1 stays.
  r->freeAllTextures();
  EXPECT_TRUE(r->textureExists(1));
  EXPECT_FALSE(r->textureExists(2));
  EXPECT_FALSE(r->textureExists(3));
  r->setTextureGroup(nullptr);
  r->freeAllTextures();
  EXPECT_FALSE(r->textureExists(1));
}

TEST_F(FrameTexturesTest, SourcesLeadToTheirManagers) {
  make(r->textures, 9, 8, 8);
  // The same id in both managers, so a source tied to the wrong manager would hand back the other
  // one's texture.
  make(r->lightmapTextures, 9, 16, 16);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r->textureSources[k].texture(9), r->textures->entry(9)->texture);
    EXPECT_EQ(r->lightmapSources[k].texture(9), r->lightmapTextures->entry(9)->texture);
    EXPECT_EQ(r->textureSources[k].texture(10), nullptr);
    EXPECT_EQ(r->textureSources[k].texture(-1), nullptr);
  }
  EXPECT_NE(r->textureSources[0].texture(9), r->lightmapSources[0].texture(9));
  // A source without a manager must answer null instead of following the pointer.
  const TextureSource none{nullptr};
  EXPECT_EQ(none.texture(9), nullptr);
}

}  // namespace
}  // namespace kro
