// The show's scene rows. A row joins the table when its scene function
// exists; the eighteen rows run the tiges, the three mosaic parts, fishes,
// page, peacock, lioness, bowl, physics, synapse, zoom, stars, planet, torus,
// metaballs, bouquet and the closing picture, each with its fade flags and
// after-action.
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
