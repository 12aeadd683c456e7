// Scratch texts and operand text routines of the shader translator.
#include "shader/shader_text.h"

#include <cstdio>
#include <cstring>

#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "foundation/tokenizer.h"

namespace kro {
namespace {

// Hands out short work texts from a fixed pool and takes operand and expression texts apart.
// takeScratchText moves a counter through the pool, and operandText and splitCommaList return
// texts drawn from it, so their results hold only until resetScratchTexts rewinds the counter and
// the texts are handed out again. Pool and counter are shared by all translators.
char scratchTexts[kScratchTextCount][kScratchTextSize];
char spareScratchText[kScratchTextSize];
int scratchTextCount = 0;

}  // namespace

char* takeScratchText() {
  char* text = spareScratchText;
  if (scratchTextCount < kScratchTextCount) text = scratchTexts[scratchTextCount++];
  text[0] = '\0';
  return text;
}

void resetScratchTexts() { scratchTextCount = 0; }

int scratchTextsLeft() { return kScratchTextCount - scratchTextCount; }

char* operandText(const char* text, int modifier) {
  static const char* const kForms[3] = {"%s", "-%s", "1-%s"};
  char* const out = takeScratchText();
  // modifier indexes the table unchecked and must be 0 to 2. Results are cut to 63 characters.
  snprintf(out, kScratchTextSize, kForms[modifier], text);
  return out;
}

bool isSimpleOperand(const char* text) {
  if (text[0] == '-') {
    text += 1;
  } else if (text[0] == '1' && text[1] == '-') {
    text += 2;
  }
  return strpbrk(text, "+-*/|(^") == nullptr;
}

int splitAdditive(const char* text, char* left, char* right, int size) {
  const int length = static_cast<int>(strlen(text));
  for (int i = 0; i < length; ++i) {
    if (text[i] != '-' && text[i] != '+') continue;
    copySubstring(text, 0, i < size ? i : size - 1, left);
    snprintf(right, static_cast<size_t>(size), "%s", text + i + 1);
    // The balance test passes over signs inside brackets: in "a*(b-c)+d" the '-' leaves "a*(b"
    // open, so the split falls at '+', giving "a*(b-c)", "d" and 2.
    if (bracketsBalanced(left) && bracketsBalanced(right)) return text[i] == '-' ? 1 : 2;
  }
  return 0;
}

void splitCommaList(const char* text, char** out, int maxCount) {
  int pos = 0;
  for (int i = 0; i < maxCount; ++i) {
    // Taken even when no piece is left, so every entry of out points to a valid text.
    out[i] = takeScratchText();
    const char* const piece = nextUntilChar(text, &pos, ',');
    if (piece != nullptr) snprintf(out[i], kScratchTextSize, "%s", piece);
  }
}

int64_t readIndex(const char* digits) {
  while (*digits == '0' && digits[1] != '\0') ++digits;
  if (strlen(digits) > 18) return -1;
  int64_t value = 0;
  for (; *digits != '\0'; ++digits) value = value * 10 + (*digits - '0');
  return value;
}

bool beginIndexedReference(const char* name, char* out, int outSize, int64_t* index) {
  const int open = findChar(name, '[');
  *index = 0;
  if (open < 0) {
    snprintf(out, static_cast<size_t>(outSize), "%s[", name);
    return true;
  }
  const char* const inside = bracketContent(name);
  char base[kScratchTextSize * 16];
  copySubstring(name, 0, open < static_cast<int>(sizeof(base)) ? open : 0, base);
  // "bones[3]" gives "bones[" with index 3, while "bones[i]" falls through to "bones[A0.x+" with
  // index 0.
  if (inside != nullptr && isAllDigits(inside)) {
    *index = readIndex(inside);
    snprintf(out, static_cast<size_t>(outSize), "%s[", base);
    return *index >= 0;
  }
  snprintf(out, static_cast<size_t>(outSize), "%s[A0.x+", base);
  return true;
}

}  // namespace kro
