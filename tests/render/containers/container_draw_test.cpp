// Renderer::renderWithMaterial: the whole-container draw checked through the
// device's draw log, its states and the pixels it leaves: streams per format,
// the stage-0 set-up and the put-back, the material of formats with normals,
// tweening, drawing with the container's own or a borrowed effect and the
// stencil switch of the effect passes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/render/containers/container_draw_fixture.h"

namespace kro {
namespace {

// A null currentContainer has to end the draw before the statistics are counted, so statVertices
// is checked along with the log.
TEST_F(ContainerDrawTest, NoContainerDrawsNothing) {
  r->currentContainer = nullptr;
  r->renderWithMaterial();
  EXPECT_TRUE(device->drawLog.empty());
  EXPECT_EQ(r->statVertices, 0);
}

// Six indices over three vertices run 0, 1, 2, 0, 1, 2, so the same triangle is drawn twice: two
// primitives, but still three vertices in the range and in statVertices.
TEST_F(ContainerDrawTest, PlainDrawOfTheWholeContainer) {
  VertexBufferContainer& c = makeContainer(0x87, 3, 6);
  makeWhiteTexture(1);
  r->setTexture(1);
  draw(c);
  ASSERT_EQ(device->drawLog.size(), 1u);
  const DrawRecord& d = device->drawLog.back();
  EXPECT_EQ(d.kind, DrawRecord::kIndexed);
  EXPECT_EQ(d.minVertexIndex, 0u);
  EXPECT_EQ(d.numVertices, 3u);
  EXPECT_EQ(d.startIndex, 0u);
  EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(d.stride, 24u);
  // 0x142 is XYZ (0x002), DIFFUSE (0x040) and one texture coordinate set (0x100), which gives the
  // stride above: 12 + 4 + 8 = 24 bytes.
  EXPECT_EQ(d.fvf, 0x142u);
  EXPECT_EQ(d.renderStates[D3DRS_VERTEXBLEND], static_cast<DWORD>(D3DVBF_DISABLE));
  EXPECT_EQ(r->statVertices, 3);
  EXPECT_EQ(r->statTriangles, 2);
  // The white texture modulated by the red vertices.
  EXPECT_EQ(pixel(512, 384), 0xFF0000u);
  EXPECT_EQ(pixel(10, 10), 0u);
}

// The states of both stages are set to wrong values before the draw, so each value read afterwards
// must have been written by the draw. The coordinate indices start swapped, 1 on stage 0 and 0 on
// stage 1, and must end as 0 and 1.
TEST_F(ContainerDrawTest, StageZeroFollowsTheChosenOperationAndStageOneIsPutBack) {
  VertexBufferContainer& c = makeContainer(0x87);
  r->stage0ColorOp = D3DTOP_ADD;
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  draw(c);
  EXPECT_EQ(stageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
  EXPECT_EQ(stageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_ADD));
  EXPECT_EQ(stageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(stageState(0, D3DTSS_ALPHAARG2), D3DTA_DIFFUSE);
  EXPECT_EQ(stageState(0, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(stageState(1, D3DTSS_TEXCOORDINDEX), 1u);
  EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(stageState(1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(stageState(1, D3DTSS_COLORARG2), D3DTA_CURRENT);
  EXPECT_EQ(stageState(1, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
}

// With the off-screen targets disabled the container's vertices are still counted and the pending
// 2D batch still goes out, but no indexed draw follows. The vertex blend and the declaration are
// reset, while stage 1 keeps its MODULATE: this way out skips the stage put-back that a normal
// draw ends with.
TEST_F(ContainerDrawTest, NothingIsDrawnIntoADisabledOffscreenTarget) {
  VertexBufferContainer& c = makeContainer(0x87);
  r->offscreenTargetsEnabled = 0;
  r->currentTarget = kFirstOffscreenTarget;
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_TWEENING);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // drawQuad2D collects its vertices in this buffer, so the test supplies one, then deletes it and
  // nulls the pointer itself at the end.
  r->batchVertices = new uint8_t[kBatchBytes];
  r->drawQuad2D(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1);
  ASSERT_EQ(r->batchTriangles, 2);
  draw(c);
  EXPECT_EQ(r->batchTriangles, 0);  // the 2D batch was flushed
  // The one record is the flushed quad, drawn from user memory; an indexed record here would mean
  // that the container was drawn too.
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog.back().kind, DrawRecord::kPrimitiveUP);
  EXPECT_EQ(r->statVertices, 3);
  EXPECT_EQ(device->state.renderStates[D3DRS_VERTEXBLEND], static_cast<DWORD>(D3DVBF_DISABLE));
  EXPECT_EQ(device->state.declaration, nullptr);
  EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  delete[] r->batchVertices;
  r->batchVertices = nullptr;
  r->currentTarget = kBackBufferTarget;
}

// Each stride follows from its vertex format. 0x44 gives 0x242: position 12, colour 4 and two
// coordinate sets 16, together 32 bytes. 0x8087 gives 0x114E: position with five blend values 32,
// colour 4 and one set 8, together 44. A change to a format has to keep both columns in step.
TEST_F(ContainerDrawTest, StreamsByFormatCode) {
  struct Case {
    uint32_t flags;
    UINT stride;
    DWORD fvf;
  };
  const Case kCases[] = {
      {0x3, 16, 0x42},      {0xA1, 24, 0x142},  {0x87, 24, 0x142},  {0x44, 32, 0x242},
      {0x8d, 32, 0x112},    {0x200, 32, 0x242}, {0x687, 40, 0x342}, {0x40408, 60, 0x452},
      {0x8087, 44, 0x114E}, {0x8002, 36, 0x104E}, {0x80c7, 52, 0x124E}, {0x808d, 52, 0x111E},
      {0x8400, 60, 0x134E}, {0x48408, 80, 0x145E},
  };
  for (const Case& k : kCases) {
    // A local container is used instead of makeContainer because only the bound stream matters, so
    // the vertices stay unfilled. It is destroyed after the checks, which still compare against
    // its buffer.
    VertexBufferContainer c;
    c.flags = k.flags;
    c.bindRenderer(r.get());
    c.create(3, 3, 0);
    draw(c);
    EXPECT_EQ(device->state.streams[0].buffer, c.vertexBuffer) << std::hex << k.flags;
    EXPECT_EQ(device->state.streams[0].stride, k.stride) << std::hex << k.flags;
    EXPECT_EQ(device->state.fvf, k.fvf) << std::hex << k.flags;
    c.destroy();
  }
}

TEST_F(ContainerDrawTest, FormatExtras) {
  makeWhiteTexture(1);
  // Colour-only formats take the texture off stage 0.
  r->setTexture(1);
  draw(makeContainer(0x3));
  EXPECT_EQ(device->state.textures[0], nullptr);
  // Formats with lightmap coordinates wrap sampler 1 without mip filtering.
  device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  // Clamping and linear mip filtering are the opposite of what is expected below, so the draw
  // itself has to write the sampler states.
  device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  draw(makeContainer(0x687));
  EXPECT_EQ(device->state.samplerStates[1][D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_WRAP));
  EXPECT_EQ(device->state.samplerStates[1][D3DSAMP_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_WRAP));
  EXPECT_EQ(device->state.samplerStates[1][D3DSAMP_MIPFILTER], static_cast<DWORD>(D3DTEXF_NONE));
}

TEST_F(ContainerDrawTest, UnknownFormatSetsNoStream) {
  VertexBufferContainer& first = makeContainer(0x87);
  draw(first);
  VertexBufferContainer& odd = makeContainer(0x8d);
  // The code is changed after makeContainer has made and filled the buffers. The draw then finds
  // no stream set-up for it and leaves the first container's buffer and format on the device,
  // where 0x8d would have set 0x112.
  odd.formatCode = 8;
  draw(odd);
  EXPECT_EQ(device->state.streams[0].buffer, first.vertexBuffer);
  EXPECT_EQ(device->state.fvf, 0x142u);
}

// The first draw covers the fallback and the second a texture with its own material. The second
// must replace every value it carries, including the power, which goes from 20 to 7, while the
// emissive colour stays zero.
TEST_F(ContainerDrawTest, NormalFormatsGetTheMaterialOfTheStageZeroTexture) {
  VertexBufferContainer& c = makeContainer(0x8d);
  draw(c);  // no texture on stage 0: the default material
  D3DMATERIAL9 m = device->state.material;
  EXPECT_EQ(m.Diffuse.r, 1.0f);
  EXPECT_EQ(m.Ambient.g, 1.0f);
  EXPECT_EQ(m.Specular.b, 1.0f);
  EXPECT_EQ(m.Emissive.a, 0.0f);
  EXPECT_EQ(m.Power, 20.0f);

  makeWhiteTexture(4);
  // The initialiser's order is ambient, diffuse, specular, power, as the checks below show: 0.3 is
  // read as the ambient blue, 0.8 as the diffuse alpha and 0.9 as the specular red.
  r->textures->entry(4)->material =
      new TextureMaterial{{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 1.0f, 0.0f, 0.25f}, 7};
  r->setTexture(4);
  draw(c);
  m = device->state.material;
  EXPECT_EQ(m.Ambient.b, 0.3f);
  EXPECT_EQ(m.Diffuse.a, 0.8f);
  EXPECT_EQ(m.Specular.r, 0.9f);
  EXPECT_EQ(m.Emissive.r, 0.0f);
  EXPECT_EQ(m.Power, 7.0f);
}

// The extra buffer holds the second key. The fixed-function path reads the first key from stream 0
// and the second from stream 1, and mixes them by the tween factor.
TEST_F(ContainerDrawTest, TweenedNormalFormatBlendsTwoStreams) {
  VertexBufferContainer& c = makeContainer(0x8008d, 3, 3, 1);
  ASSERT_EQ(c.extraBufferCount, 1);
  c.tweenFactor = 0.25f;
  draw(c);
  ASSERT_NE(r->tweenDeclaration, nullptr);
  const std::vector<D3DVERTEXELEMENT9>& elements = r->tweenDeclaration->elements;
  // Three elements per stream: position, normal and texture coordinates. Elements 3 to 5 belong to
  // the second key, and its coordinates start at 12 + 12 = 24 bytes.
  ASSERT_EQ(elements.size(), 6u);
  EXPECT_EQ(elements[3].Stream, 1);
  EXPECT_EQ(elements[3].Usage, D3DDECLUSAGE_POSITION);
  EXPECT_EQ(elements[3].UsageIndex, 1);
  EXPECT_EQ(elements[5].Offset, 24);
  EXPECT_EQ(elements[5].Usage, D3DDECLUSAGE_TEXCOORD);
  ASSERT_EQ(device->drawLog.size(), 1u);
  const DrawRecord& d = device->drawLog.back();
  EXPECT_NE(d.declaration, 0u);
  EXPECT_EQ(d.renderStates[D3DRS_VERTEXBLEND], static_cast<DWORD>(D3DVBF_TWEENING));
  // Render states are DWORDs, so the factor travels as the bit pattern of a float and is copied
  // back, not converted.
  float factor = 0.0f;
  std::memcpy(&factor, &d.renderStates[D3DRS_TWEENFACTOR], sizeof(factor));
  EXPECT_EQ(factor, 0.25f);
  EXPECT_EQ(device->state.streams[1].buffer, c.extraBuffers[0]);
  EXPECT_EQ(device->state.streams[1].stride, 32u);
  // The put-back drops the declaration; a second draw reuses it.
  EXPECT_EQ(device->state.declaration, nullptr);
  IDirect3DVertexDeclaration9* const made = r->tweenDeclaration;
  draw(c);
  EXPECT_EQ(r->tweenDeclaration, made);
}

// The log is not cleared between the two draws, so the second draw's passes are records 2 and 3.
// Binding the texture before the draw also shows that the draw releases the container's bound
// textures when it is done.
TEST_F(ContainerDrawTest, OwnEffectRunsEveryPassWithTheStencilSwitch) {
  VertexBufferContainer& c = makeContainer(0x87);
  ASSERT_EQ(c.loadEffect(kTwoPasses), nullptr);
  makeWhiteTexture(2);
  c.bindTexture("Tex", 2);
  ASSERT_EQ(c.boundTextureCount, 1);

  // A missing "Stencil : Replace at End" reads -666: the switch is on.
  draw(c);
  ASSERT_EQ(device->drawLog.size(), 2u);
  EXPECT_EQ(device->drawLog[0].renderStates[D3DRS_STENCILPASS], static_cast<DWORD>(D3DSTENCILOP_KEEP));
  EXPECT_EQ(device->drawLog[1].renderStates[D3DRS_STENCILPASS], static_cast<DWORD>(D3DSTENCILOP_REPLACE));
  EXPECT_FALSE(device->drawLog[0].effectPass.empty());
  EXPECT_NE(device->drawLog[0].effectPass, device->drawLog[1].effectPass);
  EXPECT_EQ(device->drawLog[1].numVertices, 3u);
  EXPECT_EQ(c.boundTextureCount, 0);
  EXPECT_EQ(c.boundTextures[0], nullptr);
  EXPECT_EQ(device->state.declaration, nullptr);

  // Off, the stencil-pass state is left alone.
  r->setState(30, 0);
  ASSERT_EQ(r->getSetting("Stencil : Replace at End"), 0);
  // ZERO is neither the KEEP nor the REPLACE seen above, so finding it in the last pass proves
  // that the draw wrote nothing to this state.
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);
  draw(c);
  ASSERT_EQ(device->drawLog.size(), 4u);
  EXPECT_EQ(device->drawLog[3].renderStates[D3DRS_STENCILPASS], static_cast<DWORD>(D3DSTENCILOP_ZERO));
}

// The screen quads and glow passes drawn after a container's effect run
// without shaders: the effect's shaders do not outlive its draw.
TEST_F(ContainerDrawTest, OwnEffectLeavesTheShadersItFound) {
  VertexBufferContainer& c = makeContainer(0x87);
  ASSERT_EQ(c.loadEffect(kTwoPasses), nullptr);
  draw(c);
  ASSERT_FALSE(device->drawLog.empty());
  // The draw must have run with a vertex shader; otherwise the null shaders found below would
  // prove nothing.
  EXPECT_NE(device->drawLog.back().vertexShader, 0u);
  IDirect3DVertexShader9* shader = nullptr;
  device->GetVertexShader(&shader);
  EXPECT_EQ(shader, nullptr);
  IDirect3DPixelShader9* pixelShader = nullptr;
  device->GetPixelShader(&pixelShader);
  EXPECT_EQ(pixelShader, nullptr);
}

TEST_F(ContainerDrawTest, OwnEffectDrawsWithItsParameters) {
  VertexBufferContainer& c = makeContainer(0x87);
  ASSERT_EQ(c.loadEffect("[VERTEXFORMAT]\nXYZ DIFFUSE TEX0\n[DEFINES]\nMATRIX WVP;\nVECTOR Color;\n[TECHNIQUE]\n[POSITION]\noPos=iPos*4WVP;\n"
                         "[DIFFUSE]\noDiffuse=Color;\n"),
            nullptr);
  Matrix4 scale{};
  scale.setIdentity();
  scale.m[0][0] = 0.5f;  // the triangle narrowed to half its width
  c.setMatrix("WVP", scale);
  c.setVector("Color", 0.0f, 1.0f, 0.0f);
  makeWhiteTexture(1);
  r->setTexture(1);
  draw(c);
  ASSERT_EQ(device->drawLog.size(), 1u);
  // Green from the effect's colour instead of the red vertices.
  EXPECT_EQ(pixel(512, 384), 0x00FF00u);
  // Row 534 lies at about -0.39 in clip space, where the full triangle reaches some 228 pixels
  // from the centre column and the halved one some 114. An offset of 200 falls between the two,
  // and 50 falls inside both.
  EXPECT_EQ(pixel(512 - 200, 384 + 150), 0u);  // inside the full triangle, outside the narrowed one
  EXPECT_EQ(pixel(512 - 50, 384 + 150), 0x00FF00u);
}

// The owner has three vertices and the geometry six, so six in the log shows that the borrowed
// effect draws the current container's buffers. The two records are the effect's two passes, each
// of 6 / 3 = 2 triangles. The texture was bound on the owner, so it is the owner's count that must
// return to zero.
TEST_F(ContainerDrawTest, BorrowedEffectDrawsTheCurrentContainer) {
  VertexBufferContainer& owner = makeContainer(0x87);
  ASSERT_EQ(owner.loadEffect(kTwoPasses), nullptr);
  VertexBufferContainer& geometry = makeContainer(0x87, 6, 6);
  owner.bindTexture("Tex", -1);
  r->effectOverride = &owner;
  draw(geometry);
  r->effectOverride = nullptr;
  ASSERT_EQ(device->drawLog.size(), 2u);
  EXPECT_EQ(device->drawLog[0].numVertices, 6u);
  EXPECT_EQ(device->drawLog[0].primitiveCount, 2u);
  EXPECT_EQ(owner.boundTextureCount, 0);
}

// The flag alone selects the effect path, even with no effect loaded. Nothing is drawn, yet stage
// 1 is still put back, unlike the draw into a disabled target.
TEST_F(ContainerDrawTest, OwnEffectPathWithoutAnEffectDrawsNothing) {
  VertexBufferContainer& c = makeContainer(0x87 | kContainerOwnsEffect);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  draw(c);
  EXPECT_TRUE(device->drawLog.empty());
  EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
}

// The effect path keeps a declaration of its own, apart from the fixed-function one, and leaves
// vertex blending disabled. The second key is still bound on stream 1 for the effect to read.
TEST_F(ContainerDrawTest, TweenedContainerWithItsOwnEffect) {
  VertexBufferContainer& c = makeContainer(0x8008d, 3, 3, 1);
  ASSERT_EQ(c.loadEffect("[TECHNIQUE]\n[POSITION]\noPos=iPos;\n"), nullptr);
  draw(c);
  ASSERT_NE(r->tweenEffectDeclaration, nullptr);
  // The second key's texture coordinates are left to the effect.
  ASSERT_EQ(r->tweenEffectDeclaration->elements.size(), 5u);
  EXPECT_EQ(r->tweenEffectDeclaration->elements[4].Usage, D3DDECLUSAGE_NORMAL);
  EXPECT_EQ(r->tweenEffectDeclaration->elements[4].Stream, 1);
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].renderStates[D3DRS_VERTEXBLEND], static_cast<DWORD>(D3DVBF_DISABLE));
  EXPECT_EQ(device->state.streams[1].buffer, c.extraBuffers[0]);
  EXPECT_EQ(device->state.declaration, nullptr);
}

}  // namespace
}  // namespace kro
