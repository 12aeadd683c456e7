// Releasing what a World table entry owns: releaseMesh and releaseContainer,
// each defined beside the record it releases, and releaseBuffer for a malloc
// buffer. The entry is left null, so a second release does nothing.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

inline void releaseBuffer(uint8_t*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

}  // namespace kro
