// Compiles arbitrary text as a scene script: parse, link against the show's
// binding table, translate into code strings and trees, then clear.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/builtins/binding_table.h"
#include "script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kro;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string wrapped = "{\n" + std::string(text.c_str()) + "\n}\n";
  ScriptTextStream stream;
  if (!stream.openText(wrapped.c_str())) return 0;
  scriptEngine.clear();
  scriptEngine.parse(&stream);
  scriptEngine.link(scriptBindingTable, scriptNamedConstants);
  scriptEngine.clear();
  return 0;
}
