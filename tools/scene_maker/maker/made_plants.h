// The plants the scene maker puts into a World: each description's 28-word
// file record and its BranchObject pair, placed, as the scene writer reads them.
#pragma once

#include "tools/scene_maker/maker/scene_description.h"

namespace kro {

class World;

// False when the plants do not fit the World's table or a record cannot be
// allocated; what was put in before stays for freeAll.
bool addPlants(World& w, const SceneDescription& d);

}  // namespace kro
