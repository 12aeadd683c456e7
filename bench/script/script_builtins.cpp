// Built-ins as scene scripts call them. A LOOP of cheap built-ins (setXYZ,
// toggleAddedAnim, setClonePosition, propSetForce, testCase) gives calls per
// second through the interpreter; calculateEnvPhysic on a 60-body environment
// is timed against the same EnvPhysic::step calls made directly on a twin
// environment, in the same run. Prints both and the ratio ours/direct.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/summary/summary_collector.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "script/builtins/binding_table.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/script.h"
#include "world/world.h"

namespace {

using namespace kro;

constexpr int kLoopIterations = 20000;
// Has to match the number of built-ins inside the script's while body; the three calls ahead of
// the loop are not counted. One LOOP thus stands for 20,000 * 5 = 100,000 calls.
constexpr int kCallsPerIteration = 5;
constexpr int kBodies = 60;
// calculateEnvPhysic(wo, kRounds + 0.5) runs kRounds rounds of one step each.
constexpr int kRounds = 8;

// Clears the engine first, so only one script is loaded at a time. It returns false if the text
// cannot be opened, if linking fails or if the script has no LOOP, so after true the caller may
// invoke loopFunction.
bool compileText(const std::string& text) {
  scriptEngine.clear();
  const std::string wrapped = "{\n" + text + "\n}\n";
  ScriptTextStream stream;
  if (!stream.openText(wrapped.c_str())) return false;
  scriptEngine.parse(&stream);
  return scriptEngine.link(scriptBindingTable, scriptNamedConstants) && scriptEngine.loopFunction != nullptr;
}

// Returns a new mesh that the callers store straight into a world slot. The transform is updated
// after POS is set, so that it includes the position.
MeshObject* box(float side, const Vec3& pos) {
  MeshObject* const m = new MeshObject();
  m->makeSharedVertexBox(side, side, side);
  m->POS = pos;
  m->updateWorldTransform();
  return m;
}

void cheapBuiltinLoop(benchmark::State& state) {
  world.freeAll();
  // The script addresses index 0 of the objects and of the added objects, so both slots need a
  // mesh before LOOP runs.
  world.objects[0].mesh = box(1.0f, Vec3(0, 0, 0));
  world.objectCount = 1;
  world.addedObjects[0].mesh = box(1.0f, Vec3(0, 0, 0));
  // A heap copy, as the field is given a writable string of its own instead of a literal.
  world.addedObjects[0].mesh->objectText = strdup("A : GO\n");
  world.addedCount = 1;
  const std::string script = "void LOOP()\n{\nint i = 0;\nsetScriptAdded(0);\ngetNbLine();\nsetLine(0);\n"
                             "while (i < " + std::to_string(kLoopIterations) + ")\n{\n"
                             "setXYZ(0, 1.0, 2.0, 3.0);\ntoggleAddedAnim(0, 1);\n"
                             "setClonePosition(3, 1.0, 2.0, 3.0);\npropSetForce(0, 0.0, 1.0, 0.0);\n"
                             "testCase();\ni = i + 1;\n}\n}\n";
  if (!compileText(script)) {
    state.SkipWithError("the script did not compile");
    return;
  }
  for (auto _ : state) scriptEngine.loopFunction->invoke(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * kLoopIterations * kCallsPerIteration);
  scriptEngine.clear();
  world.freeAll();
}
BENCHMARK(cheapBuiltinLoop)->Unit(benchmark::kMillisecond);

// A ground slab and kBodies boxes resting and falling onto it, as bodies of
// script environment 0.
void buildPhysicsScene() {
  // The physics is cleared before the world's meshes are freed, an order each teardown in these
  // benchmarks keeps.
  clearScriptPhysics();
  world.freeAll();
  world.objects[0].mesh = box(1.0f, Vec3(0, 0, 0));  // the environment's own object
  world.objectCount = 1;
  for (int i = 0; i < kBodies; ++i) {
    // Unit boxes 1.5 apart leave gaps of 0.5, eight to a row. Box 59 is in column 3 of row 7, at
    // (4.5, -10.5, 0).
    world.addedObjects[i].mesh = box(1.0f, Vec3(static_cast<float>(i % 8) * 1.5f, -static_cast<float>(i / 8) * 1.5f, 0));
  }
  world.addedCount = kBodies;
  ScriptVariable args[4]{};
  createEnvPhysicVoid(args);
  for (int i = 0; i < kBodies; ++i) {
    args[0].intValue = 0;
    args[1].intValue = i;
    addProp(args);
    // The first argument changes meaning here, from environment to prop. Using i relies on the
    // props being numbered in the order they were added.
    args[0].intValue = i;
    propDynamic(args);
  }
}

void calculateEnvPhysicRounds(benchmark::State& state) {
  buildPhysicsScene();
  // The zeroed first argument selects index 0, the object the scene's environment was made for.
  ScriptVariable args[2]{};
  args[1].floatValue = static_cast<float>(kRounds) + 0.5f;
  for (auto _ : state) {
    state.PauseTiming();
    // Stepping moves the bodies, so each pass needs a fresh scene to do the same work as the last;
    // the pause keeps the rebuild out of the time.
    buildPhysicsScene();
    state.ResumeTiming();
    calculateEnvPhysic(args);
  }
  clearScriptPhysics();
  world.freeAll();
}
BENCHMARK(calculateEnvPhysicRounds)->Unit(benchmark::kMillisecond);

void directSteps(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    buildPhysicsScene();
    // Fetched again in every pass because buildPhysicsScene() clears the script physics and
    // creates a new environment, which would leave an older reference dangling.
    EnvPhysic& env = *scriptEnvironment(0);
    state.ResumeTiming();
    for (int k = 0; k < kRounds; ++k) {
      // Eight steps of 0.035 advance the environment by 0.28 in each pass.
      env.setStepLength(0.035f);
      env.step();
    }
  }
  clearScriptPhysics();
  world.freeAll();
}
BENCHMARK(directSteps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double loopSeconds = collector.realSeconds("cheapBuiltinLoop");
  if (loopSeconds > 0.0) {
    // 100,000 calls in 0.01 s print as 10.00 Mcalls/s.
    std::printf("cheap_builtin_calls: %.2f Mcalls/s\n",
                kLoopIterations * kCallsPerIteration / loopSeconds / 1e6);
  }
  const double ours = collector.realSeconds("calculateEnvPhysicRounds");
  const double peer = collector.realSeconds("directSteps");
  std::printf("calculate_env_physic_60_bodies: %.3f ms\n", ours * 1e3);
  std::printf("direct_steps_60_bodies: %.3f ms\n", peer * 1e3);
  // 1.000 means the built-in costs no more than the bare steps, while 1.050 means it takes 5%
  // longer.
  if (peer > 0.0) std::printf("calculate_env_physic_ratio: %.3f ours/direct\n", ours / peer);
  // A benchmark that was skipped with an error can make the exit code 1, so a calling script need
  // not read the output.
  return collector.errorCount() == 0 ? 0 : 1;
}
