// The show's scene rows, each with its fade flags, whether its result is
// looked at, and its after-action.
#include "demo/show_sequence.h"

#include <array>

#include "demo/scenes/code_scene.h"
#include "demo/scenes/fishes/fishes_scene.h"
#include "demo/scenes/galaxy/planet_scene.h"
#include "demo/scenes/galaxy/tore_scene.h"
#include "demo/scenes/kro/bouquet_scene.h"
#include "demo/scenes/kro/stars_scene.h"
#include "demo/scenes/kro/tiges_scene.h"
#include "demo/scenes/mosaic/mosaic_scene.h"
#include "demo/scenes/mosaic/zoom_scene.h"
#include "demo/scenes/objects/lionne_scene.h"
#include "demo/scenes/objects/meta_scene.h"
#include "demo/scenes/objects/paon_scene.h"
#include "demo/scenes/objects/synapse_scene.h"
#include "demo/scenes/page/page_scene.h"
#include "demo/scenes/physics/bol_scene.h"
#include "demo/scenes/physics/physic_scene.h"

namespace kro {

namespace {

// Binds each scene's data path and settings into a function without parameters, so that the table
// can hold it beside the scenes that already take none. Control then passes through the table
// alone: showSequence hands out the constant rows, and whoever walks them calls the stored
// function and reads the fields around it.
bool playTiges() { return runTigesScene("data/tiges.kro", 0, 0, 1300, 5, 0, 500); }
// The three mosaic rows run one scene function and differ only in this number.
bool playMosaic0() { return runMosaicScene(0); }
bool playMosaic1() { return runMosaicScene(1); }
bool playMosaic2() { return runMosaicScene(2); }
bool playPage() { return runPageScene("data/page.png"); }
bool playBol() { return runBolScene("data/bol.kro", nullptr, nullptr, 600, 6, nullptr, 500); }
bool playPhysic() { return runPhysicScene("data/physic.kro", nullptr, nullptr, 800, 6, nullptr, 500); }
bool playSynapse() { return runSynapseScene(700); }
bool playZoom() { return runZoomScene("data/plantish.png", 170.0f, 1); }
bool playStars() { return runStarsScene("data/stars.kro", nullptr, nullptr, 600, 6, nullptr, 500); }
bool playBouquet() { return runBouquetScene("data/bouquet.kro", 0, 0, 600, 6, 0, 500); }
bool playCode() { return runCodeScene("data/code.png"); }

constexpr uint8_t kTested = 1;
// Carried by the zoom and code rows; the result their functions return does not count.
constexpr uint8_t kNotTested = 0;

// The size is written out: a row added without raising 18 does not compile, and a row removed
// without lowering it leaves an empty row at the end that showSequence still counts. The
// after-actions of tore and meta belong together, narrowing the view before the metaball scene and
// widening it afterwards, so those two rows have to stay neighbours in this order.
constexpr std::array<SceneRow, 18> kShowRows{{
    {"tiges", 0, 0, playTiges, kTested, AfterScene::kFinishSceneShareMosaicTime},
    {"mosaic 0", 0, 0, playMosaic0, kTested, AfterScene::kClearSpace},
    {"mosaic 1", 0, 0, playMosaic1, kTested, AfterScene::kClearSpace},
    {"mosaic 2", 0, 0, playMosaic2, kTested, AfterScene::kClearSpace},
    {"fishes", 0, 0, runFishesScene, kTested, AfterScene::kClearSpace},
    {"page", 0, 0, playPage, kTested, AfterScene::kFinishScene},
    {"paon", 1, 1, runPaonScene, kTested, AfterScene::kFinishScene},
    {"lionne", 0, 0, runLionneScene, kTested, AfterScene::kFinishScene},
    {"bol", 0, 0, playBol, kTested, AfterScene::kFinishScene},
    {"physic", 1, 0, playPhysic, kTested, AfterScene::kFinishScene},
    {"synapse", 0, 0, playSynapse, kTested, AfterScene::kFinishScene},
    {"zoom", 0, 0, playZoom, kNotTested, AfterScene::kClearSpace},
    {"stars", 0, 0, playStars, kTested, AfterScene::kFinishScene},
    {"planet", 1, 1, runPlanetScene, kTested, AfterScene::kFinishScene},
    {"tore", 1, 1, runToreScene, kTested, AfterScene::kFinishSceneNarrowView},
    {"meta", 1, 0, runMetaScene, kTested, AfterScene::kClearSpaceWidenView},
    {"bouquet", 0, 0, playBouquet, kTested, AfterScene::kFinishScene},
    {"code", kNoFade, kNoFade, playCode, kNotTested, AfterScene::kClosingSleep},
}};

}  // namespace

// The rows have static storage, so the pointer stays valid for the whole run and the caller frees
// nothing.
SceneTable showSequence() { return SceneTable{kShowRows.data(), static_cast<int32_t>(kShowRows.size())}; }

}  // namespace kro
