// The container registry: one node per container, unlinking at head, middle
// and tail, and the device-loss walks filtered by device and effect owner.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "render/containers/container_registry.h"
#include "render/renderer.h"
#include "tests/render/renderer_on_device.h"

namespace kro {
namespace {

// Two techniques the device can run; onResetDevice selects the first valid one.
const char kTwoTechniques[] =
    "TECHNIQUE T0\n{\nPASS P0\n{\nZEnable = True;\n}\n}\n"
    "TECHNIQUE T1\n{\nPASS P0\n{\nZEnable = False;\n}\n}\n";

class RegistryTest : public RendererOnDevice {
 protected:
  // The flags go in before create, which lays out the vertices by them. A failed ASSERT here
  // leaves only this helper, not the test that called it.
  void fill(VertexBufferContainer& c, uint32_t flags, int32_t vertices, int32_t indices, int32_t extra = 0) {
    c.flags = flags;
    c.bindRenderer(r.get());
    c.create(vertices, indices, extra);
    ASSERT_NE(c.vertexBuffer, nullptr);
  }

  // The caller gets the effect's one reference: either an owning container releases it in destroy,
  // or the test does so by hand. The check is an EXPECT because gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  ID3DXEffect* makeEffect() {
    ID3DXEffect* effect = nullptr;
    // The size leaves out the string's closing zero byte.
    EXPECT_EQ(D3DXCreateEffect(device, kTwoTechniques, sizeof(kTwoTechniques) - 1, nullptr, nullptr, 0, nullptr,
                               &effect, nullptr),
              D3D_OK);
    return effect;
  }
};

// Uses a registry of its own and needs no device, because the containers serve only as addresses
// to link and find.
TEST(ContainerRegistryList, OneNodePerContainerAndEveryUnlinkCase) {
  ContainerRegistry registry;
  VertexBufferContainer a, b, c;
  registry.add(&a);
  // Adding the same container twice must leave one node, or a single remove would not empty the
  // list.
  registry.add(&a);
  EXPECT_EQ(registry.list.count, 1);
  registry.remove(&a);
  EXPECT_EQ(registry.list.count, 0);
  EXPECT_EQ(registry.list.head, nullptr);
  EXPECT_EQ(registry.list.tail, nullptr);

  registry.add(&a);
  registry.add(&b);
  registry.remove(&b);  // the tail of two
  ASSERT_EQ(registry.list.count, 1);
  // The remaining node must become both ends of the list, with no link to the removed one.
  EXPECT_EQ(registry.list.head->next, nullptr);
  EXPECT_EQ(registry.list.tail, registry.list.head);

  registry.add(&b);
  registry.add(&c);
  registry.remove(&b);  // the middle of three
  ASSERT_EQ(registry.list.count, 2);
  EXPECT_EQ(registry.list.head->payload, &a);
  EXPECT_EQ(registry.list.head->next->payload, &c);
  // Checks the backward link too: taking out the middle node has to join its neighbours in both
  // directions.
  EXPECT_EQ(registry.list.tail->prev, registry.list.head);

  registry.remove(&a);  // the head
  ASSERT_EQ(registry.list.count, 1);
  EXPECT_EQ(registry.list.head->payload, &c);
  EXPECT_EQ(registry.list.head->prev, nullptr);

  registry.remove(&b);  // not registered: nothing happens
  EXPECT_EQ(registry.list.count, 1);
  // Looks a node up first so that the list's cursor is in use. Removing that node must reset the
  // cursor to -1, or it would refer to a node that is gone.
  registry.list.getAt(0);
  registry.remove(&c);
  EXPECT_EQ(registry.list.count, 0);
  EXPECT_EQ(registry.list.cursorIndex, -1);
}

TEST_F(RegistryTest, ReleaseUnlocksThenReleasesOnlyThisDevicesBuffersAndLogs) {
  hardwareVertexProcessing = 1;
  VertexBufferContainer locked, other;
  fill(locked, 0x8008d, 4, 6, 1);
  fill(other, 0x87, 4, 6);
  // A container of another device: its buffers are not touched.
  IDirect3DDevice9* const realDevice = other.device;
  IDirect3DDevice9* otherDevice = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &otherDevice),
            D3D_OK);
  // Only the device field changes, while the buffers still belong to the first device. That is
  // enough, since the walks choose containers by this field.
  other.device = otherDevice;
  // Both locks are left open on purpose, so the release has to close them itself.
  locked.lockVertices();
  locked.lockIndices();
  // A log left by an earlier run would break the exact text comparison below.
  std::remove("lib3d_log.txt");
  logEnabled = 1;

  containerRegistry.releaseBuffers(device);

  EXPECT_EQ(locked.lockedVertices, nullptr);
  EXPECT_EQ(locked.lockedIndices, nullptr);
  EXPECT_EQ(locked.vertexBuffer, nullptr);
  EXPECT_EQ(locked.indexBuffer, nullptr);
  // The count and the array outlive the release with null entries, so the rebuild still knows how
  // many extra buffers to create.
  ASSERT_EQ(locked.extraBufferCount, 1);
  ASSERT_NE(locked.extraBuffers, nullptr);
  EXPECT_EQ(locked.extraBuffers[0], nullptr);
  EXPECT_NE(other.vertexBuffer, nullptr);
  EXPECT_NE(other.indexBuffer, nullptr);
  std::ifstream in("lib3d_log.txt");
  std::stringstream text;
  text << in.rdbuf();
  // Two containers are registered but one line is expected: the skipped one adds none.
  EXPECT_EQ(text.str(), "vertex buffer container release\n");
  std::remove("lib3d_log.txt");

  // The rebuild leaves the other device's container as it was, too.
  IDirect3DVertexBuffer9* const otherBuffer = other.vertexBuffer;
  containerRegistry.recreateBuffers(device);
  EXPECT_NE(locked.vertexBuffer, nullptr);
  EXPECT_EQ(other.vertexBuffer, otherBuffer);
  // The first device goes back before the second is released, so the container never holds a
  // pointer to a released device.
  other.device = realDevice;
  otherDevice->Release();
  locked.destroy();
  other.destroy();
}

TEST_F(RegistryTest, RecreateRestoresTheMainBuffersFromTheSystemCopies) {
  hardwareVertexProcessing = 1;
  VertexBufferContainer c;
  fill(c, 0x8008d, 3, 6, 1);
  c.lockVertices();
  // Writing through the raw pointers bypasses the setters, so the loop fills both copies itself.
  // The 96 bytes run from 1 to 96, none of them zero, so a rebuilt buffer left blank would show.
  for (int i = 0; i < 3 * 32; ++i) {
    c.lockedVertices[i] = static_cast<uint8_t>(i + 1);
    c.systemVertices[i] = static_cast<uint8_t>(i + 1);
  }
  c.unlockVertices();
  c.lockIndices();
  for (int i = 0; i < 6; ++i) c.lockedIndices[i] = c.systemIndices[i] = static_cast<uint16_t>(5 - i);
  c.unlockIndices();

  // After this call the system copies are the only place that still holds the data.
  containerRegistry.releaseBuffers(device);
  containerRegistry.recreateBuffers(device);

  ASSERT_NE(c.vertexBuffer, nullptr);
  ASSERT_NE(c.indexBuffer, nullptr);
  ASSERT_NE(c.extraBuffers[0], nullptr);
  D3DVERTEXBUFFER_DESC desc{};
  c.vertexBuffer->GetDesc(&desc);
  // Direct3D 9 requires default pool buffers to be released before a device reset, which is why
  // their contents must be restorable from system memory.
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.Usage, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC);
  void* data = nullptr;
  ASSERT_EQ(c.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(data, c.systemVertices, 3 * 32), 0);
  c.vertexBuffer->Unlock();
  ASSERT_EQ(c.indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(data, c.systemIndices, 12), 0);
  c.indexBuffer->Unlock();
  // The rebuild needs locks to copy the data in, and it must not leave them open.
  EXPECT_EQ(c.lockedVertices, nullptr);
  EXPECT_EQ(c.lockedIndices, nullptr);
  c.destroy();
}

TEST_F(RegistryTest, ARefusedRebuildLeavesTheContainerWithoutBuffers) {
  hardwareVertexProcessing = 1;
  VertexBufferContainer c;
  fill(c, 0x8d, 3, 6);
  containerRegistry.releaseBuffers(device);
  // The fault covers the rebuild alone and is switched off right after it, so that later resource
  // creation works again.
  d3d9Faults().createResources = true;
  containerRegistry.recreateBuffers(device);
  d3d9Faults().createResources = false;
  EXPECT_EQ(c.vertexBuffer, nullptr);
  EXPECT_EQ(c.indexBuffer, nullptr);
  EXPECT_EQ(c.lockedVertices, nullptr);
  // Destroy has to accept a container whose buffers are already null.
  c.destroy();
}

TEST_F(RegistryTest, ResetSelectsTheFirstValidTechniqueOfOwnedEffectsOnly) {
  VertexBufferContainer owner, sharer, notOwning;
  fill(owner, 0x87 | 0x4000, 4, 6);
  fill(sharer, 0x87 | 0x4000, 4, 6);
  fill(notOwning, 0x87, 4, 6);
  owner.effect = makeEffect();
  // The sharer borrows; its pointer is a separate effect here so that a walk
  // that wrongly took it would show.
  sharer.effect = makeEffect();
  sharer.effectShared = 1;
  notOwning.effect = makeEffect();
  // All three start on T1, so a move to T0 can only come from the reset walk.
  for (ID3DXEffect* e : {owner.effect, sharer.effect, notOwning.effect}) e->SetTechnique("T1");

  // D3DX effects expect the lost call before the reset call. No real device reset happens in
  // between here.
  containerRegistry.onLostDevice(device);
  containerRegistry.onResetDevice(device);

  EXPECT_STREQ(owner.effect->GetCurrentTechnique(), "T0");
  EXPECT_STREQ(sharer.effect->GetCurrentTechnique(), "T1");
  EXPECT_STREQ(notOwning.effect->GetCurrentTechnique(), "T1");
  // These two containers do not own their effects, so the test drops the references itself. The
  // pointers stay set, and the destroy calls below must not release them again.
  sharer.effect->Release();
  notOwning.effect->Release();
  owner.destroy();  // releases the effect it owns
  EXPECT_EQ(owner.effect, nullptr);
  sharer.destroy();
  notOwning.destroy();
}

}  // namespace
}  // namespace kro
