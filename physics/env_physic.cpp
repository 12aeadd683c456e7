#include "physics/env_physic.h"

namespace kro {

float contactMargin = 0.01f;

int32_t EnvPhysic::appendContact(const Vec3& normal, const Vec3& point, uint32_t kind,
                                 uint32_t other) {
  // One call of the box or mesh tests can append hundreds of contacts, so every
  // append checks the room left; a count out of range is treated as full.
  const int32_t index = contactCount;
  if (index < 0 || index >= kMaxContacts) return -1;
  contactNormal[index] = normal;
  contactPoint[index] = point;
  contactKind[index] = kind;
  contactOther[index] = other;
  contactCount = index + 1;
  return index;
}

}  // namespace kro
