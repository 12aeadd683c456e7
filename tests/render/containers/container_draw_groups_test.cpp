// The draw of a container by its draw groups: the passes chosen by "d", the
// blending per group, the vertex range of each draw call, the textures bound
// on the stages for fixed-function groups and into the effect slots for
// effect groups, with and without the world's callback set.
#include <gtest/gtest.h>

#include <vector>

#include "render/render_callback_set.h"
#include "tests/render/containers/container_draw_fixture.h"

namespace kro {
namespace {

// Seven texture parameters for the seven slots the group draw fills.
constexpr const char* kSlotEffect =
    "[DEFINES]\nTEXTURE S1;\nTEXTURE S2;\nTEXTURE S3;\nTEXTURE S4;\nTEXTURE S5;\nTEXTURE S6;\nTEXTURE S7;\n"
    "[TECHNIQUE]\n[POSITION]\noPos=iPos;\n";
const char* const kSlotNames[8] = {nullptr, "S1", "S2", "S3", "S4", "S5", "S6", "S7"};

DrawGroup group(int32_t firstIndex, int32_t firstVertex, int32_t endVertex, int16_t kind, int16_t textureId = 0) {
  DrawGroup g{};
  g.firstIndex = firstIndex;
  g.endIndex = firstIndex + 3;
  g.firstVertex = firstVertex;
  g.endVertex = endVertex;
  g.textureId = textureId;
  g.kind = kind;
  return g;
}

class GroupDrawTest : public ContainerDrawTest {
 protected:
  // Six vertices, two triangles: the first over vertices 0 to 2, the second 3 to 5.
  VertexBufferContainer& grouped(uint32_t flags, const std::vector<DrawGroup>& groups) {
    VertexBufferContainer& c = makeContainer(flags, 6, 6);
    for (const DrawGroup& g : groups) c.drawGroups.append(g);
    c.hasDrawGroups = 1;
    return c;
  }
  IDirect3DTexture9* mainTexture(int32_t id) { return r->textures->entry(id)->texture; }
};

TEST_F(GroupDrawTest, PassesFollowSettingD) {
  struct Case {
    int32_t d;
    std::vector<UINT> startIndices;
  };
  const Case kCases[] = {{0, {0}}, {1, {0, 3}}, {2, {3}}, {3, {}}};
  for (const Case& k : kCases) {
    // The alpha-blended group comes first in the list, and is drawn second.
    VertexBufferContainer& c = grouped(0x87, {group(3, 3, 6, 1), group(0, 0, 3, 0)});
    *r->settingRef("d") = k.d;
    device->drawLog.clear();
    draw(c);
    std::vector<UINT> starts;
    for (const DrawRecord& d : device->drawLog) {
      starts.push_back(d.startIndex);
      EXPECT_EQ(d.primitiveCount, 1u);
      EXPECT_EQ(d.numVertices, 3u);
      EXPECT_EQ(d.minVertexIndex, d.startIndex);
      const bool blended = d.startIndex == 3;
      EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], blended ? 1u : 0u);
      if (blended) {
        EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA));
        EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
      }
    }
    EXPECT_EQ(starts, k.startIndices) << "d = " << k.d;
    c.destroy();
    --used;
  }
}

TEST_F(GroupDrawTest, NegativeEndVertexDeclaresTheWholeBuffer) {
  draw(grouped(0x87, {group(3, 3, -1, 0)}));
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].minVertexIndex, 0u);
  EXPECT_EQ(device->drawLog[0].numVertices, 6u);
  EXPECT_EQ(device->drawLog[0].startIndex, 3u);
}

TEST_F(GroupDrawTest, BaseVertexShiftsEveryIndexOfTheGroup) {
  // Two quads in one buffer, red on the left at vertices 0..3, green on the
  // right at 4..7; indices count from the group's base.
  VertexBufferContainer& c = makeContainer(0x87, 8, 6);
  const float xs[2][2] = {{-0.9f, -0.1f}, {0.1f, 0.9f}};
  const uint32_t colours[2] = {0xFFFF0000u, 0xFF00FF00u};
  void* data = nullptr;
  c.vertexBuffer->Lock(0, 0, &data, 0);
  for (int32_t q = 0; q < 2; ++q) {
    const float corners[4][3] = {{xs[q][0], -0.5f, 0.5f}, {xs[q][0], 0.5f, 0.5f}, {xs[q][1], 0.5f, 0.5f},
                                 {xs[q][1], -0.5f, 0.5f}};
    for (int32_t k = 0; k < 4; ++k) {
      uint8_t* const v = static_cast<uint8_t*>(data) + static_cast<size_t>(4 * q + k) * c.stride;
      std::memcpy(v, corners[k], sizeof(corners[k]));
      std::memcpy(v + 12, &colours[q], 4);
    }
  }
  c.vertexBuffer->Unlock();
  c.indexBuffer->Lock(0, 0, &data, 0);
  const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(data, quad, sizeof(quad));
  c.indexBuffer->Unlock();
  DrawGroup g = group(0, 4, 8, 0);
  g.endIndex = 6;
  g.baseVertex = 4;
  c.drawGroups.append(g);
  c.hasDrawGroups = 1;
  device->drawLog.clear();
  draw(c);
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].baseVertexIndex, 4);
  EXPECT_EQ(device->drawLog[0].minVertexIndex, 0u);
  EXPECT_EQ(device->drawLog[0].numVertices, 4u);
  EXPECT_EQ(pixel(768, 384), 0x00FF00u);
  EXPECT_EQ(pixel(256, 384), 0u);

  // A whole-buffer group with a base declares the vertices from the base on.
  DrawGroup whole = group(0, 0, -1, 0);
  whole.baseVertex = 3;
  device->drawLog.clear();
  draw(grouped(0x87, {whole}));
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].baseVertexIndex, 3);
  EXPECT_EQ(device->drawLog[0].minVertexIndex, 0u);
  EXPECT_EQ(device->drawLog[0].numVertices, 3u);
}

TEST_F(GroupDrawTest, EmptyListDrawsNothingButPutsTheStagesBack) {
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  draw(grouped(0x87, {}));
  EXPECT_TRUE(device->drawLog.empty());
  EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
}

TEST_F(GroupDrawTest, StencilSwitchReplacesOnEveryFixedFunctionGroup) {
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  draw(grouped(0x87, {group(0, 0, 3, 0)}));
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].renderStates[D3DRS_STENCILPASS], static_cast<DWORD>(D3DSTENCILOP_REPLACE));
}

int32_t answerFive(int32_t, int32_t, int32_t, int32_t, int32_t) { return 5; }

TEST_F(GroupDrawTest, FixedFunctionGroupsBindTheirTexturePlusTheBase) {
  makeWhiteTexture(3);
  makeWhiteTexture(7);
  r->textureIdBase = 2;
  VertexBufferContainer& c = grouped(0x87, {group(0, 0, 3, 0, 1), group(3, 3, 6, 0, 40)});
  r->setTexture(7);
  device->drawLog.clear();
  draw(c);
  ASSERT_EQ(device->drawLog.size(), 2u);
  // Id 1 + 2 has a texture; id 40 + 2 has none and the stage keeps texture 3.
  EXPECT_EQ(r->currentTexture[0], 3);
  EXPECT_EQ(device->drawLog[0].textures[0], device->drawLog[1].textures[0]);
  EXPECT_EQ(device->state.textures[0], mainTexture(3));

  // A callback's answer is bound as it stands, texture or not.
  r->setGroupCallback(0, answerFive);
  draw(c);
  EXPECT_EQ(r->currentTexture[0], 5);
  EXPECT_EQ(device->state.textures[0], nullptr);
  r->setGroupCallback(0, nullptr);
}

TEST_F(GroupDrawTest, TwoTextureAndEnvironmentMapGroupsBindBothStages) {
  for (int32_t id : {3, 4, 9}) makeWhiteTexture(id);
  DrawGroup g = group(0, 0, 3, 0, 1);
  g.textureId2 = 4;
  r->textureIdBase = 2;
  draw(grouped(0x44, {g}));  // two coordinate sets
  EXPECT_EQ(r->currentTexture[0], 3);
  EXPECT_EQ(r->currentTexture[1], 4);

  // The environment map takes the surface on stage 1; stage 0 gets the
  // second texture only while "e" is 0.
  r->setTexture(9);
  r->setTexture2(9);
  draw(grouped(0x887, {g}));
  EXPECT_EQ(r->currentTexture[1], 3);
  EXPECT_EQ(r->currentTexture[0], 9);
  *r->settingRef("e") = 0;
  r->textureIdBase2 = 5;
  g.textureId2 = 4 - 5;
  draw(grouped(0x887, {g}));
  EXPECT_EQ(r->currentTexture[0], 4);
  // The environment-map effect draws the group with what the stages held.
  ID3DXEffect* const effect = r->getSetting("K") == 1 ? r->envMapEffectLit : r->envMapEffect;
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->findParameter("texEnvMap")->texture, mainTexture(4));
  EXPECT_EQ(effect->findParameter("texMap")->texture, mainTexture(3));
}

TEST_F(GroupDrawTest, LightmapFormatWithoutABaseTakesTheWhiteTexture) {
  const std::vector<uint8_t> pixels(16 * 16 * 4, 0x40);
  r->lightmapTextures->createTexture(2, 16, 16, pixels.data(), 16, 16, 0);
  DrawGroup g = group(0, 0, 3, 0, 1);
  g.lightmapId = 2;
  r->textureIdBase = -1;
  draw(grouped(0x200, {g}));
  EXPECT_EQ(device->state.textures[0], r->lightmapTextures->entry(2)->texture);
  EXPECT_EQ(device->state.textures[1], r->whiteTexture);
}

TEST_F(GroupDrawTest, NormalFormatGroupsTakeTheMaterialOfTheirOwnTexture) {
  makeWhiteTexture(4);
  r->textures->entry(4)->material =
      new TextureMaterial{{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 1.0f, 0.0f, 0.25f}, 9};
  r->textureIdBase = 512;  // the material ignores the base
  draw(grouped(0x8d, {group(0, 0, 3, 0, 4)}));
  EXPECT_EQ(device->state.material.Power, 9.0f);
  EXPECT_EQ(device->state.material.Diffuse.g, 0.6f);
}

TEST_F(GroupDrawTest, EffectGroupsFillTheNamedSlots) {
  for (int32_t id : {3, 4, 6, 7}) makeWhiteTexture(id);
  const std::vector<uint8_t> pixels(16 * 16 * 4, 0x40);
  r->lightmapTextures->createTexture(8, 16, 16, pixels.data(), 16, 16, 0);
  DrawGroup g = group(0, 0, 3, 0, 1);
  g.textureId2 = 4;
  g.lightmapId = 8;
  g.lightmapId2 = 9;
  VertexBufferContainer& c = grouped(0x87, {g});
  ASSERT_EQ(c.loadEffect(kSlotEffect), nullptr);
  for (int slot = 1; slot < 8; ++slot) c.setTextureSlot(kSlotNames[slot], slot);
  r->textureIdBase = 2;
  r->textureIdOffset = 5;
  r->setTexture(7);
  r->setTexture2(-1);
  device->drawLog.clear();
  draw(c);
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_FALSE(device->drawLog[0].effectPass.empty());
  auto slot = [&](int k) { return c.effect->findParameter(kSlotNames[k])->texture; };
  EXPECT_EQ(slot(1), mainTexture(3));  // 1 + textureIdBase
  EXPECT_EQ(slot(2), mainTexture(4));
  EXPECT_EQ(slot(3), r->lightmapTextures->entry(8)->texture);
  EXPECT_EQ(slot(4), nullptr);         // page 9 has no texture
  EXPECT_EQ(slot(5), mainTexture(6));  // 1 + textureIdOffset
  EXPECT_EQ(slot(6), mainTexture(7));  // stage 0's texture
  EXPECT_EQ(slot(7), r->targetTextures[0]);  // stage 1's: off-screen target 0
  EXPECT_EQ(c.boundTextureCount, 0);
}

std::vector<std::vector<int32_t>> worldCalls;
void recordWorldCall(VertexBufferContainer*, int32_t id, int32_t id2, int32_t tag) {
  worldCalls.push_back({id, id2, tag});
}

TEST_F(GroupDrawTest, CallbackSetBindsTheSurfaceSlots) {
  makeWhiteTexture(3);
  DrawGroup g = group(0, 0, 3, 0, 1);
  g.textureId2 = 4;
  g.tag = 6;
  VertexBufferContainer& c = grouped(0x87, {g});
  ASSERT_EQ(c.loadEffect(kSlotEffect), nullptr);
  for (int slot = 1; slot < 8; ++slot) c.setTextureSlot(kSlotNames[slot], slot);
  r->textureIdBase = 2;
  r->setTexture(3);
  RenderCallbackSet set;
  set.reset();
  set.setCallback(recordWorldCall);
  r->setGroupCallback8(&set);
  worldCalls.clear();
  draw(c);
  r->setGroupCallback8(nullptr);
  EXPECT_EQ(worldCalls, (std::vector<std::vector<int32_t>>{{1, 4, 6}}));
  auto slot = [&](int k) { return c.effect->findParameter(kSlotNames[k])->texture; };
  EXPECT_EQ(slot(1), nullptr);
  EXPECT_EQ(slot(2), nullptr);
  EXPECT_EQ(slot(5), nullptr);
  EXPECT_EQ(slot(6), mainTexture(3));
  EXPECT_EQ(device->drawLog.size(), 1u);
}

TEST_F(GroupDrawTest, BorrowedEffectDrawsTheGroupsAndGivesItsTexturesBack) {
  makeWhiteTexture(3);
  VertexBufferContainer& owner = makeContainer(0x87);
  ASSERT_EQ(owner.loadEffect(kSlotEffect), nullptr);
  owner.setTextureSlot("S6", 6);
  VertexBufferContainer& c = grouped(0x87, {group(0, 0, 3, 0)});
  r->setTexture(3);
  // The borrowed owner draws; after each group its bindings are given back.
  r->effectOverride = &owner;
  draw(c);
  r->effectOverride = nullptr;
  EXPECT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(owner.boundTextureCount, 0);
  EXPECT_EQ(owner.effect->findParameter("S6")->texture, mainTexture(3));
}

}  // namespace
}  // namespace kro
