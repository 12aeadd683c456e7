// The chunk handlers of the 3D object chunk format over an unpacked stream,
// without the packing around it. A refused stream leaves the set as it was; a
// stream that reads is read again into the filled set, then the set is cleared.
#include <cstddef>
#include <cstdint>

#include "formats/objects/chunk_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const uint32_t bytes = static_cast<uint32_t>(size);
  kro::ObjectSet set;
  if (!kro::readChunkStream(&set, data, bytes)) {
    if (set.nodes.count != 0 || set.materials.count != 0 || set.textureLayers.count != 0) __builtin_trap();
    return 0;
  }
  const int32_t nodes = set.nodes.count;
  const int32_t layers = set.textureLayers.count;
  if (!kro::readChunkStream(&set, data, bytes) && (set.nodes.count != nodes || set.textureLayers.count != layers)) {
    __builtin_trap();
  }
  set.clear();
  return 0;
}
