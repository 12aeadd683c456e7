// A skinned world object drawn on the software device with the scene
// reader's skinning effect: at its bind pose the palette World::setSkinPalette
// hands the effect draws the same picture as a palette of the world matrix
// alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/scene_read/scene_effect_texts.h"
#include "geometry/mesh/mesh_object.h"
#include "render/render.h"
#include "tests/render/render_fixture.h"
#include "world/skeleton/skeleton.h"
#include "world/skeleton/skin_palette.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr int32_t kSkinPaletteDeviceWidth = 640;
constexpr int32_t kSkinPaletteDeviceHeight = 480;
constexpr int32_t kSkinPaletteDeviceWhite = 3;
// Position, normal, blend block and one coordinate pair: skinned format 37.
constexpr uint32_t kSkinnedFlags = 0x808d;

class SkinPaletteDeviceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(createDevice(kSkinPaletteDeviceWidth, kSkinPaletteDeviceHeight));
    device = r->device;
    r->focalLength = 480.0f;
    r->resetViewport();
    r->resetCamera();
    // The object seen from 30 units away, a little to the side.
    Matrix4 view{};
    view.setIdentity();
    view.translate(-3.0f, -3.0f, 30.0f);
    r->setViewMatrix(&view.m[0][0]);
    std::vector<uint8_t> white(16 * 16 * 4, 0xFF);
    r->createTexture(kSkinPaletteDeviceWhite, 16, 16, white.data(), 16, 16, 0);
    w = std::make_unique<World>();
    w->renderer = r.get();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    r->beginFrame();
  }
  void TearDown() override {
    w->renderer = nullptr;
    w->freeAll();
    w.reset();
    if (device->inScene) device->EndScene();
    RenderTest::TearDown();
  }

  // World object 0: a cylinder from y = 0 to 10 (local) with a root bone at 0
  // and an upper bone at 5, bound where ROT and POS place it, in a skinned
  // container with the skinning effect.
  void makeSkinnedCylinder(const Vec3& rot, const Vec3& pos) {
    MeshObject* const mesh = new MeshObject();
    mesh->makeCylinder(10.0f, 1.0f, 12);
    for (int32_t k = 0; k < mesh->vertexCount; ++k) {
      Vec3& p = mesh->vertices[k].position;
      p = Vec3(p.x, p.z + 5.0f, p.y);
    }
    mesh->computeNormals(kAllFaces, Tolerances{});
    mesh->ROT = rot;
    mesh->POS = pos;
    mesh->updateWorldTransform();
    w->objects[0].mesh = mesh;
    w->objectCount = 1;

    Skeleton* const s = new Skeleton();
    Bone* const root = new Bone(nullptr, 0);
    Bone* const upper = new Bone(root, 1);
    upper->pivot = Vec3(0.0f, 5.0f, 0.0f);
    s->ownBone(root);
    s->ownBone(upper);
    s->root = root;
    root->addChild(upper);
    w->objects[0].skeleton = s;
    const Matrix4 object = objectMatrix(rot, pos);
    Bone::transformPositions(object, root);
    Matrix4 identity{};
    identity.setIdentity();
    w->skinMode = 0;
    w->bindSkinVertices(mesh, *s, identity);
    w->measureBoneExtents(*s, identity, mesh, 1.0f);

    VertexBufferContainer* const c = new VertexBufferContainer();
    c->bindRenderer(r.get());
    c->fillFromMesh(mesh, kSkinnedFlags);
    ASSERT_EQ(c->loadEffect(skinEffectSource), nullptr);
    ASSERT_GE(c->formatCode, kSkinnedFormatOffset);
    w->objects[0].layerBuffer = c;
  }

  std::vector<uint32_t> draw() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    VertexBufferContainer* const c = w->objects[0].layerBuffer;
    c->bindTexture("tex", kSkinPaletteDeviceWhite);
    r->currentContainer = c;
    r->renderWithMaterial();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < kSkinPaletteDeviceHeight; ++y) {
      for (int32_t x = 0; x < kSkinPaletteDeviceWidth; ++x) out.push_back(d3d9SurfacePixel(device->backBuffer, x, y) & 0xFFFFFF);
    }
    return out;
  }

  IDirect3DDevice9* device = nullptr;
  std::unique_ptr<World> w;
};

TEST_F(SkinPaletteDeviceTest, BindPoseDrawsAsThePlainWorldMatrix) {
  struct Case {
    const char* name;
    Vec3 rot, pos;
  };
  const Case kCases[] = {{"in place", {0, 0, 0}, {0, 0, 0}}, {"turned and moved", {20, 30, 0}, {4, -2, 7}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    w->freeAll();
    makeSkinnedCylinder(c.rot, c.pos);
    const Matrix4 world = objectMatrix(c.rot, c.pos);
    w->setSkinPalette(0, world);
    const std::vector<uint32_t> skinned = draw();

    VertexBufferContainer* const container = w->objects[0].layerBuffer;
    container->setViewProjMatrix("VIEWPROJ");
    for (int32_t k = 0; k < kSkinPaletteEntries; ++k) container->setMatrixAt("PALETTE", k, world);
    const std::vector<uint32_t> plain = draw();

    size_t lit = 0;
    size_t apart = 0;
    for (size_t p = 0; p < plain.size(); ++p) {
      lit += plain[p] != 0 ? 1 : 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((skinned[p] >> shift) & 0xFF) - static_cast<int>((plain[p] >> shift) & 0xFF);
        if (d < -1 || d > 1) {
          ++apart;
          break;
        }
      }
    }
    EXPECT_GT(lit, 2000u);
    EXPECT_EQ(apart, 0u);
  }
}

}  // namespace
}  // namespace kro
