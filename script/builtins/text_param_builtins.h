// Formatted on-screen text: scripts cannot pass a variable number of
// arguments, so they fill a list of text parameters, then draw a format whose
// conversions take the parameters in order, with the global textFont.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/script_records.h"

namespace kro {

constexpr int32_t kTextParamSlots = 32;
// A text parameter keeps its own copy of the script's text (at most 127 characters).
constexpr int32_t kTextParamTextSize = 128;
constexpr size_t kFormattedTextSize = 1024;

// Each setter writes only its own field of the slot at count.
struct TextParam {
  int32_t intValue;
  float floatValue;
  char text[kTextParamTextSize];
};
extern TextParam textParams[kTextParamSlots];
extern int32_t textParamCount;

// Copies format into out (kFormattedTextSize bytes), replacing %s, %c, %d and
// %f with the parameters from slot 0 on; a '%' before any other character
// stays with it. Conversions past the last slot print an empty parameter; the
// text is cut at kFormattedTextSize - 1 characters.
void formatTextParams(const char* format, char* out);

int32_t resetTextParam(ScriptVariable* arguments);
// setcTextParam and setiTextParam share this handler.
int32_t setiTextParam(ScriptVariable* arguments);
int32_t setfTextParam(ScriptVariable* arguments);
int32_t setsTextParam(ScriptVariable* arguments);
int32_t drawTextParam(ScriptVariable* arguments);
int32_t drawRightTextParam(ScriptVariable* arguments);
int32_t drawCenteredTextParam(ScriptVariable* arguments);
int32_t drawText3DParam(ScriptVariable* arguments);

// Render-state categories the screen draws switch: depth testing, alpha blending.
constexpr int32_t kDepthTestState = 1;
constexpr int32_t kAlphaBlendState = 6;
// Draws text with textFont at (x, y), its left edge there or centred on x,
// with depth testing off and blending on around it. A position beyond
// kScreenTextLimit pixels or a scale beyond kScreenTextScaleLimit (or not
// finite) draws nothing: the font's pen would run past the int range.
constexpr int32_t kScreenTextLimit = 1 << 24;
constexpr float kScreenTextScaleLimit = 1024.0f;
enum class TextAlign { kLeft, kCentred };
void drawScreenText(TextAlign align, int32_t x, int32_t y, const char* text, float scale, float r, float g, float b);

}  // namespace kro
