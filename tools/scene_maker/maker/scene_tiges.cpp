// "tiges": a ground room with twelve stems, a flower head on the central one
// that the script clones onto six more, a hidden "TAG" marker and a lamp that
// circles the stems; 9 keys at speed 5 (about 27 s).
#include <cmath>

#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/show_scene_parts.h"

namespace kro {

namespace {

constexpr float kSceneTigesPi = 3.14159265f;
constexpr int32_t kKeys = 9;
constexpr float kStemHeight = 3.5f;
constexpr float kHeadY = -3.65f;  // up is -y: the floor is at 0

// Six stems on the inner circle carry the clones, five on the outer do not.
constexpr float kInnerRadius = 2.5f;
constexpr float kOuterRadius = 4.5f;

// A "TAG" marker is built without textures: its faces carry the no-texture
// id, so the file holds what the load makes of it.
constexpr uint16_t kTigesNoTexture = 1023;

Vec3 onCircle(float radius, float angle, float y) { return Vec3(radius * std::cos(angle), y, radius * std::sin(angle)); }

}  // namespace

SceneDescription describeTigesScene() {
  SceneDescription d;
  d.objects.push_back(describeBox("ground", Vec3(20.0f, 6.0f, 20.0f), Vec3(0.0f, -3.0f, 0.0f), 0, {0, 1}));
  const Vec3 stem(0.12f, kStemHeight, 0.12f);
  const float stemY = -kStemHeight * 0.5f;
  d.objects.push_back(describeBox("stem 0", stem, Vec3(0.0f, stemY, 0.0f), 1, {2}));
  for (int32_t i = 0; i < 6; ++i) {
    d.objects.push_back(describeBox("stem " + std::to_string(i + 1), stem,
                                    onCircle(kInnerRadius, static_cast<float>(i) * kSceneTigesPi / 3.0f, stemY), 1, {2}));
  }
  for (int32_t i = 0; i < 5; ++i) {
    d.objects.push_back(describeBox("stem " + std::to_string(i + 7), stem,
                                    onCircle(kOuterRadius, (static_cast<float>(i) + 0.5f) * 2.0f * kSceneTigesPi / 5.0f, stemY),
                                    1, {2}));
  }
  d.added.push_back(AddedObjectDescription{
      describeBox("head", Vec3(0.7f, 0.3f, 0.7f), Vec3(0.0f, kHeadY, 0.0f), 3, {1}), "NAME head\n", {}});
  d.added.push_back(AddedObjectDescription{
      describeBox("TAG", Vec3(0.2f, 0.2f, 0.2f), Vec3(0.0f, -0.1f, 6.0f), 3, {kTigesNoTexture}), "NAME TAG\n", {}});
  AddedObjectDescription lamp{describeBox("lamp", Vec3(0.3f, 0.3f, 0.3f), Vec3(3.0f, -5.0f, 0.0f), 7, {1}),
                              "NAME lamp\nINIT: LIGHT TOP 1.0 0.85 0.6\n", {}};
  for (int32_t k = 0; k < kKeys; ++k) {
    lamp.object.POS = onCircle(3.0f, static_cast<float>(k) * kSceneTigesPi / 4.0f, -5.0f);
    lamp.positionKeys.push_back(lamp.object.POS);
  }
  lamp.object.POS = lamp.positionKeys[0];
  d.added.push_back(lamp);
  d.lights.push_back(LightDescription{Vec3(-4.0f, -5.0f, -4.0f), Vec3(1.0f, 0.9f, 0.7f), 0.02f, 14.0f});
  d.lights.push_back(LightDescription{Vec3(4.0f, -5.0f, 4.0f), Vec3(0.6f, 0.7f, 1.0f), 0.02f, 14.0f});
  d.materials.push_back(MaterialDescription{0, 64, 64, 21});
  d.materials.push_back(MaterialDescription{0, 64, 64, 22});
  d.materials.push_back(MaterialDescription{0, 32, 64, 23});
  d.cameraPath = circlingCamera(Vec3(0.0f, -2.0f, 0.0f), 7.5f, -2.8f, kKeys, 0.0f, kSceneTigesPi);
  d.cameraSpeed = 5;
  d.sceneText = "tiges";
  d.scriptText =
      "int n;\n"
      "float a;\n"
      "void OPEN()\n{\n"
      "  a = 0.0;\n"
      "  n = 0;\n"
      "  while (n < 6)\n  {\n"
      "    setCloneWOAsAdditionnal(n, 0);\n"
      "    setCloneShadow(n, 0);\n"
      "    setClonePosition(n, 2.5 * cos(n * 1.0471976), -3.65, 2.5 * sin(n * 1.0471976));\n"
      "    n = n + 1;\n"
      "  }\n}\n"
      "void LOOP()\n{\n"
      "  a = a + TIME_DT;\n"
      "  n = 0;\n"
      "  while (n < 6)\n  {\n"
      "    setCloneRotation(n, 0.0, a + n * 60.0, 0.0);\n"
      "    n = n + 1;\n"
      "  }\n}\n"
      "void CLOSE()\n{\n  resetClones();\n}\n";
  return d;
}

}  // namespace kro
