/*
 * Checks that setState(category, code) changes exactly the device states, settings and Renderer
 * fields listed for it and leaves the rest alone. A table of cases drives the main test: sentinels
 * are written everywhere, the case's starting values go on top, setState runs, and each watched
 * value must equal the listed one or its sentinel. The cases share one Renderer and one device, so
 * the back buffer and an absent batch are restored after each. Separate tests cover reference
 * counts of the saved back buffer, refused targets, a missing stencil buffer, the drawing of
 * queued quads and a Renderer without a device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/renderer.h"
#include "tests/render/renderer_on_device.h"

namespace kro {
namespace {

// Written into every device state, Renderer field and setting before a case,
// so that whatever a case does not write is seen unchanged.
constexpr DWORD kStateSentinel = 0xA5A5A5A5;
// Small enough for a signed byte, so it also survives in the byte fields: -7 is stored as 249 and
// read back as -7. No case may list it as a written value, or a missing write would go unnoticed.
constexpr int32_t kSentinel = -7;
// The materials set by the cases hold 0, 1, 20 and 60, so a negative value can only be left over
// from prepare.
constexpr float kMaterialSentinel = -1.0f;

// Every setting the categories write.
constexpr const char* kSettingNames[] = {"Q", "P", "N", "Y", "Z", "X", "W", "M", "J", "U", "K", "E", "d",
                                         "e", "R", "a", "b", "c", "F", "H", "L", "V", "I", "B", "PC",
                                         "Stencil : Replace at End"};

// The device table a write goes to: render states, texture stage states of stage 0 or 1, sampler
// states of sampler 0 or 1. check() turns each kind into one of its expected arrays.
enum Kind { RS, TS0, TS1, SS0, SS1 };
// state is used directly as the index into the device's table, and value is the raw DWORD, so
// float states have to pass through bits() first.
struct Write {
  Kind kind;
  int state;
  DWORD value;
};

// The order matters. Fields before kBatchTriangles start at the sentinel, while the two batch
// fields start at 0, and both prepare() and check() draw that line by comparing with
// kBatchTriangles. A new field that takes the sentinel goes before it.
enum Field {
  kStage0Op,
  kStage1Op,
  kSpecular,
  kTexture0,
  kTexture1,
  kOffset1,
  kOffset2,
  kOffset3,
  kTargetsEnabled,
  kTargetCount,
  kBatchTriangles,
  kBatchAllocated,
  kFieldCount
};
// For kBatchAllocated the value is 1 or 0, for an array that exists or not.
struct FieldValue {
  Field field;
  int32_t value;
};
// The name has to be in kSettingNames too, because check() looks at no other settings.
struct SettingValue {
  const char* name;
  int32_t value;
};

// One call of setState with everything it may change. An empty list is a claim as well: nothing of
// that sort is written. The same category and code may come up several times with different
// starting values.
struct Case {
  int32_t category;
  int32_t code;
  std::vector<Write> writes;            // exactly the device states written
  std::vector<SettingValue> settings;   // exactly the settings written
  std::vector<FieldValue> fields;       // exactly the Renderer fields written
  // Starting values laid over the sentinels. They are also what check() expects afterwards, unless
  // settings or fields names the same entry with a new value.
  std::vector<SettingValue> givenSettings = {};
  std::vector<FieldValue> givenFields = {};
  // An index into the target arrays, not a code: codes 14 and 38 both lead to index 0, while
  // currentTarget must hold the code itself.
  int target = -1;                      // off-screen target in force after, -1 the back buffer
  // Null means that the sentinel material must still be in place.
  const D3DMATERIAL9* material = nullptr;
  bool unbindsTextures = false;
};

// Render states are DWORDs, so a float goes in as its bit pattern: -2.0f becomes 0xC0000000. The
// depth bias cases need this; there the slope scale is minus half the code, so 4 gives -2.0 and -3
// gives 1.5.
DWORD bits(float value) {
  DWORD b = 0;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

// The members are diffuse, ambient, specular, emissive and power.
constexpr D3DMATERIAL9 kWhiteMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 20.0f};
// Only specular is nonzero, so lit surfaces add highlights and no base colour.
constexpr D3DMATERIAL9 kHighlightMaterial = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, 60.0f};

// The writes of a code that changes the stencil buffer. STENCILFUNC and STENCILZFAIL are left out
// on purpose, so check() demands that they keep their sentinels; the cases with "U" at 1 append
// the depth-fail write. Codes 1000 to 2000 carry the reference in the number: 1500 - 1000 = 500.
std::vector<Write> stencilOp(DWORD ref, DWORD pass) {
  return {{RS, D3DRS_STENCILREF, ref},
          {RS, D3DRS_STENCILMASK, 0xFFFFFFFF},
          {RS, D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
          {RS, D3DRS_STENCILPASS, pass},
          {RS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}};
}

// The writes of a code that tests against the stencil buffer. The two masks and STENCILZFAIL are
// absent and must stay untouched. Codes above 2000 carry the reference as well: 2003 - 2000 = 3,
// compared for equality, with REPLACE on pass in place of the default KEEP.
std::vector<Write> stencilFunc(DWORD ref, DWORD func, DWORD pass = D3DSTENCILOP_KEEP) {
  return {{RS, D3DRS_STENCILREF, ref},
          {RS, D3DRS_STENCILFUNC, func},
          {RS, D3DRS_STENCILPASS, pass},
          {RS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}};
}

// Takes the list by value, so shared lists such as stageArgs are extended in a copy and stay
// unchanged for the next case.
std::vector<Write> plus(std::vector<Write> writes, const Write& more) {
  writes.push_back(more);
  return writes;
}

// Builds the table of expectations. Categories 0, 37 and -1 and the codes a category does not know
// are listed with empty lists, which proves that they are ignored. Categories 1 and 9 still record
// an unknown code in "Q" or "J", as 263 and 99 show.
std::vector<Case> allCases() {
  // Shared by codes 1, 6 and 81 of category 5. Code 0 sets the operations without these arguments,
  // and unbinds the textures.
  const std::vector<Write> stageArgs = {{TS0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                        {TS0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                                        {TS0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                        {TS0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}};
  // Blending with ZERO and ONE gives source * 0 + destination * 1, so the colour stays as it was,
  // and with depth writes off too such a pass changes just the stencil buffer. Codes 19 and 34
  // differ in the depth-fail operation and in "U", which codes 22 and 23 of category 12 read
  // later.
  const std::vector<Write> stencilPass = {{RS, D3DRS_ALPHABLENDENABLE, TRUE},  {RS, D3DRS_SRCBLEND, D3DBLEND_ZERO},
                                          {RS, D3DRS_DESTBLEND, D3DBLEND_ONE}, {RS, D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
                                          {RS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}, {RS, D3DRS_ZENABLE, TRUE},
                                          {RS, D3DRS_ZWRITEENABLE, FALSE},     {RS, D3DRS_STENCILENABLE, TRUE},
                                          {RS, D3DRS_SHADEMODE, D3DSHADE_FLAT}};
  // Common to codes 21 and 57, which differ in whether depth is written.
  const std::vector<Write> stencilTest = {{RS, D3DRS_ZENABLE, TRUE},
                                          {RS, D3DRS_STENCILENABLE, TRUE},
                                          {RS, D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
                                          {RS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
                                          {RS, D3DRS_SHADEMODE, D3DSHADE_GOURAUD}};
  // In category 23 the low ten bits are looked at first: 0x400 + 59 has 59 there and sets "b" just
  // as 59 does, while 0xC00 has zeros there and is decided by its high part. In category 21 a
  // negative code still counts as a reference, so -5 arrives as 0xFFFFFFFB.
  std::vector<Case> cases = {
      // Depth: "Q" records every code.
      {1, 0, {{RS, D3DRS_ZENABLE, FALSE}, {RS, D3DRS_ZWRITEENABLE, FALSE}}, {{"Q", 0}}, {}},
      {1, 265, {{RS, D3DRS_ZENABLE, FALSE}, {RS, D3DRS_ZWRITEENABLE, FALSE}}, {{"Q", 265}}, {}},
      {1, 1, {{RS, D3DRS_ZENABLE, TRUE}, {RS, D3DRS_ZWRITEENABLE, TRUE}}, {{"Q", 1}}, {}},
      {1, 264, {{RS, D3DRS_ZENABLE, TRUE}, {RS, D3DRS_ZWRITEENABLE, TRUE}}, {{"Q", 264}}, {}},
      {1, 17, {{RS, D3DRS_ZWRITEENABLE, FALSE}}, {{"Q", 17}}, {}},
      {1, 256, {{RS, D3DRS_ZFUNC, D3DCMP_LESS}}, {{"Q", 256}}, {}},
      {1, 257, {{RS, D3DRS_ZFUNC, D3DCMP_GREATER}}, {{"Q", 257}}, {}},
      {1, 258, {{RS, D3DRS_ZFUNC, D3DCMP_ALWAYS}}, {{"Q", 258}}, {}},
      {1, 259, {{RS, D3DRS_ZFUNC, D3DCMP_LESSEQUAL}}, {{"Q", 259}}, {}},
      {1, 266, {{RS, D3DRS_ZFUNC, D3DCMP_LESSEQUAL}}, {{"Q", 266}}, {}},
      {1, 260, {{RS, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL}}, {{"Q", 260}}, {}},
      {1, 261, {{RS, D3DRS_ZFUNC, D3DCMP_EQUAL}}, {{"Q", 261}}, {}},
      {1, 262, {{RS, D3DRS_ZFUNC, D3DCMP_NOTEQUAL}}, {{"Q", 262}}, {}},
      {1, 263, {}, {{"Q", 263}}, {}},
      {2, 1, {}, {}, {}},
      {3, 1, {}, {}, {}},
      // Culling.
      {4, 0, {{RS, D3DRS_CULLMODE, D3DCULL_NONE}}, {}, {}},
      {4, 4, {{RS, D3DRS_CULLMODE, D3DCULL_CW}}, {{"P", 0}}, {}},
      {4, 5, {{RS, D3DRS_CULLMODE, D3DCULL_CCW}}, {{"P", 1}}, {}},
      {4, 3, {}, {}, {}},
      // Texture stage 0 and wrapping.
      {5, 0, {{TS0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {TS0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}}, {},
       {{kTexture0, kNoTexture}, {kTexture1, kNoTexture}}, {}, {}, -1, nullptr, true},
      {5, 1, plus(plus(stageArgs, {TS0, D3DTSS_COLOROP, D3DTOP_MODULATE}), {TS0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}),
       {}, {}},
      {5, 6, plus(stageArgs, {TS0, D3DTSS_COLOROP, D3DTOP_MODULATE}), {}, {{kStage0Op, D3DTOP_MODULATE}}},
      {5, 81, plus(stageArgs, {TS0, D3DTSS_COLOROP, D3DTOP_ADD}), {}, {{kStage0Op, D3DTOP_ADD}}},
      {5, 82, {{RS, D3DRS_WRAP0, 3}, {RS, D3DRS_WRAP1, 3}}, {}, {}},
      {5, 83, {{RS, D3DRS_WRAP0, 0}, {RS, D3DRS_WRAP1, 0}}, {}, {}},
      {5, 2, {}, {}, {}},
      // Blending.
      {6, 0, {{RS, D3DRS_ALPHABLENDENABLE, FALSE}}, {{"N", 0}}, {}},
      {6, 1,
       {{RS, D3DRS_ALPHABLENDENABLE, TRUE},
        {RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}},
       {{"N", 0}}, {}},
      {6, 18,
       {{RS, D3DRS_ALPHABLENDENABLE, TRUE}, {RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {RS, D3DRS_DESTBLEND, D3DBLEND_ONE}},
       {{"N", 1}}, {}},
      {6, 49,
       {{RS, D3DRS_ALPHABLENDENABLE, TRUE}, {RS, D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR}, {RS, D3DRS_DESTBLEND, D3DBLEND_ZERO}},
       {}, {}},
      {6, 58,
       {{RS, D3DRS_ALPHABLENDENABLE, TRUE},
        {RS, D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA},
        {RS, D3DRS_DESTBLEND, D3DBLEND_SRCALPHA}},
       {{"N", 2}}, {}},
      {6, 2, {}, {}, {}},
      // Options of textures created later.
      {7, 8, {}, {{"Y", 1}}, {}},
      {7, 9, {}, {{"Y", 0}}, {}},
      {7, 11, {}, {{"Z", 1}}, {}},
      {7, 12, {}, {{"Z", 0}}, {}},
      {7, 15, {}, {{"X", 1}}, {}},
      {7, 16, {}, {{"X", 0}}, {}},
      {7, 66, {}, {{"W", 0}}, {}},
      {7, 67, {}, {{"W", 1}}, {}},
      {7, 10, {}, {}, {}},
      // Off-screen targets made at device creation.
      {8, 0, {}, {}, {{kTargetsEnabled, 0}}},
      {8, 1, {}, {}, {{kTargetsEnabled, 1}, {kTargetCount, 1}}},
      {8, 36, {}, {{"M", 1}}, {}},
      {8, 37, {}, {{"M", 0}}, {}},
      {8, 48, {}, {}, {}},
      // Render target and pass presets: "J" records every code.
      {9, 13, {}, {{"J", 13}}, {}},
      {9, 14, {}, {{"J", 14}}, {}, {}, {}, 0},
      {9, 19, plus(stencilPass, {RS, D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP}), {{"J", 19}, {"U", 0}}, {}},
      {9, 34, plus(stencilPass, {RS, D3DRS_STENCILZFAIL, D3DSTENCILOP_REPLACE}), {{"J", 34}, {"U", 1}}, {}},
      {9, 35,
       {{RS, D3DRS_ALPHABLENDENABLE, TRUE},
        {RS, D3DRS_SRCBLEND, D3DBLEND_ZERO},
        {RS, D3DRS_DESTBLEND, D3DBLEND_ONE},
        {RS, D3DRS_ZWRITEENABLE, TRUE}},
       {{"J", 35}}, {}},
      {9, 20,
       {{RS, D3DRS_SRCBLEND, D3DBLEND_ONE},
        {RS, D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {RS, D3DRS_ZENABLE, TRUE},
        {RS, D3DRS_ZWRITEENABLE, TRUE},
        {RS, D3DRS_STENCILENABLE, FALSE},
        {RS, D3DRS_SHADEMODE, D3DSHADE_GOURAUD}},
       {{"J", 20}}, {}},
      {9, 21, plus(stencilTest, {RS, D3DRS_ZWRITEENABLE, FALSE}), {{"J", 21}}, {}},
      {9, 57, plus(stencilTest, {RS, D3DRS_ZWRITEENABLE, TRUE}), {{"J", 57}}, {}},
      {9, 99, {}, {{"J", 99}}, {}},
      // Lighting: specular follows specularEnabled, which lighting off leaves alone.
      {10, 1, {{RS, D3DRS_LIGHTING, TRUE}, {RS, D3DRS_SPECULARENABLE, 1}}, {}, {}, {}, {{kSpecular, 1}}, -1,
       &kWhiteMaterial},
      {10, 1, {{RS, D3DRS_LIGHTING, TRUE}, {RS, D3DRS_SPECULARENABLE, 0}}, {}, {}, {}, {{kSpecular, 0}}, -1,
       &kWhiteMaterial},
      {10, 0, {{RS, D3DRS_LIGHTING, FALSE}, {RS, D3DRS_SPECULARENABLE, FALSE}}, {}, {}},
      {10, 7, {{RS, D3DRS_LIGHTING, FALSE}, {RS, D3DRS_SPECULARENABLE, FALSE}}, {}, {}},
      // Depth bias.
      {11, 0, {{RS, D3DRS_DEPTHBIAS, bits(0.0f)}, {RS, D3DRS_SLOPESCALEDEPTHBIAS, bits(0.0f)}}, {}, {}},
      {11, 4, {{RS, D3DRS_DEPTHBIAS, bits(0.0f)}, {RS, D3DRS_SLOPESCALEDEPTHBIAS, bits(-2.0f)}}, {}, {}},
      {11, -3, {{RS, D3DRS_DEPTHBIAS, bits(0.0f)}, {RS, D3DRS_SLOPESCALEDEPTHBIAS, bits(1.5f)}}, {}, {}},
      // Stencil; 22 and 23 act on depth failures too after the preset that set "U" to 1.
      {12, 22, stencilOp(1, D3DSTENCILOP_INCR), {}, {}, {{"U", 0}}},
      {12, 22, plus(stencilOp(1, D3DSTENCILOP_INCR), {RS, D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR}), {}, {}, {{"U", 1}}},
      {12, 23, stencilOp(1, D3DSTENCILOP_DECR), {}, {}, {{"U", 0}}},
      {12, 23, plus(stencilOp(1, D3DSTENCILOP_DECR), {RS, D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR}), {}, {}, {{"U", 1}}},
      {12, 24, stencilOp(1, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 65, stencilOp(0, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 32, stencilOp(1, D3DSTENCILOP_INCRSAT), {}, {}},
      {12, 33, stencilOp(1, D3DSTENCILOP_DECRSAT), {}, {}},
      {12, 25, stencilFunc(0, D3DCMP_EQUAL), {}, {}},
      {12, 26, stencilFunc(1, D3DCMP_EQUAL), {}, {}},
      {12, 28, stencilFunc(1, D3DCMP_NOTEQUAL), {}, {}},
      {12, 29, stencilFunc(0, D3DCMP_NOTEQUAL), {}, {}},
      {12, 30, stencilFunc(1, D3DCMP_LESSEQUAL), {}, {}},
      {12, 31, stencilFunc(1, D3DCMP_GREATEREQUAL), {}, {}},
      {12, 258, stencilFunc(1, D3DCMP_ALWAYS), {}, {}},
      {12, 74,
       {{RS, D3DRS_STENCILREF, 0},
        {RS, D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL},
        {RS, D3DRS_STENCILMASK, 0xFFFFFFFF},
        {RS, D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {RS, D3DRS_STENCILPASS, D3DSTENCILOP_ZERO},
        {RS, D3DRS_STENCILFAIL, D3DSTENCILOP_INCR},
        {RS, D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR}},
       {}, {}},
      {12, 75, stencilFunc(0, D3DCMP_NOTEQUAL, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 76, stencilFunc(0, D3DCMP_EQUAL, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 27, {}, {}, {}},
      {12, 999, {}, {}, {}},
      {12, 1000, stencilOp(0, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 1500, stencilOp(500, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 2000, stencilOp(1000, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 2001, stencilFunc(1, D3DCMP_EQUAL, D3DSTENCILOP_REPLACE), {}, {}},
      {12, 2003, stencilFunc(3, D3DCMP_EQUAL, D3DSTENCILOP_REPLACE), {}, {}},
      // Dithering.
      {13, 1, {{RS, D3DRS_DITHERENABLE, TRUE}}, {}, {}},
      {13, 0, {{RS, D3DRS_DITHERENABLE, FALSE}}, {}, {}},
      {13, 5, {{RS, D3DRS_DITHERENABLE, FALSE}}, {}, {}},
      // Texture stage 1.
      {14, 0, {{TS1, D3DTSS_COLOROP, D3DTOP_DISABLE}, {TS1, D3DTSS_ALPHAOP, D3DTOP_DISABLE}}, {},
       {{kTexture0, kNoTexture}, {kTexture1, kNoTexture}}, {}, {}, -1, nullptr, true},
      {14, 1, {{TS1, D3DTSS_COLORARG1, D3DTA_TEXTURE}, {TS1, D3DTSS_COLORARG2, D3DTA_CURRENT}}, {}, {}},
      {14, 6, {{TS1, D3DTSS_COLOROP, D3DTOP_MODULATE}}, {}, {{kStage1Op, D3DTOP_MODULATE}}},
      {14, 81, {{TS1, D3DTSS_COLOROP, D3DTOP_ADD}}, {}, {{kStage1Op, D3DTOP_ADD}}},
      {14, 83, {}, {}, {}},
      // Specular; 54 leaves lighting on with highlights only.
      {15, 1, {{RS, D3DRS_SPECULARENABLE, TRUE}}, {}, {{kSpecular, 1}}},
      {15, 0, {{RS, D3DRS_SPECULARENABLE, FALSE}}, {}, {{kSpecular, 0}}},
      {15, 54, {{RS, D3DRS_SPECULARENABLE, TRUE}, {RS, D3DRS_LIGHTING, TRUE}}, {}, {{kSpecular, 1}}, {}, {}, -1,
       &kHighlightMaterial},
      // Settings only.
      {16, 51, {}, {{"K", 1}}, {}},
      {16, 50, {}, {{"K", 0}}, {}},
      {16, 52, {}, {}, {}},
      {17, 52, {}, {{"E", 1}}, {}},
      {17, 53, {}, {{"E", 0}}, {}},
      {17, 54, {}, {}, {}},
      {18, 52, {}, {{"d", 1}}, {}},
      {18, 53, {}, {{"d", 0}}, {}},
      {18, 54, {}, {{"d", 2}}, {}},
      {18, 55, {}, {}, {}},
      {19, 55, {}, {{"e", 1}}, {}},
      {19, 7, {}, {{"e", 0}}, {}},
      {20, 128, {}, {}, {{kOffset1, 128}}},
      // Alpha test: codes up to 255 are the reference.
      {21, 128, {{RS, D3DRS_ALPHAREF, 128}}, {}, {}},
      {21, 255, {{RS, D3DRS_ALPHAREF, 255}}, {}, {}},
      {21, -5, {{RS, D3DRS_ALPHAREF, 0xFFFFFFFB}}, {}, {}},
      {21, 256, {{RS, D3DRS_ALPHAFUNC, D3DCMP_LESS}}, {}, {}},
      {21, 257, {{RS, D3DRS_ALPHAFUNC, D3DCMP_GREATER}}, {}, {}},
      {21, 258, {{RS, D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}}, {}, {}},
      {21, 259, {{RS, D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL}}, {}, {}},
      {21, 260, {{RS, D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}}, {}, {}},
      {21, 261, {{RS, D3DRS_ALPHAFUNC, D3DCMP_EQUAL}}, {}, {}},
      {21, 262, {{RS, D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL}}, {}, {}},
      {21, 263, {{RS, D3DRS_ALPHAFUNC, D3DCMP_NEVER}}, {}, {}},
      {21, 264, {{RS, D3DRS_ALPHATESTENABLE, TRUE}}, {}, {}},
      {21, 265, {{RS, D3DRS_ALPHATESTENABLE, FALSE}}, {}, {}},
      {21, 266, {}, {}, {}},
      {22, 1, {}, {{"R", 1}}, {}},
      {22, 0, {}, {{"R", 0}}, {}},
      {22, 2, {}, {}, {}},
      // Effect technique options: the low ten bits first, else the high part.
      {23, 59, {}, {{"b", 1}}, {}},
      {23, 62, {}, {{"b", 0}}, {}},
      {23, 60, {}, {{"a", 1}}, {}},
      {23, 70, {}, {{"a", 2}}, {}},
      {23, 61, {}, {{"a", 0}}, {}},
      {23, 0x400 + 59, {}, {{"b", 1}}, {}},
      {23, 0x3C00, {}, {{"c", 0}, {"a", 0}}, {}},
      {23, 0x1C00, {}, {{"c", 0}, {"a", 0}}, {}},
      {23, 0xC00, {}, {{"c", 2}, {"a", 0}}, {}},
      {23, 0x400, {}, {{"c", 3}}, {}},
      {23, 0x4000, {}, {{"c", 3}}, {}},
      {23, 0x4000 + 0xC00, {}, {{"c", 3}}, {}},
      {23, 0, {}, {}, {}},
      {24, 63, {}, {{"F", 1}}, {}},
      {24, 64, {}, {{"F", 2}}, {}},
      {24, 73, {}, {{"F", 0}}, {}},
      {24, 79, {}, {{"H", 1}}, {}},
      {24, 80, {}, {{"H", 0}}, {}},
      {24, 81, {}, {}, {}},
      {25, 256, {}, {}, {{kOffset2, 256}}},
      {26, 384, {}, {}, {{kOffset3, 384}}},
      // The 2D batch: 1 makes the array (an existing one stays), 0 frees it.
      {27, 1, {}, {}, {{kBatchAllocated, 1}, {kBatchTriangles, 0}}},
      {27, 1, {}, {}, {{kBatchTriangles, 0}}, {}, {{kBatchAllocated, 1}}},
      {27, 0, {}, {}, {{kBatchAllocated, 0}, {kBatchTriangles, 0}}, {}, {{kBatchAllocated, 1}}},
      {27, 2, {}, {}, {}},
      {28, 68, {}, {{"L", 1}}, {}},
      {28, 69, {}, {{"L", 0}}, {}},
      {28, 73, {}, {{"L", 2}}, {}},
      {28, 74, {}, {{"L", 3}}, {}},
      {28, 70, {}, {}, {}},
      {29, 71, {}, {{"V", 1}}, {}},
      {29, 72, {}, {{"V", 0}}, {}},
      {29, 1, {}, {}, {{kBatchAllocated, 1}, {kBatchTriangles, 0}}},
      {29, 0, {}, {}, {{kBatchAllocated, 0}, {kBatchTriangles, 0}}, {}, {{kBatchAllocated, 1}}},
      {30, 1, {}, {{"Stencil : Replace at End", 1}}, {}},
      {30, 0, {}, {{"Stencil : Replace at End", 0}}, {}},
      {30, 2, {}, {}, {}},
      {31, 1, {{RS, D3DRS_CLIPPING, TRUE}}, {}, {}},
      {31, 0, {{RS, D3DRS_CLIPPING, FALSE}}, {}, {}},
      {31, 2, {}, {}, {}},
      {32, 1, {{RS, D3DRS_ANTIALIASEDLINEENABLE, TRUE}}, {}, {}},
      {32, 0, {{RS, D3DRS_ANTIALIASEDLINEENABLE, FALSE}}, {}, {}},
      {32, 2, {}, {}, {}},
      {33, 77, {}, {{"I", 1}}, {}},
      {33, 78, {}, {{"I", 0}}, {}},
      {33, 79, {}, {}, {}},
      // Sampler filtering.
      {34, 84,
       {{SS0, D3DSAMP_MIPFILTER, D3DTEXF_NONE}, {SS0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
        {SS0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR}},
       {}, {}},
      {34, 85,
       {{SS1, D3DSAMP_MIPFILTER, D3DTEXF_NONE}, {SS1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
        {SS1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR}},
       {}, {}},
      {34, 86,
       {{SS0, D3DSAMP_MIPFILTER, D3DTEXF_NONE}, {SS0, D3DSAMP_MAGFILTER, D3DTEXF_NONE},
        {SS0, D3DSAMP_MINFILTER, D3DTEXF_NONE}},
       {}, {}},
      {34, 87,
       {{SS1, D3DSAMP_MIPFILTER, D3DTEXF_NONE}, {SS1, D3DSAMP_MAGFILTER, D3DTEXF_NONE},
        {SS1, D3DSAMP_MINFILTER, D3DTEXF_NONE}},
       {}, {}},
      {34, 88, {}, {}, {}},
      // Lightmap page slots: 1 to 15, anything else 1.
      {35, 1, {}, {{"B", 1}}, {}},
      {35, 7, {}, {{"B", 7}}, {}},
      {35, 15, {}, {{"B", 15}}, {}},
      {35, 0, {}, {{"B", 1}}, {}},
      {35, 16, {}, {{"B", 1}}, {}},
      {35, -3, {}, {{"B", 1}}, {}},
      {36, 264, {}, {{"PC", 1}}, {}},
      {36, 265, {}, {{"PC", 0}}, {}},
      {36, 1, {}, {}, {}},
      // Outside the categories.
      {0, 1, {}, {}, {}},
      {37, 1, {}, {}, {}},
      {-1, 1, {}, {}, {}},
  };
  // Adds two cases for each off-screen target. With the first code at 38, code 40 is k = 2:
  // category 8 asks for three targets, and category 9 selects index 2 and records 40 in "J".
  for (int k = 0; k < kOffscreenTargetCount; ++k) {
    const int32_t code = kFirstOffscreenTarget + k;
    cases.push_back({8, code, {}, {}, {{kTargetsEnabled, 1}, {kTargetCount, k + 1}}});
    cases.push_back({9, code, {}, {{"J", code}}, {}, {}, {}, k});
  }
  return cases;
}

// Adds real render targets, depth surfaces and a bound texture to the device of the base fixture,
// so that target switches and texture unbinding have something to act on.
class RenderStatesTest : public RendererOnDevice {
 protected:
  void SetUp() override {
    // The base comes first, because the Renderer and the device used below are made there.
    RendererOnDevice::SetUp();
    // Without this the stencil codes would write nothing; a test of its own covers that.
    r->stencilEnabled = 1;
    // Ten square targets of different edges, so each one's viewport is its own.
    for (int k = 0; k < kOffscreenTargetCount; ++k) {
      // Edges run from 32 to 104 in steps of 8. check() compares the viewport width and half of it
      // in the screen matrix, 16 for target 0 and 20 for target 1, so a mix-up of two targets
      // shows.
      const UINT edge = 32 + 8 * k;
      ASSERT_EQ(device->CreateTexture(edge, edge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                      &r->targetTextures[k], nullptr),
                D3D_OK);
      // The surface comes with a reference of its own, which is why TearDown releases it apart
      // from its texture.
      ASSERT_EQ(r->targetTextures[k]->GetSurfaceLevel(0, &r->targetSurfaces[k]), D3D_OK);
      ASSERT_EQ(device->CreateDepthStencilSurface(edge, edge, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                  &r->targetDepthSurfaces[k], nullptr),
                D3D_OK);
      r->targetViewports[k] = {0, 0, edge, edge, 0.0f, 1.0f};
    }
    r->currentTarget = kBackBufferTarget;
    // Choosing the back buffer while it is already in force applies r->viewport to the device, so
    // the field has to start with the device's real viewport.
    device->GetViewport(&r->viewport);
    // Bound to both stages before a case, it plays the sentinel's part for the texture bindings.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &stageTexture, nullptr), D3D_OK);
  }

  void TearDown() override {
    // Frees the batch array, if a test left one, while the Renderer still exists.
    r->setState(27, 0);
    // Unbinding drops the device's own references, so the Release below gives up the last one.
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    stageTexture->Release();
    for (int k = 0; k < kOffscreenTargetCount; ++k) {
      // The null checks are needed: one test empties the slot of target 3 itself.
      if (r->targetDepthSurfaces[k] != nullptr) r->targetDepthSurfaces[k]->Release();
      if (r->targetSurfaces[k] != nullptr) r->targetSurfaces[k]->Release();
      if (r->targetTextures[k] != nullptr) r->targetTextures[k]->Release();
    }
    // Comes last, so the objects made here are gone before the base fixture ends its device.
    RendererOnDevice::TearDown();
  }

  int32_t field(Field f) const {
    switch (f) {
      case kStage0Op: return r->stage0ColorOp;
      case kStage1Op: return r->stage1ColorOp;
      // The byte fields read back signed, so that the sentinel survives.
      case kSpecular: return static_cast<int8_t>(r->specularEnabled);
      case kTexture0: return r->currentTexture[0];
      case kTexture1: return r->currentTexture[1];
      case kOffset1: return r->textureIdOffset;
      case kOffset2: return r->textureIdOffset2;
      case kOffset3: return r->textureIdOffset3;
      case kTargetsEnabled: return static_cast<int8_t>(r->offscreenTargetsEnabled);
      case kTargetCount: return r->offscreenTargetCount;
      case kBatchTriangles: return r->batchTriangles;
      // Reports just whether the array exists; its address differs from run to run.
      case kBatchAllocated: return r->batchVertices != nullptr ? 1 : 0;
      case kFieldCount: break;
    }
    return 0;
  }

  // The counterpart of field(): what is stored here must read back equal there, sentinel included.
  void setField(Field f, int32_t value) {
    switch (f) {
      case kStage0Op: r->stage0ColorOp = value; break;
      case kStage1Op: r->stage1ColorOp = value; break;
      // -7 becomes 249 in the byte, and the signed cast in field() turns it back into -7.
      case kSpecular: r->specularEnabled = static_cast<uint8_t>(value); break;
      case kTexture0: r->currentTexture[0] = value; break;
      case kTexture1: r->currentTexture[1] = value; break;
      case kOffset1: r->textureIdOffset = value; break;
      case kOffset2: r->textureIdOffset2 = value; break;
      case kOffset3: r->textureIdOffset3 = value; break;
      case kTargetsEnabled: r->offscreenTargetsEnabled = static_cast<uint8_t>(value); break;
      case kTargetCount: r->offscreenTargetCount = value; break;
      case kBatchTriangles: r->batchTriangles = value; break;
      case kBatchAllocated:
        // The batch is switched with its own category; the other cases start without it.
        r->setState(27, value);
        break;
      case kFieldCount: break;
    }
  }

  // Sentinels everywhere, then the case's own starting values.
  void prepare(const Case& c) {
    // The sentinels go straight into the device's state, past its Set calls, since they are no
    // valid values for most of these states.
    DeviceState& s = device->state;
    for (DWORD& v : s.renderStates) v = kStateSentinel;
    for (auto& stage : s.stageStates) {
      for (DWORD& v : stage) v = kStateSentinel;
    }
    for (auto& sampler : s.samplerStates) {
      for (DWORD& v : sampler) v = kStateSentinel;
    }
    // check() compares with a material built the same way, so the two initialisers have to stay
    // alike.
    s.material = {{kMaterialSentinel, kMaterialSentinel, kMaterialSentinel, kMaterialSentinel}, {}, {}, {}, -1.0f};
    // Bound again for each case, because code 0 of categories 5 and 14 leaves both stages empty.
    device->SetTexture(0, stageTexture);
    device->SetTexture(1, stageTexture);
    // settingRef also creates a name that is missing. "Stencil : Replace at End" is not among the
    // defaults, so it first appears here.
    for (const char* name : kSettingNames) *r->settingRef(name) = kSentinel;
    // The batch starts empty and off: a flush of it is seen by its own test.
    for (int f = 0; f < kBatchTriangles; ++f) setField(static_cast<Field>(f), kSentinel);
    // Given values go in after the sentinels, so they win.
    for (const SettingValue& s2 : c.givenSettings) *r->settingRef(s2.name) = s2.value;
    // A given kBatchAllocated calls setState(27, value) at this point. That leaves the sentinels
    // alone, as the cases of category 27 list no device state and no setting.
    for (const FieldValue& f : c.givenFields) setField(f.field, f.value);
  }

  // Works out the complete expected state, sentinels first and the case's writes on top, and
  // compares all of it. A write too many fails just like a missing one.
  void check(const Case& c) {
    const DeviceState& s = device->state;
    // The expected arrays cover stages and samplers 0 and 1, the ones a Write can name.
    DWORD renderStates[kRenderStateCount];
    DWORD stageStates[2][kTextureStageStateCount];
    DWORD samplerStates[2][kSamplerStateCount];
    for (DWORD& v : renderStates) v = kStateSentinel;
    for (auto& stage : stageStates) {
      for (DWORD& v : stage) v = kStateSentinel;
    }
    for (auto& sampler : samplerStates) {
      for (DWORD& v : sampler) v = kStateSentinel;
    }
    // The writes carry no order: what counts is the value left in each state at the end.
    for (const Write& w : c.writes) {
      switch (w.kind) {
        case RS: renderStates[w.state] = w.value; break;
        case TS0: stageStates[0][w.state] = w.value; break;
        case TS1: stageStates[1][w.state] = w.value; break;
        case SS0: samplerStates[0][w.state] = w.value; break;
        case SS1: samplerStates[1][w.state] = w.value; break;
      }
    }
    for (int i = 0; i < kRenderStateCount; ++i) EXPECT_EQ(s.renderStates[i], renderStates[i]) << "render state " << i;
    for (int stage = 0; stage < kMaxTextureStages; ++stage) {
      for (int i = 0; i < kTextureStageStateCount; ++i) {
        // Stages from 2 on have no row in the expected array, so the condition also keeps the
        // index within its bounds; they must still hold the sentinel. Samplers are handled the
        // same way.
        EXPECT_EQ(s.stageStates[stage][i], stage < 2 ? stageStates[stage][i] : kStateSentinel)
            << "stage " << stage << " state " << i;
      }
    }
    for (int sampler = 0; sampler < kMaxSamplers; ++sampler) {
      for (int i = 0; i < kSamplerStateCount; ++i) {
        EXPECT_EQ(s.samplerStates[sampler][i], sampler < 2 ? samplerStates[sampler][i] : kStateSentinel)
            << "sampler " << sampler << " state " << i;
      }
    }

    const D3DMATERIAL9 sentinel = {{kMaterialSentinel, kMaterialSentinel, kMaterialSentinel, kMaterialSentinel},
                                   {}, {}, {}, -1.0f};
    const D3DMATERIAL9& material = c.material != nullptr ? *c.material : sentinel;
    // The structure is seventeen floats without padding, so comparing its bytes compares its
    // members.
    EXPECT_EQ(std::memcmp(&s.material, &material, sizeof material), 0) << "material";

    // A case that unbinds must clear both stages, even where its category is about one of them.
    IDirect3DTexture9* const bound = c.unbindsTextures ? nullptr : stageTexture;
    EXPECT_EQ(s.textures[0], bound);
    EXPECT_EQ(s.textures[1], bound);

    for (const char* name : kSettingNames) {
      // Three layers, the later ones winning: the sentinel, the case's starting value, the value
      // setState must write. For code 22 with "U" given as 1 the expectation stays 1, since the
      // case lists no write of it.
      int32_t expected = kSentinel;
      for (const SettingValue& v : c.givenSettings) {
        if (std::strcmp(v.name, name) == 0) expected = v.value;
      }
      for (const SettingValue& v : c.settings) {
        if (std::strcmp(v.name, name) == 0) expected = v.value;
      }
      EXPECT_EQ(r->getSetting(name), expected) << "setting " << name;
    }

    for (int f = 0; f < kFieldCount; ++f) {
      // prepare() gives the two batch fields no sentinel, so with nothing listed they are expected
      // empty and off.
      int32_t expected = f < kBatchTriangles ? kSentinel : 0;
      for (const FieldValue& v : c.givenFields) {
        if (v.field == f) expected = v.value;
      }
      for (const FieldValue& v : c.fields) {
        if (v.field == f) expected = v.value;
      }
      EXPECT_EQ(field(static_cast<Field>(f)), expected) << "field " << f;
    }

    // A negative target means that the back buffer must still be in force, for the Renderer and
    // for the device, with the depth surface the device started with.
    if (c.target < 0) {
      EXPECT_EQ(r->currentTarget, kBackBufferTarget);
      EXPECT_EQ(s.renderTarget, device->backBuffer);
      EXPECT_EQ(s.depthStencil, device->autoDepthStencil);
    } else {
      EXPECT_EQ(r->currentTarget, c.code);
      EXPECT_EQ(s.renderTarget, r->targetSurfaces[c.target]);
      EXPECT_EQ(s.depthStencil, r->targetDepthSurfaces[c.target]);
      EXPECT_EQ(s.viewport.Width, r->targetViewports[c.target].Width);
      // Half the width by integer division shows that the screen mapping was rebuilt for the new
      // target and not just the viewport switched.
      EXPECT_EQ(r->screenMatrix.m[0][0], static_cast<float>(r->targetViewports[c.target].Width / 2));
    }
  }

  // Back to the back buffer and no batch, whatever the case left.
  void restore() {
    // Going back releases the saved back buffer surfaces and gives the next case its expected
    // start. The states and the "J" value this writes are overwritten by the next prepare().
    if (r->currentTarget != kBackBufferTarget) r->setState(9, kBackBufferTarget);
    // Drops triangles that a case left queued, without drawing them.
    r->batchTriangles = 0;
    r->setState(27, 0);
  }

  // Owned by the fixture from SetUp to TearDown; the device holds its own references while it is
  // bound.
  IDirect3DTexture9* stageTexture = nullptr;
};

TEST_F(RenderStatesTest, EveryCategoryAndCodeSetsExactlyItsStates) {
  for (const Case& c : allCases()) {
    // Names the pair in failure messages, which would otherwise point to the same lines of check()
    // for all cases.
    SCOPED_TRACE(testing::Message() << "setState(" << c.category << ", " << c.code << ")");
    prepare(c);
    r->setState(c.category, c.code);
    check(c);
    // Must follow check(), which looks at the target and the batch that this resets.
    restore();
  }
}

void expectViewport(const D3DVIEWPORT9& v, const D3DVIEWPORT9& expected) {
  EXPECT_EQ(v.X, expected.X);
  EXPECT_EQ(v.Y, expected.Y);
  EXPECT_EQ(v.Width, expected.Width);
  EXPECT_EQ(v.Height, expected.Height);
  EXPECT_EQ(v.MinZ, expected.MinZ);
  EXPECT_EQ(v.MaxZ, expected.MaxZ);
}

// The screen mapping of viewport {10, 20, 101, 51, 0.25, 0.75}: integer halves.
void expectSubViewportMapping(const Matrix4& m) {
  // 101 / 2 = 50 and 51 / 2 = 25, fractions dropped.
  EXPECT_EQ(m.m[0][0], 50.0f);
  EXPECT_EQ(m.m[1][1], 25.0f);
  // The depth range, 0.75 - 0.25.
  EXPECT_EQ(m.m[2][2], 0.5f);
  // The centre is the corner plus the integer half: 10 + 50 = 60 across and 20 + 25 = 45 down.
  EXPECT_EQ(m.m[3][0], 60.0f);
  EXPECT_EQ(m.m[3][1], 45.0f);
  EXPECT_EQ(m.m[3][2], 0.25f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  EXPECT_EQ(m.m[0][1], 0.0f);
}

// The odd width and height tell integer halves from 50.5 and 25.5, and 0.25 and 0.75 are exact in
// a float, so the comparisons need no tolerance.
constexpr D3DVIEWPORT9 kSubViewport = {10, 20, 101, 51, 0.25f, 0.75f};

TEST_F(RenderStatesTest, TheBackBufferSavedAtTheFirstSwitchIsRestoredAndReleasedOnce) {
  IDirect3DSurface9* const back = device->backBuffer;
  IDirect3DSurface9* const depth = device->autoDepthStencil;
  // Taken before the first switch, so the checks below measure changes and do not depend on how
  // many references the device itself holds.
  const ULONG backRefs = d3d9RefCount(back);
  const ULONG depthRefs = d3d9RefCount(depth);
  // Set on the device alone; r->viewport still holds the full one from SetUp. The switch therefore
  // has to save what the device reports for the checks after the return to pass.
  ASSERT_EQ(device->SetViewport(&kSubViewport), D3D_OK);

  // Code 39 is target 1. Leaving the back buffer keeps one extra reference to it and one to its
  // depth surface until the return.
  r->setState(9, 39);
  EXPECT_EQ(r->savedRenderTarget, back);
  EXPECT_EQ(r->savedDepthSurface, depth);
  EXPECT_EQ(d3d9RefCount(back), backRefs + 1);
  EXPECT_EQ(d3d9RefCount(depth), depthRefs + 1);
  // Target 4, straight from target 1. Saving again here would put target 1's surface in place of
  // the back buffer and lose the way back, so the saved pointer and the count must not move.
  r->setState(9, 42);
  EXPECT_EQ(device->state.renderTarget, r->targetSurfaces[4]);
  EXPECT_EQ(device->state.depthStencil, r->targetDepthSurfaces[4]);
  expectViewport(device->state.viewport, r->targetViewports[4]);
  EXPECT_EQ(r->savedRenderTarget, back);
  EXPECT_EQ(d3d9RefCount(back), backRefs + 1);

  // The return binds the saved surfaces and gives up both references, which brings the counts to
  // their starting values.
  r->setState(9, 13);
  EXPECT_EQ(r->currentTarget, kBackBufferTarget);
  EXPECT_EQ(device->state.renderTarget, back);
  EXPECT_EQ(device->state.depthStencil, depth);
  expectViewport(device->state.viewport, kSubViewport);
  expectViewport(r->viewport, kSubViewport);
  expectSubViewportMapping(r->screenMatrix);
  EXPECT_EQ(d3d9RefCount(back), backRefs);
  EXPECT_EQ(d3d9RefCount(depth), depthRefs);
  EXPECT_EQ(r->getSetting("J"), 13);
}

TEST_F(RenderStatesTest, BackBufferAgainReappliesTheViewportInUse) {
  const ULONG backRefs = d3d9RefCount(device->backBuffer);
  // The other way round from the test above: the field changes and the device keeps its full
  // viewport, so the call has to carry the field over and rebuild the screen matrix.
  r->viewport = kSubViewport;
  r->setState(9, 13);
  expectViewport(device->state.viewport, kSubViewport);
  expectSubViewportMapping(r->screenMatrix);
  // No target was left, so there is nothing to save and no reference to take.
  EXPECT_EQ(r->savedRenderTarget, nullptr);
  EXPECT_EQ(r->savedDepthSurface, nullptr);
  EXPECT_EQ(d3d9RefCount(device->backBuffer), backRefs);
}

TEST_F(RenderStatesTest, TargetThatWasNeverCreatedIsNotSelected) {
  // Empties slot 3, the target of code 41. The pointers are set to null as well, which is what
  // marks a target as absent and keeps TearDown from releasing it twice.
  r->targetDepthSurfaces[3]->Release();
  r->targetSurfaces[3]->Release();
  r->targetTextures[3]->Release();
  r->targetDepthSurfaces[3] = nullptr;
  r->targetSurfaces[3] = nullptr;
  r->targetTextures[3] = nullptr;
  const ULONG backRefs = d3d9RefCount(device->backBuffer);

  r->setState(9, 41);
  EXPECT_EQ(r->currentTarget, kBackBufferTarget);
  EXPECT_EQ(device->state.renderTarget, device->backBuffer);
  EXPECT_EQ(r->savedRenderTarget, nullptr);
  EXPECT_EQ(d3d9RefCount(device->backBuffer), backRefs);
  // The refused code is recorded all the same: "J" holds the last code asked for, and
  // currentTarget the target in force.
  EXPECT_EQ(r->getSetting("J"), 41);

  // From another off-screen target the switch is refused too.
  r->setState(9, 38);
  // A refusal while target 0 is in use must leave both that target and the saved back buffer
  // alone.
  r->setState(9, 41);
  EXPECT_EQ(r->currentTarget, 38);
  EXPECT_EQ(device->state.renderTarget, r->targetSurfaces[0]);
  r->setState(9, 13);
  EXPECT_EQ(device->state.renderTarget, device->backBuffer);
  // Equal counts after the return show that the refused switch neither took nor dropped a
  // reference.
  EXPECT_EQ(d3d9RefCount(device->backBuffer), backRefs);
}

TEST_F(RenderStatesTest, StencilStatesNeedAStencilBuffer) {
  // With the field at 0 the target presets 19, 34, 21 and 57 must skip their depth, blend and
  // shading writes too, not just the stencil ones, and "U" stays as it was.
  r->stencilEnabled = 0;
  const struct {
    int32_t category;
    int32_t code;
  } kCases[] = {{9, 19}, {9, 34}, {9, 21}, {9, 57}, {12, 22}, {12, 74}, {12, 1500}, {12, 2003}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "setState(" << c.category << ", " << c.code << ")");
    // Nothing but the target category's record of its code.
    std::vector<SettingValue> settings;
    if (c.category == 9) settings.push_back({"J", c.code});
    // Empty lists make check() demand sentinels everywhere, apart from "J" for category 9.
    const Case nothing{c.category, c.code, {}, settings, {}};
    prepare(nothing);
    r->setState(c.category, c.code);
    check(nothing);
    restore();
  }
}

TEST_F(RenderStatesTest, QueuedQuadsAreDrawnBeforeDrawStateChanges) {
  // Code 99 of category 9 draws the queue although it sets no device state. Category 12 does so
  // just when there is a stencil buffer. The categories marked false change their states and leave
  // the queue waiting.
  const struct {
    int32_t category;
    int32_t code;
    uint8_t stencil;
    bool flushes;
  } kCases[] = {{4, 0, 1, true},    {5, 83, 1, true},  {6, 0, 1, true},   {9, 99, 1, true},
                {10, 0, 1, true},   {21, 264, 1, true}, {12, 24, 1, true}, {12, 24, 0, false},
                {1, 1, 1, false},   {11, 4, 1, false}, {13, 1, 1, false}, {14, 0, 1, false},
                {15, 1, 1, false},  {31, 1, 1, false}, {32, 1, 1, false}, {34, 84, 1, false}};
  // Direct3D accepts draw calls only between BeginScene and EndScene.
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "setState(" << c.category << ", " << c.code << ") stencil "
                                    << int{c.stencil});
    r->stencilEnabled = c.stencil;
    r->setState(27, 1);
    // Two triangles make one quad. The vertices are not filled in, since the test counts draw
    // calls and does not look at the picture.
    r->batchTriangles = 2;
    const size_t draws = device->drawLog.size();
    r->setState(c.category, c.code);
    EXPECT_EQ(r->batchTriangles, c.flushes ? 0 : 2);
    // The whole queue goes out in a single draw call, so the log grows by one or not at all.
    EXPECT_EQ(device->drawLog.size(), draws + (c.flushes ? 1 : 0));
    // Also discards the two triangles that a case without a flush leaves queued.
    restore();
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(RenderStatesTest, BatchArrayIsMadeOnceAndFreed) {
  r->setState(27, 1);
  uint8_t* const first = r->batchVertices;
  ASSERT_NE(first, nullptr);
  r->batchTriangles = 4;
  // A second request keeps the array, so pointers to it stay good, but starts the queue anew: 4
  // becomes 0.
  r->setState(27, 1);
  EXPECT_EQ(r->batchVertices, first);
  EXPECT_EQ(r->batchTriangles, 0);
  // Codes 0 and 1 of category 29 work on the same array as those of category 27.
  r->setState(29, 0);
  EXPECT_EQ(r->batchVertices, nullptr);
  r->setState(29, 1);
  EXPECT_NE(r->batchVertices, nullptr);
  // 71 belongs to category 29 too, but concerns the setting "V" and must not touch the array.
  r->setState(29, 71);
  EXPECT_NE(r->batchVertices, nullptr);
  EXPECT_EQ(r->getSetting("V"), 1);
}

// Runs the categories 0 to 37 with a null device: a device call that is not guarded would crash
// here, and what needs no device must still take effect.
TEST(RenderStatesWithoutDevice, OnlyTheRendererAndItsSettingsChange) {
  auto r = std::make_unique<Renderer>();
  ASSERT_EQ(r->device, nullptr);
  EXPECT_EQ(r->getSetting("Stencil : Replace at End"), kMissingSetting);
  // Lets the stencil codes get past the check for a stencil buffer and reach the one for the
  // device.
  r->stencilEnabled = 1;
  // The order decides the final values checked below. 0x4C00 is last, so it stays in "Q", "J" and
  // textureIdOffset. 47 follows 38 and leaves ten targets requested, and 1 follows 0 for the
  // settings that know just these two.
  const int32_t kCodes[] = {0, 1, 4, 5, 6, 13, 14, 17, 19, 22, 34, 38, 47, 54, 59, 81, 84, 264, 1500, 2003, 0x4C00};
  for (int32_t category = 0; category <= 37; ++category) {
    for (int32_t code : kCodes) r->setState(category, code);
  }
  // Codes 14, 38 and 47 name off-screen targets, but without a device none exists, so the switch
  // is refused and nothing is saved.
  EXPECT_EQ(r->currentTarget, kBackBufferTarget);
  EXPECT_EQ(r->savedRenderTarget, nullptr);
  EXPECT_EQ(r->getSetting("Q"), 0x4C00);
  EXPECT_EQ(r->getSetting("J"), 0x4C00);
  EXPECT_EQ(r->getSetting("Stencil : Replace at End"), 1);
  // 0x4C00 lies outside 1 to 15 and falls back to 1.
  EXPECT_EQ(r->getSetting("B"), 1);
  EXPECT_EQ(r->offscreenTargetCount, 10);
  EXPECT_EQ(r->textureIdOffset, 0x4C00);
  // Code 1 came after code 0 in categories 27 and 29, so the batch array exists at this point and
  // is freed here.
  r->setState(27, 0);
}

}  // namespace
}  // namespace kro
