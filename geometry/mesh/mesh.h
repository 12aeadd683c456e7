// MeshObject and its records: vertices, faces, collision data and face grids.
#pragma once

#include "geometry/mesh/collision_data.h"
#include "geometry/mesh/face_grid.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/mesh/mesh_records.h"
