// JPEG 2000 glue: pictures made with OpenJPEG's API and by our encoder, .jp2 and
// .j2k alike, stored code streams, video frames, the encoder's settings as the
// code stream shows them, and inputs that must leave the picture alone.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/file_bytes.h"
#include "foundation/codecs/picture_file_size.h"
#include "foundation/codecs/j2k.h"
#include "foundation/codecs/video_frames.h"

namespace kro {
namespace {

using J2kBytes = std::vector<uint8_t>;

// Gives one component's size in its own samples and its spacing on the picture grid: dx 2 with w 4
// spans 8 grid columns.
struct Component {
  // Serves as the vertical spacing too, because encodeWithOpenJpeg copies it into dy.
  uint32_t dx = 1;
  uint32_t w = 0;
  uint32_t h = 0;
};

// Expected values are recomputed from this formula instead of being stored, so the source pictures
// and the checks must share it. The sum wraps at 256: sampleAt(0, 20, 8) is 260 + 56 + 28 = 344,
// which becomes 88.
uint8_t sampleAt(uint32_t c, uint32_t x, uint32_t y) { return uint8_t(x * 13 + y * 7 + c * 50 + (x ^ y)); }

// Encodes an image with OpenJPEG's own API into a file (one layer, of
// `ratio` : 1 when above 1, else lossless) and returns the file's bytes; the
// image is released.
J2kBytes encodeImage(opj_image_t* image, OPJ_CODEC_FORMAT format, int resolutions, float ratio = 0) {
  // The defaults have to be filled in first, since the call would overwrite the fields set below.
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.tcp_numlayers = 1;
  // With cp_disto_alloc set, OpenJPEG reads this as a compression ratio, and 0 asks for a lossless
  // layer.
  p.tcp_rates[0] = ratio;
  p.cp_disto_alloc = 1;
  p.numresolution = resolutions;
  // A lossy layer uses the irreversible 9/7 wavelet; a lossless one needs the reversible 5/3
  // wavelet to give back exact samples.
  p.irreversible = ratio > 1 ? 1 : 0;
  opj_codec_t* codec = opj_create_compress(format);
  // Tests run side by side in one folder: each picture gets a file of its own.
  static int made = 0;
  // The process id keeps parallel test processes apart, and the counter keeps apart the calls
  // within one process.
  const std::string path =
      "made_" + std::to_string(getpid()) + "_" + std::to_string(++made) + (format == OPJ_CODEC_JP2 ? ".jp2" : ".j2k");
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  // The && chain runs the steps in the order OpenJPEG requires and stops at the first failure,
  // while the clean-up below still runs.
  const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  // Destroying the stream closes the file and flushes it, so this must come before the file is
  // read back.
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  // An ASSERT cannot be used here because the function returns a value; after a failure the caller
  // gets whatever bytes the file holds.
  EXPECT_TRUE(ok);
  const FileBytes file = readFileBytes(path.c_str(), kMaxPictureFileBytes);
  J2kBytes out(file.bytes, file.bytes + file.size);
  std::free(file.bytes);
  std::remove(path.c_str());
  return out;
}

// An OpenJPEG image of n full-size components of the given precision.
opj_image_t* blankImage(uint32_t n, uint32_t width, uint32_t height, uint32_t precision = 8, bool isSigned = false) {
  std::vector<opj_image_cmptparm_t> parameters(n);
  std::memset(parameters.data(), 0, parameters.size() * sizeof(opj_image_cmptparm_t));
  for (opj_image_cmptparm_t& c : parameters) {
    c.dx = 1;
    c.dy = 1;
    c.w = width;
    c.h = height;
    c.prec = precision;
    c.sgnd = isSigned ? 1 : 0;
  }
  // One component counts as grey and any other number as sRGB, including the two- and
  // five-component pictures, so the decoder has to judge by the component count.
  opj_image_t* image = opj_image_create(n, parameters.data(), n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  // opj_image_create does not derive the grid extent from the components. The origin stays at 0,
  // so x1 and y1 are the width and height the encoder uses.
  image->x1 = width;
  image->y1 = height;
  return image;
}

// Encodes a lossless picture with OpenJPEG's own API into a file and returns its bytes.
J2kBytes encodeWithOpenJpeg(const std::vector<Component>& comps, OPJ_CODEC_FORMAT format,
                         const std::vector<uint32_t>& black = {}) {
  std::vector<opj_image_cmptparm_t> parameters(comps.size());
  std::memset(parameters.data(), 0, parameters.size() * sizeof(opj_image_cmptparm_t));
  for (size_t c = 0; c < comps.size(); ++c) {
    parameters[c].dx = comps[c].dx;
    // The same step goes both ways, so a sub-sampled component is reduced in width and height
    // alike.
    parameters[c].dy = comps[c].dx;
    parameters[c].w = comps[c].w;
    parameters[c].h = comps[c].h;
    parameters[c].prec = 8;
  }
  opj_image_t* image = opj_image_create(uint32_t(comps.size()), parameters.data(),
                                        comps.size() == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  // Component 0 sets the extent of the whole picture. In the sub-sampled case that is 8 * 1, and
  // the 4-sample components with a step of 2 cover the same 8.
  image->x1 = comps[0].w * comps[0].dx;
  image->y1 = comps[0].h * comps[0].dx;
  for (size_t c = 0; c < comps.size(); ++c) {
    for (uint32_t y = 0; y < comps[c].h; ++y) {
      for (uint32_t x = 0; x < comps[c].w; ++x) image->comps[c].data[y * comps[c].w + x] = sampleAt(uint32_t(c), x, y);
    }
    // The entries are row-major sample indices, applied after the pattern. The first three
    // components become 0 and a fourth would get 77, so black refers to colour and not to alpha.
    for (uint32_t i : black) image->comps[c].data[i] = c < 3 ? 0 : 77;
  }
  // Two resolutions mean a single wavelet decomposition, which suits pictures of a few pixels a
  // side.
  return encodeImage(image, format, 2);
}

std::vector<Component> full(size_t n, uint32_t w, uint32_t h) { return std::vector<Component>(n, Component{1, w, h}); }

// Returns void because ASSERT_NE needs that; a failed open ends this helper but not the test that
// called it.
void writeFile(const char* path, const J2kBytes& bytes) {
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Copies the pixels, one byte each for a single-channel picture and four otherwise, and leaves the
// image's buffer for the caller to free.
J2kBytes pixelsOf(const Image& image) {
  const size_t n = size_t(image.width) * size_t(image.height) * (image.singleChannel ? 1 : 4);
  return J2kBytes(image.pixels, image.pixels + n);
}

// Builds a stored stream: a 4-byte little-endian length, then that many bytes. The length covers
// the prefix and the code stream but not itself, so 600 payload bytes start with 58 02 00 00 in
// hex.
J2kBytes stored(const J2kBytes& codeStream, const J2kBytes& prefix = {}) {
  const uint32_t l = uint32_t(codeStream.size() + prefix.size());
  J2kBytes out = {uint8_t(l), uint8_t(l >> 8), uint8_t(l >> 16), uint8_t(l >> 24)};
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), codeStream.begin(), codeStream.end());
  return out;
}

TEST(J2k, Jp2AndJ2kFilesDecodeToTheSamePicture) {
  writeFile("page.jp2", encodeWithOpenJpeg(full(3, 21, 9), OPJ_CODEC_JP2));
  writeFile("page.j2k", encodeWithOpenJpeg(full(3, 21, 9), OPJ_CODEC_J2K));
  Image a{}, b{};
  ASSERT_TRUE(loadJ2kFile("page.jp2", &a, 0));
  ASSERT_TRUE(loadJ2kFile("page.j2k", &b, 0));
  EXPECT_EQ(pixelsOf(a), pixelsOf(b));
  EXPECT_EQ(a.width, 21);
  EXPECT_EQ(a.height, 9);
  EXPECT_EQ(a.hasAlpha, 0);
  EXPECT_EQ(a.singleChannel, 0);
  // Three components come back as four bytes per pixel, in component order, with the alpha byte
  // filled with 255.
  for (uint32_t y = 0; y < 9; ++y) {
    for (uint32_t x = 0; x < 21; ++x) {
      const uint8_t* p = a.pixels + 4 * (y * 21 + x);
      ASSERT_EQ(p[0], sampleAt(0, x, y));
      ASSERT_EQ(p[1], sampleAt(1, x, y));
      ASSERT_EQ(p[2], sampleAt(2, x, y));
      ASSERT_EQ(p[3], 255);
    }
  }
  std::free(a.pixels);
  std::free(b.pixels);
}

TEST(J2k, GreyAndFourComponentPictures) {
  Image grey{}, rgba{};
  const J2kBytes g = encodeWithOpenJpeg(full(1, 5, 4), OPJ_CODEC_J2K);
  ASSERT_TRUE(decodeJ2kMemory(g.data(), g.size(), &grey));
  EXPECT_EQ(grey.singleChannel, 1);
  EXPECT_EQ(grey.hasAlpha, 0);
  // The index is 18 = 3 * 5 + 3, the sample at x = 3, y = 3 of a picture 5 wide with one byte per
  // pixel.
  EXPECT_EQ(grey.pixels[4 * 5 + 3 - 5], sampleAt(0, 3, 3));
  const J2kBytes c = encodeWithOpenJpeg(full(4, 5, 4), OPJ_CODEC_J2K);
  ASSERT_TRUE(decodeJ2kMemory(c.data(), c.size(), &rgba));
  EXPECT_EQ(rgba.hasAlpha, 1);
  // Pixel 7 = 1 * 5 + 2 lies at x = 2, y = 1. Its fourth byte must come from the fourth component
  // instead of being filled with 255.
  EXPECT_EQ(rgba.pixels[4 * 7 + 3], sampleAt(3, 2, 1));
  std::free(grey.pixels);
  std::free(rgba.pixels);
}

TEST(J2k, AlphaModesOfFiles) {
  // Pixel 0 black, pixel 1 (x = 1, y = 0) gets samples 13, 63, 113.
  writeFile("alpha.j2k", encodeWithOpenJpeg(full(3, 4, 2), OPJ_CODEC_J2K, {0}));
  struct Case {
    uint8_t mode;
    uint8_t black;
    uint8_t other;
  };
  // Modes 1 and 7 clear the alpha of the black pixel and keep the other opaque. The remaining
  // modes give both pixels the same alpha: 255 for 0, 2 and 6, and a fixed level for 3, 4 and 5.
  const Case cases[] = {{0, 255, 255}, {1, 0, 255}, {2, 255, 255}, {3, 128, 128},
                        {4, 70, 70},   {5, 150, 150}, {6, 255, 255}, {7, 0, 255}};
  for (const Case& c : cases) {
    Image image{};
    ASSERT_TRUE(loadJ2kFile("alpha.j2k", &image, c.mode));
    // Bytes 3 and 7 are the alpha bytes of pixels 0 and 1.
    EXPECT_EQ(image.pixels[3], c.black) << int(c.mode);
    EXPECT_EQ(image.pixels[7], c.other) << int(c.mode);
    EXPECT_EQ(image.pixels[0], 0);  // colour bytes stay
    std::free(image.pixels);
  }
}

TEST(J2k, EncoderRoundTripsThroughStoredStreams) {
  std::vector<uint8_t> greyPixels(40 * 30), colourPixels(40 * 30 * 4);
  for (size_t i = 0; i < greyPixels.size(); ++i) greyPixels[i] = uint8_t(i * 3);
  // A row is 40 * 4 = 160 bytes, so i / 160 is the row number, and each channel has its own base
  // of 0, 60, 120 or 180. The largest value is 180 + 29 = 209, so nothing wraps.
  for (size_t i = 0; i < colourPixels.size(); ++i) colourPixels[i] = uint8_t((i % 4) * 60 + i / 160);
  // These images borrow the vectors' memory, so they must not be freed and the vectors must
  // outlive them.
  const Image grey{greyPixels.data(), 40, 30, 0, 1};
  const Image colour{colourPixels.data(), 40, 30, 1, 0};
  FILE* f = std::fopen("stored.bin", "wb+");
  ASSERT_NE(f, nullptr);
  // Three streams go back to back into one file, and the byte after them shows whether a read
  // takes too much. At setting 100 the pixels are compared for equality below, so that setting has
  // to be lossless.
  ASSERT_EQ(writeJ2kToStream(f, &grey, 100), 0);
  ASSERT_EQ(writeJ2kToStream(f, &colour, 100), 0);
  ASSERT_EQ(writeJ2kToStream(f, &colour, 15), 0);
  std::fputc(0x5A, f);
  std::rewind(f);
  Image a{}, b{}, c{};
  ASSERT_TRUE(readJ2kFromStream(f, &a));
  ASSERT_TRUE(readJ2kFromStream(f, &b));
  // The positions on both sides of the third read measure the length of that stored stream,
  // including its 4-byte length.
  const long before = std::ftell(f);
  ASSERT_TRUE(readJ2kFromStream(f, &c));
  const long after = std::ftell(f);
  EXPECT_EQ(std::fgetc(f), 0x5A);  // each read stops after its stored stream
  std::fclose(f);
  EXPECT_EQ(a.singleChannel, 1);
  EXPECT_EQ(pixelsOf(a), greyPixels);
  EXPECT_EQ(b.hasAlpha, 1);
  EXPECT_EQ(pixelsOf(b), colourPixels);
  // A 15 % budget keeps the code stream near 40 * 30 * 3 * 15 / 100 = 540 bytes.
  EXPECT_LT(after - before, 540 + 4 + 200);
  EXPECT_EQ(c.width, 40);
  // Pictures too small for six resolutions still encode.
  const Image dot{colourPixels.data(), 1, 1, 0, 0};
  // A 1 x 1 picture has nothing to halve, so the encoder has to manage with fewer resolutions than
  // it uses for larger ones.
  f = std::fopen("dot.bin", "wb+");
  ASSERT_EQ(writeJ2kToStream(f, &dot, 25), 0);
  std::rewind(f);
  Image d{};
  ASSERT_TRUE(readJ2kFromStream(f, &d));
  std::fclose(f);
  EXPECT_EQ(d.width, 1);
  std::free(d.pixels);
  std::free(a.pixels);
  std::free(b.pixels);
  std::free(c.pixels);
}

// Marker segments store their numbers with the high byte first, unlike the little-endian length in
// front of a stored stream.
uint32_t big16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

TEST(J2k, EncoderSettingsAsTheCodeStreamShowsThem) {
  std::vector<uint8_t> pixels(64 * 64 * 4, 90);
  const Image colour{pixels.data(), 64, 64, 0, 0};
  FILE* f = std::fopen("settings.bin", "wb");
  ASSERT_EQ(writeJ2kToStream(f, &colour, 25), 0);
  std::fclose(f);
  const FileBytes file = readFileBytes("settings.bin", kMaxPictureFileBytes);
  ASSERT_GE(file.size, 4u);
  // Skips the stored length so that index 0 is the start of the code stream.
  const J2kBytes s(file.bytes + 4, file.bytes + file.size);
  std::free(file.bytes);
  // Gives the offset of the first FF byte followed by the code. Zero can stand for "not found"
  // because a code stream opens with its own start marker, FF 4F, which is not looked for here.
  auto marker = [&](uint8_t code) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      if (s[i] == 0xFF && s[i + 1] == code) return i;
    }
    return size_t(0);
  };
  const size_t cod = marker(0x52);
  ASSERT_NE(cod, 0u);
  // Offsets count from the FF byte: two bytes of marker and two of segment length come first, so
  // the coding style is at +4.
  EXPECT_EQ(s[cod + 4], 0);               // no SOP or EPH markers
  EXPECT_EQ(s[cod + 5], 0);               // layer-resolution-component-position
  EXPECT_EQ(big16(&s[cod + 6]), 1u);      // one layer
  EXPECT_EQ(s[cod + 8], 1);               // colour transform on
  EXPECT_EQ(s[cod + 9], 5);               // 5 decompositions: 6 resolutions
  EXPECT_EQ(s[cod + 10], 4);              // code blocks 2^(4+2) = 64 wide
  EXPECT_EQ(s[cod + 11], 4);              // and high
  EXPECT_EQ(s[cod + 12], 0);              // no code-block style flags
  EXPECT_EQ(s[cod + 13], 1);              // reversible 5/3
  EXPECT_NE(marker(0x90), 0u);            // one tile part
  const size_t qcd = marker(0x5C);
  ASSERT_NE(qcd, 0u);
  // After the QCD marker come the length at +2, the style byte at +4 and, without quantisation,
  // one byte per band from +5 on.
  const uint32_t length = big16(&s[qcd + 2]);
  EXPECT_EQ(s[qcd + 4] >> 5, 2);          // 2 guard bits
  EXPECT_EQ(s[qcd + 4] & 0x1f, 0);        // no quantisation
  J2kComponentCoding coding{};
  // computeJ2kStepSizes reads these fields, so they have to be set before the call.
  coding.resolutions = 6;
  coding.reversible = 1;
  computeJ2kStepSizes(&coding, 8);
  // The length counts its own 2 bytes, 1 style byte and 16 bands. Six resolutions have one lowest
  // band plus three for each of the 5 decompositions: 1 + 5 * 3 = 16.
  ASSERT_EQ(length, 3u + 16u);
  for (int band = 0; band < 16; ++band) {
    // In a reversible stream the exponent fills the upper five bits of the band's byte, and no
    // mantissa is stored.
    EXPECT_EQ(s[qcd + 5 + size_t(band)] >> 3, coding.steps[band].exponent) << band;
    EXPECT_EQ(coding.steps[band].mantissa, 0);
  }
}

TEST(J2k, StepSizesOfAQuantisedIrreversibleBand) {
  J2kComponentCoding coding{};
  coding.resolutions = 6;
  coding.quantised = 1;
  computeJ2kStepSizes(&coding, 8);
  // Lowest band: 2 / 33.84 * 8192 = 484.16 -> 484 = 1.890625 * 2^8.
  EXPECT_EQ(coding.steps[0].mantissa, 1824);
  // The mantissa is the fraction in 2048ths: 0.890625 * 2048 = 1824. The step is 484 / 8192 =
  // 1.890625 * 2^-5, and for 8-bit samples the exponent is 8 + 5 = 13.
  EXPECT_EQ(coding.steps[0].exponent, 13);
}

TEST(J2k, StoredStreamsWithAndWithoutTheStartMarker) {
  const J2kBytes code = encodeWithOpenJpeg(full(3, 6, 6), OPJ_CODEC_J2K);
  // The prefix itself ends in FF 4F, so that pair appears twice in a row before the size segment,
  // and the decoder still has to find the picture.
  const J2kBytes withJunk = stored(code, {1, 2, 3, 0xFF, 0x4F});
  Image image{};
  // decodeJ2kMemory takes the payload without its length, while decodeJ2kFrame reads the length
  // itself and returns the bytes used, those four included.
  ASSERT_TRUE(decodeJ2kMemory(withJunk.data() + 4, withJunk.size() - 4, &image));
  EXPECT_EQ(image.width, 6);
  std::free(image.pixels);
  ASSERT_EQ(decodeJ2kFrame(withJunk.data(), withJunk.size(), &image, 0), withJunk.size());
  std::free(image.pixels);

  J2kBytes noMarker = stored(code);
  // Past the 4-byte length, this turns the opening FF 4F into FF 4E.
  noMarker[4 + 1] = 0x4E;
  uint8_t sentinel = 0;
  // The pixel pointer leads to a local variable and the fields hold distinct values, so a refusal
  // that replaced the image would show in the checks below.
  image = Image{&sentinel, 1, 2, 3, 4};
  EXPECT_FALSE(decodeJ2kMemory(noMarker.data() + 4, noMarker.size() - 4, &image));
  // A frame that is complete but cannot be decoded still reports its full size, which lets a
  // caller step over it.
  EXPECT_EQ(decodeJ2kFrame(noMarker.data(), noMarker.size(), &image, 0), noMarker.size());
  EXPECT_EQ(image.pixels, &sentinel);
  EXPECT_EQ(image.width, 1);
}

TEST(J2k, VideoFramesAreCountedByWalkingThem) {
  const J2kBytes a = stored(encodeWithOpenJpeg(full(3, 8, 4), OPJ_CODEC_J2K));
  const J2kBytes b = stored(encodeWithOpenJpeg(full(3, 5, 5), OPJ_CODEC_J2K));
  // The header is 9 bytes: five characters and a 4-byte count. The results below come from walking
  // the stored lengths, whatever the count says.
  J2kBytes file = {'V', 'I', 'D', '0', '1', 7, 0, 0, 0};  // the count field says 7
  EXPECT_EQ(countVideoFrames(file.data(), file.size()), 0u);
  file.insert(file.end(), a.begin(), a.end());
  file.insert(file.end(), b.begin(), b.end());
  EXPECT_EQ(countVideoFrames(file.data(), file.size()), 2u);
  EXPECT_EQ(videoFrameOffset(file.data(), file.size(), 0), 9u);
  EXPECT_EQ(videoFrameOffset(file.data(), file.size(), 1), 9u + a.size());
  // Zero marks an index past the last frame; it cannot be mistaken for a frame, as the first one
  // starts at 9.
  EXPECT_EQ(videoFrameOffset(file.data(), file.size(), 2), 0u);
  const size_t second = videoFrameOffset(file.data(), file.size(), 1);
  Image image{};
  EXPECT_EQ(decodeJ2kFrame(file.data() + second, file.size() - second, &image, 0), b.size());
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.pixels[3], 255);
  std::free(image.pixels);
  // A last frame cut short is not a frame.
  file.resize(file.size() - 1);
  EXPECT_EQ(countVideoFrames(file.data(), file.size()), 1u);
  // Zero means the frame does not fit in the data, in contrast to an undecodable frame, whose size
  // is still returned.
  EXPECT_EQ(decodeJ2kFrame(file.data() + second, file.size() - second, &image, 0), 0u);
}

TEST(J2k, RefusesPicturesItCannotHoldAndBrokenStreams) {
  struct Case {
    const char* name;
    J2kBytes code;
  };
  std::vector<Case> cases;
  cases.push_back({"two components", encodeWithOpenJpeg(full(2, 6, 6), OPJ_CODEC_J2K)});
  cases.push_back({"five components", encodeWithOpenJpeg(full(5, 6, 6), OPJ_CODEC_J2K)});
  cases.push_back({"sub-sampled chroma",
                   encodeWithOpenJpeg({Component{1, 8, 8}, Component{2, 4, 4}, Component{2, 4, 4}}, OPJ_CODEC_J2K)});
  const J2kBytes good = encodeWithOpenJpeg(full(3, 16, 16), OPJ_CODEC_J2K);
  cases.push_back({"truncated", J2kBytes(good.begin(), good.begin() + long(good.size() / 2))});
  {
    J2kBytes broken = good;
    // The size segment of three components ends at byte 51 (2 + 2 + 47), so damage from byte 60 on
    // leaves the declared dimensions intact and hits what follows them.
    for (size_t i = 60; i < broken.size(); i += 3) broken[i] ^= 0x55;
    cases.push_back({"damaged", broken});
  }
  cases.push_back({"only the marker", J2kBytes{0xFF, 0x4F, 0xFF, 0x51, 0, 0}});
  uint8_t sentinel = 0;
  for (const Case& c : cases) {
    Image image{&sentinel, 1, 2, 3, 4};
    const J2kBytes exact(c.code);
    EXPECT_FALSE(decodeJ2kMemory(exact.data(), exact.size(), &image)) << c.name;
    EXPECT_EQ(image.pixels, &sentinel) << c.name;
    EXPECT_EQ(image.height, 2) << c.name;
  }
  // Stored lengths below 4, and past the end of the data.
  Image image{&sentinel, 1, 2, 3, 4};
  // The stored length 2 is too short for a picture but lies within the data, so the result is 4 +
  // 2 = 6 and the frame is passed over.
  const uint8_t tiny[] = {2, 0, 0, 0, 0xFF, 0x4F};
  EXPECT_EQ(decodeJ2kFrame(tiny, sizeof(tiny), &image, 0), 6u);
  // A length of 200 with four bytes left cannot be stepped over, hence 0.
  const uint8_t past[] = {200, 0, 0, 0, 0xFF, 0x4F, 0xFF, 0x51};
  EXPECT_EQ(decodeJ2kFrame(past, sizeof(past), &image, 0), 0u);
  EXPECT_EQ(image.pixels, &sentinel);
  EXPECT_FALSE(loadJ2kFile("missing.jp2", &image, 0));
}

// Writes the high byte first: 9000 becomes 00 00 23 28 in hex. The caller must make sure that four
// bytes exist at the offset.
void setBig32(J2kBytes& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The size fields of a code stream's SIZ segment (which follows FF 4F at 2).
void declareSize(J2kBytes& code, uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight) {
  ASSERT_EQ(code[2], 0xFF);
  ASSERT_EQ(code[3], 0x51);
  // The segment starts at 2 with its marker, length and capability field, which puts width and
  // height at 8 and 12. The picture's offsets fill 16 to 23, and the tile size follows at 24.
  setBig32(code, 8, width);
  setBig32(code, 12, height);
  setBig32(code, 24, tileWidth);
  setBig32(code, 28, tileHeight);
}

// Offset of the COD segment's length in an OpenJPEG code stream's main header.
size_t codingStyleAt(const J2kBytes& code) {
  // Starts behind the two-byte start marker, which has no length field.
  size_t at = 2;
  while (at + 4 <= code.size() && !(code[at] == 0xFF && code[at + 1] == 0x52)) {
    // A segment's length counts its own two bytes but not the marker's, hence the extra 2. A
    // three-component size segment has length 47, so the walk goes from 2 to 51.
    at += 2 + ((size_t(code[at + 2]) << 8) | code[at + 3]);
  }
  // Keeps the caller's patches in bounds; they reach 9 bytes past the returned offset.
  EXPECT_LT(at + 14, code.size());
  // Points at the length and not at the marker, so field offsets are two lower than in the
  // settings test: the layer count is at +4 here and at +6 there.
  return at + 2;
}

TEST(J2k, DeclaredWorkBeyondTheStreamIsRefusedBeforeDecoding) {
  // A 21 x 9 picture of about 600 bytes that claims far more: tiles or packets
  // a stream this short cannot hold, or more than the decoder's memory.
  struct Case {
    const char* what;
    uint32_t width, height, tileWidth, tileHeight;
    uint16_t layers;
    uint8_t blockLog;  // code-block side, log2
  };
  // The first case makes 9000 / 9 = 1,000 tiles. With 3 components and 2 resolutions, 65,535
  // layers mean 393,210 packets of at least a byte each. Blocks of 4 x 4 cut 8192 x 8192 into
  // 4,194,304 per component.
  const Case cases[] = {
      {"1,000 tiles of 21 x 9", 21, 9000, 21, 9, 1, 6},
      {"one 16384 x 16384 tile of three components", 16384, 16384, 16384, 16384, 1, 6},
      {"one side past the largest picture", 16385, 9, 16385, 9, 1, 6},
      {"65,535 layers of packets", 21, 9, 21, 9, 65535, 6},
      {"8192 x 8192 in code-blocks of 4 x 4", 8192, 8192, 8192, 8192, 1, 2},
  };
  for (const Case& c : cases) {
    J2kBytes code = encodeWithOpenJpeg(full(3, 21, 9), OPJ_CODEC_J2K);
    // Just header fields change; the packets are still those of the small picture.
    declareSize(code, c.width, c.height, c.tileWidth, c.tileHeight);
    // After the length: style, progression order, layers (2), colour transform,
    // levels, then the code-block width and height (log2 - 2).
    const size_t cod = codingStyleAt(code);
    code[cod + 4] = uint8_t(c.layers >> 8);
    code[cod + 5] = uint8_t(c.layers);
    code[cod + 8] = uint8_t(c.blockLog - 2);
    code[cod + 9] = uint8_t(c.blockLog - 2);
    uint8_t sentinel = 0;
    Image image{&sentinel, 1, 2, 3, 4};
    EXPECT_FALSE(decodeJ2kMemory(code.data(), code.size(), &image)) << c.what;
    EXPECT_EQ(image.pixels, &sentinel) << c.what;
  }
}

TEST(J2k, FlatPicturesDecode) {
  // A flat 512 x 512 RGBA picture codes into a couple of hundred bytes: far
  // more samples per byte than any picture with content, still decoded.
  std::vector<uint8_t> pixels(512 * 512 * 4, 0);
  const Image flat{pixels.data(), 512, 512, 1, 0};
  FILE* f = std::fopen("flat.bin", "wb+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(writeJ2kToStream(f, &flat, 100), 0);
  // The position is read before the rewind, so it equals everything written, the 4-byte length
  // included.
  EXPECT_LT(std::ftell(f), 1024);
  std::rewind(f);
  Image image{};
  ASSERT_TRUE(readJ2kFromStream(f, &image));
  std::fclose(f);
  EXPECT_EQ(image.width, 512);
  EXPECT_EQ(pixelsOf(image), pixels);
  std::free(image.pixels);
}

// Large smooth pictures code into very few bytes per sample: a background of
// a few hundred bytes, a picture at 2000 : 1. They decode like any other.
TEST(J2k, HighlyCompressedLargePicturesDecode) {
  struct Case {
    const char* what;
    uint32_t components, width, height;
    float ratio;
    size_t largestStream;
  };
  // The limits sit a little above the target sizes: 1920 * 1080 * 3 / 10000 is about 622 bytes,
  // and 4096 * 4096 / 2000 about 8,389.
  const Case cases[] = {
      {"1920 x 1080 RGB background", 3, 1920, 1080, 10000, 1000},
      {"4096 x 4096 grey at 2000 : 1", 1, 4096, 4096, 2000, 9000},
  };
  for (const Case& c : cases) {
    opj_image_t* source = blankImage(c.components, c.width, c.height);
    // A slow diagonal gradient, each component offset.
    const auto sampleOf = [&c](uint32_t comp, uint32_t x, uint32_t y) {
      return int32_t(40 + 60 * comp + (x + y) * 100 / (c.width + c.height));
    };
    for (uint32_t comp = 0; comp < c.components; ++comp) {
      for (uint32_t y = 0; y < c.height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x) source->comps[comp].data[y * c.width + x] = sampleOf(comp, x, y);
      }
    }
    // encodeImage releases the source, so the comparison below recomputes the samples with
    // sampleOf.
    const J2kBytes code = encodeImage(source, OPJ_CODEC_J2K, 6, c.ratio);
    EXPECT_LT(code.size(), c.largestStream) << c.what;
    Image image{};
    const bool decoded = decodeJ2kMemory(code.data(), code.size(), &image);
    EXPECT_TRUE(decoded) << c.what;
    // Without a decoded picture there are no pixels to read, so this case ends here and the next
    // one still runs.
    if (!decoded) continue;
    EXPECT_EQ(image.width, int32_t(c.width)) << c.what;
    EXPECT_EQ(image.height, int32_t(c.height)) << c.what;
    // Grey has one byte per pixel. RGB has four, and the component loop leaves out the alpha byte.
    const uint32_t stride = c.components == 1 ? 1 : 4;
    uint64_t error = 0;
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        for (uint32_t comp = 0; comp < c.components; ++comp) {
          error += uint64_t(std::abs(int32_t(image.pixels[(y * c.width + x) * stride + comp]) - sampleOf(comp, x, y)));
        }
      }
    }
    // Comparing the sum with 8 times the sample count tests the mean without a division; the
    // 64-bit cast keeps the product from wrapping.
    EXPECT_LT(error, uint64_t(c.width) * c.height * c.components * 8) << c.what << ": mean error under 8";
    std::free(image.pixels);
  }
}

// Samples of more or fewer than 8 bits are scaled to bytes, 0 .. 2^p - 1 onto
// 0 .. 255, and signed samples shifted to unsigned first; 8-bit unsigned
// samples stay as they are.
TEST(J2k, SamplesOfOtherDepthsAndSignedSamplesBecomeBytes) {
  struct Case {
    const char* what;
    uint32_t components, precision;
    bool isSigned;
    // Both lists run in parallel: bytes[i] is what samples[i] must become.
    std::vector<int32_t> samples;
    std::vector<uint8_t> bytes;
  };
  // Scaling rounds to nearest: 12-bit 2048 * 255 / 4095 = 127.53 gives 128, and 8 gives 0.498, so
  // 0. Signed 12-bit -1 is first shifted to 2047, which gives 127.47 and so 127.
  const Case cases[] = {
      {"12-bit grey", 1, 12, false, {0, 1, 8, 2048, 4094, 4095}, {0, 0, 0, 128, 255, 255}},
      {"16-bit RGBA", 4, 16, false, {0, 128, 257, 32768, 65279, 65535}, {0, 0, 1, 128, 254, 255}},
      {"signed 8-bit RGB", 3, 8, true, {-128, -1, 0, 1, 126, 127}, {0, 127, 128, 129, 254, 255}},
      {"signed 12-bit grey", 1, 12, true, {-2048, -1, 0, 2047}, {0, 127, 128, 255}},
      {"4-bit grey", 1, 4, false, {0, 1, 7, 8, 15}, {0, 17, 119, 136, 255}},
      {"8-bit RGB", 3, 8, false, {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255}},
  };
  for (const Case& c : cases) {
    const uint32_t width = uint32_t(c.samples.size());
    opj_image_t* source = blankImage(c.components, width, 1, c.precision, c.isSigned);
    for (uint32_t comp = 0; comp < c.components; ++comp) {
      for (uint32_t x = 0; x < width; ++x) source->comps[comp].data[x] = c.samples[x];
    }
    // One resolution means no wavelet decomposition of this one-row picture.
    const J2kBytes code = encodeImage(source, OPJ_CODEC_J2K, 1);
    Image image{};
    const bool decoded = decodeJ2kMemory(code.data(), code.size(), &image);
    EXPECT_TRUE(decoded) << c.what;
    if (!decoded) continue;
    const uint32_t stride = c.components == 1 ? 1 : 4;
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t comp = 0; comp < c.components; ++comp) {
        // The components were all filled with the same samples, so one expected byte serves for
        // each of them.
        EXPECT_EQ(image.pixels[x * stride + comp], c.bytes[x]) << c.what << ", sample " << c.samples[x];
      }
      if (c.components == 3) {
        EXPECT_EQ(image.pixels[x * 4 + 3], 255) << c.what;
      }
    }
    std::free(image.pixels);
  }
}

// Two inputs the fuzzer found: video files whose second frame (586 bytes)
// declares 21 x 524,297 pixels in 58,256 tiles. Decoding them once took 10 s
// each; the frame is now refused from its header, the first frame still decodes.
TEST(J2k, VideoFramesDeclaringHugeTiledPicturesAreRefused) {
  for (const char* seed : {"video_58256_tiles_a.bin", "video_58256_tiles_b.bin"}) {
    const std::string path = std::string(KRO_SOURCE_DIR) + "/tests/fuzz/corpus/j2k/" + seed;
    const FileBytes file = readFileBytes(path.c_str(), kMaxPictureFileBytes);
    uint8_t* const bytes = file.bytes;
    const size_t size = file.size;
    ASSERT_NE(bytes, nullptr) << path;
    // Counting follows the stored lengths, so the oversized picture declared inside the second
    // frame does not affect it.
    ASSERT_EQ(countVideoFrames(bytes, size), 2u) << seed;
    Image first{};
    const size_t at0 = videoFrameOffset(bytes, size, 0);
    EXPECT_EQ(decodeJ2kFrame(bytes + at0, size - at0, &first, 0), 590u) << seed;
    EXPECT_EQ(first.width, 21) << seed;
    EXPECT_EQ(first.height, 9) << seed;
    std::free(first.pixels);
    uint8_t sentinel = 0;
    Image second{&sentinel, 1, 2, 3, 4};
    const size_t at1 = videoFrameOffset(bytes, size, 1);
    // The refused frame still returns its stored size, 4 + 586 = 590, so a player can move on.
    EXPECT_EQ(decodeJ2kFrame(bytes + at1, size - at1, &second, 0), 590u) << seed;
    EXPECT_EQ(second.pixels, &sentinel) << seed;
    EXPECT_EQ(second.width, 1) << seed;
    // The frames are decoded straight from this buffer, so it is released after the last use.
    std::free(bytes);
  }
}

}  // namespace
}  // namespace kro
