// The KRO scenes: tiges, stars and bouquet.
#pragma once

#include "demo/scenes/kro/bouquet_scene.h"
#include "demo/scenes/kro/stars_scene.h"
#include "demo/scenes/kro/tiges_scene.h"
