// Feeds arbitrary shader descriptions, as scene files carry them, to the
// translator in all three output modes and builds every pass's text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shader/shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the mode and the device capabilities.
  static const uint32_t kFlags[4] = {0x13802, 0x10002, 0x1, 0x4000};
  const uint32_t flags = kFlags[data[0] & 3];
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  kro::ShaderTranslator* const translator = new kro::ShaderTranslator();
  translator->reset();
  translator->translate(text.data(), flags);
  for (int pass = 0; pass < 4; ++pass) {
    char* const built = translator->buildText(pass);
    // Effect text always ends with its closing empty line.
    const size_t length = strlen(built);
    if ((flags & 2) != 0 && (length == 0 || built[length - 1] != '\n')) __builtin_trap();
    free(built);
  }
  translator->destroy();
  delete translator;
  return 0;
}
