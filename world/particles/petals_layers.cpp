// Particle layers grown from outside data: a cloud layer sampled from a grey
// picture, and grass impostors scattered over the faces of a world object,
// with the covering test that keeps grass from growing under other objects.
#include <cmath>
#include <cstdlib>

#include "foundation/codecs/image.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/crt/random.h"
#include "render/textures/picture_files.h"
#include "world/particles/petals.h"
#include "world/world.h"

namespace kro {

namespace {

// The picture is read as a 256 x 256 grid of bytes.
constexpr int32_t kCloudGridSide = 256;
constexpr int32_t kCloudCount = 4096;
// Only brighter samples become clouds.
constexpr int32_t kCloudThreshold = 230;
constexpr float kCloudRadius = 35.0f;
// How far above and below a grass point the covering test looks.
constexpr float kCoverReach = 2.0f;
// Strands per face: 200 per 4096 square units of the object's x/z box.
constexpr double kPerSquareUnit = 0.000244140625;
constexpr double kStrandsPerBlock = 200.0;
// A covered strand point is drawn again this many times before the face is left.
constexpr int32_t kStrandRetries = 4;
// Shaded grass takes this share of the sun's colour.
constexpr float kShadeFactor = 0.15f;

// (rand() mod 10000) / 10000: 0 to 0.9999.
float randomFraction() { return static_cast<float>(rand() % 10000) * 0.0001f; }

// 0.10 to 0.89.
float randomBarycentric() { return static_cast<float>(rand() % 80 + 10) * 0.01f; }

void bakeLayer(Petals& layer) {
  layer.buildGeometry();
  assignPetalsShaders(layer);
}

Vec3 strandPoint(const MeshObject& mesh, const MeshFace& face) {
  const float a = randomBarycentric();
  const float b = randomBarycentric();
  const float c = randomBarycentric();
  const Vec3& v0 = mesh.vertices[face.v[0]].worldPosition;
  const Vec3& v1 = mesh.vertices[face.v[1]].worldPosition;
  const Vec3& v2 = mesh.vertices[face.v[2]].worldPosition;
  const Vec3 edgeA(v0.x * (1.0f - a) + v1.x * a, v0.y * (1.0f - a) + v1.y * a, v0.z * (1.0f - a) + v1.z * a);
  const Vec3 edgeB(v0.x * (1.0f - b) + v2.x * b, v0.y * (1.0f - b) + v2.y * b, v0.z * (1.0f - b) + v2.z * b);
  return Vec3(c * edgeA.x + (1.0f - c) * edgeB.x, c * edgeA.y + (1.0f - c) * edgeB.y,
              c * edgeA.z + (1.0f - c) * edgeB.z);
}

int32_t signedTexture(const MeshFace& face) { return static_cast<int16_t>(face.texture); }

}  // namespace

int32_t hasWorldFaceAbove(World& w, int32_t skip, float x, float y, float z, int32_t texture) {
  const Vec3 start(x, y - kCoverReach, z);
  const Vec3 end(x, y + kCoverReach, z);
  for (int32_t i = 0; i < w.objectCount; ++i) {
    MeshObject* const mesh = w.objects[i].mesh;
    if (i == skip || mesh == nullptr) continue;
    const float* const box = mesh->worldBounds;
    if (!(box[0] < x && x < box[1] && box[4] < z && z < box[5])) continue;
    if (!mesh->findSegmentHit(start, end, start)) continue;
    if (mesh->hitPoint.y < y && signedTexture(mesh->faces[mesh->hitFace]) != texture) return 1;
  }
  return 0;
}

Petals* createCloudLayer(Renderer* r, const char* fileName, int32_t nt, float dim, float high) {
  Image picture{};
  if (fileName == nullptr || !loadImageByName(fileName, &picture, 0)) return nullptr;
  if (picture.singleChannel != 1 || picture.width < kCloudGridSide || picture.height < kCloudGridSide) {
    std::free(picture.pixels);
    return nullptr;
  }
  const uint8_t* const grid = picture.pixels;
  // Sampling only ends once 4096 bright bytes were met: a picture without
  // any gives an empty layer instead of a search without end.
  bool bright = false;
  for (int32_t k = 0; k < kCloudGridSide * kCloudGridSide && !bright; ++k) bright = grid[k] > kCloudThreshold;
  Petals* const layer = new Petals(r, kCloudCount);
  while (bright && layer->count < kCloudCount) {
    const float u = randomFraction();
    const float v = randomFraction();
    const int32_t p = grid[static_cast<int32_t>(kCloudGridSide * u) +
                           kCloudGridSide * static_cast<int32_t>(kCloudGridSide * v)];
    if (p <= kCloudThreshold) continue;
    const float grey = static_cast<float>(p) / 256.0f;
    layer->addCloud(8.0f * dim * (1.0f - 2.0f * u), high, 8.0f * dim * (1.0f - 2.0f * v), grey, grey, grey,
                    kCloudRadius, nt);
  }
  std::free(picture.pixels);
  bakeLayer(*layer);
  return layer;
}

Petals* createFurOrGrass(World& w, Renderer* r, int32_t n, int32_t nt, int32_t ntgrass) {
  if (n < 0 || n >= w.objectCount || w.objects[n].mesh == nullptr) return nullptr;
  MeshObject& mesh = *w.objects[n].mesh;
  mesh.updateWorldTransform();
  const float* const box = mesh.worldBounds;
  const float area = (box[5] - box[4]) * (box[1] - box[0]);
  const double strands = static_cast<double>(area) * kPerSquareUnit * kStrandsPerBlock;
  // Strands per face, truncated; a box past the particle limit grows none.
  if (!(std::fabs(strands) < static_cast<double>(kMaxPetalsCapacity) + 1.0)) return nullptr;
  const int32_t per = static_cast<int32_t>(strands);
  int64_t faces = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) faces += signedTexture(mesh.faces[f]) == nt ? 1 : 0;
  const int64_t capacity = per > 0 ? static_cast<int64_t>(per) * faces : 0;
  if (capacity > kMaxPetalsCapacity) return nullptr;

  Petals* const grass = new Petals(r, static_cast<int32_t>(capacity));
  for (int32_t f = 0; f < mesh.faceCount && per > 0; ++f) {
    const MeshFace& face = mesh.faces[f];
    if (signedTexture(face) != nt) continue;
    for (int32_t k = 0; k < per; ++k) {
      Vec3 p = strandPoint(mesh, face);
      bool covered = hasWorldFaceAbove(w, n, p.x, p.y, p.z, nt) == 1;
      for (int32_t retry = 0; covered && retry < kStrandRetries; ++retry) {
        p = strandPoint(mesh, face);
        covered = hasWorldFaceAbove(w, n, p.x, p.y, p.z, nt) == 1;
      }
      if (covered) {
        // The fifth new point is drawn and tested, then the face is left
        // whatever it gave.
        p = strandPoint(mesh, face);
        hasWorldFaceAbove(w, n, p.x, p.y, p.z, nt);
        break;
      }
      const float shade = w.isPointFree(p.x, p.y, p.z) ? 1.0f : kShadeFactor;
      grass->addImpostor(p.x, p.y, p.z, w.sunColour[0] * shade, w.sunColour[1] * shade, w.sunColour[2] * shade,
                         ntgrass);
    }
  }
  bakeLayer(*grass);
  return grass;
}

}  // namespace kro
