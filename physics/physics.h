// The physics world, bodies, link chains, the box-tree builder and the simulation step.
#pragma once

#include "geometry/mesh/fixed_object.h"
#include "physics/collision_event.h"
#include "physics/contact_accumulator.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/obb_tree_builder.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "physics/sphere_tree.h"
