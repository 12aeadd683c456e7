// A frame of many small draws: a school of 4,096 fishes at 640 x 480, each
// one draw of a 320-vertex mesh through a vs.1.1 program of 40 instructions,
// textured, blended and depth-tested, a few dozen pixels on screen. There the
// time goes less to pixels than to each draw's vertex stage and to handing
// its work to the threads. Prints the frame time at each thread count after
// checking that every count draws the same picture; the same school drawn
// through the device (a vertex-shader constant set and an indexed draw per
// fish, as the show's fishes are) adds what the device costs per draw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/render/raster_scene.h"
#include "bench/summary/summary_collector.h"
#include "platform/platform.h"

namespace {
using namespace kro;
using namespace kro::raster_bench;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kFishes = 4096;
// Ring and vertex indices must fit 16 bits: 20 x 16 gives indices 0 to 319. kRings must stay above
// 1, as the ring position is divided by kRings - 1.
constexpr int kRings = 20, kRingVertices = 16;  // 320 vertices a fish

// Field order and size follow the vertex format both paths set: position 12 bytes, diffuse colour
// 4, one texture coordinate pair 8, so a stride of 24. A change here needs the same change in both
// FVF settings and in the program's inputs.
struct FishVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

// The one source of geometry, transforms and program for both renderSchool and DeviceSchool. Draws
// get raw pointers into the vectors, so these must not grow or shrink once the constructor is
// done.
struct School {
  std::vector<FishVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<float> transforms;  // per fish the transposed world x projection, 16 floats
  Image skin;
  // Kept beside the decoded form because the device creates its shader from tokens, while
  // renderSchool hands over the decoded program.
  std::vector<uint32_t> vsTokens;
  ShaderProgram vs;

  School() {
    // A spindle along x, one unit long, rings of kRingVertices around it.
    for (int r = 0; r < kRings; ++r) {
      const float t = static_cast<float>(r) / (kRings - 1);
      // The added 0.01 keeps the end rings from shrinking to a point, so their triangles keep an
      // area; the middle rings reach about 0.209.
      const float radius = 0.2f * std::sin(3.14159265f * t) + 0.01f;
      for (int k = 0; k < kRingVertices; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kRingVertices;
        // Brightness goes from 0x80 where the cosine is -1 to 0xFF where it is 1. The
        // multiplication by 0x010101 below copies it into red, green and blue, under a fixed alpha
        // of 0xC0, about 75%.
        const uint32_t shade = 0x80u + static_cast<uint32_t>(0x7F * (0.5f + 0.5f * std::cos(a)));
        vertices.push_back({t - 0.5f, radius * std::cos(a), radius * 0.5f * std::sin(a), 0xC0000000u | shade * 0x010101u,
                            t, static_cast<float>(k) / kRingVertices});
      }
    }
    for (int r = 0; r + 1 < kRings; ++r) {
      for (int k = 0; k < kRingVertices; ++k) {
        // Wraps the last vertex of a ring to its first, closing the tube. For r = 0, k = 15 this
        // gives k1 = 0 and the triangles 15, 31, 16 and 15, 16, 0.
        const int k1 = (k + 1) % kRingVertices;
        const auto at = [](int ring, int i) { return static_cast<uint16_t>(ring * kRingVertices + i); };
        indices.insert(indices.end(), {at(r, k), at(r + 1, k), at(r + 1, k1), at(r, k), at(r + 1, k1), at(r, k1)});
      }
    }
    skin = makeTexture(64, [](uint32_t x, uint32_t y, uint32_t) {
      return 0xFF000000u | ((x * 4) & 0xFF) << 16 | ((y * 8) & 0xFF) << 8 | ((x ^ y) * 4 & 0xFF);
    });
    // Fishes in a box before the camera, each turned about y by a fixed sequence.
    const RoomCamera camera = roomCamera(kWidth, kHeight);
    // A fixed seed gives the same school in every run, so checksums can be compared between runs.
    // The unsigned arithmetic wraps by definition; 15 bits of the state are scaled to 0 to 1, both
    // ends included. The first step gives 4029102, whose upper bits are 61, so 0.0019.
    uint32_t state = 7;
    const auto next = [&state]() {
      state = state * 214013u + 2531011u;
      return static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int f = 0; f < kFishes; ++f) {
      // The factor 0.6 in c and s, with the 0.6 on the world matrix's diagonal, scales the fish
      // evenly as it turns.
      const float yaw = 6.2831853f * next(), c = std::cos(yaw) * 0.6f, s = std::sin(yaw) * 0.6f;
      // The translation is in the last row, for row vectors. Braced initialisers are evaluated
      // left to right, so the calls give x, y and z in that order: -8 to 8, -6 to 6 and 6 to 20.
      // With the yaw that is four numbers a fish; one more or fewer would move every fish after
      // it.
      const float world[16] = {c, 0, s, 0, 0, 0.6f, 0, 0, -s, 0, c, 0, next() * 16 - 8, next() * 12 - 6, 6 + next() * 14, 1};
      float wp[16];
      multiply(world, camera.projection, wp);
      // Each group of four is a column of wp, since m4x4 forms each output component as a dot
      // product of the position with one constant register. c3, for one, gets wp[3], wp[7], wp[11]
      // and wp[15], and yields w.
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) transforms.push_back(wp[4 * col + r]);
      }
    }
    // oPos = v0 x c0..c3; 36 instructions of a drift that moves the texture
    // coordinates a little; oT0 and oD0.
    const auto dst = [](uint32_t type, uint32_t n) { return paramRegister(type, n) | (0xFu << kDstWriteMaskShift); };
    const auto src = [](uint32_t type, uint32_t n) { return paramRegister(type, n) | kSrcSwizzleIdentity; };
    // The second argument of instrToken is the number of parameter tokens that follow it, so it
    // must change with the operands. The mul writes r1 before the first mad reads it.
    std::vector<uint32_t> tokens = {shaderVersionToken(false, 1, 1),
                                    instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), dst(kRegInput, 0),
                                    instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_COLOR, 0), dst(kRegInput, 1),
                                    instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_TEXCOORD, 0), dst(kRegInput, 2),
                                    instrToken(kOpM4x4, 3), dst(kRegRastOut, 0), src(kRegInput, 0), src(kRegConst, 0),
                                    instrToken(kOpMul, 3), dst(kRegTemp, 1), src(kRegInput, 0), src(kRegConst, 4)};
    // Each mad adds v0 x c4 to r1 once more, so with the mul r1 ends at 37 x v0 x c4. With a drift
    // of 0.001 a vertex at x = 0.5 has its u moved by 0.0185.
    for (int i = 0; i < 36; ++i) {
      tokens.insert(tokens.end(), {instrToken(kOpMad, 4), dst(kRegTemp, 1), src(kRegInput, 0), src(kRegConst, 4),
                                   src(kRegTemp, 1)});
    }
    tokens.insert(tokens.end(), {instrToken(kOpAdd, 3), dst(kRegTexCrdOut, 0), src(kRegInput, 2), src(kRegTemp, 1),
                                 instrToken(kOpMov, 2), dst(kRegAttrOut, 0), src(kRegInput, 1), kShaderEndToken});
    // Decoding has to come before the move, which empties tokens.
    decodeShader(tokens.data(), tokens.size(), vs);
    vsTokens = std::move(tokens);
  }
};

// Built on the first call. The checks in main reach it before any benchmark runs, so no timed loop
// pays for it.
School& school() {
  static School s;
  return s;
}

// Draws one frame through the rasteriser directly. One snapshot serves the whole school:
// everything but the transform is set once, and the loop changes only c0 to c3 between draws.
void renderSchool(Frame& f) {
  School& s = school();
  f.reset();
  f.clear();
  DrawSnapshot& d = f.draw;
  d.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  d.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  d.stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  // Alpha comes from the second argument alone, while colour is the product of both, so the skin's
  // alpha has no part in the blend.
  d.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
  d.textures[0] = s.skin.view;
  d.vertexShader = &s.vs;
  d.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  d.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(s.vertices.data()), s.vertices.size() * sizeof(FishVertex),
                              sizeof(FishVertex)};
  d.indices = s.indices.data();
  d.indexSize = 2;
  d.indexCount = static_cast<uint32_t>(s.indices.size());
  d.primitiveType = D3DPT_TRIANGLELIST;
  // 19 bands of 16 quads make 1,824 indices, so 608 triangles a fish and about 2.5 million a
  // frame.
  d.primitiveCount = d.indexCount / 3;
  const float drift[4] = {0.001f, 0.001f, 0.0f, 0.0f};
  // Four floats to a register, so element 16 is c4. The loop's 64-byte copy covers c0 to c3 only
  // and leaves this in place.
  std::memcpy(&f.vsConstants[16], drift, sizeof(drift));
  for (int i = 0; i < kFishes; ++i) {
    std::memcpy(f.vsConstants.data(), &s.transforms[16 * static_cast<size_t>(i)], 64);
    rasterDraw(d);
  }
}

// The school on a 640 x 480 device: buffers, texture and program made once.
struct DeviceSchool {
  IDirect3D9* d3d = nullptr;
  // Stays null when there is no device, and then so do the resources below. Callers test it before
  // calling render or pixels.
  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DTexture9* skin = nullptr;
  IDirect3DVertexShader9* vs = nullptr;

  DeviceSchool() {
    const School& s = school();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    // Besides giving Clear a depth buffer, this turns depth testing on by default; render sets no
    // depth state itself.
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Direct3D 9 refuses to lock a back buffer made without this flag, and pixels depends on that
    // lock.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (d3d == nullptr ||
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) != D3D_OK) {
      device = nullptr;
      return;
    }
    // Takes either buffer type, as both have the same Lock; an offset and size of 0 lock the whole
    // buffer.
    const auto fill = [](auto* buffer, const void* data, size_t bytes) {
      void* at = nullptr;
      buffer->Lock(0, 0, &at, 0);
      std::memcpy(at, data, bytes);
      buffer->Unlock();
    };
    const UINT vertexBytes = static_cast<UINT>(s.vertices.size() * sizeof(FishVertex));
    const UINT indexBytes = static_cast<UINT>(s.indices.size() * sizeof(uint16_t));
    device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices, nullptr);
    device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
    fill(vertices, s.vertices.data(), vertexBytes);
    fill(indices, s.indices.data(), indexBytes);
    const uint32_t side = s.skin.view.width;
    device->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &skin, nullptr);
    D3DLOCKED_RECT rect{};
    skin->LockRect(0, &rect, nullptr, 0);
    // Copied row by row because the locked pitch may be wider than the 256 bytes of a 64-texel
    // row.
    for (uint32_t y = 0; y < side; ++y) {
      std::memcpy(static_cast<uint8_t*>(rect.pBits) + static_cast<size_t>(y) * rect.Pitch,
                  s.skin.levels[0].data() + static_cast<size_t>(y) * side, side * 4);
    }
    skin->UnlockRect(0);
    // No length is passed: the end token closes the stream.
    device->CreateVertexShader(reinterpret_cast<const DWORD*>(s.vsTokens.data()), &vs);
  }

  // One frame: the states as the show's container draws set them, then per
  // fish its transform and its draw.
  void render() {
    const School& s = school();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTexture(0, skin);
    device->SetVertexShader(vs);
    // The program's dcl tokens match these elements by usage: position to v0, diffuse to v1, the
    // texture coordinates to v2.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, vertices, 0, sizeof(FishVertex));
    device->SetIndices(indices);
    // The same drift as in renderSchool. main compares each path only with itself, so a difference
    // between the two would not fail a check.
    const float drift[4] = {0.001f, 0.001f, 0.0f, 0.0f};
    device->SetVertexShaderConstantF(4, drift, 1);
    const UINT vertexCount = static_cast<UINT>(s.vertices.size());
    const UINT triangles = static_cast<UINT>(s.indices.size() / 3);
    for (int i = 0; i < kFishes; ++i) {
      // Start and count are in registers of four floats: four registers from c0, read from element
      // 16 x i.
      device->SetVertexShaderConstantF(0, &s.transforms[16 * static_cast<size_t>(i)], 4);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, triangles);
    }
    device->EndScene();
    // The lock waits for the frame's draws, as Present would.
    pixels([](const uint8_t*, size_t) {});
  }

  // Calls row(bytes, count) for each row of the back buffer, locked.
  template <typename Row>
  void pixels(Row row) {
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference, which the Release below gives back even when the lock fails.
    // In that case row is not called at all.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT rect{};
    if (back->LockRect(&rect, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      // row gets 2,560 bytes, without the padding the pitch may add, so a checksum does not depend
      // on the pitch. The pointer holds only until the unlock.
      for (uint32_t y = 0; y < kHeight; ++y) row(static_cast<const uint8_t*>(rect.pBits) + size_t(y) * rect.Pitch, kWidth * 4u);
      back->UnlockRect();
    }
    back->Release();
  }
};

DeviceSchool& deviceSchool() {
  static DeviceSchool s;
  return s;
}

void deviceSchoolBenchmark(benchmark::State& state) {
  DeviceSchool& s = deviceSchool();
  if (s.device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  rasterSetThreadCount(static_cast<int>(state.range(0)));
  for (auto _ : state) s.render();
  rasterSetThreadCount(0);
}

// The crc32 of the device's frame drawn with `threads` threads.
uint32_t deviceChecksum(int threads) {
  DeviceSchool& s = deviceSchool();
  // Without a device every count gives 0, so main's comparison passes and the direct path is still
  // measured.
  if (s.device == nullptr) return 0;
  rasterSetThreadCount(threads);
  s.render();
  rasterSetThreadCount(0);
  // The crc is carried from row to row, which equals one crc over the rows packed together.
  uLong sum = crc32(0, Z_NULL, 0);
  s.pixels([&](const uint8_t* bytes, size_t count) { sum = crc32(sum, bytes, uInt(count)); });
  return uint32_t(sum);
}

void schoolBenchmark(benchmark::State& state) {
  rasterSetThreadCount(static_cast<int>(state.range(0)));
  // Made outside the timed loop, so allocating the frame is not measured.
  Frame frame(kWidth, kHeight);
  for (auto _ : state) renderSchool(frame);
  benchmark::DoNotOptimize(frame.color.data());
  rasterSetThreadCount(0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // hardware_concurrency may return 0 when the count is unknown; one core is assumed then.
  const int cores = static_cast<int>(std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1);
  const std::vector<int> counts = threadSweep(cores);
  uint32_t one = 0;
  // Pictures are checked before anything is timed, so a mismatch ends the run with no times
  // printed. The checksum comes back in one.
  if (!sameAtEveryCount("raster_school", counts, kWidth, kHeight, renderSchool, one)) return 1;
  const uint32_t deviceOne = deviceChecksum(1);
  for (const int threads : counts) {
    if (threads > 1 && deviceChecksum(threads) != deviceOne) {
      std::fprintf(stderr, "raster_school: the device draws another picture with %d threads than with 1\n", threads);
      return 1;
    }
  }
  // The names are also the keys of the lookups below, as in schoolBenchmark/4 for four threads, so
  // rename them in both places.
  const std::pair<const char*, void (*)(benchmark::State&)> kBenchmarks[] = {
      {"schoolBenchmark", schoolBenchmark}, {"deviceSchoolBenchmark", deviceSchoolBenchmark}};
  for (const auto& [name, function] : kBenchmarks) {
    for (const int threads : counts) {
      benchmark::RegisterBenchmark(name, function)
          ->Arg(threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(1.0);
    }
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("raster_school_640x480_checksum: %08x crc32 at every thread count\n", one);
  // Shows 00000000 when no device could be made.
  std::printf("raster_school_device_640x480_checksum: %08x crc32 at every thread count\n", deviceOne);
  for (const int threads : counts) {
    const double seconds = collector.realSeconds("schoolBenchmark/" + std::to_string(threads));
    // A run without a positive time, such as a skipped one, prints no line.
    if (seconds > 0.0) std::printf("raster_school_640x480_frame_%d_threads: %.1f ms\n", threads, seconds * 1e3);
    const double device = collector.realSeconds("deviceSchoolBenchmark/" + std::to_string(threads));
    if (device > 0.0) std::printf("raster_school_device_640x480_frame_%d_threads: %.1f ms\n", threads, device * 1e3);
  }
  return collector.errorCount() > 0 ? 1 : 0;
}
