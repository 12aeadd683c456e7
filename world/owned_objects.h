// Releasing what a World table entry owns: releaseMesh and releaseContainer,
// each defined beside the record it releases.
#pragma once

#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
