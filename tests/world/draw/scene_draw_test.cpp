// The scene draw: the distance sort, the order and states of its world-object
// passes for the argument sets the scenes use, the added-object loops and
// their temporary sun light, and the state it leaves for the overlays.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/world/draw/scene_draw_fixture.h"
#include "world/draw/scene_draw.h"
#include "world/exchange_sort_order.h"

namespace kro {
namespace {

TEST(SortByKey, GivesTheExchangeSortsPermutation) {
  // Small integer keys make many ties, where the exchange sort's order is its own.
  std::mt19937 random(24);
  for (const int32_t n : {0, 1, 2, 7, 64, 300}) {
    for (const int32_t distinct : {1, 3, 50}) {
      std::vector<int32_t> keys(static_cast<size_t>(n));
      std::vector<DistanceKey> pairs(static_cast<size_t>(n));
      for (int32_t k = 0; k < n; ++k) {
        keys[k] = static_cast<int32_t>(random() % distinct);
        pairs[k] = DistanceKey{static_cast<float>(keys[k]), k};
      }
      sortByKey(pairs.data(), n);
      const std::vector<int32_t> order = exchangeSortOrder(keys);
      for (int32_t k = 0; k < n; ++k) {
        EXPECT_EQ(pairs[k].index, order[k]) << "n " << n << " distinct " << distinct << " at " << k;
        EXPECT_EQ(pairs[k].key, static_cast<float>(keys[order[k]]));
      }
    }
  }
}

class ScenePassTest : public SceneDrawTest {
 protected:
  void SetUp() override {
    SceneDrawTest::SetUp();
    far = addObject(Vec3(0.0f, 0.0f, 30.0f), 0, 0);
    nearA = addObject(Vec3(-3.0f, 0.0f, 10.0f), 0, 1);
    nearB = addObject(Vec3(3.0f, 0.0f, 10.0f), 0, 2);  // as far as nearA
    other = addObject(Vec3(0.0f, 2.0f, 12.0f), 1, 3);
    never = addObject(Vec3(0.0f, -2.0f, 12.0f), kTypeNeverDrawn, 4);
    bumpOther = addObject(Vec3(1.0f, 1.0f, 12.0f), 1, 5);
    w->objects[bumpOther].bumpMapped = 1;
    switchedOff = addObject(Vec3(-1.0f, 1.0f, 12.0f), 0, 6);
    w->objects[switchedOff].visible = 0;
    kind2Mirror = addObject(Vec3(2.0f, -1.0f, 14.0f), kTypeKind2, 7);
    w->objects[kind2Mirror].mesh->mirror = 1;
    behind = addObject(Vec3(0.0f, 0.0f, -20.0f), 0, 8);
  }
  int32_t far = 0, nearA = 0, nearB = 0, other = 0, never = 0, bumpOther = 0, switchedOff = 0, kind2Mirror = 0,
          behind = 0;
};

TEST_F(ScenePassTest, PassesDrawInTheirOrderForEachArgumentSet) {
  struct Case {
    const char* name;
    uint8_t collect, groups, mirrors;
    int32_t skipWorldPass, kind2Pass;
    std::vector<Drawn> expected;
  };
  // Pass A: type 0 far to near, equal distances in index order; pass B: types
  // other than 0 and 55; pass D: the blended groups, the kind-2 mirror left
  // out while kind2Pass is set. Bump-mapped objects of type 1, objects
  // switched off and objects outside the view draw nowhere.
  const std::vector<Drawn> a = {{0, false}, {1, false}, {2, false}};
  const std::vector<Drawn> b = {{3, false}, {7, false}};
  const std::vector<Drawn> d = {{0, true}, {1, true}, {2, true}, {3, true}, {7, true}};
  const std::vector<Drawn> dKind2 = {{0, true}, {1, true}, {2, true}, {3, true}};
  auto join = [](std::vector<std::vector<Drawn>> parts) {
    std::vector<Drawn> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Case kCases[] = {
      {"plain", 0, 0, 0, 0, 0, join({a, b, d})},
      {"groups", 1, 1, 0, 0, 0, join({a, b, d})},
      {"groups and mirrors", 1, 1, 1, 0, 0, join({a, b, d})},
      {"world pass skipped", 1, 1, 1, 1, 0, join({b, d})},
      {"kind-2 pass", 1, 1, 0, 0, 1, join({a, b, dKind2})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visible = 1;
    w->skipWorldPass = c.skipWorldPass;
    w->kind2Pass = c.kind2Pass;
    device->drawLog.clear();
    drawScene(c.collect, c.groups, c.mirrors);
    EXPECT_EQ(drawn(), c.expected);
    EXPECT_EQ(w->objects[behind].mesh->visible, 0u);
    EXPECT_EQ(w->objects[switchedOff].mesh->visible, 0u);
    EXPECT_EQ(w->objects[far].mesh->visible, 1u);
  }
}

TEST_F(ScenePassTest, CullingAndStencilFollowTypeAndKind2Pass) {
  const DWORD clockwise = cullOf(4);
  const DWORD counter = cullOf(5);
  r->stencilEnabled = 1;
  for (const int32_t kind2 : {0, 1}) {
    SCOPED_TRACE(kind2);
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visible = 1;
    w->kind2Pass = kind2;
    device->drawLog.clear();
    drawScene(1, 1, 1);
    for (const DrawRecord& rec : device->drawLog) {
      if (rec.kind != DrawRecord::kIndexed) continue;
      const int32_t tag = static_cast<int32_t>(rec.numVertices / 3) - 1;
      const bool ordinary = tag <= 2;
      const bool blended = rec.startIndex == 3;
      DWORD expected = counter;
      if (!blended && !ordinary) expected = kind2 != 0 ? counter : clockwise;
      if (blended) expected = (ordinary == (kind2 == 0)) ? counter : clockwise;
      EXPECT_EQ(rec.renderStates[D3DRS_CULLMODE], expected) << "tag " << tag << (blended ? " blended" : "");
      EXPECT_EQ(rec.renderStates[D3DRS_ZWRITEENABLE], static_cast<DWORD>(TRUE));
      // The kind-2 pass draws only inside the prepass's mark.
      EXPECT_EQ(rec.renderStates[D3DRS_STENCILENABLE], static_cast<DWORD>(kind2 != 0));
      if (kind2 != 0) {
        EXPECT_EQ(rec.renderStates[D3DRS_STENCILFUNC], static_cast<DWORD>(D3DCMP_EQUAL));
        EXPECT_EQ(rec.renderStates[D3DRS_STENCILREF], 1u);
      }
    }
  }
}

TEST_F(ScenePassTest, LeavesTheStateTheOverlaysExpect) {
  w->rendererModeWord = 300;
  r->effectOverride = w->objects[far].layerBuffer;
  drawScene(1, 1, 1);
  EXPECT_EQ(r->getSetting("d"), 1);
  EXPECT_EQ(r->textureIdBase, 0);
  EXPECT_EQ(bumpTextureOffset, 300);
  EXPECT_EQ(r->groupCallbacks[1], nullptr);
  EXPECT_EQ(r->groupCallback8, nullptr);
  Matrix4 identity{};
  identity.setIdentity();
  EXPECT_EQ(std::memcmp(&r->worldMatrix, &identity, sizeof(identity)), 0);
  const DWORD* const s = device->state.renderStates;
  EXPECT_EQ(s[D3DRS_ZWRITEENABLE], static_cast<DWORD>(FALSE));
  EXPECT_EQ(s[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
  EXPECT_EQ(s[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(s[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(s[D3DRS_CULLMODE], cullOf(5));
  EXPECT_EQ(s[D3DRS_LIGHTING], static_cast<DWORD>(FALSE));
}

TEST_F(SceneDrawTest, AddedObjectLoops) {
  // No world objects: every added object may be sunlit.
  const int32_t plain = addAdded(Vec3(0.0f, 0.0f, 10.0f), 0, 0);
  const int32_t hidden = addAdded(Vec3(1.0f, 0.0f, 10.0f), 0, 1);
  w->addedObjects[hidden].visible = 2;
  const int32_t secondLoop = addAdded(Vec3(2.0f, 0.0f, 10.0f), kTypeSecondLoop | 1, 2);  // not environment-mapped
  const int32_t stored = addAdded(Vec3(0.0f, 0.0f, 0.0f), 0, 3);
  MeshObject& s = *w->addedObjects[stored].mesh;
  s.matrixMode = kMatrixModeStored;
  s.worldMatrix.setIdentity();
  s.worldMatrix.translate(5.0f, 6.0f, 7.0f);
  r->lightCount = 3;
  drawScene(0, 0, 0);
  // The object of bit 4 in no world object is drawn by both loops.
  const std::vector<Drawn> expected = {{0, false}, {0, true}, {2, false}, {2, true}, {3, false},
                                       {3, true},  {2, false}, {2, true}};
  EXPECT_EQ(drawn(), expected);
  EXPECT_EQ(w->addedObjects[plain].mesh->drawFlags[0], 1);
  EXPECT_EQ(w->addedObjects[hidden].mesh->drawFlags[0], 0);
  EXPECT_EQ(w->addedObjects[secondLoop].mesh->drawFlags[0], 1);
  // The temporary sun sits at the light count, 10 units up the light path of
  // the last sunlit object's reference point, and the count stays.
  EXPECT_EQ(r->lightCount, 3);
  const Vec3 sun = unitSunDirection(*w);
  const LightRecord& light = r->lights[3];
  EXPECT_FLOAT_EQ(light.position.x, 5.0f - 10.0f * sun.x);
  EXPECT_FLOAT_EQ(light.position.y, 6.0f - 10.0f * sun.y);
  EXPECT_FLOAT_EQ(light.position.z, 7.0f - 10.0f * sun.z);
  EXPECT_FLOAT_EQ(light.attenuation, 0.025f);

  // With drawAddedObjects 0 nothing is drawn and no sunlit mark is cleared.
  w->drawAddedObjects = 0;
  device->drawLog.clear();
  drawScene(0, 0, 0);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(w->addedObjects[plain].mesh->drawFlags[0], 1);
}

}  // namespace
}  // namespace kro
