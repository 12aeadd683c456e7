// The container's element writers: which bytes of which format each one
// writes, the system copy kept in step, writes outside the buffer dropped, and
// the extra buffers locked on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/render/containers/container_fixture.h"

namespace kro {
namespace {

enum class Writer { Position, Normal, Colour, ColourAlpha, Uv, Uv2, Uv3, Uv4, Word, Byte };

// Calls the writer on vertex i with fixed values; answers the bytes it should write.
std::vector<uint8_t> write(VertexBufferContainer& c, Writer w, int32_t i, int32_t k = 1) {
  const float triple[3] = {1.5f, -2.5f, 3.25f};
  std::vector<uint8_t> expected;
  const auto expect = [&expected](const void* data, size_t size) {
    expected.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  };
  const uint32_t colour = 0xFFFF7F00u;  // (1.0, 0.5, 0.0), alpha 255
  const uint32_t colourAlpha = 0x3FFF7F00u;
  const uint32_t word = 0xA1B2C3D4u;
  const uint8_t byte = 0x5A;
  switch (w) {
    case Writer::Position: c.setPosition(i, triple[0], triple[1], triple[2]); expect(triple, 12); break;
    case Writer::Normal: c.setNormal(i, triple[0], triple[1], triple[2]); expect(triple, 12); break;
    case Writer::Colour: c.setColour(i, 1.0f, 0.5f, 0.0f); expect(&colour, 4); break;
    case Writer::ColourAlpha: c.setColourAlpha(i, 1.0f, 0.5f, 0.0f, 0.25f); expect(&colourAlpha, 4); break;
    case Writer::Uv: c.setUV(i, triple[0], triple[1]); expect(triple, 8); break;
    case Writer::Uv2: c.setUV2(i, triple[0], triple[1]); expect(triple, 8); break;
    case Writer::Uv3: c.setUV3(i, triple[0], triple[1]); expect(triple, 8); break;
    case Writer::Uv4: c.setUV4(i, triple[0], triple[1]); expect(triple, 8); break;
    case Writer::Word: c.setWord(i, k, word); expect(&word, 4); break;
    case Writer::Byte: c.setByte(i, k, byte); expect(&byte, 1); break;
  }
  return expected;
}

TEST_F(ContainerTest, EachWriterTouchesOnlyItsElementInBothCopies) {
  struct Case {
    uint32_t flags;
    int32_t code;
    Writer writer;
    int32_t offset;  // -1: the format has no such element and nothing changes
  };
  const Case kCases[] = {
      {0x87, 3, Writer::Position, 0},      {0x8d, 5, Writer::Normal, 12},       {0x87, 3, Writer::Normal, -1},
      {0x87, 3, Writer::Colour, 12},       {0x8d, 5, Writer::Colour, -1},       {0x3, 2, Writer::ColourAlpha, 12},
      {0x87, 3, Writer::Uv, 16},           {0x8d, 5, Writer::Uv, 24},           {0x3, 2, Writer::Uv, -1},
      {0xc7, 4, Writer::Uv2, 24},          {0x287, 6, Writer::Uv2, 24},         {0x8d, 5, Writer::Uv2, -1},
      {0x687, 7, Writer::Uv2, 24},         {0x687, 7, Writer::Uv3, 32},         {0x87, 3, Writer::Uv3, -1},
      {0x687, 7, Writer::Uv4, -1},         {0xc7, 4, Writer::Uv4, -1},
      // Code 9: normal, colour and four coordinate sets.
      {0x40408, 9, Writer::Normal, 12},    {0x40408, 9, Writer::Colour, 24},    {0x40408, 9, Writer::Uv, 28},
      {0x40408, 9, Writer::Uv2, 36},       {0x40408, 9, Writer::Uv3, 44},       {0x40408, 9, Writer::Uv4, 52},
      // Skinned codes: every element after the position moves 20 bytes on.
      {0x808d, 37, Writer::Position, 0},   {0x808d, 37, Writer::Normal, 32},    {0x808d, 37, Writer::Uv, 44},
      {0x808d, 37, Writer::Colour, -1},    {0x8087, 35, Writer::Colour, 32},    {0x8087, 35, Writer::Uv, 36},
      {0x8003, 34, Writer::Uv, -1},        {0x80c7, 36, Writer::Uv2, 44},       {0x8687, 39, Writer::Uv3, 52},
      {0x48408, 41, Writer::Colour, 44},   {0x48408, 41, Writer::Uv4, 72},      {0x8087, 35, Writer::Word, 16},
      {0x8087, 35, Writer::Byte, 29},
      // Formats without a skinning block keep those bytes for other elements.
      {0x87, 3, Writer::Word, -1},         {0x3, 2, Writer::Byte, -1},
  };
  hardwareVertexProcessing = 1;
  for (const Case& k : kCases) {
    VertexBufferContainer c;
    bind(c, k.flags);
    c.createBuffers(3, 3);
    ASSERT_EQ(c.formatCode, k.code) << std::hex << k.flags;
    const size_t size = static_cast<size_t>(c.vertexCount) * c.stride;
    c.lockVertices();
    std::memset(c.lockedVertices, 0x11, size);
    std::memset(c.systemVertices, 0x11, size);
    const std::vector<uint8_t> written = write(c, k.writer, 1);
    c.unlockVertices();
    std::vector<uint8_t> expected(size, 0x11);
    if (k.offset >= 0) std::memcpy(expected.data() + c.stride + k.offset, written.data(), written.size());
    const std::vector<uint8_t> bytes = vertexBytes(c);
    EXPECT_EQ(bytes, expected) << "flags " << std::hex << k.flags << " writer " << static_cast<int>(k.writer);
    EXPECT_EQ(std::memcmp(c.systemVertices, expected.data(), size), 0) << std::hex << k.flags;
    c.destroy();
  }
}

TEST_F(ContainerTest, WritesOutsideTheBufferOrWithoutALockChangeNothing) {
  hardwareVertexProcessing = 1;
  VertexBufferContainer c;
  bind(c, 0x48408);  // skinned code 41: every element present
  c.createBuffers(2, 6);
  const size_t size = static_cast<size_t>(c.vertexCount) * c.stride;
  const std::vector<uint8_t> before = vertexBytes(c);
  const Writer kAll[] = {Writer::Position, Writer::Normal, Writer::Colour, Writer::ColourAlpha, Writer::Uv,
                         Writer::Uv2,      Writer::Uv3,    Writer::Uv4,    Writer::Word,        Writer::Byte};
  for (const Writer w : kAll) write(c, w, 0);  // not locked
  c.lockVertices();
  for (const Writer w : kAll) {
    write(c, w, -1);
    write(c, w, 2);
  }
  write(c, Writer::Word, 0, 4);
  write(c, Writer::Byte, 0, -1);
  c.unlockVertices();
  EXPECT_EQ(vertexBytes(c), before);
  EXPECT_EQ(std::memcmp(c.systemVertices, before.data(), size), 0);

  c.lockIndices();
  c.setTriangle(0, 1, 2, 3);
  c.setTriangle(1, 4, 5, 6);
  c.setTriangle(2, 7, 8, 9);  // past the six indices
  c.setTriangle(-1, 7, 8, 9);
  c.unlockIndices();
  c.setTriangle(0, 9, 9, 9);  // not locked
  const std::vector<uint16_t> expected = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(indices(c), expected);
  EXPECT_EQ(std::memcmp(c.systemIndices, expected.data(), 12), 0);
  c.destroy();
}

TEST_F(ContainerTest, ExtraBufferWritesLeaveTheMainBufferAndItsCopyAlone) {
  hardwareVertexProcessing = 1;  // dynamic: every main lock puts the system copy back
  VertexBufferContainer c;
  bind(c, 0x8008d);
  c.create(2, 3, 2);
  ASSERT_EQ(c.extraBufferCount, 2);
  c.lockVertices();
  c.setPosition(0, 1.0f, 2.0f, 3.0f);
  c.unlockVertices();

  c.lockVertexBufferAt(1);
  EXPECT_EQ(c.lockedBufferIndex, 1);
  ASSERT_NE(c.lockedVertices, nullptr);
  c.setPosition(0, 7.0f, 8.0f, 9.0f);
  c.unlockVertexBufferAt();
  EXPECT_EQ(c.lockedVertices, nullptr);
  EXPECT_EQ(c.lockedBufferIndex, -1);
  EXPECT_TRUE(vec3At(vertexBytes(c, c.extraBuffers[1]), 0, Vec3(7.0f, 8.0f, 9.0f)));
  EXPECT_TRUE(vec3At(vertexBytes(c, c.extraBuffers[0]), 0, Vec3(0.0f, 0.0f, 0.0f)));

  // The main buffer, rewritten from its copy by the next lock, still holds its own position.
  c.lockVertices();
  c.unlockVertices();
  EXPECT_TRUE(vec3At(vertexBytes(c), 0, Vec3(1.0f, 2.0f, 3.0f)));

  // The main lock restores bytes the buffer lost, from the system copy.
  void* data = nullptr;
  ASSERT_EQ(c.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  std::memset(data, 0, 2 * c.stride);
  c.vertexBuffer->Unlock();
  c.lockVertices();
  c.unlockVertices();
  EXPECT_TRUE(vec3At(vertexBytes(c), 0, Vec3(1.0f, 2.0f, 3.0f)));

  // No buffer of that number: nothing is locked.
  for (const int32_t n : {-1, 2}) {
    c.lockVertexBufferAt(n);
    EXPECT_EQ(c.lockedVertices, nullptr) << n;
    EXPECT_EQ(c.lockedBufferIndex, -1) << n;
  }
  c.destroy();
}

TEST_F(ContainerTest, WithoutExtraBuffersTheExtraLockDoesNothing) {
  VertexBufferContainer c;
  bind(c, 0x8d);
  c.createBuffers(2, 3);
  c.lockVertexBufferAt(0);
  EXPECT_EQ(c.lockedVertices, nullptr);
  EXPECT_EQ(c.lockedBufferIndex, -1);
  // The main buffer stays lockable, and the extra unlock only forgets the pointer.
  c.lockVertices();
  ASSERT_NE(c.lockedVertices, nullptr);
  c.unlockVertexBufferAt();
  EXPECT_EQ(c.lockedVertices, nullptr);
  void* data = nullptr;
  EXPECT_NE(c.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);  // still locked by the container
  c.vertexBuffer->Unlock();
  c.destroy();
}

}  // namespace
}  // namespace kro
