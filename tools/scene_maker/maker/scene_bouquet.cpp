// "bouquet": a vase with eight flowers, the flowers' faces on materials 0 to
// 5, 7 and 8 with bump maps (the show replaces those pictures and maps), the
// vase on material 6; a
// camera turning slowly round the vase, 8 keys at speed 4 (about 30 s).
#include <cmath>

#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/show_scene_parts.h"

namespace kro {

namespace {

constexpr float kSceneBouquetPi = 3.14159265f;
constexpr int32_t kFlowers = 8;
constexpr uint16_t kVaseMaterial = 6;

// The flower materials in order: 0 to 5, 7, 8.
uint16_t flowerMaterial(int32_t i) { return static_cast<uint16_t>(i < 6 ? i : i + 1); }

}  // namespace

SceneDescription describeBouquetScene() {
  SceneDescription d;
  d.objects.push_back(describeBox("vase", Vec3(1.6f, 2.0f, 1.6f), Vec3(0.0f, -1.0f, 0.0f), 0, {kVaseMaterial}));
  for (int32_t i = 0; i < kFlowers; ++i) {
    const float a = static_cast<float>(i) * 2.0f * kSceneBouquetPi / static_cast<float>(kFlowers);
    const float r = 0.9f + 0.15f * static_cast<float>(i % 2);
    const uint16_t m = flowerMaterial(i);
    d.objects.push_back(describeBox("flower " + std::to_string(i), Vec3(0.6f, 0.5f, 0.6f),
                                    Vec3(r * std::cos(a), -2.6f - 0.3f * static_cast<float>(i % 3), r * std::sin(a)),
                                    1, {m}));
  }
  d.lights.push_back(LightDescription{Vec3(-3.0f, -5.0f, -3.0f), Vec3(1.0f, 0.95f, 0.9f), 0.02f, 14.0f});
  d.lights.push_back(LightDescription{Vec3(3.0f, -4.0f, 3.0f), Vec3(0.7f, 0.75f, 0.9f), 0.02f, 14.0f});
  // The flowers' materials carry bump maps; the vase keeps the flat one.
  for (uint32_t n = 0; n < 9; ++n) {
    const int32_t bump = n == kVaseMaterial ? 0 : 64;
    d.materials.push_back(MaterialDescription{0, 64, 64, 41 + n, bump, bump, bump != 0 ? 141 + n : 0});
  }
  d.cameraPath = circlingCamera(Vec3(0.0f, -2.0f, 0.0f), 7.0f, -3.0f, 8, 0.0f, kSceneBouquetPi * 0.5f);
  d.cameraSpeed = 4;
  d.sceneText = "bouquet";
  return d;
}

}  // namespace kro
