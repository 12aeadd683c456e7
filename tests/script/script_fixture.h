// Compiles script texts for the script tests the way the scene player does:
// wrapped in braces, parsed, linked against the show's binding table; and the
// fixture that runs a test once through each statement walk.
#pragma once

#include <gtest/gtest.h>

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

inline int32_t globalInt(const char* name) { return globalNamed(name)->intValue; }

inline int32_t runLoop() { return scriptEngine.loopFunction->invoke(nullptr, nullptr); }

// The parameter chooses the walk a test compiles and runs its scripts with:
// true the expression trees, false a translation without trees, run on the
// code strings.
class ScriptWalkTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { useExpressionTrees = GetParam(); }
  void TearDown() override { useExpressionTrees = true; }
};

inline std::string walkName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Trees" : "CodeStrings";
}

}  // namespace kro
