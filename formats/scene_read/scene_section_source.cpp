// Bounded reads of the scene reader's later sections.
#include "formats/scene_read/scene_section_source.h"

#include "formats/byte_values.h"

namespace kro {

// Gives the later sections one set of reads over either an unpacked block or the scene file. The
// two factories set exactly one of the pointers, and bytes, remaining and failed choose their path
// by whether stream is null.
SectionSource SectionSource::ofStream(ByteStreamReader& stream) { return SectionSource(&stream, nullptr); }

SectionSource SectionSource::ofFile(SceneInput& input) { return SectionSource(nullptr, &input); }

bool SectionSource::bytes(void* destination, uint32_t count) {
  if (stream != nullptr) return stream->bytes(destination, count);
  if (failedFile) return false;
  if (!input->take(destination, count)) failedFile = true;
  return !failedFile;
}

uint8_t SectionSource::u8() { return u8From(*this); }
uint32_t SectionSource::u16() { return u16From(*this); }
uint32_t SectionSource::u32() { return u32From(*this); }
float SectionSource::f32() { return f32From(*this); }
Vec2 SectionSource::vec2() { return vec2From(*this); }
Vec3 SectionSource::vec3() { return vec3From(*this); }

// A failed source reports nothing left, so holds then refuses a count above 0.
uint64_t SectionSource::remaining() const {
  if (stream != nullptr) return stream->failed ? 0 : stream->remaining();
  return failedFile ? 0 : input->bytesLeft();
}

bool SectionSource::holds(uint64_t count, uint64_t recordBytes) const {
  // Dividing avoids an overflowing product: 100 bytes left hold 100 / 24 = 4 records, so 5 are
  // refused.
  return recordBytes == 0 || count <= remaining() / recordBytes;
}

bool SectionSource::failed() const { return stream != nullptr ? stream->failed : failedFile; }

}  // namespace kro
