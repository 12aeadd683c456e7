// Runs every text utility over an arbitrary text (a shader description, a
// script or an INIT value as they reach the engine) and checks that tokens and
// bracket contents stay within their shared buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/text.h"
#include "foundation/tokenizer.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Walks the text with one tokenizer; every call must move forwards.
template <typename Next>
void walk(const char* text, Next next) {
  const int length = static_cast<int>(std::strlen(text));
  int pos = 0;
  for (;;) {
    const int before = pos;
    const char* const token = next(text, &pos);
    if (token == nullptr) break;
    check(std::strlen(token) < static_cast<size_t>(kro::kTokenBufferSize));
    check(pos > before && pos <= length);
  }
  check(pos == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char delimiter = static_cast<char>(data[0]);
  // The text ends at the first zero byte, as the engine's texts do.
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  const char* const t = text.data();

  walk(t, kro::nextWord);
  walk(t, kro::nextLine);
  walk(t, kro::nextUntilSemicolon);
  walk(t, [delimiter](const char* s, int* pos) { return kro::nextUntilChar(s, pos, delimiter); });

  kro::parseFloat4(t);
  int pos = 0;
  if (const char* const word = kro::nextWord(t, &pos)) kro::parseFloat4(word);
  float x = 0.0f, y = 0.0f, z = 0.0f;
  check(kro::scanThreeFloats(t, &x, &y, &z) <= 3);

  kro::bracketsBalanced(t);
  for (const char* content : {kro::parenthesisContent(t), kro::bracketContent(t)}) {
    if (content != nullptr) check(std::strlen(content) < static_cast<size_t>(kro::kBracketBufferSize));
  }
  if (const char* const content = kro::parenthesisContent(t)) kro::parenthesisContent(content);

  const size_t length = std::strlen(t);
  const char* const tail = t + length / 2;
  check(kro::containsText(t, tail) == 1);
  check(kro::startsWith(t, "") == 1);
  kro::findChar(t, delimiter);
  kro::isAllDigits(t);

  std::vector<char> copy(t, t + length + 1);
  kro::removeBlanks(copy.data());
  check(std::strlen(copy.data()) <= static_cast<size_t>(kro::kMaxBlanklessLength));
  kro::toUpperCase(copy.data());
  char small[16];
  kro::copyString(small, t);
  return 0;
}
