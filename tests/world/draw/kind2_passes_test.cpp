// The kind-2 passes: the prepass that marks or stamps the reflective kind-2
// surfaces and sets the reflection, and the bump draw of pass C with its
// parameter set and draw-group callback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/world/draw/scene_draw_fixture.h"
#include "world/draw/effect_slots.h"
#include "world/draw/scene_draw.h"

namespace kro {
namespace {

// Sets up three reflective kind-2 surfaces and one without a mirror, so a test can tell which ones
// a pass picks. The surfaces must be added first, because the loop in SetUp reaches them as
// objects 0 to 2.
class Kind2Test : public SceneDrawTest {
 protected:
  void SetUp() override {
    SceneDrawTest::SetUp();
    r->stencilEnabled = 1;
    hidden = addObject(Vec3(-2.0f, -0.5f, 10.0f), kTypeKind2, 0);
    first = addObject(Vec3(0.0f, -0.5f, 10.0f), kTypeKind2, 1);
    second = addObject(Vec3(2.0f, -0.5f, 10.0f), kTypeKind2, 2);
    plainKind2 = addObject(Vec3(0.0f, 2.0f, 10.0f), kTypeKind2, 3);
    // The planes are y = -3, y = -1 and y = -2 for hidden, first and second. The differing
    // distances show in the reflection matrix whose plane was used.
    const Plane planes[3] = {{0, 1, 0, 3}, {0, 1, 0, 1}, {0, 1, 0, 2}};
    for (int32_t i = 0; i < 3; ++i) {
      w->objects[i].mesh->mirror = 1;
      w->objects[i].mesh->mirrorPlane = planes[i];
    }
    w->objects[hidden].mesh->visible = 0;
  }
  int32_t quads() const {
    int32_t n = 0;
    // The comparison adds 1 for each user-pointer draw and 0 for the rest.
    for (const DrawRecord& d : device->drawLog) n += d.kind == DrawRecord::kPrimitiveUP;
    return n;
  }
  int32_t hidden = 0, first = 0, second = 0, plainKind2 = 0;
};

TEST_F(Kind2Test, PrepassMarksEverySurfaceAndReflectsInTheFirstVisible) {
  struct Case {
    const char* name;
    Vec3 eye;
    bool anyVisible;
    bool result;
    std::vector<Drawn> drawn;
    int32_t quads;
  };
  // Every reflective kind-2 object is drawn, visible or not; only the
  // blended groups mark or stamp.
  const std::vector<Drawn> all = {{0, true}, {1, true}, {2, true}};
  // An eye at y = -5 gives -5 + 1 = -4 on the first visible plane, so it is behind; y = 5 gives 6,
  // in front.
  const Case kCases[] = {
      {"eye behind the first visible plane", Vec3(0, -5, 0), true, true, all, 1},
      {"eye in front: depth only", Vec3(0, 5, 0), true, false, all, 0},
      {"no visible reflective object", Vec3(0, -5, 0), false, false, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both flags are set again for each case since the last case clears them; the hidden object
    // stays invisible throughout.
    w->objects[first].mesh->visible = c.anyVisible ? 1 : 0;
    w->objects[second].mesh->visible = c.anyVisible ? 1 : 0;
    w->cameraEye = c.eye;
    Matrix4 identity{};
    identity.setIdentity();
    // A case that reflects leaves its matrix in the renderer, so each case starts again from the
    // identity.
    r->setWorldBaseMatrix(&identity.m[0][0]);
    device->drawLog.clear();
    EXPECT_EQ(w->drawKind2Prepass(), c.result);
    EXPECT_EQ(drawn(), c.drawn);
    EXPECT_EQ(quads(), c.quads);  // the black quad behind the marks
    Matrix4 expected = identity;
    if (c.result) expected.setReflection(0, 1, 0, 1);
    // The comparison is bit for bit, so the expected matrix is built with the same setReflection
    // call on an identity.
    EXPECT_EQ(std::memcmp(&r->worldBaseMatrix, &expected, sizeof(expected)), 0);
  }
}

// With kind2Pass at 0 the call must draw nothing; at 1 it draws the three mirrors, the invisible
// one included, but not plainKind2.
TEST_F(Kind2Test, Kind2ObjectsStampOnlyDuringTheKind2Pass) {
  w->kind2Pass = 0;
  w->drawKind2Objects();
  EXPECT_TRUE(drawn().empty());
  w->kind2Pass = 1;
  w->drawKind2Objects();
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{0, true}, {1, true}, {2, true}}));
  EXPECT_EQ(device->state.renderStates[D3DRS_ZFUNC], static_cast<DWORD>(D3DCMP_LESSEQUAL));
}

// Declares each parameter the test reads back; the technique itself only passes the position
// through.
constexpr const char* kBumpEffect =
    "[DEFINES]\nTEXTURE Tex;\nTEXTURE Bump;\nVECTOR Light;\nVECTOR Color;\nVECTOR Light2;\nVECTOR Color2;\n"
    "VECTOR Attenuation;\nVECTOR Attenuation2;\nVECTOR Camera;\n[TECHNIQUE]\n[POSITION]\noPos=iPos;\n";

TEST_F(SceneDrawTest, PassCDrawsBumpedKind2WithTheSunAndSecondLight) {
  const int32_t bumped = addObject(Vec3(0.0f, 0.0f, 10.0f), kTypeKind2, 0);
  w->objects[bumped].bumpMapped = 1;
  for (DrawGroup* g : {&w->objects[bumped].layerBuffer->drawGroups.head->payload,
                       &w->objects[bumped].layerBuffer->drawGroups.tail->payload}) {
    g->tag = 3;  // both lights
  }
  const int32_t second = build().addLight(Vec3(4.0f, 5.0f, 6.0f));
  r->lights[second].colour = Vec3(0.25f, 0.5f, 0.75f);
  w->objects[bumped].mesh->lightSlots[1] = second;
  VertexBufferContainer* const slot = new VertexBufferContainer();
  slot->bindRenderer(r.get());
  slot->makeDefaultCube();
  ASSERT_EQ(slot->loadEffect(kBumpEffect), nullptr);
  w->effectSlots[kSlotWorldBump] = slot;
  // Kept to check that the frame leaves the renderer's light count as it found it.
  const int32_t lights = r->lightCount;

  device->drawLog.clear();
  drawScene(0, 0, 0);
  // Only pass C draws it, group by group with the callback.
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{0, false}, {0, true}}));
  EXPECT_EQ(currentBumpObject, bumped);
  EXPECT_EQ(r->lightCount, lights);
  // Looks the parameter up anew on each call, so the checks after the second drawScene see that
  // frame's values. The name must be declared in kBumpEffect.
  auto param = [&](const char* name) { return slot->effect->findParameter(name)->values; };
  const Vec3 s = unitSunDirection(*w);
  // The sun is given as a point 250 units from the object at (0, 0, 10), against the sun's
  // direction.
  EXPECT_FLOAT_EQ(param("Light")[1], 0.0f - 250.0f * s.y);
  EXPECT_FLOAT_EQ(param("Light")[2], 10.0f - 250.0f * s.z);
  EXPECT_FLOAT_EQ(param("Attenuation")[0], 1.0f / 0.002f);
  EXPECT_FLOAT_EQ(param("Color")[2], w->sunColour[2]);
  EXPECT_FLOAT_EQ(param("Color2")[1], 0.5f);
  EXPECT_FLOAT_EQ(param("Light2")[0], 4.0f);
  EXPECT_FLOAT_EQ(param("Camera")[2], 0.0f);

  // No second light: its colour and attenuation go to 0, "Light2" stays.
  w->objects[bumped].mesh->lightSlots[1] = -3;
  drawScene(0, 0, 0);
  EXPECT_FLOAT_EQ(param("Color2")[1], 0.0f);
  EXPECT_FLOAT_EQ(param("Attenuation2")[0], 0.0f);
  EXPECT_FLOAT_EQ(param("Light2")[0], 4.0f);
  // Override and callback must be null after the frame, or they would still be set for later
  // draws.
  EXPECT_EQ(r->effectOverride, nullptr);
  EXPECT_EQ(r->groupCallback8, nullptr);
}

}  // namespace
}  // namespace kro
