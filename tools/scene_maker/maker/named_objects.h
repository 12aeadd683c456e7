// The maker's named 3D objects: chunk-format object files ("QRV3Dv1.1") of the
// sample torus with its morph frames in each of the three morph chunk kinds
// and its key frames, written through the object file writer.
#pragma once

#include <cstdint>

#include "tools/scene_maker/object_file_writer.h"

namespace kro {

struct NamedObject {
  const char* name;
  const char* summary;
  SampleObject shape;
};

// The table, in listing order, and its length.
const NamedObject* namedObjects(int32_t& count);
// Null when no object has that name.
const NamedObject* findNamedObject(const char* name);

// Writes the object's file; false when it cannot be packed or written.
bool writeObjectFile(const NamedObject& object, const char* path);

}  // namespace kro
