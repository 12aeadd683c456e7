// The picture groups of the show data: named pictures, mosaics, caustics and
// the zoom tiles with their colour table.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/show_data/j2k_file.h"
#include "tools/show_data/picture_maker.h"
#include "tools/show_data/show_data.h"

namespace kro {

namespace {

// Each value selects one picture generator and the PNG colour type that fits its output; the
// pairing is made in writePicture(), so a new value needs a case there.
enum class Pattern {
  kSmooth,
  kFur,
  kHighlight,
  kPatchFrame,
  kPage,
  kPlantish,
  kSprite,
  kRelief,
  kLionessHead,
  kLionessLying,
  kGalaxy,
};

// The name does double duty: it gives the output path and, hashed, the seed. Renaming an entry
// therefore also changes the picture of a seeded pattern.
struct PictureEntry {
  const char* name;  // path under data/ without ".png"
  int32_t width;
  int32_t height;
  Pattern pattern;
};

// Entries are written in this order. Those sharing a pattern and size still get seeds from their
// own names, and a name with a slash goes into a subfolder that under() creates.
constexpr PictureEntry kPictures[] = {
    {"code", 1024, 768, Pattern::kSmooth},
    {"page", 1024, 768, Pattern::kPage},
    {"plantish", 1024, 768, Pattern::kPlantish},
    {"sndfront2", 256, 256, Pattern::kSmooth},
    {"phong1", 256, 256, Pattern::kHighlight},
    {"phong3", 256, 256, Pattern::kHighlight},
    {"liquid", 256, 256, Pattern::kSmooth},
    {"enviro2", 256, 256, Pattern::kHighlight},
    {"texture_meta", 256, 256, Pattern::kSmooth},
    {"texture_fond", 256, 256, Pattern::kSmooth},
    {"sida/tex0", 128, 128, Pattern::kSmooth},
    {"sida/tex1", 128, 128, Pattern::kSmooth},
    {"sida/tex2", 128, 128, Pattern::kSmooth},
    {"sida/tex3", 128, 128, Pattern::kSmooth},
    {"sida/tex4", 128, 128, Pattern::kSmooth},
    {"texinca", 256, 256, Pattern::kSmooth},
    {"phong2", 256, 256, Pattern::kHighlight},
    {"phong4", 256, 256, Pattern::kHighlight},
    {"phong5", 256, 256, Pattern::kHighlight},
    {"phongx", 256, 256, Pattern::kHighlight},
    {"disk2", 256, 256, Pattern::kSmooth},
    {"disk3", 256, 256, Pattern::kSmooth},
    {"enviro", 256, 256, Pattern::kHighlight},
    {"fishes_fond", 256, 256, Pattern::kSmooth},
    {"rgb", 256, 256, Pattern::kPatchFrame},
    {"fond", 256, 256, Pattern::kSmooth},
    {"tex", 256, 256, Pattern::kFur},
    {"bark", 256, 256, Pattern::kFur},
    {"green", 256, 256, Pattern::kSmooth},
    {"synapse/texturex1", 256, 256, Pattern::kSmooth},
    {"synapse/texturex2", 256, 256, Pattern::kSmooth},
    {"synapse/texturex3", 256, 256, Pattern::kSmooth},
    {"synapse/texturex4", 256, 256, Pattern::kSmooth},
    {"synapse/phongx", 256, 256, Pattern::kHighlight},
    {"fond2", 512, 512, Pattern::kSmooth},
    {"planet", 512, 256, Pattern::kSmooth},
    {"bouquet/tex0", 128, 128, Pattern::kSmooth},
    {"bouquet/tex1", 128, 128, Pattern::kSmooth},
    {"bouquet/tex2", 128, 128, Pattern::kSmooth},
    {"bouquet/tex3", 128, 128, Pattern::kSmooth},
    {"bouquet/tex4", 128, 128, Pattern::kSmooth},
    {"bouquet/tex5", 128, 128, Pattern::kSmooth},
    {"bouquet/tex7", 128, 64, Pattern::kSmooth},
    {"bouquet/tex8", 128, 128, Pattern::kSmooth},
    {"toki", 256, 256, Pattern::kSprite},
    {"paon", 256, 256, Pattern::kSprite},
    {"bulle", 64, 64, Pattern::kSprite},
    {"etoile1", 64, 64, Pattern::kSprite},
    {"etoile2", 64, 64, Pattern::kSprite},
    {"star", 64, 64, Pattern::kSprite},
    {"bumpinca", 256, 256, Pattern::kRelief},
    {"mosa", 256, 256, Pattern::kRelief},
    {"toki_bump", 256, 256, Pattern::kRelief},
    {"bump", 256, 256, Pattern::kRelief},
    {"synapse/bumpx1", 256, 256, Pattern::kRelief},
    {"synapse/bumpx2", 256, 256, Pattern::kRelief},
    {"synapse/bumpx3", 256, 256, Pattern::kRelief},
    {"synapse/bumpx4", 256, 256, Pattern::kRelief},
    {"lionne", 256, 256, Pattern::kLionessHead},
    {"lionne2", 256, 256, Pattern::kLionessLying},
    {"galaxy", 256, 256, Pattern::kGalaxy},
};

constexpr int32_t kMosaicWidth = 320;
constexpr int32_t kMosaicHeight = 240;
// Both the index picture and its palette are made with this count, so the two stay matched when it
// changes.
constexpr int32_t kMosaicEntries = 17;
constexpr int32_t kCausticSide = 128;
constexpr int32_t kCausticFrames = 32;
constexpr int32_t kZoomSide = 48;
constexpr int32_t kZoomTiles = 64;         // tiles 1..63 are files; tile 0 has none
// Length of each channel's table in colors.dat, whatever the number of tiles. It must not be less
// than kZoomTiles, or the means of one channel would run into the next. The file takes 4 + 3 x
// 2048 x 4 = 24,580 bytes.
constexpr int32_t kColorTableEntries = 2048;

// Joins the path and makes its parent folders, so callers can open the result directly. An error
// in making them is dropped here and shows up when the file itself cannot be written.
std::string under(const std::string& folder, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  return path.string();
}

bool writePicture(const std::string& folder, const PictureEntry& entry) {
  // The seed comes from the entry's name without folder or extension, so the output folder has no
  // influence on the picture.
  const uint64_t seed = nameSeed(entry.name);
  const std::string path = under(folder, std::string(entry.name) + ".png");
  switch (entry.pattern) {
    case Pattern::kSmooth:
      return writePngFile(path, smoothColour(entry.width, entry.height, seed), kPngColour);
    case Pattern::kHighlight:
      return writePngFile(path, softHighlight(entry.width, entry.height, seed), kPngColour);
    case Pattern::kFur:
      return writePngFile(path, furColour(entry.width, entry.height, seed), kPngColour);
    // This pattern and the sprites are written with an alpha channel; the other colour patterns
    // have none.
    case Pattern::kPatchFrame:
      return writePngFile(path, patchFrame(entry.width, entry.height, seed), kPngColourAlpha);
    case Pattern::kPage:
      return writePngFile(path, pageShapes(entry.width, entry.height, seed), kPngColour);
    case Pattern::kPlantish:
      return writePngFile(path, plantishAreas(entry.width, entry.height, seed), kPngColour);
    case Pattern::kSprite:
      return writePngFile(path, alphaSprite(entry.width, entry.height, seed), kPngColourAlpha);
    case Pattern::kRelief:
      return writePngFile(path, greyRelief(entry.width, entry.height, seed), kPngGrey);
    // The two lioness reliefs take a pose instead of the seed, so their names affect nothing but
    // the path.
    case Pattern::kLionessHead:
      return writePngFile(path, lionessRelief(entry.width, entry.height, LionessPose::kHead), kPngGrey);
    case Pattern::kLionessLying:
      return writePngFile(path, lionessRelief(entry.width, entry.height, LionessPose::kLying), kPngGrey);
    // The galaxy is made from the width alone: neither the seed nor the entry's height reaches its
    // generator.
    case Pattern::kGalaxy:
      return writePngFile(path, spiralGalaxy(entry.width), kPngGrey);
  }
  // Reached just for a value outside the cases above, which then counts as a failed write.
  return false;
}

// Appends the lowest byte first whatever the machine's byte order: 2048 becomes 00 08 00 00. Going
// through unsigned makes the shifts plain bit moves for negative values too.
void putLittle32(std::vector<uint8_t>& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

// Stops at the first failure and leaves the pictures already written in place.
bool writeShowPictures(const std::string& folder) {
  for (const PictureEntry& entry : kPictures)
    if (!writePicture(folder, entry)) return false;
  return true;
}

bool writeShowMosaics(const std::string& folder) {
  // Background index of each mosaic in turn: the first uses palette entry 1, the other two entry
  // 0.
  const uint8_t backgrounds[3] = {1, 0, 0};
  for (int32_t i = 0; i < 3; ++i) {
    const std::string name = "mosaic" + std::to_string(i + 1);
    // One seed, from the name without extension, drives both the indices and the palette of a
    // mosaic.
    const uint64_t seed = nameSeed(name);
    const PictureBuffer indices = mosaicIndices(kMosaicWidth, kMosaicHeight, kMosaicEntries, backgrounds[i], seed);
    if (!writePngFile(under(folder, name + ".png"), indices, kPngPalette, mosaicPalette(kMosaicEntries, seed)))
      return false;
  }
  return true;
}

bool writeShowCaustics(const std::string& folder) {
  for (int32_t frame = 0; frame < kCausticFrames; ++frame) {
    char name[32];
    // Two digits with a leading zero, caust00 to caust31. The extension is left off because it
    // depends on the frame.
    std::snprintf(name, sizeof name, "caustic/caust%02d", static_cast<int>(frame));
    // The generator gets the frame count along with the frame number, so changing kCausticFrames
    // can alter the pictures as well as how many there are.
    const PictureBuffer picture = causticFrame(kCausticSide, frame, kCausticFrames);
    // The path still lacks an extension here, but its parent folder is already right, so one call
    // serves all three formats below. Frame 30 becomes .jp2, frame 31 .j2k and the rest .png.
    const std::string path = under(folder, name);
    // The last two frames take the loader's other two extensions.
    const bool ok = frame == kCausticFrames - 2   ? writeJ2kPicture(path + ".jp2", picture, J2kContainer::kJp2)
                    : frame == kCausticFrames - 1 ? writeJ2kPicture(path + ".j2k", picture, J2kContainer::kCodeStream)
                                                  : writePngFile(path + ".png", picture, kPngColour);
    if (!ok) return false;
  }
  return true;
}

bool writeShowZoom(const std::string& folder) {
  // colors.dat: the tile count, then the red, green and blue tables of the tiles' means.
  std::vector<int32_t> means(3 * kColorTableEntries, 0);
  // Starting at 1 leaves the means of tile 0 at zero, as are the table places from 64 up.
  for (int32_t tile = 1; tile < kZoomTiles; ++tile) {
    const std::string name = "zoom/image" + std::to_string(tile);
    const PictureBuffer picture = dominantTile(kZoomSide, tile, nameSeed(name));
    if (!writeJ2kPicture(under(folder, name + ".jp2"), picture, J2kContainer::kJp2)) return false;
    int32_t m[3];
    // The means are taken from the picture in memory, before JPEG 2000 coding, so they do not
    // depend on what the coder loses.
    channelMeans(picture, m);
    // The channels lie one after another, not interleaved: green of tile 5 goes to 2048 + 5 =
    // 2053, which is byte 4 + 4 x 2053 = 8216 of the file.
    for (int32_t c = 0; c < 3; ++c) means[static_cast<size_t>(c * kColorTableEntries + tile)] = m[c];
  }
  std::vector<uint8_t> bytes;
  // The count written is 64 and so includes tile 0, although just 63 tile files exist.
  putLittle32(bytes, kZoomTiles);
  for (const int32_t v : means) putLittle32(bytes, v);
  FILE* file = std::fopen(under(folder, "zoom/colors.dat").c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed whether or not the write succeeded, and both results decide the outcome.
  return std::fclose(file) == 0 && written;
}

}  // namespace kro
