#include "script/builtins/line_script_builtins.h"

#include <cstdio>
#include <cstring>

#include "foundation/text.h"
#include "foundation/tokenizer.h"
#include "geometry/mesh/mesh_object.h"
#include "script/builtins/object_builtins.h"
#include "world/world.h"

namespace kro {

namespace {

// Room of the condition and action parts of a split line.
constexpr int kLinePartSize = 1024;

struct LineAction {
  char text[kLineWordSize];
  int32_t number;
};

struct LineScriptState {
  int32_t object = -1;        // added object whose text is walked; -1 none
  char* currentLine = nullptr;  // tokenBuffer or null
  int32_t currentIndex = -1;
  int32_t lineCount = 0;  // stored by getNbLine
  char conditions[kMaxLineConditions][kLineWordSize] = {};
  int32_t conditionCount = 0;
  LineAction actions[kMaxLineActions] = {};
  int32_t actionCount = 0;
  char conditionPart[kLinePartSize] = {};
  char actionPart[kLinePartSize] = {};
};

// The scene scripts' one cursor; main thread only.
LineScriptState lineState;

// A text worth walking: at least two characters.
const char* usableText(const MeshObject* m) {
  if (m == nullptr || m->objectText == nullptr) return nullptr;
  return std::strlen(m->objectText) >= 2 ? m->objectText : nullptr;
}

// The line-script object's text; null when none is selected or the object is
// gone since.
const char* lineScriptText() { return usableText(countedAddedObject(lineState.object)); }

void clearCurrentLine() {
  lineState.currentLine = nullptr;
  lineState.currentIndex = -1;
}

// Cuts the current line at its first ':' (the line keeps its condition part)
// and copies both parts; false without a current line or a ':'.
bool splitCurrentLine() {
  if (lineState.currentLine == nullptr) return false;
  const int colon = findChar(lineState.currentLine, ':');
  if (colon < 0) return false;
  lineState.currentLine[colon] = '\0';
  copyString(lineState.conditionPart, lineState.currentLine);
  copyString(lineState.actionPart, lineState.currentLine + colon + 1);
  return true;
}

// The number of the last registered action whose text the action part lacks;
// start when it holds every one.
int32_t missingActionNumber(int32_t start) {
  int32_t r = start;
  for (int32_t i = 0; i < lineState.actionCount; ++i) {
    if (!containsText(lineState.actionPart, lineState.actions[i].text)) r = lineState.actions[i].number;
  }
  return r;
}

bool isRegisteredCondition(const char* word) {
  for (int32_t i = 0; i < lineState.conditionCount; ++i) {
    if (std::strcmp(lineState.conditions[i], word) == 0) return true;
  }
  return false;
}

}  // namespace

void resetLineScripts() { lineState = LineScriptState{}; }

int32_t setScriptAdded(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  if (usableText(countedAddedObject(wo)) != nullptr) lineState.object = wo;
  return 0;
}

int32_t getNbLine(ScriptVariable*) {
  const char* const text = lineScriptText();
  if (text == nullptr) return -1;
  int pos = 0;
  int32_t count = 0;
  while (nextLine(text, &pos) != nullptr) ++count;
  lineState.lineCount = count;
  return count;
}

int32_t setLine(ScriptVariable* arguments) {
  const int32_t line = arguments[0].intValue;
  const char* const text = lineScriptText();
  if (text == nullptr) return 0;
  if (line >= lineState.lineCount) {
    clearCurrentLine();
    return 0;
  }
  // Line k is read before the test, so on return the shared buffer already
  // holds line `line` while the index names the one before it.
  int pos = 0;
  for (int32_t k = 0;; ++k) {
    char* const read = nextLine(text, &pos);
    if (read == nullptr || k >= line) return k;
    lineState.currentLine = read;
    lineState.currentIndex = k;
  }
}

int32_t gotoLabel(ScriptVariable* arguments) {
  const char* const text = lineScriptText();
  if (text == nullptr) return 0;
  char label[kLineWordSize + 2] = {};
  std::snprintf(label, sizeof label, "[%s]", arguments[0].text);
  int pos = 0;
  int32_t n = 0;
  while (char* const read = nextLine(text, &pos)) {
    if (containsText(read, label)) {
      lineState.currentLine = read;
      lineState.currentIndex = n;
      return n;
    }
    ++n;
  }
  clearCurrentLine();
  return n;
}

int32_t testStringScript(ScriptVariable* arguments) {
  const char* const text = usableText(countedAddedObject(arguments[0].intValue));
  return text != nullptr && containsText(text, arguments[1].text) ? 1 : 0;
}

int32_t testString(ScriptVariable* arguments) {
  if (lineState.currentLine == nullptr) return 0;
  return containsText(lineState.currentLine, arguments[0].text) ? 1 : 0;
}

int32_t testStringCondition(ScriptVariable* arguments) {
  if (!splitCurrentLine()) return 0;
  return containsText(lineState.conditionPart, arguments[0].text) ? 1 : 0;
}

int32_t testStringAction(ScriptVariable* arguments) {
  if (!splitCurrentLine()) return 0;
  return containsText(lineState.actionPart, arguments[0].text) ? 1 : 0;
}

int32_t resetConditions(ScriptVariable*) {
  lineState.conditionCount = 0;
  return 0;
}

int32_t addCondition(ScriptVariable* arguments) {
  if (lineState.conditionCount < kMaxLineConditions) {
    copyString(lineState.conditions[lineState.conditionCount++], arguments[0].text);
  }
  return lineState.conditionCount;
}

int32_t resetActions(ScriptVariable*) {
  lineState.actionCount = 0;
  return 0;
}

int32_t addAction(ScriptVariable* arguments) {
  if (lineState.actionCount < kMaxLineActions) {
    LineAction& a = lineState.actions[lineState.actionCount++];
    a.number = arguments[0].intValue;
    copyString(a.text, arguments[1].text);
  }
  return lineState.actionCount;
}

int32_t testCase(ScriptVariable*) {
  if (!splitCurrentLine()) return -1;
  int pos = 0;
  while (char* const word = nextUntilChar(lineState.conditionPart, &pos, ' ')) {
    removeBlanks(word);
    if (!isRegisteredCondition(word)) return 0;
  }
  return missingActionNumber(1);
}

int32_t testInit(ScriptVariable*) {
  if (!splitCurrentLine()) return -1;
  return containsText(lineState.conditionPart, "INIT") ? missingActionNumber(-1) : -1;
}

int32_t getAddedTag(ScriptVariable* arguments) {
  char word[kLineWordSize + 16] = {};
  std::snprintf(word, sizeof word, "%s%d", arguments[0].text, arguments[1].intValue);
  int32_t found = -1;
  for (int32_t i = 0; i < world.addedCount; ++i) {
    const MeshObject* const m = world.addedObjects[i].mesh;
    if (m == nullptr || std::strcmp(m->name, "TAG") != 0) continue;
    const char* const text = usableText(m);
    if (text != nullptr && containsText(text, word)) found = i;
  }
  return found;
}

}  // namespace kro
