// A Renderer on a device for the lightmap page and atlas tests, starting and
// ending with the default lightmap edge, and reading page texels back.
#pragma once

#include "render/textures/lightmap_pages.h"
#include "render/textures/texture_manager.h"
#include "tests/render/textures/texture_fixture.h"

namespace kro {

class LightmapTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    setLightmapSize(16);
  }
  void TearDown() override {
    setLightmapSize(16);
    RendererTest::TearDown();
  }

  // Colour of texel (x, y) of a lightmap page as 0xRRGGBB; 0xDEAD without the page.
  uint32_t pageTexel(int32_t page, UINT x, UINT y) {
    const TextureEntry* const e = r->lightmapTextures->entry(page);
    if (e == nullptr || e->texture == nullptr) return 0xDEAD;
    return texel(e->texture, 0, x, y) & 0xFFFFFF;
  }
};

}  // namespace kro
