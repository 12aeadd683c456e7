// Codec speed against the peers, on the same data in one run:
// - inflate: a few MB of this machine's files (this program and some headers)
//   compressed by zlib at levels 1, 6 and 9, and the image data of a photo-like
//   PNG; ours against zlib and libdeflate.
// - PNG decode to RGBA: photo-like RGB and RGBA pictures of 1024 x 768 and
//   2048 x 2048 written by libpng; ours against libpng and libspng.
// Prints MB/s of output for each and the ratios ours/peer (above 1: faster).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/deflate.h"
#include "foundation/file_bytes.h"
#include "foundation/png.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes machineFiles() {
  const char* paths[] = {"/proc/self/exe", "/usr/include/png.h", "/usr/include/zlib.h",
                         "/usr/include/openjpeg-2.5/openjpeg.h", "/usr/include/stdio.h"};
  Bytes all;
  for (const char* path : paths) {
    size_t size = 0;
    uint8_t* bytes = kro::readFileBytes(path, &size);
    if (!bytes) continue;
    all.insert(all.end(), bytes, bytes + (size < (3u << 20) ? size : (3u << 20)));
    std::free(bytes);
  }
  return all;
}

// A photo-like picture: smooth shapes and gradients with fine texture and sensor noise.
Bytes photo(uint32_t width, uint32_t height, int channels) {
  std::mt19937 rng(width * 7 + uint32_t(channels));
  std::normal_distribution<float> noise(0.0f, 3.0f);
  Bytes p(size_t(width) * height * size_t(channels));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const float u = float(x) / float(width), v = float(y) / float(height);
      const float shade = 0.5f + 0.35f * std::sin(u * 7.0f + std::cos(v * 5.0f) * 2.0f) * std::cos(v * 4.0f - u);
      const float texture = 0.08f * std::sin(float(x) * 0.9f + std::sin(float(y) * 0.3f) * 4.0f);
      for (int c = 0; c < channels; ++c) {
        float value = c == 3 ? 200.0f + 50.0f * std::sin(u * 3.0f + v * 2.0f)
                             : 255.0f * (shade + texture) * (0.7f + 0.15f * float(c) * v) + noise(rng);
        value = value < 0.0f ? 0.0f : value > 255.0f ? 255.0f : value;
        p[(size_t(y) * width + x) * size_t(channels) + size_t(c)] = uint8_t(value);
      }
    }
  }
  return p;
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

Bytes zlibCompress(const Bytes& data, int level) {
  uLongf size = compressBound(uLong(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), uLong(data.size()), level);
  out.resize(size);
  return out;
}

struct InflateCase {
  std::string name;
  Bytes raw;
  Bytes zlibStream;
};

std::vector<InflateCase>& inflateCases() {
  static std::vector<InflateCase> cases;
  if (cases.empty()) {
    const Bytes files = machineFiles();
    for (int level : {1, 6, 9}) cases.push_back({"files_level" + std::to_string(level), files, zlibCompress(files, level)});
    // The filtered rows of a 1024 x 768 photo as a PNG writer would deflate them.
    const Bytes rows = photo(1024, 768, 3);
    cases.push_back({"png_image_data", rows, zlibCompress(rows, 6)});
  }
  return cases;
}

void inflateOurs(benchmark::State& state, size_t index) {
  const InflateCase& c = inflateCases()[index];
  Bytes out(c.raw.size());
  for (auto _ : state) {
    kro::inflateOutputLimit = uint32_t(out.size());
    if (!kro::inflateZlib(c.zlibStream.data(), c.zlibStream.size(), out.data(), 0)) state.SkipWithError("inflate");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c.raw) state.SkipWithError("inflate gave other bytes");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.raw.size()));
}

void inflateZlib(benchmark::State& state, size_t index) {
  const InflateCase& c = inflateCases()[index];
  Bytes out(c.raw.size());
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, c.zlibStream.data(), uLong(c.zlibStream.size())) != Z_OK) state.SkipWithError("zlib");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.raw.size()));
}

void inflateLibdeflate(benchmark::State& state, size_t index) {
  const InflateCase& c = inflateCases()[index];
  Bytes out(c.raw.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    if (libdeflate_zlib_decompress(d, c.zlibStream.data(), c.zlibStream.size(), out.data(), out.size(), nullptr) !=
        LIBDEFLATE_SUCCESS) {
      state.SkipWithError("libdeflate");
    }
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.raw.size()));
}

struct PngCase {
  std::string name;
  uint32_t width;
  uint32_t height;
  int channels;
  Bytes file;
};

std::vector<PngCase>& pngCases() {
  static std::vector<PngCase> cases;
  if (cases.empty()) {
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{1024, 768}, {2048, 2048}}) {
      for (int channels : {3, 4}) {
        const std::string name = (channels == 3 ? "rgb_" : "rgba_") + std::to_string(w) + "x" + std::to_string(h);
        cases.push_back({name, w, h, channels, writePng(photo(w, h, channels), w, h, channels)});
      }
    }
  }
  return cases;
}

int64_t rgbaBytes(const PngCase& c) { return int64_t(c.width) * c.height * 4; }

void pngOurs(benchmark::State& state, size_t index) {
  const PngCase& c = pngCases()[index];
  for (auto _ : state) {
    kro::Image image{};
    if (!kro::loadPngFromMemory(c.file.data(), c.file.size(), &image, 0)) state.SkipWithError("ours");
    benchmark::DoNotOptimize(image.pixels);
    std::free(image.pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * rgbaBytes(c));
}

void pngLibpng(benchmark::State& state, size_t index) {
  const PngCase& c = pngCases()[index];
  Bytes out(size_t(rgbaBytes(c)));
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, c.file.data(), c.file.size())) state.SkipWithError("libpng");
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("libpng");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * rgbaBytes(c));
}

void pngSpng(benchmark::State& state, size_t index) {
  const PngCase& c = pngCases()[index];
  Bytes out(size_t(rgbaBytes(c)));
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, c.file.data(), c.file.size());
    if (spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGBA8, 0) != 0) state.SkipWithError("spng");
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * rgbaBytes(c));
}

// Keeps MB/s of each benchmark for the summary lines.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> megabytesPerSecond;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) megabytesPerSecond[run.benchmark_name()] = it->second.value / 1e6;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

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
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  auto& mb = collector.megabytesPerSecond;
  auto report = [&](const std::string& base, const char* const* peers) {
    const double ours = mb[base + "_ours"];
    std::printf("%s_ours: %.1f MB/s\n", base.c_str(), ours);
    for (const char* const* peer = peers; *peer; ++peer) {
      const double other = mb[base + "_" + *peer];
      std::printf("%s_%s: %.1f MB/s\n", base.c_str(), *peer, other);
      if (other > 0.0) std::printf("%s_ratio_%s: %.2f ours/peer\n", base.c_str(), *peer, ours / other);
    }
  };
  const char* inflatePeers[] = {"zlib", "libdeflate", nullptr};
  for (const InflateCase& c : inflateCases()) report("inflate_" + c.name, inflatePeers);
  const char* pngPeers[] = {"libpng", "spng", nullptr};
  for (const PngCase& c : pngCases()) report("png_" + c.name, pngPeers);
  return 0;
}
