// Scene and object files: the KRO scene reader and writer and the 3D object loaders.
#pragma once

#include "formats/scene_effect_texts.h"
