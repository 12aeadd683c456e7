// The bump-light pass on the software device: after the shadow volumes of
// the added objects near a lamp, the lit draws lay the lamp's light over
// surfaces already in the depth buffer, so they must pass at equal depth.
#include <gtest/gtest.h>

#include "tests/world/golden_fixture.h"

namespace kro {
namespace {

constexpr uint16_t kWallMaterial = 0;
constexpr uint16_t kLampMaterial = 1;
// The build option that gives every world object a plain container.
constexpr int32_t kSingleLayerOption = 16;

class BumpLightDepth : public GoldenSceneTest {};

TEST_F(BumpLightDepth, LitDrawsAfterTheVolumesPassAtEqualDepth) {
  material(kWallMaterial, 0xB0B0B0, 0x787878);
  material(kLampMaterial, 0x40C040, 0x208020);
  room(Vec3(0.0f, -6.0f, 0.0f), Vec3(10.0f, 0.0f, 10.0f), kWallMaterial);
  light(Vec3(5.0f, -4.5f, 4.0f), 0.3f, 0.3f, 0.3f);
  look(Vec3(5.0f, -3.5f, 0.5f), Vec3(0.0f, 0.35f, 1.0f));
  w->setOption(kSingleLayerOption);
  // A box near the right wall carrying a lamp above it; the box casts the
  // lamp's shadow.
  added(Vec3(8.5f, -1.0f, 7.0f), 1.0f, kLampMaterial, "INIT: LIGHT 1.0 0.9 0.6 TOP");
  buildScene();
  ASSERT_GT(w->addedObjects[0].mesh->lightIntensity, 0.0f);
  ASSERT_NE(w->addedObjects[0].shadowVolume, nullptr);

  size_t first = 0;
  frame([&] {
    drawScene(1);
    first = r->device->drawLog.size();
    w->drawBumpLightPass(1);
  });
  // The volume draws count in the stencil (function always); the lit draws
  // test it (equal to 0).
  int32_t volumes = 0;
  int32_t lit = 0;
  for (size_t k = first; k < r->device->drawLog.size(); ++k) {
    const DrawRecord& d = r->device->drawLog[k];
    if (d.renderStates[D3DRS_STENCILENABLE] == 0) continue;
    if (d.renderStates[D3DRS_STENCILFUNC] == D3DCMP_ALWAYS) {
      ++volumes;
      continue;
    }
    ++lit;
    EXPECT_EQ(d.renderStates[D3DRS_STENCILFUNC], static_cast<DWORD>(D3DCMP_EQUAL)) << "draw " << k;
    EXPECT_EQ(d.renderStates[D3DRS_ZFUNC], static_cast<DWORD>(D3DCMP_LESSEQUAL)) << "draw " << k;
  }
  EXPECT_EQ(volumes, 1);
  // The room and the lamp's box.
  EXPECT_EQ(lit, 2);
}

}  // namespace
}  // namespace kro
