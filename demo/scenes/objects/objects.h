// The object scenes: peacock, lioness, synapse and metaball.
#pragma once

#include "demo/scenes/objects/lionne_scene.h"
#include "demo/scenes/objects/meta_scene.h"
#include "demo/scenes/objects/paon_scene.h"
#include "demo/scenes/objects/synapse_scene.h"
