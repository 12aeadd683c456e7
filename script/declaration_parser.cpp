// The top level of the script compiler: struct definitions, struct variables,
// global declarations and function headers; the declaration grammar shared by
// globals and locals; parameter lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"
#include "script/parser_text.h"
#include "script/script_messages.h"
#include "script/script_records.h"
#include "script/script_text.h"
#include "script/text_stream.h"

namespace kro {

namespace {

// Turns script text into struct definitions, variables and functions. ScriptEngine::parse walks
// the lines after the first '{' and sends each to a struct variable, a struct definition, a global
// declaration or a function header, whose body parseBody reads. Globals and locals share one
// grammar: parseDeclaration finds the names, declareName makes the records through a
// DeclarationTarget, and readInitializer fills the last record made. parse has to mark the stream
// before it reads a line, because parseDeclaration rewinds and reads that line again.
constexpr int kDeclarationLineSize = 512;

void cutAt(char* text, char c) {
  char* at = strchr(text, c);
  if (at != nullptr) *at = '\0';
}

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The word that ends just before end: trailing blanks skipped, then back to a
// blank or a '*'. Returns where the word starts.
int wordBefore(const char* text, int end, char* word, int size) {
  while (end > 0 && isBlankChar(text[end - 1])) --end;
  // For "int a = 5;" with end at the '=' (6), the blank is skipped, the word is "a" and the result
  // is 4. The caller can pass that result as the next end to get the word before it.
  int start = end;
  while (start > 0 && !isBlankChar(text[start - 1]) && text[start - 1] != '*') --start;
  snprintf(word, static_cast<size_t>(size), "%.*s", end - start, text + start);
  return start;
}

// Where the declarations of one line go: the engine's globals or a function's
// locals, and whether failures are reported.
struct DeclarationTarget {
  // Exactly one of engine and function is set wherever a target is made here. The add methods test
  // engine, while code that treats locals differently tests function.
  ScriptEngine* engine;
  ScriptFunction* function;

  ScriptVariable* add(const char* name, int32_t type) const {
    return engine != nullptr ? engine->addGlobal(name, type) : function->addLocal(name, type);
  }
  ScriptVariable* addArray(const char* name, int32_t type, int32_t count) const {
    return engine != nullptr ? engine->addArrayGlobal(name, type, count)
                             : function->addArrayLocal(name, type, count);
  }
  ScriptVariable* addStruct(const char* name, const char* structName, int32_t count) const {
    return engine != nullptr ? engine->addStructGlobal(name, structName, count)
                             : function->addStructLocal(name, structName, count);
  }
  // Silent for globals. Failures that must show for both kinds call reportScriptError directly.
  void report(const char* message, const char* line) const {
    if (function != nullptr) reportScriptError(message, line);
  }
};

// The type words of a declaration line, in the order they are tried.
enum DeclaredKind { kDeclaredVector, kDeclaredMatrix, kDeclaredFloat, kDeclaredInt, kDeclaredString };

// Declares name once for every type word the line holds; returns the last
// kind matched (-1 for none) and its record.
int declareName(const DeclarationTarget& target, const char* line, const char* name, bool isArray,
                int32_t count, ScriptVariable** last) {
  // The tests below are not exclusive: each type word found makes its own declaration, and kind
  // and *last both come from the last match, so they belong together.
  int kind = -1;
  *last = nullptr;
  if (strstr(line, "vector ") != nullptr) {
    kind = kDeclaredVector;
    *last = target.addStruct(name, "vector", count);
  }
  if (strstr(line, "matrix ") != nullptr) {
    kind = kDeclaredMatrix;
    *last = target.addStruct(name, "matrix", count);
  }
  if (strstr(line, "float ") != nullptr) {
    kind = kDeclaredFloat;
    *last = isArray ? target.addArray(name, kScriptFloatArray, count) : target.add(name, kScriptFloat);
  }
  if (strstr(line, "int ") != nullptr) {
    kind = kDeclaredInt;
    *last = isArray ? target.addArray(name, kScriptIntArray, count) : target.add(name, kScriptInt);
  }
  // Strings ignore isArray and count; the record is always a single string variable.
  if (strstr(line, "char* ") != nullptr || strstr(line, "char * ") != nullptr) {
    kind = kDeclaredString;
    *last = target.add(name, kScriptString);
  }
  return kind;
}

// The items between '{' and '}' into v's elements; locals also keep a copy as
// their initial data. More items than elements: a message, nothing written.
void readArrayInitializer(const DeclarationTarget& target, const char* line, ScriptVariable* v,
                          bool isFloat) {
  const char* open = strchr(line, '{');
  if (open == nullptr) return;
  char items[kDeclarationLineSize];
  snprintf(items, sizeof(items), "%s", open + 1);
  cutAt(items, '}');
  int itemCount = 0;
  // This first pass only counts, so the size check comes before the first element is written. The
  // second pass starts again with its own position.
  for (int position = 0; nextField(items, &position, ',') != nullptr;) ++itemCount;
  if (itemCount > v->elementCount) {
    reportScriptError("number of data do not match definition...", line);
    return;
  }
  int position = 0;
  for (int i = 0; i < itemCount; ++i) {
    const char* item = nextField(items, &position, ',');
    if (isFloat) {
      // An item that does not start with a number leaves its element as it was.
      sscanf(item, "%f", &v->floats[i]);
    } else {
      sscanf(item, "%d", &v->ints[i]);
    }
  }
  if (target.function == nullptr) return;
  // Fewer items than elements are reported but kept: three items for a local int a[5] set elements
  // 0 to 2 and store 12 bytes of initial data.
  if (itemCount != v->elementCount) {
    reportScriptError("number of data do not match definition...", line);
  }
  free(v->initialData);
  v->initialData = nullptr;
  v->initialSize = 0;
  if (itemCount == 0) return;
  v->initialData = malloc(static_cast<size_t>(itemCount) * 4);
  if (v->initialData == nullptr) return;
  // The copy reads ints for float arrays too, so both members must name the same storage of
  // four-byte elements.
  memcpy(v->initialData, v->ints, static_cast<size_t>(itemCount) * 4);
  // Set only after the copy is made; a failed allocation leaves a null pointer together with size
  // 0.
  v->initialSize = itemCount * 4;
}

bool readInitializer(const DeclarationTarget& target, const char* line, int kind,
                     ScriptVariable* v, bool isArray) {
  // No record was made, so there is nothing to fill, and the line still counts as parsed.
  if (v == nullptr) return true;
  if (kind == kDeclaredString) {
    const char* quoted = textInQuotes(line);
    // An equal first and last quote means the text is not closed. Without any quote both searches
    // give null and are equal as well.
    if (quoted == nullptr || strchr(line, '"') == strrchr(line, '"')) {
      reportScriptError("error in definition...", line);
      // A bad text fails the declaration of a local, but a global one counts as parsed and simply
      // has no text.
      return target.function == nullptr;
    }
    const size_t size = strlen(quoted) + 1;
    v->text = static_cast<char*>(malloc(size));
    if (v->text == nullptr) return true;
    memcpy(v->text, quoted, size);
    // The size counts the terminator, so "abc" gives 4. It is also the limit that
    // runMemoryIntrinsic checks its counts against.
    v->textSize = static_cast<int32_t>(size);
    v->ownsStorage = true;
    return true;
  }
  if (kind == kDeclaredInt || kind == kDeclaredFloat) {
    const bool isFloat = kind == kDeclaredFloat;
    if (isArray) {
      readArrayInitializer(target, line, v, isFloat);
      return true;
    }
    char value[kDeclarationLineSize];
    // The '=' is certain to be there, because parseDeclaration calls this only for a line that
    // holds one.
    snprintf(value, sizeof(value), "%s", strchr(line, '=') + 1);
    cutAt(value, ';');
    if (isBlankText(value)) {
      target.report("error in definition...", line);
      return true;
    }
    if (isFloat) {
      // sscanf reads one literal at the front and does not evaluate expressions. The value is kept
      // twice, as the initial value and as the current one.
      sscanf(value, "%f", &v->initialFloat);
      v->floatValue = v->initialFloat;
    } else {
      sscanf(value, "%d", &v->initialInt);
      v->intValue = v->initialInt;
    }
    return true;
  }
  if (kind == kDeclaredVector && !isArray) {
    const char* open = strchr(line, '{');
    // A vector without braces after the '=' keeps the values its record was made with.
    if (open == nullptr) return true;
    char items[kDeclarationLineSize];
    snprintf(items, sizeof(items), "%s", open + 1);
    cutAt(items, '}');
    const float* xyz = parseVectorText(items);
    for (int i = 0; i < 3; ++i) v->floats[i] = xyz[i];
  }
  return true;
}

bool parseDeclaration(const DeclarationTarget& target, ScriptTextStream* stream) {
  // Goes back to the mark the caller set, so the line is read here in full even if the caller has
  // already read it.
  stream->rewind();
  char line[kDeclarationLineSize];
  stream->readLine(line, sizeof(line));
  char blankless[kDeclarationLineSize];
  // The copy serves only the test for an empty line, since removing blanks would destroy the word
  // borders that the name search needs.
  snprintf(blankless, sizeof(blankless), "%s", line);
  removeBlanksOutsideQuotes(blankless);
  if (blankless[0] == '\0') return true;
  flattenLine(line);
  cutAt(line, '#');

  const char* bracket = strchr(line, '[');
  const bool isArray = bracket != nullptr;
  int32_t count = 1;
  if (isArray) {
    const char* inside = textInBrackets(line);
    // Brackets without a number, as in "int a[];", give count 0, which is passed on to the add
    // methods.
    if (inside == nullptr || sscanf(inside, "%d", &count) != 1) count = 0;
  }
  const bool hasInitializer = strchr(line, '=') != nullptr;
  ScriptVariable* last = nullptr;

  // With an '=' the commas separate initializer items, as in "vector v = {1,2,3};", so such a line
  // takes the path for a single name.
  if (strchr(line, ',') != nullptr && !hasInitializer) {
    char pieces[kDeclarationLineSize];
    snprintf(pieces, sizeof(pieces), "%s", line);
    for (char* piece = pieces; piece != nullptr;) {
      char* const end = strpbrk(piece, ",;");
      if (end != nullptr) *end = '\0';
      char name[kScriptTextSize];
      copyString(name, piece + lastWordStart(piece));
      removeBlanksOutsideQuotes(name);
      // "int a, b;" splits into "int a", " b" and an empty rest, which is dropped. The type word
      // stands only in the first piece, so declareName gets the whole line, which the split of the
      // copy left intact.
      if (name[0] != '\0') declareName(target, line, name, isArray, count, &last);
      piece = end != nullptr ? end + 1 : nullptr;
    }
    return true;
  }

  // The order matters: in "int a[3] = {1,2,3};" the name ends at the '[', not at the '='.
  const char* end = strchr(line, '[');
  if (end == nullptr) end = strchr(line, '=');
  if (end == nullptr) end = strchr(line, ';');
  if (end == nullptr) {
    target.report("error in definition...", line);
    return false;
  }
  char name[kScriptTextSize];
  wordBefore(line, static_cast<int>(end - line), name, sizeof(name));
  if (name[0] == '\0') {
    target.report("error in definition...", line);
    return false;
  }
  const int kind = declareName(target, line, name, isArray, count, &last);
  // A line without a known type word declares nothing and still returns true.
  if (kind < 0 || !hasInitializer) return true;
  return readInitializer(target, line, kind, last, isArray);
}

// "struct type name[n];": a struct variable of the type named before name.
void parseStructVariable(const DeclarationTarget& target, const char* line) {
  const int semicolon = static_cast<int>(strchr(line, ';') - line);
  char word[kScriptTextSize];
  // For "struct pair p[4];" the word is "p[4]" at 12. The bracket is then cut off to leave the
  // name "p" with count 4, and the second search ends at 12 and finds "pair".
  const int wordAt = wordBefore(line, semicolon, word, sizeof(word));
  int32_t count = 1;
  char* bracket = strchr(word, '[');
  if (bracket != nullptr) {
    if (sscanf(bracket, "[%d]", &count) != 1) count = 0;
    *bracket = '\0';
  }
  // The type is the word before the name itself, wherever else its letters
  // occur in the line ("struct pair p;").
  char typeName[kScriptTextSize];
  wordBefore(line, wordAt, typeName, sizeof(typeName));
  target.addStruct(word, typeName, count);
}

}  // namespace

bool ScriptEngine::parseGlobalDeclaration(ScriptTextStream* stream) {
  return parseDeclaration(DeclarationTarget{this, nullptr}, stream);
}

bool ScriptFunction::parseLocalDeclaration(ScriptTextStream* stream) {
  return parseDeclaration(DeclarationTarget{nullptr, this}, stream);
}

// The line must hold a ';', because parseStructVariable measures the name back from it without a
// test.
void parseLocalStructVariable(ScriptFunction* function, const char* line) {
  parseStructVariable(DeclarationTarget{nullptr, function}, line);
}

// Adds one argument record for each piece between commas and stops with false at the first piece
// without a known type. Records added before that stay counted. An empty text is one piece without
// a type, so it gives false too.
bool ScriptFunction::parseParameters(const char* text) {
  char pieces[kDeclarationLineSize];
  snprintf(pieces, sizeof(pieces), "%s", text);
  for (char* piece = pieces; piece != nullptr;) {
    char* const comma = strchr(piece, ',');
    if (comma != nullptr) *comma = '\0';
    int32_t type = kScriptNone;
    int32_t structIndex = -1;
    if (strstr(piece, "int ") != nullptr) {
      type = kScriptInt;
    } else if (strstr(piece, "char* ") != nullptr || strstr(piece, "char * ") != nullptr ||
               strstr(piece, "char *") != nullptr || strstr(piece, "char*") != nullptr) {
      type = kScriptString;
    } else if (strstr(piece, "float ") != nullptr) {
      type = kScriptFloat;
    } else if (strstr(piece, "vector ") != nullptr) {
      type = kScriptStruct;
      // Vector and matrix are given by fixed positions, 0 and 1, so the struct table must hold
      // these two first and in this order.
      structIndex = 0;
    } else if (strstr(piece, "matrix ") != nullptr) {
      type = kScriptStruct;
      structIndex = 1;
    } else {
      return false;
    }
    // Tested before a record is taken, so parameterCount stays within the limit.
    if (parameterCount >= kScriptMaxParameters) {
      reportScriptError("too many parameters...", text);
      return false;
    }
    ScriptVariable& record = arguments[parameterCount++];
    // Frees what the record held from earlier use before its fields are overwritten.
    record.release();
    const char* name = piece + lastWordStart(piece);
    record.name = static_cast<char*>(malloc(strlen(name) + 1));
    if (record.name != nullptr) memcpy(record.name, name, strlen(name) + 1);
    record.type = type;
    record.structIndex = structIndex;
    piece = comma != nullptr ? comma + 1 : nullptr;
  }
  return true;
}

bool ScriptEngine::parse(ScriptTextStream* stream) {
  resetScriptMessages();
  char line[kScriptTextSize];
  line[0] = '\0';
  while (!stream->atEnd() && strchr(line, '{') == nullptr) stream->readLine(line, sizeof(line));
  // Clears the opening line, so that a '}' on it does not end the loop before it starts.
  line[0] = '\0';
  while (!stream->atEnd() && strchr(line, '}') == nullptr) {
    stream->mark();
    stream->readLine(line, sizeof(line));
    cutAt(line, '#');
    const bool isStruct = strstr(line, "struct") != nullptr;
    // The ';' tells the two forms apart: "struct pair p;" is a variable, "struct pair" opens a
    // definition whose fields follow in the stream.
    if (isStruct && strchr(line, ';') != nullptr) {
      parseStructVariable(DeclarationTarget{this, nullptr}, line);
      continue;
    }
    if (isStruct) {
      char name[kScriptTextSize];
      snprintf(name, sizeof(name), "%s", line);
      removeBlanksOutsideQuotes(name);
      // Without blanks "struct pair" is "structpair", and the name starts after the six letters of
      // "struct". A bare "struct" gives an empty name.
      const char* typeName = strlen(name) > 6 ? name + 6 : "";
      if (structCount < kScriptMaxStructs) {
        ScriptStructDef::define(&structs[structCount++], typeName, stream);
      } else {
        // The body is still read, so its fields do not become globals.
        reportScriptError("too many structures...", line);
        ScriptStructDef scratch{};
        ScriptStructDef::define(&scratch, typeName, stream);
        scratch.release();
      }
      continue;
    }
    if (strchr(line, '(') == nullptr) {
      // An initializer such as "int a[2] = {1, 2};" holds a '}', which would end the loop if the
      // line were not cleared.
      if (isDeclaration(line) && parseGlobalDeclaration(stream)) line[0] = '\0';
      continue;
    }
    int32_t returnKind = 0;
    if (strstr(line, "void") != nullptr) returnKind = 0;
    if (strstr(line, "int") != nullptr) returnKind = 1;
    if (strstr(line, "float") != nullptr) returnKind = 1;
    static const char* const kEntryNames[3] = {"LOOP", "OPEN", "CLOSE"};
    // Addresses of the engine's members, so the loop below can test, replace and set each one in
    // place.
    ScriptFunction** const entries[3] = {&loopFunction, &openFunction, &closeFunction};
    ScriptFunction* function = nullptr;
    // Stays null for the three entry functions; other functions pass a text here, empty if they
    // have no parameters.
    const char* parameterText = nullptr;
    char parameters[kScriptTextSize];
    for (int i = 0; i < 3 && function == nullptr; ++i) {
      if (strstr(line, kEntryNames[i]) == nullptr) continue;
      // A later definition of an entry function replaces the earlier one, which is released and
      // deleted first.
      if (*entries[i] != nullptr) {
        (*entries[i])->release();
        delete *entries[i];
      }
      function = new ScriptFunction;
      function->name = copyText256(kEntryNames[i]);
      function->returnKind = returnKind;
      *entries[i] = function;
    }
    if (function == nullptr) {
      const char* inside = textInParens(line);
      // Copied before flattenLine gets the line, so the parameter text does not depend on what
      // that call changes.
      snprintf(parameters, sizeof(parameters), "%s", inside != nullptr ? inside : "");
      parameterText = parameters;
      flattenLine(line);
      const int start = nameStart(line, '(');
      const int open = static_cast<int>(strchr(line, '(') - line);
      char name[kScriptTextSize];
      // If no name is found before the '(', the precision is 0 and the name becomes empty.
      snprintf(name, sizeof(name), "%.*s", start >= 0 && start < open ? open - start : 0,
               line + (start >= 0 ? start : 0));
      function = addFunction(name, returnKind);
      if (function == nullptr) return false;
    }
    function->structs = structs;
    // The function gets the address of the count, not its value, so structs defined after it are
    // counted for it as well.
    function->structCount = &structCount;
    // A body that fails ends the whole parse; what was declared before it stays in the engine.
    if (!function->parseBody(stream, parameterText)) return false;
    // A '}' on the header line belongs to the function and must not end the loop.
    line[0] = '\0';
  }
  return true;
}

}  // namespace kro
