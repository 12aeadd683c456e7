// Shadow decals and group draws on the software device, one core.
// Decals: a closed sphere of about 1,000 faces between a point light and a
// floor of 100 cells on one leaf (so the light pyramid offers every cell),
// the cells' light volumes cached by the first call: calls per second, the
// first call's time and the allocations of one cached call.
// Group draws: 200 groups of 2 triangles into a 1 x 1 viewport, drawn
// fixed-function, with the container's own effect and as code-7 world
// lighting groups: group draws per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "geometry/tolerances.h"
#include "platform/d3d9/raster/tile_pool.h"
#include "render/render.h"
#include "tests/physics/collision/allocation_counter.h"
#include "tests/render/decals/decal_fixture.h"

namespace kro {
namespace {

constexpr int32_t kCellsPerSide = 10;
// The faces are spread by makeSphere(); run() prints the sphere's real face count beside the
// timings, so a change here shows up in the output.
constexpr int32_t kSphereRings = 23;  // 1,012 faces
constexpr int32_t kGroups = 200;
constexpr uint32_t kDecalFlags = 0x200287;
constexpr uint32_t kFixedFunctionFlags = 0x6;  // colour and texture coordinates
constexpr uint32_t kWorldLightingFlags = 0x200687;
constexpr int32_t kTextureId = 10;  // its bump map is kTextureId + textureIdOffset
constexpr int32_t kLightmapPage = 2;
constexpr int32_t kVectorPage = 3;
// run() loads this into the ownEffect container only, which otherwise has the same flags and
// geometry as the fixed-function one, so the two timings differ by the effect alone.
constexpr const char* kOnePass = "[DEFINES]\nTEXTURE Tex;\n[TECHNIQUE]\n[PASS0]\n[POSITION]\noPos=iPos;\n";

// A Renderer with the show's device inside a begun scene, identity
// transforms, no culling, a 1 x 1 viewport.
std::unique_ptr<Renderer> makeRenderer() {
  auto r = std::make_unique<Renderer>();
  r->stencilEnabled = 1;
  // Any result but 1 counts as failure and gives a null pointer, which run() has to test before it
  // uses the renderer.
  if (r->createFullscreenDevice(64, 48, 3) != 1) return nullptr;
  IDirect3DDevice9* const device = r->device;
  // With identity in all three transforms the positions fillGroups() writes are already clip-space
  // coordinates, so its corners at -0.5 and 0.5 lie inside the view whatever the device's size.
  D3DXMATRIX identity{};
  D3DXMatrixIdentity(&identity);
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTransform(D3DTS_VIEW, &identity);
  device->SetTransform(D3DTS_PROJECTION, &identity);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->BeginScene();
  r->beginFrame();
  // Set after beginFrame(), so no earlier step can leave a larger viewport in force. One pixel
  // keeps the fill work small, and the time measured is mostly the cost of issuing each group.
  D3DVIEWPORT9 one{0, 0, 1, 1, 0.0f, 1.0f};
  device->SetViewport(&one);
  return r;
}

void solid(TextureManager* manager, int32_t id, uint8_t red, uint8_t green, uint8_t blue) {
  // All bytes start at 255 and the loop overwrites three of every four, so the fourth byte of each
  // pixel stays 255.
  std::vector<uint8_t> pixels(16 * 16 * 4, 255);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = red;
    pixels[i + 1] = green;
    pixels[i + 2] = blue;
  }
  manager->createTexture(id, 16, 16, pixels.data(), 16, 16, 0);
}

// 200 quads of two triangles around the viewport's one pixel, a group each.
void fillGroups(Renderer& r, VertexBufferContainer& c, uint32_t flags) {
  c.flags = flags;
  c.bindRenderer(&r);
  // Four vertices and six indices per quad: 200 groups need 800 vertices and 1,200 indices.
  c.create(4 * kGroups, 6 * kGroups, 0);
  c.lockVertices();
  c.lockIndices();
  const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (int32_t g = 0; g < kGroups; ++g) {
    for (int k = 0; k < 4; ++k) {
      const int32_t v = 4 * g + k;
      c.setPosition(v, corners[k][0], corners[k][1], 0.5f);
      // Adding 0.5 moves the corner range -0.5..0.5 to texture coordinates 0..1, so the corner
      // (-0.5, 0.5) gets (0, 1). All three sets receive the same values.
      c.setUV(v, corners[k][0] + 0.5f, corners[k][1] + 0.5f);
      c.setUV2(v, corners[k][0] + 0.5f, corners[k][1] + 0.5f);
      c.setUV3(v, corners[k][0] + 0.5f, corners[k][1] + 0.5f);
    }
    // Indices are 16 bits wide. The last group starts at 4 * 199 = 796 and ends at vertex 799;
    // more than 16,384 groups would wrap the cast and point at the wrong vertices.
    const uint16_t base = static_cast<uint16_t>(4 * g);
    // Both triangles share the diagonal from the first to the third corner: group 1 gives 4, 5, 6
    // and 4, 6, 7.
    c.setTriangle(2 * g, base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2));
    c.setTriangle(2 * g + 1, base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3));
    DrawGroup group{};
    // The end values are one past the last element, so the ranges of neighbouring groups meet
    // without overlap: group 1 has indices 6 to 12 and vertices 4 to 8.
    group.firstIndex = 6 * g;
    group.endIndex = 6 * g + 6;
    group.firstVertex = 4 * g;
    group.endVertex = 4 * g + 4;
    group.textureId = kTextureId;
    group.lightmapId = kLightmapPage;
    group.lightmapId2 = kVectorPage;
    c.drawGroups.append(group);
  }
  c.unlockVertices();
  c.unlockIndices();
  c.hasDrawGroups = 1;
  c.drawVertexCount = 4 * kGroups;
  c.drawIndexCount = 6 * kGroups;
}

// Building the scene also takes the two one-off measurements, so they are finished before any
// benchmark runs. The renderer is borrowed and keeps a pointer to this object's decal container,
// so the scene must stay where it was built while casts are made.
struct DecalScene {
  Renderer* r;
  DecalFloor floor;
  MeshObject sphere{};
  VertexBufferContainer decal;
  double firstCallMs = 0.0;
  long allocationsPerCall = 0;

  explicit DecalScene(Renderer* renderer) : r(renderer) {
    DecalFloorLayout layout;
    layout.cells = kCellsPerSide;
    // Ten cells of 0.2 give the floor a side of 2.0, against a sphere of radius 0.5 above it.
    layout.cellSize = 0.2f;
    layout.left = -0.8f;
    layout.near = -0.8f;
    layout.texturePerCell = false;  // the cells share a texture and blocks: one group
    floor.build(layout);
    addDecalBlocks(*r, 8);
    r->setPointLight(0, Vec3(0.3f, -6.0f, 0.2f), 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
    sphere.makeSphere(0.5f, kSphereRings);
    sphere.POS = Vec3(0.2f, -1.5f, 0.1f);
    sphere.boundRadius = -1.0f;
    decal.flags = kDecalFlags;
    decal.bindRenderer(r);
    decal.create(20000, 60000, 0);
    // cast() passes no container, so the decal has to be the renderer's mesh container before the
    // first call.
    r->meshContainer = &decal;
    // This must time the very first cast, because later ones find the light volumes already
    // cached.
    const auto start = std::chrono::steady_clock::now();
    cast();
    firstCallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The second cast runs with the volumes in place, so the difference in the counter is the cost
    // of a cached call and leaves out what the first call allocated to build them.
    const long before = allocation_counter::allocationCount;
    cast();
    allocationsPerCall = allocation_counter::allocationCount - before;
  }
  void cast() { r->drawMeshObject(0, &sphere, &floor.fixed, kDecalReplace, Tolerances{}); }
};

void decalCalls(benchmark::State& state, DecalScene* scene) {
  for (auto _ : state) scene->cast();
  // Read after the loop from what the last cast left in the container; three indices make one
  // triangle.
  state.counters["triangles"] = scene->decal.drawIndexCount / 3;
  state.counters["groups"] = scene->decal.drawGroups.count;
}

void groupDraws(benchmark::State& state, Renderer* r, VertexBufferContainer* c) {
  for (auto _ : state) {
    // renderWithMaterial() takes no arguments, so the container to draw is chosen through the
    // renderer's field. The three group benchmarks share one renderer, and each must select its
    // own container.
    r->currentContainer = c;
    r->renderWithMaterial();
  }
  // One pass draws the whole container, which is 200 groups, so the item rate counts groups and
  // not passes.
  state.SetItemsProcessed(state.iterations() * kGroups);
}

int run() {
  setTilePoolThreads(1);  // one core: the rasteriser draws on the calling thread
  const std::unique_ptr<Renderer> r = makeRenderer();
  if (r == nullptr) {
    std::fprintf(stderr, "shadow_decals: no device\n");
    return 1;
  }
  DecalScene scene(r.get());
  // Without this check a sphere that misses the floor would still give a timing, but of calls that
  // produce nothing.
  if (scene.decal.drawIndexCount == 0) {
    std::fprintf(stderr, "shadow_decals: the sphere casts no decal\n");
    return 1;
  }

  solid(r->textures, kTextureId, 200, 100, 50);
  // The id is offset by the renderer's own textureIdOffset, so the bump map is found wherever the
  // renderer expects it relative to the colour texture.
  solid(r->textures, kTextureId + r->textureIdOffset, 128, 128, 255);
  solid(r->lightmapTextures, kLightmapPage, 100, 150, 200);
  solid(r->lightmapTextures, kVectorPage, 128, 128, 255);
  VertexBufferContainer fixedFunction;
  VertexBufferContainer ownEffect;
  VertexBufferContainer worldLighting;
  fillGroups(*r, fixedFunction, kFixedFunctionFlags);
  fillGroups(*r, ownEffect, kFixedFunctionFlags);
  // A null result is success here; anything else stops the program before a benchmark can measure
  // the wrong path.
  if (ownEffect.loadEffect(kOnePass) != nullptr) {
    std::fprintf(stderr, "shadow_decals: the own effect does not compile\n");
    return 1;
  }
  fillGroups(*r, worldLighting, kWorldLightingFlags);

  // The benchmarks keep raw pointers to locals of this function. That holds because
  // RunSpecifiedBenchmarks() finishes below, before any of them goes out of scope.
  benchmark::RegisterBenchmark("decal_calls", decalCalls, &scene)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("group_draws/fixed_function", groupDraws, r.get(), &fixedFunction)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("group_draws/own_effect", groupDraws, r.get(), &ownEffect)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("group_draws/world_lighting_code_7", groupDraws, r.get(), &worldLighting)
      ->Unit(benchmark::kMicrosecond);
  SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  const double callSeconds = collector.realSeconds("decal_calls");
  std::printf("decal_caster_faces: %d over %d cells\n", scene.sphere.faceCount, scene.floor.cellCount);
  std::printf("decal_triangles: %.0f\n", collector.counter("decal_calls", "triangles"));
  // The time is per call, so its inverse is the rate: 0.005 s per call gives 200 calls/s, just the
  // goal. A time that is not positive prints no line instead of dividing by it.
  if (callSeconds > 0.0) std::printf("decal_calls_per_second: %.0f calls/s (goal >= 200)\n", 1.0 / callSeconds);
  std::printf("decal_first_call: %.2f ms (builds the cells' volumes)\n", scene.firstCallMs);
  std::printf("decal_allocations_per_cached_call: %ld (the face tree's query list holds one node per cell found)\n",
              scene.allocationsPerCall);
  const char* const names[3] = {"fixed_function", "own_effect", "world_lighting_code_7"};
  for (const char* name : names) {
    const double seconds = collector.realSeconds(std::string("group_draws/") + name);
    if (seconds > 0.0) {
      // One pass covers 200 groups, so 0.002 s per pass is 100,000 draws/s. The comparison with
      // names[2] is between pointers, which works because name is copied from that same array; it
      // leaves the goal off the world lighting line.
      std::printf("group_draws_%s: %.0f draws/s%s\n", name, kGroups / seconds,
                  name == names[2] ? "" : " (goal >= 100,000)");
    }
  }
  return collector.errorCount() == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kro

int main(int argc, char** argv) {
  // Takes the library's own flags out of argv before run() registers and runs the benchmarks.
  benchmark::Initialize(&argc, argv);
  return kro::run();
}
