// JPEG 2000 glue: memory streams for OpenJPEG, the code stream search, the
// conversion between OpenJPEG images and Image records, and the encoder set-up.
#include "foundation/codecs/j2k.h"

#include <openjpeg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/file_bytes.h"
#include "foundation/codecs/j2k_declared_work.h"
#include "foundation/codecs/picture_file_size.h"

namespace kro {

namespace {

constexpr uint8_t kCodeStreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
// The widest sample a code stream can declare.
constexpr uint32_t kMaxPrecision = 38;

// A byte buffer as an OpenJPEG stream: read for decoding, grown for encoding.
// OpenJPEG calls the functions below from its C frames, which an exception
// must never cross: they allocate with malloc only and are noexcept.
struct MemoryStream {
  // The bytes readMemory serves: the caller's buffer when decoding, the same block as grown when
  // encoding.
  const uint8_t* data;
  // Null when decoding. When encoding, the block that reserve obtains from realloc; it belongs to
  // whoever made the MemoryStream, who must release it with free.
  uint8_t* grown;
  // The input's length, or when encoding the highest position written so far, which is less than
  // capacity while the block has room to spare.
  size_t size;
  size_t capacity;
  // May lie beyond size after a skip or seek: a read there reports the end, a write there extends
  // the stream over the gap.
  size_t pos;
};

OPJ_SIZE_T readMemory(void* buffer, OPJ_SIZE_T n, void* user) noexcept {
  MemoryStream* m = static_cast<MemoryStream*>(user);
  // OpenJPEG takes -1, not 0, as the end of the stream. The test also covers a pos beyond size,
  // which would wrap the subtraction below.
  if (m->pos >= m->size) return OPJ_SIZE_T(-1);
  const size_t count = n < m->size - m->pos ? n : m->size - m->pos;
  std::memcpy(buffer, m->data + m->pos, count);
  m->pos += count;
  return count;
}

// Makes room for size bytes by doubling from 64 KiB, so that many small writes cost few
// reallocations. A request for 100000 bytes on an empty stream gives 131072. On failure the old
// block stays in m, still to be freed by its owner.
bool reserve(MemoryStream* m, size_t size) noexcept {
  if (size <= m->capacity) return true;
  size_t capacity = m->capacity ? m->capacity : 1 << 16;
  while (capacity < size) capacity *= 2;
  uint8_t* grown = static_cast<uint8_t*>(std::realloc(m->grown, capacity));
  if (!grown) return false;
  // Fresh room is zeroed because a skip or seek can move pos past size before a write; the bytes
  // jumped over then read as zeros instead of leftover heap contents.
  std::memset(grown + m->capacity, 0, capacity - m->capacity);
  m->grown = grown;
  m->data = grown;
  m->capacity = capacity;
  return true;
}

OPJ_SIZE_T writeMemory(void* buffer, OPJ_SIZE_T n, void* user) noexcept {
  MemoryStream* m = static_cast<MemoryStream*>(user);
  if (!reserve(m, m->pos + n)) return OPJ_SIZE_T(-1);
  std::memcpy(m->grown + m->pos, buffer, n);
  m->pos += n;
  // Size only grows: after a seek back to patch earlier bytes, the end of the stream stays where
  // it was.
  if (m->pos > m->size) m->size = m->pos;
  return n;
}

OPJ_OFF_T skipMemory(OPJ_OFF_T n, void* user) noexcept {
  MemoryStream* m = static_cast<MemoryStream*>(user);
  if (n < 0 && size_t(-n) > m->pos) return -1;
  // A negative n wraps when cast to size_t, and the addition wraps back, so pos moves backwards by
  // -n. The test above keeps it from passing the start.
  m->pos += size_t(n);
  return n;
}

OPJ_BOOL seekMemory(OPJ_OFF_T pos, void* user) noexcept {
  MemoryStream* m = static_cast<MemoryStream*>(user);
  if (pos < 0) return OPJ_FALSE;
  m->pos = size_t(pos);
  return OPJ_TRUE;
}

void quiet(const char*, void*) noexcept {}

// Replaces all three message handlers so that the library prints nothing; callers learn of a
// failure from the return values alone.
void silence(opj_codec_t* codec) {
  opj_set_info_handler(codec, quiet, nullptr);
  opj_set_warning_handler(codec, quiet, nullptr);
  opj_set_error_handler(codec, quiet, nullptr);
}

opj_stream_t* openStream(MemoryStream* m, bool input) {
  opj_stream_t* s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
  if (!s) return nullptr;
  // The null third argument means that the stream does not free m. The MemoryStream must therefore
  // outlive the stream, and its bytes survive opj_stream_destroy.
  opj_stream_set_user_data(s, m, nullptr);
  // Tells OpenJPEG how many bytes an input holds, so that it can judge what is left; for a new
  // output this is 0.
  opj_stream_set_user_data_length(s, m->size);
  if (input) {
    opj_stream_set_read_function(s, readMemory);
  } else {
    opj_stream_set_write_function(s, writeMemory);
  }
  opj_stream_set_skip_function(s, skipMemory);
  opj_stream_set_seek_function(s, seekMemory);
  return s;
}

// Offset of the code stream start among the first `positions` bytes of data.
bool findCodeStream(const uint8_t* data, size_t positions, size_t* offset) {
  // The comparison looks at four bytes from p, so the caller must have at least three readable
  // bytes after the first `positions` ones.
  for (size_t p = 0; p < positions; ++p) {
    if (data[p] == 0xFF && std::memcmp(data + p, kCodeStreamStart, 4) == 0) {
      *offset = p;
      return true;
    }
  }
  return false;
}

uint8_t alphaFor(uint8_t mode, uint8_t r, uint8_t g, uint8_t b) {
  switch (mode) {
    // The sum is taken in int and cannot wrap: 3, 3, 3 adds up to 9 and is cleared, 4, 3, 3 adds
    // up to 10 and stays opaque.
    case 1: return r + g + b < 10 ? 0 : 255;
    case 3: return 128;
    case 4: return 70;
    case 5: return 150;
    case 7: return (r | g | b) == 0 ? 0 : 255;
    default: return 255;
  }
}

// True for the layouts the engine has an Image for: 1, 3 or 4 components,
// each full size, at most kMaxImageSide on a side. Read from the header before
// decoding, and again on the decoded image.
bool layoutSupported(const opj_image_t* image) {
  const uint32_t n = image->numcomps;
  // Comes before comps[0] is touched, since an image without components has none to read.
  if (n != 1 && n != 3 && n != 4) return false;
  const uint32_t width = image->comps[0].w;
  const uint32_t height = image->comps[0].h;
  if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) return false;
  for (uint32_t c = 0; c < n; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.dx != 1 || comp.dy != 1 || comp.w != width || comp.h != height) return false;
    // ByteScale relies on this range: a precision of 0 would make it divide by zero, and up to 38
    // bits its shifts and the product with 255 stay within int64_t.
    if (comp.prec == 0 || comp.prec > kMaxPrecision) return false;
  }
  return true;
}

// A component's samples as bytes, as a viewer shows them: signed samples are
// shifted to unsigned, and samples of other than 8 bits are scaled from
// 0 .. 2^p - 1 to 0 .. 255, to the nearest. 8-bit unsigned samples pass as
// they are.
class ByteScale {
 public:
  explicit ByteScale(const opj_image_comp_t& comp)
      : plain_(comp.prec == 8 && !comp.sgnd),
        offset_(comp.sgnd ? int64_t(1) << (comp.prec - 1) : 0),
        top_((int64_t(1) << comp.prec) - 1) {}

  uint8_t operator()(int32_t sample) const {
    if (plain_) return uint8_t(sample);
    int64_t v = int64_t(sample) + offset_;
    v = v < 0 ? 0 : v > top_ ? top_ : v;
    // Adding half of top_ before dividing rounds to the nearest. For 12 bits top_ is 4095, and
    // 2048 gives (522240 + 2047) / 4095 = 128. For signed 8 bits the offset is 128, so -128
    // becomes 0 and 127 becomes 255.
    return uint8_t((v * 255 + top_ / 2) / top_);
  }

 private:
  bool plain_;
  int64_t offset_;
  int64_t top_;
};

// Converts a decoded image; false for layouts the engine has no Image for.
bool toImage(const opj_image_t* image, uint8_t alphaMode, Image* out) {
  if (!layoutSupported(image)) return false;
  const uint32_t n = image->numcomps;
  const opj_image_comp_t* comps = image->comps;
  for (uint32_t c = 0; c < n; ++c) {
    // A component can come back without sample memory; this is checked before allocating, so that
    // the early return has nothing to free.
    if (!comps[c].data) return false;
  }
  const uint32_t width = comps[0].w;
  const uint32_t height = comps[0].h;
  const size_t count = size_t(width) * height;
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(count * (n == 1 ? 1 : 4)));
  if (!pixels) return false;
  if (n == 1) {
    const ByteScale grey(comps[0]);
    for (size_t i = 0; i < count; ++i) pixels[i] = grey(comps[0].data[i]);
  } else {
    // With three components, comps[n - 1] is blue again. It only gives alpha a valid component to
    // be built from, and the loop does not use it then.
    const ByteScale red(comps[0]), green(comps[1]), blue(comps[2]), alpha(comps[n - 1]);
    for (size_t i = 0; i < count; ++i) {
      uint8_t* p = pixels + 4 * i;
      p[0] = red(comps[0].data[i]);
      p[1] = green(comps[1].data[i]);
      p[2] = blue(comps[2].data[i]);
      // alphaFor is given the bytes already scaled, so its thresholds mean the same at every
      // sample depth.
      p[3] = n == 4 ? alpha(comps[3].data[i]) : alphaFor(alphaMode, p[0], p[1], p[2]);
    }
  }
  // From here *out owns the malloc block. It is filled only after every check has passed, which is
  // how a failed decode leaves it as it was.
  out->pixels = pixels;
  out->width = int32_t(width);
  out->height = int32_t(height);
  out->hasAlpha = n == 4;
  out->singleChannel = n == 1;
  return true;
}

// Decodes the code stream that starts at data[0] and runs to data[size - 1].
bool decodeCodeStream(const uint8_t* data, size_t size, uint8_t alphaMode, Image* out) {
  if (!declaredWorkFits(data, size)) return false;
  MemoryStream m{data, nullptr, size, 0, 0};
  opj_stream_t* stream = openStream(&m, true);
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_image_t* image = nullptr;
  bool ok = stream && codec;
  if (ok) {
    silence(codec);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The order matters: opj_read_header creates image, so the layout can be checked only after
    // it, and the check stops an unsupported picture before opj_decode does the costly work.
    ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
         layoutSupported(image) && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
  }
  ok = ok && toImage(image, alphaMode, out);
  // Each object is released on its own test, because any of the three may be missing after a
  // failure. The pixels in *out are a separate copy and stay valid.
  if (image) opj_image_destroy(image);
  if (codec) opj_destroy_codec(codec);
  if (stream) opj_stream_destroy(stream);
  return ok;
}

// Searches the first `positions` bytes for the start, then decodes to the end.
bool decodeFrom(const uint8_t* data, size_t size, size_t positions, uint8_t alphaMode, Image* out) {
  size_t start = 0;
  // Only the first match is tried; if decoding fails there, the search does not go on to a later
  // one.
  if (!findCodeStream(data, positions, &start)) return false;
  return decodeCodeStream(data + start, size - start, alphaMode, out);
}

uint32_t readLittle32(const uint8_t* p) {
  // Each byte is widened before shifting, since a high byte shifted by 24 as an int would run into
  // the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The 9/7 subband norms by orientation and decomposition level.
constexpr double kSubbandNorms[4][10] = {
    {1.000, 1.965, 4.177, 8.403, 16.90, 33.84, 67.69, 135.3, 270.6, 540.9},
    {2.022, 3.989, 8.355, 17.04, 34.27, 68.63, 137.3, 274.6, 549.0},
    {2.022, 3.989, 8.355, 17.04, 34.27, 68.63, 137.3, 274.6, 549.0},
    {2.080, 3.865, 8.307, 17.18, 34.71, 69.59, 139.3, 278.6, 557.2}};

// Position of the highest set bit: 8192 gives 13. Values of 1 and below give 0.
int floorLog2(int32_t v) {
  int l = 0;
  while (v > 1) {
    v >>= 1;
    ++l;
  }
  return l;
}

}  // namespace

bool loadJ2kFile(const char* path, Image* out, uint8_t alphaMode) {
  const FileBytes file = readFileBytes(path, kMaxPictureFileBytes);
  if (file.bytes == nullptr) return false;
  // size - 3 positions are all the offsets that still have four bytes after them; the size test
  // comes first to keep the subtraction from wrapping.
  const bool ok = file.size >= 4 && decodeFrom(file.bytes, file.size, file.size - 3, alphaMode, out);
  std::free(file.bytes);
  return ok;
}

bool readJ2kFromStream(FILE* stream, Image* out) {
  uint8_t word[4];
  if (std::fread(word, 1, 4, stream) != 4) return false;
  const uint32_t length = readLittle32(word);
  // Read in steps so that a false length costs no more memory than the file has.
  uint8_t* bytes = nullptr;
  size_t have = 0;
  while (have < length) {
    const size_t step = length - have < (size_t(1) << 20) ? length - have : (size_t(1) << 20);
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(bytes, have + step));
    // When realloc fails, bytes still points to the old block, which is freed below; have then
    // falls short of length and the read fails.
    if (!grown) break;
    bytes = grown;
    const size_t got = std::fread(bytes + have, 1, step, stream);
    have += got;
    if (got < step) break;
  }
  // An alpha mode of 255 matches no case of alphaFor, so three-component pictures become opaque. A
  // length of 4 or less is refused before length - 4 could wrap.
  const bool ok = have == length && length > 4 && decodeFrom(bytes, length, length - 4, 255, out);
  std::free(bytes);
  return ok;
}

bool decodeJ2kMemory(const uint8_t* data, size_t size, Image* out) {
  return size > 4 && decodeFrom(data, size, size - 4, 255, out);
}

size_t decodeJ2kFrame(const uint8_t* frame, size_t available, Image* out, int) {
  if (available < 4) return 0;
  const uint32_t length = readLittle32(frame);
  // Written as a subtraction, safe after the test above, because adding 4 to a length near the
  // 32-bit limit could overflow.
  if (length > available - 4) return 0;
  // The result is dropped on purpose: the return value tells only how far to advance, and a frame
  // that fails to decode still occupies its bytes.
  if (length > 4) decodeFrom(frame + 4, length, length - 4, 255, out);
  return size_t(length) + 4;
}

opj_image* imageToJ2kComponents(const Image& image) {
  const uint32_t n = image.singleChannel ? 1 : image.hasAlpha ? 4 : 3;
  opj_image_cmptparm_t parameters[4];
  std::memset(parameters, 0, sizeof(parameters));
  for (uint32_t c = 0; c < n; ++c) {
    parameters[c].dx = 1;
    parameters[c].dy = 1;
    parameters[c].w = uint32_t(image.width);
    parameters[c].h = uint32_t(image.height);
    parameters[c].prec = 8;
    parameters[c].sgnd = 0;
  }
  opj_image_t* j2k = opj_image_create(n, parameters, n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (!j2k) return nullptr;
  j2k->x0 = 0;
  j2k->y0 = 0;
  // The image area must be set by hand, as opj_image_create sets up the components but not these
  // bounds.
  j2k->x1 = uint32_t(image.width);
  j2k->y1 = uint32_t(image.height);
  const size_t count = size_t(image.width) * size_t(image.height);
  // Colour pictures are stored as four bytes per pixel even without alpha, so with three
  // components the fourth byte is stepped over.
  const uint32_t stride = n == 1 ? 1 : 4;
  for (uint32_t c = 0; c < n; ++c) {
    for (size_t i = 0; i < count; ++i) j2k->comps[c].data[i] = image.pixels[i * stride + c];
  }
  return j2k;
}

int writeJ2kToStream(FILE* stream, const Image* image, int ratePercent) {
  if (image->width <= 0 || image->height <= 0) return 1;
  opj_image_t* j2k = imageToJ2kComponents(*image);
  if (!j2k) return 1;
  const int64_t pixels = int64_t(image->width) * image->height;
  // Multiplies before dividing, in 64 bits. 640 x 480 at 10 percent gives 921600 * 10 / 100 =
  // 92160 bytes; a tiny picture can come out as 0.
  const int64_t budget = pixels * 3 * ratePercent / 100;

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  // OpenJPEG takes the layer's size as the ratio of the raw component bytes to it.
  const double ratio = budget > 0 ? double(int64_t(j2k->numcomps) * pixels) / double(budget) : 0.0;
  // In the example above three components give 921600 / 92160 = 10, grey 3.33 and four components
  // 13.33. A rate of 0 sets no size limit, used when the budget is zero or no smaller than the raw
  // bytes.
  parameters.tcp_rates[0] = ratio > 1.0 ? float(ratio) : 0.0f;
  parameters.cp_disto_alloc = 1;
  parameters.prog_order = OPJ_LRCP;
  // Six resolutions, fewer where the picture is too small for five halvings
  // (OpenJPEG refuses those).
  const int32_t side = image->width < image->height ? image->width : image->height;
  // A shorter side of 20 ends at 5, because 2^5 = 32 exceeds it and 2^4 = 16 does not; a side of 1
  // ends at 1.
  parameters.numresolution = 6;
  while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > side) --parameters.numresolution;
  parameters.cblockw_init = 64;
  parameters.cblockh_init = 64;
  parameters.mode = 0;
  parameters.irreversible = 0;
  // The colour transform needs three components and works on the first three, so alpha is coded as
  // it is and grey goes without.
  parameters.tcp_mct = j2k->numcomps >= 3 ? 1 : 0;

  MemoryStream m{nullptr, nullptr, 0, 0, 0};
  opj_stream_t* out = openStream(&m, false);
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  bool ok = out && codec;
  if (ok) {
    silence(codec);
    ok = opj_setup_encoder(codec, &parameters, j2k) && opj_start_compress(codec, j2k, out) &&
         opj_encode(codec, out) && opj_end_compress(codec, out);
  }
  if (codec) opj_destroy_codec(codec);
  if (out) opj_stream_destroy(out);
  opj_image_destroy(j2k);
  // The stored form has a 32-bit length in front, so a larger code stream cannot be written.
  ok = ok && m.size > 0 && m.size <= 0xFFFFFFFFu;
  if (ok) {
    const uint32_t length = uint32_t(m.size);
    // Low byte first, the order readLittle32 expects.
    const uint8_t word[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    ok = std::fwrite(word, 1, 4, stream) == 4 && std::fwrite(m.grown, 1, m.size, stream) == m.size;
  }
  std::free(m.grown);
  return ok ? 0 : 1;
}

void computeJ2kStepSizes(J2kComponentCoding* coding, int precision) {
  int resolutions = coding->resolutions;
  // Clamped in a local copy, leaving the caller's field alone; the limit keeps band within the
  // steps array, 28 entries for 10 resolutions.
  if (resolutions < 1) resolutions = 1;
  if (resolutions > kMaxJ2kResolutions) resolutions = kMaxJ2kResolutions;
  const int bands = 3 * resolutions - 2;
  for (int band = 0; band < bands; ++band) {
    // Band 0 is the lowest resolution, then come three bands per level. Band 5 gives level 4 / 3 +
    // 1 = 2 and orientation 4 % 3 + 1 = 2.
    const int level = band == 0 ? 0 : (band - 1) / 3 + 1;
    const int orientation = band == 0 ? 0 : (band - 1) % 3 + 1;
    // Reaches 9 only for band 0 with 10 resolutions. The other orientations start at level 1 and
    // stop at 8, which is why their rows of kSubbandNorms can have nine entries.
    const int decomposition = resolutions - 1 - level;
    const int gain = !coding->reversible ? 0 : orientation == 0 ? 0 : orientation == 3 ? 2 : 1;
    const double step = coding->quantised ? double(1 << (gain + 1)) / kSubbandNorms[orientation][decomposition] : 1.0;
    // Fixed point with 13 fraction bits, so a step of 1.0 is 8192 and its floorLog2 of 13 is the
    // zero point of the exponent below.
    const int32_t v = int32_t(std::floor(step * 8192.0));
    const int e = floorLog2(v);
    const int shift = 11 - e;
    // Brings the leading one to bit 11 and masks it off, leaving 11 fraction bits. With two
    // resolutions, quantised and not reversible, band 0 has step 2 / 1.965, so v is 8337 and e is
    // 13; 8337 >> 2 = 2084 leaves a mantissa of 36, and at precision 8 the exponent is 8.
    coding->steps[band].mantissa = (shift < 0 ? v >> -shift : v << shift) & 0x7ff;
    coding->steps[band].exponent = (gain + precision) - (e - 13);
  }
}

}  // namespace kro
