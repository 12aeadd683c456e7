// Collision tests between bodies, fixed objects and planes: operations of
// EnvPhysic, with the box tables and the plane projection they share.
#pragma once

#include "physics/collision/box_tables.h"
#include "physics/env_physic.h"
