// The physics world, bodies and the simulation step.
#pragma once

#include "physics/env_physic.h"
#include "physics/fixed_object.h"
#include "physics/obb_node.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"
