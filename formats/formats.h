// Scene and object files: the KRO scene reader and writer and the 3D object loaders.
#pragma once

#include "formats/byte_stream_reader.h"
#include "formats/chunk_stream.h"
#include "formats/chunked_memory_writer.h"
#include "formats/object_file_size.h"
#include "formats/object_set.h"
#include "formats/object_simple_formats.h"
#include "formats/random_pool_fill.h"
#include "formats/scene_animation.h"
#include "formats/scene_effect_texts.h"
#include "formats/scene_header.h"
#include "formats/scene_load_flags.h"
#include "formats/scene_pictures.h"
#include "formats/scene_save.h"
#include "formats/scene_section_input.h"
#include "formats/scene_sections.h"
#include "formats/scene_values.h"
