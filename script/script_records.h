// The compiled form of a scene script: the one global ScriptEngine, its
// functions, variables, statements and struct types. The parser fills these
// records, the link step binds them, the translators rewrite them and the
// interpreter runs them.
#pragma once

#include <cstdint>

#include "script/return_plan.h"

namespace kro {

struct ScriptExprNode;
struct ScriptBinding;
struct ScriptNamedConstant;
struct ScriptTextStream;
struct ScriptValue;

// Limits of the compiled model. Anything a code string encodes in one byte
// (variable, field and row numbers) must stay at or below kScriptMaxCodeIndex.
constexpr int kScriptMaxGlobals = 64;
constexpr int kScriptMaxLocals = 64;
constexpr int kScriptMaxParameters = 12;
constexpr int kScriptMaxStatements = 8192;
constexpr int kScriptMaxStructs = 16;
constexpr int kScriptMaxFields = 128;
constexpr int kScriptMaxFunctions = 512;
constexpr int kScriptMaxCodeIndex = 127;
// Statement texts are 256-byte buffers; code strings of one operand 128 bytes.
constexpr int kScriptTextSize = 256;
constexpr int kScriptCodeSize = 128;
// Largest array a declaration may ask for (elements), and largest string
// buffer a script may allocate (bytes).
constexpr int kScriptMaxArrayElements = 1 << 20;
constexpr int kScriptMaxAllocation = 1 << 22;

// Variable types.
constexpr int32_t kScriptNone = 0;
constexpr int32_t kScriptInt = 1;
constexpr int32_t kScriptFloat = 2;
constexpr int32_t kScriptString = 3;
constexpr int32_t kScriptIntArray = 4;
constexpr int32_t kScriptFloatArray = 6;
constexpr int32_t kScriptStruct = 7;

// Statement kinds.
constexpr uint8_t TYPE_OPERATION = 1;
constexpr uint8_t TYPE_CONDITION = 2;
constexpr uint8_t TYPE_RETOUR = 3;
constexpr uint8_t TYPE_ACTION = 4;
constexpr uint8_t TYPE_FINCONDITION = 5;
constexpr uint8_t TYPE_FOR = 6;
constexpr uint8_t TYPE_NEXT = 7;
constexpr uint8_t TYPE_SWITCH = 8;
constexpr uint8_t TYPE_BREAK = 9;
constexpr uint8_t TYPE_CASE = 10;
constexpr uint8_t TYPE_ENDSWITCH = 11;
constexpr uint8_t TYPE_ELSE = 12;
constexpr uint8_t TYPE_WHILE = 13;
constexpr uint8_t TYPE_ENDWHILE = 14;

// A global, local, parameter or native argument. The records are never written
// to files; elementCount, byteSize and textSize exist so that every index and
// count a script hands over is checked against the storage really there.
struct ScriptVariable {
  int32_t type;
  char* name;
  int32_t intValue;
  float floatValue;
  char* text;
  int32_t initialInt;
  float initialFloat;
  int32_t* ints;    // int array elements; for a struct, the struct buffer
  float* floats;    // float array elements; for a struct, the same buffer
  int32_t structIndex;
  void* initialData;  // local arrays with an initializer: the initial elements
  int32_t initialSize;  // bytes of initialData
  int32_t elementCount;  // elements of an array or of a struct variable
  int32_t byteSize;      // bytes behind ints / floats
  int32_t textSize;      // bytes behind text (0: nothing may be written there)
  bool ownsStorage;      // false for a struct parameter naming the caller's buffer

  void reset();    // type 0, everything null or 0, structIndex -1
  void release();  // frees what the record owns and resets it
};

// One parsed statement; the texts are 256-byte malloc'd buffers that the
// translator rewrites in place into code strings.
struct ScriptStatement {
  uint8_t kind;
  char* textA;
  char* textB;
  char* textC;
  char* textD;
  uint16_t jumpTarget;
  uint16_t elseTarget;
  ScriptExprNode* tree1;
  ScriptExprNode* tree2;
  ScriptExprNode* tree3;
  int16_t step;
  uint8_t depth;
  uint8_t braceless;
  uint8_t structCopy;
  uint8_t assignment;     // TYPE_OPERATION "=" with trees: its AssignmentForm
  ReturnPlan returnPlan;  // TYPE_RETOUR: the value without its code string, when it has a plan
};

// The step of a FOR statement from its step text ("++", "+=", "--", ...):
// +1 when the text begins with '+', else -1.
inline int16_t forStepOf(const char* stepText) {
  return stepText != nullptr && stepText[0] == '+' ? 1 : -1;
}

struct ScriptStructDef {
  char* name;
  uint8_t fieldTypes[kScriptMaxFields];
  char* fieldNames[kScriptMaxFields];
  int32_t fieldCount;
  int32_t byteSize;
  int32_t fieldOffsets[kScriptMaxFields];
  int32_t fieldElements[kScriptMaxFields];  // 1, or the count of an array field

  // Reads the body "{ ... }" of a struct type from the stream into this slot.
  static bool define(ScriptStructDef* slot, const char* name, ScriptTextStream* stream);
  int findField(const char* fieldName) const;
  void release();  // frees the names, no fields
};

typedef int32_t (*ScriptIntHandler)(ScriptVariable* arguments);
typedef float (*ScriptFloatHandler)(ScriptVariable* arguments);

struct ScriptFunction {
  const ScriptBinding* bindingTable;
  const ScriptNamedConstant* constantTable;
  char* name;
  int32_t returnKind;
  int32_t localCount;
  int32_t statementCount;
  // Script functions only: up to kScriptMaxStatements records, grown as the
  // parser appends, so the natives of a link cost no statement storage.
  ScriptStatement* statements;
  uint16_t* statementLines;
  int32_t statementCapacity;
  ScriptVariable locals[kScriptMaxLocals];
  ScriptVariable arguments[kScriptMaxParameters];
  int32_t parameterCount;
  ScriptStructDef* structs;
  int32_t* structCount;
  ScriptVariable* globals;
  int32_t globalCount;
  ScriptIntHandler intHandler;
  ScriptFloatHandler floatHandler;
  int32_t callKind;  // 0 script, 1 native int handler, 2 native float handler
  int32_t* externalInts;
  float* externalFloats;
  void* externalPass;
  ScriptFunction* next;
  ScriptFunction* functionList;
  ScriptFunction* functionTable[kScriptMaxFunctions];
  // String parameters own their text here for the whole run of the function.
  char argumentTexts[kScriptMaxParameters][kScriptCodeSize];

  ScriptFunction();
  ScriptFunction(const ScriptFunction&) = delete;
  ScriptFunction& operator=(const ScriptFunction&) = delete;
  void release();
  void releaseTrees();

  // Parsing (declarations, parameters, body).
  bool parseParameters(const char* text);
  bool parseBody(ScriptTextStream* stream, const char* parameterText);
  bool parseLocalDeclaration(ScriptTextStream* stream);
  ScriptVariable* addLocal(const char* name, int32_t type);
  ScriptVariable* addArrayLocal(const char* name, int32_t type, int32_t count);
  ScriptVariable* addStructLocal(const char* name, const char* structName, int32_t count);
  ScriptStatement* addStatement(uint8_t kind, const char* a, const char* b, const char* c,
                                const char* d);
  ScriptStatement* addStatement(uint8_t kind, const char* a, const char* b, const char* c);

  // Name lookups: index or -1, first match.
  int findHostVariable(const char* name) const;
  int findNamedConstant(const char* name) const;
  int findLocal(const char* name) const;
  int findParameter(const char* name) const;
  int findGlobal(const char* name) const;
  int findFunctionIndex(const char* name) const;

  // Translation into code strings and trees.
  void translate();
  char* translateExpression(const char* text);
  char* translateCondition(const char* text);
  char* translateArguments(const char* text);
  char* translateMethodCall(const char* text);
  bool isStructValue(const char* text) const;
  bool isStringName(const char* name) const;
  ScriptExprNode* buildTree(const char* code, int start, int length);
  ScriptExprNode* buildConditionTree(const char* code, int start, int length);
  ScriptExprNode* buildArgumentList(const ScriptFunction* callee, const char* code);
  void bindLeaves(ScriptExprNode* node);

  // Running.
  int32_t run(void* external, void* unused);
  float runFloat(void* external, void* unused);
  int32_t invoke(void* external, void* unused);

  // Expression trees.
  int32_t evalTreeInt(const ScriptExprNode* node);
  float evalTreeFloat(const ScriptExprNode* node);
  bool testTree(const ScriptExprNode* node);
  void storeTreeFloat(const char* code, float value, const ScriptExprNode* node);
  void addTreeFloat(const char* code, float amount, const ScriptExprNode* node);
  void storeTreeInt(const char* code, int32_t value, const ScriptExprNode* node);
  // target := target + the float value of amount, the target's slot found
  // once: for an amount without calls, which leaves the slot as it is.
  void accumulateTree(const ScriptExprNode* target, const ScriptExprNode* amount);

  // Code strings.
  int32_t evalInt(const char* text, int start, int length);
  float evalFloat(const char* text, int start, int length);
  float evalFloatText(const char* text);
  bool testCode(const char* text, int start, int length);
  ScriptValue evalValue(const char* text, int start, int length);
  void storeValue(const char* code, const ScriptValue& value);
  void storeFloat(const char* code, float value);
  void storeInt(const char* code, int32_t value);
  void storePointer(const char* code, char* pointer, int32_t size);
  bool isStringVariable(const char* code) const;
  char* evalMalloc(const char* text, int start, int length, int32_t* size);
  int32_t runMemoryIntrinsic(int number, const char* argumentText);

  // The record a code operand's head ("V" i, "G" i, "P" i) names, or null.
  ScriptVariable* codeVariable(char letter, uint8_t indexByte);
  const ScriptVariable* codeVariable(char letter, uint8_t indexByte) const;
};

struct ScriptEngine {
  ScriptFunction* loopFunction;
  ScriptFunction* openFunction;
  ScriptFunction* closeFunction;
  ScriptFunction* functionList;
  const ScriptBinding* bindingTable;
  const ScriptNamedConstant* constantTable;
  ScriptVariable* globals;
  int32_t globalCount;
  ScriptStructDef structs[kScriptMaxStructs];
  int32_t structCount;
  ScriptFunction* functionTable[kScriptMaxFunctions];
  int32_t functionCount;  // functions in the list
  // Registrations of the recursive search and the alpha-beta search: list
  // positions of the callbacks (eval, moves, do_move, bestmove, nomove).
  int32_t recursiveTerm;
  int32_t recursiveStep;
  int32_t alphaBetaPositions[5];
  ScriptFunction* alphaBetaFunctions[5];

  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;
  void clear();

  bool parse(ScriptTextStream* stream);
  bool parseGlobalDeclaration(ScriptTextStream* stream);
  ScriptFunction* addFunction(const char* name, int32_t returnKind);
  ScriptVariable* addGlobal(const char* name, int32_t type);
  ScriptVariable* addArrayGlobal(const char* name, int32_t type, int32_t count);
  ScriptVariable* addStructGlobal(const char* name, const char* structName, int32_t count);

  bool link(const ScriptBinding* bindings, const ScriptNamedConstant* constants);
  void setTables(const ScriptBinding* bindings, const ScriptNamedConstant* constants);
};

extern ScriptEngine scriptEngine;

// The calling script function while an int built-in runs; null otherwise.
extern ScriptFunction* currentScriptFunction;

// On: the translator builds expression trees and the statement walk runs
// them. Off: no trees are built and the walk runs the code strings. The
// program keeps it on; the tests turn it off to check one walk against the
// other.
extern bool useExpressionTrees;

// Called after parsing (0) and after linking (1); does nothing.
void compileStageHook(int stage);

}  // namespace kro
