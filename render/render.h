// The Direct3D renderer: settings, state categories, textures, containers, 2D batch, pictures by name.
#pragma once

#include "render/colour_pack.h"
#include "render/containers/containers.h"
#include "render/diagnostic_log.h"
#include "render/font.h"
#include "render/keyed_record_list.h"
#include "render/render_callback_set.h"
#include "render/renderer.h"
#include "render/textures/textures.h"
