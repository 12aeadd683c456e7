// The link step: one native function per binding row, the tables handed to
// every function, translation of the script functions, the function table and
// the globals' initial values. Also the name lookups of the translators.
#include <cstdio>
#include <cstring>

#include "script/binding.h"
#include "script/script_records.h"
#include "script/script_text.h"

namespace kro {

namespace {

// Readies an engine for running: link() adds the natives, hands out the shared tables through
// setTables(), fills the function table, translates the script functions and sets the globals. The
// order matters, since the find methods read pointers that setTables() stored in each function.
// They return a row or position, or -1, and the first match wins when names repeat.
int findVariable(const ScriptVariable* table, int count, const char* name) {
  for (int i = 0; i < count; ++i) {
    if (table[i].name != nullptr && strcmp(table[i].name, name) == 0) return i;
  }
  return -1;
}

// The loop, open and close functions have their own pointers beside functionList, so both places
// are visited. The next link is read after f returns, so f must not free its entry.
template <typename F>
void forEachFunction(ScriptEngine* engine, F f) {
  ScriptFunction* const entries[3] = {engine->loopFunction, engine->openFunction,
                                      engine->closeFunction};
  for (ScriptFunction* e : entries) {
    if (e != nullptr) f(e);
  }
  for (ScriptFunction* e = engine->functionList; e != nullptr; e = e->next) f(e);
}

}  // namespace

// Functions get copies of globals, globalCount and functionList, so a later change to these
// reaches them only through another call; structCount is passed by address and stays current.
void ScriptEngine::setTables(const ScriptBinding* bindings, const ScriptNamedConstant* constants) {
  bindingTable = bindings;
  constantTable = constants;
  forEachFunction(this, [&](ScriptFunction* f) {
    f->bindingTable = bindings;
    f->constantTable = constants;
    f->globals = globals;
    f->globalCount = globalCount;
    f->functionList = functionList;
    f->structs = structs;
    f->structCount = &structCount;
  });
}

bool ScriptEngine::link(const ScriptBinding* bindings, const ScriptNamedConstant* constants) {
  int row = 0;
  while (bindings[row].kind != kBindingEnd) ++row;
  // The table holds two runs of rows, each closed by kBindingEnd: host variables, then native
  // functions. The first ++row steps over the closing row between them.
  for (++row; bindings[row].kind != kBindingEnd; ++row) {
    const ScriptBinding& binding = bindings[row];
    char parameters[kScriptTextSize];
    const char* inside = argumentText(binding.text);
    snprintf(parameters, sizeof(parameters), "%s", inside != nullptr ? inside : "");
    const int start = nameStart(binding.text, '(');
    const int open = static_cast<int>(strchr(binding.text, '(') - binding.text);
    char name[kScriptTextSize];
    snprintf(name, sizeof(name), "%.*s", open - start, binding.text + start);
    ScriptFunction* const f = addFunction(name, 1);
    // Ends only the loop over the rows; linking goes on with the natives added so far.
    if (f == nullptr) break;
    if (parameters[0] != '\0' && !f->parseParameters(parameters)) {
      // Drops whatever the failed parse left in the records; the native stays in the list, without
      // parameters.
      for (ScriptVariable& v : f->arguments) v.release();
      f->parameterCount = 0;
    }
    if (binding.intHandler != nullptr) {
      f->callKind = 1;
      f->intHandler = binding.intHandler;
    } else {
      f->callKind = 2;
      f->floatHandler = binding.floatHandler;
    }
  }
  setTables(bindings, constants);
  if (loopFunction == nullptr) return false;
  int position = 0;
  // Slots follow list order, the same order findFunctionIndex() counts in. Functions past
  // kScriptMaxFunctions get no slot.
  for (ScriptFunction* f = functionList; f != nullptr && position < kScriptMaxFunctions;
       f = f->next) {
    functionTable[position++] = f;
  }
  // Calls read the calling function's own copy, so the table must be full before it is copied.
  forEachFunction(this, [&](ScriptFunction* f) {
    memcpy(f->functionTable, functionTable, sizeof(functionTable));
  });
  loopFunction->translate();
  if (openFunction != nullptr) openFunction->translate();
  if (closeFunction != nullptr) closeFunction->translate();
  for (ScriptFunction* f = functionList; f != nullptr; f = f->next) f->translate();
  // run() resets locals on every run but not globals, so scalar globals start from here and keep
  // their values between runs.
  for (int i = 0; i < globalCount; ++i) {
    if (globals[i].type == kScriptInt) globals[i].intValue = globals[i].initialInt;
    if (globals[i].type == kScriptFloat) globals[i].floatValue = globals[i].initialFloat;
  }
  return true;
}

int ScriptFunction::findHostVariable(const char* variableName) const {
  if (bindingTable == nullptr) return -1;
  // Stops at the first kBindingEnd, so native function rows are not matched, and after row
  // kScriptMaxCodeIndex.
  for (int row = 0; bindingTable[row].kind != kBindingEnd && row <= kScriptMaxCodeIndex; ++row) {
    if (strcmp(bindingTable[row].text, variableName) == 0) return row;
  }
  return -1;
}

int ScriptFunction::findNamedConstant(const char* constantName) const {
  if (constantTable == nullptr) return -1;
  for (int row = 0; constantTable[row].kind != -1 && row <= kScriptMaxCodeIndex; ++row) {
    if (strcmp(constantTable[row].name, constantName) == 0) return row;
  }
  return -1;
}

int ScriptFunction::findLocal(const char* localName) const {
  return findVariable(locals, localCount, localName);
}

int ScriptFunction::findParameter(const char* parameterName) const {
  return findVariable(arguments, parameterCount, parameterName);
}

int ScriptFunction::findGlobal(const char* globalName) const {
  if (globals == nullptr) return -1;
  return findVariable(globals, globalCount, globalName);
}

int ScriptFunction::findFunctionIndex(const char* functionName) const {
  int position = 0;
  // A nameless function still counts, which keeps positions in step with functionTable.
  for (const ScriptFunction* f = functionList; f != nullptr; f = f->next, ++position) {
    if (f->name != nullptr && strcmp(f->name, functionName) == 0) return position;
  }
  return -1;
}

}  // namespace kro
