// Draws collected into batches give the pictures of draws made one at a time
// on one thread, and every call that reads or changes what a batched draw uses
// draws the batch first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

struct QuadVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kArea = 96;  // the part of the back buffer the scenes draw in

void quadVertices(float x, float y, float size, D3DCOLOR color, QuadVertex out[4]) {
  out[0] = {x, y, 0.5f, 1.0f, color, 0.0f, 0.0f};
  out[1] = {x + size, y, 0.5f, 1.0f, color, 1.0f, 0.0f};
  out[2] = {x, y + size, 0.5f, 1.0f, color, 0.0f, 1.0f};
  out[3] = {x + size, y + size, 0.5f, 1.0f, color, 1.0f, 1.0f};
}

// A small linear congruential sequence, the same every run.
struct BatchSequence {
  uint32_t state = 777;
  uint32_t next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
};

class RasterThreadsBatch : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    device->SetFVF(kQuadFvf);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    useTexture(false);
  }
  void TearDown() override {
    rasterSetThreadCount(0);
    if (back != nullptr) back->Release();
    DeviceTest::TearDown();
  }

  // Quads take the texture's colour and alpha, or the vertices'.
  void useTexture(bool on) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, on ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, on ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
  }
  IDirect3DTexture9* makeTexture(UINT side, D3DCOLOR a, D3DCOLOR b) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    fillTexture(texture, side, a, b);
    return texture;
  }
  static void fillTexture(IDirect3DTexture9* texture, UINT side, D3DCOLOR a, D3DCOLOR b) {
    D3DLOCKED_RECT rect;
    ASSERT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < side; ++y) {
      D3DCOLOR* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch);
      for (UINT x = 0; x < side; ++x) row[x] = (x + y) % 2 ? a : b;
    }
    texture->UnlockRect(0);
  }
  void drawQuad(float x, float y, float size, D3DCOLOR color) {
    QuadVertex v[4];
    quadVertices(x, y, size, color, v);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex)), D3D_OK);
    if (oneAtATime_) d3d9SurfacePixel(back, 0, 0);
  }
  // Many full-area quads, all waiting in one batch.
  void drawBacklog(D3DCOLOR color) {
    for (int i = 0; i < 40; ++i) drawQuad(0.0f, 0.0f, static_cast<float>(kArea), color);
  }
  // The area's pixels read through a lock of the back buffer.
  std::vector<D3DCOLOR> lockedArea() {
    std::vector<D3DCOLOR> pixels;
    D3DLOCKED_RECT rect;
    EXPECT_EQ(back->LockRect(&rect, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < kArea; ++y) {
      const D3DCOLOR* row = reinterpret_cast<const D3DCOLOR*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch);
      pixels.insert(pixels.end(), row, row + kArea);
    }
    back->UnlockRect();
    return pixels;
  }

  // A quad over (0, 0)-(20, 20) taking the texture's colour; the texture stays set.
  void drawTexturedQuad(IDirect3DTexture9* texture) {
    device->SetTexture(0, texture);
    useTexture(true);
    drawQuad(0.0f, 0.0f, 20.0f, 0xFFFFFFFFu);
    useTexture(false);
  }
  // One draw of many small triangles across the area, transformed by the
  // device from clip space: more vertices than one vertex job takes.
  void drawTriangleRun(BatchSequence& r) {
    struct ClipVertex {
      float x, y, z;
      D3DCOLOR color;
    };
    std::vector<ClipVertex> v;
    const auto clip = [](uint32_t n) { return static_cast<float>(n % 2000) / 1000.0f - 1.0f; };
    for (int t = 0; t < 150; ++t) {
      const float x = clip(r.next()), y = clip(r.next());
      const D3DCOLOR color = (r.next() & 0xFFFFFFu) | 0x80000000u;
      v.push_back({x, y, 0.5f, color});
      v.push_back({x + 0.12f, y + 0.02f, 0.5f, color});
      v.push_back({x + 0.04f, y - 0.14f, 0.5f, color});
    }
    D3DVIEWPORT9 full{};
    device->GetViewport(&full);
    const D3DVIEWPORT9 area{0, 0, kArea, kArea, 0.0f, 1.0f};
    device->SetViewport(&area);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 150, v.data(), sizeof(ClipVertex)), D3D_OK);
    if (oneAtATime_) d3d9SurfacePixel(back, 0, 0);
    device->SetViewport(&full);
    device->SetFVF(kQuadFvf);
  }
  // A 32 x 32 colour target texture; answers its surface.
  IDirect3DSurface9* makeTarget(IDirect3DTexture9*& texture) {
    EXPECT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    return surface;
  }
  // A backlog drawn into a new target, then the back buffer drawn again (and
  // with `sample` a quad over (10, 10) taking the target's colour) and the
  // target freed: the back buffer's pixel at (10, 10).
  D3DCOLOR drawIntoTarget(D3DCOLOR color, bool sample) {
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* const surface = makeTarget(target);
    device->SetRenderTarget(0, surface);
    drawBacklog(color);
    device->SetRenderTarget(0, back);
    if (sample) {
      drawTexturedQuad(target);
      device->SetTexture(0, nullptr);
    }
    surface->Release();
    target->Release();  // freed here: the backlog must have drawn into it before
    return d3d9SurfacePixel(back, 10, 10);
  }

  // Hundreds of small overlapping quads with blending turned on and off,
  // textures changed, the target changed to a texture and back, the drawn
  // texture then sampled, vertex buffer contents rewritten between draws and
  // the back buffer read halfway: the back buffer's area, the target
  // texture's pixels and what was read halfway. With oneAtATime a pixel is
  // read after every draw, so each is drawn alone before the next.
  std::vector<D3DCOLOR> drawBusyScene(int threads, bool oneAtATime) {
    oneAtATime_ = oneAtATime;
    rasterSetThreadCount(threads);
    std::vector<D3DCOLOR> out;
    IDirect3DTexture9* const checker = makeTexture(4, 0xFF30C060u, 0x80FFFFFFu);
    IDirect3DTexture9* const plain = makeTexture(2, 0xFFE0A020u, 0xFF2040E0u);
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* const targetSurface = makeTarget(target);
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(4 * sizeof(QuadVertex), 0, kQuadFvf, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    BatchSequence r;
    for (int i = 0; i < 400; ++i) {
      if (i % 7 == 0) device->SetRenderState(D3DRS_ALPHABLENDENABLE, (i / 7) % 2);
      if (i % 5 == 0) device->SetTexture(0, i % 3 == 0 ? nullptr : i % 3 == 1 ? checker : plain);
      if (i == 150) {
        device->SetRenderTarget(0, targetSurface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
      }
      if (i == 200) {
        device->SetRenderTarget(0, back);
        device->SetTexture(0, target);  // what the last fifty drew
        drawQuad(40.0f, 40.0f, 48.0f, 0xFFFFFFFFu);
      }
      if (i == 250) out.push_back(lockedArea()[kArea * 20 + 30]);
      if (i % 50 == 25) {
        // The buffer's vertices are rewritten right after the draw that reads them.
        void* data = nullptr;
        for (int pass = 0; pass < 2; ++pass) {
          EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
          quadVertices(static_cast<float>(8 + 20 * pass), 8.0f, 30.0f, pass ? 0xC0FF0000u : 0xC00000FFu,
                       static_cast<QuadVertex*>(data));
          buffer->Unlock();
          device->SetStreamSource(0, buffer, 0, sizeof(QuadVertex));
          EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
          if (oneAtATime_) d3d9SurfacePixel(back, 0, 0);
        }
      }
      if (i % 100 == 50) drawTriangleRun(r);
      const float size = static_cast<float>(3 + r.next() % 10);
      drawQuad(static_cast<float>(r.next() % kArea) - 4.0f, static_cast<float>(r.next() % kArea) - 4.0f, size,
               (r.next() & 0xFFFFFFu) | (r.next() % 256) << 24);
    }
    device->EndScene();
    const std::vector<D3DCOLOR> area = lockedArea();
    out.insert(out.end(), area.begin(), area.end());
    for (UINT y = 0; y < 32; ++y) {
      for (UINT x = 0; x < 32; ++x) out.push_back(d3d9SurfacePixel(targetSurface, x, y));
    }
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    useTexture(false);
    targetSurface->Release();
    target->Release();
    buffer->Release();
    checker->Release();
    plain->Release();
    return out;
  }

  // Pre-transformed triangles with vertex colours, as one draw.
  void drawTriangles(const std::vector<QuadVertex>& v) {
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(),
                                      sizeof(QuadVertex)),
              D3D_OK);
    if (oneAtATime_) d3d9SurfacePixel(back, 0, 0);
  }
  // Every pixel of the back buffer, read through a lock.
  std::vector<D3DCOLOR> wholeBackBuffer() {
    std::vector<D3DCOLOR> pixels;
    D3DLOCKED_RECT rect;
    EXPECT_EQ(back->LockRect(&rect, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < params.BackBufferHeight; ++y) {
      const D3DCOLOR* row = reinterpret_cast<const D3DCOLOR*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch);
      pixels.insert(pixels.end(), row, row + params.BackBufferWidth);
    }
    back->UnlockRect();
    return pixels;
  }
  // Blended draws over the whole 1024 x 768 back buffer made by `scene`: the
  // back buffer's pixels and what the scene read.
  std::vector<D3DCOLOR> drawWideScene(int threads, bool oneAtATime,
                                      const std::function<void(BatchSequence&, std::vector<D3DCOLOR>&)>& scene) {
    oneAtATime_ = oneAtATime;
    rasterSetThreadCount(threads);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    BatchSequence r;
    std::vector<D3DCOLOR> out;
    scene(r, out);
    device->EndScene();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const std::vector<D3DCOLOR> all = wholeBackBuffer();
    out.insert(out.end(), all.begin(), all.end());
    return out;
  }

  IDirect3DSurface9* back = nullptr;
  bool oneAtATime_ = false;
};

TEST_F(RasterThreadsBatch, BusySceneMatchesDrawsOneAtATime) {
  const std::vector<D3DCOLOR> one = drawBusyScene(1, true);
  for (const int threads : {1, 2, 8}) {
    const std::vector<D3DCOLOR> many = drawBusyScene(threads, false);
    ASSERT_EQ(many.size(), one.size());
    size_t differing = 0;
    for (size_t i = 0; i < one.size(); ++i) differing += many[i] != one[i];
    EXPECT_EQ(differing, 0u) << threads << " threads";
  }
}

// Scenes where a batch's triangles reach many tile rows: tall slivers over
// the whole height, draws whose triangles lie in rows far apart, interleaved
// with each other, draws cut by viewports smaller than the target, and a
// target whose size is no multiple of the tiles'. Blending makes every pixel
// depend on the order its triangles are drawn in.
TEST_F(RasterThreadsBatch, DrawsAcrossManyTileRowsMatchDrawsOneAtATime) {
  using Scene = std::function<void(BatchSequence&, std::vector<D3DCOLOR>&)>;
  const auto colour = [](BatchSequence& r) { return (r.next() & 0xFFFFFFu) | (0x40u + r.next() % 0xA0u) << 24; };
  const auto coord = [](BatchSequence& r, int lo, int hi) {
    return static_cast<float>(lo + static_cast<int>(r.next() % static_cast<uint32_t>(hi - lo)));
  };
  // `count` triangles of up to `reach` pixels, each anywhere in the back buffer and a little beyond.
  const auto scattered = [&](BatchSequence& r, int count, int reach) {
    std::vector<QuadVertex> v;
    for (int t = 0; t < count; ++t) {
      const float x = coord(r, -20, 1044), y = coord(r, -20, 788);
      const D3DCOLOR c = colour(r);
      v.push_back({x, y, 0.5f, 1.0f, c, 0.0f, 0.0f});
      v.push_back({x + coord(r, 1, reach), y + coord(r, -reach / 4, reach / 4), 0.5f, 1.0f, c, 0.0f, 0.0f});
      v.push_back({x + coord(r, -reach / 4, reach / 4), y + coord(r, 1, reach), 0.5f, 1.0f, c, 0.0f, 0.0f});
    }
    return v;
  };
  struct Case {
    const char* name;
    Scene scene;
  };
  const std::vector<Case> cases = {
      {"tall slivers", [&](BatchSequence& r, std::vector<D3DCOLOR>&) {
         for (int d = 0; d < 60; ++d) {
           const float x = coord(r, -10, 1024), width = coord(r, 2, 40), lean = coord(r, -200, 200);
           const D3DCOLOR c = colour(r);
           drawTriangles({{x, -30.0f, 0.5f, 1.0f, c, 0.0f, 0.0f},
                          {x + width, -30.0f, 0.5f, 1.0f, c, 0.0f, 0.0f},
                          {x + lean, 800.0f, 0.5f, 1.0f, c, 0.0f, 0.0f},
                          {x + lean + width, 800.0f, 0.5f, 1.0f, c, 0.0f, 0.0f},
                          {x + lean, 800.0f, 0.5f, 1.0f, c, 0.0f, 0.0f},
                          {x + width, -30.0f, 0.5f, 1.0f, c, 0.0f, 0.0f}});
           drawQuad(coord(r, 0, 1000), coord(r, 0, 740), coord(r, 4, 30), colour(r));
         }
       }},
      {"draws spread over rows", [&](BatchSequence& r, std::vector<D3DCOLOR>&) {
         for (int d = 0; d < 120; ++d) drawTriangles(scattered(r, 1 + static_cast<int>(r.next() % 12), 90));
       }},
      {"viewports smaller than the target", [&](BatchSequence& r, std::vector<D3DCOLOR>&) {
         const D3DVIEWPORT9 viewports[] = {{0, 0, 1024, 768, 0.0f, 1.0f},
                                           {37, 21, 301, 197, 0.0f, 1.0f},
                                           {600, 500, 424, 268, 0.0f, 1.0f},
                                           {5, 300, 1000, 33, 0.0f, 1.0f}};
         for (int d = 0; d < 100; ++d) {
           device->SetViewport(&viewports[d % 4]);
           drawTriangles(scattered(r, 6, 400));
         }
         device->SetViewport(&viewports[0]);
       }},
      {"target of uneven size", [&](BatchSequence& r, std::vector<D3DCOLOR>& out) {
         IDirect3DTexture9* texture = nullptr;
         ASSERT_EQ(device->CreateTexture(100, 70, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &texture, nullptr),
                   D3D_OK);
         IDirect3DSurface9* surface = nullptr;
         texture->GetSurfaceLevel(0, &surface);
         device->SetRenderTarget(0, surface);
         device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
         for (int d = 0; d < 80; ++d) {
           std::vector<QuadVertex> v = scattered(r, 4, 600);
           for (QuadVertex& p : v) {
             p.x *= 0.1f;
             p.y *= 0.1f;
           }
           drawTriangles(v);
         }
         device->SetRenderTarget(0, back);
         for (UINT y = 0; y < 70; ++y) {
           for (UINT x = 0; x < 100; ++x) out.push_back(d3d9SurfacePixel(surface, x, y));
         }
         surface->Release();
         texture->Release();
       }},
  };
  for (const Case& c : cases) {
    const std::vector<D3DCOLOR> one = drawWideScene(1, true, c.scene);
    const size_t drawn = static_cast<size_t>(std::count_if(one.begin(), one.end(),
                                                           [](D3DCOLOR p) { return (p & 0xFFFFFFu) != 0; }));
    EXPECT_GT(drawn, 2000u) << c.name;  // the scene drew something
    for (const int threads : {1, 2, 8}) {
      const std::vector<D3DCOLOR> many = drawWideScene(threads, false, c.scene);
      ASSERT_EQ(many.size(), one.size()) << c.name;
      size_t differing = 0;
      for (size_t i = 0; i < one.size(); ++i) differing += many[i] != one[i];
      EXPECT_EQ(differing, 0u) << c.name << " at " << threads << " threads";
    }
  }
}

// Each call that reads, changes or frees what batched draws use, made right
// after a backlog of draws: it must see (or keep) what they drew. Without
// drawing the batch first the backlog would draw later, over what the call
// did, or read changed or freed memory.
TEST_F(RasterThreadsBatch, CallsAfterQueuedDrawsSeeThem) {
  constexpr D3DCOLOR kDrawn = 0xFF336699u;
  struct Case {
    const char* name;
    std::function<D3DCOLOR()> act;  // after the backlog; answers the pixel at (10, 10)
    D3DCOLOR expected;
  };
  const std::vector<Case> cases = {
      {"surface lock", [&] { return lockedArea()[kArea * 10 + 10]; }, kDrawn},
      {"pixel read", [&] { return d3d9SurfacePixel(back, 10, 10); }, kDrawn},
      {"clear", [&] {
         device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
         return d3d9SurfacePixel(back, 10, 10);
       }, 0xFF00FF00u},
      {"vertex buffer lock", [&] {
         IDirect3DVertexBuffer9* buffer = nullptr;
         device->CreateVertexBuffer(4 * sizeof(QuadVertex), 0, kQuadFvf, D3DPOOL_MANAGED, &buffer, nullptr);
         void* data = nullptr;
         buffer->Lock(0, 0, &data, 0);
         quadVertices(0.0f, 0.0f, 20.0f, 0xFFFF8000u, static_cast<QuadVertex*>(data));
         buffer->Unlock();
         device->SetStreamSource(0, buffer, 0, sizeof(QuadVertex));
         device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
         buffer->Lock(0, 0, &data, 0);
         quadVertices(0.0f, 0.0f, 20.0f, 0xFF0000FFu, static_cast<QuadVertex*>(data));
         buffer->Unlock();
         const D3DCOLOR seen = d3d9SurfacePixel(back, 10, 10);
         device->SetStreamSource(0, nullptr, 0, 0);
         buffer->Release();
         return seen;
       }, 0xFFFF8000u},
      {"texture lock", [&] {
         IDirect3DTexture9* texture = makeTexture(2, 0xFFC0C0C0u, 0xFFC0C0C0u);
         drawTexturedQuad(texture);
         fillTexture(texture, 2, 0xFF000000u, 0xFF000000u);
         device->SetTexture(0, nullptr);
         texture->Release();
         return d3d9SurfacePixel(back, 10, 10);
       }, 0xFFC0C0C0u},
      {"texture release", [&] {
         IDirect3DTexture9* texture = makeTexture(2, 0xFF808080u, 0xFF808080u);
         drawTexturedQuad(texture);
         device->SetTexture(0, nullptr);
         texture->Release();  // freed here: the draw must have sampled it before
         return d3d9SurfacePixel(back, 10, 10);
       }, 0xFF808080u},
      {"target release", [&] { return drawIntoTarget(0xFF123456u, false); }, kDrawn},
      {"target drawn then sampled", [&] { return drawIntoTarget(0xFF654321u, true); }, 0xFF654321u},
  };
  for (const int threads : {1, 2, 8}) {
    rasterSetThreadCount(threads);
    for (const Case& c : cases) {
      device->BeginScene();
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
      drawBacklog(kDrawn);
      EXPECT_EQ(c.act(), c.expected) << c.name << " at " << threads << " threads";
      device->EndScene();
    }
  }
}

}  // namespace
}  // namespace kro
