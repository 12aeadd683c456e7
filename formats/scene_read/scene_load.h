// Reading a KRO scene file into the World.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kro {

class World;

// Reads the KRO scene file at path into the emptied World and makes it ready
// to draw. 1 when the lighting is complete, 0 when the file's lightmap
// section declares no lightmaps, and 0 for a file that cannot be opened or is
// refused: the World is then emptied as by freeAll and lastLoadFailed answers
// true until the next load.
uint8_t loadScene(World& w, const char* path, uint32_t flags);
// loadScene on an open stream holding size bytes from its position on.
uint8_t loadSceneStream(World& w, FILE* file, uint64_t size, uint32_t flags);
// loadScene(w, path, 0) answered 1.
bool loadSceneFile(World& w, const char* path);

}  // namespace kro
