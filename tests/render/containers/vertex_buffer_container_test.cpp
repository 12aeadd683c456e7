// The vertex buffer container: format codes and strides, buffers made in the
// pool the vertex processing asks for, the defaults written by create, colour
// packing, destruction, and failure leaving the container empty.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/containers/container_registry.h"
#include "render/renderer.h"
#include "tests/render/containers/container_fixture.h"

namespace kro {
namespace {

// Checks the container on its own, without a mesh: flag word to format code to stride, then
// buffers created, filled, read back and destroyed on a test device. The usual order is to set the
// flags, bind a renderer, create, lock, write, unlock and destroy, and each container that gets
// buffers is counted in a registry until destroy. Whether vertices are processed in software or
// hardware is a global setting, so tests set it before creating anything.
TEST(VertexFormat, CodesAndStridesFromTheFlagWord) {
  struct Case {
    uint32_t flags;
    int32_t code;
    int32_t stride;
  };
  // Flag 0x8000 adds 32 to the code and 20 bytes to the stride, for four float weights and four
  // bone bytes: code 5 with 32 bytes becomes 37 with 52. Bit 0x40000 alone leaves code 7 as it is,
  // and together with 0x8 it gives code 9.
  const Case kCases[] = {
      {0x0, 0, 24},      {0x4, 1, 24},      {0x2 | 0x4, 3, 24},        {0x4 | 0x40, 4, 32},
      {0x2 | 0x8, 5, 32}, {0x200, 6, 32},   {0x400, 7, 40},            {0x400 | 0x40000, 7, 40},
      {0x400 | 0x8 | 0x40000, 9, 60},       {0x8d | 0x8000, 37, 52},   {0x2 | 0x8000, 34, 36},
      {0x87 | 0x8000, 35, 44}, {0xc7 | 0x8000, 36, 52}, {0x400 | 0x8000, 39, 60},
      {0x408 | 0x40000 | 0x8000, 41, 80},
      // The flag words of the Renderer's four built-in containers.
      {0x3, 2, 16},      {0xA1, 0, 24},     {0x87, 3, 24},             {0x687, 7, 40},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(vertexFormatCode(c.flags), c.code) << std::hex << c.flags;
    EXPECT_EQ(vertexStride(c.code), c.stride) << c.code;
  }
  // Codes without a layout have stride 0, negative ones included; 40 and 42 are 8 and 10 with the
  // skinning offset of 32.
  for (const int32_t never : {8, 40, -1, 10, 42, 100}) EXPECT_EQ(vertexStride(never), 0) << never;
}

TEST(VertexBufferContainerRecord, ConstructedEmpty) {
  const VertexBufferContainer c;
  // Here -1 stands for none, as 0 would be a valid index. The extra light indices start at 0
  // instead.
  EXPECT_EQ(c.lightIndex, -1);
  EXPECT_EQ(c.lockedBufferIndex, -1);
  EXPECT_EQ(c.drawGroups.cursorIndex, -1);
  EXPECT_EQ(c.vertexBuffer, nullptr);
  EXPECT_EQ(c.renderer, nullptr);
  EXPECT_EQ(c.extraLightIndices[2], 0);
  EXPECT_EQ(c.textureSlotNames[7], nullptr);
}

TEST_F(ContainerTest, SoftwareProcessingMakesManagedBuffersWithoutCopies) {
  VertexBufferContainer c;
  c.flags = 0x87;
  c.bindRenderer(r.get());
  EXPECT_EQ(c.device, device);
  c.createBuffers(8, 36);
  ASSERT_NE(c.vertexBuffer, nullptr);
  ASSERT_NE(c.indexBuffer, nullptr);
  EXPECT_EQ(c.formatCode, 3);
  EXPECT_EQ(c.stride, 24u);
  EXPECT_EQ(c.drawVertexCount, 8);
  EXPECT_EQ(c.drawIndexCount, 36);
  EXPECT_EQ(c.dynamic, 1);
  EXPECT_EQ(c.systemVertices, nullptr);
  EXPECT_EQ(c.systemIndices, nullptr);
  EXPECT_EQ(c.lockedVertices, nullptr);
  D3DVERTEXBUFFER_DESC vdesc{};
  c.vertexBuffer->GetDesc(&vdesc);
  EXPECT_EQ(vdesc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(vdesc.Size, 8u * 24u);
  // Position 0x002, diffuse colour 0x040 and one texture coordinate set 0x100.
  EXPECT_EQ(vdesc.FVF, 0x142u);
  D3DINDEXBUFFER_DESC idesc{};
  c.indexBuffer->GetDesc(&idesc);
  // 36 indices of two bytes.
  EXPECT_EQ(idesc.Size, 72u);
  EXPECT_EQ(idesc.Format, D3DFMT_INDEX16);
  EXPECT_EQ(containerRegistry.list.count, 1);
  c.destroy();
  EXPECT_EQ(containerRegistry.list.count, 0);
}

TEST_F(ContainerTest, HardwareProcessingMakesDefaultPoolBuffersAndSystemCopies) {
  hardwareVertexProcessing = 1;
  struct Case {
    uint32_t flags;
    DWORD usage;
  };
  // Both rows use the default pool and keep system copies. Flag 0x200000 marks the contents as
  // static, which drops the dynamic usage and clears the container's dynamic field.
  const Case kCases[] = {
      {0x8d, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC},
      {0x20008d, D3DUSAGE_WRITEONLY},  // static
  };
  for (const Case& k : kCases) {
    VertexBufferContainer c;
    c.flags = k.flags;
    c.bindRenderer(r.get());
    c.createBuffers(4, 6);
    ASSERT_NE(c.vertexBuffer, nullptr);
    EXPECT_EQ(c.dynamic, (k.flags & 0x200000) != 0 ? 0 : 1);
    D3DVERTEXBUFFER_DESC vdesc{};
    c.vertexBuffer->GetDesc(&vdesc);
    EXPECT_EQ(vdesc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(vdesc.Usage, k.usage);
    // Position 0x002, normal 0x010 and one texture coordinate set 0x100. The 0x200000 bit has no
    // part in the vertex format.
    EXPECT_EQ(vdesc.FVF, 0x112u);
    ASSERT_NE(c.systemVertices, nullptr);
    ASSERT_NE(c.systemIndices, nullptr);
    c.destroy();
    EXPECT_EQ(c.systemVertices, nullptr);
    EXPECT_EQ(c.vertexBuffer, nullptr);
  }
}

TEST_F(ContainerTest, CreateMakesColouredVerticesWhiteAndSkinningBlocksZero) {
  hardwareVertexProcessing = 1;
  VertexBufferContainer c;
  c.flags = 0x87 | 0x8000;  // skinned code 35: weights at 12, bones at 28, colour at 32
  c.bindRenderer(r.get());
  c.createBuffers(3, 3);
  ASSERT_EQ(c.formatCode, 35);
  const std::vector<uint8_t> bytes = vertexBytes(c);
  for (int i = 0; i < 3; ++i) {
    const size_t v = static_cast<size_t>(i) * 44;
    // Steps through the four weights and the bone bytes, five words from 12 up to the colour at
    // 32.
    for (size_t k = 12; k < 32; k += 4) EXPECT_EQ(wordAt(bytes, v + k), 0u) << i << " " << k;
    EXPECT_EQ(wordAt(bytes, v + 32), 0xFFFFFFFFu) << i;
  }
  // The system copy holds the same bytes.
  EXPECT_EQ(std::memcmp(bytes.data(), c.systemVertices, bytes.size()), 0);
  D3DVERTEXBUFFER_DESC vdesc{};
  c.vertexBuffer->GetDesc(&vdesc);
  // 0x00E is a position with five blend values, and 0x1000 says that the last of them holds four
  // bytes, here the bones. 0x040 and 0x100 add the colour and one texture coordinate set.
  EXPECT_EQ(vdesc.FVF, 0x114eu);
  c.destroy();
}

TEST_F(ContainerTest, ColourPackingWrapsAndSkipsFormatsWithoutColour) {
  VertexBufferContainer c;
  c.flags = 0x409 | 0x40000;  // code 9: colour at 24
  c.bindRenderer(r.get());
  c.createBuffers(2, 3);
  ASSERT_EQ(c.formatCode, 9);
  // Colours are written through the locked pointer, so the writes must lie between lock and
  // unlock.
  c.lockVertices();
  c.setColour(0, 1.0f, 0.5f, 0.0f);
  // 1.5 * 255 is 382, or 0x17E. Its low byte 7E is kept, so red wraps and is not held at FF, and
  // the extra bit does not reach the other channels.
  c.setColour(1, 1.5f, 0.0f, 0.0f);
  c.unlockVertices();
  const std::vector<uint8_t> bytes = vertexBytes(c);
  EXPECT_EQ(wordAt(bytes, 24), 0xFFFF7F00u);
  EXPECT_EQ(wordAt(bytes, 60 + 24), 0xFF7E0000u);
  c.destroy();

  VertexBufferContainer normals;
  normals.flags = 0x8d;  // code 5 has no colour: create leaves its bytes alone
  normals.bindRenderer(r.get());
  normals.createBuffers(1, 3);
  normals.lockVertices();
  // Fills the whole 32-byte vertex with a pattern, so that a colour written at any offset would
  // show.
  std::memset(normals.lockedVertices, 0x11, 32);
  normals.setColour(0, 1.0f, 1.0f, 1.0f);
  normals.unlockVertices();
  const std::vector<uint8_t> unchanged = vertexBytes(normals);
  for (const uint8_t b : unchanged) EXPECT_EQ(b, 0x11);
  normals.destroy();
}

TEST_F(ContainerTest, ExtraBuffersOnlyWithTheirFlag) {
  VertexBufferContainer tweened;
  tweened.flags = 0x8008d;
  tweened.bindRenderer(r.get());
  tweened.create(4, 6, 1);
  EXPECT_EQ(tweened.extraBufferCount, 1);
  ASSERT_NE(tweened.extraBuffers, nullptr);
  EXPECT_NE(tweened.extraBuffers[0], nullptr);
  tweened.destroy();
  EXPECT_EQ(tweened.extraBuffers, nullptr);
  EXPECT_EQ(tweened.extraBufferCount, 0);

  VertexBufferContainer plain;
  plain.flags = 0x8d;
  plain.bindRenderer(r.get());
  // Asks for two extra buffers, but without bit 0x80000 the request is ignored and the count stays
  // 0.
  plain.create(4, 6, 2);
  EXPECT_EQ(plain.extraBufferCount, 0);
  EXPECT_EQ(plain.extraBuffers, nullptr);
  plain.destroy();
}

TEST_F(ContainerTest, DestroyKeepsTheDescriptionAndAllowsRefilling) {
  VertexBufferContainer c;
  c.flags = 0x87;
  c.bindRenderer(r.get());
  c.textureSlotNames[0] = "Tex";
  c.createBuffers(8, 36);
  c.drawGroups.append(DrawGroup{0, 36, 0, 8, 1, 0, 0, 0, 0, 0, 0});
  // The container takes over this block and the tween container below: destroy clears both
  // pointers.
  c.vertexSource = static_cast<int32_t*>(std::malloc(16));
  VertexBufferContainer* tween = new VertexBufferContainer;
  tween->flags = 0x87;
  tween->bindRenderer(r.get());
  tween->createBuffers(2, 3);
  c.tweenSource = tween;
  EXPECT_EQ(containerRegistry.list.count, 2);
  c.destroy();
  EXPECT_EQ(containerRegistry.list.count, 0);
  // destroy empties the tween container too but does not delete it, so it can still be read here
  // and is deleted by the test.
  EXPECT_EQ(tween->vertexBuffer, nullptr);
  EXPECT_EQ(c.tweenSource, nullptr);
  EXPECT_EQ(c.drawGroups.count, 0);
  EXPECT_EQ(c.vertexSource, nullptr);
  EXPECT_EQ(c.flags, 0x87u);
  EXPECT_EQ(c.formatCode, 3);
  EXPECT_EQ(c.vertexCount, 8);
  EXPECT_EQ(c.device, device);
  EXPECT_STREQ(c.textureSlotNames[0], "Tex");
  delete tween;
  // No new bindRenderer is needed, because the flags and the device outlive destroy.
  c.createBuffers(4, 6);
  EXPECT_NE(c.vertexBuffer, nullptr);
  c.destroy();
}

TEST_F(ContainerTest, RendererAndDeviceDefaultToTheFirstOnes) {
  IDirect3DDevice9* const savedDevice = firstDevice;
  Renderer* const savedRenderer = firstRenderer;
  // These are globals, so the old values go back at the end. The checks in between are EXPECTs,
  // which do not leave the test early.
  firstDevice = device;
  firstRenderer = r.get();
  VertexBufferContainer c;
  c.flags = 0x3;
  // No renderer was bound, so creation itself has to pick up the first renderer and device.
  c.createBuffers(4, 6);
  EXPECT_EQ(c.renderer, r.get());
  EXPECT_EQ(c.device, device);
  EXPECT_NE(c.vertexBuffer, nullptr);
  c.destroy();
  firstDevice = savedDevice;
  firstRenderer = savedRenderer;
}

TEST_F(ContainerTest, FailuresLeaveTheContainerEmptyAndUnregistered) {
  struct Case {
    const char* what;
    bool withDevice;
    bool refuseResources;
    int32_t vertices;
  };
  const Case kCases[] = {
      {"no device", false, false, 4},
      {"the device refuses buffers", true, true, 4},
      {"a negative count", true, false, -1},
  };
  // Both modes are tried because system copies exist only with hardware processing, where there is
  // more to undo.
  for (const bool hardware : {false, true}) {
    hardwareVertexProcessing = hardware ? 1 : 0;
    for (const Case& k : kCases) {
      IDirect3DDevice9* const savedDevice = firstDevice;
      // Without this the case with no device could fall back on the first device and succeed.
      firstDevice = nullptr;
      d3d9Faults().createResources = k.refuseResources;
      VertexBufferContainer c;
      // Bit 0x80000 asks for an extra buffer as well, so the cleanup has to cover it.
      c.flags = 0x80087;
      if (k.withDevice) c.bindRenderer(r.get());
      c.create(k.vertices, 6, 1);
      // Both globals are restored before the checks, so the calls on the empty container run
      // without the fault.
      d3d9Faults().createResources = false;
      firstDevice = savedDevice;
      EXPECT_EQ(c.vertexBuffer, nullptr) << k.what;
      EXPECT_EQ(c.indexBuffer, nullptr) << k.what;
      EXPECT_EQ(c.extraBuffers, nullptr) << k.what;
      EXPECT_EQ(c.systemVertices, nullptr) << k.what;
      EXPECT_EQ(containerRegistry.list.count, 0) << k.what;
      // Locking and writing an empty container does nothing.
      c.lockVertices();
      c.setColour(0, 1, 1, 1);
      c.unlockVertices();
      c.lockIndices();
      EXPECT_EQ(c.lockedIndices, nullptr);
      c.unlockIndices();
      // Destroying a container that never got its buffers must be harmless too.
      c.destroy();
    }
  }
}

}  // namespace
}  // namespace kro
