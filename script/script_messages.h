// Compile messages of the script compiler. reportScriptError appends
// "In line %d, "statement" -> message" to scriptMessages; collectScriptMessage
// appends "function::text" lines to a fixed 6,144-byte buffer. Texts are in
// Windows-1252 ("n\xB0" is "n°").
#pragma once

#include "foundation/linked_list.h"

namespace kro {

constexpr int kScriptCollectorSize = 6144;

// One compile message, cut to fit.
struct ScriptMessage {
  char text[256];
};

// The messages, oldest first; emptied when a compile starts.
extern LinkedList<ScriptMessage> scriptMessages;
// Source line of the statement being parsed or translated.
extern int scriptMessageLine;
// The collector: its buffer, write position and current function name.
extern char scriptCollector[kScriptCollectorSize];
extern int scriptCollectorPosition;
extern char scriptCollectorFunction[256];  // a copy: functions come and go

void reportScriptError(const char* message, const char* statement);
void collectScriptMessage(const char* text);
// Empties the message list and the collector.
void resetScriptMessages();

}  // namespace kro
