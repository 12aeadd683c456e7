// The table of named 3D objects.
#include "tools/scene_maker/maker/named_objects.h"

#include <cstring>

namespace kro {

namespace {

// Keeps a fixed table of sample toruses that differ only in their morph tag, and writes a chosen
// one to a file. A caller gets a row from namedObjects or findNamedObject and hands it to
// writeObjectFile, which turns its shape into a stream and saves that.
SampleObject torus(const char* morphTag) {
  SampleObject s;
  s.morphTag = morphTag;
  return s;
}

const NamedObject kObjects[] = {
    {"torus", "a torus with float morph frames (ANIM) and key frames", torus("ANIM")},
    {"torus-packed", "the torus with morph frames packed to 10 bits (ANI2)", torus("ANI2")},
    {"torus-text", "the torus with an object text and float morph frames (ANI3)", torus("ANI3")},
};

}  // namespace

const NamedObject* namedObjects(int32_t& count) {
  count = static_cast<int32_t>(sizeof kObjects / sizeof kObjects[0]);
  return kObjects;
}

const NamedObject* findNamedObject(const char* name) {
  for (const NamedObject& o : kObjects) {
    // A null name matches no row and so gives null.
    if (name != nullptr && std::strcmp(o.name, name) == 0) return &o;
  }
  return nullptr;
}

bool writeObjectFile(const NamedObject& object, const char* path) {
  // The division rounds down: a stream size of 101 gives 50.
  const ObjectFileWriter w = sampleObjectStream(object.shape);
  // Two packed blocks, as the loader joins them.
  return w.save(path, static_cast<uint32_t>(w.stream.size() / 2));
}

}  // namespace kro
