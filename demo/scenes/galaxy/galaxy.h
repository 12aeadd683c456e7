// The galaxy scenes: the planet and the torus.
#pragma once

#include "demo/scenes/galaxy/planet_scene.h"
#include "demo/scenes/galaxy/tore_scene.h"
