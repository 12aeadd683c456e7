// The scene reader's object sections on builder files of the generated worlds
// S, L and 2L (one core): both object groups in form A with packing 4, with
// and without subdivided layers, read through the reader's sections with the
// scene player's flags. Prints the time of each (CPU time of the reading
// thread, page faults included, so that a shared machine's waits do not
// count), the unpacked object bytes parsed per second, the 2L / L ratios and
// the peak resident size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/formats/scene_bench_files.h"
#include "bench/stage_clock.h"
#include "bench/world/world_generator.h"
#include "formats/scene_read/scene_header.h"
#include "formats/scene_read/scene_load_flags.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "geometry/plants/random_pool.h"
#include "tests/formats/scene_file_builder.h"

namespace {

using kro::bench::residentMegabytes;
using kro::bench::threadCpuMilliseconds;

constexpr int kRepetitions = 5;
constexpr size_t kSceneLoadHeaderBytes = 360;

// The raw size of the packed block at offset at, and the offset after it.
uint32_t rawSizeAt(const std::vector<uint8_t>& file, size_t& at) {
  uint32_t packed = 0;
  uint32_t raw = 0;
  std::memcpy(&packed, &file[at], 4);
  std::memcpy(&raw, &file[at + 4], 4);
  at += 8 + packed;
  return raw;
}

struct Figures {
  double milliseconds[2];  // without and with subdivided layers
  double megabytesPerSecond;
};

// The header and both object groups read through the reader's sections (the
// post-load stages that follow in a load have a benchmark of their own), into
// an emptied World; the median of five runs, each group timed apart.
struct SectionTimes {
  double first;
  double second;
};

SectionTimes readObjectGroups(kro::World& w, std::vector<uint8_t>& file) {
  double firstRuns[kRepetitions];
  double secondRuns[kRepetitions];
  for (int k = 0; k < kRepetitions; ++k) {
    w.freeAll();
    FILE* const f = fmemopen(file.data(), file.size(), "rb");
    kro::SceneInput in;
    in.open(f, file.size());
    in.flags = kro::kScenePlayerLoad;
    bool ok = kro::readSceneHeader(&w.header, f);
    in.left -= kSceneLoadHeaderBytes;
    w.subdivideLayers = w.header.subdivideLayers;
    const double start = threadCpuMilliseconds();
    ok = ok && kro::readFirstObjectGroup(w, in);
    const double middle = threadCpuMilliseconds();
    ok = ok && kro::readSecondObjectGroup(w, in);
    secondRuns[k] = threadCpuMilliseconds() - middle;
    firstRuns[k] = middle - start;
    std::fclose(f);
    if (!ok) std::printf("scene_load: the builder file was refused\n");
  }
  std::sort(firstRuns, firstRuns + kRepetitions);
  std::sort(secondRuns, secondRuns + kRepetitions);
  return {firstRuns[kRepetitions / 2], secondRuns[kRepetitions / 2]};
}

Figures runSize(kro::Renderer& renderer, const kro::bench::WorldSize& size) {
  std::vector<kro::BuilderMesh> meshes;
  {
    auto source = std::make_unique<kro::World>();
    source->renderer = &renderer;
    kro::bench::generateWorld(*source, size);
    for (int32_t i = 0; i < source->objectCount; ++i) meshes.push_back(kro::bench::builderMesh(*source->objects[i].mesh, i));
    source->renderer = nullptr;
    source->freeAll();
  }
  Figures out{};
  auto w = std::make_unique<kro::World>();
  w->renderer = &renderer;
  for (int subdivide = 0; subdivide < 2; ++subdivide) {
    kro::SceneFileBuilder b;
    b.dword(300, 2);
    b.byte(326, static_cast<uint8_t>(subdivide));
    b.firstGroup(kro::GroupForm::A, 4, meshes);
    b.secondGroup(kro::GroupForm::A, 4, meshes);
    std::vector<uint8_t> file = b.file();
    size_t at = kSceneLoadHeaderBytes;
    const uint32_t first = rawSizeAt(file, at);
    const uint32_t second = rawSizeAt(file, at);
    const SectionTimes times = readObjectGroups(*w, file);
    out.milliseconds[subdivide] = times.first + times.second;
    std::printf("scene_%s_first_group%s_ms: %.2f\n", size.name, subdivide ? "_subdivided" : "", times.first);
    std::printf("scene_%s_second_group%s_ms: %.2f\n", size.name, subdivide ? "_subdivided" : "", times.second);
    if (subdivide == 0) {
      out.megabytesPerSecond = (first + second) / 1e6 / (out.milliseconds[0] / 1000.0);
      std::printf("scene_%s_objects: %d, faces: %lld, unpacked object bytes: %u\n", size.name,
                  static_cast<int>(meshes.size()), static_cast<long long>(kro::bench::worldFaceCount(*w)),
                  first + second);
    }
    std::printf("scene_%s_object_sections%s_ms: %.2f\n", size.name, subdivide ? "_subdivided" : "",
                out.milliseconds[subdivide]);
  }
  std::printf("scene_%s_object_sections_MB_per_s: %.1f (goal for L: 50)\n", size.name, out.megabytesPerSecond);
  w->renderer = nullptr;
  w->freeAll();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The plants draw from the engine's random pool, defined with the other
  // singletons; naming it here links them in before the libraries that use it.
  std::printf("scene_random_pool_values: %d\n", kro::randomPool.count);
  auto renderer = std::make_unique<kro::Renderer>();
  const kro::bench::WorldSize sizes[3] = {kro::bench::kSizeS, kro::bench::kSizeL, kro::bench::kSize2L};
  Figures figures[3]{};
  // A size named on the command line runs alone (S, L or 2L).
  for (int k = 0; k < 3; ++k) {
    if (argc < 2 || std::strcmp(argv[1], sizes[k].name) == 0) figures[k] = runSize(*renderer, sizes[k]);
  }
  for (int s = 0; s < 2 && figures[1].milliseconds[s] > 0.0; ++s) {
    std::printf("scene_object_sections%s_ratio_2L_over_L: %.2f (at most 2.5)\n", s ? "_subdivided" : "",
                figures[2].milliseconds[s] / figures[1].milliseconds[s]);
  }
  std::printf("scene_peak_rss: %.1f MB\n", residentMegabytes("VmHWM:"));
  return 0;
}
