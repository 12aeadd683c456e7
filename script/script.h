// The script language: compiler, translators, interpreter and binding table.
#pragma once

#include "foundation/text_functions.h"
#include "script/binding.h"
#include "script/code_slices.h"
#include "script/expression_tree.h"
#include "script/interpreter.h"
#include "script/parser_text.h"
#include "script/scratch_strings.h"
#include "script/script_messages.h"
#include "script/script_records.h"
#include "script/script_text.h"
#include "script/script_value.h"
#include "script/text_stream.h"
#include "script/translate_text.h"
#include "script/variable_access.h"
