// Particle systems: construction, the five add operations and the update.
#include "world/particles/petals.h"

#include <algorithm>

#include "world/owned_objects.h"

namespace kro {

namespace {

constexpr float kFireSize = 4.0f;
constexpr float kImpostorSize = 1.7f;
constexpr float kBirthLife = 200.0f;
// Positions move by velocity x dt x this per update.
constexpr float kStepScale = 0.035f;

// The fields every add writes; the rest keep what the record held. The
// texture is held to 16 bits, the width of a baked group's texture id: the
// bake's sort key then never overflows and keeps every impostor after the
// others, and a number beyond the limit names no texture, as the limit does.
void placeParticle(Particle& p, int32_t type, float x, float y, float z, int32_t texture) {
  p.type = type;
  p.position = Vec3(x, y, z);
  p.velocity = Vec3(0.0f, 0.0f, 0.0f);
  p.texture = std::clamp<int32_t>(texture, INT16_MIN, INT16_MAX);
}

// Birth colour (r, g, b) fading to a dimmer red-shifted end colour: fire and sparks.
void setEmberColours(Particle& p, float r, float g, float b) {
  p.colour = Vec3(0.0f, 0.0f, 0.0f);
  p.startColour = Vec3(r, g, b);
  p.endColour = Vec3(0.4f * r, 0.1f * g, 0.05f * b);
}

void setSize(Particle& p, float size) {
  p.size = size;
  p.baseSize = size;
}

void setForward(Particle& p, int32_t forward) {
  p.uForward = forward;
  p.vForward = forward;
}

}  // namespace

Petals::Petals(Renderer* r, int32_t newCapacity)
    : capacity(newCapacity), particles(new Particle[static_cast<size_t>(newCapacity)]()), renderer(r) {}

Petals::~Petals() {
  delete[] particles;
  releaseStaticGeometry();
}

void Petals::releaseStaticGeometry() { releaseContainer(staticGeometry); }

Particle* Petals::slotForAdd(bool replaces) {
  if (count < capacity) return &particles[count++];
  if (!replaces) return nullptr;
  // The first particle of least life below kLastingLife; lasting ones stay.
  Particle* least = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const float life = particles[i].life;
    if (life < kLastingLife && (least == nullptr || life < least->life)) least = &particles[i];
  }
  return least;
}

void Petals::addFire(float x, float y, float z, float r, float g, float b, int32_t texture) {
  Particle* const p = slotForAdd(true);
  if (p == nullptr) return;
  placeParticle(*p, kParticleFire, x, y, z, texture);
  setEmberColours(*p, r, g, b);
  setSize(*p, kFireSize);
  p->life = kBirthLife;
  setForward(*p, 1);
}

void Petals::addParticle(float x, float y, float z, float r, float g, float b, float size, int32_t texture) {
  Particle* const p = slotForAdd(true);
  if (p == nullptr) return;
  placeParticle(*p, kParticleFixed, x, y, z, texture);
  p->colour = Vec3(r, g, b);
  p->startColour = p->colour;
  p->endColour = p->colour;
  setSize(*p, size);
  p->life = kBirthLife;
  setForward(*p, 1);
}

void Petals::addImpostor(float x, float y, float z, float r, float g, float b, int32_t texture) {
  Particle* const p = slotForAdd(false);
  if (p == nullptr) return;
  placeParticle(*p, kParticleImpostor, x, y, z, texture);
  p->colour = Vec3(r, g, b);
  p->startColour = Vec3(1.0f, 1.0f, 1.0f);
  p->endColour = p->startColour;
  setSize(*p, kImpostorSize);
  // Lasting: a full system of fire or sparks never overwrites it.
  p->life = kLastingLife;
  setForward(*p, 0);
}

void Petals::addCloud(float x, float y, float z, float r, float g, float b, float radius, int32_t texture) {
  Particle* const p = slotForAdd(false);
  if (p == nullptr) return;
  placeParticle(*p, kParticleCloud, x, y, z, texture);
  p->colour = Vec3(r, g, b);
  p->startColour = Vec3(1.0f, 1.0f, 1.0f);
  p->endColour = p->startColour;
  setSize(*p, radius);
  p->life = kLastingLife;
  setForward(*p, 0);
}

void Petals::addSpark(float x, float y, float z, float size, float life, float gravity, float r, float g, float b,
                      int32_t texture) {
  Particle* const p = slotForAdd(true);
  if (p == nullptr) return;
  placeParticle(*p, kParticleSpark, x, y, z, texture);
  setEmberColours(*p, r, g, b);
  setSize(*p, size);
  p->life = life;
  p->initialLife = life;
  p->gravity = gravity;
  setForward(*p, 1);
}

void Petals::calculate(float dt) {
  const float k = dt * kStepScale;
  int32_t i = 0;
  while (i < count) {
    Particle& p = particles[i];
    float f = 0.0f;
    switch (p.type) {
      case kParticleType0:
        p.velocity.y += 9.81f * k;
        f = 1.0f - p.life * 0.02f;
        break;
      case kParticleFire:
        p.velocity.y -= 0.1f * k;
        f = 1.0f - p.life * 0.005f;
        break;
      case kParticleType2:
        p.velocity.y -= 0.1f * k;
        f = 1.0f - p.life * 0.004347826f;
        break;
      case kParticleSpark:
        p.velocity.y -= p.gravity * k;
        f = 1.0f - p.life / p.initialLife;
        break;
      default:
        // Fixed particles, impostors and clouds have no ageing rule: they stay.
        ++i;
        continue;
    }
    p.position.x += p.velocity.x * k;
    p.position.y += p.velocity.y * k;
    p.position.z += p.velocity.z * k;
    p.colour.x = p.startColour.x + (p.endColour.x - p.startColour.x) * f;
    p.colour.y = p.startColour.y + (p.endColour.y - p.startColour.y) * f;
    p.colour.z = p.startColour.z + (p.endColour.z - p.startColour.z) * f;
    p.size = (1.0f - f) * p.baseSize * 0.25f;
    p.life -= dt;
    if (p.life <= 0.0f || p.position.y < minY) {
      // The last record fills the hole and is updated in this same pass.
      --count;
      particles[i] = particles[count];
    } else {
      ++i;
    }
  }
}

}  // namespace kro
