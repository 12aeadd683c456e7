// The vertex programs the built-in surface effect texts translate to, run
// straight on the vs.1.1 machine for every technique a capability level picks
// and every pass, against the texts' formulas evaluated here.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "tests/world/draw/surface_effect_formulas.h"
#include "tests/world/effect_text_fixture.h"
#include "world/draw/effect_slots.h"
#include "world/draw/surface_effect_texts.h"
#include "world/world.h"

namespace kro {
namespace {

// One set of inputs for a single vertex. The same values go to the effect through setParameters
// and fillInputs and to the formulas through expected, so a scene needs no stored results.
struct Scene {
  const char* name;
  V3 position;  // object space
  V3 normal;    // object space
  V3 light;
  V3 light2;
  V3 camera;
  double attenuation;
  double minW;
  double scale[2];
};

// WORLD turns about y and moves, so object normals along y stay along up.
const Scene kScenes[] = {
    {"normal against up, light in front",
     {0.5, 0, -0.25},
     {0, 1, 0},
     {1, 6, 4},
     {3, 5, 2},
     {0, 9, -6},
     2,
     0,
     {0.5, 0.25}},
    {"normal along up, light in front",
     {0.5, 0, -0.25},
     {0, -1, 0},
     {2, -3, 2},
     {-1, -4, 5},
     {0, -9, -6},
     2,
     0,
     {0.5, 0.25}},
    {"oblique normal, near light clamped",
     {0.2, 0.3, 0.1},
     {0.48, -0.6, 0.64},
     {2.3, 1.4, 3.7},
     {0.5, -1, 6},
     {-2, -4, 8},
     3,
     0,
     {0.2, 0.7}},
    {"light behind the surface, MinW",
     {0.2, 0.3, 0.1},
     {0.48, -0.6, 0.64},
     {-3, 6, -2},
     {4, -6, 9},
     {-2, -4, 8},
     2,
     0.3,
     {0.5, 0.5}},
    {"far light raised to MinW", {0, 0, 0}, {0, 0, -1}, {1.5, 2.5, -40}, {0, 0, -3}, {1, 1, -10}, 1, 0.2, {0.05, 0.1}},
};

// Widens to double and keeps the row and column layout, so the formulas go on using row vectors
// with the translation in row 3.
M4 toM4(const D3DXMATRIX& m) {
  M4 out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = m.m[i][j];
  return out;
}

// Row-vector rotation: the z axis goes to (sin a, 0, cos a), so 30 degrees sends (0, 0, 1) to
// about (0.5, 0, 0.87). y is left alone apart from the move in row 3.
D3DXMATRIX rotationY(double degrees, V3 move) {
  D3DXMATRIX m{};
  D3DXMatrixIdentity(&m);
  const double a = degrees * 3.14159265358979 / 180.0;
  m.m[0][0] = static_cast<float>(std::cos(a));
  m.m[0][2] = static_cast<float>(-std::sin(a));
  m.m[2][0] = static_cast<float>(std::sin(a));
  m.m[2][2] = static_cast<float>(std::cos(a));
  m.m[3][0] = static_cast<float>(move.x);
  m.m[3][1] = static_cast<float>(move.y);
  m.m[3][2] = static_cast<float>(move.z);
  return m;
}

// Element i lands in row i / 4, column i % 4; element 7, for example, is row 1, column 3, which
// feeds w.
D3DXMATRIX fromRows(const float (&rows)[16]) {
  D3DXMATRIX m{};
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = rows[i];
  return m;
}

// The weights add up to 1, so the blend of four transformed points is again a point. They all
// differ, so a weight paired with the wrong bone changes the result.
constexpr double kSurfaceEffectVertexWeights[4] = {0.4, 0.3, 0.2, 0.1};
// Palette positions, each below the ten matrices of Matrices::palette; fillInputs converts them to
// register offsets.
constexpr int kBones[4] = {1, 3, 5, 8};
constexpr double kColour[3] = {0.9, 0.6, 0.3};
constexpr double kColour2[3] = {0.2, 0.5, 0.8};
constexpr double kAmbient[3] = {0.1, 0.15, 0.05};
constexpr double kAttenuation2 = 1.5;
constexpr double kScaleDir[2] = {0.3, 0.6};
constexpr double kLen = 4;
constexpr double kZNear = 1.0;
constexpr double kUv[2] = {0.25, 0.75};

struct Matrices {
  D3DXMATRIX world, viewProj, reflec, view, projNear, light;
  D3DXMATRIX palette[10];
};

// Fixed matrices shared by all scenes. VIEWPROJ is no real projection, but its last column makes w
// depend on the position: w = 0.05x + 0.02y + 0.3z + 2.
Matrices makeMatrices() {
  Matrices m{};
  m.world = rotationY(30, {1, 2, 3});
  const float viewProj[16] = {0.8f, 0.1f,  0.2f, 0.05f, -0.1f, 0.9f,  0.1f, 0.02f,
                              0.2f, -0.1f, 0.5f, 0.3f,  0.3f,  -0.2f, 0.4f, 2.0f};
  m.viewProj = fromRows(viewProj);
  // Mirrors in the plane y = 0.25: y becomes 0.5 - y, so 2 goes to -1.5.
  const float mirror[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1};
  m.reflec = fromRows(mirror);
  m.view = rotationY(-20, {0.5, -1, 4});
  // The last column gives w = 1 + 0.1y, so the shadow formula has to carry w instead of taking it
  // as 1.
  const float near[16] = {0.9f, 0, 0.1f, 0, 0, 0.8f, 0, 0.1f, 0.2f, 0, 0.7f, 0, 0.1f, 0.2f, 0.3f, 1};
  m.projNear = fromRows(near);
  m.light = rotationY(45, {0, 0, 0});
  // Each bone turns and moves by a different amount (bone 3 by 36 degrees), so reading the wrong
  // matrix shows in the position.
  for (int i = 0; i < 10; ++i) m.palette[i] = rotationY(12.0 * i, {0.3 * i, 0.1 * i, -0.2 * i});
  return m;
}

// Registers compared: oPos, oD0, oD1, oT0 to oT3, each with how many of its
// components the text defines (0: not compared).
struct Expected {
  double value[7][4] = {};
  int components[7] = {};
  // count limits the comparison to the first components; a w passed with a count of 2 or 3 is
  // stored but not checked.
  void set(int reg, V3 v, double w, int count) {
    value[reg][0] = v.x;
    value[reg][1] = v.y;
    value[reg][2] = v.z;
    value[reg][3] = w;
    components[reg] = count;
  }
};
// The order must match kRegisterNames and the got array in the test, which are indexed by the same
// numbers.
enum { kPos, kD0, kD1, kT0, kT1, kT2, kT3 };

V3 rgb(const double (&c)[3]) { return {c[0], c[1], c[2]}; }

class SurfaceEffectVertices : public EffectTextTest {
 protected:
  void SetUp() override {
    EffectTextTest::SetUp();
    m = makeMatrices();
  }

  // Sets the full list for every text, though a text may declare only some of the names; the
  // setters ignore the result. It must run before runPass, which collects the constants for the
  // pass.
  void setParameters(const Scene& s) {
    setMatrix("WORLD", m.world);
    setMatrix("VIEWPROJ", m.viewProj);
    setMatrix("REFLEC", m.reflec);
    setMatrix("VIEW", m.view);
    setMatrix("PROJNEARPLANE", m.projNear);
    setMatrix("LIGHT", m.light);
    for (int i = 0; i < 10; ++i) setMatrix(("PALETTE" + std::to_string(i)).c_str(), m.palette[i]);
    const auto vec = [](V3 v) { return Vec4f{float(v.x), float(v.y), float(v.z), 0}; };
    // Repeats a scalar in x, y and z, whereas MinW and ZNear below carry theirs in z alone.
    const auto all = [](double a) { return Vec4f{float(a), float(a), float(a), 0}; };
    setVector("Light", vec(s.light));
    setVector("Light2", vec(s.light2));
    setVector("Camera", vec(s.camera));
    setVector("Attenuation", all(s.attenuation));
    setVector("Attenuation2", all(kAttenuation2));
    setVector("Color", vec(rgb(kColour)));
    setVector("Color2", vec(rgb(kColour2)));
    setVector("Ambient", vec(rgb(kAmbient)));
    setVector("Scale", Vec4f{float(s.scale[0]), float(s.scale[1]), 0, 0});
    setVector("ScaleDir", Vec4f{float(kScaleDir[0]), float(kScaleDir[1]), 0, 0});
    setVector("MinW", Vec4f{0, 0, float(s.minW), 0});
    setVector("Len", all(kLen));
    setVector("ZNear", Vec4f{0, 0, float(kZNear), 0});
  }

  static void fillInputs(const Scene& s, float (&in)[kVertexShaderInputCount][4]) {
    // Registers start as (0, 0, 0, 1), and what is not written below keeps that. This is why the
    // texture coordinates are expected to come out as (u, v, 0, 1).
    for (auto& r : in) {
      r[0] = r[1] = r[2] = 0;
      r[3] = 1;
    }
    const float p[4] = {float(s.position.x), float(s.position.y), float(s.position.z), 1};
    std::memcpy(in[0], p, sizeof(p));
    for (int i = 0; i < 4; ++i) {
      in[1][i] = float(kSurfaceEffectVertexWeights[i]);
      // The vertex holds a register offset, four constants to a matrix, so bone 3 is sent as 12.
      in[2][i] = float(4 * kBones[i]);
    }
    in[3][0] = float(s.normal.x);
    in[3][1] = float(s.normal.y);
    in[3][2] = float(s.normal.z);
    in[7][0] = float(kUv[0]);
    in[7][1] = float(kUv[1]);
  }

  // World position and normal: WORLD, or the weighted palette of a skinned text.
  void place(const Scene& s, bool skinned, V3& p, V3& n) const {
    if (!skinned) {
      p = transformPoint(s.position, toM4(m.world));
      n = transformVector(s.normal, toM4(m.world));
      return;
    }
    // WORLD plays no part for a skinned text. The blended normal is not normalised again, so bones
    // turned by different angles shorten its x and z parts.
    p = n = V3{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      p = p + kSurfaceEffectVertexWeights[i] * transformPoint(s.position, toM4(m.palette[kBones[i]]));
      n = n + kSurfaceEffectVertexWeights[i] * transformVector(s.normal, toM4(m.palette[kBones[i]]));
    }
  }

  void setPosition(Expected& e, V3 p) const {
    const M4 vp = toM4(m.viewProj);
    e.set(kPos, transformPoint(p, vp), transformW(p, vp), 4);
  }

  Expected expected(int slot, const std::string& technique, UINT pass, const Scene& s) const;

  Matrices m{};
};

// Families with their own formula return from the switch; the rest are told apart by slot ranges
// and must be tested in this order, since each later block takes for granted that the earlier ones
// have returned. A register left unset is not compared.
Expected SurfaceEffectVertices::expected(int slot, const std::string& technique, UINT pass, const Scene& s) const {
  Expected e;
  const bool skinned = slot == kSlotTexBumpLightDirW || slot == kSlotLightDirW || slot == kSlotLightDirStartW ||
                       slot == kSlotWeighted || slot == kSlotTexOnlyWeighted || slot == kSlotShadowsWeighted;
  const bool mirrored = slot == kSlotTexBumpLightDirS || slot == kSlotLightDirS || slot == kSlotLightDirStartS;
  V3 p{};
  V3 n{};
  place(s, skinned, p, n);
  const V3 uv{kUv[0], kUv[1], 0};
  const V3 white{1, 1, 1};
  switch (slot) {
    case kSlotVoid:
    case kSlotTextureOnly:
    case kSlotTexOnlyWeighted:
      setPosition(e, p);
      e.set(kD0, white, 1, 4);
      if (slot != kSlotVoid) e.set(kT0, uv, 1, 4);
      return e;
    case kSlotShadowsInside:
    case kSlotShadowsWeighted: {
      // u runs from the light to the vertex, so a negative dot product means the normal faces the
      // light. Those vertices move away along u by Len times the first texture coordinate, here 4
      // * 0.25 = 1; the others stay.
      const V3 u = normalised(p - s.light);
      const double push = (dot(u, n) < 0 ? 1 : 0) * kLen * kUv[0];
      const V3 pushed = p + push * u;
      const M4 near = toM4(m.projNear);
      // A pushed point at or beyond ZNear in view space keeps w = 1. A nearer one goes through
      // PROJNEARPLANE, and its new w then weights the translation row of VIEWPROJ below.
      const bool beyond = transformPoint(pushed, toM4(m.view)).z >= kZNear;
      const V3 q = beyond ? pushed : transformPoint(pushed, near);
      const double qw = beyond ? 1 : transformW(pushed, near);
      const M4 vp = toM4(m.viewProj);
      // (q, qw) x VIEWPROJ: the homogeneous point through the matrix.
      const V3 translation{vp.m[3][0], vp.m[3][1], vp.m[3][2]};
      const double w = q.x * vp.m[0][3] + q.y * vp.m[1][3] + q.z * vp.m[2][3] + qw * vp.m[3][3];
      e.set(kPos, transformVector(q, vp) + qw * translation, w, 4);
      return e;
    }
    case kSlotReflection: {
      setPosition(e, p);
      if (pass == 0) {
        const V3 viewNormal = transformVector(n, toM4(m.viewProj));
        // Only a positive z darkens. With z = 0.4 the shade is 0.8 and red becomes 0.9 * 0.8 -
        // 0.075 = 0.645; the result is then held at 0 or above.
        const double shade = 1 - std::fmax(0.0, 0.5 * viewNormal.z);
        const V3 c = shade * rgb(kColour) - V3{0.075, 0.075, 0.075};
        e.set(kD0, V3{std::fmax(c.x, 0.0), std::fmax(c.y, 0.0), std::fmax(c.z, 0.0)}, 0, 4);
        e.set(kT0, uv, 1, 4);
      } else {
        e.set(kD0, white, 1, 4);
        const V3 v = normalised(p - s.camera);
        // Reflects v about n and turns the result by LIGHT. The coordinates then map 1 to 0 and -1
        // to 1, so a component of 0.6 gives 0.2.
        const V3 r = transformVector(normalised((2 * dot(n, v)) * n - v), toM4(m.light));
        e.set(kT0, V3{0.5, 0.5, 0.5} - 0.5 * r, 0, 4);
      }
      return e;
    }
    default:
      break;
  }

  // Relies on the light direction slots being numbered without a gap from kSlotLightDir to
  // kSlotLightDirStartW.
  if (slot >= kSlotLightDir && slot <= kSlotLightDirStartW) {
    setPosition(e, p);
    const ProjectedLight light = projectLight(p, n, s.light, s.camera, s.attenuation, s.minW, mirrored);
    e.set(kD0, light.intensity * rgb(kColour), 0, 4);
    if (slot == kSlotLightDir && std::fabs(dot(kUp, n)) >= 0.9) {
      // tgt(up, N) is zero for a normal along up: no coordinates to compare.
      return e;
    }
    // The flag is false for kSlotLightDir alone, the slot whose normals near up have already
    // returned above.
    const V3 t = lightDirTangent(n, slot != kSlotLightDir);
    const V3 b = normalised(cross(n, t));
    // The skinned texts scale the first coordinate by both factors: 0.5 * 0.25 = 0.125 in the
    // first scene.
    const double first = skinned ? s.scale[0] * s.scale[1] : s.scale[0];
    e.set(kT0, V3{0.5 + first * dot(light.offset, t) * light.k, 0.5 + s.scale[1] * dot(light.offset, b) * light.k, 0},
          1, 2);
    return e;
  }

  const V3 t = bumpTangent(n);
  const V3 b = normalised(cross(n, t));
  // Holds only while the three TexBump slots are numbered below the other bump slots.
  if (slot <= kSlotTexBumpLightDirS) {
    setPosition(e, p);
    const ProjectedLight light = projectLight(p, n, s.light, s.camera, s.attenuation, s.minW, mirrored);
    // The pattern's coordinates: offset away from the light in every technique.
    const V3 d = light.offset;
    // Offsets along tangent and bitangent before scaling. Scale and ScaleDir share them, and a
    // zero offset lands on the pattern's centre, 0.5.
    const double along[2] = {dot(d, t) * light.k, dot(d, b) * light.k};
    const auto coords = [&](const double(&scale)[2]) {
      return V3{0.5 + scale[0] * along[0], 0.5 + scale[1] * along[1], 0};
    };
    const V3 lit = light.intensity * rgb(kColour);
    e.set(kD0, lit, 0, 4);
    e.set(kT0, uv, 1, 4);
    if (technique == "Shaders") {
      e.set(kT1, coords(s.scale), 1, 2);
      e.set(kT2, uv, 1, 4);
      e.set(kT3, coords(kScaleDir), 1, 2);
    } else if (technique == "All Cards") {
      if (pass == 0) {
        e.set(kD0, white, 1, 4);
      } else {
        e.set(kT0, coords(s.scale), 1, 2);
      }
    } else {
      e.set(kT1, pass == 0 ? coords(s.scale) : coords(kScaleDir), 1, 2);
    }
    return e;
  }

  // The bump texts, placed through REFLEC, lit at the unreflected position.
  const M4 vp = toM4(m.viewProj);
  // Only the position output uses the mirrored point; bumpLight below is given p.
  const V3 reflected = transformPoint(p, toM4(m.reflec));
  e.set(kPos, transformPoint(reflected, vp), transformW(reflected, vp), 4);
  e.set(kT0, uv, 1, 4);
  const BumpLight one = bumpLight(p, n, t, b, s.light, s.attenuation);
  const BumpLight two = bumpLight(p, n, t, b, s.light2, kAttenuation2);
  const bool world = slot == kSlotWorldBump;
  const bool weighted = slot == kSlotWeighted;
  double s1 = one.term;
  double s2 = two.term;
  // This technique clamps both light terms at both ends, and the world text squares them as well,
  // so 0.6 becomes 0.36.
  if (technique == "Shaders") {
    s1 = clamp01(s1);
    s2 = clamp01(s2);
    if (world) {
      s1 *= s1;
      s2 *= s2;
    }
    V3 diffuse = rgb(kAmbient) + s1 * rgb(kColour);
    // The weighted text has no second light here, so oT1 stays uncompared for it.
    if (!weighted) {
      diffuse = diffuse + s2 * rgb(kColour2);
      e.set(kT1, V3{0.5, 0.5, 0.5} - 0.5 * two.tangentSpace, 0, 3);
    }
    e.set(kD0, diffuse, 0, 4);
    e.set(kD1, V3{0.5, 0.5, 0.5} - 0.5 * one.tangentSpace, 0, 4);
    return e;
  }
  // The other techniques limit the terms from above only, and the world text does not limit them
  // at all.
  if (!world) {
    s1 = std::fmin(s1, 1.0);
    s2 = std::fmin(s2, 1.0);
  }
  // Pass 1 writes the light direction as a colour, with the opposite sign to oD1 in the Shaders
  // technique. Alpha is not compared.
  if (technique == "Dot3" && pass == 1) {
    e.set(kD0, V3{0.5, 0.5, 0.5} + 0.5 * one.tangentSpace, 0, 3);
  } else if (technique == "Dot3") {
    e.set(kD0,
          weighted ? rgb(kAmbient) + (0.5 * s1) * rgb(kColour) : rgb(kAmbient) + s1 * rgb(kColour) + s2 * rgb(kColour2),
          0, 4);
  } else {
    e.set(kD0, rgb(kAmbient) + s1 * rgb(kColour), 0, 4);
  }
  return e;
}

// Runs each technique once per text, with every pass against every scene. The device stays at
// level 0 throughout; only the translation flags change.
TEST_F(SurfaceEffectVertices, EveryPassComputesItsFormula) {
  static const char* const kRegisterNames[7] = {"oPos", "oD0", "oD1", "oT0", "oT1", "oT2", "oT3"};
  for (int slot = 0; slot < kEffectSlotCount; ++slot) {
    const char* const text = surfaceEffectText(slot);
    if (text[0] == '\0') continue;
    const char* const name = effectSlotName(slot);
    const std::vector<std::string> names = techniqueNames(text);
    std::set<int> done;
    for (uint32_t flags : kCapabilityLevels) {
      const Translation t = translateDescription(text, flags);
      // Several levels can choose the same technique, as the last two do for the bump texts, and
      // repeating it would check nothing new.
      if (!done.insert(t.technique).second) continue;
      ASSERT_TRUE(makeEffect(t.text)) << name;
      UINT passes = 0;
      // Begin is called only for the number of passes; runPass applies each pass itself.
      effect->Begin(&passes, 0);
      effect->End();
      for (UINT pass = 0; pass < passes; ++pass) {
        for (const Scene& s : kScenes) {
          SCOPED_TRACE(testing::Message() << name << " (slot " << slot << ") " << names[t.technique] << " pass " << pass
                                          << ": " << s.name);
          setParameters(s);
          float inputs[kVertexShaderInputCount][4];
          fillInputs(s, inputs);
          const VertexShaderRegisters io = runPass(pass, inputs);
          const float* const got[7] = {io.position,   io.color[0],   io.color[1],  io.texture[0],
                                       io.texture[1], io.texture[2], io.texture[3]};
          const Expected e = expected(slot, names[t.technique], pass, s);
          for (int reg = 0; reg < 7; ++reg) {
            for (int c = 0; c < e.components[reg]; ++c) {
              const double want = e.value[reg][c];
              // The tolerance is 0.001 for values up to 1 and grows in proportion above that, so
              // 20 may be off by 0.02.
              EXPECT_NEAR(got[reg][c], want, 1e-3 * std::fmax(1.0, std::fabs(want)))
                  << kRegisterNames[reg] << " component " << c;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kro
