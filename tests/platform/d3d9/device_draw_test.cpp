/*
 * Drives the Direct3D 9 device through its public calls and checks three things: the result codes,
 * the state read back, and the pixels left in the surfaces. An accepted draw adds a record to the
 * device's drawLog with the arguments and states in force, while a refused one adds none, so the
 * size of the log also proves refusals. Draws are accepted only between BeginScene and EndScene.
 * Tests release what they create, and several check that the final Release returns 0, which shows
 * that the device holds no reference any more.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/pixel_format.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

using DeviceDrawTest = DeviceTest;

// A stride is the sum of the parts a format names. 0x112 is position (12 bytes), normal (12) and
// one texture coordinate pair (8), which gives 32. 0x114E is position with five blend values (32),
// diffuse colour (4) and one pair (8), which gives 44.
TEST_F(DeviceDrawTest, FvfStridesOfTheEngine) {
  const struct {
    DWORD fvf;
    UINT stride;
  } kCases[] = {{0x142, 24}, {0x42, 16},  {0x242, 32},  {0x112, 32},  {0x342, 40},
                {0x452, 60}, {0x114E, 44}, {0x104E, 36}, {0x124E, 52}, {0x111E, 52},
                {0x134E, 60}, {0x145E, 80}, {0x144, 28},  {0x44, 20},   {0x444, 52}};
  for (const auto& c : kCases) {
    EXPECT_EQ(fvfStride(c.fvf), c.stride) << std::hex << c.fvf;
    EXPECT_EQ(device->SetFVF(c.fvf), D3D_OK);
  }
  EXPECT_EQ(device->SetFVF(0x40), D3DERR_INVALIDCALL);  // no position
}

// Binds a buffer of ten 32-byte vertices and one of six 16-bit indices before each test. The
// contents of the vertices are never written, because these tests look at validation and records,
// not at pixels.
class IndexedDrawTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(device->CreateVertexBuffer(10 * 32, D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* data = nullptr;
    ib->Lock(0, 0, &data, 0);
    // The two triangles use vertices 2 to 5 only. The range checks below depend on this lowest and
    // highest index.
    const uint16_t indices[6] = {2, 3, 4, 4, 3, 5};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device->SetFVF(0x112);
    device->SetStreamSource(0, vb, 0, 32);
    device->SetIndices(ib);
  }
  void TearDown() override {
    vb->Release();
    ib->Release();
    DeviceTest::TearDown();
  }
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
};

// The arguments after the type are base vertex, lowest index, number of vertices, first index and
// primitive count. The pair 2, 4 declares the indices 2 to 5, exactly those in the buffer, so each
// refused call inside the scene breaks one rule at a time.
TEST_F(IndexedDrawTest, ValidatesIndicesStridesAndRanges) {
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 0, 2), D3DERR_INVALIDCALL);  // outside a scene
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 0, 2), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 3, 0, 2), D3DERR_INVALIDCALL);  // index 5 outside
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 0, 2), D3DERR_INVALIDCALL);  // index 2 outside
  // Two triangles need six indices, and starting at the fourth leaves only three.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 3, 2), D3DERR_INVALIDCALL);  // past the indices
  // Base 5 plus index 5 is vertex 10, one past the last of the ten.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 5, 2, 4, 0, 2), D3DERR_INVALIDCALL);  // past the vertices
  // Base 4 plus index 5 is vertex 9, the last one, so this is the highest base that fits.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 2, 4, 0, 2), D3D_OK);
  device->SetStreamSource(0, vb, 0, 24);  // narrower than the format
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 0, 2), D3DERR_INVALIDCALL);
  device->SetStreamSource(0, vb, 0, 32);
  device->SetIndices(nullptr);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 0, 2), D3DERR_INVALIDCALL);
  device->SetIndices(ib);
  // A strip of 8 triangles needs 10 vertices, the whole buffer. Starting one vertex later, as the
  // next call does, would need an eleventh.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 8), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 8), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->EndScene(), D3D_OK);

  // Three draws were accepted: the first one, the one with base vertex 4, and the strip.
  ASSERT_EQ(device->drawLog.size(), 3u);
  const DrawRecord& first = device->drawLog[0];
  EXPECT_EQ(first.kind, DrawRecord::kIndexed);
  EXPECT_EQ(first.primitiveType, D3DPT_TRIANGLELIST);
  EXPECT_EQ(first.primitiveCount, 2u);
  EXPECT_EQ(first.minVertexIndex, 2u);
  EXPECT_EQ(first.numVertices, 4u);
  EXPECT_EQ(first.fvf, 0x112u);
  EXPECT_EQ(device->drawLog[1].baseVertexIndex, 4);
  EXPECT_EQ(device->drawLog[2].kind, DrawRecord::kPrimitive);
}

// The layout takes one position and normal from stream 0 and a second pair from stream 1, so a
// draw needs both streams bound.
TEST_F(IndexedDrawTest, TweenDeclarationReadsBothStreams) {
  const D3DVERTEXELEMENT9 tween[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
      {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 1},
      {1, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 1},
      D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(tween, &declaration), D3D_OK);
  UINT count = 0;
  // A null array asks for the element count alone. It is 6 because the end marker counts as an
  // element.
  declaration->GetDeclaration(nullptr, &count);
  EXPECT_EQ(count, 6u);
  ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 0, 2), D3DERR_INVALIDCALL);  // no stream 1
  // The same buffer can feed both streams. Stream 1 reads 24 bytes of each vertex, which fits the
  // stride of 32.
  device->SetStreamSource(1, vb, 0, 32);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 0, 2), D3D_OK);
  // The record names the declaration by its serial number rather than by a pointer.
  EXPECT_EQ(device->drawLog.back().declaration, declaration->link.serial);
  // A null declaration falls back to no layout at all until a format is set.
  device->SetVertexDeclaration(nullptr);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 4, 0, 2), D3DERR_INVALIDCALL);
  device->EndScene();
  device->SetStreamSource(1, nullptr, 0, 0);
  EXPECT_EQ(declaration->Release(), 0u);
}

// Format 0x444 is a transformed position (16 bytes), diffuse colour (4) and four texture
// coordinate pairs (32), so 52 bytes or 13 floats a vertex. A stride of 48 is too narrow.
TEST_F(DeviceDrawTest, UserPointerDrawsCheckStrideAndUnbindStreamZero) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  device->SetStreamSource(0, vb, 0, 24);
  device->SetFVF(0x444);
  const float quad[4][13] = {};
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 48), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 52), D3D_OK);
  // Starts as the buffer, so the null seen below must have been written by the call. A draw from
  // user memory leaves stream 0 unbound, and code that draws from a buffer afterwards has to bind
  // it again.
  IDirect3DVertexBuffer9* bound = vb;
  UINT offset = 0;
  UINT stride = 0;
  device->GetStreamSource(0, &bound, &offset, &stride);
  EXPECT_EQ(bound, nullptr);
  const uint16_t fan[6] = {0, 1, 2, 0, 2, 3};
  // Three vertices allow the indices 0 to 2, but the list holds a 3. The next call declares four
  // and passes.
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 2, fan, D3DFMT_INDEX16, quad, 52),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, fan, D3DFMT_INDEX16, quad, 52), D3D_OK);
  device->EndScene();
  ASSERT_EQ(device->drawLog.size(), 2u);
  EXPECT_EQ(device->drawLog[0].kind, DrawRecord::kPrimitiveUP);
  EXPECT_EQ(device->drawLog[0].stride, 52u);
  EXPECT_EQ(device->drawLog[0].primitiveType, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(vb->Release(), 0u);
}

// The draw record copies the states, shader constants and pass name at the time of the draw, so a
// test can inspect them after the scene has ended.
TEST_F(DeviceDrawTest, RecordsStatesAndConstantsInForce) {
  // A transformed position (16 bytes) and a diffuse colour (4) make the 20-byte stride, the five
  // floats of each vertex below.
  device->SetFVF(0x44);
  device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
  const float c4[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  device->SetVertexShaderConstantF(4, c4, 1);
  device->effectPass = "T0/P1";
  const float tri[3][5] = {};
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 20), D3D_OK);
  device->EndScene();
  const DrawRecord& r = device->drawLog.back();
  EXPECT_EQ(r.renderStates[D3DRS_DITHERENABLE], static_cast<DWORD>(TRUE));
  EXPECT_EQ(r.renderStates[D3DRS_ANTIALIASEDLINEENABLE], static_cast<DWORD>(TRUE));
  // The first index is the constant register and the second its component, so this is the w of c4.
  EXPECT_EQ(r.vertexConstants[4][3], 4.0f);
  EXPECT_EQ(r.effectPass, "T0/P1");
  DWORD value = 0;
  device->GetRenderState(D3DRS_DITHERENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
}

TEST_F(DeviceDrawTest, StatesLightsAndTransformsAreKept) {
  // Texture stage states are passed as DWORDs, so a float value travels as its bit pattern and
  // must come back unchanged.
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, 0x3E4CCCCD);
  DWORD value = 0;
  device->GetTextureStageState(1, D3DTSS_BUMPENVMAT00, &value);
  EXPECT_EQ(value, 0x3E4CCCCDu);
  device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
  // Stages run from 0 to 7, so 8 is the first one refused.
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);

  D3DMATRIX m{};
  m._11 = 2.0f;
  m._43 = 5.0f;
  ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &m), D3D_OK);
  D3DMATRIX got{};
  device->GetTransform(D3DTS_VIEW, &got);
  EXPECT_EQ(got._43, 5.0f);
  // The world matrix was never set, so it still has the 1 of the identity on its diagonal. Setting
  // the view must not touch it.
  device->GetTransform(D3DTS_WORLD, &got);
  EXPECT_EQ(got._11, 1.0f);

  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  light.Range = 10.0f;
  // Light indices may be sparse: 1000 is accepted although no lower light exists.
  ASSERT_EQ(device->SetLight(1000, &light), D3D_OK);
  ASSERT_EQ(device->LightEnable(1000, TRUE), D3D_OK);
  BOOL enabled = FALSE;
  device->GetLightEnable(1000, &enabled);
  EXPECT_EQ(enabled, TRUE);
  D3DLIGHT9 back{};
  // Reading a light that was neither set nor enabled fails. The enabling call that follows is what
  // creates it.
  EXPECT_EQ(device->GetLight(3, &back), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->LightEnable(3, TRUE), D3D_OK);  // enabling an unset light gives the default light
  ASSERT_EQ(device->GetLight(3, &back), D3D_OK);
  EXPECT_EQ(back.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(back.Direction.z, 1.0f);

  D3DVIEWPORT9 viewport{10, 20, 100, 50, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  // Only the width changes: 10 + 2000 reaches past the 1024 columns of the target.
  viewport.Width = 2000;
  EXPECT_EQ(device->SetViewport(&viewport), D3DERR_INVALIDCALL);
}

// A viewport must lie inside the 1024 x 768 target, however near 2^32 its
// position lies; a refused one leaves the one in force.
TEST_F(DeviceDrawTest, ViewportsReachingPastTheTargetAreRefused) {
  const D3DVIEWPORT9 kept{10, 20, 100, 50, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&kept), D3D_OK);
  const struct Case {
    const char* name;
    D3DVIEWPORT9 viewport;
  } kCases[] = {
      {"too wide", {0, 0, 2000, 50, 0.0f, 1.0f}},
      {"x wrapping past 2^32", {0xFFFFFFFFu, 0, 2, 50, 0.0f, 1.0f}},
      {"y wrapping past 2^32", {0, 0xFFFFFFF0u, 100, 0x20, 0.0f, 1.0f}},
      {"width wrapping past 2^32", {1, 0, 0xFFFFFFFFu, 50, 0.0f, 1.0f}},
  };
  // Adding position and size in 32 bits would hide the overflow: 0xFFFFFFFF + 2 becomes 1,
  // 0xFFFFFFF0 + 0x20 becomes 0x10, and 1 + 0xFFFFFFFF becomes 0. Such sums look as if they lay
  // inside the target, so the check must not rely on them.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device->SetViewport(&c.viewport), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 now{};
    device->GetViewport(&now);
    EXPECT_EQ(now.X, kept.X);
    EXPECT_EQ(now.Width, kept.Width);
  }
}

TEST_F(DeviceDrawTest, ClearWritesTargetDepthAndStencilInsideTheViewport) {
  // Covers columns 10 to 109 and rows 20 to 69. The pixel checks below sit on the corners of this
  // area and just outside it.
  D3DVIEWPORT9 viewport{10, 20, 100, 50, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF336699, 0.5f, 7),
            D3D_OK);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  IDirect3DSurface9* depth = nullptr;
  device->GetDepthStencilSurface(&depth);
  EXPECT_EQ(d3d9SurfacePixel(back, 10, 20), 0xFF336699u);
  EXPECT_EQ(d3d9SurfacePixel(back, 109, 69), 0xFF336699u);
  EXPECT_EQ(d3d9SurfacePixel(back, 110, 69), 0xFF000000u);
  EXPECT_EQ(d3d9SurfacePixel(back, 9, 20), 0xFF000000u);
  EXPECT_NEAR(d3d9SurfaceDepth(depth, 50, 50), 0.5f, 1e-6f);
  EXPECT_EQ(d3d9SurfaceStencil(depth, 50, 50), 7u);
  EXPECT_EQ(d3d9SurfaceStencil(depth, 5, 5), 0u);
  // Rectangles are clipped to the viewport; stencil alone leaves the depth.
  const D3DRECT rect{0, 0, 15, 25};
  // The right and bottom edges of a rectangle are exclusive, so after clipping it covers columns
  // 10 to 14 and rows 20 to 24. Pixel (12, 22) lies inside and (16, 22) keeps its earlier 7. The
  // depth argument 0 has no effect without the depth flag.
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_STENCIL, 0, 0.0f, 3), D3D_OK);
  EXPECT_EQ(d3d9SurfaceStencil(depth, 12, 22), 3u);
  EXPECT_NEAR(d3d9SurfaceDepth(depth, 12, 22), 0.5f, 1e-6f);
  EXPECT_EQ(d3d9SurfaceStencil(depth, 16, 22), 7u);
  back->Release();
  depth->Release();
  device->SetDepthStencilSurface(nullptr);
  // Clearing depth with no depth surface bound is an error, not a call without effect.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(DeviceDrawTest, ClearConvertsToTheTargetFormat) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  target->GetSurfaceLevel(0, &surface);
  ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
  D3DVIEWPORT9 viewport{};
  // Setting a render target resets the viewport to the whole of it, hence a width of 8 without any
  // SetViewport call.
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 8u);
  device->SetDepthStencilSurface(nullptr);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010, 1.0f, 0), D3D_OK);
  EXPECT_EQ(d3d9SurfacePixel(surface, 7, 7), 0x80402010u);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // The back buffer becomes the target again before the texture and its surface are released, so
  // the device does not go on drawing to them.
  device->SetRenderTarget(0, back);
  back->Release();
  surface->Release();
  target->Release();
}

}  // namespace
}  // namespace kro

namespace kro {
namespace {

// Positions with rhw are already in screen coordinates, so the quad covers columns 0 to 63 and
// rows 0 to 31 without any transform.
TEST_F(DeviceDrawTest, DrawsReachTheBackBufferAndPresentShowsIt) {
  struct Vertex {
    float x, y, z, rhw;
    DWORD color;
  };
  const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFF00FF00},
                          {64, 32, 0.5f, 1, 0xFF00FF00}, {0, 32, 0.5f, 1, 0xFF00FF00}};
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Stage 0 passes on its second argument, the diffuse colour, so the result does not depend on a
  // texture.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // The mask drops alpha, leaving the colour alone to compare. Column 10 is inside the quad, while
  // column 70 is outside and still shows the clear colour.
  EXPECT_EQ(d3d9SurfacePixel(back, 10, 10) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(d3d9SurfacePixel(back, 70, 10) & 0xFFFFFF, 0x000080u);
  back->Release();
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(device->presentCount, 1);
}

TEST_F(DeviceDrawTest, ShadersAreDecodedWhenCreated) {
  // A version token, one instruction with two parameter tokens (its length, 2, sits at bit 24) and
  // an end token. That is why one decoded instruction is expected.
  const DWORD pixel[] = {0xFFFF0104, 0x00000001 | (2u << 24), 0x800F0000, 0x90E40000, 0x0000FFFF};
  IDirect3DPixelShader9* shader = nullptr;
  ASSERT_EQ(device->CreatePixelShader(pixel, &shader), D3D_OK);
  ASSERT_NE(shader->code.program, nullptr);
  EXPECT_EQ(shader->code.program->instructions.size(), 1u);
  UINT size = 0;
  // A null destination asks for the size in bytes: five tokens of 4 bytes, 20 in all.
  shader->GetFunction(nullptr, &size);
  EXPECT_EQ(size, sizeof pixel);
  EXPECT_EQ(shader->Release(), 0u);
  const DWORD unknown[] = {0xFFFF0104, 0x00000077, 0x0000FFFF};
  EXPECT_EQ(device->CreatePixelShader(unknown, &shader), D3DERR_INVALIDCALL);
  // 0xFFFE0101 is the version token of a vertex shader, so creating a pixel shader from it must
  // fail even though the code is otherwise empty.
  const DWORD wrongKind[] = {0xFFFE0101, 0x0000FFFF};
  EXPECT_EQ(device->CreatePixelShader(wrongKind, &shader), D3DERR_INVALIDCALL);
}

TEST_F(DeviceDrawTest, UntexturedQuadUnderDefaultStagesDrawsItsDiffuseColour) {
  // Stage 0 keeps its defaults, MODULATE of TEXTURE and CURRENT, with no texture bound.
  struct Vertex {
    float x, y, z, rhw;
    DWORD color;
  };
  const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {16, 0, 0.5f, 1, 0xFF00FF00},
                          {16, 16, 0.5f, 1, 0xFF00FF00}, {0, 16, 0.5f, 1, 0xFF00FF00}};
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // The stage multiplies texture and diffuse, so green survives only if a missing texture counts
  // as white. Taking it as black would blacken the quad.
  EXPECT_EQ(d3d9SurfacePixel(back, 8, 8) & 0xFFFFFF, 0x00FF00u);
  back->Release();
}

TEST_F(DeviceDrawTest, PrimitiveCountsAboveTheDeviceLimitAreRefused) {
  D3DCAPS9 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  struct Vertex {
    float x, y, z, rhw;
    DWORD color;
  };
  const Vertex vertices[4] = {};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Counts whose vertex count wraps in 32 bits to a few vertices, and the first count past the limit.
  const struct {
    D3DPRIMITIVETYPE type;
    UINT count;
  } kCases[] = {{D3DPT_TRIANGLELIST, 0x55555556u}, {D3DPT_LINELIST, 0x80000001u},
                {D3DPT_TRIANGLESTRIP, 0xFFFFFFFFu}, {D3DPT_LINESTRIP, 0xFFFFFFFFu},
                {D3DPT_TRIANGLEFAN, caps.MaxPrimitiveCount + 1}, {D3DPT_POINTLIST, caps.MaxPrimitiveCount + 1}};
  // In 32 bits, 0x55555556 triangles of three vertices wrap to 2, 0x80000001 lines of two also
  // wrap to 2, and a strip of 0xFFFFFFFF wraps to 1 for triangles and 0 for lines. Each would seem
  // to fit in four vertices, so the count has to be checked before it is multiplied.
  for (const auto& c : kCases) {
    // Binds both buffers again in each round, since draws from user memory can unbind them. A
    // refusal then cannot come from a missing buffer.
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    EXPECT_EQ(device->DrawPrimitive(c.type, 0, c.count), D3DERR_INVALIDCALL) << c.type << " " << c.count;
    EXPECT_EQ(device->DrawIndexedPrimitive(c.type, 0, 0, 4, 0, c.count), D3DERR_INVALIDCALL) << c.type;
    EXPECT_EQ(device->DrawPrimitiveUP(c.type, c.count, vertices, sizeof(Vertex)), D3DERR_INVALIDCALL) << c.type;
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(c.type, 0, 4, c.count, indices, D3DFMT_INDEX16, vertices, sizeof(Vertex)),
              D3DERR_INVALIDCALL)
        << c.type;
  }
  EXPECT_TRUE(device->drawLog.empty());
  // The limit itself is drawn.
  const std::vector<Vertex> points(caps.MaxPrimitiveCount);
  // A point list uses one vertex a primitive, so the array holds exactly as many vertices as the
  // limit allows primitives.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, caps.MaxPrimitiveCount, points.data(), sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(device->drawLog.size(), 1u);
  device->EndScene();
  // Unbinding makes the device drop its references, so the Release calls below give up the last
  // ones and return 0.
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
}

}  // namespace
}  // namespace kro
