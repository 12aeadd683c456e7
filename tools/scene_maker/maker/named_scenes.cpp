// The table of named scenes.
#include "tools/scene_maker/maker/named_scenes.h"

#include <cstring>

namespace kro {

namespace {

// Ties each scene name to the function that describes it. The rows hold function pointers, so
// listing the table builds no scene, and each call of describe returns a description of its own
// that the caller may change. namedScenes hands out the whole table and findNamedScene one row;
// both point into constant storage that is not to be freed.
const NamedScene kScenes[] = {
    {"minimal", "one room, one light, one material", describeMinimalScene},
    {"rooms", "linked rooms, a plant, added objects with INIT lines, a tag and morph keys, a camera path, a script",
     describeRoomsScene},
    {"physic", "the physics scene's room and its ball", describePhysicScene},
    {"bol", "the metaball liquid scene's room, props and trough", describeBolScene},
    {"tiges", "stems, a flower head cloned by the script, a circling lamp, 27 s", describeTigesScene},
    {"stars", "stars over a kind-2 floor, one moved by the script, 16 s", describeStarsScene},
    {"bouquet", "a vase of eight flowers on materials 0-5, 7, 8, 30 s", describeBouquetScene},
    {"mosaic_low", "three flat objects cut into separate pieces, no light", describeMosaicLowScene},
    {"skinned", "a figure on a skeleton and a banner on a bone set, with skin weights", describeSkinnedScene},
    {"materials", "mirror and tinted materials, JPEG 2000 and named PNG pictures, bump maps", describeMaterialsScene},
    {"layers", "two rooms drawn through layer meshes on seeded lightmap blocks", describeLayersScene},
};

}  // namespace

const NamedScene* namedScenes(int32_t& count) {
  // Taken from the array itself, so a new row is counted without further change.
  count = static_cast<int32_t>(sizeof kScenes / sizeof kScenes[0]);
  return kScenes;
}

const NamedScene* findNamedScene(const char* name) {
  // Walked by reference, because the address of the matching row is returned and must outlive the
  // loop.
  for (const NamedScene& s : kScenes) {
    if (name != nullptr && std::strcmp(s.name, name) == 0) return &s;
  }
  return nullptr;
}

}  // namespace kro
