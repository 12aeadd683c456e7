#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shader/render_state_tables.h"
#include "shader_test_support.h"

namespace kro {
namespace {

// The state lines of pass 0 of a one-pass description with this section.
std::string passStates(const char* section, bool* result = nullptr) {
  std::string description =
      "[DEFINES]\nTEXTURE Tex;\nTEXTURE Bump;\n[TECHNIQUE]\n[PASS0]\n[RENDER_STATE]\n";
  description += section;
  description += "\n[END]\n";
  const std::string text = translateText(description.c_str(), kTranslateEffect, result);
  // The lines between the pass's "{" and the empty line that ends its states.
  const char* const opening = "  PASS P0\n  {\n";
  size_t at = text.find(opening) + strlen(opening);
  std::string out;
  while (at < text.size()) {
    const size_t next = text.find('\n', at);
    const std::string line = text.substr(at, next - at);
    if (line.size() <= 4) break;
    out += line.substr(4) + "\n";
    at = next + 1;
  }
  return out;
}

TEST(RenderStates, PairsWriteEffectStates) {
  struct Case {
    const char* section;
    const char* lines;
  };
  const Case kCases[] = {
      {"ShadeMode Smooth", "ShadeMode = Gouraud;\n"},
      {"ColorOp[0] Modulate", "ColorOp[0] = Modulate;\n"},
      {"TextureCoordinate[0] TexCoo0", "TexCoordIndex[0] = 0;\n"},
      {"DstBlend InvDstColor", "DestBlend = invDestColor;\n"},
      {"blend true", "AlphaBlendEnable = True;\n"},
      {"AlphaRef 0X80", "AlphaRef = 0x80;\n"},
      {"AlphaRef 0X8", "AlphaRef = 0x80;\n"},
      {"AlphaRef 0xff", "AlphaRef = 0xFF;\n"},
      {"Blend Stencil", "AlphaBlendEnable = ;\n"},
      {"Blend True Blend False", "AlphaBlendEnable = False;\n"},
      // Slot order, not text order; the texture binding comes first.
      {"Cull None ZBuffer True Texture[1] Bump MIN[2] Linear",
       "Texture[1] = <Bump>;\nMinFilter[2] = Linear;\nZEnable = True;\nCullMode = None;\n"},
      // A word that is no state keyword is skipped; the next one is read as a keyword.
      {"Nonsense Cull CW", "CullMode = Cw;\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(passStates(c.section), c.lines) << c.section;
  }
}

TEST(RenderStates, PresetsFollowTheOrdinaryStates) {
  EXPECT_EQ(passStates("RenderTarget Stencil Stencil Increment"),
            "StencilRef = 0x1;\nStencilMask = 0xffffffff;\nStencilWriteMask = 0xffffffff;\n"
            "StencilPass = Incr;\n"
            "AlphaBlendEnable = True;\nSrcBlend = Zero;\nDestBlend = One;\n"
            "StencilFunc = Always;\nStencilZFail = Keep;\nStencilFail = Keep;\n"
            "StencilEnable = True;\nShadeMode = Flat;\n");
  EXPECT_EQ(passStates("ShadeMode Smooth RenderTarget Render Stencil Not_Zero"),
            "ShadeMode = Gouraud;\nStencilRef = 0x0;\nStencilFunc = NotEqual;\n"
            "StencilPass = Replace;\nStencilEnable = False;\nShadeMode = Gouraud;\n");
  EXPECT_EQ(passStates("RenderTarget ZBuffer Stencil Always"),
            "StencilRef = 0x1;\nStencilFunc = Always;\nStencilPass = Replace;\n"
            "AlphaBlendEnable = True;\nSrcBlend = Zero;\nDestBlend = One;\n"
            "ZWriteEnable = True;\n");
  // A value that is no preset of its slot writes nothing.
  EXPECT_EQ(passStates("Stencil Modulate RenderTarget True"), "");
}

TEST(RenderStates, ErrorsDropOnlyTheirSection) {
  bool result = true;
  EXPECT_EQ(passStates("Blend Sometimes Cull CW", &result), "");
  EXPECT_FALSE(result);
  EXPECT_STREQ(renderStateError, "Error: RS:'SOMETIMES'");
  EXPECT_EQ(passStates("Texture[0] tex", &result), "");  // names are case-sensitive
  EXPECT_FALSE(result);
  EXPECT_STREQ(renderStateError, "Error: RS:'tex'");
  // A binding index outside 0..15: the next word is read as a state keyword.
  EXPECT_EQ(passStates("Texture[16] Cull CW", &result), "");
  EXPECT_FALSE(result);
  EXPECT_STREQ(renderStateError, "Error: RS:'TEXTURE[16]'");

  // The faulty section of pass 0 is dropped; pass 1's section still counts.
  const char* const description =
      "[TECHNIQUE]\n[PASS0]\n[RENDER_STATE]\nBlend Maybe\n[PASS1]\n[RENDER_STATE]\nCull CW\n";
  const std::string text = translateText(description, kTranslateEffect, &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(text.find("AlphaBlendEnable"), std::string::npos);
  EXPECT_NE(text.find("CullMode = Cw;"), std::string::npos);
}

TEST(RenderStates, AStateKeywordTakesTheNextWordEvenAHeader) {
  bool result = true;
  // "[END]" is read as Cull's value and is no value keyword.
  EXPECT_EQ(passStates("Cull", &result), "");
  EXPECT_FALSE(result);
  EXPECT_STREQ(renderStateError, "Error: RS:'[END]'");
}

TEST(RenderStateTables, Lookups) {
  EXPECT_EQ(findRenderStateSlot("ALPHAOP[3]"), 3);
  EXPECT_EQ(findRenderStateSlot("DITHER"), 59);
  EXPECT_EQ(findRenderStateSlot("Dither"), -1);
  EXPECT_STREQ(findRenderStateEffectName("ZBIAS"), "Zbias");
  EXPECT_EQ(findRenderStateEffectName("STENCIL"), nullptr);
  EXPECT_EQ(parseRenderValue("MODULATE"), 501);
  EXPECT_EQ(parseRenderValue("0XFF"), 255);
  EXPECT_EQ(parseRenderValue("0X"), 0);
  EXPECT_EQ(parseRenderValue("0Y12"), -1);
  EXPECT_STREQ(renderValueText(255), "0xFF");
  EXPECT_STREQ(renderValueText(501), "MODULATE");
  EXPECT_EQ(renderValueText(545), nullptr);
  EXPECT_STREQ(findRenderValueEffectText("REPEAT"), "Wrap");
  EXPECT_STREQ(findRenderValueEffectText("INCREMENT"), "");
  RenderStateSet set;
  resetRenderStateSlots(set);
  EXPECT_EQ(set.slots[62], 500u);
  EXPECT_EQ(set.slots[63], 0u);
}

}  // namespace
}  // namespace kro
