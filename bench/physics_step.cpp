// One core stepping the physics worlds the show builds, 300 steps of 0.035 s
// each, worlds made by the physics test fixture. Per configuration and size:
// median and 99th-percentile ms per step; sub-steps, narrow-phase calls,
// contacts answered and heap allocations per step; body-sub-steps per second;
// the shares of the step's time spent in the collision tests and in the
// face-tree queries among them (taken in a second run of the same world, so
// that the clock reads stay out of the step times).
// Required: each configuration at its largest size within real time (35 ms a
// step; the pile of 64 boxes at 10 sub-steps is 18,300 body-sub-steps/s), bowl
// and room at most 8 ms a step; the two solves of the 32-body chain at most
// 2 ms and at least 10 times faster than the plain dense elimination, with the
// same results. Aims: bowl and room at most 3 ms, the pile of 64 at most 10 ms;
// no allocation per step besides events.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/stage_clock.h"
#include "bench/summary/summary_collector.h"
#include "foundation/math/matrix_n.h"
#include "tests/foundation/math/dense_elimination.h"
#include "tests/physics/collision/allocation_counter.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using kro::bench::millisecondsSince;

using namespace physics_fixture;

constexpr int kSteps = 300;

struct Figures {
  double medianMs = 0.0;
  double p99Ms = 0.0;
  double substeps = 0.0;   // per step
  double pairTests = 0.0;  // per step, as the other counts
  double fixedObjectTests = 0.0;
  double planeTests = 0.0;
  double contacts = 0.0;
  double allocations = 0.0;  // per step, events included
  double events = 0.0;       // per step
  double bodySubstepsPerSecond = 0.0;
  double collisionShare = 0.0;  // of the step time, in the timed run
  double faceTreeShare = 0.0;
};

std::map<std::string, Figures> results;

Figures runSteps(FixtureWorld& w) {
  std::vector<double> times;
  times.reserve(kSteps);
  double substeps = 0.0;
  double pairTests = 0.0;
  double fixedObjectTests = 0.0;
  double planeTests = 0.0;
  double contacts = 0.0;
  double bodySubsteps = 0.0;
  double events = 0.0;
  const long allocationsBefore = allocation_counter::allocationCount;
  for (int s = 0; s < kSteps; ++s) {
    const auto start = std::chrono::steady_clock::now();
    w.step();
    times.push_back(millisecondsSince(start));
    const StepCounts& counts = w.env->lastStep;
    substeps += counts.substeps;
    pairTests += counts.pairTests;
    fixedObjectTests += counts.fixedObjectTests;
    planeTests += counts.planeTests;
    contacts += counts.contacts;
    bodySubsteps += static_cast<double>(counts.substeps) * w.env->propCount;
    events += w.env->events.count;
  }
  Figures f;
  double total = 0.0;
  for (const double t : times) total += t;
  std::sort(times.begin(), times.end());
  f.medianMs = times[times.size() / 2];
  f.p99Ms = times[(times.size() * 99) / 100];
  f.substeps = substeps / kSteps;
  f.pairTests = pairTests / kSteps;
  f.fixedObjectTests = fixedObjectTests / kSteps;
  f.planeTests = planeTests / kSteps;
  f.contacts = contacts / kSteps;
  f.allocations =
      static_cast<double>(allocation_counter::allocationCount - allocationsBefore) / kSteps;
  f.events = events / kSteps;
  f.bodySubstepsPerSecond = total > 0.0 ? bodySubsteps / (total / 1000.0) : 0.0;
  return f;
}

// The same steps again with the collision tests timed: their share and that of
// the face-tree queries in the whole step time of this run.
void measureShares(FixtureWorld& w, Figures& f) {
  w.env->timeCollisionTests = true;
  double stepNs = 0.0;
  double collisionNs = 0.0;
  double faceTreeNs = 0.0;
  for (int s = 0; s < kSteps; ++s) {
    const auto start = std::chrono::steady_clock::now();
    w.step();
    stepNs += millisecondsSince(start) * 1e6;
    collisionNs += static_cast<double>(w.env->lastStep.collisionNanoseconds);
    faceTreeNs += static_cast<double>(w.env->lastStep.faceTreeNanoseconds);
  }
  f.collisionShare = stepNs > 0.0 ? collisionNs / stepNs : 0.0;
  f.faceTreeShare = stepNs > 0.0 ? faceTreeNs / stepNs : 0.0;
}

void runWorld(benchmark::State& state, const std::string& name, void (*build)(FixtureWorld&, int),
              int size) {
  for (auto _ : state) {
    FixtureWorld w;
    build(w, size);
    Figures f = runSteps(w);
    FixtureWorld timed;
    build(timed, size);
    measureShares(timed, f);
    results[name] = f;
    state.SetIterationTime(f.medianMs / 1000.0);
  }
}

// The two solves of a chain step, alone: the skipping elimination of
// MatrixN::solveInto against the plain dense one on the same system.
struct SolveFigures {
  double skippingMs = 0.0;
  double denseMs = 0.0;
  int32_t n = 0;
  bool same = false;
};
SolveFigures chainSolves;

void runChainSolves(benchmark::State& state) {
  for (auto _ : state) {
    FixtureWorld w;
    PropLink* head = buildChain(w, 31);     // 32 numbered with the point link's dummy
    for (int s = 0; s < 10; ++s) w.step();  // the bodies hang in different poses
    LinkSolverStorage& storage = head->storage();
    const MatrixN& k = storage.system;
    const MatrixN& v = storage.rhs;
    SolveFigures f;
    f.n = k.rows;
    MatrixN x;
    MatrixNSolveWork work;
    std::vector<float> dense(k.rows);
    // The best of several rounds of both, interleaved: the machine may be shared.
    constexpr int kRounds = 15;
    f.skippingMs = 1e9;
    f.denseMs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      auto start = std::chrono::steady_clock::now();
      for (int r = 0; r < 2; ++r) k.solveInto(v, x, work);
      f.skippingMs = std::min(f.skippingMs, millisecondsSince(start));
      start = std::chrono::steady_clock::now();
      for (int r = 0; r < 2; ++r) denseEliminationSolve(k.data, v.data, k.rows, dense.data());
      f.denseMs = std::min(f.denseMs, millisecondsSince(start));
    }
    f.same = true;
    for (int32_t i = 0; i < k.rows; ++i) f.same = f.same && x.data[i] == dense[i];
    chainSolves = f;
    state.SetIterationTime(f.skippingMs / 1000.0);
  }
}

std::string label(const char* config, int size) {
  return std::string(config) + "/" + std::to_string(size);
}

}  // namespace
}  // namespace kro

int main(int argc, char** argv) {
  using namespace kro;
  benchmark::Initialize(&argc, argv);
  for (const int n : {8, 16, 32, 64})
    benchmark::RegisterBenchmark(label("pile", n).c_str(), runWorld, label("pile", n), buildPile, n)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "bowl/36", runWorld, std::string("bowl/36"), [](FixtureWorld& w, int) { buildBowl(w); }, 36)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "room/60", runWorld, std::string("room/60"), [](FixtureWorld& w, int n) { buildRoom(w, n); }, 60)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // Numbered bodies: the spheres and the point link's dummy.
  for (const int n : {2, 8, 16, 32})
    benchmark::RegisterBenchmark(
        label("chain", n).c_str(), runWorld, label("chain", n),
        [](FixtureWorld& w, int numbered) { buildChain(w, numbered - 1); }, n)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("chain_solves/32", runChainSolves)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  for (const auto& [name, f] : results) {
    std::string key = name;
    std::replace(key.begin(), key.end(), '/', '_');
    std::printf("physics_step_%s_median: %.3f ms\n", key.c_str(), f.medianMs);
    std::printf("physics_step_%s_p99: %.3f ms\n", key.c_str(), f.p99Ms);
    std::printf("physics_step_%s_substeps: %.1f per step\n", key.c_str(), f.substeps);
    std::printf("physics_step_%s_pair_tests: %.1f per step\n", key.c_str(), f.pairTests);
    std::printf(
        "physics_step_%s_fixed_object_tests: %.1f per step (one face-tree query at most each)\n",
        key.c_str(), f.fixedObjectTests);
    std::printf("physics_step_%s_plane_tests: %.1f per step\n", key.c_str(), f.planeTests);
    std::printf("physics_step_%s_contacts: %.1f per step\n", key.c_str(), f.contacts);
    std::printf("physics_step_%s_allocations: %.2f per step\n", key.c_str(), f.allocations);
    std::printf("physics_step_%s_events: %.2f per step\n", key.c_str(), f.events);
    std::printf("physics_step_%s_body_substeps: %.0f per s\n", key.c_str(),
                f.bodySubstepsPerSecond);
    std::printf("physics_step_%s_collision_share: %.1f %%\n", key.c_str(),
                100.0 * f.collisionShare);
    std::printf("physics_step_%s_face_tree_share: %.1f %%\n", key.c_str(),
                100.0 * f.faceTreeShare);
  }
  std::printf("physics_chain_solves_32_n: %d rows\n", chainSolves.n);
  std::printf("physics_chain_solves_32_skipping: %.3f ms (two solves; at most 2)\n",
              chainSolves.skippingMs);
  std::printf("physics_chain_solves_32_dense: %.3f ms (two solves)\n", chainSolves.denseMs);
  if (chainSolves.skippingMs > 0.0)
    std::printf("physics_chain_solves_32_ratio_ours_over_dense: %.3f (at most 0.1)\n",
                chainSolves.skippingMs / chainSolves.denseMs);
  std::printf("physics_chain_solves_32_same_results: %s\n", chainSolves.same ? "yes" : "no");
  return collector.errorCount() == 0 && chainSolves.same ? 0 : 1;
}
