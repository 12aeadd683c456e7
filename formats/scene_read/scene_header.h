// Reading and writing the 360-byte SceneFileHeader of a KRO scene file, field
// by field in offset order and little-endian, whatever the machine.
#pragma once

#include <cstdio>

#include "world/scene_file_header.h"

namespace kro {

constexpr int kSceneHeaderBytes = 360;

// The tag and banner as byte runs, the sixteen dwords at 260 to 320, the 28
// bytes at 324 to 351 one by one, then the dwords at 352 and 356. False when
// the stream ends first; the header is then left as it was.
bool readSceneHeader(SceneFileHeader* header, FILE* file);

// The same fields in the same order and widths; false when a write fails.
bool writeSceneHeader(const SceneFileHeader* header, FILE* file);

}  // namespace kro
