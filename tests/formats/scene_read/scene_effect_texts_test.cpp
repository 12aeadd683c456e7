// The scene reader's effect texts: each compiles on every adapter profile
// with "T0" valid, its vs.1.1 program run on the shader machine gives what
// the effect's formula gives, and one quad drawn with it on a 32 x 32
// viewport shows the formula's colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "formats/scene_read/scene_effect_texts.h"
#include "platform/d3d9/shader/vertex_machine.h"
#include "tests/platform/d3d9/effect_vertex_program.h"
#include "tests/render/containers/container_draw_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kSkinFlags = 0x808d;      // skinned, normals, one coordinate set
constexpr uint32_t kOverlayFlags = 0x200087;  // colour, one coordinate set
constexpr int32_t kTextureId = 40;
constexpr UINT kTarget = 32;
// The translator's sine and cosine run a short series on constants written
// with four decimals; near the peaks they are off by up to about 3e-3.
constexpr float kSineTolerance = 5e-3f;

struct Vec4f {
  float v[4];
};

// p (a row vector) times m.
Vec4f rowTimes(const Vec4f& p, const D3DXMATRIX& m) {
  Vec4f out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) out.v[c] += p.v[r] * m.m[r][c];
  }
  return out;
}

D3DXMATRIX rotationZ(float degrees, float tx, float ty, float tz) {
  const float a = degrees * 3.14159265f / 180.0f;
  D3DXMATRIX m{};
  D3DXMatrixIdentity(&m);
  m.m[0][0] = std::cos(a);
  m.m[0][1] = std::sin(a);
  m.m[1][0] = -std::sin(a);
  m.m[1][1] = std::cos(a);
  m.m[3][0] = tx;
  m.m[3][1] = ty;
  m.m[3][2] = tz;
  return m;
}

D3DXMATRIX scaleMove(float s, float tx, float ty, float tz) {
  D3DXMATRIX m{};
  D3DXMatrixIdentity(&m);
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  m.m[3][0] = tx;
  m.m[3][1] = ty;
  m.m[3][2] = tz;
  return m;
}

// The adapter's profile: which of the three translation words it offers.
struct Profile {
  const char* name;
  bool pixelShader14;
  bool dot3;
  DWORD textures;
};

const Profile kProfiles[] = {
    {"default", true, true, 8},
    {"no ps.1.4", false, true, 8},
    {"no ps.1.4, no dot-3", false, false, 8},
    {"one texture, none of the three", false, false, 1},
};

class SceneEffectTextsTest : public ContainerDrawTest {
 protected:
  // The text compiled into a container of the flags, as the scene reader does.
  VertexBufferContainer& effectContainer(uint32_t flags, const char* text, int32_t vertexCount = 4,
                                         int32_t indexCount = 6) {
    VertexBufferContainer& c = containers[used++];
    c.flags = flags;
    c.bindRenderer(r.get());
    c.create(vertexCount, indexCount, 0);
    EXPECT_EQ(c.loadEffect(text), nullptr);
    EXPECT_NE(c.effect, nullptr);
    return c;
  }

  // The vertex program the effect's one pass sets, with the constants it loads.
  void passProgram(ID3DXEffect* effect, ShaderProgram& program, float (*constants)[4]) {
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    effect->End();
    ASSERT_EQ(passes, 1u);
    ASSERT_TRUE(passVertexProgram(device, effect, 0, program, constants));
    EXPECT_EQ(program.major, 1u);
    EXPECT_EQ(program.minor, 1u);
  }

  // Fills the machine's input register of the declared usage.
  static void setInput(const ShaderProgram& p, VertexShaderRegisters& io, uint8_t usage, const Vec4f& value) {
    for (const ShaderInputDeclaration& d : p.inputs) {
      if (d.usage == usage && d.usageIndex == 0) std::memcpy(io.input[d.reg], value.v, 16);
    }
  }

  void useViewport() {
    D3DVIEWPORT9 viewport{0, 0, kTarget, kTarget, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  }

  // A solid 16 x 16 texture of the colour under kTextureId.
  void makeSolidTexture(uint8_t red, uint8_t green, uint8_t blue) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = red;
      pixels[i + 1] = green;
      pixels[i + 2] = blue;
      pixels[i + 3] = 255;
    }
    r->createTexture(kTextureId, 16, 16, pixels.data(), 16, 16, 0);
  }

  static void expectChannels(uint32_t pixel, int red, int green, int blue, const char* what) {
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), red, 2) << what;
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), green, 2) << what;
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), blue, 2) << what;
  }

  // The two triangles of corners 0-3, in their order or reversed.
  void quadIndices(VertexBufferContainer& c, bool reversed = false) {
    c.lockIndices();
    if (reversed) {
      c.setTriangle(0, 2, 1, 0);
      c.setTriangle(1, 3, 2, 0);
    } else {
      c.setTriangle(0, 0, 1, 2);
      c.setTriangle(1, 0, 2, 3);
    }
    c.unlockIndices();
  }
};

class SceneEffectProfileTest : public SceneEffectTextsTest, public ::testing::WithParamInterface<Profile> {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    const Profile& p = GetParam();
    D3DCAPS9& caps = adapterProfile().caps;
    if (!p.pixelShader14) caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    if (!p.dot3) caps.TextureOpCaps &= ~static_cast<DWORD>(D3DTEXOPCAPS_DOTPRODUCT3);
    caps.MaxSimultaneousTextures = p.textures;
    createDeviceInScene();
  }
};

// Neither text asks for a capability: whatever the profile offers, the
// container's translation compiles and its one technique is the valid "T0".
TEST_P(SceneEffectProfileTest, EveryProfileCompilesAValidT0) {
  const Profile& p = GetParam();
  EXPECT_EQ(capPixelShader14 != 0, p.pixelShader14) << p.name;
  EXPECT_EQ(capDot3 != 0, p.dot3) << p.name;
  const std::pair<uint32_t, const char*> kTexts[] = {{kSkinFlags, skinEffectSource},
                                                     {kOverlayFlags, overlayEffectSource}};
  for (const auto& text : kTexts) {
    VertexBufferContainer& c = effectContainer(text.first, text.second);
    ASSERT_NE(c.effect, nullptr) << p.name;
    EXPECT_EQ(c.effect->ValidateTechnique("T0"), D3D_OK) << p.name;
    EXPECT_STREQ(c.effect->GetCurrentTechnique(), "T0") << p.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, SceneEffectProfileTest, ::testing::ValuesIn(kProfiles));

// The register budget: the palette's last matrix ends at c91, value is c92,
// and the translator's own constants follow with trigo_cst (read by every *3
// product) at c94, inside the 96 registers.
TEST_F(SceneEffectTextsTest, SkinConstantsFitTheRegisterFile) {
  VertexBufferContainer& c = effectContainer(kSkinFlags, skinEffectSource);
  ShaderProgram program;
  float constants[kVertexShaderConstantCount][4];
  D3DXMATRIX last = scaleMove(2.0f, 7.0f, 8.0f, 9.0f);
  ASSERT_EQ(c.effect->SetMatrix("PALETTE21", &last), D3D_OK);
  passProgram(c.effect, program, constants);
  // Register r + i holds column i: the translation is the fourth of each column.
  EXPECT_FLOAT_EQ(constants[88][3], 7.0f);
  EXPECT_FLOAT_EQ(constants[90][3], 9.0f);
  EXPECT_FLOAT_EQ(constants[91][3], 1.0f);
  const float value[4] = {0.5f, 0.0f, 1.0f, 0.0f};
  const float trigoCst[4] = {0.0f, 1.5708f, 1.0f, 3.1416f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(constants[92][k], value[k]) << k;
    EXPECT_NEAR(constants[94][k], trigoCst[k], 1e-4f) << k;
  }
}

// Three weighted bones place the vertex and its normal; the colour reads the
// blended normal's x only.
TEST_F(SceneEffectTextsTest, SkinProgramAgreesWithTheWeightedPalette) {
  VertexBufferContainer& c = effectContainer(kSkinFlags, skinEffectSource);
  const D3DXMATRIX palette[3] = {rotationZ(90.0f, 1.0f, 0.0f, 0.0f), rotationZ(-30.0f, 0.0f, 2.0f, 0.5f),
                                 scaleMove(1.0f, -1.0f, 0.0f, 3.0f)};
  const int bones[3] = {0, 5, 21};
  for (int k = 0; k < 3; ++k) {
    char name[16];
    std::snprintf(name, sizeof(name), "PALETTE%d", bones[k]);
    ASSERT_EQ(c.effect->SetMatrix(name, &palette[k]), D3D_OK);
  }
  const D3DXMATRIX viewProj = scaleMove(0.5f, 0.1f, -0.2f, 0.3f);
  ASSERT_EQ(c.effect->SetMatrix("VIEWPROJ", &viewProj), D3D_OK);
  ShaderProgram program;
  float constants[kVertexShaderConstantCount][4];
  passProgram(c.effect, program, constants);

  struct Case {
    Vec4f position;
    Vec4f normal;
    Vec4f weights;
    Vec4f uv;
  };
  const Case kCases[] = {
      {{{1.0f, 2.0f, 3.0f, 1.0f}}, {{1.0f, 0.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f, 0.0f}}, {{0.25f, 0.75f, 0, 0}}},
      {{{-2.0f, 0.5f, 1.0f, 1.0f}}, {{0.0f, 1.0f, 0.0f, 0.0f}}, {{0.2f, 0.5f, 0.3f, 0.0f}}, {{1.5f, -0.5f, 0, 0}}},
      // A normal that ends pointing to -x: the max keeps the colour at 0.5.
      {{{0.0f, 0.0f, 0.0f, 1.0f}}, {{0.0f, -1.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 0, 0}}},
      // The fourth weight is never read.
      {{{3.0f, -1.0f, 2.0f, 1.0f}}, {{0.6f, 0.0f, 0.8f, 0.0f}}, {{0.0f, 0.0f, 1.0f, 5.0f}}, {{0.5f, 0.5f, 0, 0}}},
  };
  for (const Case& k : kCases) {
    VertexShaderRegisters io{};
    setInput(program, io, D3DDECLUSAGE_POSITION, k.position);
    setInput(program, io, D3DDECLUSAGE_NORMAL, k.normal);
    setInput(program, io, D3DDECLUSAGE_BLENDWEIGHT, k.weights);
    // Bone numbers are stored times four: a matrix takes four registers.
    setInput(program, io, D3DDECLUSAGE_BLENDINDICES,
             Vec4f{{4.0f * bones[0], 4.0f * bones[1], 4.0f * bones[2], 0.0f}});
    setInput(program, io, D3DDECLUSAGE_TEXCOORD, k.uv);
    runVertexShader(program, constants, io);

    Vec4f placed{};
    Vec4f normal{};
    for (int b = 0; b < 3; ++b) {
      const Vec4f p = rowTimes(k.position, palette[b]);
      const Vec4f n = rowTimes(Vec4f{{k.normal.v[0], k.normal.v[1], k.normal.v[2], 0.0f}}, palette[b]);
      for (int i = 0; i < 4; ++i) {
        placed.v[i] += k.weights.v[b] * p.v[i];
        normal.v[i] += k.weights.v[b] * n.v[i];
      }
    }
    const Vec4f expected = rowTimes(placed, viewProj);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(io.position[i], expected.v[i], 1e-3f) << i;
    const float light = 0.5f + std::max(normal.v[0], 0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(io.color[0][i], light, 1e-3f) << i;
    EXPECT_FLOAT_EQ(io.color[0][3], 1.0f);
    EXPECT_FLOAT_EQ(io.texture[0][0], k.uv.v[0]);
    EXPECT_FLOAT_EQ(io.texture[0][1], k.uv.v[1]);
  }
}

// The wave: e = sin(3 c.x + d.x), f = cos(4 c.y + d.y),
// g = sin(pi c.x) sin(pi c.y); y lowered by g max(0.5 f, 0); colour 1 - e;
// coordinates moved by (0.2 f, 0.2 e).
TEST_F(SceneEffectTextsTest, OverlayProgramAgreesWithTheWave) {
  VertexBufferContainer& c = effectContainer(kOverlayFlags, overlayEffectSource);
  const D3DXMATRIX world = scaleMove(2.0f, 0.0f, 1.0f, 0.0f);
  const D3DXMATRIX viewProj = rotationZ(20.0f, 0.0f, 0.0f, 0.5f);
  ASSERT_EQ(c.effect->SetMatrix("WORLD", &world), D3D_OK);
  ASSERT_EQ(c.effect->SetMatrix("VIEWPROJ", &viewProj), D3D_OK);

  struct Case {
    float cx, cy;  // the vertex colour: its place in the overlay's box
    float dx, dy;  // the phase vector
  };
  const Case kCases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f},  {0.25f, 0.1f, 1.0f, -2.0f},
      {1.0f, 1.0f, 3.0f, 0.5f}, {0.7f, 0.9f, -4.0f, 6.0f}, {0.5f, 0.25f, 0.0f, 3.14159f},
  };
  for (const Case& k : kCases) {
    ASSERT_EQ(c.effect->SetVector("d", reinterpret_cast<const D3DXVECTOR4*>(Vec4f{{k.dx, k.dy, 0.0f, 0.0f}}.v)),
              D3D_OK);
    ShaderProgram program;
    float constants[kVertexShaderConstantCount][4];
    passProgram(c.effect, program, constants);
    const Vec4f position{{0.5f, -1.0f, 2.0f, 1.0f}};
    VertexShaderRegisters io{};
    setInput(program, io, D3DDECLUSAGE_POSITION, position);
    setInput(program, io, D3DDECLUSAGE_COLOR, Vec4f{{k.cx, k.cy, 1.0f, 1.0f}});
    setInput(program, io, D3DDECLUSAGE_TEXCOORD, Vec4f{{0.3f, 0.6f, 0.0f, 0.0f}});
    runVertexShader(program, constants, io);

    const float pi = 3.14159f;
    const float e = std::sin(3.0f * k.cx + k.dx);
    const float f = std::cos(4.0f * k.cy + k.dy);
    const float g = std::sin(pi * k.cx) * std::sin(pi * k.cy);
    Vec4f placed = rowTimes(position, world);
    placed.v[1] -= g * std::max(0.5f * f, 0.0f);
    const Vec4f expected = rowTimes(placed, viewProj);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(io.position[i], expected.v[i], kSineTolerance) << k.cx << " " << i;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(io.color[0][i], 1.0f - e, kSineTolerance) << k.cx << " " << i;
    EXPECT_NEAR(io.texture[0][0], 0.3f + 0.2f * f, kSineTolerance) << k.cx;
    EXPECT_NEAR(io.texture[0][1], 0.6f + 0.2f * e, kSineTolerance) << k.cx;
  }
}

// One skinned quad: the texture modulated by 0.5 + max(n.x, 0), depth on.
TEST_F(SceneEffectTextsTest, SkinQuadShowsTheTextureTimesTheLightness) {
  makeSolidTexture(200, 100, 240);
  VertexBufferContainer& c = effectContainer(kSkinFlags, skinEffectSource);
  const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  c.lockVertices();
  for (int32_t i = 0; i < 4; ++i) {
    c.setPosition(i, corners[i][0], corners[i][1], 0.5f);
    c.setNormal(i, 0.0f, 0.0f, 1.0f);
    c.setUV(i, 0.5f, 0.5f);
    for (int32_t k = 0; k < 4; ++k) {
      const float weight = k == 0 ? 1.0f : 0.0f;
      uint32_t bits = 0;
      std::memcpy(&bits, &weight, sizeof(bits));
      c.setWord(i, k, bits);
      c.setByte(i, k, 4 * 3);  // bone 3, stored times four
    }
  }
  c.unlockVertices();
  quadIndices(c);
  // Bone 3 turns the normal (0, 0, 1) to (0.25, 0, ~0.97) and leaves positions in place
  // (identity rows for x and y, the normal's turn carried by z's row).
  D3DXMATRIX bone{};
  D3DXMatrixIdentity(&bone);
  bone.m[2][0] = 0.25f;
  bone.m[2][2] = 0.968f;
  D3DXMATRIX identity{};
  D3DXMatrixIdentity(&identity);
  ASSERT_EQ(c.effect->SetMatrix("PALETTE3", &bone), D3D_OK);
  ASSERT_EQ(c.effect->SetMatrix("VIEWPROJ", &identity), D3D_OK);
  c.bindTexture("tex", kTextureId);
  useViewport();
  draw(c);
  // A z of 0.5 moved by the bone's x row: x shifts by 0.125 in clip space.
  const uint32_t inside = pixel(kTarget / 2 + 2, kTarget / 2);
  expectChannels(inside, 150, 75, 180, "0.75 x the texture");
  expectChannels(pixel(1, 1), 0, 0, 0, "outside the quad");
  // Clockwise culling: the same quad wound the other way is not drawn.
  quadIndices(c, true);
  c.bindTexture("tex", kTextureId);
  useViewport();
  draw(c);
  expectChannels(pixel(kTarget / 2 + 2, kTarget / 2), 0, 0, 0, "culled");
}

// One overlay quad with the phase chosen so the wave leaves it flat: the
// texture drawn as it is, the vertex colour not mixed in.
TEST_F(SceneEffectTextsTest, OverlayQuadShowsTheTextureAsItIs) {
  makeSolidTexture(30, 180, 90);
  VertexBufferContainer& c = effectContainer(kOverlayFlags, overlayEffectSource);
  const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  c.lockVertices();
  for (int32_t i = 0; i < 4; ++i) {
    c.setPosition(i, corners[i][0], corners[i][1], 0.5f);
    c.setColourAlpha(i, 0.0f, 0.0f, 1.0f, 1.0f);  // box corner (0, 0): g = 0, no lowering
    c.setUV(i, 0.5f, 0.5f);
  }
  c.unlockVertices();
  quadIndices(c);
  D3DXMATRIX identity{};
  D3DXMatrixIdentity(&identity);
  ASSERT_EQ(c.effect->SetMatrix("WORLD", &identity), D3D_OK);
  ASSERT_EQ(c.effect->SetMatrix("VIEWPROJ", &identity), D3D_OK);
  c.bindTexture("Tex", kTextureId);
  useViewport();
  draw(c);
  expectChannels(pixel(kTarget / 2, kTarget / 2), 30, 180, 90, "the texture");
  expectChannels(pixel(1, 1), 0, 0, 0, "outside the quad");
  // Counter-clockwise culling: the same quad wound the other way is not drawn.
  quadIndices(c, true);
  c.bindTexture("Tex", kTextureId);
  useViewport();
  draw(c);
  expectChannels(pixel(kTarget / 2, kTarget / 2), 0, 0, 0, "culled");
}

}  // namespace
}  // namespace kro
