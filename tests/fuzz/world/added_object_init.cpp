// Applies an arbitrary object text to an added box, as the scene loader does
// for every added object, and checks that the carried light it leaves is
// either none or a lamp of the fixed intensity and range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One World for the whole run: it is large, and the function reads only the
  // added-object table.
  static const std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  kro::MeshObject m;
  m.makeSharedVertexBox(1, 2, 3);
  char* const text = static_cast<char*>(std::malloc(size + 1));
  if (size > 0) std::memcpy(text, data, size);
  text[size] = '\0';
  m.objectText = text;
  m.lightIntensity = -1.0f;  // what a text without INIT lines leaves
  w->addedObjects[0].mesh = &m;
  w->addedCount = 1;
  kro::applyAddedObjectInit(*w, 0, 0);
  check(m.lightIntensity == -1.0f || (m.lightIntensity == 0.5f && m.lightRange == 10.0f));
  check(m.objectText == nullptr || std::strlen(m.objectText) <= size);
  w->addedObjects[0].mesh = nullptr;
  w->addedCount = 0;
  m.freeMeshData();
  return 0;
}
