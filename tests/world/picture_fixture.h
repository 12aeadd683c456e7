// Pictures of small worlds on the software device: a 160 x 120 windowed
// device with stencil and off-screen targets, a wide view, boxes of one
// colour drawn through compiled containers, and the back buffer read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "platform/testing.h"
#include "tests/render/render_fixture.h"
#include "tests/world/world_builder.h"
#include "world/world.h"

namespace kro {

constexpr int32_t kPictureWidth = 160;
constexpr int32_t kPictureHeight = 120;
// Plain coloured, textured vertices without lightmaps.
constexpr uint32_t kPictureLayerFlags = kContainerColour | kContainerTexCoords;

class PictureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    prepareLikeTheShow();
    ASSERT_EQ(r->createWindowedDevice(kPictureWidth, kPictureHeight, 3), 1);
    // A 62-degree view over the small target.
    r->focalLength = 100.0f;
    r->resetCamera();
    w = std::make_unique<World>();
    w->renderer = r.get();
  }
  void TearDown() override {
    emptyWorld(*w);
    w.reset();
    RenderTest::TearDown();
  }

  // A world box lo..hi of one colour; kind 1 draws in the blended pass.
  int32_t box(const Vec3& lo, const Vec3& hi, float red, float green, float blue, float alpha, int16_t kind,
              uint32_t type = 0) {
    const int32_t i = WorldBuilder(*w).addBox(lo, hi, type);
    MeshObject* const mesh = w->objects[i].mesh;
    mesh->visible = 1;
    VertexBufferContainer* const c = r->compileMesh(mesh, kPictureLayerFlags);
    c->lockVertices();
    for (int32_t v = 0; v < c->vertexCount; ++v) c->setColourAlpha(v, red, green, blue, alpha);
    c->unlockVertices();
    for (auto* g = c->drawGroups.head; g != nullptr; g = g->next) g->payload.kind = kind;
    w->objects[i].layerBuffer = c;
    return i;
  }

  // The camera at eye looking along direction, for the Renderer and the World.
  void look(const Vec3& eye, const Vec3& direction) {
    Matrix4 view{};
    view.setCameraView(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z, 0.0f, w->tolerances.point);
    r->setViewMatrix(&view.m[0][0]);
    w->viewMatrix = view;
    w->cameraEye = eye;
    Matrix4 identity{};
    identity.setIdentity();
    r->setWorldBaseMatrix(&identity.m[0][0]);
  }

  std::vector<uint32_t> pixels(IDirect3DSurface9* surface, int32_t width, int32_t height) const {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        out[static_cast<size_t>(y) * width + x] = d3d9SurfacePixel(surface, x, y) & 0xFFFFFF;
      }
    }
    return out;
  }
  std::vector<uint32_t> backBuffer() const { return pixels(r->device->backBuffer, kPictureWidth, kPictureHeight); }

  std::unique_ptr<World> w;
};

// Every channel within one step.
inline bool withinOneStep(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

}  // namespace kro
