/*
 * Checks a table of text parameters that setters fill one slot after another and that printf-like
 * formats then read back. Setters append at textParamCount and resetTextParam starts the filling
 * over, while a format begins at slot 0 whenever it runs. The draw handlers format their text the
 * same way and place it on the screen. The table and its count are globals that outlive a script
 * run, so the tests set them before relying on them.
 */
#include "script/builtins/text_param_builtins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "tests/script/builtins/screen_fixture.h"

namespace kro {
namespace {

using TextParamTest = ScreenBuiltinsTest;

// Runs LOOP once over "int r;" and the given body; returns r.
int32_t runTextParamBody(const std::string& body) {
  // EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. The
  // loop therefore runs even after a failed compile, and a missing r shows as -12345.
  EXPECT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n" + body + "\n}\n"));
  runLoop();
  const ScriptVariable* r = globalNamed("r");
  return r == nullptr ? -12345 : r->intValue;
}

// Returning a std::string relies on the formatter ending its output with a zero, also when the
// text had to be cut.
std::string format(const char* text) {
  char out[kFormattedTextSize];
  formatTextParams(text, out);
  return out;
}

TEST_F(TextParamTest, FormatsTakeTheSlotsFromZeroInOrder) {
  struct Case {
    const char* setters;
    const char* format;
    const char* expected;
  };
  // Unknown conversions, a lone percent sign and a doubled one pass through unchanged.
  // setcTextParam keeps the low byte: 321 = 256 + 65 prints the same 'A' as 65.
  const Case kCases[] = {
      {"setiTextParam(3); setfTextParam(1.5);", "%d %f", "3 1.500000"},
      {"setiTextParam(3);", "%q 100% %", "%q 100% %"},
      {"setiTextParam(3);", "%%d", "%%d"},
      // %d of a slot set by setfTextParam prints the int an earlier setter left there.
      {"setiTextParam(7); resetTextParam(); setfTextParam(2.5);", "%d", "7"},
      {"setiTextParam(7); resetTextParam(); setfTextParam(2.5);", "%f", "2.500000"},
      {"setcTextParam(65); setcTextParam(321);", "%c%c", "AA"},
      // Each text is a copy: the second call does not show through the first slot.
      {"setsTextParam(\"ab\"); setsTextParam(\"cd\");", "%s-%s", "ab-cd"},
      {"setiTextParam(1);", "", ""},
      {"setiTextParam(-2147483647 - 1);", "%d", "-2147483648"},
  };
  for (const Case& c : kCases) {
    // resetTextParam leaves old slot contents in place, as the case printing 7 shows, so the slots
    // are emptied here. Two are enough because no case fills more.
    textParams[0] = {};
    textParams[1] = {};
    runTextParamBody(std::string("resetTextParam();") + c.setters);
    EXPECT_EQ(format(c.format), c.expected) << c.setters << " / " << c.format;
    EXPECT_EQ(format(c.format), c.expected) << "every format starts at slot 0";
  }
}

TEST_F(TextParamTest, ThirtyThirdSetterWritesNothingAndConversionsPastTheSlotsPrintEmpty) {
  EXPECT_TRUE(compileScript(
      "int r;\nint k;\nvoid LOOP()\n{\n  resetTextParam();\n  k = 0;\n"
      "  while (k < 32) { setiTextParam(k + 100); k = k + 1; }\n"
      "  r = setiTextParam(999); r = r * 1000 + setfTextParam(9.0); r = r * 1000 + setsTextParam(\"x\");\n}\n"));
  runLoop();
  const int32_t r = intGlobal("r");
  // A setter that finds the table full returns 32 and stores nothing. Three such results packed in
  // base 1000 give 32, then 32032, then 32032032.
  EXPECT_EQ(r, 32032032);
  EXPECT_EQ(textParamCount, kTextParamSlots);
  // The loop stored k + 100, so slot 31 still holds 131 and not the 999 offered after it.
  EXPECT_EQ(textParams[31].intValue, 131);
  std::string thirtyThree;
  for (int i = 0; i < 33; ++i) thirtyThree += "%d,";
  const std::string out = format((thirtyThree + "%f%s|").c_str());
  // The 32 slots end in 130 and 131. The 33rd %d then prints 0, %f prints 0.000000 and %s prints
  // nothing, which makes the last 19 characters.
  EXPECT_EQ(out.substr(out.size() - 19), "130,131,0,0.000000|") << out;
}

TEST_F(TextParamTest, OutputIsCutAt1023Characters) {
  // The longest text an argument holds, straight to the handler.
  std::string longText(127, 'w');
  ScriptVariable argument{};
  argument.text = &longText[0];
  textParamCount = 0;
  setsTextParam(&argument);
  const std::string plain(2000, 'p');
  EXPECT_EQ(format(plain.c_str()), plain.substr(0, 1023));
  std::string conversions;
  for (int i = 0; i < 40; ++i) conversions += "%s";
  // The first %s yields the 127 characters and the other 39 add nothing.
  EXPECT_EQ(format(conversions.c_str()), std::string(127, 'w'));
  const std::string percents(2000, '%');
  EXPECT_EQ(format(percents.c_str()), percents.substr(0, 1023));
}

TEST_F(TextParamTest, DrawsPlaceTheTextAndSwitchDepthOffAroundIt) {
  renderer.viewMatrix.setIdentity();
  renderer.projectionMatrix.setIdentity();
  renderer.screenMatrix.setIdentity();
  renderer.screenMatrix.m[3][0] = 100.0f;  // screen = point + (100, 50)
  renderer.screenMatrix.m[3][1] = 50.0f;
  struct Case {
    const char* call;
    int32_t x, y;
  };
  // 1024 x 768 target; "AA" is 20 pixels wide at scale 1.
  const Case kCases[] = {
      {"drawTextParam(\"A\", 0.5, 0.25, 1.0, 1.0, 1.0, 1.0)", 512, 192},
      {"drawRightTextParam(\"AA\", 0.5, 0.25, 1.0, 1.0, 1.0, 2.0)", 472, 192},
      {"drawCenteredTextParam(\"AA\", 0.5, 0.25, 1.0, 1.0, 1.0, 1.0)", 502, 192},
      {"drawText3DParam(\"AA\", 200.0, 100.0, 0.0, 1.0, 1.0, 1.0, 1.0)", 290, 150},
  };
  // Half of 1024 is 512 and a quarter of 768 is 192. At scale 2 "AA" is 40 wide, so right
  // alignment starts at 512 - 40 = 472; centring at scale 1 starts at 512 - 10 = 502. The 3D point
  // lands on (300, 150) and is centred to 290.
  for (const Case& c : kCases) {
    clearScreen();
    device->drawLog.clear();
    runTextParamBody(std::string(c.call) + ";");
    int32_t x = 0, y = 0;
    litCorner(&x, &y);
    EXPECT_EQ(x, c.x) << c.call;
    EXPECT_EQ(y, c.y) << c.call;
    ASSERT_FALSE(device->drawLog.empty()) << c.call;
    EXPECT_EQ(device->drawLog.back().renderStates[D3DRS_ZENABLE], DWORD(FALSE)) << c.call;
    EXPECT_EQ(device->drawLog.back().renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE)) << c.call;
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), DWORD(TRUE)) << c.call;
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE)) << c.call;
  }
}

TEST_F(TextParamTest, HostileValuesStayInsideTheSlots) {
  std::string longText(127, 'z');
  std::string percents(127, '%');
  std::string empty;
  const int32_t kInts[] = {-1, 32, 2048, INT_MIN, INT_MAX};
  const float kFloats[] = {-1.0f, 2048.0f, 3000000000.0f, -3000000000.0f};
  for (const int32_t v : kInts) {
    for (const float f : kFloats) {
      // Restarting the count makes the four setters below fill slots 0 to 3 in every round.
      textParamCount = 0;
      ScriptVariable a[8]{};
      a[0].intValue = v;
      setiTextParam(a);
      a[0].floatValue = f;
      setfTextParam(a);
      a[0].text = &empty[0];
      setsTextParam(a);
      a[0].text = &longText[0];
      setsTextParam(a);
      for (std::string* format : {&percents, &longText, &empty}) {
        a[0].text = &(*format)[0];
        // Position, colour and scale all take the same extreme value, whichever argument a handler
        // reads them from.
        for (int k = 1; k < 8; ++k) a[k].floatValue = f;
        drawTextParam(a);
        drawRightTextParam(a);
        drawCenteredTextParam(a);
        drawText3DParam(a);
      }
      // Drawing formats the slots without using them up, so the count is still the four set above.
      EXPECT_EQ(textParamCount, 4) << v << " " << f;
      EXPECT_EQ(textParams[0].intValue, v);
      EXPECT_EQ(std::string(textParams[3].text), longText) << v;
    }
  }
  // Far positions and huge scales draw nothing: the font's pen would overflow.
  textFont.spacing = 1.0f;
  std::string glyphs = "AA AA";
  const struct {
    float x, scale;
  } kFar[] = {{3000000000.0f, 1.0f}, {-3000000000.0f, 1.0f}, {0.5f, 3000000000.0f},
              {0.5f, -3000000000.0f}, {0.5f, NAN}, {0.5f, 1025.0f}};
  for (const auto& far : kFar) {
    device->drawLog.clear();
    ScriptVariable d[8]{};
    d[0].text = &glyphs[0];
    d[1].floatValue = far.x;
    d[2].floatValue = far.x;  // drawText3DParam's x
    d[3].floatValue = 0.5f;
    // The scale is argument 6 for the flat draws and 7 for the 3D one, which has a z more, so both
    // are set.
    d[6].floatValue = far.scale;
    d[7].floatValue = far.scale;
    drawTextParam(d);
    drawRightTextParam(d);
    drawCenteredTextParam(d);
    drawText3DParam(d);
    EXPECT_TRUE(device->drawLog.empty()) << far.x << " x" << far.scale;
    // Depth testing must also be on after a draw that was refused.
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), DWORD(TRUE));
  }
  textParamCount = kTextParamSlots;
  ScriptVariable a{};
  a.intValue = 5;
  EXPECT_EQ(setiTextParam(&a), kTextParamSlots);
  textParamCount = -1;  // no setter writes before the table either
  EXPECT_EQ(setiTextParam(&a), -1);
  // The count is still -1, yet the format prints slots 0 and 1: it goes by slot position, not by
  // the count. They hold the values of the last round of the loops, INT_MAX and -3000000000.
  EXPECT_EQ(format("%d%f"), std::to_string(INT_MAX) + "-3000000000.000000");
}

}  // namespace
}  // namespace kro
