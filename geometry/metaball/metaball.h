// Metaballs: the field of balls and its polygonised iso surface.
#pragma once

#include "geometry/metaball/metaball_field.h"
