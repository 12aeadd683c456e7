// The skinning the scene maker puts on world objects: skeletons, loose bone
// sets and the vertices' bone weights, from the description's skins.
#pragma once

#include "tools/scene_maker/maker/scene_description.h"

namespace kro {

class World;

// Skins the World's objects (already made from the same description). False
// when a skin does not fit: an object that is not there or already skinned,
// no bones or more than a skeleton or bone set holds, a parent that does not
// come before its bone (or a second root in a skeleton), no weights, or a
// weight naming a bone past the list. What was put in before stays for freeAll.
bool addSkins(World& w, const SceneDescription& d);

}  // namespace kro
