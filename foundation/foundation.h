// Foundation: math, lists, text utilities, deflate, packed blocks, PNG and JPEG 2000 pictures.
#pragma once

#include "foundation/edge_table.h"
#include "foundation/keyed_list.h"
#include "foundation/linked_list.h"
#include "foundation/record_array_pair.h"
#include "foundation/text.h"
#include "foundation/tokenizer.h"
