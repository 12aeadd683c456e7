// The script language: compiler, translators, interpreter and binding table.
#pragma once

#include "script/text_functions.h"
