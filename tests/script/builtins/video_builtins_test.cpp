/*
 * Checks the script handlers that load stored videos, paint a frame into a texture, swap the
 * environment textures, keep fog settings and draw flat shapes. Test files are made on the spot:
 * pictures are encoded as J2K streams, joined behind a short header and written to disk, then
 * loaded by name through a script. Results are read from the textures' top level, the video slots
 * and the draw log. Slots, environment pictures, the data folder prefix and the fog settings are
 * globals that have to be put back afterwards.
 */
#include "script/builtins/video_builtins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/codecs/j2k.h"
#include "render/textures/texture_manager.h"
#include "tests/script/builtins/screen_fixture.h"

namespace kro {
namespace {

// The scripts below name this texture by the literal 40, so the two must change together.
constexpr int32_t kVideoTexture = 40;

// A picture of w x h pixels R, G, B, 255 from colour(x, y) = 0xRRGGBB.
template <typename Colour>
std::vector<uint8_t> picture(int32_t w, int32_t h, Colour colour) {
  // Four bytes per pixel, rows from the top without padding; the tests index the result the same
  // way to find their expected colours.
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      p[3] = 255;
    }
  }
  return pixels;
}

// One stored frame (length word and code stream) of the picture, lossless.
std::vector<uint8_t> storedFrame(const Image& image) {
  FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(writeJ2kToStream(f, &image, 100), 0);
  // After writing, the stream position is the number of bytes written, so it gives the size. It
  // must be read before rewind sets it back to 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

// For an 8 x 8 picture red and green reach at most 7 * 30 = 210 and blue falls no lower than 200 -
// 49 = 151, so no channel spills into its neighbour.
uint32_t gradient(int32_t x, int32_t y) { return uint32_t(x * 30) << 16 | uint32_t(y * 30) << 8 | uint32_t(200 - x * y); }

// The video file: 5 header bytes, a frame count the reader ignores, the frames.
std::vector<uint8_t> videoFile(const std::vector<std::vector<uint8_t>>& frames) {
  // The count of 99 disagrees with the frames that follow, so a reader that believed it would fail
  // the count checks. With its four bytes the header is 9 long.
  std::vector<uint8_t> file = {'K', 'V', 'I', 'D', '1', 99, 0, 0, 0};
  for (const std::vector<uint8_t>& f : frames) file.insert(file.end(), f.begin(), f.end());
  return file;
}

void writeVideoFile(const char* name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class VideoBuiltinsTest : public ScreenBuiltinsTest {
 protected:
  void SetUp() override {
    ScreenBuiltinsTest::SetUp();
    // An empty prefix lets the handlers find the files that the tests write into the working
    // directory.
    std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", "");
    const Image frame0{nullptr, 8, 8, 0, 0};
    // The source pixels stay in the fixture beside the encoded frame, so decoded texels can be
    // compared with them.
    pixels = picture(8, 8, gradient);
    Image image = frame0;
    image.pixels = pixels.data();
    frame = storedFrame(image);
  }
  void TearDown() override {
    for (VideoSlot& slot : videoSlots) {
      // Slots that were not used hold null, which free accepts. Assigning a fresh VideoSlot then
      // drops the pointer, so the next test cannot free it again.
      std::free(slot.file);
      slot = VideoSlot{};
    }
    // A test points these at vectors of its own, which are gone by now, so the pointers must not
    // outlive it.
    sceneEnvironmentPictures[0] = sceneEnvironmentPictures[1] = nullptr;
    std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "data/");
    ScreenBuiltinsTest::TearDown();
  }
  static int32_t run(const std::string& body) {
    EXPECT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n" + body + "\n}\n"));
    runLoop();
    return intGlobal("r");
  }
  static void makeTexture(int32_t id, int32_t w, int32_t h) {
    // The grey fill differs from both the white and the frame colours expected later, so a texture
    // that was not painted is noticed.
    const std::vector<uint8_t> grey(size_t(w) * size_t(h) * 4, 0x40);
    renderer.createTexture(id, w, h, grey.data(), w, h, 0);
  }
  // A texel of the texture's top level as 0xAARRGGBB.
  static uint32_t texel(int32_t id, int32_t x, int32_t y) {
    const TextureEntry* e = renderer.textures->entry(id);
    EXPECT_NE(e, nullptr);
    // EXPECT_NE records the failure but does not stop, so the null entry has to be caught before
    // it is used.
    if (e == nullptr) return 0;
    IDirect3DSurface9* const surface = e->texture->levels[0].get();
    uint32_t w = 0;
    // Copies just the bytes of one pixel into a zeroed word. With four bytes per pixel in
    // little-endian order the word reads as 0xAARRGGBB.
    std::memcpy(&w, surface->pixel(UINT(x), UINT(y)), surface->bytesPerPixel);
    return w;
  }
  // Turns the R, G, B bytes of a picture into the word that texel returns; alpha is given
  // separately because painted frames do not keep the 255 of the source.
  static uint32_t word(const uint8_t* p, uint8_t alpha) {
    return uint32_t(alpha) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> frame;
};

TEST_F(VideoBuiltinsTest, EqualSizesCopyTheDecodedFramePixelForPixelWithAlphaZero) {
  writeVideoFile("one.vid", videoFile({frame, frame}));
  EXPECT_EQ(run("r = loadVideo(3, \"one.vid\");"), 2);
  makeTexture(kVideoTexture, 8, 8);
  // Frame 1 is the second one, so the handler has to step over the first by its length word.
  // Texture and frame are both 8 x 8, and lossless coding allows an exact comparison.
  run("frameVideo(3, 40, 1);");
  ASSERT_EQ(renderer.textureWidth(kVideoTexture), 8);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(texel(kVideoTexture, x, y), word(&pixels[(size_t(y) * 8 + size_t(x)) * 4], 0)) << x << "," << y;
    }
  }
}

TEST_F(VideoBuiltinsTest, MissingFramesAndFilesGiveOpaqueWhite) {
  writeVideoFile("nine.vid", videoFile({}));
  std::vector<uint8_t> overlong = frame;
  overlong[0] = 0xFF;  // the second frame's length runs past the file
  writeVideoFile("short.vid", videoFile({frame, overlong}));
  std::vector<uint8_t> garbage(40, 0x5A);
  // The length word says 36, which is what remains of the 40 bytes after the word itself. The
  // frame is therefore counted at load time and fails only when it is decoded.
  garbage[0] = 36;
  garbage[1] = garbage[2] = garbage[3] = 0;
  writeVideoFile("garbage.vid", videoFile({garbage}));
  const std::vector<uint8_t> grey(64, 90);
  // A one-channel picture has a valid code stream, but a frame needs colour channels, so it ends
  // in white as well.
  const Image greyImage{const_cast<uint8_t*>(grey.data()), 8, 8, 0, 1};
  writeVideoFile("grey.vid", videoFile({storedFrame(greyImage)}));
  struct Case {
    const char* file;
    int32_t count;
    int32_t frame;
  };
  const Case kCases[] = {
      {"nine.vid", 0, 0},     {"short.vid", 1, 1},         {"short.vid", 1, -1},  {"short.vid", 1, 2147483647},
      {"garbage.vid", 1, 0},  {"grey.vid", 1, 0},          {"missing.vid", 0, 0},
  };
  EXPECT_EQ(videoFile({}).size(), 9u);
  for (const Case& c : kCases) {
    // Made anew for each case, so the white left by the previous one cannot satisfy the check.
    makeTexture(kVideoTexture, 4, 4);
    EXPECT_EQ(run(std::string("r = loadVideo(0, \"") + c.file + "\"); frameVideo(0, 40, " + std::to_string(c.frame) +
                  ");"),
              c.count)
        << c.file;
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(texel(kVideoTexture, x, y), 0xFFFFFFFFu) << c.file << " " << c.frame;
    }
  }
  EXPECT_EQ(videoSlots[0].file, nullptr);  // the missing file left the slot empty
  EXPECT_EQ(videoSlots[0].frameCount, 0);
}

TEST_F(VideoBuiltinsTest, ResampleFollowsBilinearWeightsAndReadsTheEdgeForOuterCorners) {
  writeVideoFile("one.vid", videoFile({frame}));
  run("loadVideo(31, \"one.vid\");");
  struct Case {
    int32_t w, h;
  };
  const Case kCases[] = {{13, 11}, {1, 8}, {8, 1}, {1, 1}, {3, 16}};
  for (const Case& c : kCases) {
    makeTexture(kVideoTexture, c.w, c.h);
    run("frameVideo(31, 40, 0);");
    ASSERT_EQ(renderer.textureWidth(kVideoTexture), c.w);
    // The step maps the first and last texel onto the first and last source pixel. For width 13
    // texel 12 lands on 7 and texel 6 on 3.5, the mean of columns 3 and 4. A side of one texel
    // gets step 0, which avoids dividing by zero and reads the first row or column.
    const double sx = c.w > 1 ? 7.0 / (c.w - 1) : 0.0, sy = c.h > 1 ? 7.0 / (c.h - 1) : 0.0;
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.w; ++x) {
        // Plain bilinear in double, corners clamped to the picture.
        const double u = x * sx, v = y * sy;
        const int32_t c0 = std::min(7, int32_t(u)), r0 = std::min(7, int32_t(v));
        // At the far edge u is 7 and the neighbour would be column 8, so it is held at 7. Its
        // weight is 0 there, but the read must stay inside the picture.
        const int32_t c1 = std::min(7, c0 + 1), r1 = std::min(7, r0 + 1);
        const double fx = u - int32_t(u), fy = v - int32_t(v);
        const uint32_t got = texel(kVideoTexture, x, y);
        EXPECT_EQ(got >> 24, 0u);
        for (int k = 0; k < 3; ++k) {
          auto at = [&](int32_t col, int32_t row) { return double(pixels[(size_t(row) * 8 + size_t(col)) * 4 + size_t(k)]); };
          const double expected = (at(c0, r0) * (1 - fy) + at(c0, r1) * fy) * (1 - fx) + (at(c1, r0) * (1 - fy) + at(c1, r1) * fy) * fx;
          // Red, green and blue are taken from bits 16, 8 and 0, matching source bytes 0, 1 and 2.
          const double value = double((got >> (16 - 8 * k)) & 0xFF);
          // The tolerance of 3 leaves room for rounding in the handler's weights, while a wrong
          // neighbour in this steep gradient would miss by more in many places.
          EXPECT_NEAR(value, expected, 3.0) << c.w << "x" << c.h << " at " << x << "," << y << " byte " << k;
        }
      }
    }
  }
}

TEST_F(VideoBuiltinsTest, HostileSlotsFramesAndTexturesTouchNothingElse) {
  writeVideoFile("one.vid", videoFile({frame}));
  run("loadVideo(5, \"one.vid\"); loadVideo(5, \"one.vid\");");  // the first file is freed, not leaked
  // Remembered so that the loop can tell whether a call with a bad number freed or replaced the
  // good video.
  const uint8_t* const file = videoSlots[5].file;
  makeTexture(kVideoTexture, 4, 4);
  const char* kValues[] = {"-1", "32", "2048", "-2147483647 - 1", "2147483647"};
  for (const char* v : kValues) {
    const std::string n = v;
    // The bad value is used in turn as slot, texture and frame number. The empty file name must
    // leave slot 6 without a file.
    EXPECT_EQ(run("r = loadVideo(" + n + ", \"one.vid\"); freeVideo(" + n + "); frameVideo(" + n + ", 40, 0);"
                  "frameVideo(5, " + n + ", 0); frameVideo(5, 40, " + n + "); loadVideo(6, \"\");"),
              0)
        << v;
    EXPECT_EQ(videoSlots[5].file, file) << v;
    EXPECT_EQ(videoSlots[5].frameCount, 1) << v;
    for (int32_t s = 0; s < kVideoSlots; ++s) {
      EXPECT_TRUE(s == 5 || videoSlots[s].file == nullptr) << s;
    }
    // The valid slot and texture with a frame that does not exist still paint, and they paint
    // opaque white.
    EXPECT_EQ(texel(kVideoTexture, 0, 0), 0xFFFFFFFFu) << v;
  }
  // Calls the handler directly with a name of 127 characters; no such file exists, so no frames
  // are reported.
  ScriptVariable a[2]{};
  std::string longName(127, 'v');
  a[0].intValue = 7;
  a[1].text = &longName[0];
  EXPECT_EQ(loadVideo(a), 0);
  // The second call meets a slot that is already empty and must not free the same file again.
  run("freeVideo(5); freeVideo(5);");
  EXPECT_EQ(videoSlots[5].file, nullptr);
}

TEST_F(VideoBuiltinsTest, EnvironmentTexturesAreReplacedOnlyByAPictureThatLoads) {
  makeTexture(kEnvironmentTextureA, 4, 4);
  makeTexture(kEnvironmentTextureB, 4, 4);
  run("loadEnvironment(\"missing\"); loadEnvironment(\"\");");
  EXPECT_EQ(renderer.textureWidth(kEnvironmentTextureA), 4);  // a failed load keeps them
  EXPECT_EQ(renderer.textureWidth(kEnvironmentTextureB), 4);
  const uint32_t squares[4] = {0x102030, 0xFFFFFF, 0x00FF00, 0x0000FF};
  // The strip is four squares of 16 x 16 side by side, so x / 16 selects the colour.
  const std::vector<uint8_t> strip = picture(64, 16, [&](int32_t x, int32_t) { return squares[x / 16]; });
  const Image stripImage{const_cast<uint8_t*>(strip.data()), 64, 16, 0, 0};
  const std::vector<uint8_t> stored = storedFrame(stripImage);
  writeVideoFile("strip.j2k", stored);
  // The script gives the name without its ending; the handler finds strip.j2k.
  run("loadEnvironment(\"strip\");");
  EXPECT_EQ(renderer.textureWidth(kEnvironmentTextureA), renderer.textureWidth(kEnvironmentTextureB));
  EXPECT_GT(renderer.textureWidth(kEnvironmentTextureA), 4);
  EXPECT_EQ(texel(kEnvironmentTextureA, 500, 0) & 0xFFFFFF, 0xFFFFFFu);  // looking along +y: the white square
  EXPECT_EQ(texel(kEnvironmentTextureB, 500, 0) & 0xFFFFFF, 0xFEFEFEu);

  run("restoreEnvironment(\"strip\");");  // no scene pictures: both go
  EXPECT_FALSE(renderer.textureExists(kEnvironmentTextureA));
  EXPECT_FALSE(renderer.textureExists(kEnvironmentTextureB));
  // Two flat pictures with different bytes, so the checks at the end also show that each went to
  // its own texture and they were not swapped.
  const std::vector<uint8_t> a(size_t(kEnvironmentSize) * kEnvironmentSize * 4, 0x11);
  const std::vector<uint8_t> b(size_t(kEnvironmentSize) * kEnvironmentSize * 4, 0x22);
  sceneEnvironmentPictures[0] = a.data();
  run("restoreEnvironment(\"\");");  // only one picture: still nothing
  EXPECT_FALSE(renderer.textureExists(kEnvironmentTextureA));
  sceneEnvironmentPictures[1] = b.data();
  run("restoreEnvironment(\"\");");
  EXPECT_EQ(texel(kEnvironmentTextureA, 3, 3) & 0xFFFFFF, 0x111111u);
  EXPECT_EQ(texel(kEnvironmentTextureB, 3, 3) & 0xFFFFFF, 0x222222u);
}

// Videos and environment pictures come from below the data folder only: the
// same files one folder up are not reached by climbing out of it.
TEST_F(VideoBuiltinsTest, NamesLeavingTheDataFolderLoadNothing) {
  mkdir("video_data", 0755);
  writeVideoFile("video_data/one.vid", videoFile({frame, frame}));
  writeVideoFile("one.vid", videoFile({frame, frame}));
  // The prefix now names the subfolder, so a plain one.vid resolves inside it and gives the 2
  // frames of the first case.
  std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", "video_data/");
  struct Case {
    const char* name;
    int32_t frames;
  } const kCases[] = {{"one.vid", 2}, {"../one.vid", 0}, {"./../one.vid", 0}, {"x/../../one.vid", 0}, {"..\\one.vid", 0}};
  // A file with two frames does exist one level up, so 0 means that the name was refused and not
  // merely missing. The backslash form is refused too.
  for (const Case& c : kCases) EXPECT_EQ(run(std::string("r = loadVideo(2, \"") + c.name + "\");"), c.frames) << c.name;

  makeTexture(kEnvironmentTextureA, 4, 4);
  const std::vector<uint8_t> strip = picture(64, 16, gradient);
  const Image stripImage{const_cast<uint8_t*>(strip.data()), 64, 16, 0, 0};
  writeVideoFile("outside_strip.j2k", storedFrame(stripImage));
  run("loadEnvironment(\"../outside_strip\");");
  // The width of 4 is that of the placeholder made above; a picture that loaded would have
  // replaced it with a larger texture.
  EXPECT_EQ(renderer.textureWidth(kEnvironmentTextureA), 4);
  std::remove("outside_strip.j2k");
  // rmdir removes only an empty folder, so the file inside has to go first.
  std::remove("video_data/one.vid");
  rmdir("video_data");
}

TEST_F(VideoBuiltinsTest, FogValuesAreOnlyStored) {
  // Colours outside 0 to 255 are kept as given: -20 and 300 come back unclamped.
  run("setVolumetricFog(3, 1.5, 20.0); setColorFog(10, -20, 300);");
  EXPECT_EQ(fogSettings.on, 1);
  EXPECT_EQ(fogSettings.texture, 3);
  EXPECT_EQ(fogSettings.nearDepth, 1.5f);
  EXPECT_EQ(fogSettings.farDepth, 20.0f);
  EXPECT_EQ(fogSettings.red, 10);
  EXPECT_EQ(fogSettings.green, -20);
  EXPECT_EQ(fogSettings.blue, 300);
  run("unsetFog();");
  EXPECT_EQ(fogSettings.on, 0);
  // unsetFog clears only the switch; the texture and the other values remain for later.
  EXPECT_EQ(fogSettings.texture, 3);
  // The fixture does not reset the fog settings, so the test does it itself.
  fogSettings = FogSettings{};
}

TEST_F(VideoBuiltinsTest, TwoDimensionalDrawsReachTheDeviceInTheirBlendState) {
  makeTexture(kVideoTexture, 4, 4);
  struct Case {
    const char* call;
    D3DPRIMITIVETYPE type;
    DWORD blending;
    int32_t litX, litY;  // the top-left pixel drawn
  };
  const Case kCases[] = {
      {"Quad(40, 100, 50, 20, 10, 0.0, 0.0, 1.0, 1.0)", D3DPT_TRIANGLEFAN, FALSE, 100, 50},
      {"QuadBlend(40, 200, 60, 20, 10, 0.0, 0.0, 1.0, 1.0)", D3DPT_TRIANGLEFAN, TRUE, 200, 60},
      {"QuadBlendColor(40, 300, 70, 20, 10, 1.0, 1.0, 1.0, 1.0)", D3DPT_TRIANGLEFAN, TRUE, 300, 70},
      {"Line(10, 400, 30, 400, 1.0, 1.0, 1.0)", D3DPT_LINELIST, FALSE, 10, 400},
  };
  for (const Case& c : kCases) {
    clearScreen();
    device->drawLog.clear();
    run(std::string(c.call) + ";");
    // Exactly one draw per call, so the record examined below is surely the one this call made.
    ASSERT_EQ(device->drawLog.size(), 1u) << c.call;
    const DrawRecord& d = device->drawLog.back();
    EXPECT_EQ(d.primitiveType, c.type) << c.call;
    // Blending is compared twice: as recorded with the draw, where it depends on the call, and on
    // the device afterwards, where it must be off again for whatever is drawn next.
    EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], c.blending) << c.call;
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE)) << c.call;
    int32_t x = 0, y = 0;
    litCorner(&x, &y);
    EXPECT_EQ(x, c.litX) << c.call;
    EXPECT_EQ(y, c.litY) << c.call;
  }
  // Textures that do not exist and off-screen coordinates draw nothing harmful.
  run("Quad(-1, -2147483647 - 1, 2147483647, 2147483647, 3000000000.0, 0.0, 0.0, 1.0, 1.0);"
      "QuadBlend(2048, 0, 0, -5, -5, 0.0, 0.0, 1.0, 1.0); QuadBlendColor(2147483647, 5, 5, 0, 0, 1.0, 1.0, 1.0, 1.0);"
      "Line(-2147483647 - 1, 0, 2147483647, 767, 1.0, 1.0, 1.0);");
  // These calls are judged only by returning and by leaving blending off; what they may have drawn
  // is not examined.
  EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
}

}  // namespace
}  // namespace kro
