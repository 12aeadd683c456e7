// The show's scene rows, each with its fade flags, whether its result is
// looked at, and its after-action. A row joins the table when its scene
// function exists.
#include "demo/show_sequence.h"

#include <array>

#include "demo/blank_scene.h"

namespace kro {

namespace {

// Until the first scene lands, black frames under the music stand in for the
// show; they go when the scene rows come.
constexpr std::array<SceneRow, 1> kShowRows{{
    {0, 0, runBlankScene, 1, AfterScene::kFinishScene},
}};

}  // namespace

SceneTable showSequence() { return SceneTable{kShowRows.data(), static_cast<int32_t>(kShowRows.size())}; }

}  // namespace kro
