// A container's own effect: compiling a description, sharing it, the parameter
// setters by name, handing textures of both managers and the off-screen
// targets to the effect through stage 0, and the callback set of the group draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/render_callback_set.h"
#include "tests/render/render_fixture.h"

namespace kro {
namespace {

// The array P is reached through separate parameters named with the index, such as P0 and P3.
constexpr const char* kDescription =
    "[DEFINES]\nMATRIX W;\nMATRIX P[4];\nVECTOR Color;\nTEXTURE Tex;\nTEXTURE Bump;\n"
    "[TECHNIQUE]\n[POSITION]\noPos=iPos*4W;\n";

// Holds one container with a Renderer but no buffers, enough for loading effects and setting
// parameters. The helpers read back what the effect and the device's stage 0 hold after a call.
class ContainerEffectTest : public LoggedRenderTest {
 protected:
  void SetUp() override {
    LoggedRenderTest::SetUp();
    ASSERT_TRUE(createDevice());
    // The effect needs the device but no buffers.
    c.bindRenderer(r.get());
  }
  // The bound textures are given back first, then the container is destroyed, and both happen
  // before the base class tears down what they were made with.
  void TearDown() override {
    c.releaseBoundTextures();
    c.destroy();
    LoggedRenderTest::TearDown();
  }

  // The result of findParameter is used unchecked, here and in effectTexture, so the name must be
  // a parameter of the loaded effect.
  const float* values(const char* name) { return c.effect->findParameter(name)->values; }
  IDirect3DTexture9* effectTexture(const char* name) { return c.effect->findParameter(name)->texture; }
  IDirect3DTexture9* stage0() { return r->device->state.textures[0]; }
  DWORD sampler0(D3DSAMPLERSTATETYPE type) { return r->device->state.samplerStates[0][type]; }

  // A 16 x 16 picture of one colour in the main manager.
  void makeTexture(int32_t id, int32_t flags) {
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
    r->textures->createTexture(id, 16, 16, pixels.data(), 16, 16, static_cast<uint32_t>(flags));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(r->textureExists(id));
  }

  VertexBufferContainer c;
};

// The second call passes a different text and still reports success, but the effect pointer and
// the two log lines stay as they were: a container that has an effect ignores later texts.
TEST_F(ContainerEffectTest, LoadCompilesOnceAndSelectsT0) {
  logEnabled = 1;
  EXPECT_EQ(c.loadEffect(kDescription), nullptr);
  ASSERT_NE(c.effect, nullptr);
  EXPECT_NE(c.translator, nullptr);
  EXPECT_NE(c.flags & kContainerOwnsEffect, 0u);
  EXPECT_STREQ(c.effect->GetCurrentTechnique(), c.effect->GetTechniqueByName("T0"));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"READ SHADER", "READ SHADER OK"}));

  ID3DXEffect* const first = c.effect;
  EXPECT_EQ(c.loadEffect("[TECHNIQUE]\n[POSITION]\noPos=iPos;\n"), nullptr);
  EXPECT_EQ(c.effect, first);
  EXPECT_EQ(logLines().size(), 2u);
}

// The translation succeeds and the device then refuses its result, so the failure comes after the
// translator has been made. The container must drop it and leave the effect flag clear, or the
// later load could not start afresh.
TEST_F(ContainerEffectTest, RefusedTextLeavesNoEffectAndLogsTheText) {
  logEnabled = 1;
  // ps.1.4 reads t registers only through texld and texcrd; the device refuses this.
  const char* const description =
      "[VERTEXFORMAT] XYZ TEX0\n[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n"
      "[MAPPING0] oTexture0=iTexture0;\n[SHADER] Out=Tex0;\n";
  EXPECT_STREQ(c.loadEffect(description), "ERROR Create Effect");
  EXPECT_EQ(c.effect, nullptr);
  EXPECT_EQ(c.flags & kContainerOwnsEffect, 0u);
  const std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "D3DXCE");
  std::string text;
  for (size_t k = 3; k < lines.size(); ++k) text += lines[k] + "\n";
  // The description has only "[TECHNIQUE]", so finding "TECHNIQUE T0" shows that the translated
  // text is logged, not the text passed in.
  EXPECT_NE(text.find("TECHNIQUE T0"), std::string::npos) << text;

  // Nothing is kept of a failed translation, so a later text is compiled.
  EXPECT_EQ(c.translator, nullptr);
  EXPECT_EQ(c.loadEffect(kDescription), nullptr);
  EXPECT_NE(c.effect, nullptr);

}

// No bindRenderer call is made, so the container has no device to create the effect with. The
// error is the same one that a refused text gives.
TEST_F(ContainerEffectTest, WithoutADeviceNoEffectAndNoParameters) {
  VertexBufferContainer bare;
  EXPECT_STREQ(bare.loadEffect(kDescription), "ERROR Create Effect");
  EXPECT_EQ(bare.effect, nullptr);
  EXPECT_EQ(bare.translator, nullptr);
  // Without an effect every setter and binder does nothing.
  bare.setVector("Color", 1.0f, 2.0f, 3.0f);
  bare.bindTexture("Tex", -1);
  bare.bindLightmap("Tex", 0);
  EXPECT_EQ(bare.boundTextureCount, 0);
  bare.destroy();
}

TEST_F(ContainerEffectTest, SharedEffectStaysWithItsOwner) {
  ASSERT_EQ(c.loadEffect(kDescription), nullptr);
  // The count is taken before the sharing and compared after the borrower is destroyed: whatever
  // the borrower did with the effect, it must leave the owner's count as it was.
  const ULONG refs = d3d9RefCount(c.effect);
  VertexBufferContainer borrower;
  borrower.shareEffect(&c);
  EXPECT_EQ(borrower.effect, c.effect);
  EXPECT_EQ(borrower.translator, c.translator);
  EXPECT_EQ(borrower.effectShared, 1);
  EXPECT_NE(borrower.flags & kContainerOwnsEffect, 0u);
  // Both containers point to the same effect, so a value set through the borrower is read back
  // through the owner.
  borrower.setVector("Color", 4.0f, 5.0f, 6.0f);
  EXPECT_EQ(values("Color")[1], 5.0f);
  borrower.destroy();
  EXPECT_EQ(d3d9RefCount(c.effect), refs);
  EXPECT_NE(c.translator, nullptr);
}

TEST_F(ContainerEffectTest, ParametersByName) {
  ASSERT_EQ(c.loadEffect(kDescription), nullptr);
  Matrix4 m;
  // The elements run from 1 to 16 row by row; m[1][2], for example, is 7. Sixteen different values
  // make a transposed copy fail the comparison.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i + 1);
  c.setMatrix("W", m);
  EXPECT_EQ(std::memcmp(values("W"), m.m, sizeof(m.m)), 0);
  c.setMatrixAt("P", 3, m);
  EXPECT_EQ(std::memcmp(values("P3"), m.m, sizeof(m.m)), 0);
  EXPECT_EQ(values("P2")[0], 0.0f);

  c.setVector("Color", 0.25f, 0.5f, 0.75f);
  EXPECT_EQ(std::vector<float>(values("Color"), values("Color") + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0}));
  // One number fills the first three components and leaves the fourth at zero.
  c.setScalar("Color", 2.0f);
  EXPECT_EQ(std::vector<float>(values("Color"), values("Color") + 4), (std::vector<float>{2, 2, 2, 0}));

  // View x projection and the world transform as the device holds them.
  D3DXMATRIX view{};
  D3DXMatrixIdentity(&view);
  view.m[3][0] = 5.0f;
  D3DXMATRIX projection{};
  D3DXMatrixIdentity(&projection);
  projection.m[0][0] = 2.0f;
  r->device->SetTransform(D3DTS_VIEW, &view);
  r->device->SetTransform(D3DTS_PROJECTION, &projection);
  r->device->SetTransform(D3DTS_WORLD, &view);
  // The order of the product shows in element 12: view times projection scales the translation, 5
  // x 2 = 10, while the reverse order would leave 5.
  c.setViewProjMatrix("W");
  EXPECT_EQ(values("W")[0], 2.0f);
  EXPECT_EQ(values("W")[12], 10.0f);
  // The world transform was set to the view matrix above, so 1 and 5 are its own values, without
  // the projection's factor of 2.
  c.setWorldMatrixParam("P0");
  EXPECT_EQ(values("P0")[0], 1.0f);
  EXPECT_EQ(values("P0")[12], 5.0f);
}

TEST_F(ContainerEffectTest, OffscreenTargetIsBoundClampedAndLinear) {
  ASSERT_EQ(c.loadEffect(kDescription), nullptr);
  ASSERT_NE(r->targetTextures[0], nullptr);
  // Id -1 names target 0. With ten targets, -11 is the first id below them.
  c.bindTexture("Tex", -1);
  EXPECT_EQ(stage0(), r->targetTextures[0]);
  EXPECT_EQ(sampler0(D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(sampler0(D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(sampler0(D3DSAMP_MIPFILTER), static_cast<DWORD>(D3DTEXF_NONE));
  EXPECT_EQ(sampler0(D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(sampler0(D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(effectTexture("Tex"), r->targetTextures[0]);
  EXPECT_EQ(c.boundTextureCount, 1);
  EXPECT_EQ(c.boundTextures[0], r->targetTextures[0]);

  // Below the ten targets nothing is bound: the effect gets what stage 0 has.
  c.bindTexture("Bump", -11);
  EXPECT_EQ(effectTexture("Bump"), r->targetTextures[0]);
}

// The texture reaches the effect by way of stage 0, so binding disturbs the stage for a moment.
// Texture 7 is recorded there first to show that it comes back.
TEST_F(ContainerEffectTest, MainTextureKeepsTheRecordedStageTexture) {
  ASSERT_EQ(c.loadEffect(kDescription), nullptr);
  makeTexture(5, kTextureClamp | kTextureMips);
  makeTexture(7, 0);
  r->setTexture(7);
  IDirect3DTexture9* const five = r->textures->entry(5)->texture;
  IDirect3DTexture9* const seven = r->textures->entry(7)->texture;
  const ULONG refs = d3d9RefCount(five);

  c.bindTexture("Tex", 5);
  EXPECT_EQ(effectTexture("Tex"), five);
  EXPECT_EQ(c.boundTextures[0], five);
  // Stage 0 is given back to the texture the Renderer recorded there.
  EXPECT_EQ(stage0(), seven);
  EXPECT_EQ(r->currentTexture[0], 7);

  // An id without a texture hands over what stage 0 holds.
  c.bindTexture("Bump", 9);
  EXPECT_EQ(effectTexture("Bump"), seven);
  // Releasing drops the container's reference to texture 5 but does not clear the effect's
  // parameter, which still holds one.
  c.releaseBoundTextures();
  EXPECT_EQ(c.boundTextureCount, 0);
  EXPECT_EQ(c.boundTextures[0], nullptr);
  // Only the effect's own reference remains.
  EXPECT_EQ(d3d9RefCount(five), refs + 1);
}

// No texture was set on stage 0 beforehand, so none is put back and the bound texture stays there
// with its sampler states. Entry 5 asks for clamping and mips; entry 6 has no flags and must undo
// both.
TEST_F(ContainerEffectTest, MainTextureSamplerStatesFollowTheEntry) {
  ASSERT_EQ(c.loadEffect(kDescription), nullptr);
  makeTexture(5, kTextureClamp | kTextureMips);
  makeTexture(6, 0);
  c.bindTexture("Tex", 5);
  EXPECT_EQ(stage0(), r->textures->entry(5)->texture);
  EXPECT_EQ(sampler0(D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(sampler0(D3DSAMP_MIPFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
  c.bindTexture("Tex", 6);
  EXPECT_EQ(sampler0(D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_WRAP));
  EXPECT_EQ(sampler0(D3DSAMP_MIPFILTER), static_cast<DWORD>(D3DTEXF_NONE));
}

TEST_F(ContainerEffectTest, LightmapPagesAreBoundClamped) {
  ASSERT_EQ(c.loadEffect(kDescription), nullptr);
  const std::vector<uint8_t> pixels(16 * 16 * 4, 0x40);
  r->lightmapTextures->createTexture(3, 16, 16, pixels.data(), 16, 16, 0);
  IDirect3DTexture9* const page = r->lightmapTextures->entry(3)->texture;
  // Wrapping is set first so that the clamping found below must come from bindLightmap.
  r->device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  c.bindLightmap("Tex", 3);
  EXPECT_EQ(effectTexture("Tex"), page);
  EXPECT_EQ(stage0(), page);
  EXPECT_EQ(sampler0(D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));

  // A negative id changes nothing on the device; a page without an entry empties stage 0.
  c.bindLightmap("Bump", -1);
  EXPECT_EQ(effectTexture("Bump"), page);
  c.bindLightmap("Bump", 4);
  EXPECT_EQ(effectTexture("Bump"), nullptr);
  // All three calls count, even the one that bound nothing: the third place holds null, and
  // releaseBoundTextures in TearDown has to cope with it.
  EXPECT_EQ(c.boundTextureCount, 3);
  EXPECT_EQ(c.boundTextures[2], nullptr);
}

// Eight bindings meet six places. The seventh and eighth still reach the effect but must not keep
// a reference, so the count rises by 6 + 1 = 7, and by 1 once the six are released.
TEST_F(ContainerEffectTest, MoreThanSixBindingsGiveTheExtraReferenceBack) {
  ASSERT_EQ(c.loadEffect(kDescription), nullptr);
  makeTexture(5, 0);
  IDirect3DTexture9* const five = r->textures->entry(5)->texture;
  const ULONG refs = d3d9RefCount(five);
  for (int k = 0; k < 8; ++k) c.bindTexture("Tex", 5);
  EXPECT_EQ(c.boundTextureCount, 6);
  EXPECT_EQ(d3d9RefCount(five), refs + 7);  // six held, one by the effect
  c.releaseBoundTextures();
  EXPECT_EQ(d3d9RefCount(five), refs + 1);
}

TEST_F(ContainerEffectTest, TextureSlotNames) {
  const char* const name = "Tex";
  EXPECT_EQ(c.setTextureSlot(name, 3), 3);
  // The pointers are compared, not the characters: the slot keeps the caller's pointer, so the
  // name must live as long as the slot is used.
  EXPECT_EQ(c.textureSlotNames[3], name);
  EXPECT_EQ(c.setTextureSlot(name, 8), 8);  // outside the eight slots: nothing written
  c.clearTextureSlots();
  for (const char* slotName : c.textureSlotNames) EXPECT_EQ(slotName, nullptr);
}

// What the callbacks of one invoke saw, in order.
std::vector<std::vector<int32_t>> calls;
// Each callback records its own number first, so the list shows who was called as well as in what
// order.
void first(VertexBufferContainer*, int32_t v, int32_t id) { calls.push_back({1, v, id}); }
void second(VertexBufferContainer*, int32_t v, int32_t id) { calls.push_back({2, v, id}); }
void finalCall(VertexBufferContainer* c, int32_t id, int32_t id2, int32_t tag) {
  calls.push_back({3, c != nullptr ? 1 : 0, id, id2, tag});
}

// After a reset the set must be callable with nothing installed and even with a null container.
// With count at 0 no value is visited, so the final callback runs alone.
TEST(RenderCallbackSet, ResetLeavesOnlyWhatIsInstalled) {
  RenderCallbackSet set;
  set.reset();
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.leading[0], -1);
  EXPECT_EQ(set.leading[1], -1);
  EXPECT_EQ(set.values[127], 0);
  calls.clear();
  set.invoke(nullptr, 1, 2, 3);
  EXPECT_TRUE(calls.empty());

  VertexBufferContainer container;
  set.setCallback(finalCall);
  set.invoke(&container, 10, 20, 5);
  EXPECT_EQ(calls, (std::vector<std::vector<int32_t>>{{3, 1, 10, 20, 5}}));
}

// The values form the outer loop: for 7, each installed first callback gets id 10 and each second
// one id 20, then the same for 8. The two are installed at different indices, so a place with only
// one half filled must be accepted. The final callback runs once, after them all.
TEST(RenderCallbackSet, PairsRunPerValueBeforeTheFinalCallback) {
  RenderCallbackSet set;
  set.reset();
  set.pairFirst[0] = first;
  set.pairSecond[1] = second;
  set.values[0] = 7;
  set.values[1] = 8;
  set.count = 2;
  set.setCallback(finalCall);
  calls.clear();
  set.invoke(nullptr, 10, 20, 1);
  EXPECT_EQ(calls, (std::vector<std::vector<int32_t>>{
                       {1, 7, 10}, {2, 7, 20}, {1, 8, 10}, {2, 8, 20}, {3, 0, 10, 20, 1}}));
  // A count past the table visits the 128 values it holds.
  set.count = 1000;
  calls.clear();
  set.invoke(nullptr, 0, 0, 0);
  // Two callbacks for each of the 128 values and one final call make 257; without the limit the
  // count of 1000 would read past the table.
  EXPECT_EQ(calls.size(), 2u * 128u + 1u);
}

}  // namespace
}  // namespace kro
