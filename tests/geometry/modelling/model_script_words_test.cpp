/*
 * Checks how script text is cut into words and how a word is then read as an operand code, a
 * command code or a number. A helper collects the words of a whole text by calling the tokenizer
 * until it reports the end, with one position carried from call to call. The table tests pass
 * single words straight to the parsers, so a failure there does not depend on the tokenizer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geometry/modelling/model_script.h"

namespace kro {
namespace {

// The token is overwritten by each read, so its text is copied into a string before the next call.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  ModelScriptToken token{};
  size_t position = 0;
  while (nextModelScriptToken(text, position, token)) out.emplace_back(token.text);
  // Holds for every text passed in: the loop may stop only once the whole text is consumed, the
  // last separator included.
  EXPECT_EQ(position, std::strlen(text));
  return out;
}

TEST(ModelScriptWords, OneBlankOrLineFeedEndsAWord) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // Two blanks in a row enclose an empty word, while a separator at the very end adds none: "\n\n"
  // gives two words, not three. Tab and carriage return are ordinary characters and stay in the
  // word.
  const Case kCases[] = {
      {"OBJ1 TESSELATE\nEND\n", {"OBJ1", "TESSELATE", "END"}},
      {"OBJ1  TESSELATE\n", {"OBJ1", "", "TESSELATE"}},
      {"A\tB\r\nC", {"A\tB\r", "C"}},
      {"\n\n", {"", ""}},
      {" ", {""}},
      {"END", {"END"}},
      {"", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(words(c.text), c.words);
  }
}

TEST(ModelScriptWords, TheEndOfTheTextLeavesTokenAndPositionAlone) {
  ModelScriptToken token{};
  std::strcpy(token.text, "kept");
  // 3 is the length of "END", so the read starts at the terminator.
  size_t position = 3;
  EXPECT_FALSE(nextModelScriptToken("END", position, token));
  EXPECT_EQ(position, 3u);
  EXPECT_STREQ(token.text, "kept");
}

TEST(ModelScriptWords, AWordTooLongForTheTokenIsReadWholeAndKeptEmpty) {
  // The first length just fits beside the terminating zero, the second is one character too long,
  // and the third is far beyond the room.
  for (const size_t length : {kModelScriptTokenRoom - 1, kModelScriptTokenRoom, 5 * kModelScriptTokenRoom}) {
    SCOPED_TRACE(length);
    const std::string word(length, '7');
    const std::vector<std::string> read = words((word + " END\n").c_str());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], length < kModelScriptTokenRoom ? word : std::string());
    EXPECT_EQ(read[1], "END");
  }
}

TEST(ModelScriptWords, OperandTable) {
  struct Case {
    const char* word;
    int32_t code;
  };
  // Matching is exact and case-sensitive, and -1 means no operand.
  const Case kCases[] = {
      {"OBJ1", 0},    {"OBJ2", 1},    {"OBJ3", 2},    {"OBJ4", 3},    {"A0", 2019},   {"A1", 2020},
      {"A2", 2021},   {"A3", 2022},   {"X", 1111},    {"Y", 1112},    {"Z", 1113},    {"RGB0", 3001},
      {"RGB1", 3002}, {"RGB2", 3003}, {"RGB3", 3004}, {"ADD", 5012},  {"SUB", 5013},  {"OBJ", -1},
      {"OBJ0", -1},   {"OBJ5", -1},   {"obj1", -1},   {"A4", -1},     {"RGB4", -1},   {"x", -1},
      {"OBJ1\r", -1}, {"", -1},       {"MUL", -1},    {"CUBE", -1},   {"OBJ11", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parseModelScriptOperand(c.word), c.code);
  }
}

TEST(ModelScriptWords, CommandTable) {
  struct Case {
    const char* word;
    int32_t code;
  };
  // Here 0 means unknown and -1 is END, unlike the operand table. "TESSELATE_" and
  // "DUPLICATE_SELECTE" would expose prefix matching.
  const Case kCases[] = {
      {"CUBE", 1},
      {"SPHERE", 2},
      {"PLANE", 3},
      {"CYLINDER", 4},
      {"CENTER", 5},
      {"INVERSE", 6},
      {"TESSELATE", 7},
      {"DUPLICATE", 8},
      {"ADD", 9},
      {"BOOLEEN", 10},
      {"DUPLICATE_SELECTED", 11},
      {"TAG_NT", 12},
      {"POS", 13},
      {"ROT", 14},
      {"RESET", 15},
      {"TEXTURE", 16},
      {"TESSELATE_SELECTED", 17},
      {"NORMALIZE", 18},
      {"RADIUS", 19},
      {"DIFFUSE", 20},
      {"NEG", 21},
      {"MUL", 22},
      {"DIV", 23},
      {"SUB", 24},
      {"MOV", 25},
      {"END", -1},
      {"end", 0},
      {"END\r", 0},
      {"TESSELATE\r", 0},
      {"TESSELATE_", 0},
      {"DUPLICATE_SELECTE", 0},
      {"", 0},
      {"OBJ1", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parseModelScriptCommand(c.word), c.code);
  }
}

TEST(ModelScriptWords, NumbersReadAsPercentFAndPercentD) {
  struct FloatCase {
    const char* word;
    float value;
  };
  // Reading stops at the first character that cannot continue the number; without any number the
  // result is 0.
  const FloatCase kFloats[] = {
      {"2.5", 2.5f}, {"-4", -4.0f}, {"1e3", 1000.0f}, {"2.5x", 2.5f}, {"\t3\r", 3.0f},
      {"abc", 0.0f}, {"", 0.0f},    {"A0", 0.0f},     {".5", 0.5f},  {"-", 0.0f},
  };
  for (const FloatCase& c : kFloats) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(readModelScriptFloat(c.word), c.value);
  }
  EXPECT_EQ(readModelScriptFloat("1e99"), std::numeric_limits<float>::infinity());

  struct IntCase {
    const char* word;
    int32_t value;
  };
  // Values out of range saturate, even with 24 digits, which would overflow 64 bits too.
  const IntCase kInts[] = {
      {"7", 7},
      {"7.9", 7},
      {"-12", -12},
      {"x", 0},
      {"", 0},
      {"2147483647", std::numeric_limits<int32_t>::max()},
      {"99999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999", std::numeric_limits<int32_t>::min()},
      {"999999999999999999999999", std::numeric_limits<int32_t>::max()},
  };
  for (const IntCase& c : kInts) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(readModelScriptInt(c.word), c.value);
  }
}

}  // namespace
}  // namespace kro
