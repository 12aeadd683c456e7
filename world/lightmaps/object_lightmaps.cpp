// Lightmaps of one world object: its planar charts each get a square grid of
// texels lit from the object's light slots, stored as seven colour layers (one
// per combination of the first three slots) and a light-direction block in
// eight consecutive atlas blocks.
#include <cmath>
#include <vector>

#include "foundation/math/float_to_int.h"
#include "foundation/math/matrix4.h"
#include "foundation/text.h"
#include "geometry/mesh/lightmap_charts.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr int kLayers = 7;
constexpr int kChartBlocks = 8;
constexpr int kSlots = 6;
// Charts below these areas get blocks of one or two cells instead of 4 x 4.
constexpr float kQuarterArea = 6.25f;
constexpr float kHalfArea = 36.0f;
constexpr float kFadeStart = 0.7f;
// The sun's plant-shadow samples: segment length, the random table's side and
// the mapping of a point's x and z to its entry, and the entry that lets the
// sample through.
constexpr float kObjectLightmapsSunReach = 100.0f;
constexpr int32_t kObjectLightmapsSampleSide = 128;
constexpr float kSampleScale = 0.777f;
constexpr float kSampleOffset = 1000.0f;
constexpr int32_t kSampleThreshold = 350;
constexpr float kPlantWindow = 20.0f;

float dotOf(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 sub(const Vec3& a, const Vec3& b) { return a.minus(b.x, b.y, b.z); }

// A light's colour, range or attenuation from a file can make a texel NaN or
// infinite: those come out black (NaN, -Inf) or clamped (+Inf), as the
// checked truncation gives them.
uint8_t lightmapColourByte(float v) {
  return static_cast<uint8_t>(truncateFloatToInt(255.0f * (v > 1.0f ? 1.0f : v)));
}
// A component of the texel's light direction, 128 +- 127 x d; sign -1 or 1.
uint8_t lightmapDirectionByte(float sign, float d) {
  return static_cast<uint8_t>(truncateFloatToInt(128.0f + sign * 127.0f * d));
}

struct SlotLight {
  Vec3 colour;
  Vec3 direction;
  bool hasDirection;
};

// The lasting effect of the sun's plant-shadow samples: every plant inside the
// window whose box some sample point's sun segment crosses, where the random
// table lets that point through, has its last-level mesh placed at the plant
// (no rotation, world transform made current). The samples themselves do not
// enter the layers, so sampling a plant ends at its first such point.
// box is a unit box of shared vertices, scaled here to each plant's bounds.
void placeSunShadingPlants(World& w, MeshObject& box, const LightmapChart& chart, const Matrix4& placement,
                           const float window[4], int32_t size) {
  const Vec3 dU = sub(chart.uEnd, chart.origin);
  const Vec3 dV = sub(chart.vEnd, chart.origin);
  const int32_t samples = 2 * size;
  const float step = 1.0f / static_cast<float>(samples - 1);
  const Vec3 reach(-kObjectLightmapsSunReach * w.sunDirection.x, -kObjectLightmapsSunReach * w.sunDirection.y, -kObjectLightmapsSunReach * w.sunDirection.z);
  for (int32_t n = 0; n < w.branchCount; ++n) {
    const BranchObject* const plant = w.branches[n].first;
    BranchObject* const other = w.branches[n].second;
    if (plant == nullptr || other == nullptr) continue;
    const Vec3& at = plant->position;
    if (!(at.x > window[0] && at.x < window[1] && at.z > window[2] && at.z < window[3])) continue;
    const BranchParameters* const parameters = plant->parameters != nullptr ? plant->parameters : other->parameters;
    if (parameters == nullptr || parameters->lastLevel < 0 || parameters->lastLevel >= kBranchLevels) continue;
    MeshObject* const mesh = other->meshes[parameters->lastLevel];
    if (mesh == nullptr) continue;
    const Vec3 extent = sub(plant->preparedMax, plant->preparedMin);
    for (int32_t v = 0; v < box.vertexCount; ++v) {
      const Vec3& q = box.vertices[v].position;
      box.vertices[v].worldPosition = Vec3(plant->preparedCentre.x + q.x * extent.x,
                                           plant->preparedCentre.y + q.y * extent.y,
                                           plant->preparedCentre.z + q.z * extent.z);
    }
    bool shades = false;
    for (int32_t a = 0; a < samples && !shades; ++a) {
      for (int32_t b = 0; b < samples && !shades; ++b) {
        const float fu = static_cast<float>(a) * step;
        const float fv = static_cast<float>(b) * step;
        const Vec3 p = transformPoint(Vec3(chart.origin.x + fu * dU.x + fv * dV.x, chart.origin.y + fu * dU.y + fv * dV.y,
                                           chart.origin.z + fu * dU.z + fv * dV.z),
                                      placement);
        const int32_t row = static_cast<int32_t>(kSampleScale * p.z + kSampleOffset) % kObjectLightmapsSampleSide;
        const int32_t column = static_cast<int32_t>(kSampleScale * p.x + kSampleOffset) % kObjectLightmapsSampleSide;
        if (row < 0 || column < 0 || w.randomTable[row * kObjectLightmapsSampleSide + column] <= kSampleThreshold) continue;
        shades = box.findSegmentHit(p, p.plus(reach.x, reach.y, reach.z), p);
      }
    }
    if (!shades) continue;
    mesh->ROT = Vec3(0, 0, 0);
    mesh->POS = at;
    mesh->updateWorldTransform();
  }
}

}  // namespace

void World::computeObjectLightmaps(int32_t i) {
  if (i < 0 || i >= objectCount || objects[i].mesh == nullptr || renderer == nullptr) return;
  if (objects[i].bumpMapped == 1) return;
  MeshObject& o = *objects[i].mesh;
  const int32_t slotsUsed = lightmapReduced != 0 ? 1 : kSlots;
  if (sunSampling != 0) buildRandomSampleTable();
  for (int32_t n = 0; n < branchCount; ++n) {
    if (branches[n].first != nullptr && branches[n].first->prepared == 0) prepareBranchBounds(*branches[n].first);
  }
  const bool underwater = containsText(o.name, "UNDERWATER") != 0;
  const int32_t size = usableLightmapSize(lightmapSize);
  LightmapChart* const charts = o.buildLightmapCharts(1, tolerances);
  uint32_t chartCount = 0;
  for (int32_t f = 0; f < o.faceCount; ++f) chartCount = o.faces[f].mark > chartCount ? o.faces[f].mark : chartCount;
  Matrix4 rotation{};
  rotation.setIdentity();
  rotation.rotateEulerDegrees(o.ROT.x, o.ROT.y, o.ROT.z);
  Matrix4 placement = rotation;
  placement.translate(o.POS.x, o.POS.y, o.POS.z);
  o.lightSlots[10] = 0;
  o.lightSlots[11] = 0;
  o.lightSlots[12] = 0;
  bool sunSlot = false;
  for (int32_t s = 0; s < slotsUsed; ++s) sunSlot = sunSlot || o.lightSlots[s] == kSunLight;
  const bool sunSamples = sunSlot && sunSampling != 0 && randomTable != nullptr;
  const float window[4] = {o.worldBounds[0] - kPlantWindow, o.worldBounds[1] + kPlantWindow,
                           o.worldBounds[4] - kPlantWindow, o.worldBounds[5] + kPlantWindow};
  MeshObject box{};
  if (sunSamples) {
    box.makeSharedVertexBox(1.0f, 1.0f, 1.0f);
    box.updateWorldTransform();
  }

  const size_t texels = static_cast<size_t>(size) * size;
  std::vector<uint8_t> layers[kLayers];
  for (auto& layer : layers) layer.assign(4 * texels, 0);
  std::vector<uint8_t> directions(4 * texels);
  const Vec4 base = o.objectType == 2 ? (underwater ? Vec4(0, 0, 0, 0) : ambientColour) : ambientColourCopy;
  const Vec3 sunColourUsed = underwater ? Vec3(sunColour2.x, sunColour2.y, sunColour2.z)
                                        : Vec3(sunColour[0], sunColour[1], sunColour[2]);
  const int32_t lights = renderer->lightCount;

  for (uint32_t k = 1; k <= chartCount; ++k) {
    const LightmapChart& chart = charts[k];
    const Vec3 dU = sub(chart.uEnd, chart.origin);
    const Vec3 dV = sub(chart.vEnd, chart.origin);
    const float lenU = static_cast<float>(dU.length());
    const float lenV = static_cast<float>(dV.length());
    // A chart without a frame (a zeroed record or a side of length 0) has no
    // texel positions: it is skipped and its faces keep their blocks.
    if (!(lenU > 0.0f) || !(lenV > 0.0f)) continue;
    Vec3 n = transformPoint(chart.normal, rotation);
    if (o.objectType != 0) n.negate();
    const float h = chart.uvToA.x * chart.uvToC.y - chart.uvToA.y * chart.uvToC.x > 0.0f ? 1.0f : -1.0f;
    Vec3 toSun(-sunDirection.x, -sunDirection.y, -sunDirection.z);
    toSun.normalize();
    const float sU = dotOf(toSun, dU) * h / lenU;
    const float sV = dotOf(toSun, dV) / lenV;
    const float sN = -dotOf(sunDirection, n);
    if (sunSamples) placeSunShadingPlants(*this, box, chart, placement, window, size);

    for (int32_t r = 0; r < size; ++r) {
      for (int32_t c = 0; c < size; ++c) {
        const float fu = static_cast<float>(c) / static_cast<float>(size - 1);
        const float fv = static_cast<float>(r) / static_cast<float>(size - 1);
        const Vec3 local(chart.origin.x + fu * dU.x + fv * dV.x, chart.origin.y + fu * dU.y + fv * dV.y,
                         chart.origin.z + fu * dU.z + fv * dV.z);
        const Vec3 p = transformPoint(local, placement);
        SlotLight slot[kSlots]{};
        Vec3 direction(0, 0, 1);
        for (int32_t s = 0; s < slotsUsed; ++s) {
          const int32_t ls = o.lightSlots[s];
          if (ls == kSunLight) {
            const float lit = sN > 0.0f ? sN : 0.0f;
            slot[s].colour = Vec3(sunColourUsed.x * lit, sunColourUsed.y * lit, sunColourUsed.z * lit);
            direction = direction.plus(sU, sV, sN);
            continue;
          }
          // Slots past the scene's lights are empty.
          if (ls < 0 || ls >= lights || ls >= kLightCount) continue;
          const LightRecord& light = renderer->lights[ls];
          const Vec3 d = sub(light.position, p);
          const float dist = static_cast<float>(d.length());
          const Vec3 l = dist > 0.0f ? d.dividedBy(dist) : Vec3(0, 0, 0);
          const float cosine = dotOf(l, n);
          float a = 0.0f;
          if (!(dist > light.range) && cosine > 0.0f) a = 1.0f / (light.attenuation * lightRangeScale * dist);
          if (dist > kFadeStart * distanceScale) {
            a = dist >= distanceScale
                    ? 0.0f
                    : a * (1.0f - std::sqrt((dist - kFadeStart * distanceScale) / ((1.0f - kFadeStart) * distanceScale)));
          }
          slot[s].colour = Vec3(light.colour.x * a * cosine, light.colour.y * a * cosine, light.colour.z * a * cosine);
          Vec3 dir(dotOf(l, dU) * h / lenU, dotOf(l, dV) / lenV, cosine);
          dir.normalize();
          if (dir.z >= 0.0f) direction = direction.plus(dir.x, dir.y, dir.z);
        }
        const size_t t = 4 * (static_cast<size_t>(r) * size + c);
        for (int m = 1; m <= kLayers; ++m) {
          Vec3 v(base.x, base.y, base.z);
          if ((m & 1) != 0) v = v.plus(slot[0].colour.x, slot[0].colour.y, slot[0].colour.z);
          if (slotsUsed > 1) {
            if ((m & 2) != 0) v = v.plus(slot[1].colour.x, slot[1].colour.y, slot[1].colour.z);
            if ((m & 4) != 0) v = v.plus(slot[2].colour.x, slot[2].colour.y, slot[2].colour.z);
            for (int s = 3; s < kSlots; ++s) v = v.plus(slot[s].colour.x, slot[s].colour.y, slot[s].colour.z);
          }
          uint8_t* const out = layers[m - 1].data() + t;
          out[0] = lightmapColourByte(v.x);
          out[1] = lightmapColourByte(v.y);
          out[2] = lightmapColourByte(v.z);
          out[3] = 255;
        }
        direction.normalize();
        directions[t] = lightmapDirectionByte(-1.0f, direction.x);
        directions[t + 1] = lightmapDirectionByte(-1.0f, direction.y);
        directions[t + 2] = lightmapDirectionByte(1.0f, direction.z);
        directions[t + 3] = 128;
      }
    }

    const float area = lenU * lenV;
    const bool fullSize = lightmapFullSize == 1 ? o.objectType == 2 : (lightmapFullSize != 0);
    const int32_t cells = fullSize || area >= kHalfArea ? 4 : (area >= kQuarterArea ? 2 : 1);
    const char* const group = renderer->textureGroup();
    renderer->setTextureGroup(nullptr);
    int32_t first = -1;
    bool allocated = true;
    for (int b = 0; b < kChartBlocks && allocated; ++b) {
      const int32_t block = cells == 4 ? renderer->allocLightmapBlock4() : renderer->allocLightmapBlock(cells);
      allocated = block >= 0 && (b == 0 || block == first + b);
      if (b == 0) first = block;
    }
    // A full atlas: nothing of the chart goes up and its faces keep their blocks.
    if (!allocated) {
      renderer->setTextureGroup(group);
      continue;
    }
    const auto upload = [&](int32_t block, const std::vector<uint8_t>& image) {
      const uint8_t* data = image.data();
      if (cells == 1) data = quarterLightmapLayer(*this, data);
      if (cells == 2) data = halveLightmapLayer(*this, data);
      renderer->uploadLightmapBlock(block, data);
    };
    upload(first, layers[0]);
    for (int m = 2; m <= kLayers; ++m) upload(first + m, layers[m - 1]);
    upload(first + 1, directions);
    renderer->setTextureGroup(group);

    const int32_t side = cells * size / 4;
    const float lo = 0.5f / static_cast<float>(side);
    const float hi = (static_cast<float>(side) - 0.5f) / static_cast<float>(side);
    for (int32_t v = 0; v < o.vertexCount; ++v) o.vertices[v].flag = 0;
    for (int32_t f = 0; f < o.faceCount; ++f) {
      MeshFace& face = o.faces[f];
      if (face.mark != k) continue;
      for (const uint32_t v : face.v) o.vertices[v].flag = 1;
      face.uvMap0 = first;
      face.uvMap1 = first + 1;
    }
    for (int32_t v = 0; v < o.vertexCount; ++v) {
      MeshVertex& vertex = o.vertices[v];
      if (vertex.flag != 1) continue;
      vertex.uv1 = Vec2(lo + (hi - lo) * vertex.uv1.x, lo + (hi - lo) * vertex.uv1.y);
      vertex.scratch = static_cast<float>(cells);
    }
  }
  delete[] charts;
  box.freeMeshData();
}

}  // namespace kro
