// Compiles arbitrary text as a scene script and runs its OPEN and LOOP
// functions under a step budget, inside a scratch working directory so that
// the file built-ins write nothing elsewhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "script/builtins/binding_table.h"
#include "script/script.h"

// The step budget the interpreter honours in test builds only.
extern "C" int64_t kroScriptStepBudget;
int64_t kroScriptStepBudget = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kro;
  static bool inScratch = false;
  if (!inScratch) {
    char folder[] = "/tmp/kro_script_run_XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) abort();
    inScratch = true;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string wrapped = "{\n" + std::string(text.c_str()) + "\n}\n";
  ScriptTextStream stream;
  if (!stream.openText(wrapped.c_str())) return 0;
  scriptEngine.clear();
  scriptEngine.parse(&stream);
  if (scriptEngine.link(scriptBindingTable, scriptNamedConstants)) {
    kroScriptStepBudget = 20000;
    if (scriptEngine.openFunction != nullptr) scriptEngine.openFunction->invoke(nullptr, nullptr);
    for (int frame = 0; frame < 3; ++frame) scriptEngine.loopFunction->invoke(nullptr, nullptr);
  }
  scriptEngine.clear();
  return 0;
}
