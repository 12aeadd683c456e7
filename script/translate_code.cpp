// Translation of script expressions into code strings: every variable, call
// and math function is replaced by a short prefix code naming it by kind and
// index, so that the interpreter never looks a name up at run time.
#include <cstdio>
#include <cstring>

#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "script/code_index.h"
#include "script/scratch_strings.h"
#include "script/script_messages.h"
#include "script/script_records.h"
#include "script/script_text.h"
#include "script/translate_text.h"

namespace kro {

namespace {

// Room for one source text being taken apart.
constexpr int kWorkSize = kScriptTextSize * 2;

// Copies text[start, start + count) into a work buffer.
void slice(const char* text, int start, int count, char* out) {
  // A negative count becomes an empty slice. The cap keeps one byte for the terminator, so out
  // must be a buffer of kWorkSize bytes.
  if (count < 0) count = 0;
  if (count > kWorkSize - 1) count = kWorkSize - 1;
  copySubstring(text, start, count, out);
}

// Strips the outer parentheses of a group; true when it did.
bool stripGroup(char* text) {
  if (!isParenthesisedGroup(text)) return false;
  size_t length = strlen(text);
  // Moving length bytes from the second character on takes the terminator along. For (a+b) that is
  // 5 bytes, leaving a+b) with the closing parenthesis at index 3, which is then cut.
  memmove(text, text + 1, length);
  --length;
  if (length > 0 && text[length - 1] == ')') text[length - 1] = '\0';
  return true;
}

// Only parentheses are tracked, not square brackets, so a[i+1] answers true here although
// findBalancedSplit finds no place to split it. translateExpression uses that difference to
// recognise operators that stand only inside an index.
bool hasTopLevelOperator(const char* text) {
  int depth = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '(') ++depth;
    if (*at == ')') --depth;
    if (depth == 0 && strchr("^|+-*/%", *at) != nullptr) return true;
  }
  return false;
}

// Puts back the parentheses that stripGroup removed, so the grouping survives in the code string.
char* finish(char* code, bool group) { return group ? joinScratch("(", code, ")") : code; }

// translateOperand searches these names with strstr and takes the first hit, so acos must stand
// before cos and asin before sin. The letters below are matched by position and must keep the same
// order.
const char* const kMathNames[6] = {"acos", "cos", "sqrt", "asin", "sin", "abs"};
const char kMathLetters[6] = {'z', 'Z', 'Y', 'w', 'W', 'U'};

}  // namespace

// Gives the index of the leftmost operator with balanced brackets both before and after it, or -1.
// For f(a+b)*c the operators +- give -1, because the plus at index 3 has an open parenthesis
// before it, while *^|/% give 6.
int findBalancedSplit(const char* text, const char* operators) {
  int open = 0, close = 0, openSquare = 0, closeSquare = 0;
  int totalOpen = 0, totalClose = 0, totalOpenSquare = 0, totalCloseSquare = 0;
  // The totals are counted first so that the loop below can tell what remains to the right of a
  // position by subtraction.
  for (const char* at = text; *at != '\0'; ++at) {
    totalOpen += *at == '(';
    totalClose += *at == ')';
    totalOpenSquare += *at == '[';
    totalCloseSquare += *at == ']';
  }
  for (int i = 0; text[i] != '\0'; ++i) {
    const char c = text[i];
    if (strchr(operators, c) != nullptr && open == close && openSquare == closeSquare &&
        totalOpen - open == totalClose - close &&
        totalOpenSquare - openSquare == totalCloseSquare - closeSquare) {
      return i;
    }
    open += c == '(';
    close += c == ')';
    openSquare += c == '[';
    closeSquare += c == ']';
  }
  return -1;
}

// Works in place: 'A' becomes 65 and an empty literal becomes 0. The text must be a buffer of
// kScriptTextSize bytes, since the result is copied back with that limit.
void characterLiteralsToNumbers(char* text) {
  char out[kWorkSize];
  int n = 0;
  // The 16 bytes held back leave room for one printed number and the terminator.
  for (int i = 0; text[i] != '\0' && n < kWorkSize - 16;) {
    if (text[i] != '\'') {
      out[n++] = text[i++];
      continue;
    }
    const char* close = strchr(text + i + 1, '\'');
    // Without a closing quote the rest of the text is dropped.
    if (close == nullptr) break;
    const char* literal = text + i + 1;
    // The signed cast makes bytes above 127 negative, so byte 233 is written as -23.
    int value = static_cast<signed char>(literal[0]);
    if (literal[0] == '\\' && literal[1] == '0') {
      value = 0;
    } else if (literal[0] == '\\') {
      value = 92;
    } else if (literal[0] == '"') {
      value = 34;
    } else if (literal == close) {
      value = 0;
    }
    n += snprintf(out + n, static_cast<size_t>(kWorkSize - n), "%d", value);
    i = static_cast<int>(close - text) + 1;
  }
  out[n] = '\0';
  copyString(text, kScriptTextSize, out);
}

// The two-character operators are tested first, because <= and >= also contain the single
// characters tested later. A text without any of these five, such as one with != or a bare
// operand, gets 'a'.
char comparisonOperator(const char* text) {
  if (strstr(text, "==") != nullptr) return 'b';
  if (strstr(text, "<=") != nullptr) return 'c';
  if (strstr(text, ">=") != nullptr) return 'd';
  if (strchr(text, '<') != nullptr) return 'e';
  if (strchr(text, '>') != nullptr) return 'f';
  return 'a';
}

// The number is written into the X codes that translate builds for action statements; -1 sends the
// caller on to its next interpretation.
int intrinsicNumber(const char* name) {
  if (strcmp(name, "memset") == 0) return 0;
  if (strcmp(name, "memcpy") == 0) return 1;
  if (strcmp(name, "free") == 0) return 2;
  return -1;
}

// The operand forms: variables with index and member, calls, math functions,
// numbers. indexedFirstGlobal: operators stood only inside an index, so an
// indexed name is looked up global, local, parameter, host.
static char* translateOperand(ScriptFunction* f, const char* text, bool indexedFirstGlobal) {
  int ip = -1, mp = -1;
  splitIndexAndMember(text, &ip, &mp);
  const int length = static_cast<int>(strlen(text));
  const int paren = findChar(text, '(');
  // A parenthesis makes a call only when a name stands before it and it precedes any index or
  // member. In f(a[1]) the bracket belongs to the argument, so ip and mp are dropped; in a[f(1)]
  // the call belongs to the index.
  const bool isCall = paren > 0 && (ip < 0 || paren < ip) && (mp < 0 || paren < mp);
  if (isCall) ip = mp = -1;
  int nameEnd = length;
  if (isCall) nameEnd = paren;
  if (ip >= 0) nameEnd = ip;
  if (mp >= 0 && mp < nameEnd) nameEnd = mp;
  char name[kWorkSize];
  slice(text, 0, nameEnd, name);

  const char* indexCode = nullptr;
  if (ip >= 0) {
    int close = matchingBracket(text, ip);
    // An index that is not closed runs to the end of the text.
    if (close < 0) close = length;
    char inside[kWorkSize];
    slice(text, ip + 1, close - ip - 1, inside);
    indexCode = f->translateExpression(inside);
  }
  char member[kWorkSize];
  member[0] = '\0';
  if (mp >= 0) {
    char field[kWorkSize];
    slice(text, mp + 1, length - mp - 1, field);
    const char* fieldIndexCode = nullptr;
    char* bracket = strchr(field, '[');
    if (bracket != nullptr) {
      const int close = matchingBracket(field, static_cast<int>(bracket - field));
      if (close >= 0) field[close] = '\0';
      // The field's own index is translated before the bracket is overwritten, so that findField
      // below sees the bare field name.
      fieldIndexCode = f->translateExpression(bracket + 1);
      *bracket = '\0';
    }
    int structIndex = -1;
    const int l = f->findLocal(name), p = f->findParameter(name), g = f->findGlobal(name);
    if (l >= 0 && f->locals[l].type == kScriptStruct) structIndex = f->locals[l].structIndex;
    if (p >= 0 && f->arguments[p].type == kScriptStruct) structIndex = f->arguments[p].structIndex;
    if (g >= 0 && f->globals[g].type == kScriptStruct) structIndex = f->globals[g].structIndex;
    if (structIndex >= 0 && f->structs != nullptr) {
      const int field_ = f->structs[structIndex].findField(field);
      // An unknown field is reported, but a code with kCodeNoIndex is still built and the
      // translation goes on.
      if (field_ < 0) reportScriptError("unknown operand or variable not initialized...", text);
      const char selector = field_ >= 0 ? codeIndexByte(field_) : kCodeNoIndex;
      if (fieldIndexCode != nullptr) {
        snprintf(member, sizeof(member), "~%c:(%s)", selector, fieldIndexCode);
      } else {
        snprintf(member, sizeof(member), "~%c", selector);
      }
    }
  }

  char code[kWorkSize];
  // Builds letter, index byte, an optional index code and the member selector. A local indexed by
  // 5 gives V, its index byte and :(5). The host variable form T is requested without a member.
  auto variable = [&](char letter, int index, bool withMember) {
    if (indexCode != nullptr) {
      snprintf(code, sizeof(code), "%c%c:(%s)%s", letter, codeIndexByte(index), indexCode,
               withMember ? member : "");
    } else {
      snprintf(code, sizeof(code), "%c%c%s", letter, codeIndexByte(index), withMember ? member : "");
    }
    return copyScratch(code);
  };

  if (indexedFirstGlobal && indexCode != nullptr) {
    int i = f->findGlobal(name);
    if (i >= 0) return variable('G', i, true);
    if ((i = f->findLocal(name)) >= 0) return variable('V', i, true);
    if ((i = f->findParameter(name)) >= 0) return variable('P', i, true);
    if ((i = f->findHostVariable(name)) >= 0) return variable('T', i, false);
  } else {
    // The order of these lookups decides which meaning a shared name gets: host variable, named
    // constant, local, called function, parameter, then global. A function name without a call is
    // not matched here.
    int i = f->findHostVariable(name);
    if (i >= 0) return variable('T', i, false);
    if ((i = f->findNamedConstant(name)) >= 0) {
      snprintf(code, sizeof(code), "C%c", codeIndexByte(i));
      return copyScratch(code);
    }
    if ((i = f->findLocal(name)) >= 0) return variable('V', i, true);
    if (isCall && (i = f->findFunctionIndex(name)) >= 0) {
      const char* inside = textInParens(text);
      // The inner text is copied before it is translated, because nested calls in the arguments
      // reach textInParens again.
      char arguments[kWorkSize];
      snprintf(arguments, sizeof(arguments), "%s", inside != nullptr ? inside : "");
      const char* argumentCode = f->translateArguments(arguments);
      // The function index is split into quotient and remainder by kCodeFunctionBase, so two index
      // bytes carry it. An index of kCodeFunctionBase + 2 is written as the bytes for 1 and 2.
      snprintf(code, sizeof(code), "F%c%c(%s)", codeIndexByte(i / kCodeFunctionBase),
               codeIndexByte(i % kCodeFunctionBase),
               argumentCode);
      return copyScratch(code);
    }
    if ((i = f->findParameter(name)) >= 0) return variable('P', i, true);
    if ((i = f->findGlobal(name)) >= 0) return variable('G', i, true);
  }
  // Reached only when the lookups above found nothing, so a script name takes precedence over a
  // math function. cos(x) becomes Z( followed by the code of x and a closing parenthesis.
  for (int m = 0; m < 6; ++m) {
    if (strstr(text, kMathNames[m]) == nullptr) continue;
    const char* inside = textInParens(text);
    char argument[kWorkSize];
    snprintf(argument, sizeof(argument), "%s", inside != nullptr ? inside : "");
    const char letter[2] = {kMathLetters[m], '\0'};
    return joinScratch(letter, "(", joinScratch(f->translateExpression(argument), ")"));
  }
  // Plain numbers pass through unchanged. Other text is reported and still returned as it stands.
  if (!isNumberText(text)) reportScriptError("unknown operand or variable not initialized...", text);
  return copyScratch(text);
}

// Splits at one operator and recurses into both sides until single operands remain. For (a+2)*3
// the split falls on the star; the left side recurses, loses its parentheses and gets them back
// from finish. The result is a scratch string, which translate copies into the statement before it
// resets the scratch strings.
char* ScriptFunction::translateExpression(const char* source) {
  if (source == nullptr || source[0] == '\0') return copyScratch("");
  char text[kWorkSize];
  snprintf(text, sizeof(text), "%s", source);
  const bool group = stripGroup(text);
  if (text[0] == '"') {
    removeBlanksOutsideQuotes(text);
    return finish(copyScratch(text), group);
  }
  if (!hasTopLevelOperator(text)) return finish(translateOperand(this, text, false), group);
  // Plus and minus are tried first because they bind more loosely: a*b+c must part into a*b and c.
  // A leading minus splits at index 0 with an empty left side, which translates to nothing, so -5
  // comes out as -5.
  int split = findBalancedSplit(text, "+-");
  if (split < 0) split = findBalancedSplit(text, "*^|/%");
  if (split < 0) return finish(translateOperand(this, text, true), group);
  char left[kWorkSize];
  slice(text, 0, split, left);
  const char op[2] = {text[split], '\0'};
  char* leftCode = translateExpression(left);
  char* rightCode = translateExpression(text + split + 1);
  return finish(joinScratch(leftCode, op, rightCode), group);
}

// A single comparison becomes left code, operator letter and right code. Conditions joined by &&
// or || are split and recurse. A null source is treated as an empty text.
char* ScriptFunction::translateCondition(const char* source) {
  char text[kWorkSize];
  snprintf(text, sizeof(text), "%s", source != nullptr ? source : "");
  const bool group = stripGroup(text);
  if (strchr(text, '&') == nullptr && strchr(text, '|') == nullptr) {
    const char* at = strpbrk(text, "!<=>");
    char left[kWorkSize], right[kWorkSize];
    if (at == nullptr) {
      snprintf(left, sizeof(left), "%s", text);
      right[0] = '\0';
    } else {
      slice(text, 0, static_cast<int>(at - text), left);
      // Steps over the operator, whether one or two characters long. For i<=10; the left side is
      // i, the right side is 10 after the semicolon is cut, and the letter is 'c'.
      ++at;
      if (*at == '=') ++at;
      snprintf(right, sizeof(right), "%s", at);
      char* semicolon = strchr(right, ';');
      if (semicolon != nullptr) *semicolon = '\0';
    }
    const char letter[2] = {comparisonOperator(text), '\0'};
    char* leftCode = translateExpression(left);
    char* rightCode = translateExpression(right);
    return finish(joinScratch(leftCode, letter, rightCode), group);
  }
  char pairs[kWorkSize];
  snprintf(pairs, sizeof(pairs), "%s", text);
  for (int i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; ++i) {
    const bool isOr = pairs[i] == '|' && pairs[i + 1] == '|';
    const bool isAnd = pairs[i] == '&' && pairs[i + 1] == '&';
    if (!isOr && !isAnd) continue;
    char left[kWorkSize];
    slice(pairs, 0, i, left);
    // A pair inside parentheses is passed over: in (a||b)&&c the left part (a is unbalanced at ||,
    // so the split falls on &&.
    if (!bracketsBalanced(left) || !bracketsBalanced(pairs + i + 2)) continue;
    char* leftCode = translateCondition(left);
    char* rightCode = translateCondition(pairs + i + 2);
    return finish(joinScratch(leftCode, isOr ? "|" : "&", rightCode), group);
  }
  // No pair could be split, for example with a single & in the text, and the condition comes back
  // empty.
  return copyScratch("");
}

char* ScriptFunction::translateArguments(const char* source) {
  char text[kWorkSize];
  snprintf(text, sizeof(text), "%s", source != nullptr ? source : "");
  removeBlanksOutsideQuotes(text);
  if (text[0] == '\0') return copyScratch("");
  char* result = nullptr;
  for (const char* rest = text;;) {
    // Commas inside a nested call do not separate arguments, so a,f(b,c) yields two pieces.
    const int comma = findTopLevelCharOutsideQuotes(rest, ',');
    char piece[kWorkSize];
    slice(rest, 0, comma >= 0 ? comma : static_cast<int>(strlen(rest)), piece);
    char* code = translateExpression(piece);
    result = result == nullptr ? code : joinScratch(result, ",", code);
    if (comma < 0) break;
    rest += comma + 1;
  }
  return result;
}

// Null means that the text is not one of these method calls, and the caller reports it. The dot
// must come before the parenthesis, which rules out f(a.b). m.Scaling(1,2,3) gives M, the index
// byte for 3, a colon, the code of m and (1,2,3).
char* ScriptFunction::translateMethodCall(const char* text) {
  const char* paren = strchr(text, '(');
  const char* dot = strchr(text, '.');
  if (paren == nullptr || dot == nullptr || dot > paren) return nullptr;
  static const char* const kMatrixMethods[4] = {"Id", "Rotation", "Translation", "Scaling"};
  static const char* const kVectorMethods[2] = {"Zero", "Init"};
  char word[kWorkSize];
  slice(dot + 1, 0, static_cast<int>(paren - dot - 1), word);
  char letter = 0;
  int method = -1;
  // The position in the name table becomes the method index in the code, so the order of both
  // tables is part of the code format.
  for (int i = 0; i < 4 && method < 0; ++i) {
    if (strcmp(word, kMatrixMethods[i]) == 0) letter = 'M', method = i;
  }
  for (int i = 0; i < 2 && method < 0; ++i) {
    if (strcmp(word, kVectorMethods[i]) == 0) letter = 'N', method = i;
  }
  if (method < 0) return nullptr;
  char object[kWorkSize];
  slice(text, 0, static_cast<int>(dot - text), object);
  removeBlanks(object);
  const char* inside = textInParens(text);
  char arguments[kWorkSize];
  snprintf(arguments, sizeof(arguments), "%s", inside != nullptr ? inside : "");
  char* objectCode = translateExpression(object);
  char* argumentCode = translateArguments(arguments);
  char code[kWorkSize];
  snprintf(code, sizeof(code), "%c%c:%s(%s)", letter, codeIndexByte(method), objectCode, argumentCode);
  return copyScratch(code);
}

// An expression counts as a struct value when either side of its split does, which makes translate
// mark the assignment as a struct copy.
bool ScriptFunction::isStructValue(const char* source) const {
  if (source == nullptr || source[0] == '\0') return false;
  char text[kWorkSize];
  snprintf(text, sizeof(text), "%s", source);
  stripGroup(text);
  int split = findBalancedSplit(text, "+-");
  if (split < 0) split = findBalancedSplit(text, "*^|/%");
  if (split >= 0) {
    char left[kWorkSize];
    slice(text, 0, split, left);
    return isStructValue(left) || isStructValue(text + split + 1);
  }
  int ip = -1, mp = -1;
  splitIndexAndMember(text, &ip, &mp);
  // A member access names a field, not a whole struct. An index is merely cut off, so an element
  // of a struct array still counts.
  if (mp >= 0) return false;
  if (ip >= 0) text[ip] = '\0';
  int i = findLocal(text);
  if (i >= 0) return locals[i].structIndex != -1;
  if ((i = findParameter(text)) >= 0) return arguments[i].structIndex != -1;
  if ((i = findGlobal(text)) >= 0) return globals[i].structIndex != -1;
  return false;
}

// Only locals and globals are consulted; a parameter is not found here.
bool ScriptFunction::isStringName(const char* variableName) const {
  int i = findLocal(variableName);
  if (i >= 0 && locals[i].type == kScriptString) return true;
  i = findGlobal(variableName);
  return i >= 0 && globals[i].type == kScriptString;
}

}  // namespace kro
