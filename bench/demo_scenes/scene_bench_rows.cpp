// The scene rows of the benchmark, with the arguments the show calls them with.
#include "bench/demo_scenes/scene_bench.h"

#include "demo/demo.h"

namespace kro {
namespace bench {

namespace {

bool pageRow() { return runPageScene("data/page.png"); }
bool zoomRow() { return runZoomScene("data/plantish.png", 170.0f, 1); }
bool codeRow() { return runCodeScene("data/code.png"); }

// The zoom's intro: 32 frame units at one unit a frame, its first frame
// measuring none.
constexpr int32_t kZoomIntroFrames = 33;

}  // namespace

const std::vector<SceneBenchRow>& sceneBenchRows() {
  static const std::vector<SceneBenchRow> rows = {
      {"page", pageRow, 0, 95},
      {"zoom", zoomRow, kZoomIntroFrames, 170},
      {"code", codeRow, 0, 263},
  };
  return rows;
}

}  // namespace bench
}  // namespace kro
