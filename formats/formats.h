// Scene and object files: the KRO scene reader and writer and the 3D object loaders.
#pragma once

#include "formats/byte_stream_reader.h"
#include "formats/objects/objects.h"
#include "formats/random_pool_fill.h"
#include "formats/scene_read/scene_read.h"
#include "formats/scene_values.h"
#include "formats/scene_write/scene_write.h"
