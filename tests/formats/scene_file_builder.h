// SceneFileBuilder: KRO scene files for the tests, fuzz seeds and benchmarks,
// written byte by byte from the format's tables (header offsets, section
// layouts, record widths) without the engine's scene writer, so that a layout
// error shared by a reader and a writer still shows. Sections are appended in
// the order the test calls them; the header's fields are set by offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/vec.h"

namespace kro {

// A mesh as the object groups store it.
struct BuilderFace {
  uint32_t v[3];
  uint32_t texture;  // form C: the high half is the second texture
  uint32_t block;    // lightmap references (first group)
  uint32_t block2;
  uint8_t flag1;
  uint8_t flag2;
  uint32_t mark;
};

struct BuilderMesh {
  std::string name;  // second group
  Vec3 pos{};
  Vec3 rot{};
  std::vector<Vec3> positions;
  std::vector<Vec2> uv0;  // one per position, or empty for zeros
  std::vector<Vec2> uv1;
  std::vector<BuilderFace> faces;
  // Form A: the box and the quantised positions; when quantised is empty the
  // positions are quantised into the box the builder takes from them.
  Vec3 boxMin{};
  Vec3 boxMax{};
  std::vector<uint16_t> quantised;  // x, y, z per vertex
  // Second group fields.
  uint32_t flags = 0;
  float material[24]{};
  uint32_t materialParam = 0;
  uint32_t kind = 0;
  uint32_t drawFlag = 0;
};

enum class GroupForm { A, B, C };

// One record of the lightmap section; texels as stored (RGBA or RGB).
struct BuilderLightmap {
  uint32_t cells = 4;  // formats 3 and 5
  std::vector<uint8_t> texels;
};

struct BuilderPlant {
  uint32_t words[28];
  Vec3 position;
  uint32_t shadowExcluded;
};

struct BuilderAnimation {
  uint32_t enabled = 1;
  uint32_t key = 0;
  uint32_t word = 0;
  uint32_t lastKey = 0;  // NBFRAMES
  uint32_t speed = 20;
  uint32_t worldTracks = 0;
  uint32_t addedTracks = 0;
  // Every float of the block after the track counts is value + its index, so
  // a test can tell where each one went.
  float value = 0.0f;
};

class SceneFileBuilder {
 public:
  SceneFileBuilder();

  // Header fields by their offset in the 360-byte header.
  void dword(int offset, uint32_t value);
  void byte(int offset, uint8_t value);
  uint32_t dwordAt(int offset) const;

  // Raw pieces of a section.
  void u8(uint8_t v);
  void u16(uint16_t v);
  void u32(uint32_t v);
  void f32(float v);
  void vec3(const Vec3& v);
  void raw(const std::vector<uint8_t>& bytes);
  // u32 packed size, u32 raw size and the deflate stream of content.
  void packedBlock(const std::vector<uint8_t>& content);

  // Leading blocks; each sets its header field.
  void sceneText(const std::string& text);
  void blob(const std::vector<uint8_t>& bytes);
  // version 1: 8,192 bytes; 2: 131,072; 3: 131,072 and 16 words.
  void script(uint8_t version, const std::string& text, uint32_t wordBase = 0);
  void layerFlags(const std::vector<uint8_t>& flags);
  void animation(uint8_t version, const BuilderAnimation& a);

  // Scene parameters: the five words, three marked orbit values, the marked
  // word, the last word; the reserved words are -1.
  struct SceneParameters {
    int32_t focus = 3;
    int32_t second = 4;
    int32_t lighting = 1;
    uint32_t word4 = 0x44;
    uint32_t word5 = 0x55;
    uint8_t markers[4] = {0, 0, 0, 1};
    int32_t angleX = 100;
    int32_t angleY = -200;
    float distance = 300.0f;
    uint32_t valueA = 0xA;
    uint32_t valueB = 0xB;
  };
  void sceneParameters(const SceneParameters& p);
  // Fifteen floats: ambient, sun colour, four kept, sun direction.
  void lightBlock(const float values[15]);

  void plants(uint8_t version, const std::vector<BuilderPlant>& plants);
  // packing is header byte 332 for form A (1 to 4).
  void firstGroup(GroupForm form, uint8_t packing, const std::vector<BuilderMesh>& meshes);
  // Sets dword 304 and, for format 3, byte 325 when rgb. filterCode is dword 320.
  void lightmaps(uint32_t format, uint32_t n, const std::vector<BuilderLightmap>& records, bool rgb = false);
  void secondGroup(GroupForm form, uint8_t packing, const std::vector<BuilderMesh>& meshes);

  // The header followed by the sections.
  std::vector<uint8_t> file() const;
  // Writes file() to path; false when it cannot.
  bool save(const std::string& path) const;

  std::vector<uint8_t> body;

 private:
  void selectForm(GroupForm form, uint8_t packing);
  std::vector<uint8_t> header_;
};

// A box mesh of 8 corners and 12 faces spanning lo..hi; texture t on every face.
BuilderMesh builderBox(const Vec3& lo, const Vec3& hi, uint32_t texture = 0);

// Little-endian appends.
void appendU16(std::vector<uint8_t>& out, uint16_t v);
void appendU32(std::vector<uint8_t>& out, uint32_t v);
void appendF32(std::vector<uint8_t>& out, float v);

}  // namespace kro
