// The diagnostic log "lib3d_log.txt": one line per call, the file opened and
// closed each time. Callers write only while logEnabled is set; nothing in the
// show sets it.
#pragma once

#include <cstdint>

namespace kro {

extern uint8_t logEnabled;
// When set, the next line starts the file anew.
extern uint8_t logTruncate;

void writeLog(const char* text);

}  // namespace kro
