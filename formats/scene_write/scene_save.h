// Writing the World as a KRO scene file, and the writer's flags; the writer
// itself lives in the formats/scene_save*.cpp files, one per group of sections.
#pragma once

#include <cstdint>

namespace kro {

class World;

// Writes the World as a KRO scene file at path (flags below). False when the
// file cannot be written or the World holds a value the file cannot carry; an
// earlier file at path is then left whole.
bool saveScene(World& w, const char* path, uint8_t writeLayers, uint8_t encodeTextures, uint8_t packLightmaps,
               uint32_t flags);

// No world objects, object groups, lightmaps, added objects, lights or skeletons.
constexpr uint32_t SAVE_NO_OBJECTS = 0x1;
// No material textures and no bump maps.
constexpr uint32_t SAVE_NO_MATERIALS = 0x2;
// JPEG 2000 pictures at rate 15 instead of 25.
constexpr uint32_t SAVE_LOW_J2K_RATE = 0x4;
constexpr uint32_t SAVE_NO_LIGHTMAPS = 0x8;
// Pack mode 0: the object groups and added objects straight in the file.
constexpr uint32_t SAVE_DIRECT = 0x20;
// Quantised object records with 16-bit counts.
constexpr uint32_t SAVE_PACK = 0x40;
// Quantised object records with 32-bit counts and face indices.
constexpr uint32_t SAVE_PACK32 = 0x80;

}  // namespace kro
