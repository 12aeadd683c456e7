// JPEG 2000 glue over OpenJPEG: picture files (.jp2, .j2k), stored code streams
// of scene files and video frames, and the encoder of the scene writer.
// Decoders find the code stream by its start (FF 4F FF 51) and skip what lies before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/codecs/image.h"

struct opj_image;

namespace kro {

// Every decoder returns true and fills *out (one byte per pixel for one
// component, four for three or four) only for a picture that decoded cleanly
// with 1, 3 or 4 full-size components; otherwise it returns false and leaves
// *out as it was. Samples of other than 8 bits are scaled to 8, signed ones
// shifted to unsigned first. A picture is refused unread when its declared
// size or coding is more than the decoder can hold (see j2k_declared_work.h).

// Decodes a whole file. Three-component pictures get alpha by alphaMode:
// 1 clears near-black pixels, 3, 4 and 5 give 128, 70 and 150, 7 clears exactly
// black pixels; every other mode gives 255.
bool loadJ2kFile(const char* path, Image* out, uint8_t alphaMode);

// Reads a stored code stream (32-bit little-endian length L, then L bytes) at the
// stream's position and decodes it; the stream is left after the L bytes.
bool readJ2kFromStream(FILE* stream, Image* out);

// Decodes a code stream of size bytes in memory.
bool decodeJ2kMemory(const uint8_t* data, size_t size, Image* out);

// Decodes the stored code stream at frame, of which available bytes are readable,
// and returns the bytes it occupies, L + 4, whether or not it held a picture
// (see *out). Returns 0 when its length runs past available. mode is not used.
size_t decodeJ2kFrame(const uint8_t* frame, size_t available, Image* out, int mode);

// Encodes the picture (one tile, one layer of (width*height*3*ratePercent)/100
// bytes, LRCP, 6 resolutions (fewer for pictures under 32 pixels), 64x64 code
// blocks, reversible 5/3, 2 guard bits) and writes its
// stored form at the stream's position. Returns 0, or 1 with nothing written
// when the encoder produced nothing or the write failed.
int writeJ2kToStream(FILE* stream, const Image* image, int ratePercent);

// The encoder's image of a picture: one component for a grey picture, four for
// one with alpha, else three; 8-bit unsigned. Null when memory runs out; the
// caller releases it with opj_image_destroy.
opj_image* imageToJ2kComponents(const Image& image);

// Quantisation step of one subband as the code stream stores it.
struct J2kStepSize {
  int32_t mantissa;
  int32_t exponent;
};

inline constexpr int kMaxJ2kResolutions = 10;

// The coding parameters of one component that decide its step sizes.
struct J2kComponentCoding {
  int32_t resolutions;  // 1 .. kMaxJ2kResolutions
  int32_t reversible;   // 1 for the 5/3 wavelet
  int32_t quantised;    // 0: every step is 1.0
  J2kStepSize steps[3 * kMaxJ2kResolutions - 2];
};

// Fills the steps of the 3 * resolutions - 2 subbands (explicit quantisation).
void computeJ2kStepSizes(J2kComponentCoding* coding, int precision);

}  // namespace kro
