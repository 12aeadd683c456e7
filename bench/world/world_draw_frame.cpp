// The frame half of the World's draw on the generated worlds S and L: the
// show's kind-2 frame (prepass, reflected scene draw, kind-2 stamp, scene draw
// with mirrors and light groups, bump-light pass). First the World's own work
// on a Renderer without a device, against a goal made from the averages of
// the two point queries the frame calls; then whole frames on the software
// device (the sequence, endFrame, present) with all threads and with one.
// Prints `name: value unit` lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/stage_clock.h"
#include "bench/world/world_draw_setup.h"
#include "bench/world/world_generator.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/platform.h"
#include "render/containers/vertex_buffer_container.h"

namespace {

using kro::bench::queryPoint;

using kro::bench::medianMilliseconds;
using kro::bench::millisecondsSince;

using Clock = std::chrono::steady_clock;
using kro::Vec3;

constexpr int32_t kQueries = 10000;
constexpr int kFramesPerRun = 20;
// Coloured, textured vertices: what every layer container carries at least.
constexpr uint32_t kLayerFlags = kro::kContainerColour | kro::kContainerTexCoords;

// Microseconds per isPointFree plus per findObjectAtPoint.
double pointQueryMicroseconds(kro::World& w, const kro::bench::WorldSize& size) {
  const float extent = static_cast<float>(kro::bench::gridColumns(size.rooms)) * kro::bench::kRoomSide;
  int64_t sink = 0;
  const double ms = medianMilliseconds([&] {
    for (int32_t k = 0; k < kQueries; ++k) {
      const Vec3 p = queryPoint(k, extent);
      sink += w.isPointFree(p.x, p.y, p.z) ? 1 : 0;
      sink += w.findObjectAtPoint(p.x, p.y, p.z);
    }
  });
  std::printf("world_draw_%s_query_checksum: %lld\n", size.name, static_cast<long long>(sink));
  return ms * 1000.0 / kQueries;
}

// The generated world as the layer build leaves it for the draw: links and
// lights assigned, the mirror prop and one reflective open-air tile flagged,
// every object visible, and (with a device) a compiled container per world
// and added object.
void prepareWorld(kro::World& w, const kro::bench::WorldSize& size) {
  kro::bench::generateWorld(w, size);
  w.computeBoundsAndLinks();
  kro::MeshObject& mirror = *w.objects[size.rooms + size.openAir].mesh;
  mirror.mirror = 1;
  mirror.mirrorPlane = kro::Plane(0.0f, 0.0f, 1.0f, -mirror.POS.z);
  kro::MeshObject& tile = *w.objects[size.rooms].mesh;
  tile.mirror = 1;
  tile.mirrorPlane = kro::Plane(0.0f, -1.0f, 0.0f, 0.0f);
  for (int32_t i = 0; i < w.addedCount; ++i) kro::applyAddedObjectInit(w, i, 0);
  if (w.renderer->device == nullptr) return;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    w.objects[i].layerBuffer = w.renderer->compileMesh(w.objects[i].mesh, kLayerFlags);
  }
  for (int32_t i = 0; i < w.addedCount; ++i) {
    w.addedObjects[i].mainBuffer = w.renderer->compileMesh(w.addedObjects[i].mesh, kLayerFlags);
  }
}

// The camera walks along the first row of rooms, looking into the grid.
void placeCamera(kro::World& w, int32_t frame) {
  const float t = static_cast<float>(frame % 40) / 40.0f;
  w.cameraEye = Vec3(10.0f + t * 60.0f, 5.0f, 10.0f);
  const Vec3 direction(0.3f, -0.1f, 1.0f);
  kro::Matrix4 view{};
  view.setCameraView(w.cameraEye.x, w.cameraEye.y, w.cameraEye.z, direction.x, direction.y, direction.z, 0.0f,
                     w.tolerances.point);
  w.viewMatrix = view;
  w.renderer->setViewMatrix(&view.m[0][0]);
  for (int32_t i = 0; i < w.objectCount; ++i) w.objects[i].mesh->visible = 1;
}

void kind2Frame(kro::World& w, int32_t frame) {
  kro::Renderer& r = *w.renderer;
  placeCamera(w, frame);
  const float width = static_cast<float>(r.targetWidth());
  const float height = static_cast<float>(r.targetHeight());
  kro::bench::drawShowKind2Frame(w, width, height);
}

// Milliseconds per frame of the World's own work, no device.
double worldWorkPerFrame(const kro::bench::WorldSize& size, double* queryUs) {
  std::unique_ptr<kro::Renderer> r = std::make_unique<kro::Renderer>();
  std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  w->renderer = r.get();
  r->resetCamera();
  prepareWorld(*w, size);
  *queryUs = pointQueryMicroseconds(*w, size);
  int32_t frame = 0;
  const double ms = medianMilliseconds([&] {
    for (int k = 0; k < kFramesPerRun; ++k) kind2Frame(*w, frame++);
  });
  w->freeAll();
  w->renderer = nullptr;
  return ms / kFramesPerRun;
}

// Milliseconds per whole frame on the software device.
double wholeFrame(const kro::bench::WorldSize& size, int32_t width, int32_t height, int threads) {
  kro::rasterSetThreadCount(threads);
  std::unique_ptr<kro::Renderer> r = std::make_unique<kro::Renderer>();
  r->stencilEnabled = 1;
  if (r->createFullscreenDevice(width, height, 3) != 1) {
    std::fprintf(stderr, "world_draw: no device\n");
    return -1.0;
  }
  r->resetCamera();
  std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  w->renderer = r.get();
  prepareWorld(*w, size);
  int32_t frame = 0;
  const double ms = medianMilliseconds([&] {
    for (int k = 0; k < kFramesPerRun; ++k) {
      r->device->BeginScene();
      r->beginFrame();
      kind2Frame(*w, frame++);
      r->endFrame();
      r->present();
    }
  });
  w->freeAll();
  w->renderer = nullptr;
  kro::rasterSetThreadCount(0);
  return ms / kFramesPerRun;
}

}  // namespace

int main() {
  double queryS = 0.0;
  double queryL = 0.0;
  const double workS = worldWorkPerFrame(kro::bench::kSizeS, &queryS);
  const double workL = worldWorkPerFrame(kro::bench::kSizeL, &queryL);
  std::printf("world_draw_S_query_pair_us: %.3f\n", queryS);
  std::printf("world_draw_L_query_pair_us: %.3f\n", queryL);
  std::printf("world_draw_S_world_work_ms: %.3f (goal %.3f = 100 query pairs + 0.5)\n", workS,
              100.0 * queryS / 1000.0 + 0.5);
  std::printf("world_draw_L_world_work_ms: %.3f (goal %.3f = 200 query pairs + 2)\n", workL,
              200.0 * queryL / 1000.0 + 2.0);
  const double s640 = wholeFrame(kro::bench::kSizeS, 640, 480, 0);
  const double s1024 = wholeFrame(kro::bench::kSizeS, 1024, 768, 0);
  const double sOne = wholeFrame(kro::bench::kSizeS, 640, 480, 1);
  const double l640 = wholeFrame(kro::bench::kSizeL, 640, 480, 0);
  std::printf("world_draw_S_640x480_frame_ms: %.2f (goal 50 on the idle 8-core machine)\n", s640);
  std::printf("world_draw_S_1024x768_frame_ms: %.2f\n", s1024);
  std::printf("world_draw_S_640x480_one_thread_frame_ms: %.2f\n", sOne);
  std::printf("world_draw_L_640x480_frame_ms: %.2f\n", l640);
  if (s640 > 0.0) std::printf("world_draw_L_over_S_640x480: %.2f\n", l640 / s640);
  return 0;
}
