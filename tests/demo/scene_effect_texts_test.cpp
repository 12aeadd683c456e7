// The scene effect texts: each loads into a container of the show's
// Renderer; on the vs.1.1 machine their vertex programs give the texts'
// formulas; and a textured quad drawn with each gives the pixel stage's
// product of the base and environment colours, blended where the text says.
#include "demo/scene_effect_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/containers/vertex_buffer_container.h"
#include "tests/demo/show_fixture.h"
#include "tests/world/draw/surface_effect_formulas.h"
#include "tests/world/effect_text_fixture.h"

namespace kro {
namespace {

// Checks the entries of sceneEffectTexts that hold a text, named here by their index in that
// table. The first test loads each one through a container. The other two translate the text for
// the first capability level and build an effect from it, then either run its vertex program on
// chosen registers or draw a quad and read one pixel. Expected values are worked out here in
// double precision from the same matrices and colours the effect receives.
enum Entry { kBlendEnv = 0, kBlendScreenEnv = 1, kEnv = 4, kNormalMatrixEnv = 6 };
constexpr int kUsedEntries[] = {kBlendEnv, kBlendScreenEnv, kEnv, kNormalMatrixEnv};

using SceneEffectTextsOnShow = ShowTest;

TEST_F(SceneEffectTextsOnShow, TheFourTextsLoadAndTheOthersAreAbsent) {
  for (int entry = 0; entry < kSceneEffectTextCount; ++entry) {
    const bool used = entry == kBlendEnv || entry == kBlendScreenEnv || entry == kEnv || entry == kNormalMatrixEnv;
    if (!used) {
      // Walking the whole table means a text added at another index fails here until it is listed
      // above.
      EXPECT_EQ(sceneEffectTexts[entry], nullptr) << entry;
      continue;
    }
    VertexBufferContainer container;
    container.makeDefaultCube();
    // loadEffect answers null on success, so the effect itself is checked separately before it is
    // used.
    EXPECT_EQ(container.loadEffect(sceneEffectTexts[entry]), nullptr) << entry;
    ASSERT_NE(container.effect, nullptr) << entry;
    EXPECT_EQ(container.effect->ValidateTechnique(container.effect->GetTechniqueByName("T0")), D3D_OK) << entry;
    container.destroy();
  }
}

M4 toM4(const D3DXMATRIX& m) {
  M4 out{};
  for (int i = 0; i < 4; ++i) {
    // Copied without transposing, so both matrix types keep the row-vector layout, with the
    // translation in row 3.
    for (int j = 0; j < 4; ++j) out.m[i][j] = m.m[i][j];
  }
  return out;
}

D3DXMATRIX fromRows(const float (&rows)[16]) {
  D3DXMATRIX m{};
  // Element 13, for example, lands in row 3, column 1, the y of the translation.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = rows[i];
  return m;
}

// A point with its own w through a row-vector matrix.
void transformHomogeneous(const double (&p)[4], const M4& a, double (&out)[4]) {
  // The last row is scaled by p[3] instead of being added whole, which matters once blending gives
  // a w other than 1.
  for (int j = 0; j < 4; ++j) out[j] = p[0] * a.m[0][j] + p[1] * a.m[1][j] + p[2] * a.m[2][j] + p[3] * a.m[3][j];
}

class SceneEffectTextVertices : public EffectTextTest {};

TEST_F(SceneEffectTextVertices, TheVertexProgramsGiveTheTextsFormulas) {
  // The matrices differ in axis and translation, so a program that takes the wrong one gives other
  // numbers. The last column of viewProj is not trivial either, so the projected w depends on the
  // position.
  const float world[16] = {0.8f, 0, -0.6f, 0, 0, 1, 0, 0, 0.6f, 0, 0.8f, 0, 1, 2, 3, 1};
  const float world2[16] = {1, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, -2, 0.5f, 1, 1};
  const float worldN[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  const float viewProj[16] = {0.8f, 0.1f,  0.2f, 0.05f, -0.1f, 0.9f,  0.1f, 0.02f,
                              0.2f, -0.1f, 0.5f, 0.3f,  0.3f,  -0.2f, 0.4f, 2.0f};
  const M4 w = toM4(fromRows(world));
  const M4 w2 = toM4(fromRows(world2));
  const M4 wn = toM4(fromRows(worldN));
  const M4 vp = toM4(fromRows(viewProj));
  const struct {
    V3 position, normal;
    double weights[2];
    double uv[2];
  } inputs[] = {
      {{0.5, 0, -0.25}, {0, 1, 0}, {0.7, 0.3}, {0.25, 0.75}},
      {{-1.5, 2, 0.5}, {0.48, -0.6, 0.64}, {0.2, 0.6}, {1.0, 0.0}},
      {{0, 0, 0}, {0, 0, -1}, {1.0, 0.0}, {0.5, 0.5}},
  };
  for (const int entry : kUsedEntries) {
    const Translation t = translateDescription(sceneEffectTexts[entry], kCapabilityLevels[0]);
    std::string error;
    ASSERT_TRUE(makeEffect(t.text, &error)) << entry << ": " << error;
    setMatrix("WORLD", fromRows(world));
    setMatrix("WORLD2", fromRows(world2));
    setMatrix("WORLDN", fromRows(worldN));
    setMatrix("VIEWPROJ", fromRows(viewProj));
    for (const auto& in : inputs) {
      float registers[kVertexShaderInputCount][4] = {};
      // Components a vertex does not supply read as 0, 0, 0, 1, as Direct3D fills them.
      for (auto& r : registers) r[3] = 1;
      const float p[4] = {float(in.position.x), float(in.position.y), float(in.position.z), 1};
      std::memcpy(registers[0], p, sizeof p);
      // Register 1 holds the blend weights, 3 the normal and 7 the first texture coordinates, the
      // fixed vs.1.1 input order.
      registers[1][0] = float(in.weights[0]);
      registers[1][1] = float(in.weights[1]);
      registers[3][0] = float(in.normal.x);
      registers[3][1] = float(in.normal.y);
      registers[3][2] = float(in.normal.z);
      registers[7][0] = float(in.uv[0]);
      registers[7][1] = float(in.uv[1]);
      const VertexShaderRegisters io = runPass(0, registers);

      // The placed position (with the w its blend gives) and normal.
      const bool blended = entry == kBlendEnv || entry == kBlendScreenEnv;
      // The other entries must ignore the weights, though the registers still carry them: they
      // place by WORLD alone.
      const double a = blended ? in.weights[0] : 1.0;
      const double b = blended ? in.weights[1] : 0.0;
      const V3 placed = a * transformPoint(in.position, w) + b * transformPoint(in.position, w2);
      // Both world matrices keep w at 1, so this is the sum of the weights: 0.8 for the second
      // input.
      const double placedW = a * transformW(in.position, w) + b * transformW(in.position, w2);
      // The blended normal is not brought back to unit length, so weights below 1 pull the
      // environment coordinates towards 0.5.
      const V3 normal = entry == kNormalMatrixEnv ? transformVector(in.normal, wn)
                                                  : a * transformVector(in.normal, w) + b * transformVector(in.normal, w2);
      double projected[4] = {};
      transformHomogeneous({placed.x, placed.y, placed.z, placedW}, vp, projected);

      double texture0[2] = {in.uv[0], in.uv[1]};
      double texture1[2] = {0.5 + 0.5 * normal.x, 0.5 + 0.5 * normal.z};
      if (entry == kBlendScreenEnv) {
        // Taken from the projected x and y before any division by w.
        texture1[0] = 0.15 * projected[0];
        texture1[1] = 0.15 * projected[1];
      }
      if (entry == kNormalMatrixEnv) {
        texture0[0] = 2.25 * in.uv[0];
        texture0[1] = 1.5 * in.uv[1];
        // WORLDN turns the second input's normal (0.48, -0.6, 0.64) into (-0.64, -0.6, 0.48),
        // which gives 0.5 - 0.096 = 0.404 and 0.5 + 0.072 = 0.572.
        texture1[0] = 0.5 + 0.15 * normal.x;
        texture1[1] = 0.5 + 0.15 * normal.z;
      }
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(io.position[c], projected[c], 1e-3) << entry << " oPos." << c;
        EXPECT_NEAR(io.color[0][c], 1.0, 1e-3) << entry << " oD0." << c;
      }
      for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(io.texture[0][c], texture0[c], 1e-3) << entry << " oT0." << c;
        EXPECT_NEAR(io.texture[1][c], texture1[c], 1e-3) << entry << " oT1." << c;
      }
    }
  }
}

TEST_F(SceneEffectTextVertices, AQuadShowsTheBaseTimesTheEnvironmentBlendedWhereTheTextSays) {
  const uint8_t base[4] = {200, 100, 50, 128};
  const uint8_t environment[4] = {255, 128, 64, 255};
  const uint8_t bump[4] = {128, 128, 128, 255};
  constexpr uint32_t kBackground = 0x204060;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (const int entry : kUsedEntries) {
    // A new device for each entry, so that no render state or texture of the previous effect
    // carries over.
    renewDevice(0);
    const Translation t = translateDescription(sceneEffectTexts[entry], kCapabilityLevels[0]);
    ASSERT_TRUE(makeEffect(t.text)) << entry;
    for (const char* name : {"WORLD", "WORLD2", "WORLDN", "VIEWPROJ"}) setMatrix(name, fromRows(identity));
    setSolidTexture("tex", base);
    setSolidTexture("env", environment);
    setSolidTexture("bump", bump);
    const float normal[3] = {0, 0, -1};
    // The weights add up to 1 and all matrices are the identity, so blending and non-blending
    // entries put the quad in the same place.
    const float weights[4] = {0.5f, 0.5f, 0, 0};
    drawQuad(kBackground, normal, weights, 0);

    // Out = base x environment, its alpha the product of theirs; the texts
    // that blend put it over the background by that alpha.
    const bool blends = entry == kBlendEnv || entry == kEnv;
    // Here 128 / 255 x 1, about 0.502; an entry that does not blend replaces the background,
    // whatever its alpha.
    const double alpha = blends ? (base[3] / 255.0) * (environment[3] / 255.0) : 1.0;
    const int shift[3] = {16, 8, 0};
    // The textures are solid, so the coordinates do not matter and one pixel in the middle speaks
    // for the quad.
    const uint32_t got = pixel(kTargetSize / 2, kTargetSize / 2);
    for (int c = 0; c < 3; ++c) {
      const double source = (base[c] / 255.0) * (environment[c] / 255.0);
      const double under = ((kBackground >> shift[c]) & 0xFF) / 255.0;
      // For red when blending: 200 x 0.502 + 32 x 0.498, about 116; without blending it stays 200.
      // The tolerance of 2 leaves room for rounding to 8 bits.
      const double expected = 255.0 * (source * alpha + under * (1.0 - alpha));
      EXPECT_NEAR(static_cast<double>((got >> shift[c]) & 0xFF), expected, 2.0) << entry << " channel " << c;
    }
  }
}

}  // namespace
}  // namespace kro
