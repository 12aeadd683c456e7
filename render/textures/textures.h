// Textures: the texture manager, pictures by name, lightmap pages and environment maps.
#pragma once

#include "render/textures/environment_maps.h"
#include "render/textures/lightmap_pages.h"
#include "render/textures/picture_files.h"
#include "render/textures/texture_manager.h"
