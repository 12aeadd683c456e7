// The planet scene on the generated tree: its textures, one frame's draws,
// its exits, the galaxy made from a grey picture, and the first frame at the
// centre of the galaxy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "demo/frame_states.h"
#include "demo/scenes/galaxy/galaxy_particles.h"
#include "demo/scenes/galaxy/planet_scene.h"
#include "platform/crt/random.h"
#include "render/render.h"
#include "tests/demo/scenes/galaxy/galaxy_scene_exits.h"

namespace kro {
namespace {

class PlanetSceneTest : public GalaxySceneTest {};

TEST_F(PlanetSceneTest, SetUpMakesFourTexturesAndEveryExitFreesTextureZero) {
  keyAfterFrames(VK_SPACE, 0);
  EXPECT_TRUE(runPlanetScene());
  const struct {
    int32_t id;
    int32_t width, height;
  } kMade[] = {{1, 64, 64}, {2, 512, 512}, {3, 512, 256}};
  for (const auto& t : kMade) {
    ASSERT_TRUE(renderer.textureExists(t.id)) << t.id;
    EXPECT_EQ(renderer.textureWidth(t.id), t.width) << t.id;
    EXPECT_EQ(renderer.textureHeight(t.id), t.height) << t.id;
  }
  EXPECT_FALSE(renderer.textureExists(0));
}

TEST_F(PlanetSceneTest, OneFrameDrawsBackgroundPlanetAndStarsTwiceThenBlurAndBars) {
  keyAfterFrames(VK_SPACE, 1);
  EXPECT_TRUE(runPlanetScene());
  // Texture 0 is freed by now; it was made just before texture 1.
  IDirect3DTexture9* const second = renderer.textures->entry(1)->texture;
  const std::vector<std::string> drawn =
      drawnTextures({{1, "etoile2"}, {2, "fond2"}, {3, "planet"}, {kSceneTexture, "target 39"},
                     {kGlowTexture, "target 38"}, {kFadeTexture, "fade"}},
                    {{second->link.serial - 1, "etoile1"}});
  const std::vector<std::string> expected = {
      "fond2",  "planet",  "etoile1", "etoile2", "etoile1", "etoile2",    // main pass: quads, impostors
      "planet", "etoile1", "etoile2", "etoile1", "etoile2",               // glow pass
      "target 39", "target 38", "fade"};                                 // blur, letterbox
  EXPECT_EQ(drawn, expected);
  const std::deque<DrawRecord>& log = renderer.device->drawLog;
  ASSERT_GE(log.size(), 4u);
  // Background: no depth, no blending; the planet: depth, opaque in the main
  // pass and added in the glow pass; stars without depth writes.
  EXPECT_EQ(log[0].renderStates[D3DRS_ZENABLE], 0u);
  EXPECT_EQ(log[0].renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(log[1].renderStates[D3DRS_ZENABLE], 1u);
  EXPECT_EQ(log[1].renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(log[2].renderStates[D3DRS_ZWRITEENABLE], 0u);
  const auto glowPlanet = std::find_if(log.begin() + 2, log.end(), [&](const DrawRecord& d) {
    return d.textures[0] == log[1].textures[0];
  });
  ASSERT_NE(glowPlanet, log.end());
  EXPECT_EQ(glowPlanet->renderStates[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(glowPlanet->renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_ONE));
  const auto blurPasses = std::count_if(log.begin(), log.end(), [](const DrawRecord& d) {
    return d.textures[0] == renderer.targetTextures[-kSceneTexture - 1]->link.serial;
  });
  EXPECT_EQ(blurPasses, 5);
  EXPECT_GE(coloursBetweenBars(), 64u);
}

// Every exit frees the galaxy and the planet's container, texture 0 and the
// Escape key word, and leaves blending off; run after run.
TEST_F(PlanetSceneTest, ExitsBySpaceEscapeQuitAndTimeFreeWhatTheSceneMade) {
  runEachExit(runPlanetScene, 207, [](const GalaxySceneExit&) {
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE], 0);
    EXPECT_FALSE(renderer.textureExists(0));
    EXPECT_EQ(renderer.device->state.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  });
}

TEST_F(PlanetSceneTest, WithoutItsGalaxyTheSceneRunsToSecond207WithTheFadeClosing) {
  treeWithout("galaxy.png");
  countSecondsFrom(206);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(runPlanetScene());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: data/galaxy.png: not found\n");
  EXPECT_GE(secondsElapsed.load(), 207u);
  EXPECT_EQ(fadeState.fadeSpeed, -1.0f);
  EXPECT_GE(renderer.device->presentCount, 5);
}

// On the first frame the camera sits at the centre: no direction to look
// along, so the view stays identity instead of turning into NaNs.
TEST_F(PlanetSceneTest, TheFirstFrameAtTheCentreKeepsTheIdentityView) {
  treeWithout("galaxy.png");
  keyAfterFrames(VK_SPACE, 1);
  EXPECT_TRUE(runPlanetScene());
  ASSERT_FALSE(renderer.device->drawLog.empty());
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(renderer.viewMatrix.m[r][c], r == c ? 1.0f : 0.0f) << r << c;
  }
  EXPECT_GE(coloursBetweenBars(), 64u);
}

TEST(GalaxyParticles, PixelsBelow64GiveSize0AndEvery16LevelsAbove1More) {
  const struct {
    uint8_t grey;
    float size;
  } kCases[] = {{0, 0.0f}, {63, 0.0f}, {64, 0.0f}, {79, 0.0f}, {80, 1.0f}, {200, 8.0f}, {255, 11.0f}};
  for (const auto& c : kCases) EXPECT_EQ(galaxyParticleSize(c.grey), c.size) << int{c.grey};
}

// What the planet's galaxy draws for pixel (i, j) of a W x H picture, in its
// order: the system first, then the blends for x, y, z and the brightness.
struct Expected {
  bool inA;
  Vec3 position;
  Vec3 colour;
};
Expected planetParticle(int32_t i, int32_t j, int32_t w, int32_t h) {
  const bool inA = kro::rand() % 100 > 30;
  const float e = inA ? 10.0f : 6.0f;
  const float cx = (inA ? 5.0f : 3.0f) * static_cast<float>(w);
  const float cy = (inA ? 5.0f : 3.0f) * static_cast<float>(h);
  const float p0x = 0.25f * (e * static_cast<float>(i) - cx);
  const float p0z = 0.25f * (e * static_cast<float>(j) - cy);
  const float tx = static_cast<float>(kro::rand() % 10000) * 0.0001f;
  kro::rand();  // y: both corners at 0
  const float tz = static_cast<float>(kro::rand() % 10000) * 0.0001f;
  const float c = std::min(static_cast<float>(kro::rand() % 10000) * 0.0001f + 0.5f, 1.0f);
  return {inA, Vec3((1.0f - tx) * (p0x + 0.25f * e) + tx * p0x, 0.0f, (1.0f - tz) * (p0z + 0.25f * e) + tz * p0z),
          inA ? Vec3(c, c, c) : Vec3(c, 0.75f * c, 0.15f * c)};
}

TEST(GalaxyParticles, ThePlanetsGalaxyDrawsTheSystemBeforeItsThreeBlendsAndLeavesOutStarsOfSize0) {
  // 3 x 2 pixels, column after column: 40 and 63 give size 0.
  uint8_t grey[6] = {40, 100, 255, 63, 144, 200};
  const Image picture{grey, 3, 2, 0, 1};
  Petals a(nullptr, 16);
  Petals b(nullptr, 16);
  kro::srand(11);
  addPlanetGalaxy(picture, a, b);
  kro::srand(11);
  int32_t na = 0;
  int32_t nb = 0;
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 2; ++j) {
      const Expected e = planetParticle(i, j, 3, 2);
      if (galaxyParticleSize(grey[j * 3 + i]) == 0.0f) continue;
      const Particle& p = e.inA ? a.particles[na++] : b.particles[nb++];
      EXPECT_FLOAT_EQ(p.position.x, e.position.x) << i << "," << j;
      EXPECT_EQ(p.position.y, 0.0f);
      EXPECT_FLOAT_EQ(p.position.z, e.position.z) << i << "," << j;
      EXPECT_FLOAT_EQ(p.colour.y, e.colour.y) << i << "," << j;
      EXPECT_FLOAT_EQ(p.colour.z, e.colour.z) << i << "," << j;
      EXPECT_EQ(p.size, galaxyParticleSize(grey[j * 3 + i])) << i << "," << j;
      EXPECT_EQ(p.texture, e.inA ? kGalaxyTextureA : kGalaxyTextureB);
    }
  }
  EXPECT_EQ(a.count, na);
  EXPECT_EQ(b.count, nb);
  EXPECT_GT(na, 0) << "the seed should fill both systems";
  EXPECT_GT(nb, 0) << "the seed should fill both systems";
}

// A galaxy larger than its systems: the stars of size 0 left out, each
// system holds what a system given every star would hold, less those stars,
// in its order (the full system's later stars replacing its first one).
TEST(GalaxyParticles, AFullSystemKeepsTheSlotsOfEveryStarWithoutThoseOfSize0) {
  constexpr int32_t kSide = 6;
  constexpr int32_t kCapacity = 7;
  uint8_t grey[kSide * kSide];
  for (int32_t k = 0; k < kSide * kSide; ++k) grey[k] = static_cast<uint8_t>(k % 3 == 0 ? 20 : 100 + 4 * k);
  const Image picture{grey, kSide, kSide, 0, 1};
  Petals a(nullptr, kCapacity);
  Petals b(nullptr, kCapacity);
  kro::srand(3);
  addPlanetGalaxy(picture, a, b);
  Petals allA(nullptr, kCapacity);
  Petals allB(nullptr, kCapacity);
  kro::srand(3);
  for (int32_t i = 0; i < kSide; ++i) {
    for (int32_t j = 0; j < kSide; ++j) {
      const Expected e = planetParticle(i, j, kSide, kSide);
      const float size = galaxyParticleSize(grey[j * kSide + i]);
      (e.inA ? allA : allB).addParticle(e.position.x, 0.0f, e.position.z, e.colour.x, e.colour.y, e.colour.z, size, 0);
    }
  }
  for (const auto& [made, all] : {std::pair<Petals*, Petals*>{&a, &allA}, std::pair<Petals*, Petals*>{&b, &allB}}) {
    ASSERT_EQ(all->count, kCapacity) << "the galaxy should fill both systems";
    int32_t n = 0;
    for (int32_t k = 0; k < all->count; ++k) {
      const Particle& expected = all->particles[k];
      if (expected.size == 0.0f) continue;
      ASSERT_LT(n, made->count);
      EXPECT_FLOAT_EQ(made->particles[n].position.x, expected.position.x) << k;
      EXPECT_FLOAT_EQ(made->particles[n].position.z, expected.position.z) << k;
      EXPECT_EQ(made->particles[n].size, expected.size) << k;
      ++n;
    }
    EXPECT_EQ(made->count, n);
  }
}

}  // namespace
}  // namespace kro
