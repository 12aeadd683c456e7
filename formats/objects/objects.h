// The 3D object files: the simple formats and the chunk format.
#pragma once

#include "formats/objects/chunk_stream.h"
#include "formats/objects/object_file_size.h"
#include "formats/objects/object_set.h"
#include "formats/objects/object_simple_formats.h"
