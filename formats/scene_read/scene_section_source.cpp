// Bounded reads of the scene reader's later sections.
#include "formats/scene_read/scene_section_source.h"

#include <cstring>

namespace kro {

SectionSource SectionSource::ofStream(ByteStreamReader& stream) { return SectionSource(&stream, nullptr); }

SectionSource SectionSource::ofFile(SceneInput& input) { return SectionSource(nullptr, &input); }

bool SectionSource::bytes(void* destination, uint32_t count) {
  if (stream != nullptr) return stream->readBytes(destination, count);
  if (failedFile) return false;
  if (!input->take(destination, count)) failedFile = true;
  return !failedFile;
}

uint8_t SectionSource::u8() {
  uint8_t b = 0;
  return bytes(&b, 1) ? b : 0;
}

uint32_t SectionSource::u16() {
  uint8_t b[2]{};
  return bytes(b, 2) ? static_cast<uint32_t>(b[0] | (b[1] << 8)) : 0;
}

uint32_t SectionSource::u32() {
  uint8_t b[4]{};
  if (!bytes(b, 4)) return 0;
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

float SectionSource::f32() {
  const uint32_t bits = u32();
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

Vec2 SectionSource::vec2() {
  const float u = f32();
  const float v = f32();
  return Vec2(u, v);
}

Vec3 SectionSource::vec3() {
  const float x = f32();
  const float y = f32();
  const float z = f32();
  return Vec3(x, y, z);
}

uint64_t SectionSource::remaining() const {
  if (stream != nullptr) return stream->failed ? 0 : stream->remaining();
  return failedFile ? 0 : input->bytesLeft();
}

bool SectionSource::holds(uint64_t count, uint64_t recordBytes) const {
  return recordBytes == 0 || count <= remaining() / recordBytes;
}

bool SectionSource::failed() const { return stream != nullptr ? stream->failed : failedFile; }

}  // namespace kro
