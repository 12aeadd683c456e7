/*
 * Pins down three text helpers, for searching, for recognising an enclosing bracket pair and for
 * copying a range, mostly by their answers at the edges.
 */
#include "foundation/text_functions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kro {
namespace {

TEST(HasSubstring, FindsPartAnywhere) {
  struct Case {
    const char* text;
    const char* sub;
    bool expected;
  };
  // An empty part is found in "x" but not in an empty text, so the two rows with an empty part
  // differ.
  const Case kCases[] = {
      {"TEXTURE[3]", "TEXTURE[", true},
      {"add r0,r1", "r1", true},
      {"texld r0,t0", "texld", true},
      {"a=b;if(x<y)", "if(", true},
      {"ab", "abc", false},
      {"abc", "bd", false},
      {"", "", false},
      {"", "a", false},
      {"x", "", true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(hasSubstring(c.text, c.sub), c.expected) << c.text << " / " << c.sub;
  }
}

TEST(IsParenthesisedGroup, OneEnclosingPairOnly) {
  struct Case {
    const char* text;
    bool expected;
  };
  // What counts is whether the first bracket closes before the end: "(a)+(b)" is back at depth
  // zero after "(a)", while "(a+b" never gets there and passes.
  const Case kCases[] = {
      {"(a+b)", true},
      {"((a))", true},
      {"(a+(b*c))", true},
      {"(a+b", true},      // never closes: still one group
      {"(", true},         // shorter than two characters
      {"()", true},
      {"(a)+(b)", false},  // two groups joined by an operator
      {"(a)*b", false},
      {"a+(b)", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(isParenthesisedGroup(c.text), c.expected) << c.text;
  }
}

TEST(CopySubstring, CopiesAndTerminates) {
  char out[16];
  // The filler leaves no zero byte in the buffer, so a missing terminator would show in the
  // comparison.
  memset(out, 'z', sizeof(out));
  copySubstring("left*right", 5, 5, out);
  EXPECT_STREQ(out, "right");
  copySubstring("left*right", 0, 4, out);
  EXPECT_STREQ(out, "left");
  copySubstring("abc", 1, 0, out);
  EXPECT_STREQ(out, "");
  copySubstring("abc", 1, -2, out);
  EXPECT_STREQ(out, "");
}

}  // namespace
}  // namespace kro
