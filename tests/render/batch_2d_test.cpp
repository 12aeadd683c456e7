// The 2D batch and screen quads, checked through the device's draw log and
// the pixels they leave: immediate quads, the batch flushing at 512 triangles
// and at the end of frame, background quads and lines, and the end of frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/colour_pack.h"
#include "tests/render/textures/texture_fixture.h"

namespace kro {
namespace {

// Drives the renderer `r` against a test device and compares what it queues with what it draws.
// Each Batch2dTest case starts inside an open scene on a cleared target. Without a batch buffer,
// quads draw at once; after batchOn they collect in r->batchVertices until a quad finds the batch
// full, stage 0 gets another texture, or flush2D or endFrame runs. The tests read queued bytes
// back through this struct, so its field order and its 28 bytes must match the layout the renderer
// writes.
struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

class Batch2dTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    // Stage 0 shows the vertex colour alone, so pixels tell what was drawn.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Colour 0 and depth 1 give a known start: a pixel that still reads 0 was not drawn to.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  }
  // The batch buffer is released while `r` still exists, before the base class tears down. Tests
  // that call endFrame have already closed the scene, so EndScene runs only if one is still open.
  void TearDown() override {
    delete[] r->batchVertices;
    r->batchVertices = nullptr;
    if (device->inScene) device->EndScene();
    RendererTest::TearDown();
  }
  // The batch as state category 27 switches it on.
  void batchOn() {
    // A buffer already in place would leak here, so a test calls this at most once; TearDown frees
    // it.
    r->batchVertices = new uint8_t[kBatchBytes];
    r->batchTriangles = 0;
  }
  // The index counts vertices, not triangles or quads: triangle t starts at vertex 3 * t. The
  // bytes are copied out because the buffer is a plain uint8_t array.
  Vertex queued(int32_t index) const {
    Vertex v{};
    std::memcpy(&v, r->batchVertices + index * sizeof(Vertex), sizeof(Vertex));
    return v;
  }
  // Masks off the top byte, so comparisons see red, green and blue only.
  uint32_t pixel(UINT x, UINT y) const { return d3d9SurfacePixel(device->backBuffer, x, y) & 0xFFFFFF; }
};

TEST(ColourPack, ChannelsTruncateAndWrap) {
  // The channel is scaled by 255, truncated toward zero and cut to its low byte, not clamped.
  // 0.999 gives 254.7 and so 254; 1.5 gives 382, which wraps to 126; -0.5 gives -127, which wraps
  // to 129.
  const struct {
    float channel;
    uint32_t byte;
  } kCases[] = {{1.0f, 255}, {0.999f, 254}, {0.5f, 127}, {0.25f, 63}, {0.0f, 0}, {1.5f, 126}, {-0.5f, 129}};
  for (const auto& c : kCases) EXPECT_EQ(packColourChannel(c.channel), c.byte) << c.channel;
  // Alpha is passed as a byte already packed, unlike the three float channels: 0.25 becomes 63,
  // the 0x3F in the top byte.
  EXPECT_EQ(packColour(1.0f, 0.5f, 0.0f, packColourChannel(0.25f)), 0x3FFF7F00u);
}

TEST_F(Batch2dTest, QuadsDrawAtOnceWhileTheBatchIsOff) {
  r->drawQuadColor2D(10, 20, 100, 50, 0, 0, 1, 1, 1.0f, 0.5f, 0.0f, 0.25f);
  ASSERT_EQ(device->drawLog.size(), 1u);
  const DrawRecord& fan = device->drawLog.back();
  EXPECT_EQ(fan.kind, DrawRecord::kPrimitiveUP);
  EXPECT_EQ(fan.primitiveType, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(fan.primitiveCount, 2u);
  EXPECT_EQ(fan.stride, 28u);
  // 0x144 is XYZRHW, DIFFUSE and TEX1: four position floats, a colour and one pair of texture
  // coordinates, 16 + 4 + 8 = 28 bytes.
  EXPECT_EQ(fan.fvf, 0x144u);
  EXPECT_EQ(pixel(10, 20), 0xFF7F00u);
  // The right and bottom edges are exclusive: x = 10 with width 100 covers 10 to 109, and y = 20
  // with height 50 covers 20 to 69.
  EXPECT_EQ(pixel(109, 69), 0xFF7F00u);
  EXPECT_EQ(pixel(9, 40), 0u);
  EXPECT_EQ(pixel(110, 40), 0u);
  EXPECT_EQ(pixel(50, 70), 0u);
  EXPECT_NEAR(d3d9SurfaceDepth(device->autoDepthStencil, 50, 40), 0.01f, 1e-6f);

  // The opaque forms: alpha 255.
  r->drawQuad2D(200, 0, 4, 4, 0, 0, 1, 1, 0.0f, 1.0f, 0.0f);
  r->addDepthQuadOpaque(0.3f, 1.0f, 300, 0, 4, 4, 0, 0, 1, 1, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(device->drawLog.size(), 3u);
  EXPECT_EQ(pixel(201, 1), 0x00FF00u);
  EXPECT_EQ(pixel(301, 1), 0x0000FFu);
  EXPECT_NEAR(d3d9SurfaceDepth(device->autoDepthStencil, 301, 1), 0.3f, 1e-6f);
}

TEST_F(Batch2dTest, BatchFlushesAt512TrianglesAndAtEndFrame) {
  batchOn();
  // 255 quads fill 510 triangles without a draw.
  for (int i = 0; i < 255; ++i) r->drawQuad2D(float(i % 32) * 8, float(i / 32) * 8, 8, 8, 0, 0, 1, 1, 1, 0, 0);
  EXPECT_EQ(r->batchTriangles, 510);
  EXPECT_TRUE(device->drawLog.empty());
  // One more reaches 512, still without a draw.
  r->drawQuadColor2D(500, 500, 10, 10, 0.25f, 0.5f, 0.75f, 1.0f, 0, 1, 0, 1);
  EXPECT_EQ(r->batchTriangles, 512);
  EXPECT_TRUE(device->drawLog.empty());
  // Triangle 510 is the first of the 256th quad, so its vertices are 1530 to 1535.
  const Vertex first = queued(510 * 3);
  EXPECT_EQ(first.x, 500.0f);
  EXPECT_EQ(first.y, 500.0f);
  EXPECT_EQ(first.z, 0.01f);
  EXPECT_EQ(first.rhw, 0.1f + 0.1f);
  EXPECT_EQ(first.colour, 0xFF00FF00u);
  const Vertex corners[6] = {queued(1530), queued(1531), queued(1532), queued(1533), queued(1534), queued(1535)};
  // Each row is x, y, u, v. The two triangles share the diagonal from top left to bottom right, so
  // those two corners appear twice.
  const float expected[6][4] = {{500, 500, 0.25f, 0.5f}, {510, 500, 0.75f, 0.5f}, {510, 510, 0.75f, 1.0f},
                                {500, 500, 0.25f, 0.5f}, {510, 510, 0.75f, 1.0f}, {500, 510, 0.25f, 1.0f}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(corners[i].x, expected[i][0]) << i;
    EXPECT_EQ(corners[i].y, expected[i][1]) << i;
    EXPECT_EQ(corners[i].u, expected[i][2]) << i;
    EXPECT_EQ(corners[i].v, expected[i][3]) << i;
  }
  // The next quad flushes the full batch first and becomes triangles 0 and 1.
  r->addDepthQuad(0.5f, 2.0f, 600, 600, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1);
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].primitiveType, D3DPT_TRIANGLELIST);
  EXPECT_EQ(device->drawLog[0].primitiveCount, 512u);
  EXPECT_EQ(device->drawLog[0].stride, 28u);
  EXPECT_EQ(device->drawLog[0].fvf, 0x144u);
  EXPECT_EQ(r->batchTriangles, 2);
  EXPECT_EQ(queued(0).x, 600.0f);
  EXPECT_EQ(queued(0).z, 0.5f);
  EXPECT_EQ(queued(0).rhw, 2.0f);
  EXPECT_EQ(pixel(4, 4), 0xFF0000u);      // a quad of the full batch
  EXPECT_EQ(pixel(505, 505), 0x00FF00u);  // the 256th quad
  EXPECT_EQ(pixel(601, 601), 0u);         // still queued

  r->endFrame();
  ASSERT_EQ(device->drawLog.size(), 2u);
  EXPECT_EQ(device->drawLog[1].primitiveCount, 2u);
  EXPECT_EQ(r->batchTriangles, 0);
  EXPECT_FALSE(device->inScene);
  EXPECT_EQ(pixel(601, 601), 0x0000FFu);
}

TEST_F(Batch2dTest, StageZeroTextureChangesFlushTheBatch) {
  batchOn();
  r->drawQuad2D(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1);
  // The waiting quad has to be drawn under the texture it was queued with, so the flush comes
  // before the change.
  r->setTexture(7);
  EXPECT_EQ(device->drawLog.size(), 1u);
  r->drawQuad2D(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1);
  r->setTexture(7);   // same id: no flush
  r->setTexture2(9);  // stage 1 never flushes
  EXPECT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(r->batchTriangles, 2);
  r->flush2D();
  r->flush2D();  // empty: nothing
  EXPECT_EQ(device->drawLog.size(), 2u);
}

TEST_F(Batch2dTest, BackgroundQuadsAndLinesDrawAtOnce) {
  batchOn();
  r->nearPlane = 0.1f;
  r->farPlane = 5000.0f;
  r->drawQuad2D(0, 0, 40, 40, 0, 0, 1, 1, 1, 0, 0);
  r->drawBackgroundQuad(0, 0, 40, 40, 0, 0, 1, 1, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].primitiveType, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(r->batchTriangles, 2);  // the queued quad waits
  EXPECT_EQ(pixel(20, 20), 0x0000FFu);
  EXPECT_NEAR(d3d9SurfaceDepth(device->autoDepthStencil, 20, 20), 0.99999f, 1e-6f);
  // The queued quad lands on top of the background at its flush.
  r->flush2D();
  EXPECT_EQ(pixel(20, 20), 0xFF0000u);

  r->drawLine2D(100, 300, 200, 300, 0.0f, 1.0f, 0.0f);
  // The three draws are the background, the flushed quad and the line.
  ASSERT_EQ(device->drawLog.size(), 3u);
  const DrawRecord& line = device->drawLog.back();
  EXPECT_EQ(line.primitiveType, D3DPT_LINELIST);
  EXPECT_EQ(line.primitiveCount, 1u);
  EXPECT_EQ(line.stride, 20u);
  // 0x44 is XYZRHW and DIFFUSE without texture coordinates, hence 20 bytes a vertex instead of 28.
  EXPECT_EQ(line.fvf, 0x44u);
  EXPECT_EQ(pixel(150, 300), 0x00FF00u);
  EXPECT_EQ(r->batchTriangles, 0);
}

TEST_F(Batch2dTest, EndFrameReturnsFromAnOffscreenTarget) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                  nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  // Counted before the Get calls below, which each add a reference to the surface they return. The
  // count matches again afterwards only if endFrame releases the saved render target.
  const ULONG backRefs = d3d9RefCount(device->backBuffer);
  // What state category 9 does on leaving the back buffer.
  device->GetRenderTarget(0, &r->savedRenderTarget);
  device->GetDepthStencilSurface(&r->savedDepthSurface);
  device->GetViewport(&r->backBufferViewport);
  device->SetRenderTarget(0, level);
  const D3DVIEWPORT9 small{0, 0, 256, 256, 0.0f, 1.0f};
  device->SetViewport(&small);
  r->currentTarget = 38;

  r->endFrame();
  EXPECT_EQ(r->currentTarget, 13);
  EXPECT_EQ(device->state.renderTarget, device->backBuffer);
  EXPECT_EQ(device->state.depthStencil, device->autoDepthStencil);
  D3DVIEWPORT9 now{};
  device->GetViewport(&now);
  EXPECT_EQ(now.Width, 1024u);
  EXPECT_EQ(now.Height, 768u);
  EXPECT_EQ(d3d9RefCount(device->backBuffer), backRefs);
  // The screen matrix is back to half the back buffer's size: 1024 / 2 = 512 and 768 / 2 = 384.
  EXPECT_EQ(r->screenMatrix.m[0][0], 512.0f);
  EXPECT_EQ(r->screenMatrix.m[3][1], 384.0f);
  EXPECT_EQ(device->drawLog.size(), 0u);

  // With the back buffer current the saved surfaces are not touched.
  device->BeginScene();
  // Borrowed without a reference of its own, so the field is set back to null before `level` is
  // released.
  IDirect3DSurface9* marker = level;
  r->savedRenderTarget = marker;
  r->endFrame();
  EXPECT_EQ(r->savedRenderTarget, marker);
  r->savedRenderTarget = nullptr;
  level->Release();
  target->Release();
}

TEST_F(Batch2dTest, EndFrameUploadsDirtyRectanglesOfBothManagers) {
  const std::vector<uint8_t> picture = rgbaPicture(32, 32, [](int32_t, int32_t) { return 0xFFu; });
  r->textures->createTexture(3, 32, 32, picture.data(), 32, 32, 0);
  r->lightmapTextures->createTexture(4, 32, 32, picture.data(), 32, 32, 0);
  TextureEntry* a = r->textures->entry(3);
  TextureEntry* b = r->lightmapTextures->entry(4);
  a->texture->dirtyRectCount = 0;  // forget what creation uploaded
  b->texture->dirtyRectCount = 0;
  const std::vector<uint8_t> rgb(16 * 16 * 3, 9);
  a->updateRect(0, 0, 16, 16, rgb.data());
  // The two updates merge into one upload of their bounding box: rows 0 to 16 and 4 to 24 give
  // bottom 24, and both end at column 16. Texel (15, 23), checked below, lies only in this second
  // rectangle.
  a->updateRect(8, 4, 8, 20, rgb.data());
  b->updateRect(2, 3, 1, 1, rgb.data());
  r->endFrame();
  EXPECT_EQ(a->texture->dirtyRectCount, 1u);
  EXPECT_EQ(a->texture->dirty.right, 16);
  EXPECT_EQ(a->texture->dirty.bottom, 24);
  EXPECT_EQ(b->texture->dirtyRectCount, 1u);
  EXPECT_EQ(b->texture->dirty.left, 2);
  EXPECT_EQ(b->texture->dirty.bottom, 4);
  EXPECT_EQ(texel(a->texture, 0, 15, 23), 0x00090909u);
}

TEST_F(Batch2dTest, WithoutADeviceEveryCallIsHarmless) {
  // The scene is closed through the fixture's own pointer, because endFrame cannot reach the
  // device once r->device is null.
  device->EndScene();
  r->device = nullptr;
  for (bool batch : {false, true}) {
    if (batch) batchOn();
    r->drawQuad2D(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1);
    r->drawQuadColor2D(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1, 1);
    r->addDepthQuad(0.5f, 1.0f, 0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1, 1);
    r->drawBackgroundQuad(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1);
    r->drawLine2D(0, 0, 4, 4, 1, 1, 1);
    r->currentTarget = 40;
    r->endFrame();
    EXPECT_EQ(r->batchTriangles, 0);
    // The current target is reset to 13 even when there is no device to switch.
    EXPECT_EQ(r->currentTarget, 13);
  }
  EXPECT_TRUE(device->drawLog.empty());
  // Put back so that the fixture's teardown finds the renderer with its device again.
  r->device = device;
}

}  // namespace
}  // namespace kro
