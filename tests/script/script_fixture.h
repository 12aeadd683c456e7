// Compiles script texts for the script tests the way the scene player does:
// wrapped in braces, parsed, linked against the show's binding table.
#pragma once

#include <cstdio>
#include <string>

#include "script/builtins/binding_table.h"
#include "script/script.h"

namespace kro {

inline bool compileScript(const std::string& text) {
  scriptEngine.clear();
  const std::string wrapped = "{\n" + text + "\n}\n";
  ScriptTextStream stream;
  stream.openText(wrapped.c_str());
  scriptEngine.parse(&stream);
  return scriptEngine.link(scriptBindingTable, scriptNamedConstants);
}

inline ScriptVariable* globalNamed(const char* name) {
  for (int i = 0; i < scriptEngine.globalCount; ++i) {
    if (std::string(scriptEngine.globals[i].name) == name) return &scriptEngine.globals[i];
  }
  return nullptr;
}

inline int32_t runLoop() { return scriptEngine.loopFunction->invoke(nullptr, nullptr); }

}  // namespace kro
