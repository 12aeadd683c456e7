// The skinned-object hook of the world-object draws: before each draw of a
// skinned world object the bone palette is handed to its effect for the world
// matrix that draw sends to the device. A skeleton without bones gives every
// palette entry that matrix itself, and the effect's pass loads entry 0 into
// the first four constants, so the device's draw log records it per draw.
#include <gtest/gtest.h>

#include <vector>

#include "tests/world/draw/scene_draw_fixture.h"
#include "world/draw/scene_draw.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

constexpr const char* kPaletteEffect =
    "[DEFINES]\nMATRIX PALETTE[22];\n[TECHNIQUE]\n[POSITION]\noPos=iPos*4PALETTE[0];\n";
constexpr int32_t kSkinnedTag = 5;

class SkinHookTest : public SceneDrawTest {
 protected:
  int32_t addSkinned(const Vec3& c, uint32_t type) {
    const int32_t i = addObject(c, type, kSkinnedTag);
    VertexBufferContainer* const skinned = w->objects[i].layerBuffer;
    skinned->destroy();
    skinned->flags = kTaggedFlags | kContainerSkinned;
    skinned->create(3 * (kSkinnedTag + 1), 6, 0);
    EXPECT_EQ(skinned->loadEffect(kPaletteEffect), nullptr);
    w->objects[i].skeleton = new Skeleton();
    w->objects[i].mesh->ROT = Vec3(0.0f, 30.0f, 0.0f);
    return i;
  }

  // Palette entry 0 as recorded at each draw of the skinned container.
  std::vector<Matrix4> recordedPalettes() const {
    std::vector<Matrix4> out;
    for (const DrawRecord& d : device->drawLog) {
      if (d.kind != DrawRecord::kIndexed || d.numVertices != 3 * (kSkinnedTag + 1)) continue;
      Matrix4 m{};
      // Registers hold the matrix's columns.
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) m.m[row][col] = d.vertexConstants[col][row];
      }
      out.push_back(m);
    }
    return out;
  }

  static void expectMatrix(const Matrix4& got, const Matrix4& want, const char* what) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR((&got.m[0][0])[k], (&want.m[0][0])[k], 1e-4f) << what << " " << k;
  }
};

TEST_F(SkinHookTest, EveryWorldObjectDrawGetsItsOwnWorldMatrix) {
  const int32_t floor = addObject(Vec3(0.0f, -0.5f, 10.0f), 0, 0);
  w->objects[floor].mesh->mirror = 1;
  w->objects[floor].mesh->mirrorPlane = Plane(0.0f, 1.0f, 0.0f, 2.0f);
  const int32_t s = addSkinned(Vec3(0.0f, 1.0f, 12.0f), 0);
  build().link(floor, s);
  const Matrix4 m = worldObjectMatrix(*w->objects[s].mesh);
  Matrix4 base{};
  base.setIdentity();
  base.translate(0.0f, 0.0f, 3.0f);
  Matrix4 reflection{};
  reflection.setReflection(0.0f, 1.0f, 0.0f, 2.0f);
  const Matrix4 moved = multiplyMatrices(m, base);
  const Matrix4 reflected = multiplyMatrices(m, reflection);

  enum Run { kBaseMatrix, kMirrors, kEnvironment };
  struct Step {
    const char* name;
    Run run;
    std::vector<Matrix4> expected;
  };
  const Step kSteps[] = {
      // Passes A and D under a base matrix.
      {"scene draw with a base matrix", kBaseMatrix, {moved, moved}},
      // Pass A, the reflection, pass D (an effect draw is one call).
      {"scene draw with the mirror pass", kMirrors, {m, reflected, m}},
      {"environment view", kEnvironment, {m}},
  };
  Matrix4 identity{};
  identity.setIdentity();
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visible = 1;
    device->drawLog.clear();
    if (step.run == kBaseMatrix) {
      r->setWorldBaseMatrix(&base.m[0][0]);
      drawScene(0, 0, 0);
      r->setWorldBaseMatrix(&identity.m[0][0]);
    } else if (step.run == kMirrors) {
      drawScene(1, 1, 1);
    } else {
      w->renderEnvironmentView(Vec3(0.0f, 1.0f, 30.0f), addAdded(Vec3(0.0f, 1.0f, 11.0f), 1, 20));
    }
    const std::vector<Matrix4> got = recordedPalettes();
    ASSERT_EQ(got.size(), step.expected.size());
    for (size_t k = 0; k < got.size(); ++k) expectMatrix(got[k], step.expected[k], step.name);
  }
}

TEST_F(SkinHookTest, Kind2PassesHandTheirMatrixToo) {
  const int32_t s = addSkinned(Vec3(0.0f, -0.5f, 10.0f), kTypeKind2);
  w->objects[s].mesh->mirror = 1;
  w->objects[s].mesh->mirrorPlane = Plane(0.0f, 1.0f, 0.0f, 0.0f);
  w->cameraEye = Vec3(0.0f, 1.0f, 0.0f);  // in front: the prepass stamps depth
  const Matrix4 m = worldObjectMatrix(*w->objects[s].mesh);
  EXPECT_FALSE(w->drawKind2Prepass());
  w->kind2Pass = 1;
  w->drawKind2Objects();
  const std::vector<Matrix4> got = recordedPalettes();
  ASSERT_EQ(got.size(), 2u);  // the stamp of each
  for (const Matrix4& p : got) expectMatrix(p, m, "kind-2");
}

}  // namespace
}  // namespace kro
