// "minimal": one room, one light, one material.
#include "tools/scene_maker/maker/named_scenes.h"

namespace kro {

// Returns the whole description by value. The room is 3 high about its centre at y 1.5, so it
// spans y 0 to 3 and the light at 2.5 hangs inside it.
SceneDescription describeMinimalScene() {
  SceneDescription d;
  ObjectDescription room;
  room.name = "room";
  room.size = Vec3(8.0f, 3.0f, 6.0f);
  room.POS = Vec3(0.0f, 1.5f, 0.0f);
  d.objects.push_back(room);
  d.lights.push_back(LightDescription{Vec3(0.0f, 2.5f, 0.0f), Vec3(1.0f, 0.9f, 0.8f), 0.02f, 12.0f});
  d.materials.push_back(MaterialDescription{0, 32, 32, 1});
  d.sceneText = "minimal";
  return d;
}

}  // namespace kro
