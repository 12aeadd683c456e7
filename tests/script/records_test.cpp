// The script engine's records: built-in structs, clearing, variable storage.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/script/script_fixture.h"

namespace kro {
namespace {

// Checks the engine's tables directly: the structures present after a clear, what a second clear
// leaves, how variables store their data, and the function list. Clearing drops what a script
// added but leaves vector and matrix at indexes 0 and 1, so script structures start at index 2.
// Pointers from globalNamed belong to the current compile and must not be used after a clear.
TEST(ScriptRecords, BuiltInStructs) {
  scriptEngine.clear();
  ASSERT_EQ(scriptEngine.structCount, 2);
  const ScriptStructDef& vector = scriptEngine.structs[0];
  const ScriptStructDef& matrix = scriptEngine.structs[1];
  EXPECT_STREQ(vector.name, "vector");
  EXPECT_EQ(vector.fieldCount, 3);
  EXPECT_EQ(vector.byteSize, 12);
  EXPECT_EQ(vector.findField("z"), 2);
  EXPECT_STREQ(matrix.name, "matrix");
  EXPECT_EQ(matrix.fieldCount, 16);
  EXPECT_EQ(matrix.byteSize, 64);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(matrix.fieldTypes[i], kScriptFloat);
    EXPECT_EQ(matrix.fieldOffsets[i], i);
  }
  // Names count rows and columns from 1, four to a row: (4 - 1) * 4 + (3 - 1) = 14.
  EXPECT_EQ(matrix.findField("a43"), 14);
  EXPECT_EQ(matrix.findField("a55"), -1);
}

TEST(ScriptRecords, ClearTwiceIsHarmless) {
  ASSERT_TRUE(compileScript("struct pair\n{\nint a;\nfloat b[2];\n}\nint g;\nvoid LOOP()\n{\n}\n"));
  EXPECT_EQ(scriptEngine.structCount, 3);
  // An int of 4 bytes plus two floats of 4 bytes each.
  EXPECT_EQ(scriptEngine.structs[2].byteSize, 12);
  scriptEngine.clear();
  scriptEngine.clear();
  EXPECT_EQ(scriptEngine.structCount, 2);
  EXPECT_EQ(scriptEngine.globalCount, 0);
  EXPECT_EQ(scriptEngine.loopFunction, nullptr);
  EXPECT_EQ(scriptEngine.functionList, nullptr);
}

TEST(ScriptRecords, StructVariablesShareOneBuffer) {
  ASSERT_TRUE(compileScript("vector v;\nmatrix m[2];\nvoid LOOP()\n{\n}\n"));
  const ScriptVariable* v = globalNamed("v");
  const ScriptVariable* m = globalNamed("m");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(v->type, kScriptStruct);
  // Both pointers name the same memory, so releasing each one separately would free it twice.
  EXPECT_EQ(static_cast<void*>(v->ints), static_cast<void*>(v->floats));
  EXPECT_EQ(m->structIndex, 1);
  // Two matrices of 16 floats: 2 * 64 bytes.
  EXPECT_EQ(m->byteSize, 128);
  scriptEngine.clear();  // frees each buffer once (the sanitizer checks)
}

TEST(ScriptRecords, NativesCarryNoStatementStorage) {
  ASSERT_TRUE(compileScript("void LOOP()\n{\n}\n"));
  int natives = 0;
  for (ScriptFunction* f = scriptEngine.functionList; f != nullptr; f = f->next) {
    EXPECT_EQ(f->statements, nullptr);
    ++natives;
  }
  // The equality also shows that LOOP is not in this list.
  EXPECT_EQ(natives, kBindingFunctionRows);
}

}  // namespace
}  // namespace kro
