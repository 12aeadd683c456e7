/*
 * Checks the tokenizers, which step through a text by means of a caller-held position and return
 * each token in the shared tokenBuffer. A call overwrites the token before it, so a caller must
 * use or copy a token first. Null marks the end, which keeps it apart from an empty token.
 * parseFloat4 is tested here as well, with its own shared result buffer and with a token as its
 * input.
 */
#include "foundation/tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kro {
namespace {

// A text in a heap block of exactly its size, so that the address sanitizer
// catches any read past its terminating zero.
std::vector<char> exactTokenText(const std::string& text) { return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1); }

enum class Routine { Word, Semicolon, Line, Comma };

// Gives the four routines one signature, so that the same rows and loops can drive them; the free
// delimiter of nextUntilChar is fixed to a comma.
char* next(Routine routine, const char* text, int* pos) {
  switch (routine) {
    case Routine::Word:
      return nextWord(text, pos);
    case Routine::Semicolon:
      return nextUntilSemicolon(text, pos);
    case Routine::Line:
      return nextLine(text, pos);
    case Routine::Comma:
      return nextUntilChar(text, pos, ',');
  }
  return nullptr;
}

struct Row {
  Routine routine;
  const char* text;
  std::vector<const char*> tokens;  // the tokens before the first null
};

// A delimiter at the very end adds no empty token, but blanks left over for nextWord do: after
// "two" one blank is consumed, and the next call skips the other and returns "". A carriage return
// is not a blank for nextWord, so it stays in the token.
const Row kRows[] = {
    {Routine::Line, "a\nb", {"a", "b"}},
    {Routine::Line, "a\n", {"a"}},
    {Routine::Line, "\n\nx", {"", "", "x"}},
    {Routine::Line, "", {}},
    {Routine::Line, "one\r\ntwo\r\n", {"one\r", "two\r"}},
    {Routine::Word, "  one two  ", {"one", "two", ""}},
    {Routine::Word, "\n\tfirst\nsecond", {"first", "second"}},
    {Routine::Word, "a\r\nb", {"a\r", "b"}},
    {Routine::Word, "x\r y", {"x\r", "y"}},
    {Routine::Word, "   ", {""}},
    {Routine::Word, "", {}},
    {Routine::Comma, "1,,3", {"1", "", "3"}},
    {Routine::Comma, ",", {""}},
    {Routine::Semicolon, "a = b; c=d;", {"a = b", " c=d"}},
    {Routine::Semicolon, ";;x", {"", "", "x"}},
    {Routine::Semicolon, " x ", {" x "}},
};

TEST(Tokenizer, RowsGiveTheirTokensThenNull) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "routine " << static_cast<int>(row.routine) << " text '" << row.text << "'");
    const std::vector<char> text = exactTokenText(row.text);
    int pos = 0;
    for (const char* expected : row.tokens) {
      const char* const token = next(row.routine, text.data(), &pos);
      ASSERT_NE(token, nullptr);
      EXPECT_STREQ(token, expected);
      EXPECT_EQ(token, tokenBuffer);
    }
    EXPECT_EQ(next(row.routine, text.data(), &pos), nullptr);
    EXPECT_EQ(pos, static_cast<int>(std::strlen(row.text)));
    // Once at the end it stays there.
    EXPECT_EQ(next(row.routine, text.data(), &pos), nullptr);
  }
}

TEST(Tokenizer, PositionMovesJustPastTheDelimiter) {
  const char* const text = "ab;cd";
  int pos = 0;
  nextUntilSemicolon(text, &pos);
  EXPECT_EQ(pos, 3);
  nextUntilSemicolon(text, &pos);
  // No semicolon follows "cd", so the position stops at the length, 5, and not one past it.
  EXPECT_EQ(pos, 5);
  pos = 0;
  nextWord("  ab  cd", &pos);
  // Two blanks are skipped, the word ends at 4, and only one of the blanks behind it is consumed.
  EXPECT_EQ(pos, 5);
}

TEST(Tokenizer, OverlongFieldIsCutToTheBufferAndFullyConsumed) {
  const std::string longField(3000, 'x');
  for (const Routine routine : {Routine::Word, Routine::Semicolon, Routine::Line, Routine::Comma}) {
    SCOPED_TRACE(static_cast<int>(routine));
    // Word and Line share the newline, which ends a token for both.
    const char delimiter = routine == Routine::Semicolon ? ';' : routine == Routine::Comma ? ',' : '\n';
    const std::vector<char> text = exactTokenText(longField + delimiter + "tail");
    int pos = 0;
    const char* const token = next(routine, text.data(), &pos);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::strlen(token), static_cast<size_t>(kTokenBufferSize - 1));
    EXPECT_EQ(std::string(token), longField.substr(0, kTokenBufferSize - 1));
    // All 3000 letters and the delimiter are consumed although the token was cut; otherwise the
    // rest of the field would come back as further tokens.
    EXPECT_EQ(pos, 3001);
    EXPECT_STREQ(next(routine, text.data(), &pos), "tail");
  }
}

TEST(Tokenizer, TokenizingThePreviousTokenWorks) {
  int pos = 0;
  // The token lies in tokenBuffer, which the inner calls overwrite while reading it. That works
  // because the output stays behind the reading position: "1" and its zero fill bytes 0 and 1, and
  // the next read starts at 2.
  const char* const token = nextWord("1,2,3 rest", &pos);
  int inner = 0;
  EXPECT_STREQ(nextUntilChar(token, &inner, ','), "1");
  EXPECT_STREQ(nextUntilChar(token, &inner, ','), "2");
  EXPECT_STREQ(nextUntilChar(token, &inner, ','), "3");
  EXPECT_EQ(nextUntilChar(token, &inner, ','), nullptr);
}

struct FloatCase {
  const char* text;
  float expected[4];
};

// Fields keep their place, so ",,7" fills the third value. Empty, missing or non-numeric fields
// give 0, blanks around a number are accepted, and a fifth field is ignored.
const FloatCase kFloatCases[] = {
    {"1.5,2", {1.5f, 2.0f, 0.0f, 0.0f}},
    {"", {0.0f, 0.0f, 0.0f, 0.0f}},
    {"1,2,3,4,5", {1.0f, 2.0f, 3.0f, 4.0f}},
    {"-0.25, 8 ,x,3", {-0.25f, 8.0f, 0.0f, 3.0f}},
    {",,7", {0.0f, 0.0f, 7.0f, 0.0f}},
    {"zero", {0.0f, 0.0f, 0.0f, 0.0f}},
};

TEST(Tokenizer, ParseFloat4) {
  for (const FloatCase& c : kFloatCases) {
    SCOPED_TRACE(c.text);
    parseFloat4("9,9,9,9");  // leftovers must not survive into the next parse
    const float* const values = parseFloat4(c.text);
    EXPECT_EQ(values, floatQuadBuffer);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], c.expected[i]) << i;
  }
}

TEST(Tokenizer, ParseFloat4OfTheTokenBufferItself) {
  int pos = 0;
  // The argument is itself a token in the shared buffer, so parsing must not destroy fields it has
  // yet to read.
  const float* const values = parseFloat4(nextUntilSemicolon("0.5,1,2,4;", &pos));
  EXPECT_EQ(values[0], 0.5f);
  EXPECT_EQ(values[1], 1.0f);
  EXPECT_EQ(values[2], 2.0f);
  EXPECT_EQ(values[3], 4.0f);
}

}  // namespace
}  // namespace kro
