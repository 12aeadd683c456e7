// Procedural plants: the branch record and the random pool their growth draws from.
#pragma once

#include "geometry/plants/branch_object.h"
#include "geometry/plants/random_pool.h"
