// Each technique of every built-in surface effect text drawn over a 32 x 32
// target on the software device: one quad of solid textures, every pixel
// against the technique's formula (texture x diffuse, the Dot3 term, the
// pixel shader's arithmetic) and each pass's blend with what lies below,
// from the vertex colours the pass's program gives the quad's corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_testing.h"
#include "tests/world/effect_text_fixture.h"
#include "world/draw/effect_slots.h"
#include "world/draw/surface_effect_texts.h"
#include "world/world.h"

namespace kro {
namespace {

// How a pass colours a pixel: its stage or pixel-shader arithmetic.
enum class Colour {
  kDiffuse,         // the vertex colour alone
  kModulate,        // texture x vertex colour
  kTwoStage,        // texture x vertex colour x second texture
  kDot3Diffuse,     // Dot3 of the texture with the vertex colour
  kDot3Textures,    // Dot3 of the second texture with the first
  kTexture,         // the texture alone
  kBumpShader,      // Out = Tex x D0, plus Out x (dotbx2(bump, t1) + dotbx2(bump, D1))
  kWeightedShader,  // Tex x D0 x dotbx2(bump, D1)
  kTexBumpShader,   // Tex x (Diff x D0) x dotofbx2(bump, vects)
};
// The pass's blend with the target: source and destination factors.
enum class Blend { kReplace, kKeep, kAdd, kMultiplyAdd, kMultiply };

struct PassRule {
  Colour colour;
  const char* texture;
  const char* texture2;
  Blend blend;
};

std::vector<PassRule> passRules(int slot, const std::string& technique) {
  const bool textureBump = slot <= kSlotTexBumpLightDirS;
  const bool bump = slot == kSlotAddedBump || slot == kSlotWorldBump || slot == kSlotWeighted;
  if (textureBump && technique == "Shaders") return {{Colour::kTexBumpShader, "Tex", "Diff", Blend::kAdd}};
  if (textureBump && technique == "Dot3") {
    return {{Colour::kTwoStage, "Tex", "Diff", Blend::kAdd},
            {Colour::kDot3Textures, "Bump", "Vects", Blend::kMultiplyAdd}};
  }
  if (textureBump && technique == "Multitexture") return {{Colour::kTwoStage, "Tex", "Diff", Blend::kAdd}};
  if (textureBump) {
    return {{Colour::kModulate, "Tex", nullptr, Blend::kAdd},
            {Colour::kModulate, "Diff", nullptr, Blend::kMultiplyAdd}};
  }
  if (bump && technique == "Shaders") {
    return {{slot == kSlotWeighted ? Colour::kWeightedShader : Colour::kBumpShader, "Tex", "Bump", Blend::kReplace}};
  }
  if (bump && technique == "Dot3") {
    return {{Colour::kModulate, "Tex", nullptr, Blend::kReplace},
            {Colour::kDot3Diffuse, "Bump", nullptr, Blend::kMultiplyAdd}};
  }
  switch (slot) {
    case kSlotReflection:
      return {{Colour::kModulate, "Tex", nullptr, Blend::kMultiply}, {Colour::kTexture, "Phong", nullptr, Blend::kAdd}};
    case kSlotLightDir:
    case kSlotLightDirS:
    case kSlotLightDirW:
      return {{Colour::kModulate, "Tex", nullptr, Blend::kAdd}};
    case kSlotShadowsInside:
    case kSlotShadowsWeighted:
      return {{Colour::kDiffuse, nullptr, nullptr, Blend::kKeep}, {Colour::kDiffuse, nullptr, nullptr, Blend::kKeep}};
    case kSlotVoid:
      return {{Colour::kDiffuse, nullptr, nullptr, Blend::kKeep}};
    default:  // the replacing texture passes: bump "All cards", TEXTUREONLY, the LIGHTDIR starts
      return {{Colour::kModulate, "Tex", nullptr, Blend::kReplace}};
  }
}

struct Rgb {
  double c[3];
};

const std::map<std::string, Rgb> kTextures = {
    {"Tex", {{200 / 255.0, 150 / 255.0, 100 / 255.0}}},  {"Bump", {{150 / 255.0, 110 / 255.0, 230 / 255.0}}},
    {"Diff", {{230 / 255.0, 200 / 255.0, 120 / 255.0}}}, {"Vects", {{100 / 255.0, 170 / 255.0, 200 / 255.0}}},
    {"Phong", {{60 / 255.0, 90 / 255.0, 120 / 255.0}}},
};
constexpr uint32_t kSurfaceEffectDrawBackground = 0xFF302010u;

// "Shaders" reads the direction map at coordinates mirrored about its centre,
// where a map of directions from its centre holds the opposite vector: the
// solid map stands for that with its colour mirrored about 0.5.
Rgb mirroredVects() {
  const Rgb& v = kTextures.at("Vects");
  return {{1 - v.c[0], 1 - v.c[1], 1 - v.c[2]}};
}

double saturate(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// 2 x (a - 0.5) . -(b - 0.5), ps.1.4's dp3_x2 with the translator's biases.
double dotBx2(const Rgb& a, const Rgb& b) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) sum += (a.c[k] - 0.5) * -(b.c[k] - 0.5);
  return 2 * sum;
}
// 2 x (a - 0.5) . (b - 0.5): dotofbx2, both operands as stored.
double dotOfBx2(const Rgb& a, const Rgb& b) { return -dotBx2(a, b); }
// The Dot3 stage operation: 4 (a - 0.5).(b - 0.5), saturated.
double dot3(const Rgb& a, const Rgb& b) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) sum += (a.c[k] - 0.5) * (b.c[k] - 0.5);
  return saturate(4 * sum);
}

// The corners' outputs: saturated colours and raw coordinate set 1.
struct Corner {
  Rgb d0, d1, t1;
};

Rgb interpolate(const Corner (&corners)[4], Rgb Corner::*field, double x, double y) {
  // The strip's triangles (0, 1, 2) above the diagonal y = x and (1, 2, 3) below.
  Rgb out{};
  for (int k = 0; k < 3; ++k) {
    const double a0 = (corners[0].*field).c[k];
    const double a1 = (corners[1].*field).c[k];
    const double a2 = (corners[2].*field).c[k];
    const double a3 = (corners[3].*field).c[k];
    out.c[k] = y >= x ? a0 + (x + 1) / 2 * (a1 - a0) + (1 - y) / 2 * (a2 - a0)
                      : a3 + (1 - x) / 2 * (a2 - a3) + (1 + y) / 2 * (a1 - a3);
  }
  return out;
}

Rgb passColour(const PassRule& rule, const Rgb& d0, const Rgb& d1, const Rgb& t1) {
  const Rgb tex = rule.texture != nullptr ? kTextures.at(rule.texture) : Rgb{};
  const Rgb tex2 = rule.texture2 != nullptr ? kTextures.at(rule.texture2) : Rgb{};
  Rgb out{};
  for (int k = 0; k < 3; ++k) {
    switch (rule.colour) {
      case Colour::kDiffuse:
        out.c[k] = d0.c[k];
        break;
      case Colour::kModulate:
        out.c[k] = tex.c[k] * d0.c[k];
        break;
      case Colour::kTwoStage:
        out.c[k] = tex.c[k] * d0.c[k] * tex2.c[k];
        break;
      case Colour::kDot3Diffuse:
        out.c[k] = dot3(tex, d0);
        break;
      case Colour::kDot3Textures:
        out.c[k] = dot3(tex2, tex);
        break;
      case Colour::kTexture:
        out.c[k] = tex.c[k];
        break;
      case Colour::kBumpShader: {
        const double lit = tex.c[k] * d0.c[k];
        out.c[k] = lit + lit * (dotBx2(tex2, t1) + dotBx2(tex2, d1));
        break;
      }
      case Colour::kWeightedShader:
        out.c[k] = tex.c[k] * d0.c[k] * dotBx2(tex2, d1);
        break;
      case Colour::kTexBumpShader:
        out.c[k] = tex.c[k] * (tex2.c[k] * d0.c[k]) * dotOfBx2(kTextures.at("Bump"), mirroredVects());
        break;
    }
    out.c[k] = saturate(out.c[k]);
  }
  return out;
}

double blend(Blend b, double source, double target) {
  switch (b) {
    case Blend::kReplace:
      return source;
    case Blend::kKeep:
      return target;
    case Blend::kAdd:
      return saturate(source + target);
    case Blend::kMultiplyAdd:
      return saturate(target * source + target);
    case Blend::kMultiply:
      return target * source;
  }
  return target;
}

class SurfaceEffectDraws : public EffectTextTest {
 protected:
  void setParameters(bool mirroredDirections) {
    D3DXMATRIX identity{};
    D3DXMatrixIdentity(&identity);
    for (const char* name : {"WORLD", "VIEWPROJ", "REFLEC", "VIEW", "PROJNEARPLANE", "LIGHT"})
      setMatrix(name, identity);
    for (int i = 0; i < 10; ++i) setMatrix(("PALETTE" + std::to_string(i)).c_str(), identity);
    setVector("Light", {0.4f, 0.3f, -1.5f, 0});
    setVector("Light2", {-0.5f, -0.2f, -1.0f, 0});
    setVector("Camera", {0.2f, 0.1f, -3.0f, 0});
    setVector("Attenuation", {1.2f, 1.2f, 1.2f, 0});
    setVector("Attenuation2", {0.8f, 0.8f, 0.8f, 0});
    setVector("Color", {0.9f, 0.7f, 0.5f, 0});
    setVector("Color2", {0.3f, 0.5f, 0.7f, 0});
    setVector("Ambient", {0.15f, 0.1f, 0.05f, 0});
    setVector("Scale", {0.3f, 0.3f, 0, 0});
    setVector("ScaleDir", {0.2f, 0.2f, 0, 0});
    setVector("MinW", {0, 0, 0.1f, 0});
    // No extrusion: the volume is the quad itself.
    setVector("Len", {0, 0, 0, 0});
    setVector("ZNear", {0, 0, 0, 0});
    for (const auto& [name, solid] : kTextures) {
      const Rgb rgb = mirroredDirections && name == "Vects" ? mirroredVects() : solid;
      const uint8_t bytes[4] = {static_cast<uint8_t>(std::lround(rgb.c[0] * 255)),
                                static_cast<uint8_t>(std::lround(rgb.c[1] * 255)),
                                static_cast<uint8_t>(std::lround(rgb.c[2] * 255)), 255};
      setSolidTexture(name.c_str(), bytes);
    }
  }

  // The pass's outputs at the quad's corners.
  void cornerOutputs(UINT pass, Corner (&corners)[4]) {
    const float xy[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
      float in[kVertexShaderInputCount][4] = {};
      for (auto& r : in) r[3] = 1;
      in[0][0] = xy[k][0];
      in[0][1] = xy[k][1];
      in[0][2] = 0.5f;
      in[1][0] = 1;  // all weight on bone 0
      in[1][3] = 0;
      in[3][2] = -1;
      in[7][0] = 0.5f * (xy[k][0] + 1);
      in[7][1] = 0.5f * (1 - xy[k][1]);
      const VertexShaderRegisters io = runPass(pass, in);
      for (int c = 0; c < 3; ++c) {
        corners[k].d0.c[c] = saturate(io.color[0][c]);
        corners[k].d1.c[c] = saturate(io.color[1][c]);
        corners[k].t1.c[c] = io.texture[1][c];
      }
    }
  }
};

constexpr float kNormal[3] = {0, 0, -1};
constexpr float kSurfaceEffectDrawWeights[4] = {1, 0, 0, 0};

TEST_F(SurfaceEffectDraws, EveryTechniqueDrawsItsFormula) {
  for (int slot = 0; slot < kEffectSlotCount; ++slot) {
    const char* const text = surfaceEffectText(slot);
    if (text[0] == '\0') continue;
    const char* const name = effectSlotName(slot);
    const std::vector<std::string> names = techniqueNames(text);
    std::set<int> done;
    for (int level = 0; level < 4; ++level) {
      const Translation t = translateDescription(text, kCapabilityLevels[level]);
      if (!done.insert(t.technique).second) continue;
      const std::string technique = names[t.technique];
      SCOPED_TRACE(testing::Message() << name << " (slot " << slot << ") " << technique);
      renewDevice(level);
      ASSERT_TRUE(makeEffect(t.text));
      setParameters(slot <= kSlotTexBumpLightDirS && technique == "Shaders");
      const std::vector<PassRule> rules = passRules(slot, technique);
      UINT passes = 0;
      effect->Begin(&passes, 0);
      effect->End();
      ASSERT_EQ(passes, rules.size());
      std::vector<std::array<Corner, 4>> perPass(passes);
      for (UINT p = 0; p < passes; ++p) {
        Corner corners[4];
        cornerOutputs(p, corners);
        std::copy(std::begin(corners), std::end(corners), perPass[p].begin());
      }
      drawQuad(kSurfaceEffectDrawBackground, kNormal, kSurfaceEffectDrawWeights, 0);

      int worst = 0;
      for (int y = 0; y < kTargetSize; ++y) {
        for (int x = 0; x < kTargetSize; ++x) {
          const double cx = (x + 0.5) / 16 - 1;
          const double cy = 1 - (y + 0.5) / 16;
          double target[3] = {((kSurfaceEffectDrawBackground >> 16) & 0xFF) / 255.0, ((kSurfaceEffectDrawBackground >> 8) & 0xFF) / 255.0,
                              (kSurfaceEffectDrawBackground & 0xFF) / 255.0};
          for (UINT p = 0; p < passes; ++p) {
            Corner corners[4];
            std::copy(perPass[p].begin(), perPass[p].end(), corners);
            const Rgb source =
                passColour(rules[p], interpolate(corners, &Corner::d0, cx, cy),
                           interpolate(corners, &Corner::d1, cx, cy), interpolate(corners, &Corner::t1, cx, cy));
            for (int k = 0; k < 3; ++k) target[k] = blend(rules[p].blend, source.c[k], target[k]);
          }
          const uint32_t got = pixel(x, y);
          for (int k = 0; k < 3; ++k) {
            const int channel = static_cast<int>((got >> (16 - 8 * k)) & 0xFF);
            worst = std::max(worst, std::abs(channel - static_cast<int>(std::lround(target[k] * 255))));
          }
        }
      }
      EXPECT_LE(worst, 2);
      if (slot == kSlotShadowsInside || slot == kSlotShadowsWeighted) {
        // The quad faces the first pass, which counts it into the stencil;
        // the second, decrementing pass culls it.
        IDirect3DSurface9* depth = nullptr;
        device->GetDepthStencilSurface(&depth);
        for (UINT y = 0; y < kTargetSize; y += 5) {
          for (UINT x = 0; x < kTargetSize; x += 5) EXPECT_EQ(d3d9SurfaceStencil(depth, x, y), 1u) << x << " " << y;
        }
        depth->Release();
      }
    }
  }
}

}  // namespace
}  // namespace kro
