// The face tree and the solid and shadow BSPs, with the polygons they split.
#pragma once

#include "geometry/bsp/bsp_polygon.h"
#include "geometry/bsp/face_tree.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/bsp/solid_bsp.h"
