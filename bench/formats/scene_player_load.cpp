// The generated world S loaded as the scene player loads it (its load entry:
// the reader with its flags, the lighting build of a file without lightmaps,
// the added objects' INIT lines and the script start) on the software device,
// one core, from builder files: both object groups in form A with packing 4,
// 4 plants, 100 added objects with their texts, 8 lights and 128 PNG
// textures of 256 x 256; once with a lightmap section, once without one and
// once with a section that declares no lightmaps. Prints the time of each
// load, of each stage the first load reports, and the peak resident size.
// The first load of the process and the median of three later ones. Name a
// variant (lit, unlit, none) on the command line to run it alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/formats/scene_bench_files.h"
#include "bench/stage_clock.h"
#include "bench/world/world_generator.h"
#include "demo/scene_player.h"
#include "formats/scene_read/scene_animation.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/script.h"
#include "world/owned_objects.h"
#include "tests/formats/scene_file_builder.h"

namespace {

using kro::bench::Bytes;
using kro::bench::millisecondsSince;
using kro::bench::residentMegabytes;
using kro::bench::StageClock;

constexpr int32_t kTextures = 128;
constexpr int kWarmRuns = 3;
constexpr int32_t kTextureSide = 256;
constexpr uint32_t kLightmapSide = 32;
// Lightmap records of the lit file: one whole block per world object, after
// the five blocks every atlas starts with.
constexpr uint32_t kFirstFileBlock = 5;
constexpr uint32_t kWholeBlockCells = 4;

// Header fields the builder has no call for, by offset.
constexpr int kAddedObjectsPresent = 264;
constexpr int kLightsPresent = 268;
constexpr int kTexturesPresent = 276;
constexpr int kFirstGroupVersion = 300;
constexpr int kAddedObjectTexts = 327;

enum class Lightmaps { kSection, kNoSection, kDeclaredNone };

struct Variant {
  const char* name;
  Lightmaps lightmaps;
  double goalSeconds;
};

const Variant kVariants[] = {{"lit", Lightmaps::kSection, 2.0},
                             {"unlit", Lightmaps::kNoSection, 4.0},
                             {"none", Lightmaps::kDeclaredNone, 8.0}};

// One plant of two levels.
kro::BuilderPlant plant(int32_t k) {
  kro::BuilderPlant p{};
  p.words[0] = 1;
  const float values[9] = {0.0f, 0.5f, 0.05f, 0.2f, 0.0f, 6.0f, 30.0f, 0.3f, 1.0f};
  for (int i = 1; i <= 9; ++i) std::memcpy(&p.words[i], &values[i - 1], 4);
  p.position = kro::Vec3(40.0f * static_cast<float>(k), 10.0f, 0.0f);
  return p;
}

// The builder file of world S for one variant.
Bytes sceneFile(const Variant& v, const Bytes& textures) {
  auto renderer = std::make_unique<kro::Renderer>();
  auto source = std::make_unique<kro::World>();
  source->renderer = renderer.get();
  kro::bench::generateWorld(*source, kro::bench::kSizeS);
  const bool lit = v.lightmaps == Lightmaps::kSection;
  std::vector<kro::BuilderMesh> meshes;
  for (int32_t i = 0; i < source->objectCount; ++i) {
    const uint32_t block = lit ? kFirstFileBlock + static_cast<uint32_t>(i) : 0;
    meshes.push_back(kro::bench::builderMesh(*source->objects[i].mesh, i, block, 0));
  }
  kro::SceneFileBuilder b;
  b.dword(kFirstGroupVersion, 2);
  std::vector<kro::BuilderPlant> plants;
  for (int32_t k = 0; k < source->branchCount; ++k) plants.push_back(plant(k));
  b.plants(2, plants);
  b.firstGroup(kro::GroupForm::A, 4, meshes);
  if (v.lightmaps != Lightmaps::kNoSection) {
    std::vector<kro::BuilderLightmap> records;
    for (size_t i = 0; lit && i < meshes.size(); ++i) {
      Bytes texels(kLightmapSide * kLightmapSide * 4);
      for (size_t t = 0; t < texels.size(); ++t) texels[t] = static_cast<uint8_t>(96 + (t * 7 + i) % 64);
      records.push_back(kro::BuilderLightmap{kWholeBlockCells, texels});
    }
    b.lightmaps(3, kLightmapSide, records);
  }
  b.secondGroup(kro::GroupForm::A, 4, meshes);
  b.dword(kAddedObjectsPresent, 1);
  b.byte(kAddedObjectTexts, 1);
  b.packedBlock(kro::bench::addedObjectsContent(*source));
  b.dword(kLightsPresent, 1);
  b.raw(kro::bench::lightList(*renderer, source->lightCount));
  b.dword(kTexturesPresent, 1);
  b.raw(textures);
  source->freeAll();
  source->renderer = nullptr;
  return b.file();
}

// The stages of one load as its progress texts name them, in order.
struct StageMark {
  std::string text;
  StageClock::time_point at;
};
std::vector<StageMark> stageMarks;

void markStage(const char* text, float) {
  if (stageMarks.empty() || stageMarks.back().text != text) stageMarks.push_back({text, StageClock::now()});
}

// As a scene ends: the World, the animation, the script and the textures go;
// the effect slots stay for the next scene.
void endScene() {
  kro::clearScriptPhysics();
  kro::world.freeAll();
  kro::releaseAnimationTracks(kro::sceneAnimation);
  kro::sceneAnimation.enabled = 0;
  kro::scriptEngine.clear();
  kro::renderer.freeAllTextures();
  kro::renderer.freeLightmapAtlas();
}

int32_t usedTextures() {
  int32_t n = 0;
  for (const kro::MaterialImage& m : kro::world.materialTextures) n += m.used != 0 ? 1 : 0;
  return n;
}

// One load of the file through the scene player's entry; its time in ms, -1
// when the load failed.
double playerLoad(const std::string& path, const Variant& v, bool printStages) {
  stageMarks.clear();
  const auto start = StageClock::now();
  kro::world.progressCallback = markStage;
  const bool loaded = kro::loadScene(path.c_str());
  const double ms = millisecondsSince(start);
  if (!loaded) return -1.0;
  // Each stage lasts until the next one starts; the last one until the load returns.
  stageMarks.push_back({"", StageClock::now()});
  for (size_t k = 0; printStages && k + 1 < stageMarks.size(); ++k) {
    std::printf("scene_player_load_S_%s_stage \"%s\": %.1f ms\n", v.name, stageMarks[k].text.c_str(),
                std::chrono::duration<double, std::milli>(stageMarks[k + 1].at - stageMarks[k].at).count());
  }
  if (printStages) {
    std::printf("scene_player_load_S_%s_objects: %d, added: %d, textures: %d\n", v.name, kro::world.objectCount,
                kro::world.addedCount, usedTextures());
  }
  endScene();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (kro::renderer.createFullscreenDevice(1024, 768, 3) != 1) {
    std::fprintf(stderr, "scene_player_load: no device\n");
    return 1;
  }
  kro::world.renderer = &kro::renderer;
  const Bytes textures = kro::bench::textureList(kTextures, kTextureSide);
  const std::string path = "scene_player_load_" + std::to_string(getpid()) + ".kro";
  int failures = 0;
  for (const Variant& v : kVariants) {
    if (argc > 1 && std::strcmp(argv[1], v.name) != 0) continue;
    const Bytes file = sceneFile(v, textures);
    FILE* const out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
      std::fprintf(stderr, "scene_player_load: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(out);
    // The first load of the process also takes its memory from the system;
    // the show loads its scenes one after another in one process.
    const double first = playerLoad(path, v, true);
    double runs[kWarmRuns];
    for (double& run : runs) run = playerLoad(path, v, false);
    std::remove(path.c_str());
    std::sort(runs, runs + kWarmRuns);
    if (first < 0.0 || runs[0] < 0.0) {
      std::printf("scene_player_load_S_%s: FAILED (the file was refused)\n", v.name);
      ++failures;
      continue;
    }
    std::printf("scene_player_load_S_%s_file: %.1f MB\n", v.name, static_cast<double>(file.size()) / 1e6);
    std::printf("scene_player_load_S_%s_first: %.1f ms\n", v.name, first);
    std::printf("scene_player_load_S_%s: %.1f ms, median of %d later loads (goal: at most %.0f s)\n", v.name,
                runs[kWarmRuns / 2], kWarmRuns, v.goalSeconds);
  }
  std::printf("scene_player_load_peak_rss: %.1f MB\n", residentMegabytes("VmHWM:"));
  for (kro::VertexBufferContainer*& slot : kro::world.effectSlots) kro::releaseContainer(slot);
  return failures == 0 ? 0 : 1;
}
