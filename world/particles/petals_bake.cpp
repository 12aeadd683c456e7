// The particle bake: the live particles reordered by texture and class and
// written as camera-facing quads (four vertices, two triangles each) into one
// container, with a draw group per run of equal texture and class.
#include <vector>

#include "render/containers/vertex_buffer_container.h"
#include "world/exchange_sort_order.h"
#include "world/particles/petals.h"

namespace kro {

namespace {

// Impostors sort after every other particle: the others' keys are raised by
// this, past every 16-bit texture an add stores.
constexpr int32_t kNonImpostorKey = 65536;
// Baked groups are drawn in the blended pass.
constexpr int16_t kBlendedPass = 1;
// Alpha of the square quads; impostors and clouds are drawn opaque.
constexpr float kSquareAlpha = 0.3f;

// Draw classes: squares, impostors (standing cards of half width 0.5 s) and
// clouds (standing cards of half width 2/3 s).
enum BakeClass { kClassSquare = 0, kClassImpostor = 1, kClassCloud = 2 };

int32_t bakeClass(const Particle& p) {
  if (p.type == kParticleImpostor) return kClassImpostor;
  if (p.type == kParticleCloud) return kClassCloud;
  return kClassSquare;
}

int32_t sortKey(const Particle& p) {
  return p.type == kParticleImpostor ? p.texture : p.texture + kNonImpostorKey;
}

// Vertex 4i + corner of particle i. The first pair gives the corner's
// direction, the second its extent along the camera's side and up vectors.
void writeQuad(VertexBufferContainer& c, int32_t i, int32_t relative, const Particle& p) {
  const float s = p.size;
  const int32_t cls = bakeClass(p);
  float ex = s;
  float ey[4] = {s, s, s, s};
  if (cls != kClassSquare) {
    // Standing cards reach from their foot 2 s up the binormal.
    ex = cls == kClassImpostor ? 0.5f * s : 2.0f * s * 0.33333334f;
    ey[0] = ey[1] = -2.0f * s;
    ey[2] = ey[3] = 0.0f;
  }
  const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  const float alpha = cls == kClassSquare ? kSquareAlpha : 1.0f;
  const int32_t first = 4 * i;
  for (int32_t k = 0; k < 4; ++k) {
    c.setPosition(first + k, p.position.x, p.position.y, p.position.z);
    c.setUV(first + k, corners[k][0], corners[k][1]);
    c.setUV2(first + k, ex, ey[k]);
    c.setColourAlpha(first + k, p.colour.x, p.colour.y, p.colour.z, alpha);
  }
  // Indices count from the group's base vertex.
  const uint16_t v = static_cast<uint16_t>(4 * relative);
  if (cls == kClassSquare) {
    c.setTriangle(2 * i, v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2));
    c.setTriangle(2 * i + 1, v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3));
  } else {
    c.setTriangle(2 * i, v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 1));
    c.setTriangle(2 * i + 1, v, static_cast<uint16_t>(v + 3), static_cast<uint16_t>(v + 2));
  }
}

void appendGroup(VertexBufferContainer& c, int32_t first, int32_t end, int32_t texture) {
  DrawGroup g{};
  g.firstIndex = 6 * first;
  g.endIndex = 6 * end;
  g.firstVertex = 4 * first;
  g.endVertex = 4 * end;
  g.textureId = static_cast<int16_t>(texture);
  g.kind = kBlendedPass;
  g.baseVertex = 4 * first;
  c.drawGroups.append(g);
}

}  // namespace

void Petals::buildGeometry() {
  if (count < 1) return;
  // The order the exchange sort by decreasing key would leave, applied
  // through scratch one cycle of the permutation at a time.
  std::vector<int32_t> keys(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) keys[static_cast<size_t>(i)] = sortKey(particles[i]);
  std::vector<int32_t> order = exchangeSortOrder(keys);
  for (int32_t start = 0; start < count; ++start) {
    if (order[static_cast<size_t>(start)] < 0 || order[static_cast<size_t>(start)] == start) continue;
    scratch = particles[start];
    int32_t p = start;
    for (;;) {
      const int32_t from = order[static_cast<size_t>(p)];
      order[static_cast<size_t>(p)] = -1;
      if (from == start) {
        particles[p] = scratch;
        break;
      }
      particles[p] = particles[from];
      p = from;
    }
  }

  releaseStaticGeometry();
  VertexBufferContainer* c = new VertexBufferContainer();
  // Without a Renderer the container takes the first device made.
  if (renderer != nullptr) c->bindRenderer(renderer);
  c->flags = kBakedQuadFlags;
  c->createBuffers(4 * count, 6 * count);
  if (c->vertexBuffer == nullptr || c->indexBuffer == nullptr) {
    // No device, or buffers it would not make: the system stays unbaked.
    releaseContainer(c);
    return;
  }
  c->lockIndices();
  c->lockVertices();
  c->hasDrawGroups = 1;
  staticGeometry = c;

  // A group closes where texture or class changes, and after 16,384
  // particles so that its 16-bit indices reach all its vertices.
  int32_t runStart = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Particle& p = particles[i];
    if (p.type == kParticleImpostor) hasImpostors = 1;
    if (i > runStart) {
      const Particle& head = particles[runStart];
      if (p.texture != head.texture || bakeClass(p) != bakeClass(head) || i - runStart == kBakeGroupParticles) {
        appendGroup(*c, runStart, i, head.texture);
        runStart = i;
      }
    }
    writeQuad(*c, i, i - runStart, p);
  }
  appendGroup(*c, runStart, count, particles[runStart].texture);

  c->unlockIndices();
  c->unlockVertices();
}

}  // namespace kro
