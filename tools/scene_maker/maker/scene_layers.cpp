// "layers": two linked rooms drawn through layer meshes of their own, whose
// faces name seeded lightmap blocks of each size; the file carries them, so
// its load computes no lighting.
#include "tools/scene_maker/maker/named_scenes.h"

namespace kro {

SceneDescription describeLayersScene() {
  SceneDescription d;
  for (int32_t i = 0; i < 2; ++i) {
    ObjectDescription room;
    room.name = i == 0 ? "hall" : "side room";
    room.size = Vec3(8.0f, 3.0f, 6.0f);
    room.POS = Vec3(8.0f * static_cast<float>(i), 1.5f, 0.0f);
    room.textures = {0, 1};
    room.layer = true;
    d.objects.push_back(room);
  }
  d.lightmaps.size = 16;
  d.lightmaps.blockCells = {4, 2, 1, 2, 1};
  d.lightmaps.seed = 5;
  d.lights.push_back(LightDescription{Vec3(4.0f, 2.5f, 0.0f), Vec3(1.0f, 0.95f, 0.85f), 0.02f, 14.0f});
  d.materials.push_back(MaterialDescription{0, 32, 32, 11});
  d.materials.push_back(MaterialDescription{0, 32, 16, 12});
  d.sceneText = "layers";
  return d;
}

}  // namespace kro
