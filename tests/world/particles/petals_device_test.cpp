// Particle systems on the software device: the three shaders, the baked
// container's groups and quads, the pictures the baked and per-particle draws
// leave.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geometry/tolerances.h"
#include "render/containers/container_draw.h"
#include "render/render.h"
#include "tests/render/render_fixture.h"
#include "tests/shader/shader_test_support.h"
#include "world/particles/petals.h"

namespace kro {
namespace {

constexpr int32_t kPetalsDeviceWidth = 640;
constexpr int32_t kPetalsDeviceHeight = 480;
// Texture ids of the tests' pictures.
constexpr int32_t kPetalsDeviceWhite = 3;
constexpr int32_t kRed = 4;
constexpr int32_t kGreen = 5;

// A device with the camera at the origin looking along +z, 12 pixels per
// world unit at distance 10. The shared particle shaders are released with
// the test's device.
class PetalsDeviceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(createDevice(kPetalsDeviceWidth, kPetalsDeviceHeight));
    device = r->device;
    r->focalLength = 120.0f;
    r->resetViewport();
    r->resetCamera();
    // The device takes the view with y turned, as the engine's up is -y.
    Matrix4 view{};
    view.setIdentity();
    r->setViewMatrix(&view.m[0][0]);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    makeTexture(kPetalsDeviceWhite, 0xFFFFFFFFu);
    makeTexture(kRed, 0xFF0000FFu);
    makeTexture(kGreen, 0xFF00FF00u);
    r->setState(27, 1);  // the 2D batch
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    r->beginFrame();
  }
  void TearDown() override {
    for (VertexBufferContainer*& shader : petalsShaders) {
      if (shader == nullptr) continue;
      shader->destroy();
      delete shader;
      shader = nullptr;
    }
    delete[] r->batchVertices;
    r->batchVertices = nullptr;
    if (device->inScene) device->EndScene();
    RenderTest::TearDown();
  }

  // A 16 x 16 texture of one RGBA colour (bytes R, G, B, A from the low byte).
  void makeTexture(int32_t id, uint32_t rgba) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t k = 0; k < pixels.size(); k += 4) std::memcpy(&pixels[k], &rgba, 4);
    r->createTexture(id, 16, 16, pixels.data(), 16, 16, 0);
  }

  void clear() { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }

  std::vector<uint32_t> picture() const {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < kPetalsDeviceHeight; ++y) {
      for (int32_t x = 0; x < kPetalsDeviceWidth; ++x) out.push_back(d3d9SurfacePixel(device->backBuffer, x, y) & 0xFFFFFF);
    }
    return out;
  }

  // The box of the pixels that are not black: x0, y0, x1, y1 inclusive.
  static std::vector<int32_t> litBox(const std::vector<uint32_t>& pixels) {
    std::vector<int32_t> box = {kPetalsDeviceWidth, kPetalsDeviceHeight, -1, -1};
    for (int32_t y = 0; y < kPetalsDeviceHeight; ++y) {
      for (int32_t x = 0; x < kPetalsDeviceWidth; ++x) {
        if (pixels[static_cast<size_t>(y * kPetalsDeviceWidth + x)] == 0) continue;
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
      }
    }
    return box;
  }

  void bake(Petals& p) {
    p.buildGeometry();
    assignPetalsShaders(p);
  }

  IDirect3DDevice9* device = nullptr;
};

TEST_F(PetalsDeviceTest, ShadersCompileAndAreMadeOnce) {
  for (int32_t i = 0; i < kPetalsShaderCount; ++i) {
    SCOPED_TRACE(i);
    const std::string text = translateText(kPetalsShaderTexts[i], 0x10002);
    EXPECT_NE(text.find("TECHNIQUE T0"), std::string::npos) << text;
  }
  createPetalsShaders();
  VertexBufferContainer* made[kPetalsShaderCount] = {};
  for (int32_t i = 0; i < kPetalsShaderCount; ++i) {
    made[i] = petalsShaders[i];
    ASSERT_NE(made[i], nullptr);
    ASSERT_NE(made[i]->effect, nullptr) << i;
    for (const char* name : {"WORLD", "VIEWPROJ", "tangent", "binormal", "scale", "tex"}) {
      EXPECT_NE(made[i]->effect->findParameter(name), nullptr) << i << " " << name;
    }
  }
  createPetalsShaders();
  for (int32_t i = 0; i < kPetalsShaderCount; ++i) EXPECT_EQ(petalsShaders[i], made[i]);
  const int32_t kIndices[] = {0, 1, 2, 3, 5, -1};
  const int32_t kShaders[] = {0, 1, 2, 0, 0, 0};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(petalsShader(kIndices[k]), made[kShaders[k]]) << kIndices[k];
}

struct BakedVertex {
  float x, y, z;
  uint32_t colour;  // ARGB
  float u, v, u2, v2;
};

TEST_F(PetalsDeviceTest, BakedQuadsAndGroups) {
  // Fire of textures 3 and 5 and impostors of texture 7: fire of 5, fire of
  // 3, then the impostors, in three groups of the blended pass.
  Petals p(r.get(), 6);
  p.addFire(0, 0, 10, 1, 1, 1, 3);
  p.addImpostor(0, 0, 10, 1, 1, 1, 7);
  p.addFire(0, 0, 10, 1, 1, 1, 5);
  p.addFire(0, 0, 10, 1, 1, 1, 3);
  p.addFire(1, 2, 3, 1, 1, 1, 5);
  p.addImpostor(0, 0, 10, 1, 1, 1, 7);
  p.buildGeometry();
  ASSERT_NE(p.staticGeometry, nullptr);
  const VertexBufferContainer& c = *p.staticGeometry;
  EXPECT_EQ(c.formatCode, 4);
  EXPECT_EQ(c.stride, 32u);
  EXPECT_EQ(c.hasDrawGroups, 1);
  EXPECT_EQ(c.vertexCount, 24);
  EXPECT_EQ(c.indexCount, 36);
  EXPECT_EQ(p.hasImpostors, 1);
  struct Group {
    int32_t firstIndex, endIndex, firstVertex, endVertex, texture;
  };
  const Group kGroups[] = {{0, 12, 0, 8, 5}, {12, 24, 8, 16, 3}, {24, 36, 16, 24, 7}};
  const LinkedList<DrawGroup>::Node* node = c.drawGroups.head;
  for (const Group& g : kGroups) {
    ASSERT_NE(node, nullptr);
    const DrawGroup& d = node->payload;
    EXPECT_EQ(d.firstIndex, g.firstIndex);
    EXPECT_EQ(d.endIndex, g.endIndex);
    EXPECT_EQ(d.firstVertex, g.firstVertex);
    EXPECT_EQ(d.endVertex, g.endVertex);
    EXPECT_EQ(d.baseVertex, g.firstVertex);
    EXPECT_EQ(d.textureId, g.texture);
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.textureId2 | d.lightmapId | d.lightmapId2 | d.unused | d.tag, 0);
    node = node->next;
  }
  EXPECT_EQ(node, nullptr);

  // A second bake releases the first container (the leak check sees it).
  p.buildGeometry();
  ASSERT_NE(p.staticGeometry, nullptr);
}

// One particle of each class: corners, extents, colours and windings.
TEST_F(PetalsDeviceTest, BakedQuadTable) {
  Petals p(r.get(), 3);
  p.addParticle(1, 2, 3, 1.0f, 0.5f, 0.0f, 2.0f, 9);
  p.addCloud(4, 5, 6, 1.0f, 1.0f, 1.0f, 3.0f, 8);
  p.addImpostor(7, 8, 9, 0.0f, 0.0f, 1.0f, 7);
  p.buildGeometry();
  ASSERT_NE(p.staticGeometry, nullptr);
  VertexBufferContainer& c = *p.staticGeometry;
  void* data = nullptr;
  ASSERT_EQ(c.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  std::vector<BakedVertex> v(12);
  std::memcpy(v.data(), data, 12 * sizeof(BakedVertex));
  c.vertexBuffer->Unlock();
  ASSERT_EQ(c.indexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  std::vector<uint16_t> indices(18);
  std::memcpy(indices.data(), data, 18 * sizeof(uint16_t));
  c.indexBuffer->Unlock();

  const float third = 2.0f * 3.0f * 0.33333334f;
  struct Expect {
    float x, u2[4], v2[4];
    uint32_t colour;
  };
  const Expect kExpected[] = {
      {1, {2, 2, 2, 2}, {2, 2, 2, 2}, 0x4CFF7F00u},                         // square: alpha 0.3
      {4, {third, third, third, third}, {-6, -6, 0, 0}, 0xFFFFFFFFu},       // cloud
      {7, {0.85f, 0.85f, 0.85f, 0.85f}, {-3.4f, -3.4f, 0, 0}, 0xFF0000FFu},  // impostor
  };
  const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "particle " << i << " corner " << k);
      const BakedVertex& q = v[static_cast<size_t>(4 * i + k)];
      EXPECT_EQ(q.x, kExpected[i].x);
      EXPECT_EQ(q.u, kCorners[k][0]);
      EXPECT_EQ(q.v, kCorners[k][1]);
      EXPECT_FLOAT_EQ(q.u2, kExpected[i].u2[k]);
      EXPECT_FLOAT_EQ(q.v2, kExpected[i].v2[k]);
      EXPECT_EQ(q.colour, kExpected[i].colour);
    }
  }
  EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 0, 2, 1, 0, 3, 2}));
}

// 40,000 particles of one texture: groups of 16,384, 16,384 and 7,232
// particles whose indices count from their own first vertex, drawing the same
// picture as the three systems of those particles.
TEST_F(PetalsDeviceTest, LargeBakeCutIntoGroupsOf16384) {
  std::mt19937 random(40000);
  std::uniform_real_distribution<float> across(-6.0f, 6.0f);
  std::uniform_real_distribution<float> down(-4.5f, 4.5f);
  std::uniform_real_distribution<float> deep(10.0f, 20.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  constexpr int32_t kCount = 40000;
  Petals whole(r.get(), kCount);
  for (int32_t i = 0; i < kCount; ++i) {
    whole.addParticle(across(random), down(random), deep(random), unit(random), unit(random), unit(random), 0.15f,
                      kPetalsDeviceWhite);
  }
  const int32_t kSizes[] = {16384, 16384, 7232};
  std::vector<Petals*> parts;
  int32_t from = 0;
  for (int32_t size : kSizes) {
    Petals* const part = new Petals(r.get(), size);
    for (int32_t i = 0; i < size; ++i) part->particles[i] = whole.particles[from + i];
    part->count = size;
    from += size;
    parts.push_back(part);
  }
  createPetalsShaders();
  bake(whole);
  ASSERT_NE(whole.staticGeometry, nullptr);
  r->textureIdBase = 5;
  clear();
  whole.drawQuads(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
  EXPECT_EQ(r->textureIdBase, 5);
  const std::vector<uint32_t> one = picture();
  clear();
  for (Petals* part : parts) {
    bake(*part);
    part->drawQuads(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
  }
  const std::vector<uint32_t> three = picture();
  size_t lit = 0;
  for (uint32_t pixel : one) lit += pixel != 0 ? 1 : 0;
  EXPECT_GT(lit, 10000u);
  EXPECT_TRUE(one == three);
  const LinkedList<DrawGroup>::Node* node = whole.staticGeometry->drawGroups.head;
  int32_t first = 0;
  for (int32_t size : kSizes) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->payload.baseVertex, 4 * first);
    EXPECT_EQ(node->payload.firstVertex, 4 * first);
    EXPECT_EQ(node->payload.endVertex, 4 * (first + size));
    EXPECT_EQ(node->payload.firstIndex, 6 * first);
    EXPECT_EQ(node->payload.endIndex, 6 * (first + size));
    first += size;
    node = node->next;
  }
  EXPECT_EQ(node, nullptr);

  for (Petals* part : parts) delete part;
}

// A system of the show's size: 200,000 particles of one texture in twelve
// groups of 16,384 and one of 3,392, the last one's indices counted from its
// own base vertex, drawn whole.
TEST_F(PetalsDeviceTest, ShowSizedBake) {
  constexpr int32_t kCount = 200000;
  Petals p(r.get(), kCount);
  for (int32_t i = 0; i < kCount; ++i) {
    const float t = static_cast<float>(i) / kCount;
    p.addParticle(-6.0f + 12.0f * t, -4.0f + 8.0f * static_cast<float>((i * 7919) % 1000) / 1000.0f, 15.0f, 1, t,
                  0.5f, 0.05f, kPetalsDeviceWhite);
  }
  createPetalsShaders();
  bake(p);
  ASSERT_NE(p.staticGeometry, nullptr);
  VertexBufferContainer& c = *p.staticGeometry;
  int32_t groups = 0;
  const DrawGroup* last = nullptr;
  for (const LinkedList<DrawGroup>::Node* node = c.drawGroups.head; node != nullptr; node = node->next) {
    EXPECT_EQ(node->payload.baseVertex, 4 * kBakeGroupParticles * groups);
    last = &node->payload;
    ++groups;
  }
  EXPECT_EQ(groups, 13);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->endVertex - last->firstVertex, 4 * 3392);
  void* data = nullptr;
  ASSERT_EQ(c.indexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  const uint16_t* const indices = static_cast<const uint16_t*>(data);
  EXPECT_EQ(indices[last->firstIndex], 0);
  EXPECT_EQ(indices[last->endIndex - 1], 4 * 3392 - 1);
  c.indexBuffer->Unlock();
  clear();
  p.drawQuads(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
  EXPECT_GT(litBox(picture())[2], 300);
}

// A square centred on its point, 2 x 0.625 s wide; an impostor standing on its
// point, 0.625 s wide and 1.25 s tall. 12 pixels per unit at distance 10.
TEST_F(PetalsDeviceTest, BakedQuadsFaceTheCamera) {
  createPetalsShaders();
  struct Case {
    const char* name;
    bool impostor;
    std::vector<int32_t> box;  // x0, y0, x1, y1
  };
  // Centre (320, 240); half a square of size 2: 1.25 units = 15 pixels; the
  // impostor 7.5 pixels to each side and 30 up (-y is up).
  const Case kCases[] = {{"square", false, {305, 225, 334, 254}}, {"impostor", true, {313, 210, 327, 239}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Petals p(r.get(), 1);
    if (c.impostor) {
      p.addImpostor(0, 0, 10, 1, 1, 1, kPetalsDeviceWhite);
      p.particles[0].size = 2.0f;
    } else {
      p.addParticle(0, 0, 10, 1, 1, 1, 2.0f, kPetalsDeviceWhite);
    }
    bake(p);
    clear();
    p.drawWithImpostors(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
    const std::vector<int32_t> box = litBox(picture());
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[static_cast<size_t>(k)], c.box[static_cast<size_t>(k)], 1) << k;
  }
}

// A texture number beyond 16 bits through each add, in a system with a fixed
// particle of green, fire of white and an impostor of red: the bake's groups
// are those of an ordinary number of its side that names no texture (1000 or
// -1000) but for its group's id, the nearer 16-bit limit; the two draws per
// particle (the tested particle first, so it chooses their blending and
// texture) and the two baked draws leave the same pictures as that number.
TEST_F(PetalsDeviceTest, TextureNumbersBeyond16BitsBakeAndDrawAsOrdinaryOnes) {
  createPetalsShaders();
  enum Kind { kFire, kFixed, kCloud, kImpostor };
  struct Result {
    std::vector<std::vector<int32_t>> groups;  // first index, end index, texture id
    std::vector<std::vector<uint32_t>> pictures;
  };
  const auto run = [&](Kind kind, int32_t texture) {
    Petals p(r.get(), 4);
    switch (kind) {
      case kFire: p.addFire(-3, 0, 10, 1, 1, 1, texture); break;
      case kFixed: p.addParticle(-3, 0, 10, 1, 1, 1, 1.0f, texture); break;
      case kCloud: p.addCloud(-3, 0, 10, 1, 1, 1, 1.0f, texture); break;
      case kImpostor: p.addImpostor(-3, 0, 10, 1, 1, 1, texture); break;
    }
    p.addParticle(-1, 0, 10, 1, 1, 1, 1.0f, kGreen);
    p.addFire(1, 0, 10, 1, 1, 1, kPetalsDeviceWhite);
    p.addImpostor(3, 0, 10, 1, 1, 1, kRed);
    p.calculate(0.0f);  // fire gets its colour
    Result out;
    const auto draw = [&]() {
      for (const bool quads : {true, false}) {
        clear();
        if (quads) {
          p.drawQuads(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
        } else {
          p.drawWithImpostors(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
        }
        out.pictures.push_back(picture());
      }
    };
    draw();
    bake(p);
    if (p.staticGeometry == nullptr) return out;
    for (const LinkedList<DrawGroup>::Node* node = p.staticGeometry->drawGroups.head; node != nullptr;
         node = node->next) {
      out.groups.push_back({node->payload.firstIndex, node->payload.endIndex, node->payload.textureId});
    }
    draw();
    return out;
  };
  const int32_t kNumbers[] = {INT_MAX, INT_MAX - 65535, INT_MAX - 65536, INT_MAX - 1, INT_MIN, INT_MIN + 1};
  for (const Kind kind : {kFire, kFixed, kCloud, kImpostor}) {
    const Result above = run(kind, 1000);
    const Result below = run(kind, -1000);
    for (const int32_t number : kNumbers) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " texture " << number);
      const Result got = run(kind, number);
      Result expected = number > 0 ? above : below;
      for (std::vector<int32_t>& g : expected.groups) {
        if (g[2] == 1000) g[2] = INT16_MAX;
        if (g[2] == -1000) g[2] = INT16_MIN;
      }
      ASSERT_EQ(expected.groups.size(), 4u);
      EXPECT_EQ(got.groups, expected.groups);
      ASSERT_EQ(got.pictures.size(), expected.pictures.size());
      for (size_t k = 0; k < got.pictures.size(); ++k) EXPECT_TRUE(got.pictures[k] == expected.pictures[k]) << k;
    }
  }
}

// Baked quads take the scene's blending: after additive blending (6, 18) they
// add 0.3 of their colour and never darken what lies behind them; after alpha
// blending (6, 1) they cover it at alpha 0.3. Grey 192 behind a quad of grey
// 127.5: 192 + 38.25, or 0.7 x 192 + 38.25.
TEST_F(PetalsDeviceTest, BakedQuadsAddWhenTheSceneChoseAdditiveBlending) {
  createPetalsShaders();
  constexpr uint32_t kBehind = 0xC0C0C0u;
  struct Case {
    const char* name;
    int32_t blend;
    int32_t centre;  // each channel at the quad's centre
    bool neverDarker;
  };
  const Case kCases[] = {{"additive", 18, 230, true}, {"alpha", 1, 173, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Petals p(r.get(), 1);
    p.addParticle(0, 0, 10, 0.5f, 0.5f, 0.5f, 2.0f, kPetalsDeviceWhite);
    bake(p);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u | kBehind, 1.0f, 0);
    r->setState(6, c.blend);
    p.drawWithImpostors(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
    const std::vector<uint32_t> pixels = picture();
    const uint32_t centre = pixels[240 * kPetalsDeviceWidth + 320];
    for (int shift = 0; shift < 24; shift += 8) {
      EXPECT_NEAR(static_cast<int32_t>((centre >> shift) & 0xFF), c.centre, 1) << shift;
    }
    size_t darker = 0;
    for (const uint32_t q : pixels) {
      for (int shift = 0; shift < 24; shift += 8) darker += ((q >> shift) & 0xFF) < 0xC0 ? 1 : 0;
    }
    EXPECT_EQ(darker == 0, c.neverDarker) << darker;
  }
  EXPECT_FALSE(AdditiveBlendedGroups::active()) << "put back after the draw";
}

// Unbaked, drawWithImpostors decides blending and texture by the first
// particle: fire first draws everything additively with its texture.
// drawQuads takes each particle's own texture at half colour.
TEST_F(PetalsDeviceTest, PerParticleDraws) {
  Petals p(r.get(), 2);
  p.addFire(-2, 0, 10, 1, 1, 1, kRed);
  p.addParticle(2, 0, 10, 1, 1, 1, 1.0f, kGreen);
  p.calculate(0.0f);  // the fire gets its colour and size 1
  struct Case {
    bool quads;
    uint32_t left, right;  // pixel at each particle's centre
  };
  // Additive, alpha 0.3 of the texture colour: 0.3 x 255 = 76.5; halved: 38.
  const Case kCases[] = {{false, 0x4C0000u, 0x4C0000u}, {true, 0x260000u, 0x002600u}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.quads ? "drawQuads" : "drawWithImpostors");
    clear();
    if (c.quads) {
      p.drawQuads(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
    } else {
      p.drawWithImpostors(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
    }
    const std::vector<uint32_t> pixels = picture();
    const auto near = [](uint32_t a, uint32_t b) {
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -1 || d > 1) return false;
      }
      return true;
    };
    EXPECT_PRED2(near, pixels[240 * kPetalsDeviceWidth + 296], c.left);
    EXPECT_PRED2(near, pixels[240 * kPetalsDeviceWidth + 344], c.right);
  }
  EXPECT_EQ(p.boundsMin.x, -2.0f);
  EXPECT_EQ(p.boundsMax.x, 2.0f);

  // An impostor first: alpha blending, and impostors stand opaque on their
  // point, h wide and 2h tall (h = 0.625 / 10 x 1.7 x 120 = 12.75 pixels).
  Petals cards(r.get(), 1);
  cards.addImpostor(0, 0, 10, 1, 1, 1, kPetalsDeviceWhite);
  clear();
  cards.drawWithImpostors(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
  const std::vector<uint32_t> standing = picture();
  EXPECT_EQ(standing[239 * kPetalsDeviceWidth + 320], 0xFFFFFFu);
  const std::vector<int32_t> box = litBox(standing);
  const int32_t kStanding[] = {314, 215, 326, 239};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[static_cast<size_t>(k)], kStanding[k], 1) << k;

  // Behind the near plane: nothing drawn.
  Petals behind(r.get(), 1);
  behind.addParticle(0, 0, -5, 1, 1, 1, 1.0f, kPetalsDeviceWhite);
  clear();
  behind.drawQuads(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
  EXPECT_EQ(litBox(picture())[2], -1);
}

// Per-particle quads are pulled a quarter unit towards the camera: their
// depth is the projection's at view distance d - 0.25, the same at every
// corner, so they win over the surface they stand on.
TEST_F(PetalsDeviceTest, PerParticleQuadsTakeTheDepthOfTheirDistanceLessAQuarter) {
  ASSERT_NE(r->batchVertices, nullptr);
  const double n = r->nearPlane;
  const double f = r->farPlane;
  // The left-handed perspective's depth over a 0..1 viewport.
  const auto depthAt = [&](double z) { return f / (f - n) * (1.0 - n / z); };
  for (const float d : {2.0f, 10.0f, 100.0f}) {
    SCOPED_TRACE(d);
    Petals p(r.get(), 1);
    p.addParticle(0, 0, d, 1, 1, 1, 1.0f, kPetalsDeviceWhite);
    clear();
    p.drawQuads(kPetalsDeviceWidth, kPetalsDeviceHeight, Tolerances{}.point);
    for (int corner = 0; corner < 6; ++corner) {
      float z = 0.0f;
      std::memcpy(&z, r->batchVertices + corner * kScreenVertexStride + 2 * sizeof(float), sizeof z);
      EXPECT_NEAR(z, depthAt(d - 0.25), 3e-7) << corner;
    }
    // Nearer than the particle's own distance by more than rounding.
    EXPECT_GT(depthAt(d) - depthAt(d - 0.25), 1e-6);
  }
}

}  // namespace
}  // namespace kro
