// The show's object files with a bad number (NaN, +Inf, -Inf, 1e30, 3e38) in
// one field class, each in place of the show's file: the scene that reads it
// plays its frames, and the sanitizers see no undefined behaviour on the way.
// A table of file x field class x value, one test each.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "demo/scenes/fishes/fishes_scene.h"
#include "demo/scenes/galaxy/tore_scene.h"
#include "demo/scenes/objects/paon_scene.h"
#include "demo/scenes/objects/synapse_scene.h"
#include "tests/demo/scenes/glow_scene_fixture.h"
#include "tools/scene_maker/object_file_writer.h"
#include "tools/show_data/show_data.h"

namespace kro {
namespace {

// A show file, the key of its first node and the scene that reads it, played
// at a second before its end.
struct ShowObject {
  const char* name;  // in data/, and in the test names
  ObjectFileWriter (*make)();
  uint32_t nodeKey;
  bool (*play)();
  uint32_t second;
};

const ShowObject kObjects[] = {
    {"tore", showToreObject, 0, runToreScene, 100},
    {"fishes", fishesObjectFile, 0, runFishesScene, 70},
    {"plume", showPlumeObject, 1, runPaonScene, 100},
    {"synapse", showSynapseObject, 1, [] { return runSynapseScene(700); }, 100},
};

// The field classes the format holds, each bad in all of its numbers (x, y
// and z of a rotation). A camera or a light holds a node's transforms alone.
enum class FieldClass { kNodePosition, kNodeRotation, kKeyPosition, kKeyRotation, kVertexPosition, kVertexUv };
const char* const kFieldNames[] = {"NodePosition", "NodeRotation", "KeyPosition",
                                   "KeyRotation",  "VertexPosition", "VertexUv"};

const float kValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, 3e38f};
const char* const kValueNames[] = {"NaN", "PlusInf", "MinusInf", "1e30", "3e38"};

// The show's file with the value in the field class: in the first node's
// transform or the first vertex through the writer's record of where they
// lie, or in the second of two keys of the first node. The show's files hold
// no keys: the key chunk goes before the end tag, the last four bytes of the
// stream (ObjectFileWriter::end).
std::vector<uint8_t> damagedFile(const ShowObject& object, FieldClass field, float value) {
  ObjectFileWriter w = object.make();
  const Quaternion still(1.0f, 0.0f, 0.0f, 0.0f);
  ObjectKeyFrame keys[2] = {{0, Vec3(0.0f, 0.0f, 0.0f), still}, {10, Vec3(0.0f, 0.0f, 0.0f), still}};
  switch (field) {
    case FieldClass::kNodePosition: EXPECT_TRUE(w.overwriteFirst(ObjectField::kNodePosition, value)); break;
    case FieldClass::kNodeRotation: EXPECT_TRUE(w.overwriteFirst(ObjectField::kNodeRotation, value)); break;
    case FieldClass::kVertexPosition: EXPECT_TRUE(w.overwriteFirst(ObjectField::kVertexPosition, value)); break;
    case FieldClass::kVertexUv: EXPECT_TRUE(w.overwriteFirst(ObjectField::kVertexUv, value)); break;
    case FieldClass::kKeyPosition:
    case FieldClass::kKeyRotation:
      if (field == FieldClass::kKeyPosition) {
        keys[1].position = Vec3(value, value, value);
      } else {
        keys[1].rotation = Quaternion(1.0f, value, value, value);
      }
      w.stream.resize(w.stream.size() - 4);
      w.keyFrames(object.nodeKey, 0, keys, 2);  // flags 0: position and rotation
      w.end();
      break;
  }
  return w.file(UINT32_MAX);
}

using Case = std::tuple<size_t, FieldClass, size_t>;  // object, field class, value

class DamagedObjectNumbers : public GlowSceneTest, public testing::WithParamInterface<Case> {};

TEST_P(DamagedObjectNumbers, TheSceneThatReadsTheFilePlaysItsFrames) {
  const ShowObject& object = kObjects[std::get<0>(GetParam())];
  const std::string file = std::string(object.name) + ".3d";
  const std::vector<uint8_t> bytes = damagedFile(object, std::get<1>(GetParam()), kValues[std::get<2>(GetParam())]);
  ASSERT_FALSE(bytes.empty());
  replaceDataFile(file, &bytes);
  int drawn = -1;
  EXPECT_TRUE(runUntilKey(object.play, object.second, VK_SPACE, 2, 100, &drawn));
  EXPECT_EQ(drawn, 2);
}

INSTANTIATE_TEST_SUITE_P(
    ShowObjects, DamagedObjectNumbers,
    testing::Combine(testing::Range<size_t>(0, std::size(kObjects)),
                     testing::Values(FieldClass::kNodePosition, FieldClass::kNodeRotation, FieldClass::kKeyPosition,
                                     FieldClass::kKeyRotation, FieldClass::kVertexPosition, FieldClass::kVertexUv),
                     testing::Range<size_t>(0, std::size(kValues))),
    [](const testing::TestParamInfo<Case>& info) {
      return std::string(kObjects[std::get<0>(info.param)].name) + "_" +
             kFieldNames[static_cast<size_t>(std::get<1>(info.param))] + "_" + kValueNames[std::get<2>(info.param)];
    });

}  // namespace
}  // namespace kro
