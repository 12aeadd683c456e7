// A frame of many small draws: a school of 4,096 fishes at 640 x 480, each
// one draw of a 320-vertex mesh through a vs.1.1 program of 40 instructions,
// textured, blended and depth-tested, a few dozen pixels on screen. There the
// time goes less to pixels than to each draw's vertex stage and to handing
// its work to the threads. Prints the frame time at each thread count after
// checking that every count draws the same picture.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/render/raster_scene.h"
#include "bench/summary/summary_collector.h"

namespace {
using namespace kro;
using namespace kro::raster_bench;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kFishes = 4096;
constexpr int kRings = 20, kRingVertices = 16;  // 320 vertices a fish

struct FishVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

struct School {
  std::vector<FishVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<float> transforms;  // per fish the transposed world x projection, 16 floats
  Image skin;
  ShaderProgram vs;

  School() {
    // A spindle along x, one unit long, rings of kRingVertices around it.
    for (int r = 0; r < kRings; ++r) {
      const float t = static_cast<float>(r) / (kRings - 1);
      const float radius = 0.2f * std::sin(3.14159265f * t) + 0.01f;
      for (int k = 0; k < kRingVertices; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kRingVertices;
        const uint32_t shade = 0x80u + static_cast<uint32_t>(0x7F * (0.5f + 0.5f * std::cos(a)));
        vertices.push_back({t - 0.5f, radius * std::cos(a), radius * 0.5f * std::sin(a), 0xC0000000u | shade * 0x010101u,
                            t, static_cast<float>(k) / kRingVertices});
      }
    }
    for (int r = 0; r + 1 < kRings; ++r) {
      for (int k = 0; k < kRingVertices; ++k) {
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
    uint32_t state = 7;
    const auto next = [&state]() {
      state = state * 214013u + 2531011u;
      return static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int f = 0; f < kFishes; ++f) {
      const float yaw = 6.2831853f * next(), c = std::cos(yaw) * 0.6f, s = std::sin(yaw) * 0.6f;
      const float world[16] = {c, 0, s, 0, 0, 0.6f, 0, 0, -s, 0, c, 0, next() * 16 - 8, next() * 12 - 6, 6 + next() * 14, 1};
      float wp[16];
      multiply(world, camera.projection, wp);
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) transforms.push_back(wp[4 * col + r]);
      }
    }
    // oPos = v0 x c0..c3; 36 instructions of a drift that moves the texture
    // coordinates a little; oT0 and oD0.
    const auto dst = [](uint32_t type, uint32_t n) { return paramRegister(type, n) | (0xFu << kDstWriteMaskShift); };
    const auto src = [](uint32_t type, uint32_t n) { return paramRegister(type, n) | kSrcSwizzleIdentity; };
    std::vector<uint32_t> tokens = {shaderVersionToken(false, 1, 1),
                                    instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), dst(kRegInput, 0),
                                    instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_COLOR, 0), dst(kRegInput, 1),
                                    instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_TEXCOORD, 0), dst(kRegInput, 2),
                                    instrToken(kOpM4x4, 3), dst(kRegRastOut, 0), src(kRegInput, 0), src(kRegConst, 0),
                                    instrToken(kOpMul, 3), dst(kRegTemp, 1), src(kRegInput, 0), src(kRegConst, 4)};
    for (int i = 0; i < 36; ++i) {
      tokens.insert(tokens.end(), {instrToken(kOpMad, 4), dst(kRegTemp, 1), src(kRegInput, 0), src(kRegConst, 4),
                                   src(kRegTemp, 1)});
    }
    tokens.insert(tokens.end(), {instrToken(kOpAdd, 3), dst(kRegTexCrdOut, 0), src(kRegInput, 2), src(kRegTemp, 1),
                                 instrToken(kOpMov, 2), dst(kRegAttrOut, 0), src(kRegInput, 1), kShaderEndToken});
    decodeShader(tokens.data(), tokens.size(), vs);
  }
};

School& school() {
  static School s;
  return s;
}

void renderSchool(Frame& f) {
  School& s = school();
  f.reset();
  f.clear();
  DrawSnapshot& d = f.draw;
  d.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  d.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  d.stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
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
  d.primitiveCount = d.indexCount / 3;
  const float drift[4] = {0.001f, 0.001f, 0.0f, 0.0f};
  std::memcpy(&f.vsConstants[16], drift, sizeof(drift));
  for (int i = 0; i < kFishes; ++i) {
    std::memcpy(f.vsConstants.data(), &s.transforms[16 * static_cast<size_t>(i)], 64);
    rasterDraw(d);
  }
}

uint32_t checksum(int threads) {
  rasterSetThreadCount(threads);
  Frame frame(kWidth, kHeight);
  renderSchool(frame);
  rasterSetThreadCount(0);
  uLong sum = crc32(0, Z_NULL, 0);
  sum = crc32(sum, reinterpret_cast<const Bytef*>(frame.color.data()), uInt(frame.color.size() * 4));
  return uint32_t(crc32(sum, reinterpret_cast<const Bytef*>(frame.depth.data()), uInt(frame.depth.size() * 4)));
}

void schoolBenchmark(benchmark::State& state) {
  rasterSetThreadCount(static_cast<int>(state.range(0)));
  Frame frame(kWidth, kHeight);
  for (auto _ : state) renderSchool(frame);
  benchmark::DoNotOptimize(frame.color.data());
  rasterSetThreadCount(0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int cores = static_cast<int>(std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1);
  const std::vector<int> counts = threadSweep(cores);
  const uint32_t one = checksum(1);
  for (const int threads : counts) {
    if (threads > 1 && checksum(threads) != one) {
      std::fprintf(stderr, "raster_school: %d threads draw another picture than 1 thread\n", threads);
      return 1;
    }
  }
  for (const int threads : counts) {
    benchmark::RegisterBenchmark("schoolBenchmark", schoolBenchmark)
        ->Arg(threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("raster_school_640x480_checksum: %08x crc32 at every thread count\n", one);
  for (const int threads : counts) {
    const double seconds = collector.realSeconds("schoolBenchmark/" + std::to_string(threads));
    if (seconds > 0.0) std::printf("raster_school_640x480_frame_%d_threads: %.1f ms\n", threads, seconds * 1e3);
  }
  return collector.errorCount() > 0 ? 1 : 0;
}
