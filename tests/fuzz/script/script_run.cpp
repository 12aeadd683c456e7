// Compiles arbitrary text as a scene script and runs its OPEN and LOOP
// functions under a step budget. fileOpen is bound to the placeholder so that
// the fuzzer creates no files (the file built-ins have their own tests).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/builtins/binding_table.h"
#include "script/builtins/petals_builtins.h"
#include "script/script.h"
#include "world/particles/petals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kro;
  static std::vector<ScriptBinding> table;
  if (table.empty()) {
    int ends = 0;
    for (const ScriptBinding* row = scriptBindingTable; ends < 2; ++row) {
      table.push_back(*row);
      if (row->kind == kBindingEnd) ++ends;
      if (row->text != nullptr && strncmp(row->text, "int fileOpen(", 13) == 0) {
        table.back().intHandler = placeholderInt;
      }
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string wrapped = "{\n" + std::string(text.c_str()) + "\n}\n";
  ScriptTextStream stream;
  if (!stream.openText(wrapped.c_str())) return 0;
  scriptEngine.clear();
  scriptEngine.parse(&stream);
  if (scriptEngine.link(table.data(), scriptNamedConstants)) {
    setScriptStepBudget(20000);
    if (scriptEngine.openFunction != nullptr) scriptEngine.openFunction->invoke(nullptr, nullptr);
    for (int frame = 0; frame < 3; ++frame) scriptEngine.loopFunction->invoke(nullptr, nullptr);
  }
  scriptEngine.clear();
  // Particle systems a script made would otherwise pile up across inputs.
  for (Petals*& system : petalsSlots) {
    delete system;
    system = nullptr;
  }
  return 0;
}
