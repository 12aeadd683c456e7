// Rendering over the thread pool gives the same pixels as one thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/d3d9/raster/tile_pool.h"
#include "tests/platform/raster/shader_tokens.h"

namespace kro {
namespace {
using namespace rastertest;

// A small linear congruential sequence so the scene is the same every run.
struct Sequence {
  uint32_t state = 12345;
  float next() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
  }
};

std::vector<uint8_t> renderScene(int threads) {
  rasterSetThreadCount(threads);
  Scene s(256, 256);
  s.clear(0xFF000000u);
  std::vector<uint32_t> texels(64);
  for (int i = 0; i < 64; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
  const Texture tex(8, 8, texels);
  s.draw.textures[0] = tex.view;
  s.draw.samplerStates[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
  s.draw.samplerStates[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
  s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
  s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  s.draw.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  s.draw.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  s.draw.renderStates[D3DRS_STENCILENABLE] = 1;
  s.draw.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
  s.draw.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
  Sequence r;
  std::vector<ScreenVertex144> v;
  for (int i = 0; i < 3 * 600; ++i) {
    const uint32_t color = (static_cast<uint32_t>(r.next() * 255) << 24) | (static_cast<uint32_t>(r.next() * 0xFFFFFF));
    v.push_back({r.next() * 300 - 20, r.next() * 300 - 20, r.next(), 1, color, r.next() * 4, r.next() * 4});
  }
  EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLELIST, v, 600));
  // A floor of 4,096 triangles in perspective whose first row runs from behind
  // the eye (view z -2) past the near plane: 512 triangles are clipped, and the
  // draw spans two chunks.
  struct FloorVertex {
    float x, y, z;
    uint32_t color;
  };
  std::vector<FloorVertex> floor;
  const int columns = 256, rows = 8;
  const auto at = [&](int i, int j) {
    const uint32_t color = 0xFF000000u | static_cast<uint32_t>(i) << 8 | static_cast<uint32_t>(j * 32);
    return FloorVertex{-16.0f + 32.0f * i / columns, -1.0f, -2.0f + 4.0f * j, color};
  };
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      floor.insert(floor.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  }
  float proj[16];
  perspective(proj);
  std::memcpy(&s.draw.projection, proj, sizeof(proj));
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 0;
  s.draw.textures[0] = TextureView{};
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(floor.data()), floor.size() * sizeof(FloorVertex),
                                   sizeof(FloorVertex)};
  s.draw.primitiveCount = static_cast<uint32_t>(floor.size() / 3);
  EXPECT_TRUE(rasterDraw(s.draw));
  std::vector<uint8_t> out = s.color.memory;
  out.insert(out.end(), s.depth.memory.begin(), s.depth.memory.end());
  rasterSetThreadCount(0);
  return out;
}

// A school of small meshes through a long vs.1.1 program, like a frame of
// many small objects: each draw's few hundred vertices are split over several
// jobs and its pixels over small tiles or bands of rows. The meshes overlap,
// blend and test depth, so any draw or triangle taken out of order changes
// the picture.
std::vector<uint8_t> renderSchool(int threads) {
  struct MeshVertex {
    float x, y, z;
    uint32_t color;
  };
  std::vector<MeshVertex> mesh;
  const int n = 10;
  const auto at = [&](int i, int j) {
    const float bump = 0.2f * static_cast<float>((i * 7 + j * 3) % 5) / 5.0f;
    const uint32_t color = 0x80000000u | static_cast<uint32_t>(i * 25) << 16 | static_cast<uint32_t>(j * 25) << 8;
    return MeshVertex{-1.0f + 2.0f * i / n, -1.0f + 2.0f * j / n, bump, color};
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      mesh.insert(mesh.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  }
  // oPos = v0 * c0.x + c1 (a scale and an offset per draw), oD0 = v1, after a
  // run of instructions that only lengthen the program.
  std::vector<uint32_t> tokens = {shaderVersionToken(false, 1, 1),
                                  op(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), dst(kRegInput, 0),
                                  op(kOpDcl, 2), dclToken(D3DDECLUSAGE_COLOR, 0), dst(kRegInput, 1)};
  for (int i = 0; i < 60; ++i) {
    tokens.insert(tokens.end(), {op(kOpMad, 4), dst(kRegTemp, 1), src(kRegInput, 0), src(kRegConst, 0),
                                 src(kRegTemp, i == 0 ? 2 : 1)});
  }
  tokens.insert(tokens.end(), {op(kOpMad, 4), dst(kRegRastOut, kRastOutPosition), src(kRegInput, 0),
                               src(kRegConst, 0), src(kRegConst, 1),
                               op(kOpMov, 2), dst(kRegAttrOut, 0), src(kRegInput, 1), kShaderEndToken});
  const ShaderProgram vs = decode(tokens);

  rasterSetThreadCount(threads);
  Scene s(320, 240);
  s.diffuseOnly();
  s.clear(0xFF102030u);
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
  s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  s.draw.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  s.draw.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size() * sizeof(MeshVertex),
                                   sizeof(MeshVertex)};
  s.draw.primitiveType = D3DPT_TRIANGLELIST;
  s.draw.primitiveCount = static_cast<uint32_t>(mesh.size() / 3);
  s.draw.vertexShader = &vs;
  Sequence r;
  for (int fish = 0; fish < 48; ++fish) {
    // Boxes from a few pixels to a third of the target, some past its edges.
    const float scale = 0.02f + 0.3f * r.next() * r.next();
    const float offset[4] = {r.next() * 2.4f - 1.2f, r.next() * 2.4f - 1.2f, 0.1f + 0.8f * r.next(), 0.0f};
    const float scaleRow[4] = {scale, scale, 0.5f, 1.0f};
    std::memcpy(&s.vsConstants[0], scaleRow, 16);
    std::memcpy(&s.vsConstants[4], offset, 16);
    EXPECT_TRUE(rasterDraw(s.draw));
  }
  std::vector<uint8_t> out = s.color.memory;
  out.insert(out.end(), s.depth.memory.begin(), s.depth.memory.end());
  rasterSetThreadCount(0);
  return out;
}

TEST(RasterThreads, SameImageWithOneThreadOrMany) {
  const std::vector<uint8_t> single = renderScene(1);
  EXPECT_EQ(renderScene(8), single);
  EXPECT_EQ(renderScene(3), single);
  const std::vector<uint8_t> school = renderSchool(1);
  EXPECT_EQ(renderSchool(8), school);
  EXPECT_EQ(renderSchool(3), school);
}

// Batches of a few short jobs back to back, as a frame of small draws hands
// the pool: every index of every batch runs exactly once, whether the workers
// are still looking for work or have gone to sleep between batches.
TEST(TilePool, ShortBatchesRunEachJobOnce) {
  struct Batch {
    std::vector<std::atomic<int>> runs;
    explicit Batch(size_t count) : runs(count) {}
  };
  const auto job = [](void* arg, size_t index) { static_cast<Batch*>(arg)->runs[index].fetch_add(1); };
  struct Case {
    int threads;
    size_t count;
    int batches;
    bool pause;  // sleep between batches, so the workers go to sleep
  };
  const Case kCases[] = {{8, 2, 2000, false}, {8, 9, 2000, false}, {3, 64, 500, false},
                         {8, 5, 20, true},    {2, 3, 20, true},    {16, 7, 300, false}};
  for (const Case& c : kCases) {
    setTilePoolThreads(c.threads);
    for (int b = 0; b < c.batches; ++b) {
      Batch batch(c.count);
      runTileJobs(c.count, job, &batch);
      for (size_t i = 0; i < c.count; ++i) {
        ASSERT_EQ(batch.runs[i].load(), 1) << c.threads << " threads, batch " << b << " of " << c.count << ", job " << i;
      }
      if (c.pause) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  setTilePoolThreads(0);
}

// A run of phases as a draw hands the pool: its phases' job counts, each
// job's runs, and the faults seen: a job that started before the phase
// before it had finished, next entered twice at once.
struct PhaseRun {
  std::vector<size_t> counts;
  std::vector<std::vector<std::atomic<int>>> runs;
  size_t phase = 0;
  std::atomic<int> inNext{0};
  std::atomic<bool> early{false};
  std::atomic<bool> overlapped{false};
};

void phaseRunJob(void* arg, size_t index) {
  PhaseRun& r = *static_cast<PhaseRun*>(arg);
  if (r.phase > 0) {
    for (const std::atomic<int>& done : r.runs[r.phase - 1]) {
      if (done.load() != 1) r.early.store(true);
    }
  }
  r.runs[r.phase][index].fetch_add(1);
}

TilePhase phaseRunNext(void* arg) {
  PhaseRun& r = *static_cast<PhaseRun*>(arg);
  if (r.inNext.fetch_add(1) != 0) r.overlapped.store(true);
  ++r.phase;
  const size_t count = r.phase < r.counts.size() ? r.counts[r.phase] : 0;
  r.inNext.fetch_sub(1);
  return {count, phaseRunJob};
}

// Phases of many jobs, of one and of more than the thread count, back to
// back: every job of every phase runs once, none before the phase before it
// has finished, and next is never called twice at once.
TEST(TilePool, PhasesRunInOrderEachJobOnce) {
  const std::vector<std::vector<size_t>> kPlans = {{5, 1, 9, 2, 1}, {1, 1, 7}, {1}, {12, 12, 12, 12}, {3, 40, 1, 1, 6}};
  for (const int threads : {8, 3, 1}) {
    setTilePoolThreads(threads);
    for (int repeat = 0; repeat < 200; ++repeat) {
      for (const std::vector<size_t>& plan : kPlans) {
        PhaseRun r;
        r.counts = plan;
        r.runs = std::vector<std::vector<std::atomic<int>>>(plan.size());
        for (size_t p = 0; p < plan.size(); ++p) r.runs[p] = std::vector<std::atomic<int>>(plan[p]);
        runTilePhases({plan[0], phaseRunJob}, phaseRunNext, &r);
        ASSERT_EQ(r.phase, plan.size()) << threads << " threads";
        EXPECT_FALSE(r.early.load()) << threads << " threads";
        EXPECT_FALSE(r.overlapped.load()) << threads << " threads";
        for (size_t p = 0; p < plan.size(); ++p) {
          for (size_t i = 0; i < plan[p]; ++i) {
            ASSERT_EQ(r.runs[p][i].load(), 1) << threads << " threads, phase " << p << ", job " << i;
          }
        }
      }
    }
  }
  setTilePoolThreads(0);
}

// The pool's default size follows the processors the thread may run on, as
// taskset or a container limit leaves them, not the machine's count.
TEST(TilePool, UsableProcessorsFollowAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usableProcessors(), CPU_COUNT(&all));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableProcessors(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace kro
