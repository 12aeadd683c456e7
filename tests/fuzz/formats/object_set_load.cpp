// 3D object files of all three formats through ObjectSet::loadBytes. A
// refused file must leave the set as it was; a file that loads is loaded a
// second time into the filled set (the paths that update live nodes), then
// the set is cleared.
#include <cstddef>
#include <cstdint>

#include "formats/objects/object_set.h"

namespace {

bool isEmpty(const kro::ObjectSet& set) {
  return set.nodes.count == 0 && set.materials.count == 0 && set.textureLayers.count == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kro::ObjectSet set;
  if (!set.loadBytes(data, size)) {
    if (!isEmpty(set)) __builtin_trap();
    return 0;
  }
  const int32_t nodes = set.nodes.count;
  const int32_t materials = set.materials.count;
  if (!set.loadBytes(data, size) && (set.nodes.count != nodes || set.materials.count != materials)) __builtin_trap();
  set.clear();
  if (!isEmpty(set)) __builtin_trap();
  return 0;
}
