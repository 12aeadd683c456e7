// The table of named scenes.
#include "tools/scene_maker/maker/named_scenes.h"

#include <cstring>

namespace kro {

namespace {

const NamedScene kScenes[] = {
    {"minimal", "one room, one light, one material", describeMinimalScene},
    {"rooms", "linked rooms, added objects with INIT lines, a camera path, a script", describeRoomsScene},
    {"physic", "the physics scene's room and its ball", describePhysicScene},
    {"bol", "the metaball liquid scene's room, props and trough", describeBolScene},
};

}  // namespace

const NamedScene* namedScenes(int32_t& count) {
  count = static_cast<int32_t>(sizeof kScenes / sizeof kScenes[0]);
  return kScenes;
}

const NamedScene* findNamedScene(const char* name) {
  for (const NamedScene& s : kScenes) {
    if (name != nullptr && std::strcmp(s.name, name) == 0) return &s;
  }
  return nullptr;
}

}  // namespace kro
