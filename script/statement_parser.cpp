// The statement parser: turns one function body into the flat list of
// statements, with bracketing statements for the control structures. Keywords
// are found by substring anywhere in a statement, as scene scripts expect.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_trace.h"
#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "script/parser_text.h"
#include "script/script_messages.h"
#include "script/script_records.h"
#include "script/script_text.h"
#include "script/text_stream.h"

namespace kro {

namespace {

// Turns a function body into statement records. The parse loop takes one statement at a time,
// route picks its kind by the first test that matches, and the handlers append records through
// addStatement. An if, else, for or while pushes a Block and leaves the first statement of its
// body in pending; the closing record is added when the block is popped, at a '}' or, without
// braces, after its single statement. Block handling depends on the stream's mark: it rewinds
// there, skips what has been dealt with and marks the new place.
constexpr int kMaxBlocks = 63;

struct Block {
  uint32_t endKind;  // TYPE_FINCONDITION, TYPE_NEXT, TYPE_ENDSWITCH or TYPE_ENDWHILE
  // The loop variable of a for or the condition of a while, kept for the closing statement; empty
  // for the other kinds.
  char value[kScriptTextSize];
  uint8_t braceless;
};

// The state of one body being parsed.
struct BodyParser {
  ScriptFunction* function;
  ScriptTextStream* stream;
  // With entry 0 unused, depth is both the number of open blocks and the index of the innermost
  // one; 0 is the function's own level.
  Block blocks[kMaxBlocks + 1];  // entry 0 unused
  int depth = 0;
  char pending[kScriptTextSize];
  bool hasPending = false;
  char lastLine[kScriptTextSize];
  int number = -1;
  bool success = true;

  void collect(const char* format, const char* text) {
    char message[kScriptTextSize * 2];
    snprintf(message, sizeof(message), format, number, text);
    collectScriptMessage(message);
  }

  bool push(uint32_t endKind, const char* value, uint8_t braceless) {
    if (depth >= kMaxBlocks) {
      reportScriptError("too many nested blocks...", lastLine);
      return false;
    }
    Block& b = blocks[++depth];
    b.endKind = endKind;
    snprintf(b.value, sizeof(b.value), "%s", value != nullptr ? value : "");
    b.braceless = braceless;
    return true;
  }

  void popAndEmit() {
    const Block& b = blocks[depth];
    --depth;
    if (b.endKind == TYPE_NEXT || b.endKind == TYPE_ENDWHILE) {
      function->addStatement(static_cast<uint8_t>(b.endKind), nullptr, b.value, nullptr);
    } else if (b.endKind == TYPE_FINCONDITION) {
      ScriptStatement* s = function->addStatement(TYPE_FINCONDITION, nullptr, nullptr, nullptr);
      if (s != nullptr) {
        // depth is already lowered here, so 1 is added to record the level the block had while
        // open.
        s->depth = static_cast<uint8_t>(depth + 1);
        s->braceless = b.braceless;
      }
    } else {
      function->addStatement(TYPE_ENDSWITCH, nullptr, nullptr, nullptr);
    }
  }

  // Called after a complete simple statement or a closed braced block, since either one is the
  // whole body of the braceless blocks around it. In "if(a) if(b) x=1;" the assignment closes both
  // ifs, the inner one first.
  void closeBraceless() {
    while (depth > 0 && blocks[depth].braceless) popAndEmit();
  }

  void readPending() {
    stream->readStatement(';', pending, sizeof(pending));
    hasPending = true;
  }

  // Opens the block of a for, while, if or else whose statement starts at the
  // mark; skipHead passes its head (the parenthesised group, or the word else).
  bool openBlock(uint32_t endKind, const char* value, bool isElse) {
    // A text ending in ';' means a body without braces: "if(a) b=1;" was read as a whole, so the
    // stream goes back, passes the head and reads "b=1;" again as the pending statement.
    if (stream->endsWithSemicolon()) {
      stream->rewind();
      if (isElse) {
        stream->skipToElse();
      } else {
        stream->skipParenthesisedGroup();
      }
      stream->mark();
      readPending();
      return push(endKind, value, 1);
    }
    if (!push(endKind, value, 0)) return false;
    stream->rewind();
    stream->skipTo('{');
    stream->readChar();
    stream->mark();
    readPending();
    return true;
  }

  void closeAtBrace() {
    for (;;) {
      popAndEmit();
      closeBraceless();
      stream->rewind();
      stream->skipTo('}');
      stream->readChar();
      stream->mark();
      char text[kScriptTextSize];
      stream->readStatement(';', text, sizeof(text));
      // Another '}' closes the next block in the same way. Once depth is 0 the '}' stays in
      // pending, for parse to end the body with.
      if (strchr(text, '}') != nullptr && depth > 0) continue;
      // The text just handled holds a '}'; with depth back at 0, parse would otherwise take it for
      // the end of the function.
      lastLine[0] = '\0';
      snprintf(pending, sizeof(pending), "%s", text);
      hasPending = true;
      return;
    }
  }

  bool parseElse(const char* text) {
    const int count = function->statementCount;
    if (count == 0 || function->statements[count - 1].kind != TYPE_FINCONDITION) {
      reportScriptError("no if matching else...", text);
      collect("Warning ligne n\xB0%d [%s] no if matching else", text);
      return false;
    }
    int at = count - 1;
    const ScriptStatement* s = function->statements;
    // The else belongs to the innermost if. After "if(a) if(b) x=1;" both ifs are already closed,
    // the inner end first, so the outer block is pushed again and its end record cut off, and the
    // inner end becomes the else. Closing the else body then adds both ends anew.
    if (s[at].braceless && at > 0 && s[at - 1].kind == TYPE_FINCONDITION) {
      while (at > 0 && s[at - 1].kind == TYPE_FINCONDITION && s[at - 1].braceless) {
        if (!push(TYPE_FINCONDITION, nullptr, 1)) return false;
        --at;
      }
    }
    function->statements[at].kind = TYPE_ELSE;
    function->statementCount = at + 1;
    return openBlock(TYPE_FINCONDITION, nullptr, true);
  }

  bool parseOpener(const char* text, uint8_t kind) {
    const char* inside = textInParens(text);
    if (inside == nullptr) {
      reportScriptError("syntax error...", text);
      collect("Warning ligne n\xB0%d [%s]", text);
      return false;
    }
    char condition[kScriptTextSize];
    snprintf(condition, sizeof(condition), "%s", inside);
    removeBlanks(condition);
    if (kind == TYPE_FOR) {
      char variable[kScriptTextSize], initial[kScriptTextSize], test[kScriptTextSize],
          step[kScriptTextSize];
      if (!parseForHeader(condition, variable, initial, test, step)) {
        reportScriptError("syntax error...", text);
        collect("Warning ligne n\xB0%d [%s]", text);
        return false;
      }
      function->addStatement(TYPE_FOR, step, variable, initial, test);
      return openBlock(TYPE_NEXT, variable, false);
    }
    function->addStatement(kind, nullptr, condition, nullptr);
    return openBlock(kind == TYPE_WHILE ? TYPE_ENDWHILE : TYPE_FINCONDITION,
                     kind == TYPE_WHILE ? condition : nullptr, false);
  }

  void parseSwitch(const char* text) {
    const char* inside = textInParens(text);
    // A bad switch is reported but does not stop the parse, and no block is opened for it.
    if (inside == nullptr) {
      char blankless[kScriptTextSize];
      snprintf(blankless, sizeof(blankless), "%s", text);
      removeBlanks(blankless);
      reportScriptError("syntax error...", text);
      collect("Warning ligne n\xB0%d [%s] bad argument", blankless);
      return;
    }
    char value[kScriptTextSize];
    snprintf(value, sizeof(value), "%s", inside);
    removeBlanks(value);
    function->addStatement(TYPE_SWITCH, nullptr, value, nullptr);
    push(TYPE_ENDSWITCH, nullptr, 0);
  }

  void parseCase(const char* text) {
    const char* colon = strchr(text, ':');
    if (colon == nullptr) {
      reportScriptError("syntax error...", text);
      collect("Warning ligne n\xB0%d [%s] syntax error", text);
      return;
    }
    char head[kScriptTextSize];
    // The head is cut just behind the first ':', so nameStart, which looks for the last one, finds
    // the same colon. "case 12:" gives start 5 and a label of 8 - 1 - 5 = 2 bytes, "12".
    snprintf(head, sizeof(head), "%.*s", static_cast<int>(colon - text) + 1, text);
    const int start = nameStart(head, ':');
    char label[kScriptTextSize];
    snprintf(label, sizeof(label), "%.*s", static_cast<int>(strlen(head)) - 1 - start, head + start);
    removeBlanks(label);
    function->addStatement(TYPE_CASE, nullptr, label, nullptr);
  }

  void parseReturn(const char* text) {
    // 7 passes the word and the character after it. For "return;" that is the end of the text and
    // the value is empty; for a bare "return" it lies past the end, which the length test below
    // catches.
    const int at = findSubstring(text, "return") + 7;
    char value[kScriptTextSize];
    value[0] = '\0';
    if (at <= static_cast<int>(strlen(text))) snprintf(value, sizeof(value), "%s", text + at);
    char* semicolon = strchr(value, ';');
    if (semicolon != nullptr) *semicolon = '\0';
    removeBlanks(value);
    function->addStatement(TYPE_RETOUR, nullptr, nullptr, value);
    closeBraceless();
  }

  void parseAssignment(const char* text) {
    char blankless[kScriptTextSize];
    snprintf(blankless, sizeof(blankless), "%s", text);
    removeBlanks(blankless);
    const char* op = "=";
    // The two-character operators come first because "+=" and "-=" also contain "=".
    static const char* const kOrder[] = {"++", "--", "+=", "-=", "="};
    for (const char* candidate : kOrder) {
      if (strstr(blankless, candidate) != nullptr) {
        op = candidate;
        break;
      }
    }
    char* left = leftOfAssignment(blankless);
    // True for "++" and "--", which have no right side; the second character of "=" is the
    // terminator.
    const bool step = op[1] == op[0];
    char* right = step ? nullptr : rightOfAssignment(blankless);
    function->addStatement(TYPE_OPERATION, left != nullptr ? left : "", op,
                           right != nullptr ? right : "");
    free(left);
    free(right);
    closeBraceless();
  }

  // One statement: false stops the parse of the body.
  bool route(const char* text) {
    // The order of the tests matters. "else if(x)" must meet the else test before the if test; its
    // "if(x)" then comes back as the pending statement. The keywords also come before the call
    // test, because "if(x)" has a '(' and no assignment, just like a call.
    if (hasSubstringOutsideQuotes(text, "switch ")) {
      parseSwitch(text);
    } else if (hasSubstringOutsideQuotes(text, "case ")) {
      parseCase(text);
    } else if (hasSubstringOutsideQuotes(text, "break;")) {
      function->addStatement(TYPE_BREAK, nullptr, nullptr, nullptr);
    } else if (hasSubstringOutsideQuotes(text, "for ") || hasSubstringOutsideQuotes(text, "for(")) {
      return parseOpener(text, TYPE_FOR);
    } else if (hasSubstringOutsideQuotes(text, "while")) {
      return parseOpener(text, TYPE_WHILE);
    } else if (hasSubstringOutsideQuotes(text, "else")) {
      return parseElse(text);
    } else if (hasSubstringOutsideQuotes(text, "return")) {
      parseReturn(text);
    } else if (hasSubstringOutsideQuotes(text, "if")) {
      return parseOpener(text, TYPE_CONDITION);
    } else if (strchr(text, '(') != nullptr && assignmentOperatorOutsideQuotes(text) < 0) {
      function->addStatement(TYPE_ACTION, nullptr, text, nullptr);
      closeBraceless();
    } else if (isDeclaration(text)) {
      if (!function->parseLocalDeclaration(stream)) {
        collect("Erreur ligne n\xB0%d%s", "");
        return false;
      }
      // At depth 0 a '}' in the declaration's text, as in an initializer list, would otherwise
      // make parse end the body here.
      lastLine[0] = '\0';
    } else if (assignmentOperator(text) >= 0) {
      parseAssignment(text);
    } else if (hasSubstring(text, "struct") && strchr(text, ';') != nullptr) {
      parseLocalStructVariable(function, text);
      success = true;
    } else if (hasSubstring(text, "struct")) {
      reportScriptError("structure definition inside function...", text);
      success = false;
    }
    return true;
  }

  bool parse() {
    char text[kScriptTextSize];
    lastLine[0] = '\0';
    while (!stream->atEnd() && strchr(lastLine, '{') == nullptr) {
      stream->readLine(lastLine, sizeof(lastLine));
    }
    while (!stream->atEnd()) {
      // Tested before the next read, so the statement that holds the final '}' has already been
      // routed.
      if (strchr(lastLine, '}') != nullptr && depth == 0) return success;
      if (hasPending) {
        snprintf(text, sizeof(text), "%s", pending);
        hasPending = false;
      } else {
        ++number;
        // Noted before the read, so that messages carry the line where the statement begins, even
        // if it spans several.
        scriptMessageLine = stream->line;
        stream->readStatement(';', text, sizeof(text));
      }
      char* hash = strchr(text, '#');
      if (hash != nullptr) *hash = '\0';
      snprintf(lastLine, sizeof(lastLine), "%s", text);
      debugTrace(text);
      if (isFunctionHeader(text)) {
        reportScriptError("accolades missing ???", text);
        collect("Warning ligne n\xB0%d [%s]", text);
        return false;
      }
      if (strchr(text, '}') != nullptr && depth > 0) {
        closeAtBrace();
      } else if (!route(text)) {
        return false;
      }
    }
    collect("Erreur d'accolade n\xB0%d%s", "");
    return false;
  }
};

}  // namespace

bool ScriptFunction::parseBody(ScriptTextStream* stream, const char* parameterText) {
  parameterCount = 0;
  if (parameterText != nullptr && parameterText[0] != '\0' && !parseParameters(parameterText)) {
    char message[kScriptTextSize];
    snprintf(message, sizeof(message), "Erreur definition de la fonction [%s]", name);
    collectScriptMessage(message);
    return false;
  }
  statementCount = 0;
  snprintf(scriptCollectorFunction, sizeof(scriptCollectorFunction), "%s", name);
  // The braces clear the buffers and pointers. 64 blocks with a 256-byte text each take more than
  // 16 KB, which is held on the heap instead of the stack.
  BodyParser* parser = new BodyParser{};
  parser->function = this;
  parser->stream = stream;
  const bool ok = parser->parse();
  delete parser;
  return ok;
}

}  // namespace kro
