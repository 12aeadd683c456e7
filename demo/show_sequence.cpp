// The show's scene rows, each with its fade flags, whether its result is
// looked at, and its after-action. A row joins the table when its scene
// function exists.
#include "demo/show_sequence.h"

#include <array>

#include "demo/scenes/bol_scene.h"
#include "demo/scenes/physic_scene.h"

namespace kro {

namespace {

bool playBol() { return runBolScene("data/bol.kro", nullptr, nullptr, 600, 6, nullptr, 500); }
bool playPhysic() { return runPhysicScene("data/physic.kro", nullptr, nullptr, 800, 6, nullptr, 500); }

constexpr std::array<SceneRow, 2> kShowRows{{
    {0, 0, playBol, 1, AfterScene::kFinishScene},
    {1, 0, playPhysic, 1, AfterScene::kFinishScene},
}};

}  // namespace

SceneTable showSequence() { return SceneTable{kShowRows.data(), static_cast<int32_t>(kShowRows.size())}; }

}  // namespace kro
