// The fixture of the two galaxy scenes (planet and torus) with the four ways
// they end, as one table their exit tests walk.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/demo/scenes/object_scene_fixture.h"

namespace kro {

enum class GalaxySceneEnd : uint8_t { kSpace, kEscape, kEndSecond, kQuit };

struct GalaxySceneExit {
  const char* name;
  GalaxySceneEnd end;
  bool result;  // what the scene answers
  bool draws;   // whether it drew a frame
};

class GalaxySceneTest : public ObjectSceneTest {
 protected:
  // Runs the scene once per way of ending, each from a fresh start; every run
  // frees the containers it made, and `check` looks at what else it left.
  static void runEachExit(bool (*scene)(), uint32_t endSecond,
                          const std::function<void(const GalaxySceneExit&)>& check) {
    // The pump takes the quit message and answers false from the next call
    // on: one frame is drawn, quicker without the galaxy.
    const GalaxySceneExit kExits[] = {
        {"Space", GalaxySceneEnd::kSpace, true, false},
        {"Escape", GalaxySceneEnd::kEscape, false, false},
        {"entered at the end second", GalaxySceneEnd::kEndSecond, true, false},
        {"quit", GalaxySceneEnd::kQuit, false, true},
    };
    const int32_t containers = registeredContainers();
    for (const GalaxySceneExit& exit : kExits) {
      SCOPED_TRACE(exit.name);
      startCaseAfresh();
      switch (exit.end) {
        case GalaxySceneEnd::kSpace: keyAfterFrames(VK_SPACE, 0); break;
        case GalaxySceneEnd::kEscape: keyAfterFrames(VK_ESCAPE, 0); break;
        case GalaxySceneEnd::kEndSecond: secondsElapsed.store(endSecond); break;
        case GalaxySceneEnd::kQuit:
          treeWithout("galaxy.png");
          quitNow();
          break;
      }
      EXPECT_EQ(scene(), exit.result);
      EXPECT_EQ(!renderer.device->drawLog.empty(), exit.draws);
      EXPECT_EQ(registeredContainers(), containers);
      check(exit);
    }
  }
};

}  // namespace kro
