// Polygon loops and the ear-clipping triangulator.
#pragma once

#include "geometry/polygon/polygon_loops.h"
