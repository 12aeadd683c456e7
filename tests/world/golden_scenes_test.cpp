// Golden pictures of lit scenes on the software device: a room with a box
// and two point lights, then the same room with a floor mirror, a reflective
// kind-2 tile, an added box casting a light-group shadow, a lamp carried by
// an added object, a reflection-mapped added object and a bump-mapped kind-2
// object. Besides its picture each scene checks what a wrong pass would break.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "demo/scene_player.h"
#include "tests/world/golden_fixture.h"
#include "world/draw/scene_draw.h"

namespace kro {
namespace {

constexpr uint16_t kRoomMaterial = 0;
constexpr uint16_t kBoxMaterial = 1;
constexpr uint16_t kMirrorMaterial = 2;
constexpr uint16_t kWaterMaterial = 3;
constexpr uint16_t kAddedMaterial = 4;
// A face material of 1 puts the face in the blended groups.
constexpr uint8_t kBlendedFaces = 1;

class GoldenScenes : public GoldenSceneTest {
 protected:
  // The room 10 x 6 x 10 (floor at y = 0, up is -y), a box on its floor and
  // a warm and a cool light above the floor in front of it.
  void buildRoom() {
    material(kRoomMaterial, 0xB0B0B0, 0x787878);
    material(kBoxMaterial, 0xE08040, 0xB05020);
    roomIndex = room(Vec3(0.0f, -6.0f, 0.0f), Vec3(10.0f, 0.0f, 10.0f), kRoomMaterial);
    boxIndex = prop(Vec3(4.0f, -1.5f, 6.0f), Vec3(6.0f, 0.0f, 8.0f), kKindOther, kBoxMaterial, roomIndex);
    light(Vec3(2.5f, -4.5f, 4.0f), 1.0f, 0.9f, 0.7f);
    light(Vec3(7.5f, -4.5f, 4.0f), 0.6f, 0.8f, 1.0f);
    look(Vec3(5.0f, -3.5f, 0.5f), Vec3(0.0f, 0.35f, 1.0f));
  }

  // A thin floor slab in front of the box, of the given type and material,
  // its top face blended.
  int32_t floorSlab(uint32_t type, uint16_t materialId) {
    const int32_t i = prop(Vec3(1.0f, -0.1f, 1.0f), Vec3(9.0f, 0.0f, 5.5f), type, materialId, roomIndex);
    MeshObject& slab = *w->objects[i].mesh;
    for (int32_t f = 0; f < slab.faceCount; ++f) slab.faces[f].material = kBlendedFaces;
    slab.mirror = 1;
    return i;
  }

  int32_t roomIndex = -1;
  int32_t boxIndex = -1;
};

TEST_F(GoldenScenes, RoomWithBoxAndTwoLights) {
  buildRoom();
  buildScene();
  // The box's shadows split the room's layer: faces lit by both lights, by
  // either one alone, each on the lightmap block of its lights.
  const MeshObject& layer = *w->objects[roomIndex].renderMesh;
  bool masks[4] = {};
  for (int32_t f = 0; f < layer.faceCount; ++f) masks[layer.faces[f].mark & 3u] = true;
  EXPECT_TRUE(masks[1] && masks[2] && masks[3]);
  expectGolden("room", [&] { drawScene(1); });
}

TEST_F(GoldenScenes, FloorMirror) {
  buildRoom();
  material(kMirrorMaterial, 0x6080A0, 0x506070, 160);
  const int32_t slab = floorSlab(kTypeOrdinary, kMirrorMaterial);
  w->objects[slab].mesh->mirrorPlane = Plane(0.0f, -1.0f, 0.0f, -0.1f);
  buildScene();
  const Picture mirrored = expectGolden("mirror", [&] { drawScene(1); });

  // The mirror's area on the target: where the slab alone writes depth.
  for (int32_t i = 0; i < w->objectCount; ++i) {
    if (i != slab) hidden.push_back(i);
  }
  frame([&] { drawScene(0); });
  const std::vector<bool> area = depthWritten();
  // The box's reflection: what the box changes with mirrors less what it
  // changes without them.
  hidden = {boxIndex};
  const std::vector<bool> withBox = differing(mirrored, frame([&] { drawScene(1); }));
  const Picture plainWithout = frame([&] { drawScene(0); });
  hidden.clear();
  const std::vector<bool> direct = differing(frame([&] { drawScene(0); }), plainWithout);
  // Where the box's image under the floor's plane y = -0.1 lands.
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (int32_t corner = 0; corner < 8; ++corner) {
    const Vec3 p((corner & 1) != 0 ? 4.0f : 6.0f, (corner & 2) != 0 ? -0.2f + 1.5f : -0.2f, (corner & 4) != 0 ? 6.0f : 8.0f);
    float x = 0.0f, y = 0.0f;
    screenPoint(p, &x, &y);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  int32_t reflected = 0;
  int32_t areaPixels = 0;
  for (int32_t y = 0; y < kGoldenHeight; ++y) {
    for (int32_t x = 0; x < kGoldenWidth; ++x) {
      const size_t k = static_cast<size_t>(y) * kGoldenWidth + x;
      areaPixels += area[k] ? 1 : 0;
      if (!withBox[k] || direct[k]) continue;
      ++reflected;
      EXPECT_TRUE(area[k]) << "reflection outside the mirror at " << x << ", " << y;
      EXPECT_TRUE(x >= left - 1.0f && x <= right + 1.0f && y >= top - 1.0f && y <= bottom + 1.0f)
          << "reflection away from the box's image at " << x << ", " << y;
    }
  }
  EXPECT_GT(areaPixels, 2000);
  EXPECT_GT(reflected, 100);
  // The mirror leaves every pixel outside its area as the plain draw has it.
  hidden.clear();
  const std::vector<bool> changed = differing(mirrored, frame([&] { drawScene(0); }));
  for (size_t k = 0; k < changed.size(); ++k) {
    EXPECT_FALSE(changed[k] && !area[k]) << "pixel " << k % kGoldenWidth << ", " << k / kGoldenWidth;
  }
}

TEST_F(GoldenScenes, Kind2Reflection) {
  buildRoom();
  material(kWaterMaterial, 0x20C0E0, 0x1080A0, 200);
  // A water surface: one face up at y = -0.05 (its reflection faces away),
  // reflecting in the floor's plane y = 0.
  const Vec3 corners[4] = {Vec3(1.0f, -0.05f, 1.0f), Vec3(9.0f, -0.05f, 1.0f), Vec3(9.0f, -0.05f, 5.5f),
                           Vec3(1.0f, -0.05f, 5.5f)};
  const uint32_t faces[6] = {0, 1, 2, 0, 2, 3};
  WorldBuilder b(*w);
  const int32_t tile = b.addMesh(corners, 4, faces, 2, kTypeKind2);
  b.link(roomIndex, tile);
  MeshObject& water = *w->objects[tile].mesh;
  water.setFaceTexture(kWaterMaterial);
  for (int32_t f = 0; f < water.faceCount; ++f) water.faces[f].material = kBlendedFaces;
  water.mirror = 1;
  water.mirrorPlane = Plane(0.0f, 1.0f, 0.0f, 0.0f);
  buildScene();

  // The show's kind-2 frame.
  expectGolden("kind2", [&] {
    Matrix4 identity{};
    identity.setIdentity();
    if (w->drawKind2Prepass()) {
      w->setKind2Pass(1);
      drawScene(0);
      w->drawKind2Objects();
      w->setKind2Pass(0);
      r->setWorldBaseMatrix(&identity.m[0][0]);
    }
    drawScene(1);
    w->drawBumpLightPass(1);
  });

  // The surface's area: where it alone writes depth.
  for (int32_t i = 0; i < w->objectCount; ++i) {
    if (i != tile) hidden.push_back(i);
  }
  frame([&] { drawScene(0); });
  const std::vector<bool> area = depthWritten();
  hidden.clear();
  // The prepass marks the stencil exactly there, whatever else the room
  // holds, and puts the reflection in the floor's plane into the base matrix.
  bool reflecting = false;
  frame([&] { reflecting = w->drawKind2Prepass(); });
  EXPECT_TRUE(reflecting);
  int32_t marked = 0;
  for (int32_t y = 0; y < kGoldenHeight; ++y) {
    for (int32_t x = 0; x < kGoldenWidth; ++x) {
      const bool onSurface = area[static_cast<size_t>(y) * kGoldenWidth + x];
      const DWORD stencil = d3d9SurfaceStencil(r->device->autoDepthStencil, x, y);
      EXPECT_EQ(stencil, onSurface ? 1u : 0u) << x << ", " << y;
      marked += stencil == 1 ? 1 : 0;
    }
  }
  EXPECT_GT(marked, 2000);
  Matrix4 reflection{};
  reflection.setReflection(0.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(std::memcmp(&r->worldBaseMatrix, &reflection, sizeof(reflection)), 0);
}

TEST_F(GoldenScenes, AddedBoxShadow) {
  buildRoom();
  material(kAddedMaterial, 0x40C040, 0x208020);
  // Between the warm light and the floor, left of the box.
  const Vec3 centre(2.0f, -2.5f, 5.5f);
  constexpr float kSide = 0.8f;
  added(centre, kSide, kAddedMaterial, nullptr);
  buildScene();
  const Picture shadowed = expectGolden("shadow", [&] { drawScene(1); });
  const auto withoutGroups = [&] {
    w->drawScene(w->cameraEye, w->cameraEye, kGoldenWidth, kGoldenHeight, 0, 0, 1, 0, 1, 0);
  };
  const Picture plain = frame(withoutGroups);
  // Everything but the room's faces: the boxes, which the group draws again.
  hidden = {roomIndex};
  frame(withoutGroups);
  const std::vector<bool> notRoom = depthWritten();
  hidden.clear();
  // Where the added box's shadow from the warm light falls on the floor.
  const Vec3 lamp = r->lights[0].position;
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (int32_t corner = 0; corner < 8; ++corner) {
    const float h = kSide * 0.5f;
    const Vec3 p(centre.x + ((corner & 1) != 0 ? h : -h), centre.y + ((corner & 2) != 0 ? h : -h),
                 centre.z + ((corner & 4) != 0 ? h : -h));
    const float t = -lamp.y / (p.y - lamp.y);
    float x = 0.0f, y = 0.0f;
    screenPoint(Vec3(lamp.x + t * (p.x - lamp.x), 0.0f, lamp.z + t * (p.z - lamp.z)), &x, &y);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // The room lit without the warm light: the layer the shadow must show.
  recolourLight(0, 0.0f, 0.0f, 0.0f);
  const Picture unlit = frame(withoutGroups);

  // Every room pixel the shadow changes lies in the shadow's reach and shows
  // the layer without the light; every other one is as drawn without groups.
  int32_t darkened = 0;
  for (size_t k = 0; k < shadowed.size(); ++k) {
    if (notRoom[k] || sameWithinOneStep(shadowed[k], plain[k])) continue;
    ++darkened;
    const float x = static_cast<float>(k % kGoldenWidth);
    const float y = static_cast<float>(k / kGoldenWidth);
    EXPECT_TRUE(sameWithinOneStep(shadowed[k], unlit[k])) << "at " << x << ", " << y;
    EXPECT_TRUE(x >= left - 1.0f && x <= right + 1.0f && y >= top - 1.0f && y <= bottom + 1.0f)
        << "darkened away from the shadow at " << x << ", " << y;
  }
  EXPECT_GT(darkened, 100);
}

TEST_F(GoldenScenes, CarriedLamp) {
  buildRoom();
  material(kAddedMaterial, 0x40C040, 0x208020);
  // The lamp's disc and direction textures, as a scene's reset makes them.
  constexpr int32_t kSide = 256;
  const std::vector<uint8_t> disc = opaqueDiscPicture(kSide);
  const std::vector<uint8_t> directions = domeNormalPicture(kSide);
  r->createSquareTexture(kBumpLightTexture, kSide, disc.data(), kSide, 0, disc.size());
  r->createSquareTexture(kBumpLightTexture2, kSide, directions.data(), kSide, 0, directions.size());
  // Near the left wall a small object carries the lamp under it; below the
  // lamp a box shadows the floor from it.
  const Vec3 carrier(1.5f, -3.5f, 6.0f);
  constexpr float kCarrierSide = 0.5f;
  added(carrier, kCarrierSide, kAddedMaterial, "INIT: LIGHT BOTTOM NO SHADOW 1.0 0.9 0.6");
  const Vec3 caster(1.5f, -1.5f, 6.0f);
  constexpr float kCasterSide = 0.6f;
  added(caster, kCasterSide, kAddedMaterial, nullptr);
  // Single-layer builds: the walls' plain containers carry the normals the
  // lamp's pass needs.
  w->setOption(16);
  buildScene();
  ASSERT_GT(w->addedObjects[0].mesh->lightIntensity, 0.0f);
  const Vec3 lamp = carrier.plus(0.0f, kCarrierSide * 0.5f + 0.2f, 0.0f);

  const Picture plain = frame([&] { drawScene(1); });
  const Picture unshadowed = frame([&] {
    drawScene(1);
    w->drawBumpLightPass(0);
  });
  const Picture lit = expectGolden("lamp", [&] {
    drawScene(1);
    w->drawBumpLightPass(1);
  });
  // The room's own pixels: everything else (the boxes) writes depth without it.
  hidden = {roomIndex};
  frame([&] { drawScene(1); });
  const std::vector<bool> notRoom = depthWritten();
  hidden.clear();
  // Where the caster's shadow from the lamp falls on the floor.
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (int32_t corner = 0; corner < 8; ++corner) {
    const float h = kCasterSide * 0.5f;
    const Vec3 p(caster.x + ((corner & 1) != 0 ? h : -h), caster.y + ((corner & 2) != 0 ? h : -h),
                 caster.z + ((corner & 4) != 0 ? h : -h));
    const float t = -lamp.y / (p.y - lamp.y);
    float x = 0.0f, y = 0.0f;
    screenPoint(Vec3(lamp.x + t * (p.x - lamp.x), 0.0f, lamp.z + t * (p.z - lamp.z)), &x, &y);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // The lamp only adds: it brightens the wall and floor around it, and on the
  // room the shadow keeps the lamp off exactly the pixels of the caster's
  // shadow, which the lamp lights when shadows are off.
  int32_t brightened = 0;
  int32_t kept = 0;
  for (size_t k = 0; k < lit.size(); ++k) {
    for (int shift = 0; shift < 24; shift += 8) {
      EXPECT_GE(static_cast<int>((lit[k] >> shift) & 0xFF) + 1, static_cast<int>((plain[k] >> shift) & 0xFF));
    }
    if (!sameWithinOneStep(lit[k], plain[k])) ++brightened;
    if (notRoom[k] || sameWithinOneStep(lit[k], unshadowed[k])) continue;
    ++kept;
    const float x = static_cast<float>(k % kGoldenWidth);
    const float y = static_cast<float>(k / kGoldenWidth);
    EXPECT_TRUE(sameWithinOneStep(lit[k], plain[k])) << "lit inside the shadow at " << x << ", " << y;
    EXPECT_TRUE(x >= left - 1.0f && x <= right + 1.0f && y >= top - 1.0f && y <= bottom + 1.0f)
        << "shadowed away from the caster at " << x << ", " << y;
  }
  EXPECT_GT(brightened, 1000);
  EXPECT_GT(kept, 50);
}

TEST_F(GoldenScenes, ReflectionMappedObject) {
  buildRoom();
  material(kAddedMaterial, 0x40C040, 0x208020);
  const int32_t i = added(Vec3(3.0f, -2.5f, 4.0f), 1.2f, kAddedMaterial, nullptr);
  w->addedObjects[i].mesh->objectType = kAddedEnvMapped;
  buildScene();
  w->setSavedRenderValue(39);
  int32_t target = -1;
  expectGolden("envmap", [&] {
    drawScene(1);
    target = r->currentTarget;
  });
  // The environment view filled the reflection target with the room seen
  // from the object, and the scene's saved target stayed current.
  EXPECT_EQ(target, 39);
  D3DSURFACE_DESC desc{};
  IDirect3DSurface9* const reflection = r->targetSurfaces[w->reflectionTarget - kFirstOffscreenTarget];
  reflection->GetDesc(&desc);
  const Picture seen = surface(reflection, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height));
  size_t black = 0;
  for (const uint32_t p : seen) black += p == 0 ? 1 : 0;
  EXPECT_LT(black, seen.size() / 10);
}

TEST_F(GoldenScenes, BumpMappedKind2Object) {
  buildRoom();
  material(kWaterMaterial, 0x308090, 0x206070);
  const int32_t i = prop(Vec3(1.0f, -2.0f, 5.0f), Vec3(3.0f, 0.0f, 7.0f), kTypeKind2, kWaterMaterial, roomIndex);
  w->objects[i].bumpMapped = 1;
  buildScene();
  const Picture bumped = expectGolden("bump", [&] { drawScene(1); });
  // Pass C draws it: without its layer the object is gone from the picture.
  hidden = {i};
  const std::vector<bool> changed = differing(bumped, frame([&] { drawScene(1); }));
  EXPECT_GT(std::count(changed.begin(), changed.end(), true), 1000);
}

}  // namespace
}  // namespace kro
