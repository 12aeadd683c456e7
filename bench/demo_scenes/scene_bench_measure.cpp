// Timing one scene row.
#include "bench/demo_scenes/scene_bench.h"

#include <algorithm>
#include <vector>

#include "app/app.h"
#include "bench/stage_clock.h"
#include "demo/demo.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/platform.h"
#include "platform/run_outputs.h"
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
  FrameSpan frames;  // the frames the scene presented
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
  takeFrameSpan();
  const double cpuStart = threadCpuMilliseconds();
  const auto start = StageClock::now();
  row.run();
  const double ms = millisecondsSince(start);
  const double cpuMs = threadCpuMilliseconds() - cpuStart;
  const FrameSpan presented = takeFrameSpan();
  finishScene();
  inputState = InputState{};
  return Run{ms, cpuMs, presented};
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

SetUpTime measureSetUp(const SceneBenchRow& row) {
  rasterSetThreadCount(1);
  const Run setUp = runScene(row, -1);
  rasterSetThreadCount(0);
  return SetUpTime{setUp.ms, setUp.cpuMs};
}

FrameTimes measureFrames(const SceneBenchRow& row, int32_t frames, int threads) {
  rasterSetThreadCount(threads);
  // A frame is timed from the present before it: one frame more is played
  // so that the first timed frame has one before it.
  const Run run = runScene(row, row.warmUpFrames + frames + 1);
  rasterSetThreadCount(0);
  const std::vector<double>& waits = run.frames.lastWallMilliseconds;
  const int64_t timed = std::min<int64_t>({frames, run.frames.frames - 1, static_cast<int64_t>(waits.size())});
  if (timed <= 0) return FrameTimes{0.0, 0.0, 0.0, 0};
  std::vector<double> ms(waits.end() - timed, waits.end());
  double sum = 0.0;
  for (double m : ms) sum += m;
  std::sort(ms.begin(), ms.end());
  const double count = static_cast<double>(ms.size());
  return FrameTimes{ms[ms.size() / 2], ms.back(), sum / count, static_cast<int32_t>(ms.size())};
}

}  // namespace bench
}  // namespace kro
