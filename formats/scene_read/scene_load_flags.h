// Load flags of loadScene: bits of its flag word, each tested by one
// stage of the load. Other bits are ignored. The one place these bits are
// named: the reader, its stages, tests, benchmarks and fuzz targets use them.
#pragma once

#include <cstdint>

namespace kro {

constexpr uint32_t kLoadSubdivideLayers = 0x1;
constexpr uint32_t kLoadSkipMarkedFaces = 0x2;
constexpr uint32_t kLoadNoFinish = 0x4;
constexpr uint32_t kLoadKeepColours = 0x8;
constexpr uint32_t kLoadAtlasSize16 = 0x10;
constexpr uint32_t kLoadAtlasSize4 = 0x20;
constexpr uint32_t kLoadKeepSunDirection = 0x40;
constexpr uint32_t kLoadKind2Marked = 0x80;
constexpr uint32_t kLoadDownsample = 0x100;
constexpr uint32_t kLoadShadowVolumes = 0x200;

// What the scene player passes: lightmaps packed into the atlas at size 4.
constexpr uint32_t kScenePlayerLoad = kLoadAtlasSize4;

}  // namespace kro
