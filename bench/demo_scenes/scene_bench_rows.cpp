// The scene rows of the benchmark, with the arguments the show calls them with.
#include "bench/demo_scenes/scene_bench.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "demo/demo.h"
#include "demo/scene_sequence.h"
#include "tools/show_data/picture_maker.h"

namespace kro {
namespace bench {

namespace {

bool tigesRow() { return runTigesScene("data/tiges.kro", 0, 0, 1300, 5, 0, 500); }
bool mosaicRow() { return runMosaicScene(0); }
bool pageRow() { return runPageScene("data/page.png"); }
bool bolRow() { return runBolScene("data/bol.kro", nullptr, nullptr, 600, 6, nullptr, 500); }
bool physicRow() { return runPhysicScene("data/physic.kro", nullptr, nullptr, 800, 6, nullptr, 500); }
bool synapseRow() { return runSynapseScene(700); }
bool zoomRow() { return runZoomScene("data/plantish.png", 170.0f, 1); }
bool starsRow() { return runStarsScene("data/stars.kro", nullptr, nullptr, 600, 6, nullptr, 500); }
bool bouquetRow() { return runBouquetScene("data/bouquet.kro", 0, 0, 600, 6, 0, 500); }
bool codeRow() { return runCodeScene("data/code.png"); }

int32_t schoolSize = 0;

bool fishesRow() {
  const bool result = runFishesScene();
  schoolSize = fishCount;
  return result;
}

// The mosaic part lasts its share x 15 frame units, one unit a frame.
void setMosaicFrames(int32_t frames) { mosaicTimeShare = static_cast<float>(frames) / 15.0f; }

// The zoom's intro: 32 frame units at one unit a frame, its first frame
// measuring none.
constexpr int32_t kZoomIntroFrames = 33;
// The school doubles every 38 frames (its split timer gains 2.7 a frame
// against 100) from one fish: twelve doublings reach the cap of 4,096, with a
// few frames to spare.
constexpr int32_t kFishWarmUpFrames = 12 * 38 + 8;

// The planet with a galaxy picture of 632 x 632 pixels: 399,424 particles.
constexpr int32_t kLargeGalaxySide = 632;
constexpr int32_t kShowGalaxySide = 256;
constexpr const char* kGalaxyPath = "data/galaxy.png";

bool writeGalaxy(int32_t side) { return writePngFile(kGalaxyPath, spiralGalaxy(side), kPngGrey); }
bool largeGalaxy() { return writeGalaxy(kLargeGalaxySide); }
void showGalaxy() {
  if (!writeGalaxy(kShowGalaxySide)) std::fprintf(stderr, "demo_scenes: %s not put back\n", kGalaxyPath);
}

}  // namespace

int32_t fishesRowSchoolSize() { return schoolSize; }

const std::vector<SceneBenchRow>& sceneBenchRows() {
  // The second held: a few seconds before the scene's end, before its closing fade.
  static const std::vector<SceneBenchRow> rows = {
      {"tiges", tigesRow, 0, 0, 25, nullptr, nullptr, nullptr, false},
      {"mosaic", mosaicRow, 0, 0, 40, setMosaicFrames, nullptr, nullptr, false},
      {"fishes", fishesRow, 0, kFishWarmUpFrames, 80, nullptr, nullptr, nullptr, false},
      {"page", pageRow, 0, 0, 95, nullptr, nullptr, nullptr, false},
      {"paon", runPaonScene, 0, 0, 110, nullptr, nullptr, nullptr, false},
      {"lionne", runLionneScene, 0, 0, 122, nullptr, nullptr, nullptr, false},
      {"bol", bolRow, 0, 0, 135, nullptr, nullptr, nullptr, false},
      {"physic", physicRow, 0, 0, 150, nullptr, nullptr, nullptr, false},
      {"synapse", synapseRow, 0, 0, 163, nullptr, nullptr, nullptr, false},
      {"zoom", zoomRow, kZoomIntroFrames, 0, 170, nullptr, nullptr, nullptr, false},
      {"stars", starsRow, 0, 0, 187, nullptr, nullptr, nullptr, false},
      {"planet", runPlanetScene, 0, 0, 200, nullptr, nullptr, nullptr, false},
      {"planet_632_galaxy", runPlanetScene, 0, 0, 200, nullptr, largeGalaxy, showGalaxy, true},
      {"tore", runToreScene, 0, 0, 215, nullptr, nullptr, nullptr, false},
      {"meta", runMetaScene, 0, 0, 227, nullptr, nullptr, nullptr, false},
      {"bouquet", bouquetRow, 0, 0, 257, nullptr, nullptr, nullptr, false},
      {"code", codeRow, 0, 0, 263, nullptr, nullptr, nullptr, false},
  };
  return rows;
}

}  // namespace bench
}  // namespace kro
