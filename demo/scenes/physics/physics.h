// The scenes that own a physics world (physics, metaball liquid), their shared frame pieces and clock.
#pragma once

#include "demo/scenes/physics/bol_scene.h"
#include "demo/scenes/physics/physic_scene.h"
#include "demo/scenes/physics/physics_scene_frame.h"
#include "demo/scenes/physics/scene_physics_clock.h"
