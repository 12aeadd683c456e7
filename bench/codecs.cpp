// Codec speed against the peers, on the same data in one run:
// - inflate: two corpora generated here from fixed seeds, so they depend on
//   neither the build nor the machine's files: 8 MiB of English-like text (Zipf-distributed pseudo-words in wrapped sentences)
//   and the 6,292,480 bytes of a 2048 x 1024 photo-like RGB picture's rows as
//   PNG stores them before deflate (a filter byte, then the row Paeth-filtered).
//   Each is deflated by zlib at levels 1, 6 and 9 and decoded by ours, zlib and
//   libdeflate. All three decode the same raw deflate stream: ours does not read
//   the zlib trailer's Adler-32, so the peers are not asked to check it either.
// - PNG decode to RGBA: photo-like RGB and RGBA pictures of 1024 x 768 and
//   2048 x 2048 written by libpng; ours against libpng and libspng.
// Every decoder's output is checked against the source: a run that gives other
// bytes is reported as failed, gets no figure, and the program exits with 1.
// Prints MB/s (10^6 bytes of output per second of processor time) for each and
// the ratios ours/peer (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "foundation/codecs/deflate.h"
#include "foundation/codecs/png.h"

namespace {

using Bytes = std::vector<uint8_t>;

// splitmix64: the same numbers on every machine and standard library, which
// the std distributions do not promise.
class Sequence {
 public:
  explicit Sequence(uint64_t seed) : state(seed) {}
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return uint32_t(next() % n); }
  double unit() { return double(next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state;
};

constexpr size_t kTextBytes = size_t(8) << 20;
constexpr uint32_t kVocabulary = 6000;
constexpr size_t kLineColumns = 72;

// Pseudo-words of one to three syllables drawn with Zipf frequencies (the word
// of rank r with weight 1 / (r + 1), as in natural text), in sentences of 4 to
// 17 words with commas, some numbers, lines wrapped at 72 columns and
// paragraphs of 3 to 8 sentences.
Bytes textCorpus() {
  Sequence seq(1);
  const char* const onsets[] = {"b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t",
                                "v", "w", "st", "tr", "ch", "sh", "th", "pl", "gr", "br", ""};
  const char* const vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "y", "ee"};
  const char* const codas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "st", "ng", "rk"};
  std::vector<std::string> words(kVocabulary);
  std::vector<double> cumulative(kVocabulary);
  double total = 0.0;
  for (uint32_t r = 0; r < kVocabulary; ++r) {
    // Frequent words are short, as in natural text.
    const uint32_t syllables = 1 + (r < 100 ? 0 : seq.below(r < 1000 ? 2 : 3));
    for (uint32_t k = 0; k < syllables; ++k) {
      words[r] += onsets[seq.below(std::size(onsets))];
      words[r] += vowels[seq.below(std::size(vowels))];
      words[r] += codas[seq.below(std::size(codas))];
    }
    total += 1.0 / double(r + 1);
    cumulative[r] = total;
  }
  Bytes text;
  text.reserve(kTextBytes + 256);
  size_t column = 0;
  const auto put = [&](const std::string& word) {
    if (column > 0 && column + 1 + word.size() > kLineColumns) {
      text.push_back('\n');
      column = 0;
    } else if (column > 0) {
      text.push_back(' ');
      ++column;
    }
    text.insert(text.end(), word.begin(), word.end());
    column += word.size();
  };
  while (text.size() < kTextBytes) {
    const uint32_t sentences = 3 + seq.below(6);
    for (uint32_t s = 0; s < sentences; ++s) {
      const uint32_t length = 4 + seq.below(14);
      for (uint32_t w = 0; w < length; ++w) {
        std::string word;
        if (seq.below(40) == 0) {
          word = std::to_string(seq.below(seq.below(2) ? 100 : 3000));
        } else {
          const double pick = seq.unit() * total;
          word = words[size_t(std::upper_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin()) %
                       kVocabulary];
        }
        if (w == 0) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
        if (w + 1 == length) {
          word += seq.below(10) == 0 ? '?' : '.';
        } else if (seq.below(12) == 0) {
          word += ',';
        }
        put(word);
      }
    }
    text.insert(text.end(), {'\n', '\n'});
    column = 0;
  }
  text.resize(kTextBytes);
  return text;
}

// A photo-like picture: smooth shapes and gradients with fine texture and
// sensor noise (a sum of four uniform draws, standard deviation about 3).
Bytes photo(uint32_t width, uint32_t height, int channels) {
  Sequence seq(width * 7 + uint32_t(channels));
  Bytes p(size_t(width) * height * size_t(channels));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const float u = float(x) / float(width), v = float(y) / float(height);
      const float shade = 0.5f + 0.35f * std::sin(u * 7.0f + std::cos(v * 5.0f) * 2.0f) * std::cos(v * 4.0f - u);
      const float texture = 0.08f * std::sin(float(x) * 0.9f + std::sin(float(y) * 0.3f) * 4.0f);
      for (int c = 0; c < channels; ++c) {
        const float noise = float(seq.unit() + seq.unit() + seq.unit() + seq.unit() - 2.0) * 5.2f;
        float value = c == 3 ? 200.0f + 50.0f * std::sin(u * 3.0f + v * 2.0f)
                             : 255.0f * (shade + texture) * (0.7f + 0.15f * float(c) * v) + noise;
        value = value < 0.0f ? 0.0f : value > 255.0f ? 255.0f : value;
        p[(size_t(y) * width + x) * size_t(channels) + size_t(c)] = uint8_t(value);
      }
    }
  }
  return p;
}

uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

constexpr uint32_t kPictureWidth = 2048;
constexpr uint32_t kPictureHeight = 1024;
constexpr uint8_t kPngFilterPaeth = 4;

// The rows of a photo as PNG stores them before deflate: filter byte 4, then
// each byte less the Paeth prediction from its left, upper and upper-left neighbours.
Bytes pictureCorpus() {
  const int channels = 3;
  const size_t rowBytes = size_t(kPictureWidth) * channels;
  const Bytes pixels = photo(kPictureWidth, kPictureHeight, channels);
  Bytes rows;
  rows.reserve((rowBytes + 1) * kPictureHeight);
  for (uint32_t y = 0; y < kPictureHeight; ++y) {
    const uint8_t* row = pixels.data() + y * rowBytes;
    const uint8_t* up = y ? row - rowBytes : nullptr;
    rows.push_back(kPngFilterPaeth);
    for (size_t i = 0; i < rowBytes; ++i) {
      const int left = i >= size_t(channels) ? row[i - channels] : 0;
      const int above = up ? up[i] : 0;
      const int corner = up && i >= size_t(channels) ? up[i - channels] : 0;
      rows.push_back(uint8_t(row[i] - paeth(left, above, corner)));
    }
  }
  return rows;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

Bytes writePng(const Bytes& pixels, uint32_t width, uint32_t height, int channels) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, pixels.data() + size_t(y) * width * size_t(channels));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A raw deflate stream (no zlib header or trailer) by zlib's default strategy.
Bytes rawDeflate(const Bytes& data, int level) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, uLong(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = uInt(data.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  const int result = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (result != Z_STREAM_END) out.clear();
  return out;
}

struct InflateCase {
  std::string name;
  const Bytes* raw;
  Bytes stream;
};

const Bytes& textBytes() {
  static const Bytes text = textCorpus();
  return text;
}

const Bytes& pictureBytes() {
  static const Bytes rows = pictureCorpus();
  return rows;
}

std::vector<InflateCase>& inflateCases() {
  static std::vector<InflateCase> cases;
  if (cases.empty()) {
    for (const auto& [corpus, raw] : {std::pair<const char*, const Bytes*>{"text", &textBytes()},
                                      {"picture", &pictureBytes()}}) {
      for (int level : {1, 6, 9}) {
        cases.push_back({std::string(corpus) + "_level" + std::to_string(level), raw, rawDeflate(*raw, level)});
      }
    }
  }
  return cases;
}

// Runs decode (true on success) until the benchmark stops, then checks the
// last output against the source.
template <typename Decode>
void timeInflate(benchmark::State& state, const InflateCase& c, Decode decode) {
  Bytes out(c.raw->size());
  for (auto _ : state) {
    if (!decode(out)) {
      state.SkipWithError("the decoder refused the stream");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (out != *c.raw) state.SkipWithError("the decoder gave other bytes");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.raw->size()));
}

void inflateOurs(benchmark::State& state, size_t index) {
  const InflateCase& c = inflateCases()[index];
  timeInflate(state, c, [&c](Bytes& out) {
    kro::inflateOutputLimit = uint32_t(out.size());
    uint32_t end = 0;
    return kro::inflate(c.stream.data(), c.stream.size(), out.data(), 0, &end) && end == out.size();
  });
}

void inflateZlib(benchmark::State& state, size_t index) {
  const InflateCase& c = inflateCases()[index];
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  timeInflate(state, c, [&c, &zs](Bytes& out) {
    inflateReset(&zs);
    zs.next_in = const_cast<Bytef*>(c.stream.data());
    zs.avail_in = uInt(c.stream.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    return inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.total_out == out.size();
  });
  inflateEnd(&zs);
}

void inflateLibdeflate(benchmark::State& state, size_t index) {
  const InflateCase& c = inflateCases()[index];
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  timeInflate(state, c, [&c, d](Bytes& out) {
    return libdeflate_deflate_decompress(d, c.stream.data(), c.stream.size(), out.data(), out.size(), nullptr) ==
           LIBDEFLATE_SUCCESS;
  });
  libdeflate_free_decompressor(d);
}

struct PngCase {
  std::string name;
  uint32_t width;
  uint32_t height;
  Bytes file;
  Bytes rgba;  // what every decoder must give
};

std::vector<PngCase>& pngCases() {
  static std::vector<PngCase> cases;
  if (cases.empty()) {
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{1024, 768}, {2048, 2048}}) {
      for (int channels : {3, 4}) {
        const std::string name = (channels == 3 ? "rgb_" : "rgba_") + std::to_string(w) + "x" + std::to_string(h);
        const Bytes pixels = photo(w, h, channels);
        Bytes rgba(size_t(w) * h * 4, 255);
        for (size_t i = 0; i < size_t(w) * h; ++i) std::copy_n(&pixels[i * size_t(channels)], channels, &rgba[i * 4]);
        cases.push_back({name, w, h, writePng(pixels, w, h, channels), std::move(rgba)});
      }
    }
  }
  return cases;
}

// Runs decode (true on success, output into out) until the benchmark stops,
// then checks the last output against the picture.
template <typename Decode>
void timePng(benchmark::State& state, const PngCase& c, Decode decode) {
  Bytes out(c.rgba.size());
  for (auto _ : state) {
    if (!decode(out)) {
      state.SkipWithError("the decoder refused the file");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c.rgba) state.SkipWithError("the decoder gave other pixels");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.rgba.size()));
}

void pngOurs(benchmark::State& state, size_t index) {
  const PngCase& c = pngCases()[index];
  const auto decode = [&c](kro::Image* image) {
    return kro::loadPngFromMemory(c.file.data(), c.file.size(), image, 0);
  };
  for (auto _ : state) {
    kro::Image image{};
    if (!decode(&image)) {
      state.SkipWithError("the decoder refused the file");
      break;
    }
    benchmark::DoNotOptimize(image.pixels);
    std::free(image.pixels);
  }
  // Ours returns a buffer of its own: one more decode, outside the timing, is checked.
  kro::Image image{};
  if (!decode(&image) || !std::equal(c.rgba.begin(), c.rgba.end(), image.pixels)) {
    state.SkipWithError("the decoder gave other pixels");
  }
  std::free(image.pixels);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.rgba.size()));
}

void pngLibpng(benchmark::State& state, size_t index) {
  const PngCase& c = pngCases()[index];
  timePng(state, c, [&c](Bytes& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, c.file.data(), c.file.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    return png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
  });
}

void pngSpng(benchmark::State& state, size_t index) {
  const PngCase& c = pngCases()[index];
  timePng(state, c, [&c](Bytes& out) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, c.file.data(), c.file.size());
    const bool ok = spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGBA8, 0) == 0;
    spng_ctx_free(ctx);
    return ok;
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (size_t i = 0; i < inflateCases().size(); ++i) {
    const std::string n = "inflate_" + inflateCases()[i].name;
    benchmark::RegisterBenchmark((n + "_ours").c_str(), inflateOurs, i);
    benchmark::RegisterBenchmark((n + "_zlib").c_str(), inflateZlib, i);
    benchmark::RegisterBenchmark((n + "_libdeflate").c_str(), inflateLibdeflate, i);
  }
  for (size_t i = 0; i < pngCases().size(); ++i) {
    const std::string n = "png_" + pngCases()[i].name;
    benchmark::RegisterBenchmark((n + "_ours").c_str(), pngOurs, i);
    benchmark::RegisterBenchmark((n + "_libpng").c_str(), pngLibpng, i);
    benchmark::RegisterBenchmark((n + "_spng").c_str(), pngSpng, i);
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::printf("inflate_stream: raw deflate for all three decoders (no zlib header, no Adler-32 check)\n");
  std::printf("inflate_text_corpus: %zu bytes\n", textBytes().size());
  std::printf("inflate_picture_corpus: %zu bytes\n", pictureBytes().size());
  const auto megabytesPerSecond = [&collector](const std::string& name) {
    return collector.counter(name, "bytes_per_second") / 1e6;
  };
  const auto report = [&](const std::string& base, const char* const* peers) {
    const double ours = megabytesPerSecond(base + "_ours");
    if (ours <= 0.0) return;  // not run (filtered out) or failed: the table says which
    std::printf("%s_ours: %.1f MB/s\n", base.c_str(), ours);
    for (const char* const* peer = peers; *peer; ++peer) {
      const double other = megabytesPerSecond(base + "_" + *peer);
      if (other <= 0.0) continue;
      std::printf("%s_%s: %.1f MB/s\n", base.c_str(), *peer, other);
      std::printf("%s_ratio_%s: %.2f ours/peer\n", base.c_str(), *peer, ours / other);
    }
  };
  const char* inflatePeers[] = {"zlib", "libdeflate", nullptr};
  for (const InflateCase& c : inflateCases()) {
    std::printf("inflate_%s_stream: %zu bytes\n", c.name.c_str(), c.stream.size());
    report("inflate_" + c.name, inflatePeers);
  }
  const char* pngPeers[] = {"libpng", "spng", nullptr};
  for (const PngCase& c : pngCases()) report("png_" + c.name, pngPeers);
  if (collector.errorCount() > 0) {
    std::fprintf(stderr, "%d benchmark runs failed: see the table\n", collector.errorCount());
    return 1;
  }
  return 0;
}
