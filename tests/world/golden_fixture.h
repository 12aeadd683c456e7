// Lit scenes built the way a loaded scene is built (links and light slots,
// the lightmap atlas, normal maps, then the post-load steps with lighting on)
// and drawn on a 160 x 120 windowed device with stencil. Each frame is held
// against its picture in tests/world/golden/; KRO_UPDATE_GOLDEN=1 rewrites
// the pictures instead. A frame that differs is written to the test's work
// folder for a look.
//
// What a world needs to show anything: lights with a colour, an attenuation
// and a range; a normal map at every material's id + the texture-id offset
// (setting 20 = 128, where the bump maps go), or the lighting's dot term is
// zero; and faces wound for the side they are seen from (a room's inside, a
// prop's outside): the test builder's boxes are wound the other way round.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/testing.h"
#include "tests/render/render_fixture.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_on_device.h"
#include "world/world.h"

namespace kro {

constexpr int32_t kGoldenWidth = 160;
constexpr int32_t kGoldenHeight = 120;
// Normal maps sit at a material's id + 128.
constexpr int32_t kNormalMapOffset = 128;
constexpr int32_t kTextureOffsetSetting = 20;

using Picture = std::vector<uint32_t>;  // X8R8G8B8, row by row

// Every channel of a and b within one step.
inline bool sameWithinOneStep(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

inline bool writePicture(const std::string& path, const Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kGoldenWidth;
  image.height = kGoldenHeight;
  image.format = PNG_FORMAT_BGRA;
  Picture opaque(p);
  for (uint32_t& c : opaque) c |= 0xFF000000u;
  return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

// The picture at path, empty when it cannot be read or has another size.
inline Picture readPicture(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  if (image.width != kGoldenWidth || image.height != kGoldenHeight) {
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_BGRA;
  Picture p(static_cast<size_t>(kGoldenWidth) * kGoldenHeight);
  if (png_image_finish_read(&image, nullptr, p.data(), 0, nullptr) == 0) return {};
  for (uint32_t& c : p) c &= 0xFFFFFFu;
  return p;
}

class GoldenSceneTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    prepareLikeTheShow();
    ASSERT_EQ(r->createWindowedDevice(kGoldenWidth, kGoldenHeight, 3), 1);
    r->focalLength = 100.0f;
    r->resetCamera();
    r->setState(kTextureOffsetSetting, kNormalMapOffset);
    w = std::make_unique<World>();
    w->renderer = r.get();
  }
  void TearDown() override {
    rasterSetThreadCount(0);
    emptyWorld(*w);
    releaseEffectSlots(*w);
    w.reset();
    RenderTest::TearDown();
  }

  // Material n: a 16 x 16 checker of colours a and b (0xRRGGBB) with alpha,
  // as a texture and as the World's picture (whose bump map is flat).
  void material(int32_t n, uint32_t a, uint32_t b, uint8_t alpha = 255) {
    WorldBuilder(*w).addMaterial(n, 0, 16, 16);
    uint8_t* const p = w->materialTextures[n].pixels;
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 16; ++x) {
        const uint32_t c = ((x / 4 + y / 4) & 1) != 0 ? a : b;
        uint8_t* const q = p + 4 * (y * 16 + x);
        q[0] = static_cast<uint8_t>(c >> 16);
        q[1] = static_cast<uint8_t>(c >> 8);
        q[2] = static_cast<uint8_t>(c);
        q[3] = alpha;
      }
    }
    r->createTexture(n, 16, 16, p, 16, 16, alpha == 255 ? 0 : static_cast<int32_t>(kTextureAlpha));
  }

  // A room lo..hi seen from inside.
  int32_t room(const Vec3& lo, const Vec3& hi, uint16_t materialId) {
    const int32_t i = WorldBuilder(*w).addBox(lo, hi, kKindRoom);
    w->objects[i].mesh->invertWithNormals();
    w->objects[i].mesh->setFaceTexture(materialId);
    return i;
  }

  // A world object lo..hi seen from outside, linked to `linked`.
  int32_t prop(const Vec3& lo, const Vec3& hi, uint32_t type, uint16_t materialId, int32_t linked) {
    WorldBuilder b(*w);
    const int32_t i = b.addBox(lo, hi, type);
    if (type != kKindRoom) w->objects[i].mesh->invertWithNormals();
    w->objects[i].mesh->setFaceTexture(materialId);
    b.link(linked, i);
    return i;
  }

  int32_t light(const Vec3& p, float red, float green, float blue) {
    const int32_t l = r->lightCount;
    r->setPointLight(l, p, red, green, blue, 0.5f, 100.0f);
    r->lightCount = l + 1;
    w->lightCount = r->lightCount;
    return l;
  }

  // Light l gets a new colour; the lightmaps and layers are built again.
  void recolourLight(int32_t l, float red, float green, float blue) {
    r->setPointLight(l, r->lights[l].position, red, green, blue, r->lights[l].attenuation, r->lights[l].range);
    w->resetBuildSteps();
    while (!w->buildNextStep()) {
    }
  }

  // Pixels whose stencil is not 0.
  std::vector<bool> stencilSet() const {
    std::vector<bool> out(static_cast<size_t>(kGoldenWidth) * kGoldenHeight);
    for (int32_t y = 0; y < kGoldenHeight; ++y) {
      for (int32_t x = 0; x < kGoldenWidth; ++x) {
        out[static_cast<size_t>(y) * kGoldenWidth + x] = d3d9SurfaceStencil(r->device->autoDepthStencil, x, y) != 0;
      }
    }
    return out;
  }

  // An added box of side `side` at pos with the given INIT text (may be null).
  int32_t added(const Vec3& pos, float side, uint16_t materialId, const char* text) {
    MeshObject* const mesh = new MeshObject();
    mesh->makeSharedVertexBox(side, side, side);
    mesh->setFaceTexture(materialId);
    mesh->POS = pos;
    mesh->updateWorldTransform();
    if (text != nullptr) mesh->objectText = strdup(text);
    const int32_t i = w->addedCount++;
    w->addedObjects[i].mesh = mesh;
    return i;
  }

  // The post-load build: links and light slots, the lightmap atlas and the
  // normal maps, the steps until the build is complete, then the added objects.
  void buildScene() {
    w->computeBoundsAndLinks();
    w->createLightmapTextures();
    w->ensureAllBumpMaps();
    w->lightingEnabled = 1;
    w->resetBuildSteps();
    int32_t calls = 1;
    while (!w->buildNextStep()) ++calls;
    EXPECT_EQ(calls, r->lightCount + 2 * w->objectCount + 1);
    for (int32_t i = 0; i < w->addedCount; ++i) {
      w->buildAddedObjectDefault(i);
      applyAddedObjectInit(*w, i, 0);
    }
  }

  void look(const Vec3& eye, const Vec3& direction) {
    Matrix4 view{};
    view.setCameraView(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z, 0.0f, w->tolerances.point);
    r->setViewMatrix(&view.m[0][0]);
    w->viewMatrix = view;
    w->cameraEye = eye;
    Matrix4 identity{};
    identity.setIdentity();
    r->setWorldBaseMatrix(&identity.m[0][0]);
  }

  // One frame: the draw between beginFrame and endFrame; the back buffer.
  template <class Draw>
  Picture frame(Draw draw) {
    EXPECT_EQ(r->device->BeginScene(), D3D_OK);
    r->beginFrame();
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visible = 1;
    // Hidden objects lose their containers for the frame: every pass skips them.
    std::vector<VertexBufferContainer*> kept;
    for (const int32_t i : hidden) {
      kept.push_back(w->objects[i].layerBuffer);
      kept.push_back(w->objects[i].layerDraw);
      w->objects[i].layerBuffer = nullptr;
      w->objects[i].layerDraw = nullptr;
    }
    w->rendererModeWord = 0;
    draw();
    for (size_t k = 0; k < hidden.size(); ++k) {
      w->objects[hidden[k]].layerBuffer = kept[2 * k];
      w->objects[hidden[k]].layerDraw = kept[2 * k + 1];
    }
    r->endFrame();
    r->device->EndScene();
    return surface(r->device->backBuffer, kGoldenWidth, kGoldenHeight);
  }

  // The scene draw with mirrors and light groups.
  void drawScene(uint8_t mirrors) {
    w->drawScene(w->cameraEye, w->cameraEye.plus(0.0f, 0.0f, 1.0f), kGoldenWidth, kGoldenHeight, 0, 0, 1, 1,
                 mirrors, 0);
  }

  // Pixels where the last frame wrote depth.
  std::vector<bool> depthWritten() const {
    std::vector<bool> out(static_cast<size_t>(kGoldenWidth) * kGoldenHeight);
    for (int32_t y = 0; y < kGoldenHeight; ++y) {
      for (int32_t x = 0; x < kGoldenWidth; ++x) {
        out[static_cast<size_t>(y) * kGoldenWidth + x] = d3d9SurfaceDepth(r->device->autoDepthStencil, x, y) < 1.0f;
      }
    }
    return out;
  }

  // Where p lands on the target under the device's view and projection.
  void screenPoint(const Vec3& p, float* x, float* y) const {
    D3DMATRIX view{};
    D3DMATRIX projection{};
    r->device->GetTransform(D3DTS_VIEW, &view);
    r->device->GetTransform(D3DTS_PROJECTION, &projection);
    float v[4];
    float c[4];
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    for (int k = 0; k < 4; ++k) v[k] = in[0] * view.m[0][k] + in[1] * view.m[1][k] + in[2] * view.m[2][k] + view.m[3][k];
    for (int k = 0; k < 4; ++k) {
      c[k] = v[0] * projection.m[0][k] + v[1] * projection.m[1][k] + v[2] * projection.m[2][k] + v[3] * projection.m[3][k];
    }
    *x = (c[0] / c[3] + 1.0f) * 0.5f * kGoldenWidth;
    *y = (1.0f - c[1] / c[3]) * 0.5f * kGoldenHeight;
  }

  Picture surface(IDirect3DSurface9* s, int32_t width, int32_t height) const {
    Picture out(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) out[static_cast<size_t>(y) * width + x] = d3d9SurfacePixel(s, x, y) & 0xFFFFFF;
    }
    return out;
  }

  // The frame drawn with one rasteriser thread and with all of them; each
  // equals the committed picture `name` within one step per channel.
  template <class Draw>
  Picture expectGolden(const char* name, Draw draw) {
    rasterSetThreadCount(1);
    const Picture one = frame(draw);
    rasterSetThreadCount(0);
    const Picture all = frame(draw);
    const std::string path = std::string(KRO_SOURCE_DIR) + "/tests/world/golden/" + name + ".png";
    const char* const update = std::getenv("KRO_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      EXPECT_TRUE(writePicture(path, all)) << path;
      return all;
    }
    const Picture golden = readPicture(path);
    EXPECT_EQ(golden.size(), all.size()) << "no picture " << path;
    if (golden.size() != all.size()) return all;
    for (const Picture* p : {&one, &all}) {
      int32_t differing = 0;
      for (size_t k = 0; k < golden.size(); ++k) differing += sameWithinOneStep((*p)[k], golden[k]) ? 0 : 1;
      EXPECT_EQ(differing, 0) << name << (p == &one ? " (one thread)" : " (all threads)");
      if (differing != 0) writePicture(std::string(name) + (p == &one ? "-one" : "-all") + ".png", *p);
    }
    return all;
  }

  std::unique_ptr<World> w;
  // World objects a frame leaves invisible.
  std::vector<int32_t> hidden;
};

// Pixels where a and b differ by more than one step.
inline std::vector<bool> differing(const Picture& a, const Picture& b) {
  std::vector<bool> out(a.size());
  for (size_t k = 0; k < a.size(); ++k) out[k] = !sameWithinOneStep(a[k], b[k]);
  return out;
}

}  // namespace kro
