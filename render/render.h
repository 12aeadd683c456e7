// The Direct3D renderer: settings, state categories, textures, containers, 2D batch, pictures by name.
#pragma once

#include "render/colour_pack.h"
#include "render/container_registry.h"
#include "render/diagnostic_log.h"
#include "render/draw_group.h"
#include "render/environment_maps.h"
#include "render/font.h"
#include "render/keyed_record_list.h"
#include "render/lightmap_pages.h"
#include "render/mesh_compiler.h"
#include "render/picture_files.h"
#include "render/render_callback_set.h"
#include "render/renderer.h"
#include "render/texture_manager.h"
#include "render/vertex_buffer_container.h"
