// [RENDER_STATE] sections: parsed into state slots, written back per pass as
// effect state assignments with the stencil and render-target presets.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "foundation/tokenizer.h"
#include "shader/render_state_tables.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

// Reads state sections into the shared renderStateSlots and writes a pass back as effect text.
// parseRenderStates stores value codes and texture references in the slots. emitPassStates
// overwrites the same slots with its pass's entry of passStates, so a parsed result has to be
// taken out before a pass is written. Ordinary slots become one assignment each, while the stencil
// and target slots pick a preset, a group of fixed lines from the tables here.
struct PresetLines {
  uint32_t code;
  // Entries a preset leaves out are null, and emitPassStates skips them. kTargetStencil fills all
  // eight, so a longer preset needs a larger array.
  const char* lines[8];
};

// None of these lines sets StencilEnable; in this output that is left to the target presets.
const PresetLines kStencilPresets[] = {
    {kStencilIncrement,
     {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;",
      "StencilPass = Incr;"}},
    {kStencilDecrement,
     {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;",
      "StencilPass = Decr;"}},
    {kStencilSetOne,
     {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;",
      "StencilPass = Replace;"}},
    {kStencilEqualZero, {"StencilRef = 0x0;", "StencilFunc = Equal;", "StencilPass = Replace;"}},
    {kStencilEqualOne, {"StencilRef = 0x1;", "StencilFunc = Equal;", "StencilPass = Replace;"}},
    {kValueAlways, {"StencilRef = 0x1;", "StencilFunc = Always;", "StencilPass = Replace;"}},
    {kStencilNotOne, {"StencilRef = 0x1;", "StencilFunc = NotEqual;", "StencilPass = Replace;"}},
    {kStencilNotZero, {"StencilRef = 0x0;", "StencilFunc = NotEqual;", "StencilPass = Replace;"}},
    {kStencilLessEqualOne,
     {"StencilRef = 0x1;", "StencilFunc = LessEqual;", "StencilPass = Replace;"}},
    {kStencilGreaterEqualOne,
     {"StencilRef = 0x1;", "StencilFunc = GreaterEqual;", "StencilPass = Replace;"}},
};

const PresetLines kTargetPresets[] = {
    {kTargetStencil,
     {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;",
      "StencilZFail = Keep;", "StencilFail = Keep;", "StencilEnable = True;",
      "ShadeMode = Flat;"}},
    {kTargetRender, {"StencilEnable = False;", "ShadeMode = Gouraud;"}},
    {kTargetBoth,
     {"StencilEnable = True;", "StencilZFail = Keep;", "StencilFail = Keep;",
      "ShadeMode = Gouraud;"}},
    {kTargetStencilNoZTest,
     {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;",
      "StencilZFail = Replace;", "StencilFail = Keep;", "StencilEnable = True;",
      "ShadeMode = Flat;"}},
    {kTargetZBuffer,
     {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;",
      "ZWriteEnable = True;"}},
};

template <int N>
const PresetLines* findPreset(const PresetLines (&presets)[N], uint32_t code) {
  for (const PresetLines& preset : presets) {
    if (preset.code == code) return &preset;
  }
  // Also reached for kRenderStateUndefined (500), which neither table lists, so an unset slot adds
  // no preset lines.
  return nullptr;
}

void setError(const char* word) {
  // Each call replaces the previous text: after several bad words only the last can be read.
  snprintf(renderStateError, sizeof(renderStateError), "Error: RS:'%s'", word);
}

// Reads the next word with its blanks removed into word; false at the end.
bool readWord(const char* text, int* pos, char (&word)[kTokenBufferSize]) {
  const char* const token = nextWord(text, pos);
  if (token == nullptr) return false;
  snprintf(word, sizeof(word), "%s", token);
  removeBlanks(word);
  return true;
}

}  // namespace

bool ShaderTranslator::parseRenderStates(const char* text, int* pos) {
  bool result = true;
  char word[kTokenBufferSize];
  char value[kTokenBufferSize];
  while (true) {
    // Kept so that a word opening the next section can be given back by resetting pos.
    const int start = *pos;
    if (!readWord(text, pos, word)) {
      *pos = start;
      return result;
    }
    toUpperCase(word);
    // Only a leading '[' ends the section, so TEXTURE[n] gets past this test.
    if (word[0] == '[') {
      *pos = start;
      return result;
    }
    if (hasSubstring(word, "TEXTURE[")) {
      int stage = -1;
      for (int i = 0; i < kMaxTextures && stage < 0; ++i) {
        char binding[32];
        snprintf(binding, sizeof(binding), "TEXTURE[%d]", i);
        // Whole words are compared, so TEXTURE[0] to TEXTURE[15] match, while TEXTURE[16] or
        // TEXTURE[01] leave stage at -1.
        if (strcmp(word, binding) == 0) stage = i;
      }
      if (stage < 0) {
        setError(word);
        result = false;
        continue;
      }
      // The texture name is not upper-cased like other values, because strcmp compares it with
      // textureNames.
      if (!readWord(text, pos, value)) {
        setError(word);
        return false;
      }
      uint32_t reference = 0;
      for (int t = 0; t < kMaxTextures; ++t) {
        if (textureNames[t] != nullptr && strcmp(textureNames[t], value) == 0) {
          // Stored plus one because 0 means no texture. The loop runs on after a match, so a name
          // held at 2 and 5 gives 6.
          reference = static_cast<uint32_t>(t) + 1;
        }
      }
      renderStateSlots.slots[kFirstTextureSlot + stage] = reference;
      if (reference == 0) {
        setError(value);
        result = false;
      }
      continue;
    }
    const int slot = findRenderStateSlot(word);
    // An unknown keyword is no error; the word after it is then tried as a keyword itself.
    if (slot < 0) continue;
    // A state keyword at the very end of the text has no value; the section ends.
    if (!readWord(text, pos, value)) return result;
    toUpperCase(value);
    const int code = parseRenderValue(value);
    if (code < 0) {
      setError(value);
      result = false;
    } else {
      renderStateSlots.slots[slot] = static_cast<uint32_t>(code);
    }
  }
}

void ShaderTranslator::emitPassHeader(int pass) {
  emitf(outputLines, "PASS P%d", pass);
  emitf(outputLines, "{");
}

void ShaderTranslator::emitPassStates(int technique, int pass) {
  renderStateSlots = passStates[technique * kMaxPasses + pass];
  for (int i = 0; i < kMaxTextures; ++i) {
    const uint32_t reference = renderStateSlots.slots[kFirstTextureSlot + i];
    // The upper bound protects the lookup below, where reference 3 reads textureNames[2].
    if (reference == 0 || reference > kMaxTextures) continue;
    const char* const name = textureNames[reference - 1];
    if (name != nullptr) emitf(outputLines, "Texture[%d] = <%s>;", i, name);
  }
  // Stops before slots 61 and 62, whose codes select presets and have no assignment of their own.
  for (int slot = 0; slot <= 60; ++slot) {
    const uint32_t code = renderStateSlots.slots[slot];
    if (code == kRenderStateUndefined) continue;
    const char* const stateName = renderStateSlotEffectName(slot);
    const char* valueText = renderValueText(code);
    // Small codes are printed as hexadecimal, 255 as 0xFF. A larger code takes two steps, from
    // code to keyword and from keyword to effect text.
    if (code >= 256 && valueText != nullptr) valueText = findRenderValueEffectText(valueText);
    emitf(outputLines, "%s = %s;", stateName != nullptr ? stateName : "",
          valueText != nullptr ? valueText : "");
  }
  const PresetLines* const stencil = findPreset(kStencilPresets, renderStateSlots.slots[kStencilSlot]);
  const PresetLines* const target = findPreset(kTargetPresets, renderStateSlots.slots[kRenderTargetSlot]);
  // The target preset is written last: kStencilEqualOne with kTargetStencil gives StencilFunc =
  // Equal first and StencilFunc = Always after it.
  for (const PresetLines* preset : {stencil, target}) {
    if (preset == nullptr) continue;
    for (const char* line : preset->lines) {
      if (line != nullptr) emitf(outputLines, "%s", line);
    }
  }
  emitf(outputLines, "%s", "");
}

}  // namespace kro
