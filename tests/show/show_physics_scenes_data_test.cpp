// The scene files of the physics and the metaball liquid scenes: each loads
// as the scene player loads it (atlas size 4), with the objects those scenes
// need where they need them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/d3d9/d3d9.h"
#include "render/renderer.h"
#include "tests/show/show_tree.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro::test {
namespace {

// A World on a software device of its own.
class PhysicsSceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    r = std::make_unique<Renderer>();
    r->device = device;
    w = std::make_unique<World>();
    w->renderer = r.get();
  }
  void TearDown() override {
    w->freeAll();
    std::free(w->blob);
    w->blob = nullptr;
    for (VertexBufferContainer*& slot : w->effectSlots) releaseContainer(slot);
    w.reset();
    r.reset();
    if (device != nullptr) device->Release();
    if (d3d != nullptr) d3d->Release();
  }

  void load(const char* name) {
    loadScene(*w, showPath(name).c_str(), kScenePlayerLoad);
    ASSERT_FALSE(w->lastLoadFailed()) << name;
  }

  // The box of an object's vertices placed by its POS.
  struct Box {
    Vec3 min, max;
  };
  static Box placedBox(const MeshObject& m) {
    Box b{Vec3(1e9f, 1e9f, 1e9f), Vec3(-1e9f, -1e9f, -1e9f)};
    for (int32_t i = 0; i < m.vertexCount; ++i) {
      const Vec3 p = m.vertices[i].position.plus(m.POS.x, m.POS.y, m.POS.z);
      b.min = Vec3(std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z));
      b.max = Vec3(std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z));
    }
    return b;
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  std::unique_ptr<Renderer> r;
  std::unique_ptr<World> w;
};

TEST_F(PhysicsSceneFiles, PhysicHoldsTheRoomAndOneBallOfRadiusTwo) {
  load("physic.kro");
  ASSERT_GE(w->objectCount, 1);
  EXPECT_LE(w->objectCount, 32);
  ASSERT_EQ(w->addedCount, 1);
  const MeshObject& ball = *w->addedObjects[0].mesh;
  EXPECT_NEAR(ball.boundingRadius(), 2.0, 1e-3);
  for (int32_t f = 0; f < ball.faceCount; ++f) ASSERT_EQ(ball.faces[f].texture, 0) << f;
  for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(w->materialTextures[n].used, 1) << n;
  // Floor at y = 0, walls around x -10..13 and z -17..7, and room above the
  // highest start row (y -38.3, radius 1; up is -y).
  const Box room = placedBox(*w->objects[0].mesh);
  EXPECT_NEAR(room.max.y, 0.0f, 1e-3f);
  EXPECT_NEAR(room.min.x, -10.0f, 1e-3f);
  EXPECT_NEAR(room.max.x, 13.0f, 1e-3f);
  EXPECT_NEAR(room.min.z, -17.0f, 1e-3f);
  EXPECT_NEAR(room.max.z, 7.0f, 1e-3f);
  EXPECT_LT(room.min.y, -40.0f);
}

TEST_F(PhysicsSceneFiles, BolHoldsTheRoomThePropsTheTroughAndTheWalls) {
  load("bol.kro");
  ASSERT_EQ(w->objectCount, 10);
  EXPECT_EQ(w->addedCount, 0);
  const Box trough = placedBox(*w->objects[8].mesh);
  EXPECT_NEAR(trough.min.x, -0.67f, 1e-3f);
  EXPECT_NEAR(trough.max.x, 2.97f, 1e-3f);
  EXPECT_NEAR(trough.min.z, -0.67f, 1e-3f);
  EXPECT_NEAR(trough.max.z, 0.67f, 1e-3f);
  EXPECT_NEAR(trough.max.y, -1.0f, 1e-3f);
  // Its walls reach above the highest start of the balls (y -3.18).
  EXPECT_LT(trough.min.y, -3.18f);
  EXPECT_NEAR(placedBox(*w->objects[0].mesh).max.y, 0.0f, 1e-3f);
  // The walls: the room's box with every face turned round, so that the
  // camera inside sees them where it sees the backs of the room's faces.
  const MeshObject& room = *w->objects[0].mesh;
  const MeshObject& walls = *w->objects[9].mesh;
  const Box roomBox = placedBox(room), shell = placedBox(walls);
  EXPECT_NEAR(shell.min.x, roomBox.min.x, 1e-3f);
  EXPECT_NEAR(shell.max.y, roomBox.max.y, 1e-3f);
  EXPECT_NEAR(shell.max.z, roomBox.max.z, 1e-3f);
  ASSERT_EQ(walls.faceCount, room.faceCount);
  const auto winding = [](const MeshObject& m, int32_t f) {
    const MeshFace& face = m.faces[f];
    const Vec3 a = m.vertices[face.v[0]].position, b = m.vertices[face.v[1]].position,
               c = m.vertices[face.v[2]].position;
    const Vec3 e1 = b.minus(a.x, a.y, a.z), e2 = c.minus(a.x, a.y, a.z);
    return Vec3(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  };
  for (int32_t f = 0; f < walls.faceCount; ++f) {
    const Vec3 p = winding(walls, f), q = winding(room, f);
    EXPECT_LT(p.x * q.x + p.y * q.y + p.z * q.z, 0.0f) << f;
  }
}

}  // namespace
}  // namespace kro::test
