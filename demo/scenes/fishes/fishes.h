// The fishes scene: its school, fish bodies and clock.
#pragma once

#include "demo/scenes/fishes/fish_bodies.h"
#include "demo/scenes/fishes/fish_table.h"
#include "demo/scenes/fishes/fishes_clock.h"
#include "demo/scenes/fishes/fishes_scene.h"
