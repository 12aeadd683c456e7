// Plants on the software device: the four shared effect texts, the level
// drawables and the effects they borrow, their release, and a drawn plant.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "geometry/plants/branch_object.h"
#include "geometry/plants/plant_effects.h"
#include "geometry/tolerances.h"
#include "render/containers/container_registry.h"
#include "tests/geometry/plants/branch_fixture.h"
#include "tests/render/containers/container_draw_fixture.h"
#include "tests/shader/shader_test_support.h"

namespace kro {
namespace {

// The effect containers outlive every plant in the program; a test's device
// must end with the test, so they go first.
class PlantDeviceTest : public ContainerDrawTest {
 protected:
  void TearDown() override {
    for (BranchObject& plant : plants) plant.releaseSlots();
    for (VertexBufferContainer*& effect : plantEffects) {
      if (effect == nullptr) continue;
      effect->destroy();
      delete effect;
      effect = nullptr;
    }
    ContainerDrawTest::TearDown();
  }

  // A plant of the test grown on the test's renderer.
  BranchObject& grow(BranchParameters& p, int32_t variant, int32_t mode = 0, float scale = 1.0f) {
    BranchObject& plant = plants.emplace_back();
    plant.renderer = r.get();
    plant.setMode(mode);
    plant.build(&p, scale, 0, variant, Tolerances{}.point);
    return plant;
  }

  std::deque<BranchObject> plants;
};

// Translation flags: no capabilities, Dot3, and every capability.
constexpr uint32_t kNoCaps = 0x10002;
constexpr uint32_t kDot3Caps = 0x11002;
constexpr uint32_t kAllCaps = 0x13802;

TEST_F(PlantDeviceTest, TextsTranslateAndCompile) {
  struct Case {
    PlantEffect effect;
    uint32_t flags;
    const char* pixelShader;  // expected in the text, or null for none
    int passes;
  };
  const Case kCases[] = {
      {kPlantEffectTubes, kNoCaps, nullptr, 2},          {kPlantEffectTubes, kAllCaps, nullptr, 2},
      {kPlantEffectCards, kNoCaps, nullptr, 1},          {kPlantEffectCards, kAllCaps, nullptr, 1},
      {kPlantEffectBendingTubes, kAllCaps, "ps.1.4", 1}, {kPlantEffectBendingTubes, kDot3Caps, nullptr, 2},
      {kPlantEffectBendingTubes, kNoCaps, nullptr, 1},   {kPlantEffectBendingCards, kNoCaps, nullptr, 1},
      {kPlantEffectBendingCards, kAllCaps, nullptr, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect << " flags 0x" << std::hex << c.flags);
    const std::string text = translateText(kPlantEffectTexts[c.effect], c.flags);
    EXPECT_EQ(text.find("ps.1.4") != std::string::npos, c.pixelShader != nullptr);
    EXPECT_NE(text.find("PASS P" + std::to_string(c.passes - 1)), std::string::npos) << text;
    EXPECT_EQ(text.find("PASS P" + std::to_string(c.passes)), std::string::npos) << text;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                        nullptr, &effect, &errors);
    std::string error;
    if (errors != nullptr) {
      error = static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    ASSERT_TRUE(SUCCEEDED(hr)) << error << "\n" << text;
    // The parameters the draws set by name.
    const bool tubes = c.effect == kPlantEffectTubes || c.effect == kPlantEffectBendingTubes;
    const bool bending = c.effect == kPlantEffectBendingTubes || c.effect == kPlantEffectBendingCards;
    for (const char* name : {"Tex", "WORLD", "VIEWPROJ", "Light", "Ambient", "Color", "Camera"}) {
      EXPECT_NE(effect->findParameter(name), nullptr) << name;
    }
    EXPECT_EQ(effect->findParameter("Bump") != nullptr, tubes);
    EXPECT_EQ(effect->findParameter("DISTORT") != nullptr, bending);
    effect->Release();
  }
}

TEST_F(PlantDeviceTest, LevelDrawablesBorrowTheirEffect) {
  struct Case {
    int32_t mode;
    uint32_t flags;
    int32_t formatCode;
    PlantEffect tubes;
    PlantEffect cards;
  };
  const Case kCases[] = {
      {0, 0x8d, 5, kPlantEffectTubes, kPlantEffectCards},
      {1, 0x808d, 37, kPlantEffectBendingTubes, kPlantEffectBendingCards},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    TestPool pool;
    BranchParameters p = plainParameters(&pool.pool);
    p.lastLevel = 2;
    BranchObject& plant = grow(p, 0, c.mode);
    for (int level = 0; level <= 2; ++level) {
      const VertexBufferContainer* const container = plant.containers[level];
      ASSERT_NE(container, nullptr) << level;
      EXPECT_EQ(container->flags & ~kContainerOwnsEffect, c.flags);
      EXPECT_EQ(container->formatCode, c.formatCode);
      EXPECT_EQ(container->vertexCount, plant.meshes[level]->vertexCount);
      EXPECT_EQ(container->indexCount, 3 * plant.meshes[level]->faceCount);
      const VertexBufferContainer* const owner = plantEffects[level < p.firstCardLevel ? c.tubes : c.cards];
      ASSERT_NE(owner->effect, nullptr) << level;
      EXPECT_EQ(container->effect, owner->effect);
      EXPECT_EQ(container->effectShared, 1);
    }
    for (int level = 3; level < kBranchLevels; ++level) EXPECT_EQ(plant.containers[level], nullptr);
    plant.releaseSlots();
  }

  // The second variant grows no geometry at the level before the last: no drawable.
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  const BranchObject& light = grow(p, 1);
  EXPECT_EQ(light.containers[0], nullptr);
  ASSERT_NE(light.containers[1], nullptr);
  EXPECT_EQ(light.containers[1]->vertexCount, 16);
}

// The effects are compiled once, by the first plant; plants sharing another's
// slots draw its drawables, and each drawable is destroyed once.
TEST_F(PlantDeviceTest, EffectsMadeOnceAndDrawablesReleasedOnce) {
  const int registered = containerRegistry.list.count;
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  p.lastLevel = 3;
  BranchObject& first = grow(p, 0);
  VertexBufferContainer* effects[kPlantEffectCount];
  for (int i = 0; i < kPlantEffectCount; ++i) {
    effects[i] = plantEffects[i];
    ASSERT_NE(effects[i], nullptr);
    ASSERT_NE(effects[i]->effect, nullptr) << i;
  }
  const int withFirst = containerRegistry.list.count;
  EXPECT_EQ(withFirst, registered + kPlantEffectCount + 4);

  BranchParameters q = p;
  q.branchDensity = 0.5f;
  BranchObject& second = grow(q, 1);
  for (int i = 0; i < kPlantEffectCount; ++i) EXPECT_EQ(plantEffects[i], effects[i]);

  BranchObject copy;
  ASSERT_TRUE(sameBranchParameters(p, 1.0f, p, 1.0f));
  copy.shareMeshesFrom(&p, first);
  for (int level = 0; level < kBranchLevels; ++level) EXPECT_EQ(copy.containers[level], first.containers[level]);

  // As the World does: the meshes after the post-load build, the slots when
  // the scene is freed.
  for (BranchObject* plant : {&copy, &first, &second}) plant->release();
  for (BranchObject* plant : {&copy, &first, &second}) plant->releaseSlots();
  EXPECT_EQ(containerRegistry.list.count, registered + kPlantEffectCount);
}

// A plant drawn with its effects into the back buffer: brown tubes at the
// base, green leaves above, nothing else on the cleared screen.
TEST_F(PlantDeviceTest, DrawnPlantShowsItsTubesAndLeaves) {
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  p.lastLevel = 3;
  p.branchDensity = 0.4f;
  p.firstCardLevel = 3;
  p.cardSize = 0.3f;
  p.radiusRatio = 0.05f;
  BranchObject& plant = grow(p, 0, 0, 2.0f);

  constexpr int32_t kBark = 20;
  constexpr int32_t kLeaf = 21;
  const auto makeTexture = [&](int32_t id, uint8_t red, uint8_t green, uint8_t blue) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = red;
      pixels[i + 1] = green;
      pixels[i + 2] = blue;
      pixels[i + 3] = 255;
    }
    r->createTexture(id, 16, 16, pixels.data(), 16, 16, 0);
  };
  makeTexture(kBark, 120, 70, 20);
  makeTexture(kLeaf, 40, 200, 40);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

  // Screen up = world -y, the plant's 3.5 units filling most of the height;
  // depth from z.
  Matrix4 identity;
  identity.setIdentity();
  Matrix4 viewProj;
  viewProj.set(0.3f, 0, 0, 0,   //
               0, -0.45f, 0, 0,  //
               0, 0, 0.05f, 0,        //
               0, -0.9f, 0.5f, 1);
  for (int level = 0; level <= p.lastLevel; ++level) {
    VertexBufferContainer* const c = plant.containers[level];
    ASSERT_NE(c, nullptr) << level;
    c->setMatrix("WORLD", identity);
    c->setMatrix("VIEWPROJ", viewProj);
    c->setVector("Light", 5.0f, -5.0f, -10.0f);
    c->setVector("Ambient", 0.4f, 0.4f, 0.4f);
    c->setVector("Color", 0.8f, 0.8f, 0.8f);
    c->bindTexture("Tex", level < p.firstCardLevel ? kBark : kLeaf);
    c->bindTexture("Bump", kBark);
    draw(*c);
  }
  device->EndScene();

  // Colour classes over the whole screen, and where they lie.
  int bark = 0;
  int leaves = 0;
  int other = 0;
  int lowestLeafRow = 0;
  int highestBarkRow = 768;
  for (UINT y = 0; y < 768; ++y) {
    for (UINT x = 0; x < 1024; ++x) {
      const uint32_t c = pixel(x, y);
      const int red = (c >> 16) & 0xFF;
      const int green = (c >> 8) & 0xFF;
      const int blue = c & 0xFF;
      if (c == 0) continue;
      if (green > 2 * red && green > 2 * blue) {
        ++leaves;
        lowestLeafRow = std::max(lowestLeafRow, static_cast<int>(y));
      } else if (red > green && green > blue) {
        ++bark;
        highestBarkRow = std::min(highestBarkRow, static_cast<int>(y));
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(bark, 500);
  EXPECT_GT(leaves, 500);
  EXPECT_EQ(other, 0);
  // The trunk stands on the bottom part of the screen, the leaves above its foot.
  EXPECT_LT(highestBarkRow, 700);
  EXPECT_LT(lowestLeafRow, 700);
}

}  // namespace
}  // namespace kro
