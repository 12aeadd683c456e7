#include "tools/show_data/picture_maker.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kro {

namespace {

constexpr double kPictureMakerTwoPi = 6.283185307179586;

uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

// A sum of a few sine waves of one to three periods across the picture: smooth
// at every scale the show resamples to.
struct Waves {
  double fx[3], fy[3], phase[3], amplitude[3];
  Waves(ShowRandom& random, int32_t width, int32_t height, double strength) {
    for (int32_t i = 0; i < 3; ++i) {
      fx[i] = kPictureMakerTwoPi * random.range(0.5, 3.0) / width;
      fy[i] = kPictureMakerTwoPi * random.range(0.5, 3.0) / height;
      phase[i] = random.range(0.0, kPictureMakerTwoPi);
      amplitude[i] = strength * random.range(0.3, 1.0);
    }
  }
  double at(int32_t x, int32_t y) const {
    double v = 0.0;
    for (int32_t i = 0; i < 3; ++i) v += amplitude[i] * std::sin(fx[i] * x + fy[i] * y + phase[i]);
    return v;
  }
};

void fillRect(PictureBuffer& p, int32_t x0, int32_t y0, int32_t w, int32_t h, const uint8_t* value) {
  for (int32_t y = std::max(0, y0); y < std::min(p.height, y0 + h); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(p.width, x0 + w); ++x)
      std::copy(value, value + p.channels, p.at(x, y));
}

}  // namespace

PictureBuffer smoothColour(int32_t width, int32_t height, uint64_t seed) {
  ShowRandom random(seed);
  PictureBuffer p(width, height, 3);
  double base[3];
  for (double& b : base) b = random.range(70.0, 180.0);
  const Waves waves[3] = {Waves(random, width, height, 30.0), Waves(random, width, height, 30.0),
                          Waves(random, width, height, 30.0)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < 3; ++c) p.at(x, y)[c] = toByte(base[c] + waves[c].at(x, y));
  return p;
}

PictureBuffer softHighlight(int32_t width, int32_t height, uint64_t seed) {
  ShowRandom random(seed);
  PictureBuffer p(width, height, 3);
  double base[3];
  for (double& b : base) b = random.range(20.0, 90.0);
  const double cx = width * random.range(0.35, 0.65), cy = height * random.range(0.35, 0.65);
  const double sigma = std::min(width, height) * random.range(0.12, 0.25);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      const double light = std::exp(-d2 / (2.0 * sigma * sigma));
      for (int32_t c = 0; c < 3; ++c) p.at(x, y)[c] = toByte(base[c] + (255.0 - base[c]) * light);
    }
  return p;
}

PictureBuffer patchFrame(int32_t width, int32_t height, uint64_t seed) {
  ShowRandom random(seed);
  PictureBuffer p(width, height, 4);
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column) {
      const bool inner = row > 0 && row < 3 && column > 0 && column < 3;
      const uint8_t colour[4] = {static_cast<uint8_t>(random.below(256)), static_cast<uint8_t>(random.below(256)),
                                 static_cast<uint8_t>(random.below(256)), static_cast<uint8_t>(inner ? 0 : 255)};
      fillRect(p, column * width / 4, row * height / 4, width / 4, height / 4, colour);
    }
  return p;
}

PictureBuffer furColour(int32_t width, int32_t height, uint64_t seed) {
  // Broad waves of their own in each channel round a warm middle, fine
  // stripes of light and shade on top: many colours wherever a relief shows
  // a part of it large.
  constexpr double kStripePeriods = 24.0;
  ShowRandom random(seed);
  PictureBuffer p(width, height, 3);
  const double base[3] = {random.range(130.0, 170.0), random.range(100.0, 130.0), random.range(60.0, 100.0)};
  const Waves broad[3] = {Waves(random, width, height, 45.0), Waves(random, width, height, 45.0),
                          Waves(random, width, height, 45.0)};
  const Waves bend(random, width, height, 2.0);
  const double angle = random.range(0.0, kPictureMakerTwoPi);
  const double kx = kPictureMakerTwoPi * kStripePeriods * std::cos(angle) / width;
  const double ky = kPictureMakerTwoPi * kStripePeriods * std::sin(angle) / height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double stripe = 30.0 * std::sin(kx * x + ky * y + bend.at(x, y));
      for (int32_t c = 0; c < 3; ++c) p.at(x, y)[c] = toByte(base[c] + broad[c].at(x, y) + stripe);
    }
  return p;
}

PictureBuffer pageShapes(int32_t width, int32_t height, uint64_t seed) {
  ShowRandom random(seed);
  PictureBuffer p(width, height, 3);
  const Waves waves(random, width, height, 12.0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double v = waves.at(x, y);
      const uint8_t ground[3] = {toByte(70 + v), toByte(80 + v), toByte(105 + v)};
      std::copy(ground, ground + 3, p.at(x, y));
    }
  const uint8_t nearBlack[3] = {3, 3, 5};
  const uint8_t white[3] = {255, 255, 255};
  for (int32_t i = 0; i < 6; ++i)
    fillRect(p, random.below(width * 3 / 4), random.below(height * 3 / 4), width / 10 + random.below(width / 6),
             height / 12 + random.below(height / 8), nearBlack);
  // Text-like white bars and a few larger blocks.
  for (int32_t i = 0; i < 40; ++i)
    fillRect(p, random.below(width * 7 / 8), random.below(height * 15 / 16), width / 20 + random.below(width / 5),
             height / 64 + random.below(height / 48), white);
  for (int32_t i = 0; i < 4; ++i)
    fillRect(p, random.below(width * 3 / 4), random.below(height * 3 / 4), width / 8 + random.below(width / 8),
             height / 8 + random.below(height / 8), white);
  return p;
}

PictureBuffer plantishAreas(int32_t width, int32_t height, uint64_t seed) {
  // Strong waves round the middle grey, broad ones and finer ones, so that
  // the zoom's cells pick tiles from all over the colour cube wherever it
  // zooms in. Colours keep off the two extremes: the zoom draws an exact
  // black or white cell as a plain block, not as a tile.
  constexpr int32_t kFiner = 5;
  ShowRandom random(seed);
  PictureBuffer p(width, height, 3);
  const Waves broad[3] = {Waves(random, width, height, 40.0), Waves(random, width, height, 40.0),
                          Waves(random, width, height, 40.0)};
  const Waves fine[3] = {Waves(random, width, height, 30.0), Waves(random, width, height, 30.0),
                         Waves(random, width, height, 30.0)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const double v = 128.0 + broad[c].at(x, y) + fine[c].at(kFiner * x, kFiner * y);
        p.at(x, y)[c] = toByte(std::clamp(v, 16.0, 239.0));
      }
  return p;
}

PictureBuffer causticFrame(int32_t side, int32_t frame, int32_t frameCount) {
  PictureBuffer p(side, side, 3);
  const double t = kPictureMakerTwoPi * frame / frameCount;
  const double k = kPictureMakerTwoPi * 3.0 / side;  // three periods across: the picture tiles
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const double a = std::sin(k * x + std::sin(k * y + t) + t);
      const double b = std::sin(k * y + std::cos(k * x - t) - t);
      const double line = std::pow(1.0 - std::min(1.0, std::fabs(a + b)), 4.0);
      p.at(x, y)[0] = toByte(15 + 230 * line);
      p.at(x, y)[1] = toByte(60 + 190 * line);
      p.at(x, y)[2] = toByte(120 + 135 * line);
    }
  return p;
}

PictureBuffer dominantTile(int32_t side, int32_t index, uint64_t seed) {
  // Soft stripes around the tile's colour, a direction and phase per channel,
  // so that a tile drawn large shows a picture of its own, not a flat block.
  constexpr double kStripe = 22.0;
  ShowRandom random(seed);
  PictureBuffer p(side, side, 3);
  const int32_t cube[3] = {index & 3, (index >> 2) & 3, (index >> 4) & 3};
  double fx[3], fy[3], phase[3];
  for (int32_t c = 0; c < 3; ++c) {
    fx[c] = kPictureMakerTwoPi * (1 + random.below(2)) / side;
    fy[c] = kPictureMakerTwoPi * random.below(3) / side;
    phase[c] = random.range(0.0, kPictureMakerTwoPi);
  }
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      for (int32_t c = 0; c < 3; ++c)
        p.at(x, y)[c] = toByte(cube[c] * 85 + kStripe * std::sin(fx[c] * x + fy[c] * y + phase[c]));
  return p;
}

PictureBuffer alphaSprite(int32_t width, int32_t height, uint64_t seed) {
  const PictureBuffer colour = smoothColour(width, height, seed);
  PictureBuffer p(width, height, 4);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
      std::copy(colour.at(x, y), colour.at(x, y) + 3, p.at(x, y));
      p.at(x, y)[3] = toByte(255.0 * (1.0 - std::min(1.0, r)));
    }
  return p;
}

PictureBuffer greyRelief(int32_t width, int32_t height, uint64_t seed) {
  ShowRandom random(seed);
  PictureBuffer p(width, height, 1);
  const Waves low(random, width, height, 50.0);
  // A second, finer set of bumps on top of the broad relief.
  const double fx = kPictureMakerTwoPi * (4 + random.below(5)) / width;
  const double fy = kPictureMakerTwoPi * (4 + random.below(5)) / height;
  const double phase = random.range(0.0, kPictureMakerTwoPi);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      p.at(x, y)[0] = toByte(128 + low.at(x, y) + 25 * std::sin(fx * x + phase) * std::cos(fy * y));
  return p;
}

namespace {

// A half ellipsoid over the ellipse of centre (cx, cy) and radii (rx, ry):
// 1 at its middle, 0 outside, rising steeply at its rim.
double dome(double x, double y, double cx, double cy, double rx, double ry) {
  const double d = ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry);
  return d < 1.0 ? std::sqrt(1.0 - d) : 0.0;
}

struct ReliefPart {
  double cx, cy, rx, ry, height;  // a negative height is a hollow
};

// The lioness's parts, on a picture 1.5 wide and 1 high (the proportions of
// the relief mesh it becomes).
constexpr ReliefPart kLionessHeadParts[] = {
    {0.75, 0.54, 0.30, 0.36, 120.0},   // head
    {0.52, 0.20, 0.09, 0.09, 100.0},   // ears
    {0.98, 0.20, 0.09, 0.09, 100.0},
    {0.75, 0.68, 0.14, 0.11, 50.0},    // muzzle
    {0.75, 0.58, 0.05, 0.035, 40.0},   // nose
    {0.63, 0.44, 0.05, 0.03, -70.0},   // eyes
    {0.87, 0.44, 0.05, 0.03, -70.0},
    {0.75, 0.79, 0.08, 0.015, -40.0},  // mouth
};
constexpr ReliefPart kLionessLyingParts[] = {
    {0.88, 0.60, 0.42, 0.20, 110.0},   // body
    {0.38, 0.42, 0.16, 0.17, 120.0},   // head
    {0.42, 0.24, 0.05, 0.06, 90.0},    // ear
    {0.25, 0.49, 0.08, 0.07, 50.0},    // muzzle
    {0.34, 0.39, 0.03, 0.02, -60.0},   // eye
    {0.38, 0.80, 0.20, 0.05, 70.0},    // front legs
    {1.10, 0.80, 0.14, 0.05, 70.0},    // hind leg
    {1.35, 0.76, 0.12, 0.025, 60.0},   // tail
};

}  // namespace

PictureBuffer lionessRelief(int32_t width, int32_t height, LionessPose pose) {
  // Sharp-rimmed parts over a ground of low ripples: the relief's normals
  // turn at every rim, and the shape reads through the lighting.
  // The figure takes the middle of the picture: the scene's camera, drifting
  // back, sees about that much of the relief.
  constexpr double kFigureScale = 0.45;
  PictureBuffer p(width, height, 1);
  const ReliefPart* parts = pose == LionessPose::kHead ? kLionessHeadParts : kLionessLyingParts;
  const size_t count = pose == LionessPose::kHead ? std::size(kLionessHeadParts) : std::size(kLionessLyingParts);
  for (int32_t py = 0; py < height; ++py)
    for (int32_t px = 0; px < width; ++px) {
      const double x = 1.5 * px / (width - 1), y = static_cast<double>(py) / (height - 1);
      double h = 40.0 + 8.0 * std::sin(40.0 * x) * std::sin(50.0 * y);
      const double fx = 0.75 + (x - 0.75) / kFigureScale, fy = 0.5 + (y - 0.5) / kFigureScale;
      for (size_t i = 0; i < count; ++i)
        h += parts[i].height * dome(fx, fy, parts[i].cx, parts[i].cy, parts[i].rx, parts[i].ry);
      p.at(px, py)[0] = toByte(h);
    }
  return p;
}

PictureBuffer spiralGalaxy(int32_t side) {
  // Pixels of 64 and above become particles whose quads grow with the level,
  // and the scenes draw each of them a few times a frame, some close to the
  // camera: the arms are a faint glow below that level, strewn with stars,
  // most of them where the arms and the core are bright.
  constexpr double kStarChance = 0.1;
  constexpr double kGlowLevel = 63.0;
  constexpr double kStarLevel = 64.0;
  // The brightest star's level: its quad, drawn additively several times a
  // frame, stays small enough that the scene is not washed out to white.
  constexpr double kBrightestStar = 128.0;
  ShowRandom random(nameSeed("galaxy"));
  PictureBuffer p(side, side, 1);
  const double c = (side - 1) / 2.0;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const double r = std::hypot(x - c, y - c) / c;
      const double theta = std::atan2(y - c, x - c);
      // Two logarithmic arms, brightest near the core, gone past the rim.
      const double arm = std::pow(0.5 + 0.5 * std::cos(2.0 * (theta - 4.0 * std::log(r + 0.05))), 6.0);
      const double fall = std::max(0.0, 1.0 - r);
      const double core = std::exp(-r * r * 60.0);
      const double light = std::min(1.0, (300.0 * arm * fall + 255.0 * core) / 255.0);
      const bool star = random.unit() < kStarChance * light;
      const double spread = random.range(0.3, 1.3);
      p.at(x, y)[0] = toByte(star ? kStarLevel + (kBrightestStar - kStarLevel) * std::min(1.0, light * spread)
                                  : kGlowLevel * light);
    }
  return p;
}

PictureBuffer mosaicIndices(int32_t width, int32_t height, int32_t entries, uint8_t background, uint64_t seed) {
  ShowRandom random(seed);
  PictureBuffer p(width, height, 1);
  std::fill(p.pixels.begin(), p.pixels.end(), background);
  for (int32_t i = 0; i < 24; ++i) {
    uint8_t index = static_cast<uint8_t>(random.below(entries - 1));
    if (index >= background) ++index;  // every index but the background's
    fillRect(p, width / 16 + random.below(width * 3 / 4), height / 16 + random.below(height * 3 / 4),
             8 + random.below(width / 6), 8 + random.below(height / 6), &index);
  }
  return p;
}

std::vector<uint8_t> mosaicPalette(int32_t entries, uint64_t seed) {
  ShowRandom random(seed);
  std::vector<uint8_t> palette(static_cast<size_t>(entries) * 3);
  for (uint8_t& v : palette) v = static_cast<uint8_t>(random.below(256));
  return palette;
}

void channelMeans(const PictureBuffer& picture, int32_t means[3]) {
  const uint64_t n = static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
  for (int32_t c = 0; c < 3; ++c) {
    uint64_t sum = 0;
    for (uint64_t i = 0; i < n; ++i) sum += picture.pixels[i * picture.channels + c];
    means[c] = static_cast<int32_t>((sum + n / 2) / n);
  }
}

}  // namespace kro
