// Scene files with damaged numbers: the show's KRO scene kinds written by the
// scene maker with NaN, an infinity or a huge value in one class of the fields
// a user's file holds, loaded by the scene player as the show loads it and
// played for a few frames. Whatever the number, the load refuses the file with
// its notice or the scene plays: the sanitizer tree stops on any undefined
// operation on the way. One kind per case, turning with field and value, so
// that every kind meets every value and each field most kinds. The scene
// format holds no particle numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <tuple>

#include <unistd.h>

#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scenes/kro/bouquet_scene.h"
#include "demo/scenes/kro/stars_scene.h"
#include "demo/scenes/kro/tiges_scene.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/demo/scenes/scene_test.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr int kFrames = 2;

enum class Field {
  kLightColour,
  kLightAttenuation,
  kLightRange,
  kCameraStart,  // the start record and key 0
  kCameraKeys,   // every key after the first
  kAddedTrack,
  kAddedRotation,
  kVertexPositions,
  kTextureCoordinates,
  kObjectPosition,
  kObjectRotation,
  kPlantGrowth,
  kPlantPosition,
};

const struct {
  Field field;
  const char* name;
} kFields[] = {
    {Field::kLightColour, "LightColour"},
    {Field::kLightAttenuation, "LightAttenuation"},
    {Field::kLightRange, "LightRange"},
    {Field::kCameraStart, "CameraStart"},
    {Field::kCameraKeys, "CameraKeys"},
    {Field::kAddedTrack, "AddedTrack"},
    {Field::kAddedRotation, "AddedRotation"},
    {Field::kVertexPositions, "VertexPositions"},
    {Field::kTextureCoordinates, "TextureCoordinates"},
    {Field::kObjectPosition, "ObjectPosition"},
    {Field::kObjectRotation, "ObjectRotation"},
    {Field::kPlantGrowth, "PlantGrowth"},
    {Field::kPlantPosition, "PlantPosition"},
};

const struct {
  float value;
  const char* name;
} kValues[] = {
    {NAN, "NaN"}, {INFINITY, "PlusInf"}, {-INFINITY, "MinusInf"}, {1e30f, "1e30"}, {3e38f, "3e38"},
};

// The show's scene files with the choices they are written with, and the
// frame each is played with: the three KRO scenes their own, the others (whose
// scenes draw in frames of their own) the plain one without glow.
struct SceneKind {
  const char* name;
  SceneDescription (*describe)();
  SceneChoices choices;
  KroScenePlay (*prepare)();
};

KroScenePlay plainFrames() { return prepareTigesFrames(0, 0, 0, 500); }
KroScenePlay tigesFrames() { return prepareTigesFrames(0, 0, 5, 500); }
KroScenePlay starsFrames() { return prepareStarsFrames(nullptr, nullptr, 6, 500); }
KroScenePlay bouquetFrames() { return prepareBouquetFrames(0, 0); }

const SceneKind kKinds[] = {
    {"physic", describePhysicScene, SceneChoices{}, plainFrames},
    {"bol", describeBolScene, SceneChoices{}, plainFrames},
    {"tiges", describeTigesScene, SceneChoices{0, false, true}, tigesFrames},
    {"stars", describeStarsScene, SceneChoices{0, false, true}, starsFrames},
    {"bouquet", describeBouquetScene, SceneChoices{}, bouquetFrames},
    {"mosaic_low", describeMosaicLowScene, SceneChoices{}, plainFrames},
};

Vec3 run3(float v) { return Vec3(v, v, v); }

// A description's shape functions take no context: the shape a damaged
// object had and the value its first vertex takes come through here.
struct ShapeDamage {
  void (*shape)(MeshObject& m);
  Vec3 size;
  float value;
  bool coordinates;  // its texture coordinates, else its position
};
ShapeDamage shapeDamage{};

void damagedShape(MeshObject& m) {
  if (shapeDamage.shape != nullptr) {
    shapeDamage.shape(m);
  } else {
    m.makeBox(shapeDamage.size.x, shapeDamage.size.y, shapeDamage.size.z);
  }
  if (m.vertexCount == 0) return;
  const float v = shapeDamage.value;
  if (!shapeDamage.coordinates) {
    m.vertices[0].position = run3(v);
    return;
  }
  m.vertices[0].uv0.set(v, v);
  m.vertices[0].uv1.set(v, v);
  for (int32_t f = 0; f < m.faceCount; ++f) {
    for (int c = 0; c < 3; ++c) {
      if (m.faces[f].v[c] == 0) m.faces[f].uv[c].set(v, v);
    }
  }
}

constexpr int32_t kGrowthValues = 9;

// A plant near the middle of the scene, the place every kind has.
PlantDescription plainPlant(float x) {
  PlantDescription p;
  p.position = Vec3(x, 0.0f, 0.5f);
  for (uint32_t k = 0; k < 10; ++k) p.values[k] = 18 + k;
  return p;
}

// The added object a track or rotation goes to: the kind's first, or a small
// box of its own in kinds without one.
AddedObjectDescription& firstAdded(SceneDescription& d) {
  if (d.added.empty()) {
    ObjectDescription box;
    box.name = "probe";
    box.size = Vec3(0.3f, 0.3f, 0.3f);
    box.POS = Vec3(0.0f, -1.0f, 0.0f);
    d.added.push_back(AddedObjectDescription{box, "NAME probe\n"});
  }
  return d.added[0];
}

// Whether the kind's description holds the field: lights and the camera path
// are not in every kind; every other field is, or is added.
bool holds(const SceneDescription& d, Field field) {
  switch (field) {
    case Field::kLightColour:
    case Field::kLightAttenuation:
    case Field::kLightRange:
      return !d.lights.empty();
    case Field::kCameraStart:
    case Field::kCameraKeys:
    case Field::kAddedTrack:
      return d.cameraPath.size() >= 2;
    default:
      return true;
  }
}

// The description with the field damaged.
void damage(SceneDescription& d, Field field, float v) {
  switch (field) {
    case Field::kLightColour:
    case Field::kLightAttenuation:
    case Field::kLightRange: {
      LightDescription& l = d.lights[0];
      if (field == Field::kLightColour) l.colour = run3(v);
      if (field == Field::kLightAttenuation) l.attenuation = v;
      if (field == Field::kLightRange) l.range = v;
      return;
    }
    case Field::kCameraStart:
      d.cameraPath[0] = CameraKey{run3(v), run3(v), v};
      return;
    case Field::kCameraKeys:
      for (size_t k = 1; k < d.cameraPath.size(); ++k) d.cameraPath[k] = CameraKey{run3(v), run3(v), v};
      return;
    case Field::kAddedTrack:
      firstAdded(d).positionKeys.assign(d.cameraPath.size(), run3(v));
      return;
    case Field::kAddedRotation:
      firstAdded(d).object.ROT = run3(v);
      return;
    case Field::kVertexPositions:
    case Field::kTextureCoordinates: {
      ObjectDescription& o = d.objects[0];
      shapeDamage = ShapeDamage{o.shape, o.size, v, field == Field::kTextureCoordinates};
      o.shape = damagedShape;
      return;
    }
    case Field::kObjectPosition:
      d.objects[0].POS = run3(v);
      return;
    case Field::kObjectRotation:
      d.objects[0].ROT = run3(v);
      return;
    case Field::kPlantGrowth:
      // Plant k has its growth value k damaged, the others as grown plants have them.
      for (int32_t k = 0; k < kGrowthValues; ++k) {
        d.plants.push_back(plainPlant(0.25f * static_cast<float>(k)));
        d.plants.back().growth[k] = v;
      }
      return;
    case Field::kPlantPosition:
      d.plants.push_back(plainPlant(0.5f));
      d.plants.back().position = run3(v);
      return;
  }
}

using Param = std::tuple<size_t, size_t>;  // field, value

class DamagedSceneNumbers : public SceneTest, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    setenv("KRO_CLOCK", "virtual:100", 1);
    // The show's smallest screen but smaller still: the frames only have to run.
    chosenWidth = 320;
    chosenHeight = 240;
    SceneTest::SetUp();
    startFade(0, 0);
  }
  void TearDown() override {
    releaseKroScene();
    std::remove(path().c_str());
    SceneTest::TearDown();
    restoreShowScreen();
  }

  static std::string path() { return "damaged_" + std::to_string(getpid()) + ".kro"; }

  // The file written as the show's data writes that kind (the maker takes any
  // number), then loaded and played as the show plays it, or refused and
  // skipped with its notice and the World emptied.
  static void writeAndPlay(const SceneKind& kind, const SceneDescription& d) {
    std::remove(path().c_str());
    ASSERT_TRUE(writeSceneFile(d, kind.choices, path().c_str()));
    resetSceneSystem();
    if (!loadScene(path().c_str())) {
      skipKroScene(path().c_str());
      EXPECT_EQ(world.objectCount, 0);
      return;
    }
    const KroScenePlay play = kind.prepare();
    for (int frame = 0; frame < kFrames; ++frame) {
      ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
    }
    releaseKroScene();
  }
};

TEST_P(DamagedSceneNumbers, TheFileIsRefusedOrPlays) {
  const size_t f = std::get<0>(GetParam());
  const size_t v = std::get<1>(GetParam());
  // The kind turns with field and value, passing over kinds without the field.
  for (size_t turn = 0; turn < std::size(kKinds); ++turn) {
    const SceneKind& kind = kKinds[(f + v + turn) % std::size(kKinds)];
    SceneDescription d = kind.describe();
    if (!holds(d, kFields[f].field)) continue;
    SCOPED_TRACE(kind.name);
    damage(d, kFields[f].field, kValues[v].value);
    writeAndPlay(kind, d);
    return;
  }
  FAIL() << "no kind holds the field";
}

INSTANTIATE_TEST_SUITE_P(FieldByValue, DamagedSceneNumbers,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kFields)),
                                            ::testing::Range<size_t>(0, std::size(kValues))),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(kFields[std::get<0>(info.param)].name) + "_" +
                                  kValues[std::get<1>(info.param)].name;
                         });

}  // namespace
}  // namespace kro
