// Construction, release and growth of the script engine's records.
#include "script/script_records.h"

#include <cstdlib>
#include <cstring>

#include "script/script_messages.h"
#include "script/script_text.h"
#include "script/text_stream.h"

namespace kro {

// Manages the heap memory behind a compiled script: variables, structure layouts, functions with
// their statements, and the engine that holds them. Globals and locals go through the same
// helpers, which take a table slot first, then attach zeroed storage, and give the slot back if
// that fails. Names and statement texts are private copies that release frees. A full table is
// reported as a compile message and gives null, which callers must expect. Clearing the engine
// leaves only the two built-in structures defined.
ScriptFunction* currentScriptFunction = nullptr;
bool useExpressionTrees = true;

void compileStageHook(int) {}

namespace {

// The caller owns the copy and must free it. It is null when malloc fails, so name searches test
// for null before strcmp.
char* copyName(const char* name) {
  const size_t length = strlen(name);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy != nullptr) memcpy(copy, name, length + 1);
  return copy;
}

const char kVectorText[] = "{\nfloat x;\nfloat y;\nfloat z;\n}\n";
const char kMatrixText[] =
    "{\nfloat a11;\nfloat a12;\nfloat a13;\nfloat a14;\nfloat a21;\nfloat a22;\nfloat a23;\n"
    "float a24;\nfloat a31;\nfloat a32;\nfloat a33;\nfloat a34;\nfloat a41;\nfloat a42;\n"
    "float a43;\nfloat a44;\n}\n";

// The text is parsed by ScriptStructDef::define, which gives vector the offsets 0, 1 and 2 and 12
// bytes, and matrix 16 fields and 64 bytes.
void defineBuiltInStruct(ScriptStructDef* slot, const char* name, const char* text) {
  ScriptTextStream stream;
  if (stream.openText(text)) ScriptStructDef::define(slot, name, &stream);
}

// A table slot for a new variable named name, or null (with a message) when
// the table is full or the name would not fit in a code string.
ScriptVariable* takeSlot(ScriptVariable* table, int32_t* count, int32_t limit, const char* name) {
  if (*count >= limit) {
    reportScriptError("too many variables...", name);
    return nullptr;
  }
  ScriptVariable* const slot = &table[*count];
  // An earlier use may have left blocks in this slot, so they are freed before the pointers are
  // replaced. This needs each table entry to have been reset before its first use.
  slot->release();
  slot->name = copyName(name);
  slot->ownsStorage = true;
  ++*count;
  return slot;
}

// Gives v count zeroed 4-byte elements; false (nothing allocated) for a count
// out of range.
bool allocateElements(ScriptVariable* v, int32_t count, int32_t elementBytes) {
  // The product is taken in 64 bits, so a large count cannot wrap past the limit.
  if (count < 1 || count > kScriptMaxArrayElements || elementBytes < 4 ||
      static_cast<int64_t>(count) * elementBytes > kScriptMaxAllocation) {
    return false;
  }
  void* const storage = calloc(static_cast<size_t>(count), static_cast<size_t>(elementBytes));
  if (storage == nullptr) return false;
  v->ints = static_cast<int32_t*>(storage);
  // Both pointers name one block; ScriptVariable::release compares them so that it is freed once.
  v->floats = static_cast<float*>(storage);
  v->elementCount = count;
  v->byteSize = count * elementBytes;
  v->ownsStorage = true;
  return true;
}

ScriptVariable* addVariable(ScriptVariable* table, int32_t* count, const char* name, int32_t type) {
  ScriptVariable* const v = takeSlot(table, count, kScriptMaxLocals, name);
  if (v != nullptr) v->type = type;
  return v;
}

// The size is checked before a slot is taken, so a bad one leaves the table as it was. Too many
// bytes or a failed calloc shows only afterwards and has to be undone.
ScriptVariable* addArrayVariable(ScriptVariable* table, int32_t* count, const char* name,
                                 int32_t type, int32_t elements) {
  if (elements < 1 || elements > kScriptMaxArrayElements) {
    reportScriptError("bad array size...", name);
    return nullptr;
  }
  ScriptVariable* const v = addVariable(table, count, name, type);
  if (v == nullptr) return nullptr;
  if (!allocateElements(v, elements, 4)) {
    // The new variable is the last in the table, so lowering the count removes it; release then
    // frees its copied name.
    --*count;
    v->release();
    reportScriptError("bad array size...", name);
    return nullptr;
  }
  return v;
}

// The first structure with a matching name wins, and one without fields counts as unknown. Storage
// is elements times the structure's byteSize: 5 vectors take 60 bytes, and elementCount is 5, not
// the 15 floats inside.
ScriptVariable* addStructVariable(ScriptVariable* table, int32_t* count, const ScriptStructDef* structs,
                                  int32_t structCount, const char* name, const char* structName,
                                  int32_t elements) {
  int slot = -1;
  for (int i = 0; i < structCount && slot < 0; ++i) {
    if (structs[i].name != nullptr && strcmp(structs[i].name, structName) == 0) slot = i;
  }
  if (slot < 0 || structs[slot].byteSize < 4) {
    reportScriptError("unknown structure...", structName);
    return nullptr;
  }
  if (elements < 1 || elements > kScriptMaxArrayElements) {
    reportScriptError("bad array size...", name);
    return nullptr;
  }
  ScriptVariable* const v = addVariable(table, count, name, kScriptStruct);
  if (v == nullptr) return nullptr;
  v->structIndex = slot;
  if (!allocateElements(v, elements, structs[slot].byteSize)) {
    --*count;
    v->release();
    reportScriptError("bad array size...", name);
    return nullptr;
  }
  return v;
}

}  // namespace

// Overwrites the pointers without freeing them, so it belongs on raw storage or after the blocks
// are freed. structIndex becomes -1 because 0 is a valid index, that of vector.
void ScriptVariable::reset() {
  type = kScriptNone;
  name = nullptr;
  intValue = 0;
  floatValue = 0.0f;
  text = nullptr;
  initialInt = 0;
  initialFloat = 0.0f;
  ints = nullptr;
  floats = nullptr;
  structIndex = -1;
  initialData = nullptr;
  initialSize = 0;
  elementCount = 0;
  byteSize = 0;
  textSize = 0;
  ownsStorage = false;
}

// The text and element blocks are freed only when ownsStorage is set; otherwise their pointers are
// just dropped. The closing reset nulls the pointers, so a second release frees nothing.
void ScriptVariable::release() {
  free(name);
  free(initialData);
  if (ownsStorage) {
    free(text);
    free(ints);
    if (static_cast<void*>(floats) != static_cast<void*>(ints)) free(floats);
  }
  reset();
}

// Rebuilds the slot from source text: lines are skipped up to the one holding '{', then read until
// one holds '}'. A field without a semicolon ends the parse with false, leaving the fields read so
// far in the slot. A field with a bad size or no name is reported and skipped, and the result can
// still be true.
bool ScriptStructDef::define(ScriptStructDef* slot, const char* name, ScriptTextStream* stream) {
  slot->release();
  slot->name = copyName(name);
  char line[kScriptTextSize];
  line[0] = '\0';
  while (!stream->atEnd() && strchr(line, '{') == nullptr) {
    stream->readLine(line, sizeof(line));
  }
  while (!stream->atEnd() && strchr(line, '}') == nullptr) {
    stream->readLine(line, sizeof(line));
    static const struct {
      const char* word;
      uint8_t scalar;
      uint8_t array;
    } kFieldKinds[] = {{"float ", kScriptFloat, kScriptFloatArray},
                       {"int ", kScriptInt, kScriptIntArray}};
    for (const auto& kind : kFieldKinds) {
      const char* const word = strstr(line, kind.word);
      if (word == nullptr) continue;
      char* const semicolon = strchr(line, ';');
      if (semicolon == nullptr) return false;
      char field[kScriptTextSize];
      // For "float pos[3];" the field starts as "pos[3];", loses the semicolon, and is cut at the
      // bracket to "pos" with elements 3. An unreadable size becomes 0, which the range check
      // below refuses.
      snprintf(field, sizeof(field), "%s", word + strlen(kind.word));
      char* const end = strchr(field, ';');
      if (end != nullptr) *end = '\0';
      int32_t elements = 1;
      char* const bracket = strchr(field, '[');
      if (bracket != nullptr) {
        *bracket = '\0';
        if (sscanf(bracket + 1, "%d", &elements) != 1) elements = 0;
      }
      removeBlanksOutsideQuotes(field);
      if (elements < 1 || elements > kScriptMaxArrayElements || field[0] == '\0' ||
          slot->fieldCount >= kScriptMaxFields ||
          static_cast<int64_t>(slot->byteSize) + 4LL * elements > kScriptMaxAllocation) {
        reportScriptError("bad field in structure...", line);
        continue;
      }
      const int f = slot->fieldCount++;
      slot->fieldTypes[f] = bracket != nullptr ? kind.array : kind.scalar;
      slot->fieldNames[f] = copyName(field);
      // Offsets count 4-byte units, not bytes: after "float a;" the field "float pos[3];" gets
      // offset 1, byteSize becomes 16, and the next field gets offset 4.
      slot->fieldOffsets[f] = slot->byteSize / 4;
      slot->fieldElements[f] = elements;
      slot->byteSize += 4 * elements;
    }
  }
  return true;
}

int ScriptStructDef::findField(const char* fieldName) const {
  for (int i = 0; i < fieldCount; ++i) {
    if (fieldNames[i] != nullptr && strcmp(fieldNames[i], fieldName) == 0) return i;
  }
  return -1;
}

// The counts must return to zero along with the frees, since define appends at fieldCount and
// places the next field at byteSize.
void ScriptStructDef::release() {
  free(name);
  name = nullptr;
  for (int i = 0; i < fieldCount; ++i) {
    free(fieldNames[i]);
    fieldNames[i] = nullptr;
  }
  fieldCount = 0;
  byteSize = 0;
}

ScriptFunction::ScriptFunction()
    : bindingTable(nullptr),
      constantTable(nullptr),
      name(nullptr),
      returnKind(0),
      localCount(0),
      statementCount(0),
      statements(nullptr),
      statementLines(nullptr),
      statementCapacity(0),
      parameterCount(0),
      structs(nullptr),
      structCount(nullptr),
      globals(nullptr),
      globalCount(0),
      intHandler(nullptr),
      floatHandler(nullptr),
      callKind(0),
      externalInts(nullptr),
      externalFloats(nullptr),
      externalPass(nullptr),
      next(nullptr),
      functionList(nullptr),
      functionTable(),
      argumentTexts() {
  // Needed because release, and takeSlot for locals, free the pointers they find.
  for (ScriptVariable& v : locals) v.reset();
  for (ScriptVariable& v : arguments) v.reset();
}

// Locals and statement texts are freed only when callKind is 0; the arguments, statement arrays
// and name are freed for each kind. The texts must go before the array that points to them. The
// object itself remains for its holder to delete.
void ScriptFunction::release() {
  if (callKind == 0) {
    for (ScriptVariable& v : locals) v.release();
    for (int i = 0; i < statementCount; ++i) {
      ScriptStatement& s = statements[i];
      free(s.textA);
      free(s.textB);
      free(s.textC);
      free(s.textD);
      s.textA = s.textB = s.textC = s.textD = nullptr;
    }
  }
  for (ScriptVariable& v : arguments) v.release();
  free(statements);
  free(statementLines);
  statements = nullptr;
  statementLines = nullptr;
  statementCount = statementCapacity = localCount = parameterCount = 0;
  memset(functionTable, 0, sizeof(functionTable));
  free(name);
  name = nullptr;
}

// Returns a pointer into the statements array, which may move when a later call grows it, so the
// pointer must not be kept across another addStatement. Null means the limit was reached or memory
// ran out, and statementCount is then unchanged.
ScriptStatement* ScriptFunction::addStatement(uint8_t kind, const char* a, const char* b,
                                              const char* c, const char* d) {
  if (statementCount >= kScriptMaxStatements) {
    reportScriptError("too many statements...", name != nullptr ? name : "");
    return nullptr;
  }
  if (statementCount >= statementCapacity) {
    const int32_t capacity = statementCapacity == 0 ? 64 : statementCapacity * 2;
    void* const grown = realloc(statements, sizeof(ScriptStatement) * capacity);
    if (grown == nullptr) return nullptr;
    statements = static_cast<ScriptStatement*>(grown);
    // Capacity goes 64, 128, 256 and is raised only after both arrays have grown. If this second
    // realloc fails, statements merely has more room than statementCapacity says, and the next
    // call tries again.
    void* const lines = realloc(statementLines, sizeof(uint16_t) * capacity);
    if (lines == nullptr) return nullptr;
    statementLines = static_cast<uint16_t*>(lines);
    memset(statementLines + statementCapacity, 0,
           sizeof(uint16_t) * (capacity - statementCapacity));
    statementCapacity = capacity;
  }
  statementLines[statementCount] = static_cast<uint16_t>(scriptMessageLine);
  ScriptStatement* const s = &statements[statementCount];
  // Clearing leaves the texts that are not given null, which free accepts later; elseTarget is set
  // afterwards so that it does not stay 0.
  memset(s, 0, sizeof(*s));
  s->kind = kind;
  s->elseTarget = 65535;
  const char* const texts[4] = {a, b, c, d};
  char** const slots[4] = {&s->textA, &s->textB, &s->textC, &s->textD};
  // Each given text gets a full kScriptTextSize buffer, and a longer one is cut to fit. If malloc
  // fails, the text stays null and the statement is still added.
  for (int i = 0; i < 4; ++i) {
    if (texts[i] == nullptr) continue;
    *slots[i] = static_cast<char*>(malloc(kScriptTextSize));
    if (*slots[i] != nullptr) snprintf(*slots[i], kScriptTextSize, "%s", texts[i]);
  }
  ++statementCount;
  return s;
}

ScriptStatement* ScriptFunction::addStatement(uint8_t kind, const char* a, const char* b,
                                              const char* c) {
  return addStatement(kind, a, b, c, nullptr);
}

ScriptVariable* ScriptFunction::addLocal(const char* localName, int32_t type) {
  return addVariable(locals, &localCount, localName, type);
}

ScriptVariable* ScriptFunction::addArrayLocal(const char* localName, int32_t type, int32_t count) {
  return addArrayVariable(locals, &localCount, localName, type, count);
}

ScriptVariable* ScriptFunction::addStructLocal(const char* localName, const char* structName,
                                               int32_t count) {
  // structCount is a pointer, so the search covers structures added after the function was set up;
  // while it is null, no structure is found.
  return addStructVariable(locals, &localCount, structs, structCount != nullptr ? *structCount : 0,
                           localName, structName, count);
}

// The engine's one script engine. Its constructor reads no other static
// object, so it may be constructed before or after those of other files.
ScriptEngine scriptEngine;

ScriptEngine::ScriptEngine()
    : loopFunction(nullptr),
      openFunction(nullptr),
      closeFunction(nullptr),
      functionList(nullptr),
      bindingTable(nullptr),
      constantTable(nullptr),
      globals(new ScriptVariable[kScriptMaxGlobals]),
      globalCount(0),
      structs(),
      structCount(2),
      functionTable(),
      functionCount(0),
      recursiveTerm(0),
      recursiveStep(0),
      alphaBetaPositions(),
      alphaBetaFunctions() {
  for (int i = 0; i < kScriptMaxGlobals; ++i) globals[i].reset();
  defineBuiltInStruct(&structs[0], "vector", kVectorText);
  defineBuiltInStruct(&structs[1], "matrix", kMatrixText);
}

ScriptEngine::~ScriptEngine() {
  for (int i = 0; i < structCount; ++i) structs[i].release();
  structCount = 0;
}

// The three entry functions are deleted apart from the list, so they must differ from each other
// and none may also be in functionList, or it would be deleted twice. The globals array is emptied
// but kept for the next script.
void ScriptEngine::clear() {
  ScriptFunction* entries[3] = {loopFunction, openFunction, closeFunction};
  for (ScriptFunction* f = functionList; f != nullptr;) {
    ScriptFunction* const next = f->next;
    f->releaseTrees();
    f->release();
    delete f;
    f = next;
  }
  for (ScriptFunction* f : entries) {
    if (f == nullptr) continue;
    f->releaseTrees();
    f->release();
    delete f;
  }
  functionList = loopFunction = openFunction = closeFunction = nullptr;
  bindingTable = nullptr;
  constantTable = nullptr;
  memset(functionTable, 0, sizeof(functionTable));
  functionCount = 0;
  // Slots 0 and 1 keep vector and matrix, which only the constructor defines.
  for (int i = 2; i < structCount; ++i) structs[i].release();
  structCount = 2;
  for (int i = 0; i < kScriptMaxGlobals; ++i) globals[i].release();
  globalCount = 0;
  recursiveTerm = recursiveStep = 0;
  for (int i = 0; i < 5; ++i) {
    alphaBetaPositions[i] = 0;
    alphaBetaFunctions[i] = nullptr;
  }
  // It may point to a function deleted above.
  if (currentScriptFunction != nullptr) currentScriptFunction = nullptr;
}

// Appends at the tail, so functionList keeps the order of creation. The engine owns the result and
// deletes it in clear; the caller must not.
ScriptFunction* ScriptEngine::addFunction(const char* name, int32_t returnKind) {
  if (functionCount >= kScriptMaxFunctions) {
    reportScriptError("too many functions...", name);
    return nullptr;
  }
  ScriptFunction* const f = new ScriptFunction;
  f->name = copyName(name);
  f->returnKind = returnKind;
  if (functionList == nullptr) {
    functionList = f;
  } else {
    ScriptFunction* last = functionList;
    while (last->next != nullptr) last = last->next;
    last->next = f;
  }
  ++functionCount;
  return f;
}

ScriptVariable* ScriptEngine::addGlobal(const char* name, int32_t type) {
  return addVariable(globals, &globalCount, name, type);
}

ScriptVariable* ScriptEngine::addArrayGlobal(const char* name, int32_t type, int32_t count) {
  return addArrayVariable(globals, &globalCount, name, type, count);
}

ScriptVariable* ScriptEngine::addStructGlobal(const char* name, const char* structName,
                                              int32_t count) {
  return addStructVariable(globals, &globalCount, structs, structCount, name, structName, count);
}

}  // namespace kro
