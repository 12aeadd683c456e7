// "rooms": three rooms in a row, each touching the next so that the load
// links them; two added objects whose INIT lines give a lamp and switch a
// shadow off; a camera path through the rooms; a script with OPEN, LOOP and
// CLOSE. The lamp carries a tag, the crate morph keys; a plant stands in the
// middle room. The first material has a bump map.
#include "tools/scene_maker/maker/named_scenes.h"

#include <string>

namespace kro {

namespace {

constexpr int32_t kRooms = 3;
constexpr float kRoomWidth = 8.0f;

ObjectDescription box(const std::string& name, const Vec3& size, const Vec3& pos, uint32_t type,
                      std::vector<uint16_t> textures) {
  ObjectDescription o;
  o.name = name;
  o.size = size;
  o.POS = pos;
  o.objectType = type;
  o.textures = std::move(textures);
  return o;
}

}  // namespace

SceneDescription describeRoomsScene() {
  SceneDescription d;
  for (int32_t i = 0; i < kRooms; ++i) {
    const float x = kRoomWidth * static_cast<float>(i);
    d.objects.push_back(box("room " + std::to_string(i), Vec3(kRoomWidth, 3.0f, 6.0f), Vec3(x, 1.5f, 0.0f), 0,
                            {static_cast<uint16_t>(i % 2), 1}));
    d.lights.push_back(LightDescription{Vec3(x, 2.5f, 0.0f), Vec3(1.0f, 0.8f - 0.2f * static_cast<float>(i), 0.6f),
                                        0.02f, 10.0f});
  }
  d.added.push_back(AddedObjectDescription{box("lamp", Vec3(0.5f, 0.5f, 0.5f), Vec3(0.0f, 2.0f, 1.0f), 7, {1}),
                                           "NAME lamp\nINIT: LIGHT TOP 1.0 0.8 0.6\n"});
  AddedObjectDescription crate{box("crate", Vec3(1.0f, 1.0f, 1.0f), Vec3(8.0f, 0.5f, -1.0f), 3, {0}),
                               "NAME crate\nINIT: NO SHADOW\n"};
  crate.object.morph = MorphDescription{3, Vec3(0.0f, 0.125f, 0.0f)};
  d.added.push_back(crate);
  d.added[0].tags.push_back(TagDescription{1, {Vec3(0.0f, 2.2f, 1.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.5f, 0.5f, 0.5f)}});
  // A plant in the middle room's corner.
  PlantDescription plant;
  plant.position = Vec3(kRoomWidth + 2.5f, 0.0f, 2.0f);
  plant.shadowExcluded = 1;
  for (uint32_t k = 0; k < 10; ++k) plant.values[k] = 18 + k;
  d.plants.push_back(plant);
  d.materials.push_back(MaterialDescription{0, 32, 32, 11, 32, 32, 5});
  d.materials.push_back(MaterialDescription{0, 64, 32, 12});
  // From the first room to the last, looking ahead.
  for (int32_t k = 0; k < 4; ++k) {
    const float x = 16.0f * static_cast<float>(k) / 3.0f;
    d.cameraPath.push_back(CameraKey{Vec3(x, 1.6f, -2.0f), Vec3(x + 4.0f, 1.4f, 0.0f), 4.0f});
  }
  d.sceneText = "rooms";
  d.scriptText =
      "int frames;\n"
      "void OPEN()\n{\n  frames = 0;\n}\n"
      "void LOOP()\n{\n  frames = frames + 1;\n}\n"
      "void CLOSE()\n{\n  frames = 0;\n}\n";
  return d;
}

}  // namespace kro
