/*
 * Exercises the plain text helpers: prefix and substring tests, in-place clean-up, bounded copies,
 * number scanning and bracket contents. Tables hold the regular cases, and many inputs are first
 * copied into heap blocks of their exact size. Bracket contents come back in one shared buffer, so
 * some tests feed a result straight back in or overfill it to check the cut.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kro {
namespace {

// The block ends with the terminating zero, so the address sanitizer can catch a read even one
// byte further, which a string literal might hide.
std::vector<char> exactText(const std::string& text) { return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1); }

struct PairCase {
  const char* text;
  const char* word;
  int startsWith;
  int contains;
};

// An empty word matches everywhere, even in an empty text, unlike in hasSubstring. "aab" with "ab"
// needs a fresh start: the attempt at 0 fails on its second letter and the one at 1 succeeds.
const PairCase kPairCases[] = {
    {"POSITION", "SIT", 0, 1},   {"AB", "ABC", 0, 0},  {"", "", 1, 1},          {"abc", "", 1, 1},
    {"ab", "abc", 0, 0},         {"abc", "ab", 1, 1},  {"abc", "abc", 1, 1},    {"xyz", "z", 0, 1},
    {"TEXTURE[0]", "TEXTURE[", 1, 1}, {"aab", "ab", 0, 1}, {"", "a", 0, 0},     {"Abc", "a", 0, 0},
};

TEST(Text, PrefixAndSubstringTests) {
  for (const PairCase& c : kPairCases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' '" << c.word << "'");
    const std::vector<char> text = exactText(c.text);
    const std::vector<char> word = exactText(c.word);
    EXPECT_EQ(startsWith(text.data(), word.data()), c.startsWith);
    EXPECT_EQ(matchesAt(text.data(), word.data()), c.startsWith == 1);
    EXPECT_EQ(containsText(text.data(), word.data()), c.contains);
  }
}

TEST(Text, LongWordsAreComparedWhole) {
  // The two words share 200 letters and differ in the last one alone, so a comparison that stopped
  // early would accept both. The 50 dashes put the word at offset 50.
  const std::string word = std::string(200, 'w') + "!";
  const std::vector<char> text = exactText(std::string(50, '-') + word + "tail");
  const std::vector<char> exact = exactText(word);
  EXPECT_EQ(containsText(text.data(), exact.data()), 1);
  EXPECT_TRUE(matchesAt(text.data() + 50, exact.data()));
  const std::vector<char> differsAtTheEnd = exactText(std::string(200, 'w') + "?");
  EXPECT_EQ(containsText(text.data(), differsAtTheEnd.data()), 0);
  EXPECT_FALSE(matchesAt(text.data() + 50, differsAtTheEnd.data()));
}

TEST(Text, FindChar) {
  EXPECT_EQ(findChar("a:b:c", ':'), 1);
  EXPECT_EQ(findChar("", ':'), -1);
  EXPECT_EQ(findChar("abc", ':'), -1);
  EXPECT_EQ(findChar("abc", 'a'), 0);
  // The terminator is not part of the text: searching for it gives -1, not 3.
  EXPECT_EQ(findChar("abc", '\0'), -1);
  // This byte is negative where char is signed, so the text byte and the wanted character must be
  // compared in the same type.
  EXPECT_EQ(findChar("a\xe9", '\xe9'), 1);
}

TEST(Text, IsAllDigits) {
  // An empty text passes because it holds no character that is not a digit; callers that need a
  // number must check for emptiness themselves.
  EXPECT_TRUE(isAllDigits(""));
  EXPECT_TRUE(isAllDigits("0123456789"));
  EXPECT_FALSE(isAllDigits("12a"));
  EXPECT_FALSE(isAllDigits("-1"));
  EXPECT_FALSE(isAllDigits("1 "));
  EXPECT_FALSE(isAllDigits("\xb2"));  // a byte above 127 is no digit
}

TEST(Text, ToUpperCaseFoldsOnlyAsciiLetters) {
  char text[] = "az AZ_09 {\xe9}";
  toUpperCase(text);
  EXPECT_STREQ(text, "AZ AZ_09 {\xe9}");
}

TEST(Text, RemoveBlanks) {
  char text[] = "a b\tc\r\n";
  removeBlanks(text);
  EXPECT_STREQ(text, "abc");
  char blanks[] = " \t\r\n";
  removeBlanks(blanks);
  EXPECT_STREQ(blanks, "");
}

TEST(Text, RemoveBlanksKeepsAtMostItsLimit) {
  std::string source;
  // This makes 2000 letters and 667 blanks. The limit applies to what is kept, so the result must
  // be exactly that long and still begin with the first letters.
  for (int i = 0; i < 2000; ++i) source += (i % 3 == 0) ? " x" : "y";
  std::vector<char> text = exactText(source);
  removeBlanks(text.data());
  EXPECT_EQ(std::strlen(text.data()), static_cast<size_t>(kMaxBlanklessLength));
  EXPECT_EQ(std::string(text.data(), 4), "xyyx");
}

TEST(Text, CopyStringCutsToTheDestination) {
  char small[10];
  EXPECT_EQ(copyString(small, "a text much longer than ten bytes"), small);
  // Ten bytes hold nine characters and the terminating zero.
  EXPECT_STREQ(small, "a text mu");
  char exact[4];
  copyString(exact, "abc");
  EXPECT_STREQ(exact, "abc");
  std::vector<char> heap(6, 'z');
  copyString(heap.data(), static_cast<int>(heap.size()), "123456789");
  EXPECT_STREQ(heap.data(), "12345");
  // A size of zero leaves no room even for a terminator, so the destination must stay untouched.
  copyString(heap.data(), 0, "ignored");
  EXPECT_STREQ(heap.data(), "12345");
}

struct ScanCase {
  const char* text;
  int result;
  float x, y, z;
};

// No row contains this number, so finding it afterwards proves that the scan did not write that
// output.
constexpr float kUnset = -7.0f;

// The scan begins at the first digit, so a sign or point before it is lost: "-1" reads as 1 and
// ".5" as 5. Later numbers keep theirs, as "-.5" shows. It stops at the first field that is no
// number: "X 4 y 6" gives 1 and never reaches the 6.
const ScanCase kScanCases[] = {
    {"LIGHT TOP 1 0.5 0.2", 3, 1.0f, 0.5f, 0.2f},
    {"-1 2 3", 3, 1.0f, 2.0f, 3.0f},
    {".5 1 1", 3, 5.0f, 1.0f, 1.0f},
    {"POS 1 -2 -.5", 3, 1.0f, -2.0f, -0.5f},
    {"X 4 5", 2, 4.0f, 5.0f, kUnset},
    {"X 4 y 6", 1, 4.0f, kUnset, kUnset},
    {"LIGHT TOP", 0, kUnset, kUnset, kUnset},
    {"", 0, kUnset, kUnset, kUnset},
};

TEST(Text, ScanThreeFloatsStartsAtTheFirstDigit) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.text);
    const std::vector<char> text = exactText(c.text);
    float x = kUnset, y = kUnset, z = kUnset;
    EXPECT_EQ(scanThreeFloats(text.data(), &x, &y, &z), c.result);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(z, c.z);
  }
}

// Each bracket kind is counted by itself and order is ignored: ")(" has one of each and passes,
// "(]" fails for both kinds.
TEST(Text, BracketsBalancedOnlyCounts) {
  EXPECT_EQ(bracketsBalanced(""), 1);
  EXPECT_EQ(bracketsBalanced(")("), 1);
  EXPECT_EQ(bracketsBalanced("(]"), 0);
  EXPECT_EQ(bracketsBalanced("a[(b)]c"), 1);
  EXPECT_EQ(bracketsBalanced("f(a"), 0);
  EXPECT_EQ(bracketsBalanced("x]"), 0);
}

struct ContentCase {
  const char* text;
  const char* parenthesis;  // null when there is none
  const char* bracket;
};

// The outermost pair counts, so "m[i[2]](x)" gives "i[2]". A closing bracket before the first
// opening one is skipped. An empty pair gives an empty string, while an unclosed one gives null.
const ContentCase kContentCases[] = {
    {"f(a(b)c)d", "a(b)c", nullptr},
    {"f(a", nullptr, nullptr},
    {"abc", nullptr, nullptr},
    {"()", "", nullptr},
    {"m[i[2]](x)", "x", "i[2]"},
    {"a)(b)", "b", nullptr},
    {"t[1", nullptr, nullptr},
};

TEST(Text, EnclosedContent) {
  for (const ContentCase& c : kContentCases) {
    SCOPED_TRACE(c.text);
    const std::vector<char> text = exactText(c.text);
    const char* const parenthesis = parenthesisContent(text.data());
    if (c.parenthesis == nullptr) {
      EXPECT_EQ(parenthesis, nullptr);
    } else {
      EXPECT_EQ(parenthesis, bracketBuffer);
      EXPECT_STREQ(parenthesis, c.parenthesis);
    }
    const char* const bracket = bracketContent(text.data());
    if (c.bracket == nullptr) {
      EXPECT_EQ(bracket, nullptr);
    } else {
      EXPECT_STREQ(bracket, c.bracket);
    }
  }
}

TEST(Text, EnclosedContentOfThePreviousContent) {
  // The outer call reads the buffer it also writes: the first pass leaves "g(h(x))" there, the
  // second must turn it into "h(x)".
  EXPECT_STREQ(parenthesisContent(parenthesisContent("f(g(h(x)))")), "h(x)");
}

TEST(Text, OverlongContentIsCutToTheBracketBuffer) {
  const std::string inner(6000, 'c');
  const std::vector<char> text = exactText("f(" + inner + ")");
  const char* const content = parenthesisContent(text.data());
  ASSERT_NE(content, nullptr);
  // One byte of the buffer is kept for the terminating zero.
  EXPECT_EQ(std::strlen(content), static_cast<size_t>(kBracketBufferSize - 1));
  EXPECT_EQ(std::string(content), inner.substr(0, kBracketBufferSize - 1));
}

}  // namespace
}  // namespace kro
