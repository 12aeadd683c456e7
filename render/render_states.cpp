// Renderer::setState: the one switch through which the engine changes device
// state and the one- and two-letter settings that mirror it. This file holds
// the switch, the settings-only categories and the 2D batch switch.
#include "render/render_state_groups.h"
#include "render/renderer.h"

namespace kro {

namespace {

// Categories whose states affect how queued 2D triangles look: the batch is
// drawn before they change anything. The stencil category flushes itself,
// after testing that a stencil buffer exists.
bool flushesBatch(int32_t category) {
  // The test looks at the category alone, so a code that turns out to change nothing still draws
  // the batch.
  return category == 4 || category == 5 || category == 6 || category == 9 || category == 10 || category == 21;
}

// One row: when setState gets this category with this code, the setting called name becomes value.
// The narrow types bound what a row can hold, up to 127 for a category and 32767 for a code.
struct SettingWrite {
  int8_t category;
  int16_t code;
  const char* name;
  int32_t value;
};

// Category and code must both match, because codes repeat between categories: 73 writes "F" = 0 in
// category 24 but "L" = 2 in category 28. For categories 8, 19 and 29 a row here also wins over
// the fallback that setState has for them.
constexpr SettingWrite kSettingWrites[] = {
    {7, 8, "Y", 1},    {7, 9, "Y", 0},    {7, 11, "Z", 1},   {7, 12, "Z", 0},
    {7, 15, "X", 1},   {7, 16, "X", 0},   {7, 66, "W", 0},   {7, 67, "W", 1},
    {8, 36, "M", 1},   {8, 37, "M", 0},
    {16, 51, "K", 1},  {16, 50, "K", 0},
    {17, 52, "E", 1},  {17, 53, "E", 0},
    {18, 52, "d", 1},  {18, 53, "d", 0},  {18, 54, "d", 2},
    {19, 55, "e", 1},
    {22, 1, "R", 1},   {22, 0, "R", 0},
    {24, 63, "F", 1},  {24, 64, "F", 2},  {24, 73, "F", 0},  {24, 79, "H", 1},  {24, 80, "H", 0},
    {28, 68, "L", 1},  {28, 69, "L", 0},  {28, 73, "L", 2},  {28, 74, "L", 3},
    {29, 71, "V", 1},  {29, 72, "V", 0},
    {30, 1, "Stencil : Replace at End", 1}, {30, 0, "Stencil : Replace at End", 0},
    {33, 77, "I", 1},  {33, 78, "I", 0},
    {36, 264, "PC", 1}, {36, 265, "PC", 0},
};

// Codes other than 0 and 1 leave the state as it is, unlike category 13, where everything but 1
// switches off.
void setOnOffState(Renderer& r, D3DRENDERSTATETYPE state, int32_t code) {
  if (code == 1) setRenderState(r, state, TRUE);
  if (code == 0) setRenderState(r, state, FALSE);
}

}  // namespace

// The result tells setState whether a row matched, so that categories 8, 19 and 29 can treat the
// remaining codes in their own way.
bool writeNamedSetting(Renderer& r, int32_t category, int32_t code) {
  for (const SettingWrite& w : kSettingWrites) {
    if (w.category == category && w.code == code) {
      *r.settingRef(w.name) = w.value;
      return true;
    }
  }
  return false;
}

// The low ten bits are tried first as a plain code, and the high bits count only when that code is
// not listed. So 0xC00 + 59 sets just "b" = 1, while 0xC00 alone sets "c" = 2 and "a" = 0.
void setTechniqueOptions(Renderer& r, int32_t value) {
  const int32_t low = value & 0x3FF;
  const int32_t high = value & ~0x3FF;
  switch (low) {
    case 59: *r.settingRef("b") = 1; break;
    case 62: *r.settingRef("b") = 0; break;
    case 60: *r.settingRef("a") = 1; break;
    case 70: *r.settingRef("a") = 2; break;
    case 61: *r.settingRef("a") = 0; break;
    default:
      // These compare all the high bits at once, so one additional bit makes the match fail.
      if (high == 0x3C00 || high == 0x1C00) {
        *r.settingRef("c") = 0;
        *r.settingRef("a") = 0;
      } else if (high == 0xC00) {
        *r.settingRef("c") = 2;
        *r.settingRef("a") = 0;
      } else if (high == 0x400) {
        *r.settingRef("c") = 3;
      }
      // A single-bit test, whatever the other high bits are: 0x4400 matches no comparison above
      // and gets "c" = 3 here.
      if ((value & 0x4000) != 0) *r.settingRef("c") = 3;
      break;
  }
  // Every code of the category chooses the world effects' techniques again.
  r.chooseTechniques();
}

// Code 1 allocates 512 * 3 * 28 = 43008 bytes once and reuses them when called again. Both codes
// set the triangle count to 0 without drawing, so whatever is still queued is dropped.
void setBatchState(Renderer& r, int32_t code) {
  if (code == 1) {
    if (r.batchVertices == nullptr) r.batchVertices = new uint8_t[kBatchBytes];
    r.batchTriangles = 0;
  } else if (code == 0) {
    delete[] r.batchVertices;
    r.batchVertices = nullptr;
    r.batchTriangles = 0;
  }
}

void Renderer::setState(int32_t category, int32_t value) {
  if (flushesBatch(category)) flush2D();
  switch (category) {
    case 1: setDepthState(*this, value); break;
    case 4: setCullState(*this, value); break;
    case 5: setStage0State(*this, value); break;
    case 6: setBlendState(*this, value); break;
    case 8:
      if (!writeNamedSetting(*this, category, value)) setOffscreenTargetOptions(*this, value);
      break;
    case 9: setTargetState(*this, value); break;
    case 10: setLightingState(*this, value); break;
    case 11: setDepthBiasState(*this, value); break;
    case 12: setStencilState(*this, value); break;
    case 13: setRenderState(*this, D3DRS_DITHERENABLE, value == 1 ? TRUE : FALSE); break;
    case 14: setStage1State(*this, value); break;
    case 15: setSpecularState(*this, value); break;
    // Code 55 sets "e" to 1 through the table; every other code clears it.
    case 19:
      if (!writeNamedSetting(*this, category, value)) *settingRef("e") = 0;
      break;
    case 20: textureIdOffset = value; break;
    case 21: setAlphaTestState(*this, value); break;
    case 23: setTechniqueOptions(*this, value); break;
    case 25: textureIdOffset2 = value; break;
    case 26: textureIdOffset3 = value; break;
    case 27: setBatchState(*this, value); break;
    // Codes 71 and 72 are table rows for "V"; 0 and 1 fall through to the same batch switch as
    // category 27.
    case 29:
      if (!writeNamedSetting(*this, category, value)) setBatchState(*this, value);
      break;
    case 31: setOnOffState(*this, D3DRS_CLIPPING, value); break;
    case 32: setOnOffState(*this, D3DRS_ANTIALIASEDLINEENABLE, value); break;
    case 34: setSamplerFilterState(*this, value); break;
    // Values outside 1 to 15 become 1, not the nearest bound: 15 stays 15, but 16 gives 1.
    case 35: *settingRef("B") = value >= 1 && value <= 15 ? value : 1; break;
    // Categories made only of table rows end here, and a pair without a row is ignored.
    default: writeNamedSetting(*this, category, value); break;
  }
}

}  // namespace kro
