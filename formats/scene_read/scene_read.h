// The KRO scene reader: header, sections, animation, pictures, effect texts and load flags.
#pragma once

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_effect_texts.h"
#include "formats/scene_read/scene_header.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "formats/scene_read/scene_pictures.h"
#include "formats/scene_read/scene_section_source.h"
#include "formats/scene_read/scene_sections.h"
