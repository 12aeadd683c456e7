// Galaxy particles from a grey picture.
#include "demo/scenes/galaxy/galaxy_particles.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "demo/data_notice.h"
#include "demo/scenes/scene_picture_textures.h"
#include "platform/crt/random.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

namespace {

constexpr const char* kGalaxyPath = "data/galaxy.png";
constexpr int kGalaxyAlphaMode = 2;
constexpr int32_t kGalaxyParticlesGreyBytes = 1;
// Levels below this are the dark sky between the arms: particles of size 0.
constexpr int32_t kDarkLevel = 64;
constexpr int32_t kLevelsPerSize = 16;
// rand() mod 100 above this puts a star into system A.
constexpr int kSplitPercent = 30;
constexpr int32_t kTextureSlot = 1;

// The star sprites and the background, with their alpha.
constexpr int kGalaxyParticlesPictureAlphaMode = 2;
constexpr int32_t kGalaxyParticlesPictureFlags = 1;
struct GalaxyPicture {
  int32_t id;
  const char* path;
};
constexpr GalaxyPicture kGalaxyPictures[] = {
    {kGalaxyTextureA, "data/etoile1.png"},
    {kGalaxyTextureB, "data/etoile2.png"},
    {kGalaxyBackgroundTexture, "data/fond2.png"},
};

uint8_t greyAt(const Image& grey, int32_t column, int32_t row) {
  return grey.pixels[static_cast<size_t>(row) * static_cast<size_t>(grey.width) + static_cast<size_t>(column)];
}

// One blend in 0..0.9999 of a cell's corner values.
float randomBlend() { return static_cast<float>(kro::rand() % 10000) * 0.0001f; }

// A point of the cell from corner far (P1) to corner near (P0), one blend per
// axis drawn in x, y, z order.
Vec3 pointInCell(const Vec3& near, const Vec3& far) {
  const float tx = randomBlend();
  const float ty = randomBlend();
  const float tz = randomBlend();
  return Vec3((1.0f - tx) * far.x + tx * near.x, (1.0f - ty) * far.y + ty * near.y,
              (1.0f - tz) * far.z + tz * near.z);
}

float randomBrightness() { return std::min(randomBlend() + 0.5f, 1.0f); }

struct Star {
  Vec3 position;
  Vec3 colour;
  float size;
  int32_t texture;
};

// The stars of one empty system in the order they are made, handed to the
// system by handOver. A star of size 0 covers no pixel in any of the particle
// draws, so only the others become particles: most of a galaxy is dark sky,
// and each particle costs its draws every frame. The slots stay as if every
// star were added: all stars share one life, so once the system is full each
// further star replaces the first one, and only the last of them stays
// (adding them one by one would also scan the full system for each).
class GalaxyStars {
 public:
  explicit GalaxyStars(Petals& system) : system_(system) {}
  GalaxyStars(const GalaxyStars&) = delete;
  GalaxyStars& operator=(const GalaxyStars&) = delete;

  void add(const Star& star) {
    if (static_cast<int32_t>(stars_.size()) < system_.capacity) {
      stars_.push_back(star);
    } else if (!stars_.empty()) {
      stars_.front() = star;
    }
  }

  void handOver() {
    for (const Star& s : stars_) {
      if (s.size <= 0.0f) continue;
      system_.addParticle(s.position.x, s.position.y, s.position.z, s.colour.x, s.colour.y, s.colour.z, s.size,
                          s.texture);
    }
    stars_.clear();
  }

 private:
  Petals& system_;
  std::vector<Star> stars_;
};

}  // namespace

float galaxyParticleSize(uint8_t grey) {
  return static_cast<float>(std::max(static_cast<int32_t>(grey) - kDarkLevel, 0) / kLevelsPerSize);
}

void addPlanetGalaxy(const Image& grey, Petals& a, Petals& b) {
  const float w = static_cast<float>(grey.width);
  const float h = static_cast<float>(grey.height);
  GalaxyStars starsA(a);
  GalaxyStars starsB(b);
  for (int32_t i = 0; i < grey.width; ++i) {
    for (int32_t j = 0; j < grey.height; ++j) {
      const float size = galaxyParticleSize(greyAt(grey, i, j));
      const bool inA = kro::rand() % 100 > kSplitPercent;
      const float e = inA ? 10.0f : 6.0f;
      const float cx = inA ? 5.0f * w : 3.0f * w;
      const float cy = inA ? 5.0f * h : 3.0f * h;
      const Vec3 near(0.25f * (e * static_cast<float>(i) - cx), 0.0f, 0.25f * (e * static_cast<float>(j) - cy));
      const Vec3 far = near.plus(0.25f * e, 0.0f, 0.25f * e);
      const Vec3 p = pointInCell(near, far);
      const float c = randomBrightness();
      if (inA) {
        starsA.add(Star{p, Vec3(c, c, c), size, kGalaxyTextureA});
      } else {
        starsB.add(Star{p, Vec3(c, 0.75f * c, 0.15f * c), size, kGalaxyTextureB});
      }
    }
  }
  starsA.handOver();
  starsB.handOver();
}

void addToreGalaxy(const Image& grey, Petals& a, Petals& b) {
  const float w = static_cast<float>(grey.width);
  const float h = static_cast<float>(grey.height);
  GalaxyStars starsA(a);
  GalaxyStars starsB(b);
  for (int32_t i = 0; i < grey.width; i += 2) {
    for (int32_t j = 0; j < grey.height; j += 2) {
      const float size = galaxyParticleSize(greyAt(grey, i, j));
      const Vec3 near(0.25f * (10.0f * static_cast<float>(i) - 5.0f * w), 0.0f,
                      0.25f * (10.0f * static_cast<float>(j) - 5.0f * h));
      const Vec3 p = pointInCell(near, near.plus(2.5f, 0.0f, 2.5f));
      const float c = randomBrightness();
      if (kro::rand() % 100 > kSplitPercent) {
        starsA.add(Star{p, Vec3(c, c, c), size, kGalaxyTextureA});
      } else {
        starsB.add(Star{p, Vec3(c, 0.85f * c, 0.25f * c), size, kGalaxyTextureB});
      }
    }
  }
  starsA.handOver();
  starsB.handOver();
}

void makeGalaxy(GalaxyFill fill, int32_t quadShader, Petals& a, Petals& b) {
  Image grey{};
  if (!loadCheckedPicture(kGalaxyPath, kGalaxyAlphaMode, PictureNeed{kGalaxyParticlesGreyBytes, 0, 0, 0}, grey)) return;
  fill(grey, a, b);
  std::free(grey.pixels);
  for (Petals* system : {&a, &b}) {
    system->buildGeometry();
    system->shaderA = petalsShader(0);
    system->shaderB = petalsShader(quadShader);
    for (VertexBufferContainer* shader : {system->shaderA, system->shaderB}) {
      if (shader == nullptr) continue;
      shader->clearTextureSlots();
      shader->setTextureSlot("tex", kTextureSlot);
    }
  }
}

void loadGalaxyTextures() {
  for (const GalaxyPicture& p : kGalaxyPictures) loadColourTexture(p.id, p.path, kGalaxyParticlesPictureAlphaMode, kGalaxyParticlesPictureFlags);
}

}  // namespace kro
