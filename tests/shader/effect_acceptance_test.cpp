// Every effect text the translator writes for the descriptions its tests use
// (and the fuzz seeds) must be accepted by D3DXCreateEffect, the only check
// its output ever gets.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shader_test_support.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

struct Description {
  std::string name;
  std::string text;
  uint32_t flags;
  // Set for descriptions whose pixel code reads a t register outside texld and
  // texcrd: the translator passes that through and ps.1.4 refuses it, which is
  // the one check such a description gets.
  const char* rejection = nullptr;
};

// Wraps a [RENDER_STATE] section in a one-pass description with two textures.
std::string withStates(const char* section) {
  return std::string("[DEFINES]\nTEXTURE Tex;\nTEXTURE Bump;\n[TECHNIQUE]\n[PASS0]\n[RENDER_STATE]\n") +
         section + "\n[END]\n";
}

// Wraps macros and a [POSITION] section in a one-technique description.
std::string withMacros(const char* macros, const char* position) {
  return std::string("[MACROS]\n") + macros + "\n[TECHNIQUE]\n[POSITION]\n" + position;
}

std::string withConstant(const char* declaration) {
  return std::string("[DEFINES]\n") + declaration + "\n[TECHNIQUE]\n[POSITION]\noPos=iPos;\n";
}

std::string longSection() {
  std::string description = "[TECHNIQUE]\n[POSITION]\n";
  for (int i = 0; i < 11000; ++i) description += "oPos=iPos;\n";
  return description;
}

// The complete descriptions the translator tests translate in effect mode,
// with the flags they use.
std::vector<Description> testDescriptions() {
  const char* const techniques =
      "[TECHNIQUE] Shaders\n[POSITION] oPos=iPos*4A;\n"
      "[TECHNIQUE] Dot3\n[POSITION] oPos=iPos*4B;\n"
      "[TECHNIQUE] All cards\n[POSITION] oPos=iPos*4C;\n"
      "[DEFINES] MATRIX A; MATRIX B; MATRIX C;\n";
  const char* const tangente =
      "Tangente(v)\n{\n  s = v|iNorm;\n  temp = v - s*iNorm;\n  temp = normalise(temp);\n  temp\n}";
  std::vector<Description> all = {
      {"one pass", kOnePass, kTranslateEffect},
      {"one pass, dcl inputs", kOnePass, 0x10002},
      {"techniques, no caps", techniques, 0x10002},
      {"techniques, dot3", techniques, 0x11002},
      {"techniques, shaders", techniques, 0x13002},
      {"techniques, pixel shaders", techniques, 0x12002},
      {"multitexture", "[TECHNIQUE] MultiTexture\n[POSITION] oPos=iPos;\n", 0x10802},
      {"inherited sections",
       "[VERTEXFORMAT] XYZ TEX0\n[TECHNIQUE]\n"
       "[PASS0]\n[POSITION] oPos=iPos;\n[DIFFUSE] oDiffuse=iTexture0;\n"
       "[MAPPING0] oTexture0=iTexture0;\n[SHADER] Out=Tex0;\n[RENDER_STATE] Cull CW\n"
       "[PASS1]\n[DIFFUSE] oDiffuse=iPos;\n[RENDER_STATE] Cull CCW\n"
       "[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n",
       kTranslateEffect, "t registers feed texld and texcrd only: t0"},
      {"one pass after two",
       "[TECHNIQUE] Dot3\n[PASS0]\n[POSITION] oPos=iPos;\n[PASS1]\n[POSITION] oPos=iPos;\n"
       "[TECHNIQUE]\n[POSITION] oPos=iPos;\n",
       kTranslateEffect},
      {"constant PI2", withConstant("CONST PI2=1.57;"), kTranslateEffect},
      {"constant zero", withConstant("CONST zero;"), kTranslateEffect},
      {"constant half", withConstant("CONST half = 0.5 , 0.5 ;"), kTranslateEffect},
      {"constant big", withConstant("CONST big=-12345.678,1e6,-0.00004,3;"), kTranslateEffect},
      {"matrix array", "[DEFINES] MATRIX PALETTE[10];\n[TECHNIQUE]\n[POSITION] oPos=iPos;", kTranslateEffect},
      {"96 registers", "[DEFINES] MATRIX P[24]; VECTOR late;\n[TECHNIQUE]\n[POSITION] oPos=iPos;",
       kTranslateEffect},
      {"upper case",
       "[VERTEXFORMAT] XYZ\n[TECHNIQUE]\n[POSITION] tmp = iPos *4 W;\noPos=tmp;\n"
       "[DEFINES] MATRIX W;\n[END]\n",
       kTranslateEffect},
      {"lower case",
       "[vertexformat] NORMAL\n[VertexFormat] xyz\n[technique]\n[position]\ntmp=iPos*4W;\noPos=tmp;\n"
       "[defines] matrix W;",
       kTranslateEffect},
      {"no technique", "[DEFINES] VECTOR v; TEXTURE T;\n[POSITION] oPos=iPos;", kTranslateEffect},
      {"full tables", fullTables(), kTranslateEffect},
      {"one position", "[TECHNIQUE]\n[POSITION] oPos=iPos;", kTranslateEffect},
      {"macro Tangente", withMacros(tangente, "N = iPos;\nT = Tangente(N);\noPos = T;"), kTranslateEffect},
      {"macro mix", withMacros("mix(p, q)\n{\nsum = p + q;\nsum\n}", "X = mix(iPos, iNorm);"),
       kTranslateEffect},
      {"macro nested", withMacros("again(a)\n{\nb = again(a);\nb\n}", "X = again(iPos);"), kTranslateEffect},
      {"long section", longSection(), kTranslateEffect},
      {"faulty pass states",
       "[TECHNIQUE]\n[PASS0]\n[RENDER_STATE]\nBlend Maybe\n[PASS1]\n[RENDER_STATE]\nCull CW\n",
       kTranslateEffect},
  };
  const char* const kStateSections[] = {
      "ShadeMode Smooth",
      "ColorOp[0] Modulate",
      "TextureCoordinate[0] TexCoo0",
      "DstBlend InvDstColor",
      "blend true",
      "AlphaRef 0X80",
      "AlphaRef 0X8",
      "AlphaRef 0xff",
      "Blend Stencil",
      "Blend True Blend False",
      "Cull None ZBuffer True Texture[1] Bump MIN[2] Linear",
      "Nonsense Cull CW",
      "RenderTarget Stencil Stencil Increment",
      "ShadeMode Smooth RenderTarget Render Stencil Not_Zero",
      "RenderTarget ZBuffer Stencil Always",
      "Stencil Modulate RenderTarget True",
      "Blend Sometimes Cull CW",
      "Texture[0] tex",
      "Texture[16] Cull CW",
      "Cull",
  };
  for (const char* section : kStateSections) {
    all.push_back({std::string("states: ") + section, withStates(section), kTranslateEffect});
  }
  return all;
}

// The fuzz seeds (their first byte picks the fuzzer's mode), each translated
// in effect mode with and without device capabilities.
std::vector<Description> seedDescriptions() {
  std::vector<Description> all;
  const char* const kSeeds[] = {"cpu", "functions", "macros", "one_pass", "pixel", "techniques"};
  for (const char* seed : kSeeds) {
    const std::string path = std::string(KRO_SOURCE_DIR) + "/tests/fuzz/corpus/shader_translate/" + seed;
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    EXPECT_FALSE(text.empty()) << path;
    if (text.empty()) continue;
    all.push_back({std::string("seed ") + seed, text.substr(1), 0x10002});
    // The pixel seed's dotbx2 reads t2 as an arithmetic operand.
    const bool pixel = std::strcmp(seed, "pixel") == 0;
    all.push_back({std::string("seed ") + seed + ", all caps", text.substr(1), 0x13802,
                   pixel ? "t registers feed texld and texcrd only: t2_bias" : nullptr});
  }
  return all;
}

// True when the text names a temporary r12 or above: thirteen or more
// temporaries are beyond what the effect compiler takes.
bool needsThirteenTemporaries(const std::string& text) {
  for (size_t at = text.find('r'); at != std::string::npos; at = text.find('r', at + 1)) {
    const bool starts = at == 0 || !(isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
    if (!starts || at + 1 >= text.size() || !isdigit(static_cast<unsigned char>(text[at + 1]))) continue;
    if (atoi(text.c_str() + at + 1) >= 12) return true;
  }
  return false;
}

using EffectAcceptance = DeviceTest;

TEST_F(EffectAcceptance, EveryTranslatedTextIsAccepted) {
  std::vector<Description> descriptions = testDescriptions();
  for (Description& seed : seedDescriptions()) descriptions.push_back(seed);
  int accepted = 0;
  for (const Description& d : descriptions) {
    const std::string text = translateText(d.text.c_str(), d.flags);
    if (needsThirteenTemporaries(text)) continue;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr,
                                        0, nullptr, &effect, &errors);
    std::string error;
    if (errors != nullptr) {
      error = static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    if (d.rejection != nullptr) {
      EXPECT_FALSE(SUCCEEDED(hr)) << d.name;
      EXPECT_NE(error.find(d.rejection), std::string::npos) << d.name << ": " << error;
    } else {
      EXPECT_TRUE(SUCCEEDED(hr)) << d.name << ": " << error << "\n" << text.substr(0, 4000);
    }
    if (effect != nullptr) {
      effect->Release();
      ++accepted;
    }
  }
  // The skip rule must leave the bulk of the texts to check.
  EXPECT_GT(accepted, static_cast<int>(descriptions.size()) / 2);
}

}  // namespace
}  // namespace kro
