// The shader description translator: shader descriptions into effect text.
#pragma once

#include "shader/cpu_program.h"
#include "shader/instruction_table.h"
#include "shader/render_state_tables.h"
#include "shader/shader_translator.h"
