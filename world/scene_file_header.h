// SceneFileHeader: the 360-byte header of a KRO scene file, kept by the World
// as the last file read gave it. The scene reader and writer move it field by
// field, little-endian; the offsets below are those of the file.
#pragma once

#include <cstdint>

namespace kro {

struct SceneFileHeader {
  char tag[4];        // 0: "KRO" and a NUL
  char banner[256];   // 4: NUL-terminated text
  uint32_t secondGroup;         // 260: second object group; above 1 adds a field per object
  uint32_t addedObjectsPresent; // 264
  uint32_t lightsPresent;       // 268
  uint32_t word272;             // 272: not read
  uint32_t texturesPresent;     // 276: 2 adds a material kind per entry
  uint32_t extraBlockPresent;   // 280
  uint32_t word284;             // 284: not read
  uint32_t bumpMapsPresent;     // 288
  uint32_t sceneParamsPresent;  // 292
  uint32_t skeletonVersion;     // 296
  uint32_t firstGroup;          // 300: first object group and its lightmap reference version
  uint32_t lightmapFormat;      // 304
  uint32_t boneSetsPresent;     // 308
  uint32_t skinWeightsPresent;  // 312
  uint32_t word316;             // 316: not read
  uint32_t packMode;            // 320
  uint8_t picturesJpeg2000;     // 324
  uint8_t lightmapsRgb;         // 325
  uint8_t subdivideLayers;      // 326
  uint8_t addedObjectTexts;     // 327
  uint8_t addedByteTable;       // 328: 1 for 1024 bytes, 2 for 2048
  uint8_t branchVersion;        // 329
  uint8_t lightBlockPresent;    // 330
  uint8_t byte331;              // 331: not read
  uint8_t objectPacking;        // 332
  uint8_t byte333;              // 333: not read
  uint8_t lightMode;            // 334
  uint8_t precisionMode;        // 335
  uint8_t sceneTextPresent;     // 336
  uint8_t animationVersion;     // 337
  uint8_t scriptVersion;        // 338
  uint8_t blobPresent;          // 339
  uint8_t restoreStartPositions;  // 340
  uint8_t addedSecondTexture;   // 341
  uint8_t bytes342[2];          // 342, 343: not read
  uint8_t morphKeysPresent;     // 344
  uint8_t bytes345[3];          // 345 to 347: not read
  uint8_t layerFlagsPresent;    // 348
  uint8_t bytes349[3];          // 349 to 351: not read
  uint32_t word352;             // 352: not read
  uint32_t word356;             // 356: not read
};

static_assert(sizeof(SceneFileHeader) == 360, "the header is 360 bytes");

}  // namespace kro
