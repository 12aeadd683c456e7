// The script text stream and the compiler's text functions.
#include <gtest/gtest.h>

#include <cstring>

#include "script/script.h"

namespace kro {
namespace {

// openText turns "\n" into "\r\n" and counts the closing zero in length: "a\nb" becomes a, CR, LF,
// b and zero, 5 bytes, which is why the memcmp runs over 5.
TEST(ScriptTextStream, OpensWithCarriageReturnsAndCountsLines) {
  ScriptTextStream stream;
  ASSERT_TRUE(stream.openText("a\nb"));
  ASSERT_EQ(stream.length, 5);
  EXPECT_EQ(memcmp(stream.buffer, "a\r\nb", 5), 0);
  char line[16];
  stream.readLine(line, sizeof(line));
  EXPECT_STREQ(line, "a");
  stream.readLine(line, sizeof(line));
  EXPECT_STREQ(line, "b");
  // The last line counts too although no newline ends it, so two reads give 2.
  EXPECT_EQ(stream.line, 2);
}

TEST(ScriptTextStream, StatementRunsOverLinesOnlyInsideParentheses) {
  ScriptTextStream stream;
  ASSERT_TRUE(stream.openText("f(1,\n2); g = 3;\nh = 4\n"));
  char text[64];
  stream.readStatement(';', text, sizeof(text));
  EXPECT_STREQ(text, "f(1,\r\n2);");
  stream.readStatement(';', text, sizeof(text));
  EXPECT_STREQ(text, " g = 3;");
  EXPECT_EQ(stream.line, 1);
  stream.readStatement(';', text, sizeof(text));
  EXPECT_STREQ(text, "");  // the rest of the line up to its carriage return
}

TEST(ScriptTextStream, ScansStopAtTheEnd) {
  ScriptTextStream stream;
  ASSERT_TRUE(stream.openText("if (a"));
  stream.mark();
  EXPECT_FALSE(stream.endsWithSemicolon());
  stream.skipParenthesisedGroup();
  EXPECT_TRUE(stream.atEnd());
  stream.skipToElse();
  EXPECT_TRUE(stream.atEnd());
  char text[8];
  // The mark was set before the first scan, so rewind brings the stream back from its end to the
  // "if". With no ';' to find, readStatement hands back all the text that is left.
  stream.rewind();
  stream.readStatement(';', text, sizeof(text));
  EXPECT_STREQ(text, "if (a");
}

TEST(ScriptText, ExtractionAndSearch) {
  EXPECT_STREQ(textInParens("f(a(b)c)d"), "a(b)c");
  EXPECT_EQ(textInParens("f(a"), nullptr);
  EXPECT_STREQ(textInBrackets("t[i[2]]"), "i[2]");
  // An unclosed quote runs to the end of the text, while an unclosed parenthesis or a text without
  // quotes gives null.
  EXPECT_STREQ(textInQuotes("char* s = \"abc;"), "abc;");
  EXPECT_EQ(quotedText("none"), nullptr);
  EXPECT_EQ(findTopLevelChar("f(a,b),c", ','), 6);
  EXPECT_EQ(findTopLevelCharOutsideQuotes("\",\",x", ','), 3);
  EXPECT_EQ(nameStart("int fname(int a)", '('), 4);
  // A blank stands before the ':', so the name is empty and its start is the position of the ':'
  // itself, 7.
  EXPECT_EQ(nameStart("case 3 :", ':'), 7);
  EXPECT_EQ(lastWordStart("char* name"), 6);
  EXPECT_TRUE(isNumberText("3.25"));
  // An empty text passes as a number and a sign does not, so a caller that must tell these apart
  // has to look itself.
  EXPECT_TRUE(isNumberText(""));
  EXPECT_FALSE(isNumberText("-3"));
  EXPECT_EQ(findSubstring("", ""), -1);
  EXPECT_EQ(findSubstring("abcabc", "ca"), 2);
  EXPECT_TRUE(hasSubstringOutsideQuotes("x = \"if\"; if", "if"));
  EXPECT_FALSE(hasSubstringOutsideQuotes("log(\"if\")", "if"));
}

TEST(ScriptText, InPlaceEdits) {
  char text[64] = " a \"b c\"\t\r\n";
  removeBlanksOutsideQuotes(text);
  EXPECT_STREQ(text, "a\"b c\"");
  // A tab becomes a blank, but the line break goes without leaving one: "b\r\nc" joins to "bc".
  char line[64] = "a\tb\r\nc";
  flattenLine(line);
  EXPECT_STREQ(line, "a bc");
  char outside[64];
  blankQuotedText("f(\"x=1\") = 2", outside, sizeof(outside));
  EXPECT_STREQ(outside, "f(\"\") = 2");
}

TEST(ScriptText, IndexAndMemberPositions) {
  struct Case {
    const char* text;
    int index;
    int member;
  } const kCases[] = {{"a", -1, -1}, {"a.x", -1, 1}, {"a[i]", 1, -1}, {"a[b.c].x", 1, 6},
                      {"a[2]", 1, -1}};
  // The positions are those of the '[' and of the '.' outside the brackets, -1 for none. In
  // a[b.c].x the dot at 3 belongs to the index, so member is 6.
  for (const Case& c : kCases) {
    int index = 0, member = 0;
    splitIndexAndMember(c.text, &index, &member);
    EXPECT_EQ(index, c.index) << c.text;
    EXPECT_EQ(member, c.member) << c.text;
  }
  const float* v = parseVectorText("1.5, -2");
  EXPECT_FLOAT_EQ(v[0], 1.5f);
  EXPECT_FLOAT_EQ(v[1], -2.0f);
  EXPECT_FLOAT_EQ(v[2], 0.0f);
}

}  // namespace
}  // namespace kro
