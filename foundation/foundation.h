// Foundation: math, lists, text utilities, deflate, packed blocks, PNG and JPEG 2000 pictures.
#pragma once

#include "foundation/deflate.h"
#include "foundation/edge_table.h"
#include "foundation/keyed_list.h"
#include "foundation/linked_list.h"
#include "foundation/math_globals.h"
#include "foundation/matrix4.h"
#include "foundation/matrix_n.h"
#include "foundation/packed_block.h"
#include "foundation/plane.h"
#include "foundation/quaternion.h"
#include "foundation/record_array_pair.h"
#include "foundation/text.h"
#include "foundation/tokenizer.h"
#include "foundation/vec.h"
