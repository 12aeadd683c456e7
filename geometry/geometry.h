// Mesh geometry and procedural modelling.
#pragma once

#include "geometry/bsp/bsp.h"
#include "geometry/mesh/mesh.h"
#include "geometry/metaball/metaball.h"
#include "geometry/modelling/modelling.h"
#include "geometry/plants/plants.h"
#include "geometry/polygon/polygon.h"
#include "geometry/tolerances.h"
