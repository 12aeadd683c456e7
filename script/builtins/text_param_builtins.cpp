/*
 * Collects values from a script in a fixed list of slots and draws text formatted from them. Each
 * setter writes the slot at textParamCount and moves the count on; the draw handlers format first,
 * reading the slots from 0 again, then place the result through drawScreenText. Drawing leaves the
 * list as it is, so one set of parameters can serve several draws, and resetTextParam has to come
 * before a new set.
 */
#include "script/builtins/text_param_builtins.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/font.h"
#include "render/renderer.h"
#include "script/builtins/query_builtins.h"
#include "script/code_slices.h"

namespace kro {

TextParam textParams[kTextParamSlots] = {};
int32_t textParamCount = 0;

namespace {

// The slot a setter writes, or null once the list is full.
TextParam* slotToSet() { return textParamCount >= 0 && textParamCount < kTextParamSlots ? &textParams[textParamCount] : nullptr; }

// Appends piece to out (of length *length) within kFormattedTextSize - 1 characters.
void append(char* out, size_t* length, const char* piece) {
  // Cannot wrap below zero: length starts at 0 and grows by at most the room left, which also
  // keeps one byte for the terminator.
  const size_t room = kFormattedTextSize - 1 - *length;
  size_t n = std::strlen(piece);
  if (n > room) n = room;
  std::memcpy(out + *length, piece, n);
  *length += n;
  out[*length] = '\0';
}

struct TextDraw {
  char text[kFormattedTextSize];
  float r, g, b, scale;
};

// colourArgument is the index of red; green, blue and scale follow it. It is 3 after a two-part
// position and 4 after the three-part position of drawText3DParam.
TextDraw formatted(const ScriptVariable* arguments, int colourArgument) {
  TextDraw d{};
  formatTextParams(arguments[0].text, d.text);
  d.r = arguments[colourArgument].floatValue;
  d.g = arguments[colourArgument + 1].floatValue;
  d.b = arguments[colourArgument + 2].floatValue;
  d.scale = arguments[colourArgument + 3].floatValue;
  return d;
}

// Positions are fractions of the render target: 0.5 on a target 1280 wide gives pixel 640.
int32_t screenX(float x) { return truncateToInt(x * static_cast<float>(renderer.targetWidth())); }
int32_t screenY(float y) { return truncateToInt(y * static_cast<float>(renderer.targetHeight())); }

}  // namespace

void formatTextParams(const char* format, char* out) {
  size_t length = 0;
  out[0] = '\0';
  int32_t i = 0;
  static const TextParam kEmpty = {};
  for (const char* p = format; *p != '\0'; ++p) {
    // A '%' that ends the format has the terminator as its conversion, so it takes the branch
    // below and is printed alone.
    const char conversion = *p == '%' ? p[1] : '\0';
    if (conversion != 's' && conversion != 'c' && conversion != 'd' && conversion != 'f') {
      // A '%' before any other character keeps it, and that character is plain
      // text: "%%d" stays as it is.
      const bool pair = *p == '%' && p[1] != '\0';
      const char ordinary[3] = {*p, pair ? p[1] : '\0', '\0'};
      append(out, &length, ordinary);
      if (pair) ++p;
      continue;
    }
    // i keeps counting past the last slot, so the 33rd conversion reads kEmpty and prints 0,
    // 0.000000 or nothing.
    const TextParam& slot = i < kTextParamSlots ? textParams[i] : kEmpty;
    ++i;
    ++p;
    char piece[64] = {};
    if (conversion == 's') {
      append(out, &length, slot.text);
      continue;
    }
    // A value whose low byte is 0 leaves the piece empty, so it adds nothing and does not end the
    // text.
    if (conversion == 'c') piece[0] = static_cast<char>(slot.intValue & 0xFF);
    if (conversion == 'd') std::snprintf(piece, sizeof piece, "%d", slot.intValue);
    // Large floats print hundreds of digits: snprintf cuts them to the piece.
    if (conversion == 'f') std::snprintf(piece, sizeof piece, "%f", static_cast<double>(slot.floatValue));
    append(out, &length, piece);
  }
}

void drawScreenText(TextAlign align, int32_t x, int32_t y, const char* text, float scale, float r, float g, float b) {
  const bool fits = x >= -kScreenTextLimit && x <= kScreenTextLimit && y >= -kScreenTextLimit &&
                    y <= kScreenTextLimit && std::fabs(scale) <= kScreenTextScaleLimit;
  // The states are switched even when nothing is drawn, and on return blending is off and depth
  // testing on, whatever they were before.
  renderer.setState(kDepthTestState, 0);
  renderer.setState(kAlphaBlendState, 1);
  if (fits && align == TextAlign::kLeft) textFont.drawText(x, y, text, scale, r, g, b);
  if (fits && align == TextAlign::kCentred) textFont.drawTextCentred(x, y, text, scale, r, g, b);
  renderer.setState(kAlphaBlendState, 0);
  renderer.setState(kDepthTestState, 1);
}

int32_t resetTextParam(ScriptVariable*) {
  // Only the count goes back; the slots keep their values until a setter overwrites them.
  textParamCount = 0;
  return 0;
}

int32_t setiTextParam(ScriptVariable* arguments) {
  TextParam* const slot = slotToSet();
  // A full list drops the value and returns the count unchanged, here 32.
  if (slot == nullptr) return textParamCount;
  slot->intValue = arguments[0].intValue;
  return ++textParamCount;
}

int32_t setfTextParam(ScriptVariable* arguments) {
  TextParam* const slot = slotToSet();
  if (slot == nullptr) return textParamCount;
  slot->floatValue = arguments[0].floatValue;
  return ++textParamCount;
}

int32_t setsTextParam(ScriptVariable* arguments) {
  TextParam* const slot = slotToSet();
  if (slot == nullptr) return textParamCount;
  // A copy: the argument's buffer is rewritten by the next call of a native.
  std::snprintf(slot->text, sizeof slot->text, "%s", arguments[0].text);
  return ++textParamCount;
}

int32_t drawTextParam(ScriptVariable* arguments) {
  const TextDraw d = formatted(arguments, 3);
  drawScreenText(TextAlign::kLeft, screenX(arguments[1].floatValue), screenY(arguments[2].floatValue), d.text, d.scale,
                 d.r, d.g, d.b);
  return 0;
}

int32_t drawRightTextParam(ScriptVariable* arguments) {
  const TextDraw d = formatted(arguments, 3);
  // The font is given a left edge, so the scaled width is taken off the right one: a right edge at
  // 640 and a text 100 wide at scale 1.5 start at 490.
  const int32_t width = truncateToInt(static_cast<float>(textFont.textWidth(d.text)) * d.scale);
  const float right = arguments[1].floatValue * static_cast<float>(renderer.targetWidth());
  drawScreenText(TextAlign::kLeft, truncateToInt(right - static_cast<float>(width)), screenY(arguments[2].floatValue),
                 d.text, d.scale, d.r, d.g, d.b);
  return 0;
}

int32_t drawCenteredTextParam(ScriptVariable* arguments) {
  const TextDraw d = formatted(arguments, 3);
  drawScreenText(TextAlign::kCentred, screenX(arguments[1].floatValue), screenY(arguments[2].floatValue), d.text,
                 d.scale, d.r, d.g, d.b);
  return 0;
}

int32_t drawText3DParam(ScriptVariable* arguments) {
  const TextDraw d = formatted(arguments, 4);
  // The projected point is used as pixels directly, without the scaling by target size that
  // screenX and screenY do.
  const Vec3 s = projectToScreen(arguments[1].floatValue, arguments[2].floatValue, arguments[3].floatValue);
  drawScreenText(TextAlign::kCentred, truncateToInt(s.x), truncateToInt(s.y), d.text, d.scale, d.r, d.g, d.b);
  return 0;
}

}  // namespace kro
