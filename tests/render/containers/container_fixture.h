// A Renderer on a device for the vertex buffer container tests, with readers
// of what the container's buffers hold.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/containers/vertex_buffer_container.h"
#include "tests/render/renderer_on_device.h"

namespace kro {

class ContainerTest : public RendererOnDevice {
 protected:
  // A container of the flags bound to the test's Renderer, not yet filled.
  void bind(VertexBufferContainer& c, uint32_t flags) {
    c.flags = flags;
    c.bindRenderer(r.get());
  }

  // A copy of a vertex buffer's bytes (the main one by default).
  static std::vector<uint8_t> vertexBytes(VertexBufferContainer& c, IDirect3DVertexBuffer9* buffer = nullptr) {
    if (buffer == nullptr) buffer = c.vertexBuffer;
    std::vector<uint8_t> bytes(static_cast<size_t>(c.vertexCount) * c.stride);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    if (data != nullptr) std::memcpy(bytes.data(), data, bytes.size());
    buffer->Unlock();
    return bytes;
  }

  static std::vector<uint16_t> indices(VertexBufferContainer& c) {
    std::vector<uint16_t> out(static_cast<size_t>(c.indexCount));
    void* data = nullptr;
    EXPECT_EQ(c.indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    if (data != nullptr) std::memcpy(out.data(), data, out.size() * 2);
    c.indexBuffer->Unlock();
    return out;
  }

  static uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof(word));
    return word;
  }

  static float floatAt(const std::vector<uint8_t>& bytes, size_t at) {
    float value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
  }

  // Three floats at a byte offset (a position or a normal) equal to the expected ones.
  static ::testing::AssertionResult vec3At(const std::vector<uint8_t>& bytes, size_t at, const Vec3& expected) {
    const Vec3 found(floatAt(bytes, at), floatAt(bytes, at + 4), floatAt(bytes, at + 8));
    if (found.x == expected.x && found.y == expected.y && found.z == expected.z) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "at " << at << ": (" << found.x << ", " << found.y << ", " << found.z
                                         << ") instead of (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
  }
};

}  // namespace kro
