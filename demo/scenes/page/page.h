// The page scene: its tinted picture and ring coins.
#pragma once

#include "demo/scenes/page/page_scene.h"
#include "demo/scenes/page/page_tint.h"
#include "demo/scenes/page/ring_mesh.h"
