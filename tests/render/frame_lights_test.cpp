// The light table: records and device lights of point and directional lights,
// disabling, indices outside the table, and the nearest-light search.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/renderer.h"
#include "tests/render/renderer_on_device.h"

namespace kro {
namespace {

// The tests read each light back from the device through these two helpers, so the renderer's own
// LightRecord and the light Direct3D was given are checked separately.
class LightTest : public RendererOnDevice {
 protected:  D3DLIGHT9 deviceLightAt(DWORD index) {
    D3DLIGHT9 light{};
    // GetLight fails for an index that was never set, so this also proves that the light reached
    // the device.
    EXPECT_EQ(device->GetLight(index, &light), D3D_OK);
    return light;
  }
  BOOL enabledAt(DWORD index) {
    // The result of the call is not checked. Starting from FALSE, a call that fails without
    // writing reads as a light switched off.
    BOOL on = FALSE;
    device->GetLightEnable(index, &on);
    return on;
  }
};

TEST_F(LightTest, PointLightRecordAndDeviceLight) {
  r->setAmbient(0.5f, 0.5f, 0.5f);
  r->setPointLight(7, Vec3(1, 2, 3), 0.25f, 0.5f, 0.75f, 0.01f, 300.0f);
  const LightRecord& rec = r->lights[7];
  EXPECT_EQ(r->lightUsed[7], 1);
  EXPECT_EQ(rec.type, 0);
  EXPECT_EQ(rec.position.y, 2.0f);
  EXPECT_EQ(rec.colour.z, 0.75f);
  EXPECT_EQ(rec.attenuation, 0.01f);
  EXPECT_EQ(rec.range, 300.0f);
  // The record holds alpha 1 while the device light below has alpha 0, so the device colour is no
  // plain copy of these four floats.
  EXPECT_EQ(rec.diffuse[3], 1.0f);
  EXPECT_EQ(rec.baseDiffuse[1], 0.5f);
  EXPECT_EQ(rec.specular[0], 1.0f);
  EXPECT_EQ(rec.enabled, 0);

  const D3DLIGHT9 light = deviceLightAt(7);
  EXPECT_EQ(light.Type, D3DLIGHT_POINT);
  EXPECT_EQ(light.Diffuse.r, 0.25f);
  EXPECT_EQ(light.Diffuse.b, 0.75f);
  EXPECT_EQ(light.Diffuse.a, 0.0f);
  EXPECT_EQ(light.Specular.g, 1.0f);
  EXPECT_EQ(light.Specular.a, 0.0f);
  // Ambient is black whatever the scene's ambient is.
  EXPECT_EQ(light.Ambient.r, 0.0f);
  EXPECT_EQ(light.Position.z, 3.0f);
  EXPECT_EQ(light.Range, 300.0f);
  EXPECT_EQ(light.Attenuation0, 1.0f);
  // The attenuation argument becomes the linear term. With the constant term at 1, a point 100
  // units away gets 1 / (1 + 0.01 x 100), half the light.
  EXPECT_EQ(light.Attenuation1, 0.01f);
  EXPECT_EQ(light.Attenuation2, 0.0f);
  // Setting a light does not switch it on.
  EXPECT_FALSE(enabledAt(7));
}

TEST_F(LightTest, DirectionalLightIsNormalisedAndKeepsColourAndRange) {
  // A point light fills the slot first, so that the colour and range it leaves behind can be told
  // from anything the directional call writes.
  r->setPointLight(4, Vec3(9, 9, 9), 0.1f, 0.2f, 0.3f, 0.5f, 50.0f);
  r->setDirectionalLight(4, Vec3(0, 0, -4), 1.0f, 0.0f, 0.5f);
  const LightRecord& rec = r->lights[4];
  EXPECT_EQ(rec.type, 1);
  // For a directional light, position holds the unit direction: (0, 0, -4) has length 4, which
  // gives z = -1.
  EXPECT_EQ(rec.position.z, -1.0f);
  EXPECT_EQ(rec.attenuation, 0.0f);
  EXPECT_EQ(rec.colour.x, 0.1f);  // left as it was
  EXPECT_EQ(rec.range, 50.0f);
  EXPECT_EQ(rec.diffuse[2], 0.5f);
  const D3DLIGHT9 light = deviceLightAt(4);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction.z, -1.0f);
  EXPECT_EQ(light.Diffuse.r, 1.0f);
  // The record still has the 50 of the earlier point light, but that old range must not reach the
  // device.
  EXPECT_EQ(light.Range, 0.0f);

  // A zero direction stays zero.
  r->setDirectionalLight(5, Vec3(0, 0, 0), 1, 1, 1);
  // Dividing by a length of 0 would give NaN, which compares unequal to 0 and would fail here.
  EXPECT_EQ(r->lights[5].position.lengthSquared(), 0.0f);
}

TEST_F(LightTest, EnableAndDisable) {
  r->setPointLight(2, Vec3(0, 0, 0), 1, 1, 1, 0, 10);
  r->enableLight(2);
  EXPECT_EQ(r->lights[2].enabled, 1);
  EXPECT_TRUE(enabledAt(2));
  // Something dimmed the colour in use; disabling restores the colour as set.
  r->lights[2].diffuse[0] = 0.0f;
  r->disableLight(2);
  EXPECT_EQ(r->lights[2].enabled, 0);
  EXPECT_EQ(r->lights[2].diffuse[0], 1.0f);
  EXPECT_FALSE(enabledAt(2));
  // Only the record was dimmed. Sending the light to the device before restoring its colour would
  // show 0 here.
  EXPECT_EQ(deviceLightAt(2).Diffuse.r, 1.0f);
}

TEST_F(LightTest, IndicesOutsideTheTableAreIgnored) {
  // -1 and 1024 lie just outside the valid 0 to 1023. The last value is the smallest int32_t,
  // written as a difference because 2147483648 does not fit an int.
  for (const int32_t index : {-1, 1024, 5000, -2147483647 - 1}) {
    r->setPointLight(index, Vec3(1, 1, 1), 1, 1, 1, 0, 10);
    r->setDirectionalLight(index, Vec3(1, 0, 0), 1, 1, 1);
    r->enableLight(index);
    r->disableLight(index);
  }
  EXPECT_TRUE(device->state.lights.empty());
  for (int i = 0; i < kLightCount; ++i) {
    ASSERT_EQ(r->lightUsed[i], 0) << i;
    ASSERT_EQ(r->lights[i].enabled, 0) << i;
  }
  r->setPointLight(1023, Vec3(1, 1, 1), 1, 1, 1, 0, 10);
  EXPECT_EQ(r->lightUsed[1023], 1);
}

TEST_F(LightTest, NearestLightSearch) {
  struct Light {
    int32_t index;
    Vec3 at;
  };
  struct Case {
    const char* what;
    std::vector<Light> enabled;
    int32_t skipped;  // -1: nearestLight
    int32_t expected;
  };
  // Searches start at the origin. In the first case lights 5 and 3 are both 2 units away and 5 is
  // switched on first, yet 3 wins: the index settles a tie, not the order of enabling.
  const std::vector<Case> kCases = {
      {"equal distance keeps the lower index", {{5, Vec3(0, 0, 2)}, {3, Vec3(2, 0, 0)}}, -1, 3},
      {"the nearest wins", {{1, Vec3(5, 0, 0)}, {9, Vec3(0, 1, 0)}}, -1, 9},
      {"lights from 64 on are never considered", {{70, Vec3(0, 0, 0)}}, -1, -1},
      {"none enabled", {}, -1, -1},
      {"the skipped light is left out", {{1, Vec3(1, 0, 0)}, {2, Vec3(3, 0, 0)}}, 1, 2},
      {"skipping the only light", {{1, Vec3(1, 0, 0)}}, 1, -1},
  };
  for (const Case& c : kCases) {
    // A new Renderer for each case keeps the lights of one case out of the next. It has no device,
    // since the search reads only the light table.
    const auto fresh = std::make_unique<Renderer>();
    for (const Light& l : c.enabled) {
      fresh->setPointLight(l.index, l.at, 1, 1, 1, 0, 10);
      fresh->enableLight(l.index);
    }
    const int32_t got = c.skipped < 0 ? nearestLight(*fresh, 0, 0, 0)
                                      : nearestOtherLight(*fresh, c.skipped, 0, 0, 0);
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(LightTest, OnlyAnEnabledWordOfExactlyOneCounts) {
  r->setPointLight(0, Vec3(0, 0, 0), 1, 1, 1, 0, 10);
  // Light 0 lies exactly at the point searched from, so it would win over light 1, 10 units away,
  // if any nonzero word counted as enabled.
  r->lights[0].enabled = 2;
  r->setPointLight(1, Vec3(10, 0, 0), 1, 1, 1, 0, 10);
  r->enableLight(1);
  EXPECT_EQ(nearestLight(*r, 0, 0, 0), 1);
  // A directional light is measured from its direction as if it were a point.
  r->setDirectionalLight(2, Vec3(0, 3, 0), 1, 1, 1);
  r->enableLight(2);
  // The stored direction is (0, 1, 0), at distance 0 from this point, while light 1 is about 10
  // units away.
  EXPECT_EQ(nearestLight(*r, 0, 1, 0), 2);
}

}  // namespace
}  // namespace kro
