// Pre-transformed screen-space drawing: quads queued in the 2D batch of at most
// 512 triangles or drawn at once while the batch is off, background quads and
// lines drawn at once, and the end of frame that empties the batch, returns to
// the back buffer and hands the frame's texture updates to Direct3D.
#include <cstring>

#include "render/colour_pack.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {
namespace {

struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == kScreenVertexStride, "screen vertices are 28 bytes");

struct LineVertex {
  float x, y, z, rhw;
  uint32_t colour;
};
static_assert(sizeof(LineVertex) == 20, "line vertices are 20 bytes");

constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kLineVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Just below 1.0, so the background lies behind everything else.
constexpr float kBackgroundDepth = 0.99999f;
constexpr float kQuadDepth = 0.01f;
constexpr float kLineDepth = 0.5f;
constexpr uint32_t kOpaque = 255;

// Position and texture corners of one quad.
struct Quad {
  float x, y, w, h, tu0, tv0, tu1, tv1;
};

void drawQuadNow(IDirect3DDevice9* device, const Quad& q, float z, float rhw, uint32_t colour) {
  if (device == nullptr) return;
  const ScreenVertex fan[4] = {
      {q.x, q.y, z, rhw, colour, q.tu0, q.tv0},
      {q.x + q.w, q.y, z, rhw, colour, q.tu1, q.tv0},
      {q.x + q.w, q.y + q.h, z, rhw, colour, q.tu1, q.tv1},
      {q.x, q.y + q.h, z, rhw, colour, q.tu0, q.tv1},
  };
  device->SetFVF(kScreenVertexFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(ScreenVertex));
}

// Two triangles at the batch's end; the caller has made room.
void queueQuad(uint8_t* batch, int32_t triangles, const Quad& q, float z, float rhw, uint32_t colour) {
  const ScreenVertex six[6] = {
      {q.x, q.y, z, rhw, colour, q.tu0, q.tv0},
      {q.x + q.w, q.y, z, rhw, colour, q.tu1, q.tv0},
      {q.x + q.w, q.y + q.h, z, rhw, colour, q.tu1, q.tv1},
      {q.x, q.y, z, rhw, colour, q.tu0, q.tv0},
      {q.x + q.w, q.y + q.h, z, rhw, colour, q.tu1, q.tv1},
      {q.x, q.y + q.h, z, rhw, colour, q.tu0, q.tv1},
  };
  std::memcpy(batch + static_cast<size_t>(triangles) * 3 * sizeof(ScreenVertex), six, sizeof(six));
}

}  // namespace

void Renderer::addQuad(float z, float rhw, float x, float y, float w, float h, float tu0, float tv0, float tu1,
                       float tv1, uint32_t colour) {
  const Quad q{x, y, w, h, tu0, tv0, tu1, tv1};
  if (batchVertices == nullptr) {
    drawQuadNow(device, q, z, rhw, colour);
    return;
  }
  // Quads add two triangles to an even count, so below the limit one always fits.
  if (batchTriangles >= kBatchTriangleLimit) flush2D();
  queueQuad(batchVertices, batchTriangles, q, z, rhw, colour);
  batchTriangles += 2;
}

void Renderer::drawQuad2D(float x, float y, float w, float h, float tu0, float tv0, float tu1, float tv1, float r,
                          float g, float b) {
  drawQuadColor2D(x, y, w, h, tu0, tv0, tu1, tv1, r, g, b, 1.0f);
}

void Renderer::drawQuadColor2D(float x, float y, float w, float h, float tu0, float tv0, float tu1, float tv1,
                               float r, float g, float b, float a) {
  // Queued quads and immediate ones differ in rhw only.
  const float rhw = batchVertices != nullptr ? nearPlane + 0.1f : 2.0f / (farPlane + nearPlane);
  addQuad(kQuadDepth, rhw, x, y, w, h, tu0, tv0, tu1, tv1, packColour(r, g, b, packColourChannel(a)));
}

void Renderer::addDepthQuad(float z, float rhw, float x, float y, float w, float h, float tu0, float tv0, float tu1,
                            float tv1, float r, float g, float b, float a) {
  addQuad(z, rhw, x, y, w, h, tu0, tv0, tu1, tv1, packColour(r, g, b, packColourChannel(a)));
}

void Renderer::addDepthQuadOpaque(float z, float rhw, float x, float y, float w, float h, float tu0, float tv0,
                                  float tu1, float tv1, float r, float g, float b) {
  addDepthQuad(z, rhw, x, y, w, h, tu0, tv0, tu1, tv1, r, g, b, 1.0f);
}

void Renderer::drawBackgroundQuad(int32_t x, int32_t y, float w, float h, float tu0, float tv0, float tu1, float tv1,
                                  float r, float g, float b) {
  const Quad q{static_cast<float>(x), static_cast<float>(y), w, h, tu0, tv0, tu1, tv1};
  drawQuadNow(device, q, kBackgroundDepth, 1.0f / farPlane, packColour(r, g, b, kOpaque));
}

void Renderer::drawLine2D(float x1, float y1, float x2, float y2, float r, float g, float b) {
  if (device == nullptr) return;
  const float rhw = 2.0f / (farPlane + nearPlane);
  const uint32_t colour = packColour(r, g, b, kOpaque);
  const LineVertex line[2] = {{x1, y1, kLineDepth, rhw, colour}, {x2, y2, kLineDepth, rhw, colour}};
  device->SetFVF(kLineVertexFvf);
  device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(LineVertex));
}

void Renderer::flush2D() {
  if (batchTriangles <= 0) return;
  if (device != nullptr && batchVertices != nullptr) {
    device->SetFVF(kScreenVertexFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(batchTriangles), batchVertices,
                            sizeof(ScreenVertex));
  }
  batchTriangles = 0;
}

void Renderer::endFrame() {
  flush2D();
  // Back from an off-screen target without touching "J" or reading the viewport back.
  if (currentTarget != kBackBufferTarget) restoreBackBuffer();
  textures->addDirtyRects();
  lightmapTextures->addDirtyRects();
  if (device != nullptr) device->EndScene();
}

}  // namespace kro
