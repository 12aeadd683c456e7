// Line scripts in the texts of added objects: a scene script selects one
// object's text, moves a current-line cursor through it and matches the line's
// condition part (before ':') and action part (after it) against conditions
// and actions it registered.
//
// The current line is the tokenizer's shared tokenBuffer itself, as the scene
// scripts expect: any later text utility, these built-ins' own included,
// changes the current line's text.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

constexpr int32_t kMaxLineConditions = 32;
constexpr int32_t kMaxLineActions = 36;
// Room of a registered condition or action text: an argument's 127 characters.
constexpr int32_t kLineWordSize = 128;

int32_t setScriptAdded(ScriptVariable* arguments);
int32_t getNbLine(ScriptVariable* arguments);
int32_t setLine(ScriptVariable* arguments);
int32_t gotoLabel(ScriptVariable* arguments);
int32_t testStringScript(ScriptVariable* arguments);
int32_t testString(ScriptVariable* arguments);
int32_t testStringCondition(ScriptVariable* arguments);
int32_t testStringAction(ScriptVariable* arguments);
// Registrations are copies: an argument's buffer changes at the next call.
// Beyond the table nothing is added and the count is returned.
int32_t resetConditions(ScriptVariable* arguments);
int32_t addCondition(ScriptVariable* arguments);
int32_t resetActions(ScriptVariable* arguments);
int32_t addAction(ScriptVariable* arguments);
int32_t testCase(ScriptVariable* arguments);
int32_t testInit(ScriptVariable* arguments);
int32_t getAddedTag(ScriptVariable* arguments);

// Back to no line-script object, no current line and no registrations.
void resetLineScripts();

}  // namespace kro
