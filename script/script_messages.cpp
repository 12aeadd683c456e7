// Compile messages of the script compiler.
#include "script/script_messages.h"

#include <cstdio>
#include <cstring>

#include "script/script_text.h"

namespace kro {

// Stores compiler reports in two forms, a list of messages tagged with the source line and a
// running text buffer tagged with the function name, both tags being read from the globals at the
// time of the call.
LinkedList<ScriptMessage> scriptMessages;
int scriptMessageLine = 0;
char scriptCollector[kScriptCollectorSize];
int scriptCollectorPosition = 0;
char scriptCollectorFunction[256];

void reportScriptError(const char* message, const char* statement) {
  char text[1024];
  snprintf(text, sizeof(text), "In line %d, %c%s%c %s %s", scriptMessageLine, '"', statement,
           '"', "->", message);
  flattenLine(text);
  ScriptMessage entry;
  snprintf(entry.text, sizeof(entry.text), "%.255s", text);
  scriptMessages.append(entry);
}

void collectScriptMessage(const char* text) {
  const int room = kScriptCollectorSize - scriptCollectorPosition;
  if (room <= 1) return;
  const int written = snprintf(scriptCollector + scriptCollectorPosition,
                               static_cast<size_t>(room), "%s::%s\r\n",
                               scriptCollectorFunction, text);
  if (written > 0) {
    // snprintf returns the length it wanted, not what it stored: with room 10 and 25 wanted, the
    // position moves 9, onto the terminator, and the next call finds room 1 and stops.
    scriptCollectorPosition += written < room ? written : room - 1;
  }
}

void resetScriptMessages() {
  scriptMessages.clear();
  scriptCollectorPosition = 0;
  scriptCollector[0] = '\0';
  scriptCollectorFunction[0] = '\0';
}

}  // namespace kro
