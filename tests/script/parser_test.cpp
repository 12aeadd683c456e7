// The compiler's top level, declarations and statement routing, with the
// messages it collects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

namespace kro {
namespace {

// Feeds small scripts to compileScript and checks what it leaves behind: statement lists,
// variables, structures, functions and two sets of messages. The results sit in shared state
// (scriptEngine, the scriptMessages list and the collector buffer), so each check has to follow
// its own compile and come before the next one. Several tests then call runLoop, because the value
// of a global shows which statements were really kept. The limit tests overfill one table at a
// time and expect a full table plus a message.
std::vector<int> kinds(const ScriptFunction* f) {
  std::vector<int> out;
  for (int i = 0; i < f->statementCount; ++i) out.push_back(f->statements[i].kind);
  return out;
}

// Walks the linked list from its head and accepts a substring, so a match tells that the text was
// reported, not how often or in which order.
bool hasMessage(const char* text) {
  for (auto* node = scriptMessages.head; node != nullptr; node = node->next) {
    if (std::string(node->payload.text).find(text) != std::string::npos) return true;
  }
  return false;
}

// Built from the write position rather than from a terminating NUL, so it holds exactly the bytes
// counted so far.
std::string collected() { return std::string(scriptCollector, scriptCollectorPosition); }

TEST(ScriptParser, RoutesEveryStatementKind) {
  ASSERT_TRUE(compileScript(
      "int g;\nvoid LOOP()\n{\n  int i;\n  f(1);\n  g = 2;\n  g++;\n  if (g > 1)\n  {\n    g += 1;\n"
      "  }\n  else\n    g -= 1;\n  for (i = 0; i < 2; i++)\n    g--;\n  while (g < 9)\n  {\n"
      "    break;\n  }\n  switch (g)\n  {\n    case 1:\n      g = 5;\n  }\n  return g;\n}\n"
      "int f(int a)\n{\n  return a;\n}\n"));
  // Block ends become entries of their own: FINCONDITION follows the else branch, NEXT closes the
  // for and ENDWHILE the while. The declaration "int i;" gives no entry; it shows up in localCount
  // instead.
  const std::vector<int> expected = {
      TYPE_ACTION,    TYPE_OPERATION, TYPE_OPERATION, TYPE_CONDITION, TYPE_OPERATION,
      TYPE_ELSE,      TYPE_OPERATION, TYPE_FINCONDITION, TYPE_FOR,    TYPE_OPERATION,
      TYPE_NEXT,      TYPE_WHILE,     TYPE_BREAK,     TYPE_ENDWHILE,  TYPE_SWITCH,
      TYPE_CASE,      TYPE_OPERATION, TYPE_ENDSWITCH, TYPE_RETOUR};
  EXPECT_EQ(kinds(scriptEngine.loopFunction), expected);
  EXPECT_EQ(scriptEngine.loopFunction->localCount, 1);
}

TEST(ScriptParser, NestedBracelessIfTakesTheElse) {
  ASSERT_TRUE(compileScript(
      "int r;\nint a=1;\nint b;\nvoid LOOP()\n{\n  if (a == 1) if (b == 1) r = 1; else r = 2;\n}\n"));
  // The single else comes before both FINCONDITION entries, so it belongs to the inner if. With a
  // = 1 and b = 0 the outer test holds and the inner one fails, giving r = 2; an else tied to the
  // outer if would leave r untouched.
  const std::vector<int> expected = {TYPE_CONDITION, TYPE_CONDITION, TYPE_OPERATION, TYPE_ELSE,
                                     TYPE_OPERATION, TYPE_FINCONDITION, TYPE_FINCONDITION};
  EXPECT_EQ(kinds(scriptEngine.loopFunction), expected);
  runLoop();
  EXPECT_EQ(globalNamed("r")->intValue, 2);
}

TEST(ScriptParser, KeywordsAreSubstrings) {
  // "diff" holds "if": a condition without parentheses stops the parse there.
  compileScript("int diff;\nint g;\nvoid LOOP()\n{\n  g = 1;\n  diff = 3;\n  g = 2;\n}\n");
  EXPECT_EQ(kinds(scriptEngine.loopFunction), std::vector<int>{TYPE_OPERATION});
  EXPECT_TRUE(hasMessage("syntax error..."));
  // Statement numbers also count the empty pieces that line ends give.
  EXPECT_NE(collected().find("LOOP::Warning ligne n\xB0" "3 [  diff = 3;]\r\n"), std::string::npos)
      << collected();
  // What was parsed still runs.
  runLoop();
  // The value is 1 and not 2 because "g = 2" comes after the line that stopped the parse and never
  // became a statement.
  EXPECT_EQ(globalNamed("g")->intValue, 1);
}

TEST(ScriptParser, StatementErrors) {
  struct Case {
    const char* body;
    const char* message;
    // Searched for in the collector, whose wording can differ from the message list: "switch g"
    // gives "syntax error..." in the list but "bad argument" here.
    const char* collectedText;
  } const kCases[] = {
      {"  else g = 1;\n", "no if matching else...", "] no if matching else"},
      {"  switch g\n", "syntax error...", "] bad argument"},
      {"  case 1\n", "syntax error...", "] syntax error"},
      {"  for (i = 0 ; i < 3)\n", "syntax error...", "Warning ligne"},
      {"  struct shape\n", "structure definition inside function...", ""},
  };
  // Each body is placed inside LOOP with g and i already declared, so the reported error comes
  // from the statement itself.
  for (const Case& c : kCases) {
    compileScript(std::string("int g;\nint i;\nvoid LOOP()\n{\n") + c.body + "}\n");
    EXPECT_TRUE(hasMessage(c.message)) << c.body;
    EXPECT_NE(collected().find(c.collectedText), std::string::npos) << c.body << collected();
  }
  // The header of other() arrives while the brace of LOOP is still open.
  compileScript("void LOOP()\n{\n  g = 1;\nvoid other()\n{\n}\n");
  EXPECT_TRUE(hasMessage("accolades missing ???"));
  // The word void between the parentheses is not taken as an empty parameter list; the accepted
  // form is "f()".
  compileScript("void LOOP()\n{\n}\nint f(void)\n{\n}\n");
  EXPECT_NE(collected().find("Erreur definition de la fonction [f]"), std::string::npos);
  // The text ends with two braces still open, the one of the if and the one of LOOP.
  compileScript("void LOOP()\n{\n  if (1 == 1)\n  {\n");
  EXPECT_NE(collected().find("Erreur d'accolade n\xB0"), std::string::npos);
}

TEST(ScriptParser, CompileLimitsGiveMessages) {
  std::string many = "void LOOP()\n{\n";
  // The loop must make more locals than kScriptMaxLocals, or no message appears; raising that
  // limit to 70 or beyond means raising this count too.
  for (int i = 0; i < 70; ++i) many += "  int v" + std::to_string(i) + ";\n";
  many += "}\n";
  compileScript(many);
  EXPECT_EQ(scriptEngine.loopFunction->localCount, kScriptMaxLocals);
  EXPECT_TRUE(hasMessage("too many variables..."));
  std::string deep = "int g;\nvoid LOOP()\n{\n";
  // Only one closing brace follows the 70 opened blocks, since the nesting limit has to be met on
  // the way in.
  for (int i = 0; i < 70; ++i) deep += "  if (g == 0) {\n";
  compileScript(deep + "}\n");
  EXPECT_TRUE(hasMessage("too many nested blocks..."));
}

TEST(ScriptDeclarations, Forms) {
  ASSERT_TRUE(compileScript(
      "int a, b;\nint p[3], q[3];\nfloat f = 2.5;\nint n = -4;\nchar* s = \"hi\";\n"
      "char *t = \"no\";\nint arr[4] = {1, 2, 3};\nvector v = {1, 2, 3};\n"
      "struct pair\n{\nint a;\nfloat b;\n}\nstruct pair pp[2];\nvoid LOOP()\n{\n}\n"));
  EXPECT_NE(globalNamed("a"), nullptr);
  EXPECT_NE(globalNamed("b"), nullptr);
  // Several array names keep their brackets.
  ASSERT_NE(globalNamed("p[3]"), nullptr);
  // The brackets stay in the name only as text; the type is still an int array. A single
  // declaration such as arr[4] is found by its bare name.
  EXPECT_EQ(globalNamed("p[3]")->type, kScriptIntArray);
  EXPECT_FLOAT_EQ(globalNamed("f")->floatValue, 2.5f);
  EXPECT_EQ(globalNamed("n")->intValue, -4);
  EXPECT_STREQ(globalNamed("s")->text, "hi");
  EXPECT_EQ(globalNamed("t"), nullptr);  // the star against the name
  EXPECT_EQ(globalNamed("arr")->ints[2], 3);
  // Three values were given for four elements, and the one left out reads 0.
  EXPECT_EQ(globalNamed("arr")->ints[3], 0);
  EXPECT_FLOAT_EQ(globalNamed("v")->floats[2], 3.0f);
  ASSERT_NE(globalNamed("pp"), nullptr);
  EXPECT_EQ(globalNamed("pp")->elementCount, 2);
  // One int and one float make 8 bytes, times two elements.
  EXPECT_EQ(globalNamed("pp")->byteSize, 16);
}

TEST(ScriptDeclarations, BadDeclarationsWriteNothing) {
  compileScript(
      "int over[2] = {1, 2, 3};\nint none[0];\nstruct nosuch x;\nchar* s = nothing;\n"
      "void LOOP()\n{\n  int few[3] = {4};\n}\n");
  ASSERT_NE(globalNamed("over"), nullptr);
  // Three values for two elements are refused as a whole: the variable exists, but not even the
  // first value is stored.
  EXPECT_EQ(globalNamed("over")->ints[0], 0);
  EXPECT_TRUE(hasMessage("number of data do not match definition..."));
  EXPECT_EQ(globalNamed("none"), nullptr);
  EXPECT_TRUE(hasMessage("bad array size..."));
  EXPECT_EQ(globalNamed("x"), nullptr);
  EXPECT_TRUE(hasMessage("unknown structure..."));
  // An initializer without quotes still declares the variable, with a null text.
  EXPECT_EQ(globalNamed("s")->text, nullptr);
  const ScriptVariable& few = scriptEngine.loopFunction->locals[0];
  // One value was given for three elements; 4 fits the bytes of that one int, not the 12 of the
  // whole array. Unlike the overfull global above, the short list is kept.
  EXPECT_EQ(few.initialSize, 4);
  EXPECT_EQ(few.ints[0], 4);
}

TEST(ScriptHeaders, EntryFunctionsAndParameters) {
  ASSERT_TRUE(compileScript(
      "void myLOOPer()\n{\n}\nint OPEN()\n{\n}\nint f(int a, float b, char* c, vector v, char *d)\n"
      "{\n}\n"));
  // The header says myLOOPer: a name that merely contains LOOP is taken as the entry function and
  // stored under the plain name.
  EXPECT_STREQ(scriptEngine.loopFunction->name, "LOOP");
  ASSERT_NE(scriptEngine.openFunction, nullptr);
  // The entry functions have their own pointers, so the head of the list is f, the function
  // declared last.
  const ScriptFunction* f = scriptEngine.functionList;
  ASSERT_STREQ(f->name, "f");
  ASSERT_EQ(f->parameterCount, 5);
  EXPECT_EQ(f->arguments[1].type, kScriptFloat);
  EXPECT_STREQ(f->arguments[2].name, "c");
  // Index 0 is the built-in vector structure.
  EXPECT_EQ(f->arguments[3].structIndex, 0);
  // A star written against the name stays part of it, for parameters as well.
  EXPECT_STREQ(f->arguments[4].name, "*d");
}

TEST(ScriptParser, TableLimitsGiveMessages) {
  std::string globals;
  for (int i = 0; i < 70; ++i) globals += "int g" + std::to_string(i) + ";\n";
  compileScript(globals + "void LOOP()\n{\n}\n");
  EXPECT_EQ(scriptEngine.globalCount, kScriptMaxGlobals);
  EXPECT_TRUE(hasMessage("too many variables..."));

  std::string parameters = "int a0";
  for (int i = 1; i < 13; ++i) parameters += ", int a" + std::to_string(i);
  compileScript("void LOOP()\n{\n}\nint f(" + parameters + ")\n{\n}\n");
  ASSERT_NE(scriptEngine.functionList, nullptr);
  // The function remains in the list with its first parameters, even though its definition is
  // reported as faulty.
  EXPECT_EQ(scriptEngine.functionList->parameterCount, kScriptMaxParameters);
  EXPECT_TRUE(hasMessage("too many parameters..."));
  EXPECT_NE(collected().find("Erreur definition de la fonction [f]"), std::string::npos);

  std::string structs;
  for (int i = 0; i < 15; ++i) structs += "struct s" + std::to_string(i) + "\n{\nfloat k;\n}\n";
  compileScript(structs + "float k;\nvoid LOOP()\n{\n}\n");
  // The count includes the built-in vector and matrix, so 15 script structures ask for 17 places.
  EXPECT_EQ(scriptEngine.structCount, kScriptMaxStructs);
  EXPECT_TRUE(hasMessage("too many structures..."));
  EXPECT_NE(globalNamed("k"), nullptr);  // the refused body was still read

  std::string fields = "struct wide\n{\n";
  for (int i = 0; i < 130; ++i) fields += "int f" + std::to_string(i) + ";\n";
  compileScript(fields + "}\nvoid LOOP()\n{\n}\n");
  // Index 2 is the first structure a script defines, after the two built-in ones.
  EXPECT_EQ(scriptEngine.structs[2].fieldCount, kScriptMaxFields);
  // Each accepted int field adds 4 bytes; refused fields must not enlarge the structure.
  EXPECT_EQ(scriptEngine.structs[2].byteSize, 4 * kScriptMaxFields);
  EXPECT_TRUE(hasMessage("bad field in structure..."));

  std::string statements = "int g;\nvoid LOOP()\n{\n";
  for (int i = 0; i < kScriptMaxStatements + 8; ++i) statements += "  g++;\n";
  compileScript(statements + "}\n");
  EXPECT_EQ(scriptEngine.loopFunction->statementCount, kScriptMaxStatements);
  EXPECT_TRUE(hasMessage("too many statements..."));
  runLoop();
  // Each kept "g++" adds one, so g counts the statements that ran: the cut body still runs and
  // nothing beyond the table is executed.
  EXPECT_EQ(globalNamed("g")->intValue, kScriptMaxStatements);

  std::string functions = "void LOOP()\n{\n}\n";
  for (int i = 0; i < 300; ++i) functions += "int f" + std::to_string(i) + "()\n{\n  return 1;\n}\n";
  compileScript(functions);
  EXPECT_EQ(scriptEngine.functionCount, kScriptMaxFunctions);
  EXPECT_TRUE(hasMessage("too many functions..."));
}

TEST(ScriptParser, CollectorStaysInItsBuffer) {
  std::string body;
  for (int i = 0; i < 400; ++i) body += "  switch g\n";  // skipped, collected each time
  compileScript("int g;\nvoid LOOP()\n{\n" + body + "}\n");
  // The position stops one byte short of the size, which keeps the last byte for the terminating
  // NUL however much more is reported.
  EXPECT_EQ(scriptCollectorPosition, kScriptCollectorSize - 1);
  EXPECT_EQ(scriptCollector[kScriptCollectorSize - 1], '\0');
}

TEST(ScriptDeclarations, LocalForms) {
  ASSERT_TRUE(compileScript(
      "struct pair\n{\nint k;\nfloat m;\n}\nint r;\nfloat fr;\nfloat fz;\nint sa;\nfloat vz;\nint pb;\n"
      "void LOOP()\n{\n  int a, b;\n  float f[3] = {1.5, 2.5};\n  vector v = {1, 2, 3};\n"
      "  char* s = \"hi\";\n  struct pair p;\n  matrix m;\n  a = 4;\n  b = a + 1;\n  r = b;\n"
      "  fr = f[1];\n  fz = f[2];\n  vz = v.z;\n  sa = s[1];\n  p.k = 6;\n  pb = p.k;\n}\n"));
  // The seven are a, b, f, v, s, p and m; a structure or an array counts as one local.
  EXPECT_EQ(scriptEngine.loopFunction->localCount, 7);
  // The array f has two values for three elements. That is reported, yet compileScript still
  // succeeds and f[2] reads 0.
  EXPECT_TRUE(hasMessage("number of data do not match definition..."));
  runLoop();
  EXPECT_EQ(globalNamed("r")->intValue, 5);
  EXPECT_FLOAT_EQ(globalNamed("fr")->floatValue, 2.5f);
  EXPECT_FLOAT_EQ(globalNamed("fz")->floatValue, 0.0f);
  EXPECT_FLOAT_EQ(globalNamed("vz")->floatValue, 3.0f);
  EXPECT_EQ(globalNamed("sa")->intValue, 'i');
  EXPECT_EQ(globalNamed("pb")->intValue, 6);
}

TEST(ScriptDeclarations, LocalErrors) {
  // An initializer without a value is reported and parsing goes on; a
  // declaration without an end stops the parse with "Erreur ligne".
  compileScript("int g;\nvoid LOOP()\n{\n  int k = ;\n  g = 1;\n}\n");
  EXPECT_TRUE(hasMessage("error in definition..."));
  runLoop();
  // The assignment after the faulty initializer was compiled and run.
  EXPECT_EQ(globalNamed("g")->intValue, 1);
  compileScript("int g;\nvoid LOOP()\n{\n  int q\n  g = 1;\n}\n");
  EXPECT_TRUE(hasMessage("error in definition..."));
  EXPECT_NE(collected().find("LOOP::Erreur ligne n\xB0"), std::string::npos) << collected();
  // Here the missing semicolon ends the parse, so "g = 1" is lost as well.
  EXPECT_EQ(scriptEngine.loopFunction->statementCount, 0);
}

}  // namespace
}  // namespace kro
