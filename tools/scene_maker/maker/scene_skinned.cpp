// "skinned": a room holding a figure on a skeleton of four bones (a spine,
// two arms) and a banner on a loose bone set of three, each vertex weighted
// over the bones.
#include "tools/scene_maker/maker/named_scenes.h"

namespace kro {

namespace {

// Builds three boxes and lays skins over two of them. Skins name their object by its place in
// d.objects and textures name materials by their place in d.materials, so the order of the
// push_back calls fixes what each number means.
ObjectDescription part(const char* name, const Vec3& size, const Vec3& pos) {
  ObjectDescription o;
  o.name = name;
  o.size = size;
  o.POS = pos;
  o.textures = {0};
  return o;
}

}  // namespace

SceneDescription describeSkinnedScene() {
  SceneDescription d;
  ObjectDescription room = part("room", Vec3(10.0f, 4.0f, 8.0f), Vec3(0.0f, 2.0f, 0.0f));
  room.textures = {0, 1};
  d.objects.push_back(room);
  d.objects.push_back(part("figure", Vec3(0.6f, 1.8f, 0.4f), Vec3(-1.0f, 0.9f, 0.0f)));
  d.objects.push_back(part("banner", Vec3(1.2f, 2.0f, 0.1f), Vec3(2.5f, 2.0f, 3.0f)));

  SkinDescription figure;
  // Place in d.objects: room 0, figure 1, banner 2. An object put in ahead of the figure shifts
  // this number and the banner's.
  figure.object = 1;
  // Each bone starts with its parent's index, -1 for the root, and parents stand before children:
  // bones 2 and 3 both hang from bone 1, 0.3 to either side of x -1.0.
  figure.bones = {{-1, Vec3(-1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f)},
                  {0, Vec3(-1.0f, 1.0f, 0.0f), Vec3(0.0f, 10.0f, 0.0f)},
                  {1, Vec3(-1.3f, 1.5f, 0.0f), Vec3(0.0f, 0.0f, 30.0f)},
                  {1, Vec3(-0.7f, 1.5f, 0.0f), Vec3(0.0f, 0.0f, -30.0f)}};
  figure.placePosition = Vec3(0.0f, 0.1f, 0.0f);
  figure.placeRotation = Vec3(0.0f, 20.0f, 0.0f);
  // Each row pairs four bone indices with four weights that sum to 1, as 0.5 + 0.25 + 0.25; spare
  // slots weigh 0.
  figure.weights = {{{0, 1, 0, 0}, {0.75f, 0.25f, 0.0f, 0.0f}},
                    {{1, 2, 3, 0}, {0.5f, 0.25f, 0.25f, 0.0f}},
                    {{2, 1, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}},
                    {{3, 1, 0, 0}, {0.875f, 0.125f, 0.0f, 0.0f}}};
  d.skins.push_back(figure);

  SkinDescription banner;
  banner.object = 2;
  banner.skeleton = false;
  // The banner is 2 high about y 2, so these bones sit at its top, middle and bottom.
  banner.bones = {{-1, Vec3(2.5f, 3.0f, 3.0f), Vec3()}, {0, Vec3(2.5f, 2.0f, 3.0f), Vec3()},
                  {0, Vec3(2.5f, 1.0f, 3.0f), Vec3()}};
  banner.weights = {{{0, 1, 0, 0}, {0.5f, 0.5f, 0.0f, 0.0f}}, {{1, 2, 0, 0}, {0.25f, 0.75f, 0.0f, 0.0f}}};
  d.skins.push_back(banner);

  d.lights.push_back(LightDescription{Vec3(0.0f, 3.5f, 0.0f), Vec3(1.0f, 1.0f, 0.9f), 0.02f, 12.0f});
  d.materials.push_back(MaterialDescription{0, 32, 32, 21});
  d.materials.push_back(MaterialDescription{0, 32, 16, 22});
  d.sceneText = "skinned";
  return d;
}

}  // namespace kro
