// The engine's singletons, constructed before WinMain in the order
// engine_singletons.cpp defines them: the Renderer, the World, the script
// bodies, the metaball field and the random pool. Each is declared beside its
// type; this header gathers them for the code that uses them all.
#pragma once

#include "engine/script_bodies.h"
#include "geometry/metaball/metaball_field.h"
#include "geometry/plants/random_pool.h"
#include "physics/prop.h"
#include "render/renderer.h"
#include "world/world.h"
