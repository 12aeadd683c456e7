// "materials": a room whose faces take five materials: a mirror (kind 1) and
// a tinted pane (kind 2), two with seeded bump maps (large enough for the
// JPEG 2000 form, which stores smaller ones as the flat map), one kept only as pixels, so that every picture of the
// file goes as JPEG 2000, and one named PNG file, which goes as its bytes.
#include "tools/scene_maker/maker/named_scenes.h"

#include "world/lightmaps/material_image.h"

namespace kro {

SceneDescription describeMaterialsScene() {
  SceneDescription d;
  ObjectDescription room;
  room.name = "gallery";
  room.size = Vec3(12.0f, 4.0f, 8.0f);
  room.POS = Vec3(0.0f, 2.0f, 0.0f);
  room.textures = {0, 1, 2, 3, 4};
  d.objects.push_back(room);
  ObjectDescription pane;
  pane.name = "pane";
  pane.size = Vec3(2.0f, 2.0f, 0.05f);
  pane.POS = Vec3(0.0f, 1.5f, 2.0f);
  pane.textures = {2};
  // The pane sways: world-object morph keys.
  pane.morph = MorphDescription{2, Vec3(0.0f, 0.0f, 0.25f)};
  d.objects.push_back(pane);
  d.lights.push_back(LightDescription{Vec3(0.0f, 3.5f, 0.0f), Vec3(1.0f, 0.95f, 0.9f), 0.02f, 14.0f});

  MaterialDescription plain{0, 64, 64, 31};
  plain.bumpWidth = 64;
  plain.bumpHeight = 32;
  plain.bumpSeed = 7;
  d.materials.push_back(plain);
  d.materials.push_back(MaterialDescription{kMaterialMirror, 32, 32, 32});
  MaterialDescription tinted{kMaterialTinted, 32, 32, 33};
  tinted.bumpWidth = 32;
  tinted.bumpHeight = 32;
  tinted.bumpSeed = 8;
  d.materials.push_back(tinted);
  MaterialDescription pixels{0, 48, 32, 34};
  pixels.pixelsOnly = true;
  d.materials.push_back(pixels);
  MaterialDescription named{0, 32, 32, 35};
  named.sourceName = "tiles.png";
  d.materials.push_back(named);
  d.sceneText = "materials";
  return d;
}

}  // namespace kro
