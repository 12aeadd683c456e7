// The one script engine of the program.
#include "script/script_records.h"

namespace kro {

ScriptEngine scriptEngine;

}  // namespace kro
