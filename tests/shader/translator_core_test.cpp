/*
 * Checks the translator's parts one at a time: its register and name tables, its temporaries, the
 * text helpers that split and classify operands, and the lists that remember operands and branch
 * assignments. The translator tests call reset before anything else and then read the public
 * counters and tables directly. Lookups report through foundIndex and foundSize as well as their
 * return value, so the order of calls matters within a test. The scratch texts are shared between
 * callers and are refilled only by resetScratchTexts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

TEST(TranslatorCore, ConstructedAndResetIsEmpty) {
  ShaderTranslator translator;
  translator.reset();
  EXPECT_EQ(translator.outputLines.count, 0);
  EXPECT_EQ(translator.nextConstRegister, 0);
  for (const RenderStateSet& set : translator.passStates) {
    // The first 63 slots start at 500 and the remaining 16 at 0, so clearing the whole set to one
    // value would be wrong.
    for (int slot = 0; slot < 63; ++slot) EXPECT_EQ(set.slots[slot], 500u);
    for (int slot = 63; slot < 79; ++slot) EXPECT_EQ(set.slots[slot], 0u);
  }
}

// M takes registers 0 to 3, V takes 4 and the three matrices of A take 5 to 16, which leaves 17 as
// the next one.
TEST(TranslatorCore, DeclarationsTakeConsecutiveRegisters) {
  ShaderTranslator translator;
  translator.reset();
  EXPECT_TRUE(translator.declare(strdup("M"), kDeclMatrix));
  EXPECT_TRUE(translator.declare(strdup("V"), kDeclVector));
  EXPECT_TRUE(translator.declareArray(strdup("A"), kDeclMatrix, 3));
  EXPECT_EQ(translator.nextConstRegister, 17);
  ASSERT_NE(translator.findDeclaration("A"), nullptr);
  EXPECT_EQ(translator.foundIndex, 5);
  // The size found is that of one element, four registers, not the twelve of the whole array.
  EXPECT_EQ(translator.foundSize, 4);
  // An array's type word holds the element count in its upper 16 bits and the element type in the
  // lower ones.
  EXPECT_EQ(translator.declTypes[5], 3u * 65536u + 1u);
  EXPECT_EQ(translator.findDeclaration("a"), nullptr);
  EXPECT_EQ(translator.foundIndex, 5);  // unchanged by a failed lookup
  // A name declared twice: the later declaration wins.
  EXPECT_TRUE(translator.declare(strdup("V"), kDeclDword));
  translator.findDeclaration("V");
  EXPECT_EQ(translator.foundIndex, 17);
  EXPECT_EQ(translator.setDeclarationValue("V", strdup("x")), 17);
  EXPECT_STREQ(translator.declValues[17], "x");
  // The table ends at 128 registers.
  EXPECT_FALSE(translator.declareArray(strdup("B"), kDeclMatrix, 28));
  EXPECT_TRUE(translator.declareArray(strdup("B"), kDeclMatrix, 27));
  EXPECT_EQ(translator.nextConstRegister, 126);
  // Two registers are left: too few for a matrix, but enough for the two vectors that follow.
  EXPECT_FALSE(translator.declare(strdup("C"), kDeclMatrix));
  EXPECT_TRUE(translator.declare(strdup("D"), kDeclVector));
  EXPECT_TRUE(translator.declare(strdup("E"), kDeclVector));
  EXPECT_FALSE(translator.declare(strdup("F"), kDeclVector));
  EXPECT_FALSE(translator.declare(strdup("G"), kDeclNone));
}

TEST(TranslatorCore, TemporariesAndHighWater) {
  ShaderTranslator translator;
  translator.reset();
  translator.tempCounter = 0;
  translator.tempHighWater = 0;
  // The numbers handed out go on past the high-water mark, which stops at 12.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(translator.allocTemp(), i);
  EXPECT_EQ(translator.tempHighWater, 12);
}

TEST(TranslatorCore, RegisterNamesOfBothTargetsStopAtSixteen) {
  ShaderTranslator translator;
  translator.reset();
  // With both targets asked for there are more names than the 16 places. The ARB iPos still fits
  // and hides the effect one, but the ARB iNorm does not, so iNorm keeps its effect register v3.
  translator.registerIoNames(kTranslateEffect | kTranslateArb);
  EXPECT_EQ(translator.inputCount, 16);
  EXPECT_EQ(translator.outputCount, 16);
  // The effect names first, then the ARB names that still fit; the last of
  // equal names wins.
  EXPECT_STREQ(translator.findInputName("iPos")->reg, "iPos");
  EXPECT_STREQ(translator.findInputName("iNorm")->reg, "v3");
  EXPECT_EQ(translator.findInputName("ipos"), nullptr);
}

// A leading minus or "1-" and a trailing component mask are ignored when a name is looked up. An
// index is not, and a register such as oD0 is not a name.
TEST(TranslatorCore, OutputNames) {
  ShaderTranslator translator;
  translator.reset();
  translator.registerIoNames(kTranslateEffect);
  EXPECT_TRUE(translator.isOutputName("oPos.xyz"));
  EXPECT_TRUE(translator.isOutputName("1-oPos"));
  EXPECT_TRUE(translator.isOutputName("-Tex3"));
  EXPECT_FALSE(translator.isOutputName("oD0"));
  EXPECT_FALSE(translator.isOutputName("oPos[1].x"));
}

TEST(ShaderText, SplitsAndOperandTests) {
  char left[64];
  char right[64];
  // The result is 1 for a minus, 2 for a plus and 0 for no split. The cut is made at the first
  // sign outside parentheses and brackets, and the right part keeps its later signs unchanged.
  EXPECT_EQ(splitAdditive("a-b+c", left, right, 64), 1);
  EXPECT_STREQ(left, "a");
  EXPECT_STREQ(right, "b+c");
  EXPECT_EQ(splitAdditive("(a+b)+c", left, right, 64), 2);
  EXPECT_STREQ(left, "(a+b)");
  EXPECT_EQ(splitAdditive("c[a0.x+1]", left, right, 64), 0);
  EXPECT_EQ(splitAdditive("-x", left, right, 64), 1);
  EXPECT_STREQ(left, "");
  EXPECT_STREQ(right, "x");

  EXPECT_TRUE(isSimpleOperand("1-r0.x"));
  EXPECT_TRUE(isSimpleOperand("-c4"));
  EXPECT_TRUE(isSimpleOperand("c[4]"));
  EXPECT_FALSE(isSimpleOperand("a*b"));
  EXPECT_FALSE(isSimpleOperand("(x)"));
  // One prefix is allowed, not two.
  EXPECT_FALSE(isSimpleOperand("--x"));

  char out[64];
  // Starting at -1 shows that an index of 0 was really written.
  int64_t index = -1;
  EXPECT_TRUE(beginIndexedReference("M[3]", out, sizeof(out), &index));
  EXPECT_STREQ(out, "M[");
  EXPECT_EQ(index, 3);
  // A name as index becomes an offset from the address register, with 0 as its constant part.
  EXPECT_TRUE(beginIndexedReference("M[i]", out, sizeof(out), &index));
  EXPECT_STREQ(out, "M[A0.x+");
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(beginIndexedReference("M", out, sizeof(out), &index));
  EXPECT_STREQ(out, "M[");
  EXPECT_EQ(index, 0);
  // Indices are read in 64 bits; one too long to read is refused.
  EXPECT_TRUE(beginIndexedReference("M[2147483647]", out, sizeof(out), &index));
  EXPECT_EQ(index, 2147483647);
  // Leading zeros do not count towards the length of the number.
  EXPECT_TRUE(beginIndexedReference("M[000000000000000000099999999999]", out, sizeof(out), &index));
  EXPECT_EQ(index, 99999999999);
  EXPECT_FALSE(beginIndexedReference("M[9999999999999999999]", out, sizeof(out), &index));

  resetScratchTexts();
  char* pieces[5];
  splitCommaList("a,b,,d", pieces, 5);
  EXPECT_STREQ(pieces[0], "a");
  EXPECT_STREQ(pieces[2], "");
  EXPECT_STREQ(pieces[3], "d");
  // Slots beyond the last piece are set to an empty text.
  EXPECT_STREQ(pieces[4], "");
  EXPECT_STREQ(operandText("c4", 2), "1-c4");
}

TEST(ShaderText, ExhaustedRingHandsOutTheSpareText) {
  resetScratchTexts();
  for (int i = 0; i < kScratchTextCount; ++i) takeScratchText();
  EXPECT_EQ(scratchTextsLeft(), 0);
  char* const spare = takeScratchText();
  // Once the ring is used up, callers are given the same buffer, so a later one overwrites the
  // text of an earlier one.
  EXPECT_EQ(spare, takeScratchText());
  resetScratchTexts();
  EXPECT_EQ(scratchTextsLeft(), kScratchTextCount);
}

TEST(TranslatorLists, CachesAndBranches) {
  OperandCache cache;
  EXPECT_EQ(cache.find("x"), nullptr);
  ShaderOperand operand{};
  strcpy(operand.text, "r3");
  cache.append("x", operand);
  // Appending an existing key adds a second entry instead of replacing the first.
  cache.append("x", ShaderOperand{});
  ASSERT_NE(cache.find("x"), nullptr);
  EXPECT_STREQ(cache.find("x")->operand.text, "r3");  // the first entry from the head
  // Keys too long for the key field are cut the same way on both sides.
  const std::string longKey(700, 'k');
  cache.append(longKey.c_str(), operand);
  EXPECT_NE(cache.find(longKey.c_str()), nullptr);
  cache.clear();
  EXPECT_EQ(cache.count(), 0);

  BranchAssignmentList list;
  BranchAssignment* const a = list.findOrAdd("a");
  a->setThen("b");
  a->setThen("c");
  EXPECT_EQ(list.findOrAdd("a"), a);
  EXPECT_STREQ(a->thenText, "c");
  EXPECT_EQ(a->elseText, nullptr);
  // Unlike the cache, this list refuses a key that is too long instead of cutting it.
  EXPECT_EQ(list.findOrAdd(longKey.c_str()), nullptr);
  list.clear();
  EXPECT_EQ(list.first(), nullptr);
}

}  // namespace
}  // namespace kro
