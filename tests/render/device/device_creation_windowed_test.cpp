// The windowed device: the size as asked, one retrace, mixed vertex
// processing, and its steps in the diagnostic log.
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"

namespace kro {
namespace {

class WindowedDeviceTest : public LoggedRenderTest {
 protected:
  void SetUp() override {
    LoggedRenderTest::SetUp();
    prepareLikeTheShow();
  }
};

TEST_F(WindowedDeviceTest, KeepsTheSizeAndPresentsOnEveryRetrace) {
  *r->settingRef("L") = 3;
  logEnabled = 1;
  ASSERT_EQ(r->createWindowedDevice(1000, 700, 3), 1);
  const D3DPRESENT_PARAMETERS& p = r->device->presentParams;
  EXPECT_TRUE(p.Windowed);
  EXPECT_EQ(p.BackBufferWidth, 1000u);
  EXPECT_EQ(p.BackBufferHeight, 700u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  EXPECT_NE(r->device->behaviourFlags & D3DCREATE_MIXED_VERTEXPROCESSING, 0u);
  EXPECT_EQ(r->getSetting("A"), 1);
  EXPECT_EQ(r->viewport.Width, 1000u);
  EXPECT_EQ(r->offscreenTargetsEnabled, 1);
  D3DSURFACE_DESC desc{};
  r->targetSurfaces[1]->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  // No clear and no present at the end of this path.
  EXPECT_EQ(r->device->presentCount, 0);
  const std::vector<std::string> expected = {"settings", "check", "display mode", "stencil buffer", "init",
                                             "create", "vb", "vb shadow", "ok", "get viewport",
                                             "secondary surface", "success"};
  EXPECT_EQ(logLines(), expected);
}

TEST_F(WindowedDeviceTest, HalFailureIsLoggedAndTheReferenceDeviceTaken) {
  d3d9Faults().createHalDevice = true;
  logEnabled = 1;
  ASSERT_EQ(r->createWindowedDevice(640, 480, 3), 1);
  EXPECT_EQ(r->device->deviceType, D3DDEVTYPE_REF);
  const std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[5], "create");
  EXPECT_EQ(lines[6], "PLANTAGE");
}

TEST_F(WindowedDeviceTest, RecreationNeedsAUsableDevice) {
  ASSERT_EQ(r->createWindowedDevice(640, 480, 3), 1);
  d3d9LoseDevices();
  EXPECT_EQ(r->createWindowedDevice(800, 600, 3), 0);
  // Once the guard has reset the device, the new size is taken.
  d3d9MakeDevicesResettable();
  EXPECT_FALSE(r->checkLostDevice());
  ASSERT_EQ(r->createWindowedDevice(800, 600, 3), 1);
  D3DSURFACE_DESC desc{};
  r->backBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 800u);
}

}  // namespace
}  // namespace kro
