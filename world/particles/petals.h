// Particle systems: a fixed-capacity array of particles of five kinds (fire,
// fixed, impostor, cloud, spark), their update, and two draws: screen quads
// through the Renderer's 2D batch each frame, or once baked into a container
// whose camera-facing quads one of the three shared particle shaders expands.
// The scene functions own their systems; the script built-ins keep theirs in a
// slot table.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

class Renderer;
class World;
struct VertexBufferContainer;

// Particle kinds. 0 and 2 have update rules but no add operation makes them.
constexpr int32_t kParticleType0 = 0;
constexpr int32_t kParticleFire = 1;
constexpr int32_t kParticleType2 = 2;
constexpr int32_t kParticleFixed = 3;
constexpr int32_t kParticleImpostor = 4;
constexpr int32_t kParticleCloud = 5;
constexpr int32_t kParticleSpark = 6;

// A particle whose life is at least this is never replaced in a full system.
constexpr float kLastingLife = 10000.0f;
// The most particles a system may hold (the show's largest hold 200,000):
// keeps the bake's vertex and index counts and the grass's strand count far
// within 32 bits, and a system's arrays within about 60 megabytes.
constexpr int32_t kMaxPetalsCapacity = 1 << 18;
// A baked draw group's vertices must stay reachable by 16-bit indices counted
// from its base vertex: 16,384 particles of 4 vertices.
constexpr int32_t kBakeGroupParticles = 16384;
// Vertex flag word of the baked quads: position, colour, two coordinate pairs.
constexpr uint32_t kBakedQuadFlags = 101;

struct Particle {
  Vec3 colour;
  Vec3 endColour;
  Vec3 startColour;
  Vec3 position;
  Vec3 velocity;
  float size;  // half-width of the quad
  float baseSize;
  float life;  // in frame-time units
  float initialLife;
  float gravity;
  int32_t uForward;  // 1: u runs 0 to 1 across the screen quad; 0: 1 to 0
  int32_t vForward;
  int32_t texture;  // within int16_t: the adds hold it there
  int32_t type;
};

class Petals {
 public:
  int32_t capacity = 0;
  int32_t count = 0;
  Particle* particles = nullptr;  // new[], capacity records, zeroed
  Renderer* renderer = nullptr;
  float minY = -100.0f;  // a particle above this height (y below it) is removed
  Vec3 boundsMin{};      // rebuilt by each per-particle draw; nothing reads it
  Vec3 boundsMax{};
  VertexBufferContainer* staticGeometry = nullptr;  // owned; null while unbaked
  Particle scratch{};                               // swap space of the bake's reordering
  VertexBufferContainer* shaderA = nullptr;  // for drawWithImpostors' baked draw
  VertexBufferContainer* shaderB = nullptr;  // for drawQuads' baked draw
  int32_t hasImpostors = 0;

  // A system of capacity zeroed records (0 to kMaxPetalsCapacity; the caller
  // checks), count 0, unbaked.
  Petals(Renderer* r, int32_t newCapacity);
  // Frees the particles and the baked container.
  ~Petals();
  Petals(const Petals&) = delete;
  Petals& operator=(const Petals&) = delete;

  // Each writes one record at count (count + 1); a full system replaces the
  // particle of least life below kLastingLife (fire, fixed, sparks) or drops
  // the new one (impostors, clouds). A texture beyond the int16_t range is
  // held to its nearer limit.
  void addFire(float x, float y, float z, float r, float g, float b, int32_t texture);
  void addParticle(float x, float y, float z, float r, float g, float b, float size, int32_t texture);
  void addImpostor(float x, float y, float z, float r, float g, float b, int32_t texture);
  void addCloud(float x, float y, float z, float r, float g, float b, float radius, int32_t texture);
  void addSpark(float x, float y, float z, float size, float life, float gravity, float r, float g, float b,
                int32_t texture);

  // Ages and moves the particles by dt frame-time units; a particle whose life
  // runs out or that rises above minY is replaced by the last one, which is
  // updated in the same pass. Fixed particles, impostors and clouds stay as
  // they are.
  void calculate(float dt);

  // Reorders the live particles by texture and class and bakes them into
  // staticGeometry, replacing and releasing any earlier one. Nothing when
  // count < 1; no container when the buffers cannot be made.
  void buildGeometry();
  // Back to the per-particle draw: the baked container is destroyed and freed.
  void releaseStaticGeometry();

  // Per particle through the 2D batch when unbaked, else the baked container
  // through shaderB (drawQuads) or shaderA (drawWithImpostors). width is the
  // render target's width in pixels; height is not read. The baked cards face
  // the camera by a frame that needs the World's point tolerance.
  void drawQuads(float width, float height, float pointTolerance);
  void drawWithImpostors(float width, float height, float pointTolerance);

 private:
  // The record the next add writes: count (then count + 1) when there is
  // room, else the replacement of least life when replaces, else null.
  Particle* slotForAdd(bool replaces);
  void drawBaked(VertexBufferContainer* shader, bool depthWrites, float pointTolerance);
};

// The three shared particle shaders (containers with an effect), null until
// createPetalsShaders; they live until the process ends.
constexpr int32_t kPetalsShaderCount = 3;
extern VertexBufferContainer* petalsShaders[kPetalsShaderCount];

// Makes the entries of petalsShaders that are still null, on the Renderer's
// device (the containers take the first one made).
void createPetalsShaders();
// Shader 0, 1 or 2; any other index gives shader 0.
VertexBufferContainer* petalsShader(int32_t index);
// The particle shaders' descriptions, by shader index.
extern const char* const kPetalsShaderTexts[kPetalsShaderCount];

// 1 when a world object other than skip, holding (x, z) strictly inside its
// world box, has a face of another texture within 2 units above the point
// (smaller y); else 0.
int32_t hasWorldFaceAbove(World& w, int32_t skip, float x, float y, float z, int32_t texture);

// A baked 4096-cloud layer of texture nt from a 256 x 256 grey picture loaded
// by name: clouds where a byte exceeds 230, over a square of side 16 dim at
// height high. Null when the picture does not load, is not single-channel or
// is smaller than 256 x 256. A picture with no byte above 230 gives an empty
// layer. The caller owns the result.
Petals* createCloudLayer(Renderer* r, const char* fileName, int32_t nt, float dim, float high);
// A baked system of grass impostors of texture ntgrass over the faces of
// texture nt of world object n. Null when there is no such object or the
// strand count passes kMaxPetalsCapacity. The caller owns the result.
Petals* createFurOrGrass(World& w, Renderer* r, int32_t n, int32_t nt, int32_t ntgrass);
// Gives a baked system the shaders 0 and 1 with slot 1 named "tex" on each,
// as the script built-ins and the layers use them.
void assignPetalsShaders(Petals& p);

}  // namespace kro
