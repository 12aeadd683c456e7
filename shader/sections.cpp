// Code sections: reading them out of the description, rewriting if/else blocks
// into selects on the "ifelse" register, parsing [MACROS] functions and
// compiling a section statement by statement.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "foundation/tokenizer.h"
#include "shader/compiler_support.h"
#include "shader/section_text.h"
#include "shader/shader_text.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

// Reads pieces (statements up to ';' or lines) until the next section header.
char* readPieces(ShaderTranslator& translator, const char* text, int* pos, bool lines) {
  SectionText work(kSectionTextSize);
  while (true) {
    const int start = *pos;
    char* const piece = lines ? nextUntilChar(text, pos, '\n') : nextUntilSemicolon(text, pos);
    if (piece == nullptr) break;
    removeBlanks(piece);
    // Tested after the blanks are gone, so an indented header is recognised too.
    if (piece[0] == '[') {
      *pos = start;
      break;
    }
    if (lines && piece[0] == '\0') continue;
    // The ';' gives compileIfElse a separator to split at, also for macro lines that were cut at
    // the line end.
    work.append({piece, ";"});
  }
  char* const joined = work.copy();
  char* const rewritten = translator.compileIfElse(joined);
  // compileIfElse builds its own heap text, so joined can go; the rewritten text passes to the
  // caller.
  free(joined);
  return rewritten;
}

// The ';'-separated statements after the first '{' of block, into the branch list.
void parseBranchBlock(const char* block, BranchAssignmentList& list, bool thenBranch) {
  // Skips whatever stands before the brace, so "if(a>b){" and "else{" are handled alike.
  const int open = findChar(block, '{');
  if (open < 0) return;
  char body[kExpressionSize];
  snprintf(body, sizeof(body), "%s", block + open + 1);
  int pos = 0;
  const char* piece = nullptr;
  while ((piece = nextUntilSemicolon(body, &pos)) != nullptr) {
    char statement[kExpressionSize];
    snprintf(statement, sizeof(statement), "%s", piece);
    parseBranchLine(statement, list, thenBranch);
  }
}

// Writes the lines, each indented by the brace level and ended by LF, into out
// (when given); returns the length of the whole text.
size_t joinIndentedLines(const OutputLineList& lines, char* out) {
  size_t total = 0;
  size_t level = 0;
  for (const LinkedListNode<OutputLine>* node = lines.head; node != nullptr; node = node->next) {
    const char* const line = node->payload.text;
    // A closing brace lowers the level before its own line is written and an opening one raises it
    // afterwards, so both stand at the outer level. The test keeps the unsigned level from
    // wrapping on a surplus '}'.
    if (line[0] == '}') level = level >= 2 ? level - 2 : 0;
    const size_t length = strlen(line);
    if (out != nullptr) {
      memset(out + total, ' ', level);
      memcpy(out + total + level, line, length);
      out[total + level + length] = '\n';
    }
    // Counts indent, text and LF. The lines "{", "mov r0, c0" and "}" give 2 + 13 + 2 = 17.
    total += level + length + 1;
    if (line[0] == '{') level += 2;
  }
  return total;
}

}  // namespace

SectionText::SectionText(int capacity)
    : buffer(static_cast<char*>(malloc(static_cast<size_t>(capacity)))),
      length(0),
      capacity(capacity) {
  buffer[0] = '\0';
}

SectionText::~SectionText() { free(buffer); }

bool SectionText::append(std::initializer_list<const char*> pieces) {
  size_t total = 0;
  for (const char* piece : pieces) total += strlen(piece);
  // Measured before anything is copied, so a refused call leaves the text as it was. One byte
  // stays free for the terminator: with capacity 10 and length 4, five more characters fit and six
  // do not.
  if (total >= static_cast<size_t>(capacity - length)) return false;
  for (const char* piece : pieces) {
    const size_t size = strlen(piece);
    memcpy(buffer + length, piece, size);
    length += static_cast<int>(size);
  }
  buffer[length] = '\0';
  return true;
}

char* SectionText::copy() const { return strdup(buffer); }

char* readSectionText(ShaderTranslator& translator, const char* text, int* pos) {
  return readPieces(translator, text, pos, false);
}

char* readMacroSectionText(ShaderTranslator& translator, const char* text, int* pos) {
  return readPieces(translator, text, pos, true);
}

void parseBranchLine(const char* statement, BranchAssignmentList& list, bool thenBranch) {
  char text[kExpressionSize];
  snprintf(text, sizeof(text), "%s", statement);
  const int equals = findChar(text, '=');
  if (equals < 0) return;
  removeBlanks(text);
  // Searched again because removing blanks moves the sign: in "a = b" it goes from 2 to 1.
  const int cut = findChar(text, '=');
  text[cut] = '\0';
  // Both branches share one list keyed by variable name, which is how the two expressions for a
  // variable meet in one entry.
  BranchAssignment* const entry = list.findOrAdd(text);
  if (entry == nullptr) return;
  if (thenBranch) {
    entry->setThen(text + cut + 1);
  } else {
    entry->setElse(text + cut + 1);
  }
}

// Replaces branching by arithmetic: both expressions are evaluated and weighted by 1 or 0.
// "if(a>b){c=d;}else{c=e;}" becomes ifelse.x=sge(a,b), ifelse.y=slt(a,b) and
// c=(d)*ifelse.x+(e)*ifelse.y, one per line. Other statements pass through with ';' turned into a
// line end. The caller frees the result.
char* ShaderTranslator::compileIfElse(const char* text) {
  SectionText out(kSectionTextSize);
  BranchAssignmentList branches;
  int pos = 0;
  while (true) {
    const int start = pos;
    const char* const piece = nextUntilSemicolon(text, &pos);
    if (piece == nullptr) break;
    if (!hasSubstring(piece, "if(")) {
      out.append({piece, "\n"});
      continue;
    }
    // The piece just read ends at the first ';' inside the block, so reading restarts at the if
    // and goes by braces instead.
    int at = start;
    const char* head = nextUntilChar(text, &at, '{');
    const char* const inside = head != nullptr ? parenthesisContent(head) : nullptr;
    char condition[kExpressionSize];
    snprintf(condition, sizeof(condition), "%s", inside != nullptr ? inside : "");

    at = start;
    const char* const thenBlock = nextUntilChar(text, &at, '}');
    if (thenBlock != nullptr) {
      char block[kExpressionSize];
      snprintf(block, sizeof(block), "%s", thenBlock);
      parseBranchBlock(block, branches, true);
    }
    // No blanks are skipped here; "else" has to follow the closing brace directly.
    if (startsWith(text + at, "else")) {
      const char* const elseBlock = nextUntilChar(text, &at, '}');
      if (elseBlock != nullptr) {
        char block[kExpressionSize];
        snprintf(block, sizeof(block), "%s", elseBlock);
        parseBranchBlock(block, branches, false);
      }
    }
    // Reading resumes behind the last block consumed, so its statements are not emitted a second
    // time.
    pos = at;

    // The selector: ifelse.x is 1 when the condition holds (equality counts as
    // holding), ifelse.y otherwise. Without '<' or '>' both sides are the
    // whole condition, so the then-branch is always taken.
    char a[kExpressionSize];
    char b[kExpressionSize];
    int split = findChar(condition, '>');
    const bool greater = split >= 0;
    if (!greater) split = findChar(condition, '<');
    if (split < 0) {
      snprintf(a, sizeof(a), "%s", condition);
      snprintf(b, sizeof(b), "%s", condition);
    } else if (greater) {
      copySubstring(condition, 0, split, a);
      snprintf(b, sizeof(b), "%s", condition + split + 1);
    } else {
      // The sides are swapped for '<', so that sge serves both directions: "x<y" gives a = y and b
      // = x, hence ifelse.x=sge(y,x).
      copySubstring(condition, 0, split, b);
      snprintf(a, sizeof(a), "%s", condition + split + 1);
    }
    out.append({"ifelse.x=sge(", a, ",", b, ")\n", "ifelse.y=slt(", a, ",", b, ")\n"});
    for (const LinkedListNode<BranchAssignment>* node = branches.first(); node != nullptr;
         node = node->next) {
      const BranchAssignment& entry = node->payload;
      // A variable assigned in one branch only keeps its old value in the other: without an else,
      // c becomes (d)*ifelse.x+(c)*ifelse.y.
      const char* const thenText = entry.thenText != nullptr ? entry.thenText : entry.key;
      const char* const elseText = entry.elseText != nullptr ? entry.elseText : entry.key;
      out.append({entry.key, "=(", thenText, ")*ifelse.x+(", elseText, ")*ifelse.y\n"});
    }
    // Otherwise the next if block would write this block's variables again.
    branches.clear();
  }
  return out.copy();
}

// Tracks brace depth and treats each outermost block as one function, the text before it being the
// header. Nested braces stay in the body, and a '}' at depth 0 is ignored.
void ShaderTranslator::parseFunctions(const char* text) {
  int depth = 0;
  int headerStart = 0;
  int bodyStart = 0;
  bool headerFits = false;
  ShaderFunction function;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] == '{') {
      if (depth++ > 0) continue;
      // The header is the last line before the '{' that holds the name.
      char header[kFunctionHeaderSize];
      const int length = i - headerStart;
      headerFits = length < kFunctionHeaderSize;
      // The depth has already been raised, so the body of a function with too long a header is
      // still walked to its end and then dropped.
      if (!headerFits) continue;
      copySubstring(text, headerStart, length, header);
      const int open = findChar(header, '(');
      // Without a '(' this points at the terminator, which yields an empty parameter text.
      char* params = open >= 0 ? header + open + 1 : header + length;
      if (open >= 0) header[open] = '\0';
      char* const close = strchr(params, ')');
      if (close != nullptr) *close = '\0';
      char* name = header;
      for (char* at = header; *at != '\0'; ++at) {
        // Drops leftovers in front of the name: "\nscale(a,b)" gives the name scale, with params
        // a,b.
        if (*at == '\n' || *at == ';') name = at + 1;
      }
      removeBlanks(name);
      snprintf(function.name, sizeof(function.name), "%s", name);
      snprintf(function.params, sizeof(function.params), "%s", params);
      bodyStart = i + 1;
    } else if (text[i] == '}' && depth > 0) {
      if (--depth > 0) continue;
      const int length = i - bodyStart;
      if (headerFits && length < kFunctionBodySize) {
        copySubstring(text, bodyStart, length, function.body);
        for (char* at = function.body; *at != '\0'; ++at) {
          // Leaves the body with one statement per line, the form compileIfElse gives to section
          // text.
          if (*at == ';') *at = '\n';
        }
        functions.append(function);
      }
      // Moved on even when the function was dropped, so its text cannot end up in the next header.
      headerStart = i + 1;
    }
  }
}

void ShaderTranslator::compileSection(const char* text, OutputLineList& lines) {
  inFunctionCall = 0;
  targetLines = &lines;
  char statement[kExpressionSize];
  int pos = 0;
  int count = 0;
  const char* word = nullptr;
  // Pre-pass: variables get their registers in the order of first assignment.
  while ((word = nextWord(text, &pos)) != nullptr) {
    snprintf(statement, sizeof(statement), "%s", word);
    if (statement[0] == '\0') continue;
    // Statements without '=' count too. Both loops must skip the same empty words, or index would
    // not reach count at the last statement.
    ++count;
    resetScratchTexts();
    const int equals = findChar(statement, '=');
    if (equals < 0) continue;
    statement[equals] = '\0';
    removeBlanks(statement);
    resolveOperand(statement);
  }
  pos = 0;
  for (int index = 0; (word = nextWord(text, &pos)) != nullptr;) {
    snprintf(statement, sizeof(statement), "%s", word);
    if (statement[0] == '\0') continue;
    ++index;
    resetScratchTexts();
    // Only the last statement of pixel code in mode 1 is compiled as final.
    const bool final = mode == 1 && pixelMode != 0 && index == count;
    compileStatement(statement, lines, final);
  }
}

void ShaderTranslator::emitPixelShader(int pass, uint32_t flags, uint32_t sectionMask) {
  (void)pass;
  (void)sectionMask;
  // Reset ahead of the flag test, so it also happens when no effect text is wanted.
  tempHighWater = 0;
  if ((flags & kTranslateEffect) == 0) return;
  emitf(outputLines, "PixelShader =");
  emitf(outputLines, "asm");
  emitf(outputLines, "{");
  emitf(outputLines, "ps.1.4");
  emitf(outputLines, "%s", "");
  // The order matters: names and the temporary count are cleared first, so that Out is the first
  // name resolved. tempCounter then starts behind the named temporaries.
  operandCache.clear();
  namedTempCount = 0;
  resolveOperand("Out");  // r0, the register ps.1.4 returns
  tempCounter = namedTempCount;
  phaseEmitted = 0;
  for (int i = 0; i < kMaxPixelConstants; ++i) {
    if (psConstNames[i] != nullptr && psConstValues[i] != nullptr) {
      emitf(outputLines, "def  c%d, %s", i, psConstValues[i]);
    }
  }
  emitf(outputLines, "%s", "");
}

char* ShaderTranslator::buildText(int pass) {
  emitArbProgram(pass);
  // The same walk runs twice, first to measure and then to write, so the lines must not change in
  // between.
  const size_t length = joinIndentedLines(outputLines, nullptr);
  char* const text = static_cast<char*>(malloc(length + 1));
  joinIndentedLines(outputLines, text);
  text[length] = '\0';
  return text;
}

}  // namespace kro
