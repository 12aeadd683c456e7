// "stars": a room (its walls facing inward, seen from the camera inside) over
// a kind-2 floor, star objects above it, one of which
// the script takes off the key animation and moves on a circle; a camera
// going once round the room in 16 keys at speed 17 (16 s). The stars'
// material is the file's one JPEG 2000 picture.
#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/show_scene_parts.h"

namespace kro {

namespace {

constexpr float kSceneStarsPi = 3.14159265f;
constexpr uint32_t kKind2Floor = 2;
constexpr int32_t kStars = 6;

void makeRoom(MeshObject& m) { makeInwardBox(m, Vec3(24.0f, 10.0f, 24.0f)); }

}  // namespace

SceneDescription describeStarsScene() {
  SceneDescription d;
  ObjectDescription room = describeBox("room", Vec3(24.0f, 10.0f, 24.0f), Vec3(0.0f, -5.0f, 0.0f), 0, {0});
  room.shape = makeRoom;
  d.objects.push_back(room);
  d.objects.push_back(describeBox("floor", Vec3(20.0f, 0.2f, 20.0f), Vec3(0.0f, -0.1f, 0.0f), kKind2Floor, {1}));
  for (int32_t i = 0; i < kStars; ++i) {
    const float a = static_cast<float>(i) * 2.0f * kSceneStarsPi / static_cast<float>(kStars);
    const float y = -2.0f - 0.6f * static_cast<float>(i % 3);
    d.added.push_back(AddedObjectDescription{
        describeBox("star " + std::to_string(i), Vec3(0.5f, 0.5f, 0.5f),
                    Vec3(4.0f * std::cos(a), y, 4.0f * std::sin(a)), 3, {2}),
        "NAME star\n", {}});
  }
  d.lights.push_back(LightDescription{Vec3(-5.0f, -8.0f, 0.0f), Vec3(0.8f, 0.8f, 1.0f), 0.02f, 16.0f});
  d.lights.push_back(LightDescription{Vec3(5.0f, -8.0f, 0.0f), Vec3(1.0f, 0.8f, 0.6f), 0.02f, 16.0f});
  d.materials.push_back(MaterialDescription{0, 64, 64, 31});
  d.materials.push_back(MaterialDescription{0, 64, 64, 32});
  // The stars' own picture goes as JPEG 2000, the room's two as PNG.
  MaterialDescription star{0, 32, 32, 33};
  star.sourceName = "star.jp2";
  star.jpeg2000 = true;
  d.materials.push_back(star);
  d.cameraPath = circlingCamera(Vec3(0.0f, -2.5f, 0.0f), 9.0f, -4.0f, 17, 0.0f, 2.0f * kSceneStarsPi);
  d.cameraSpeed = 17;
  d.sceneText = "stars";
  d.scriptText =
      "float a;\n"
      "void OPEN()\n{\n  a = 0.0;\n  toggleAddedAnim(1, 0);\n}\n"
      "void LOOP()\n{\n"
      "  a = a + TIME_DT * 0.02;\n"
      "  setObjectAddedPosition(1, 3.0 * cos(a), -4.0, 3.0 * sin(a));\n"
      "}\n";
  return d;
}

}  // namespace kro
