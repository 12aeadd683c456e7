// MaterialImage: one material's picture as the scene file stores it and as it
// is decoded. The World keeps one table for the material textures and one for
// the bump (height) maps; the scene reader fills them, the release frees them.
#pragma once

#include <cstdint>

namespace kro {

// Material kinds the scene file gives.
constexpr uint32_t kMaterialMirror = 1;
constexpr uint32_t kMaterialTinted = 2;  // translucent: its colour tints the light crossing it

// Every buffer is owned and allocated with malloc.
struct MaterialImage {
  uint32_t used;  // 1 when the material exists in the scene
  uint8_t* storedData;   // the picture as the file stores it
  uint8_t* storedData2;  // the same, second form
  uint32_t storedSize;
  uint32_t storedSize2;
  uint8_t* pixels;  // RGBA per texel for a texture, one byte per texel for a bump map
  int32_t width;
  int32_t height;
  uint32_t pictureInfo;  // low byte: the decoder's quality percentage
  uint32_t pictureValue;
  uint32_t kind;  // kMaterialMirror, kMaterialTinted or another value
  // The scene writer's words; the release frees the name and the data.
  char* sourceName;
  uint8_t* sourceData;
  uint32_t sourceSize;
  uint8_t* extraBuffer;
  uint8_t flag;
};

}  // namespace kro
