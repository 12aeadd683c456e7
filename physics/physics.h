// The physics world, bodies and the simulation step.
#pragma once

#include "physics/obb_node.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"
