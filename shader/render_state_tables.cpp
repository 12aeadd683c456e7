// Keyword tables of render-state sections and their lookups.
#include "shader/render_state_tables.h"

#include <cstdio>
#include <cstring>

namespace kro {

RenderStateSet renderStateSlots;
// Static storage, so it starts as an empty string. A message and its terminator must fit in
// kRenderStateErrorSize.
char renderStateError[kRenderStateErrorSize];

namespace {

// Ties a state keyword to its slot in a RenderStateSet and to its name in effect text. A null
// effectName marks a state that has a slot but no effect name, and a null keyword ends the table.
struct StateRow {
  const char* keyword;
  int slot;
  const char* effectName;
};

// The stage number is part of the keyword, so "MAG[4]" matches nothing. Per-stage states take four
// consecutive slots: COLOROP starts at 12, so COLOROP[2] is slot 14. Row order does not matter to
// the keyword lookups, but each slot should appear once, because the lookup by slot stops at its
// first match.
const StateRow kStateRows[] = {
    {"MAG[0]", 32, "MagFilter[0]"},
    {"MAG[1]", 33, "MagFilter[1]"},
    {"MAG[2]", 34, "MagFilter[2]"},
    {"MAG[3]", 35, "MagFilter[3]"},
    {"MIN[0]", 36, "MinFilter[0]"},
    {"MIN[1]", 37, "MinFilter[1]"},
    {"MIN[2]", 38, "MinFilter[2]"},
    {"MIN[3]", 39, "MinFilter[3]"},
    {"MIP[0]", 28, "MipFilter[0]"},
    {"MIP[1]", 29, "MipFilter[1]"},
    {"MIP[2]", 30, "MipFilter[2]"},
    {"MIP[3]", 31, "MipFilter[3]"},
    {"ADDRESSU[0]", 40, "AddressU[0]"},
    {"ADDRESSV[0]", 44, "AddressV[0]"},
    {"ADDRESSU[1]", 41, "AddressU[1]"},
    {"ADDRESSV[1]", 45, "AddressV[1]"},
    {"ADDRESSU[2]", 42, "AddressU[2]"},
    {"ADDRESSV[2]", 46, "AddressV[2]"},
    {"ADDRESSU[3]", 43, "AddressU[3]"},
    {"ADDRESSV[3]", 47, "AddressV[3]"},
    {"COLOROP[0]", 12, "ColorOp[0]"},
    {"COLORARG1[0]", 16, "ColorArg1[0]"},
    {"COLORARG2[0]", 20, "ColorArg2[0]"},
    {"ALPHAOP[0]", 0, "AlphaOp[0]"},
    {"ALPHAARG1[0]", 4, "AlphaArg1[0]"},
    {"ALPHAARG2[0]", 8, "AlphaArg2[0]"},
    {"COLOROP[1]", 13, "ColorOp[1]"},
    {"COLORARG1[1]", 17, "ColorArg1[1]"},
    {"COLORARG2[1]", 21, "ColorArg2[1]"},
    {"ALPHAOP[1]", 1, "AlphaOp[1]"},
    {"ALPHAARG1[1]", 5, "AlphaArg1[1]"},
    {"ALPHAARG2[1]", 9, "AlphaArg2[1]"},
    {"COLOROP[2]", 14, "ColorOp[2]"},
    {"COLORARG1[2]", 18, "ColorArg1[2]"},
    {"COLORARG2[2]", 22, "ColorArg2[2]"},
    {"ALPHAOP[2]", 2, "AlphaOp[2]"},
    {"ALPHAARG1[2]", 6, "AlphaArg1[2]"},
    {"ALPHAARG2[2]", 10, "AlphaArg2[2]"},
    {"COLOROP[3]", 15, "ColorOp[3]"},
    {"COLORARG1[3]", 19, "ColorArg1[3]"},
    {"COLORARG2[3]", 23, "ColorArg2[3]"},
    {"ALPHAOP[3]", 3, "AlphaOp[3]"},
    {"ALPHAARG1[3]", 7, "AlphaArg1[3]"},
    {"ALPHAARG2[3]", 11, "AlphaArg2[3]"},
    {"TEXTURECOORDINATE[0]", 24, "TexCoordIndex[0]"},
    {"TEXTURECOORDINATE[1]", 25, "TexCoordIndex[1]"},
    {"TEXTURECOORDINATE[2]", 26, "TexCoordIndex[2]"},
    {"TEXTURECOORDINATE[3]", 27, "TexCoordIndex[3]"},
    {"BLEND", 48, "AlphaBlendEnable"},
    {"SRCBLEND", 49, "SrcBlend"},
    {"DSTBLEND", 50, "DestBlend"},
    {"CULL", 60, "CullMode"},
    {"ZBUFFER", 51, "ZEnable"},
    {"ZBUFFERWRITE", 52, "ZWriteEnable"},
    {"RENDERTARGET", kRenderTargetSlot, nullptr},
    {"STENCIL", kStencilSlot, nullptr},
    {"ZBIAS", 53, "Zbias"},
    {"SHADEMODE", 54, "ShadeMode"},
    {"ZFUNC", 55, "ZFunc"},
    {"ALPHATEST", 56, "AlphaTestEnable"},
    {"ALPHAREF", 57, "AlphaRef"},
    {"ALPHAFUNC", 58, "AlphaFunc"},
    {"DITHER", 59, "DitherEnable"},
    {nullptr, 0, nullptr},
};

// Ties a value keyword to its numeric code and its effect spelling. An empty effectText means the
// keyword is known but has no effect spelling, which differs from the null returned for an unknown
// keyword.
struct ValueRow {
  const char* keyword;
  uint32_t code;
  const char* effectText;
};

// Codes must be unique and at least 256, because renderValueText prints smaller ones as hex bytes
// and returns the first row that matches a larger one. Effect texts may repeat: TEXCOO1 and
// OFFSET_1 both give "1" but keep the separate codes 528 and 550. The spelling can also differ
// from the keyword, as with REPEAT and "Wrap".
const ValueRow kValueRows[] = {
    {"UNDEFINED", 500, ""},
    {"MODULATE", 501, "Modulate"},
    {"BUMPENVMAPPING", 567, "BumpEnvMap"},
    {"ADD", 502, "Add"},
    {"DOT3", 503, "DotProduct3"},
    {"DIFFUSE", 511, "Diffuse"},
    {"SPECULAR", 512, "Specular"},
    {"TEXTURE", 510, "Texture"},
    {"CURRENT", 513, "Current"},
    {"DISABLE", 504, "Disable"},
    {"TRUE", 508, "True"},
    {"FALSE", 509, "False"},
    {"ZERO", 517, "Zero"},
    {"ONE", 518, "One"},
    {"INVSRCALPHA", 520, "InvSrcAlpha"},
    {"SRCALPHA", 519, "SrcAlpha"},
    {"INVDSTALPHA", 524, "InvDestAlpha"},
    {"DSTALPHA", 523, "DestAlpha"},
    {"INVSRCCOLOR", 522, "InvSrcColor"},
    {"SRCCOLOR", 521, "SrcColor"},
    {"INVDSTCOLOR", 526, "invDestColor"},
    {"DSTCOLOR", 525, "DestColor"},
    {"NONE", 514, "None"},
    {"CW", 515, "Cw"},
    {"CCW", 516, "Ccw"},
    {"ADDSIGNED", 505, "AddSigned"},
    {"MODULATE2X", 506, "Modulate2x"},
    {"SUBTRACT", 507, "Subtract"},
    {"TEXCOO0", 527, "0"},
    {"TEXCOO1", 528, "1"},
    {"TEXCOO2", 529, "2"},
    {"STENCIL", kTargetStencil, ""},
    {"RENDER", kTargetRender, ""},
    {"BOTH", kTargetBoth, ""},
    {"STENCIL_NOZTEST", kTargetStencilNoZTest, ""},
    {"ZBUFFER", kTargetZBuffer, ""},
    {"INCREMENT", kStencilIncrement, ""},
    {"DECREMENT", kStencilDecrement, ""},
    {"SET_ONE", kStencilSetOne, ""},
    {"EQUAL_ZERO", kStencilEqualZero, ""},
    {"EQUAL_ONE", kStencilEqualOne, ""},
    {"ALWAYS", kValueAlways, "Always"},
    {"NOT_ONE", kStencilNotOne, ""},
    {"NOT_ZERO", kStencilNotZero, ""},
    {"LEQUAL_ONE", kStencilLessEqualOne, ""},
    {"GEQUAL_ONE", kStencilGreaterEqualOne, ""},
    {"SMOOTH", 547, "Gouraud"},
    {"FLAT", 548, "Flat"},
    {"OFFSET_0", 549, "0"},
    {"OFFSET_1", 550, "1"},
    {"OFFSET_2", 551, "2"},
    {"OFFSET_3", 552, "3"},
    {"OFFSET_4", 553, "4"},
    {"OFFSET_5", 554, "5"},
    {"OFFSET_6", 555, "6"},
    {"OFFSET_7", 556, "7"},
    {"NEVER", 557, "Never"},
    {"LESS", 558, "Less"},
    {"EQUAL", 559, "Equal"},
    {"LEQUAL", 560, "LessEqual"},
    {"GREATER", 561, "Greater"},
    {"NOTEQUAL", 562, "NotEqual"},
    {"GEQUAL", 563, "GreaterEqual"},
    {"SELECTARG1", 564, "SelectArg1"},
    {"SELECTARG2", 565, "SelectArg2"},
    {"CLAMP", 568, "Clamp"},
    {"REPEAT", 569, "Wrap"},
    {"LINEAR", 566, "Linear"},
    {nullptr, 0, nullptr},
};

// Compares whole keywords, case included, and returns a row of the static table or null. The scan
// stops at the null keyword, so new rows must go before it. The keyword itself must not be null,
// since strcmp reads it.
const StateRow* findStateRow(const char* keyword) {
  for (const StateRow* row = kStateRows; row->keyword != nullptr; ++row) {
    if (strcmp(row->keyword, keyword) == 0) return row;
  }
  return nullptr;
}

// Works like findStateRow, on the value table. The rows are not sorted, so an unknown keyword
// costs a full scan.
const ValueRow* findValueRow(const char* keyword) {
  for (const ValueRow* row = kValueRows; row->keyword != nullptr; ++row) {
    if (strcmp(row->keyword, keyword) == 0) return row;
  }
  return nullptr;
}

// Reads upper-case digits only: 'F' is 15, while 'f' and any other character count 0. The
// terminator also counts 0, which parseRenderValue uses for missing digits.
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

// Writes every slot of the set. Those below kFirstTextureSlot get the undefined marker rather than
// 0, because 0 is itself a value a description can give, as "0X00"; the slots from there on start
// at 0.
void resetRenderStateSlots(RenderStateSet& set) {
  for (int i = 0; i < kRenderStateSlotCount; ++i) {
    set.slots[i] = i < kFirstTextureSlot ? kRenderStateUndefined : 0;
  }
}

// Unknown keywords give -1 and not 0, since slot 0 belongs to ALPHAOP[0]. Test the result before
// using it as an index.
int findRenderStateSlot(const char* keyword) {
  const StateRow* const row = findStateRow(keyword);
  return row != nullptr ? row->slot : -1;
}

// Null has two meanings here: the keyword is unknown, or it is RENDERTARGET or STENCIL, which have
// no effect name. findRenderStateSlot tells the two apart.
const char* findRenderStateEffectName(const char* keyword) {
  const StateRow* const row = findStateRow(keyword);
  return row != nullptr ? row->effectName : nullptr;
}

// The reverse lookup, from slot to effect name: 14 gives "ColorOp[2]". Null stands for a slot
// without a row as well as for a state without an effect name.
const char* renderStateSlotEffectName(int slot) {
  for (const StateRow* row = kStateRows; row->keyword != nullptr; ++row) {
    if (row->slot == slot) return row->effectName;
  }
  return nullptr;
}

// Returns null for an unknown keyword, but an empty string for a known one without an effect
// spelling, so callers need to test for both. Hex literals are not in the table and give null.
const char* findRenderValueEffectText(const char* keyword) {
  const ValueRow* const row = findValueRow(keyword);
  return row != nullptr ? row->effectText : nullptr;
}

// Reads a value keyword or a hex byte. Keywords yield their table code, literals 0 to 255, and
// anything else -1, so the result shows which kind was written.
int parseRenderValue(const char* text) {
  const ValueRow* const row = findValueRow(text);
  if (row != nullptr) return static_cast<int>(row->code);
  // The prefix needs an upper-case X. An empty text already fails at the first character, so
  // text[1] is not read beyond its end.
  if (text[0] != '0' || text[1] != 'X') return -1;
  // A missing digit counts 0, so "0X8" is 0x80.
  const char high = text[2];
  // The fourth character is read only when the third is not the terminator, which keeps a bare
  // "0X" within its text.
  const char low = high != '\0' ? text[3] : '\0';
  // "0X7F" gives 16 * 7 + 15 = 127. Characters after the second digit are ignored, so "0X123"
  // reads as 0x12, which is 18.
  return 16 * hexDigitValue(high) + hexDigitValue(low);
}

// Turns a code back into text: a hex byte below 256, otherwise the keyword rather than the effect
// spelling, or null for an unknown code. Hex results share one static buffer, so the next such
// call overwrites them; copy the text to keep it, and do not call this from several threads at
// once.
const char* renderValueText(uint32_t code) {
  static char hexText[8];
  static const char kHexDigits[] = "0123456789ABCDEF";
  // The bound keeps code >> 4 within the 16 digits. For 200 the halves are 12 and 8, giving
  // "0xC8".
  if (code < 256) {
    snprintf(hexText, sizeof(hexText), "0x%c%c", kHexDigits[code >> 4], kHexDigits[code & 15]);
    return hexText;
  }
  for (const ValueRow* row = kValueRows; row->keyword != nullptr; ++row) {
    if (row->code == code) return row->keyword;
  }
  return nullptr;
}

}  // namespace kro
