// The Direct3D renderer: settings, state categories, textures, containers, 2D batch, pictures by name.
#pragma once

#include "render/environment_maps.h"
#include "render/picture_files.h"
