// The diagnostic log writer.
#include "render/diagnostic_log.h"

#include <cstdio>

namespace kro {

uint8_t logEnabled = 0;
uint8_t logTruncate = 0;

void writeLog(const char* text) {
  std::FILE* const file = std::fopen("lib3d_log.txt", logTruncate != 0 ? "w" : "a");
  // A line whose file does not open is dropped; a pending truncation waits
  // for the next line that is written.
  if (file == nullptr) return;
  logTruncate = 0;
  std::fprintf(file, "%s\n", text);
  std::fclose(file);
}

}  // namespace kro
