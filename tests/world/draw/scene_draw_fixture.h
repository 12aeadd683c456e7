// Small worlds for the scene draw tests: boxes in front of a camera at the
// origin looking along +z, each drawn through a container whose vertex count
// names it in the device's draw log and whose two draw groups (an opaque
// triangle at index 0, a blended one at index 3) tell the pass.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "tests/world/world_fixture.h"

namespace kro {

// One draw of the log: the container's tag and whether the blended group drew.
struct Drawn {
  int32_t tag;
  bool blended;
  bool operator==(const Drawn& o) const { return tag == o.tag && blended == o.blended; }
};

inline std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "{" << d.tag << (d.blended ? " blended}" : " opaque}");
}

// Coloured, textured vertices drawn without an effect, as the group draw tests use.
constexpr uint32_t kTaggedFlags = 0x87;

class SceneDrawTest : public WorldOnDeviceTest {
 protected:
  void SetUp() override {
    WorldOnDeviceTest::SetUp();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    r->resetCamera();
    Matrix4 identity{};
    identity.setIdentity();
    r->setViewMatrix(&identity.m[0][0]);
    r->setWorldBaseMatrix(&identity.m[0][0]);
  }
  void TearDown() override {
    releaseEffectSlots(*w);
    if (device->inScene) device->EndScene();
    WorldOnDeviceTest::TearDown();
  }

  // A container the World will own, named by tag (0..): 3 (tag + 1) vertices.
  VertexBufferContainer* tagged(int32_t tag) {
    VertexBufferContainer* const c = new VertexBufferContainer();
    c->flags = kTaggedFlags;
    c->bindRenderer(r.get());
    const int32_t vertices = 3 * (tag + 1);
    c->create(vertices, 6, 0);
    void* data = nullptr;
    c->vertexBuffer->Lock(0, 0, &data, 0);
    std::memset(data, 0, static_cast<size_t>(vertices) * c->stride);
    c->vertexBuffer->Unlock();
    c->indexBuffer->Lock(0, 0, &data, 0);
    uint16_t* const indices = static_cast<uint16_t*>(data);
    for (int k = 0; k < 6; ++k) indices[k] = static_cast<uint16_t>(k % 3);
    c->indexBuffer->Unlock();
    for (int16_t kind = 0; kind < 2; ++kind) {
      DrawGroup g{};
      g.firstIndex = 3 * kind;
      g.endIndex = g.firstIndex + 3;
      g.endVertex = -1;
      g.kind = kind;
      c->drawGroups.append(g);
    }
    c->hasDrawGroups = 1;
    return c;
  }

  // A unit box of the type centred at c, drawn through tagged(tag).
  int32_t addObject(const Vec3& c, uint32_t type, int32_t tag) {
    const int32_t i = build().addBox(c.minus(0.5f, 0.5f, 0.5f), c.plus(0.5f, 0.5f, 0.5f), type);
    w->objects[i].mesh->visible = 1;
    w->objects[i].mesh->lightSlots[0] = -1;
    w->objects[i].mesh->lightSlots[1] = -1;
    w->objects[i].mesh->lightSlots[2] = -1;
    w->objects[i].layerBuffer = tagged(tag);
    return i;
  }

  // An added object at p drawn through tagged(tag).
  int32_t addAdded(const Vec3& p, uint32_t type, int32_t tag) {
    const int32_t i = w->addedCount++;
    MeshObject* const o = new MeshObject();
    o->POS = p;
    o->objectType = type;
    o->lightIntensity = -1.0f;
    w->addedObjects[i].mesh = o;
    w->addedObjects[i].mainBuffer = tagged(tag);
    return i;
  }

  void drawScene(uint8_t collect, uint8_t groups, uint8_t mirrors) {
    w->drawScene(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f), 1024.0f, 768.0f, 0, 0, collect, groups, mirrors,
                 0);
  }

  // The indexed draws of the log as tags, in order.
  std::vector<Drawn> drawn() const {
    std::vector<Drawn> out;
    for (const DrawRecord& d : device->drawLog) {
      if (d.kind != DrawRecord::kIndexed) continue;
      out.push_back(Drawn{static_cast<int32_t>(d.numVertices / 3) - 1, d.startIndex == 3});
    }
    return out;
  }
  // The cull mode the device takes for state pair (4, value).
  DWORD cullOf(int32_t value) {
    r->setState(4, value);
    return device->state.renderStates[D3DRS_CULLMODE];
  }
};

}  // namespace kro
