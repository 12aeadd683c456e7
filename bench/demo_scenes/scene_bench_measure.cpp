// Timing one scene row.
#include "bench/demo_scenes/scene_bench.h"

#include "app/app.h"
#include "bench/stage_clock.h"
#include "demo/demo.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "render/render.h"

namespace kro {
namespace bench {

namespace {

constexpr int64_t kFrameStepMs = 17;

int64_t clockMs() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart / 1000;
}

struct Run {
  double ms;
  double cpuMs;
  int32_t frames;
};

// One call of the scene, ended by Space after `frames` frames past its
// intro; -1 holds Space from the start, so the scene ends at its first look
// at the keys.
Run runScene(const SceneBenchRow& row, int32_t frames) {
  inputState = InputState{};
  startFade(0, 0);
  secondsElapsed.store(row.second);
  if (row.setFrames != nullptr) row.setFrames(frames < 0 ? 0 : frames);
  if (frames < 0) {
    inputState.keyDown[VK_SPACE] = 1;
  } else {
    testKeyDown(VK_SPACE, clockMs() + (row.framesBeforeKeys + frames) * kFrameStepMs);
  }
  const int presents = renderer.device->presentCount;
  const double cpuStart = threadCpuMilliseconds();
  const auto start = StageClock::now();
  row.run();
  const double ms = millisecondsSince(start);
  const double cpuMs = threadCpuMilliseconds() - cpuStart;
  finishScene();
  inputState = InputState{};
  return Run{ms, cpuMs, renderer.device->presentCount - presents};
}

}  // namespace

bool openBenchWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = windowProc;
  windowClass.lpszClassName = "scene bench";
  if (RegisterClassA(&windowClass) == 0) return false;
  mainWindow = CreateWindowExA(0, "scene bench", "scene bench", WS_POPUP, 0, 0, renderer.displayWidth,
                               renderer.displayHeight, nullptr, nullptr, nullptr, nullptr);
  return mainWindow != nullptr;
}

SceneTimes measureScene(const SceneBenchRow& row, int32_t frames) {
  rasterSetThreadCount(1);
  const Run setUp = runScene(row, -1);
  rasterSetThreadCount(0);
  const Run warm = runScene(row, row.warmUpFrames > 0 ? row.warmUpFrames : -1);
  const Run played = runScene(row, row.warmUpFrames + frames);
  const int32_t timed = played.frames - warm.frames;
  const double frameMs = timed > 0 ? (played.ms - warm.ms) / timed : 0.0;
  return SceneTimes{setUp.ms, setUp.cpuMs, frameMs, timed};
}

}  // namespace bench
}  // namespace kro
