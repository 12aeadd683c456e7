// The lightmap atlas the scene maker gives a scene whose objects have layer
// meshes: the Renderer's blocks, their texels drawn from a seed, as the scene
// writer reads them.
#pragma once

#include "tools/scene_maker/maker/scene_description.h"

namespace kro {

class World;

// Resets the atlas of the World's Renderer to the description's size and
// fills the whole-lightmap block 0 and the blocks after it. False without a
// Renderer, with a size the atlas does not take, with no blocks after block 0
// (layers need one to name) or a block side other than 1, 2 or 4 cells.
bool addLightmapBlocks(World& w, const LightmapDescription& d);

}  // namespace kro
