// The KRO scene writer and the chunked memory writer it writes through.
#pragma once

#include "formats/scene_write/chunked_memory_writer.h"
#include "formats/scene_write/scene_save.h"
