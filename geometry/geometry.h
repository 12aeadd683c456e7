// Mesh geometry and procedural modelling.
#pragma once

#include "geometry/branch_object.h"
#include "geometry/bsp_polygon.h"
#include "geometry/collision_data.h"
#include "geometry/face_grid.h"
#include "geometry/face_tree.h"
#include "geometry/mesh_accumulator.h"
#include "geometry/mesh_object.h"
#include "geometry/mesh_records.h"
#include "geometry/metaball_field.h"
#include "geometry/model_script.h"
#include "geometry/polygon_loops.h"
#include "geometry/random_pool.h"
#include "geometry/shadow_bsp.h"
#include "geometry/solid_bsp.h"
#include "geometry/tolerances.h"
