// Particle systems as the show uses them:
// - baking 200,000 fixed particles of one texture (two scenes bake two such
//   systems once): goal at most 150 ms; and 50,000 over 64 textures and both
//   classes: goal at most 0.5 s; both on the software device;
// - two systems of 1,024 sparks advanced and their quads queued in the 2D
//   batch each frame, a few sparks added to each: goal under 0.3 ms a frame;
// - grass of 100,000 strands over a floor laid under the rooms of the S world
//   of the world generator, with its covering tests: goal at most 2 s.
// Prints the best CPU time of a few rounds and the load average beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "bench/stage_clock.h"
#include "bench/world/world_generator.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/particles/petals.h"
#include "world/world.h"

namespace {

using kro::bench::threadCpuMilliseconds;

constexpr int32_t kBakeCount = 200000;
constexpr int32_t kMixedCount = 50000;
constexpr int32_t kSparks = 1024;
constexpr int32_t kFrames = 400;
constexpr uint16_t kFloorTexture = 3;
// 200 faces of 500 strands: a 101.2 x 101.2 floor grows 500 per face.
constexpr int32_t kFloorQuads = 10;
constexpr float kFloorSide = 101.2f;
constexpr float kFloorHeight = 9.9f;  // just above the rooms' floors (up is -y)

template <typename F>
double bestOf(int rounds, F run) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const double start = threadCpuMilliseconds();
    run();
    best = std::min(best, threadCpuMilliseconds() - start);
  }
  return best;
}

void printLoad(const char* when) {
  double load[1] = {0.0};
  if (getloadavg(load, 1) == 1) std::printf("load_average_%s: %.2f (1 minute)\n", when, load[0]);
}

kro::Renderer* deviceRenderer() {
  static std::unique_ptr<kro::Renderer> r;
  if (r == nullptr) {
    r = std::make_unique<kro::Renderer>();
    if (r->createFullscreenDevice(1024, 768, 3) != 1) std::fprintf(stderr, "petals: no device\n");
  }
  return r.get();
}

// count particles over textures 0..textures-1; with bothClasses every other
// one is an impostor.
void fillBake(kro::Petals& p, int32_t count, uint32_t textures, bool bothClasses) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
  p.count = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t texture = static_cast<int32_t>(random() % textures);
    if (bothClasses && random() % 2 == 0) {
      p.addImpostor(spread(random), spread(random), spread(random), 1, 1, 1, texture);
    } else {
      p.addParticle(spread(random), spread(random), spread(random), 0.5f, 0.5f, 0.5f, 0.3f, texture);
    }
  }
}

// The bake alone, each round from the unsorted array.
double bakeMilliseconds(int32_t count, uint32_t textures, bool bothClasses, int rounds) {
  kro::Petals p(deviceRenderer(), count);
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    fillBake(p, count, textures, bothClasses);
    const double start = threadCpuMilliseconds();
    p.buildGeometry();
    best = std::min(best, threadCpuMilliseconds() - start);
  }
  return best;
}

// A Renderer without a device, its 2D batch on, looking along +z.
struct SparkScene {
  kro::Renderer r;
  kro::Petals a{&r, kSparks};
  kro::Petals b{&r, kSparks};
  std::mt19937 random{5};

  SparkScene() {
    r.setState(27, 1);
    r.resetCamera();
    kro::D3DVIEWPORT9 viewport{};
    viewport.Width = 1024;
    viewport.Height = 768;
    viewport.MaxZ = 1.0f;
    r.screenMatrix = kro::screenMatrixFor(viewport);
    for (int32_t k = 0; k < kSparks; ++k) {
      addSpark(a);
      addSpark(b);
    }
  }
  // Sizes 10 to 80, life 500 or 200, gravity 10, colour (0.7, 1.0, 1.0).
  void addSpark(kro::Petals& p) {
    std::uniform_real_distribution<float> across(-20.0f, 20.0f);
    const float size = static_cast<float>(10 + random() % 71);
    const float life = random() % 2 == 0 ? 500.0f : 200.0f;
    p.addSpark(across(random), across(random), 60.0f + across(random), size, life, 10.0f, 0.7f, 1.0f, 1.0f, 7);
  }
  void frame(bool quads) {
    for (kro::Petals* p : {&a, &b}) {
      for (int k = 0; k < 8; ++k) addSpark(*p);
      p->calculate(1.0f);
      if (quads) {
        p->drawQuads(1024.0f, 768.0f, kro::Tolerances{}.point);
      } else {
        p->drawWithImpostors(1024.0f, 768.0f, kro::Tolerances{}.point);
      }
    }
  }
};

double sparkFrameMilliseconds(bool quads) {
  SparkScene scene;
  for (int f = 0; f < 50; ++f) scene.frame(quads);  // settle into the running state
  return bestOf(3, [&] {
           for (int f = 0; f < kFrames; ++f) scene.frame(quads);
         }) /
         kFrames;
}

// A floor of kFloorQuads^2 quads of the floor texture under the S world's rooms.
int32_t addFloor(kro::World& w) {
  kro::MeshObject* const mesh = new kro::MeshObject();
  const int32_t side = kFloorQuads + 1;
  mesh->allocateArrays(side * side, 2 * kFloorQuads * kFloorQuads);
  const float step = kFloorSide / static_cast<float>(kFloorQuads);
  for (int32_t z = 0; z < side; ++z) {
    for (int32_t x = 0; x < side; ++x) {
      kro::MeshVertex& v = mesh->vertices[z * side + x];
      v = kro::MeshVertex{};
      v.position = kro::Vec3(step * static_cast<float>(x), 0.0f, step * static_cast<float>(z));
    }
  }
  int32_t f = 0;
  for (int32_t z = 0; z < kFloorQuads; ++z) {
    for (int32_t x = 0; x < kFloorQuads; ++x) {
      const uint32_t c = static_cast<uint32_t>(z * side + x);
      const uint32_t s = static_cast<uint32_t>(side);
      mesh->faces[f] = kro::MeshFace{};
      mesh->faces[f++].setIndices(c, c + s + 1, c + 1);
      mesh->faces[f] = kro::MeshFace{};
      mesh->faces[f++].setIndices(c, c + s, c + s + 1);
    }
  }
  mesh->resolveFaceVertexPointers();
  mesh->setFaceTexture(kFloorTexture);
  return kro::bench::addWorldObject(w, mesh, kro::Vec3(0.0f, kFloorHeight, 0.0f), 1);
}

void sparkFrame(benchmark::State& state) {
  SparkScene scene;
  for (auto _ : state) scene.frame(false);
}
BENCHMARK(sparkFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  printLoad("start");
  benchmark::RunSpecifiedBenchmarks();

  std::printf("bake_200000_one_texture: %.1f ms (goal: at most 150 ms)\n", bakeMilliseconds(kBakeCount, 1, false, 5));
  // What the container's own creation takes of that: zeroed buffers, system
  // copies and the first lock of 800,000 vertices.
  const double buffersMs = bestOf(5, [] {
    kro::VertexBufferContainer c;
    c.bindRenderer(deviceRenderer());
    c.flags = kro::kBakedQuadFlags;
    c.createBuffers(4 * kBakeCount, 6 * kBakeCount);
    c.destroy();
  });
  std::printf("bake_200000_container_buffers_alone: %.1f ms (for information)\n", buffersMs);
  std::printf("bake_50000_64_textures_both_classes: %.1f ms (goal: at most 500 ms)\n",
              bakeMilliseconds(kMixedCount, 64, true, 3));
  std::printf("sparks_2x1024_frame_drawWithImpostors: %.3f ms (goal: under 0.3 ms)\n", sparkFrameMilliseconds(false));
  std::printf("sparks_2x1024_frame_drawQuads: %.3f ms (goal: under 0.3 ms)\n", sparkFrameMilliseconds(true));

  std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  w->renderer = deviceRenderer();
  kro::bench::generateWorld(*w, kro::bench::kSizeS);
  const int32_t floor = addFloor(*w);
  int32_t strands = 0;
  const double grassMs = bestOf(3, [&] {
    kro::Petals* const grass = kro::createFurOrGrass(*w, deviceRenderer(), floor, kFloorTexture, 12);
    strands = grass != nullptr ? grass->count : -1;
    delete grass;
  });
  std::printf("grass_strands_grown: %d of %d\n", strands, 2 * kFloorQuads * kFloorQuads * 500);
  std::printf("grass_100000_over_S_floor: %.1f ms (goal: at most 2000 ms)\n", grassMs);
  printLoad("end");
  w->renderer = nullptr;
  w->freeAll();
  return 0;
}
