// The demo sequence: demo main, seconds thread, fades, scene player and scenes.
#pragma once

#include "demo/demo_main.h"
#include "demo/scene_views.h"
