// The two older whole-step variants. They gather a body's contacts per partner
// (per body, plane or fixed object) and answer each partner once, adding
// resting forces derived from gravity; stepAlternate answers each contact on
// its own instead.
#include <cstring>

#include "foundation/math/math_globals.h"
#include "geometry/tolerances.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "physics/step_stages.h"

namespace kro {
namespace {

// Pair-table bytes of rows 0 to 7: all the older variants clear of pairCandidates.
constexpr size_t kClearedCandidateBytes = 8 * 64;
// Used from the broad phase through the first sub-step's contact response and smoothing.
// runOlderStep switches to the smaller margin before that sub-step's position corrections, and
// every later sub-step uses it throughout.
constexpr float kFirstSubstepMargin = 0.015f;
constexpr float kLaterSubstepMargin = 0.001f;

Vec3 clampToUnit(const Vec3& v) {
  const float length = norm(v);
  return length > 1.0f ? scale(v, 1.0f / length) : v;
}

void addForceAt(Prop& body, const Vec3& rA, const Vec3& f) {
  body.force = add(body.force, f);
  body.torque = add(body.torque, cross(rA, f));
}

// One side of a contact as the gathered answer sees it.
struct Touch {
  Vec3 n;
  Vec3 p;
  Vec3 rA;
  Vec3 rB;
  Vec3 vA;
  Vec3 vB;
  float vn;
  int32_t partner;  // body index
};

// Velocities are taken at the contact point, spin included. The partner's linear part comes from
// propVelocities, the copy made after integration. n pushes body away from the partner, so a
// negative vn means the two are approaching.
Touch bodyTouch(const EnvPhysic& world, const Prop& body, const Vec3& vStart, const Vec3& n,
                const Vec3& p, int32_t t) {
  const Prop& other = *world.props[t];
  Touch touch{};
  touch.n = n;
  touch.p = p;
  touch.partner = t;
  touch.rA = contactArm(body, p);
  touch.rB = sub(p, other.position);
  touch.vA = add(vStart, cross(body.angularVelocity, touch.rA));
  touch.vB = add(world.propVelocities[t], cross(other.angularVelocity, touch.rB));
  touch.vn = dot(n, sub(touch.vA, touch.vB));
  return touch;
}

// Speed gained along n at arm r through rotation alone, for a unit impulse along d applied at r.
// It is the angular counterpart of dot(d, n) / mass.
float inverseInertiaTerm(const Prop& body, const Vec3& r, const Vec3& d, const Vec3& n) {
  return dot(n, cross(times(cross(r, d), body.worldInverseInertia), r));
}

// Impulse of contact touch with the two directions dA and dB, shared among shares contacts.
void applyBodyImpulse(Prop& body, const Prop& other, const Touch& touch, const Vec3& dA,
                      const Vec3& dB, int32_t shares, float dt) {
  const Vec3& n = touch.n;
  // k is the change of approach speed per unit of impulse, summed over both bodies. With vn = -2,
  // restitution 0.5, k = 1 and two shares, j is 1.5 for each contact.
  const float k = dot(dA, n) / body.mass + inverseInertiaTerm(body, touch.rA, dA, n) +
                  dot(dB, n) / other.mass + inverseInertiaTerm(other, touch.rB, dB, n);
  const float j = -(1.0f + other.restitution) * touch.vn / k / static_cast<float>(shares);
  const Vec3 f = scale(dA, j);
  // The impulse is stored as a force over dt because the next integration multiplies force by dt
  // again. The partner is not pushed here; it gets its own answer when its turn in the order
  // comes.
  body.force = add(body.force, scale(f, 1.0f / dt));
  body.torque = add(body.torque, scale(cross(touch.rA, f), 1.0f / dt));
}

// The three passes over the touches (impulses, then the two resting passes);
// touchAt(i, touch) gives touch i, false for an entry to pass over.
template <typename TouchAt>
void answerBodyPartners(EnvPhysic& world, int32_t b, int32_t count, const TouchAt& touchAt,
                        float dt, bool alternate) {
  Prop& body = *world.props[b];
  const float tol = world.tolerances.point;
  const float g = world.gravity;
  // Every contact in the list counts here, even when touches are gathered per partner.
  const int32_t shares = world.contactCount;
  Touch t{};
  for (int32_t i = 0; i < count; ++i) {
    if (!touchAt(i, t)) continue;
    const Prop& other = *world.props[t.partner];
    clipDisplacement(body, t.n);
    if (!alternate) {
      // Separating and resting touches get no impulse in this variant; those slower than tol are
      // left to the resting passes below.
      if (!(t.vn < -tol)) continue;
      const Vec3 dA = sub(t.n, scale(unit(t.vA), 0.15f));
      const Vec3 dB = sub(t.n, scale(unit(t.vB), 0.15f));
      applyBodyImpulse(body, other, t, dA, dB, shares, dt);
      continue;
    }
    if (!(t.vn < 0.0f)) continue;
    // Above a speed of 0.1 only the direction counts; below it the small velocity itself is used,
    // so friction nearly vanishes for slow contacts.
    const Vec3 vA = norm(t.vA) > 0.1f ? unit(t.vA) : t.vA;
    const Vec3 vB = norm(t.vB) > 0.1f ? unit(t.vB) : t.vB;
    const float total = body.mass + other.mass;
    // The friction parts of dA and dB are opposite, each weighted by mass over the total. For
    // equal masses the part in dA is 0.15 x (vB - vA), which drags the body toward the partner's
    // motion.
    const Vec3 dA = add(
        t.n, scale(sub(scale(vB, 0.3f * other.mass), scale(vA, 0.3f * body.mass)), 1.0f / total));
    const Vec3 dB = add(
        t.n, scale(sub(scale(vA, 0.3f * body.mass), scale(vB, 0.3f * other.mass)), 1.0f / total));
    applyBodyImpulse(body, other, t, dA, dB, shares, dt);
  }
  // Gravity is added along +y, so a normal with negative y holds the body up. Supports are counted
  // before any holding force is given out, because each one carries an equal part of the load.
  int32_t support = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!touchAt(i, t) || !(absFloat(t.vn) < tol)) continue;
    if (t.n.y < -tol) support += 1;
    if (t.n.y > tol) {
      // Resting under the partner: carry what the partner presses down with.
      const float pressed = dot(world.props[t.partner]->force, t.n);
      const float share = alternate ? pressed / static_cast<float>(shares) : pressed;
      addForceAt(body, t.rA, scale(t.n, share > 0.0f ? share : 0.0f));
    }
  }
  // Frozen after the impulses and pressing forces, so every holding contact below works from the
  // same load and not from what the contacts before it have already cancelled.
  const Vec3 f0 = body.force;
  for (int32_t i = 0; i < count; ++i) {
    if (!touchAt(i, t) || !(absFloat(t.vn) < tol) || !(t.n.y < tol)) continue;
    const Prop& other = *world.props[t.partner];
    const Vec3 slide = sub(t.vA, scale(t.n, dot(t.n, t.vA)));
    Vec3 f{};
    // A nearly horizontal normal, as at a wall: the whole force into the partner is cancelled
    // without sharing, and friction acts against the body's own slide.
    if (t.n.y >= -tol) {
      const Vec3 against = alternate ? unit(slide) : clampToUnit(slide);
      f = add(scale(t.n, -dot(f0, t.n)), scale(against, -g * body.mass));
    } else {
      const Vec3 vrel = sub(t.vA, t.vB);
      const Vec3 relativeSlide = sub(vrel, scale(t.n, dot(t.n, vrel)));
      // support is at least 1 here, since this touch passed the same tests in the counting pass.
      // With a load of 10 along +y and two supports whose normals point along -y, each gives back
      // 5.
      const Vec3 held = scale(t.n, -dot(f0, t.n) / static_cast<float>(support));
      if (alternate) {
        f = add(held, scale(unit(relativeSlide), -0.8f * g * body.mass));
      } else {
        f = add(add(held, scale(clampToUnit(slide), -g * body.mass)),
                scale(clampToUnit(relativeSlide), -0.8f * g * other.mass));
      }
    }
    addForceAt(body, t.rA, f);
  }
}

}  // namespace

// Works on the contact list that gatheredResponse has just filled for b. Only forces and torques
// change here, not velocities, so vStart holds for every contact.
void answerGatheredBodyContacts(EnvPhysic& world, int32_t b, float dt, bool alternate) {
  Prop& body = *world.props[b];
  const Vec3 vStart = body.velocity;
  for (int32_t t = 0; t < world.propCount; ++t) world.propAccumulators[t].count = 0;
  world.touchedCount = 0;
  // At most kMaxContacts entries are read even if contactCount is larger, while the impulse shares
  // still divide by the full count.
  const int32_t listed = world.contactCount < kMaxContacts ? world.contactCount : kMaxContacts;
  for (int32_t c = 0; c < listed; ++c) {
    const uint32_t t = world.contactOther[c];
    if (world.contactKind[c] != kContactBody || t >= static_cast<uint32_t>(world.propCount))
      continue;
    ContactAccumulator& acc = world.propAccumulators[t];
    // A count of zero marks the first contact with this partner. The sums are cleared only then,
    // which is why all counts are reset above but the sums are not.
    if (acc.count == 0) {
      world.touchedProps[world.touchedCount++] = t;
      acc.normalSum = Vec3(0.0f, 0.0f, 0.0f);
      acc.pointSum = Vec3(0.0f, 0.0f, 0.0f);
    }
    acc.pointSum = add(acc.pointSum, world.contactPoint[c]);
    acc.normalSum = add(acc.normalSum, world.contactNormal[c]);
    acc.count += 1;
  }
  Touch touches[kMaxPairBodies];
  int32_t touchCount = 0;
  for (int32_t i = 0; i < world.touchedCount; ++i) {
    const int32_t t = static_cast<int32_t>(world.touchedProps[i]);
    ContactAccumulator& acc = world.propAccumulators[t];
    // A touched partner has at least one contact, so the division is defined. The summed normals
    // need only their direction, hence unit instead of a mean.
    acc.pointSum = scale(acc.pointSum, 1.0f / static_cast<float>(acc.count));
    acc.normalSum = unit(acc.normalSum);
    touches[touchCount++] = bodyTouch(world, body, vStart, acc.normalSum, acc.pointSum, t);
  }
  // Impacts are recorded from the gathered touches in both variants, so stepAlternate also reports
  // at most one event per partner and not one per contact.
  for (int32_t i = 0; i < touchCount; ++i)
    if (touches[i].vn < -world.tolerances.point)
      recordImpact(world, kEventBody, touches[i].p, b, touches[i].partner, touches[i].vn);
  if (!alternate) {
    const auto partnerAt = [&touches](int32_t i, Touch& touch) {
      touch = touches[i];
      return true;
    };
    answerBodyPartners(world, b, touchCount, partnerAt, dt, false);
    return;
  }
  // Each contact on its own, with its own normal, point and partner.
  const auto contactAt = [&world, &body, &vStart](int32_t c, Touch& touch) {
    const uint32_t t = world.contactOther[c];
    if (world.contactKind[c] != kContactBody || t >= static_cast<uint32_t>(world.propCount))
      return false;
    touch = bodyTouch(world, body, vStart, world.contactNormal[c], world.contactPoint[c],
                      static_cast<int32_t>(t));
    return true;
  };
  answerBodyPartners(world, b, listed, contactAt, dt, true);
}

namespace {

// Static keys: a plane's index, or a fixed object's face tag + kStaticKeyBase,
// so that all contacts with one fixed object share a key.

uint32_t staticKey(const EnvPhysic& world, int32_t c) {
  // Planes keep the keys below kStaticKeyBase. Adding the base to a face tag moves fixed objects
  // above them, so the two kinds cannot meet in one key.
  const uint32_t other = world.contactOther[c];
  return world.contactKind[c] == kContactPlane ? other : other + kStaticKeyBase;
}

// Friction and restitution of static key k; false for a key naming nothing.
bool staticMaterial(const EnvPhysic& world, uint32_t key, float& mu, float& e) {
  if (key < kStaticKeyBase) {
    if (key >= static_cast<uint32_t>(world.planeCount)) return false;
    mu = world.planeFriction[key];
    e = world.planeRestitution[key];
    return true;
  }
  // Undoes the offset from staticKey, then divides to get the fixed object's index. A tag of twice
  // kStaticKeyBase gives a key of three times that and record 2.
  const uint32_t record = (key - kStaticKeyBase) / kStaticKeyBase;
  if (record >= static_cast<uint32_t>(world.fixedObjectCount)) return false;
  mu = world.fixedObjects[record].friction;
  e = world.fixedObjects[record].restitution;
  return true;
}

void recordStaticImpact(EnvPhysic& world, uint32_t key, const Vec3& p, int32_t b, float vn) {
  if (key < kStaticKeyBase) {
    recordImpact(world, kEventPlane, p, b, static_cast<int32_t>(key), vn);
  } else {
    recordImpact(world, kEventFixedObject, p, b,
                 static_cast<int32_t>((key - kStaticKeyBase) / kStaticKeyBase), vn);
  }
}

// Impulse against one static partner (a key's mean, or one contact), then the
// resting force and friction when the body does not move into it.
void answerStatic(EnvPhysic& world, int32_t b, const Vec3& vStart, uint32_t key, const Vec3& n,
                  const Vec3& p, float dt, bool alternate) {
  Prop& body = *world.props[b];
  float mu = 0.0f;
  float e = 0.0f;
  // A key that names no plane or fixed object is dropped before anything on the body changes.
  if (!staticMaterial(world, key, mu, e)) return;
  clipDisplacement(body, n);
  const Vec3 rA = contactArm(body, p);
  const Vec3 vA = add(vStart, cross(body.angularVelocity, rA));
  const float vn = dot(n, vA);
  // Divides the resting load: among all contacts when each is answered alone, among distinct
  // partners when they are gathered.
  const float shares = static_cast<float>(alternate ? world.contactCount : world.touchedCount);
  const bool approaching = alternate ? vn < 0.0f : vn < -world.tolerances.coplanar;
  if (approaching) {
    // d leans against the motion by the friction factor, and k grows with it, so the normal push
    // stays right. Without rotation, vA = -5n, mu = 0.5, mass 2 and e = 0 give d = 1.5n, k = 0.75
    // and a push of 10 along n, just enough to stop the body.
    const Vec3 d = sub(n, scale(clampToUnit(vA), mu));
    const float k = dot(d, n) / body.mass + inverseInertiaTerm(body, rA, d, n);
    const float j = -((e + 1.0f) / k) * vn;
    recordStaticImpact(world, key, p, b, vn);
    Vec3 f = scale(d, j);
    // Only the contact-by-contact variant splits the impulse; a gathered partner already stands
    // for all its contacts and gives its full impulse.
    if (alternate) f = scale(f, 1.0f / static_cast<float>(world.contactCount));
    body.force = add(body.force, scale(f, 1.0f / dt));
    body.torque = add(body.torque, scale(cross(rA, f), 1.0f / dt));
  }
  const float resting = alternate ? world.tolerances.point : world.tolerances.coplanar;
  // In the gathered variant the impulse and resting ranges exclude each other. In the alternate
  // one a contact approaching more slowly than the point tolerance gets both.
  if (!(absFloat(vn) < resting)) return;
  // Positive only while the collected force points into the surface. A body being pulled off gets
  // neither a holding force nor friction, since friction scales with the holding force.
  const float pressed = -dot(body.force, n) / shares;
  const Vec3 fn = scale(n, pressed > 0.0f ? pressed : 0.0f);
  addForceAt(body, rA, fn);
  addForceAt(body, rA, scale(unit(vA), -norm(fn) * mu));
}

void gatheredStaticContacts(EnvPhysic& world, int32_t b, float dt, bool alternate) {
  Prop& body = *world.props[b];
  const Vec3 vStart = body.velocity;
  world.touchedCount = 0;
  const int32_t listed = world.contactCount < kMaxContacts ? world.contactCount : kMaxContacts;
  if (alternate) {
    for (int32_t c = 0; c < listed; ++c)
      answerStatic(world, b, vStart, staticKey(world, c), world.contactNormal[c],
                   world.contactPoint[c], dt, true);
    return;
  }
  // Records are indexed directly by key and are not cleared beforehand. touchedProps lists the
  // keys met so far, and a record is valid only once its key is in that list.
  ContactAccumulator* const records = world.scratchRecords();
  for (int32_t c = 0; c < listed; ++c) {
    const uint32_t key = staticKey(world, c);
    if (key >= static_cast<uint32_t>(kScratchRecords)) continue;
    bool met = false;
    for (int32_t i = 0; i < world.touchedCount && !met; ++i) met = world.touchedProps[i] == key;
    ContactAccumulator& acc = records[key];
    if (!met) {
      // With the list full, contacts of further partners are skipped; partners already listed go
      // on collecting.
      if (world.touchedCount >= kMaxPairBodies) continue;
      world.touchedProps[world.touchedCount++] = key;
      acc = ContactAccumulator{};
    }
    acc.pointSum = add(acc.pointSum, world.contactPoint[c]);
    acc.normalSum = add(acc.normalSum, world.contactNormal[c]);
    acc.count += 1;
  }
  for (int32_t i = 0; i < world.touchedCount; ++i) {
    ContactAccumulator& acc = records[world.touchedProps[i]];
    acc.pointSum = scale(acc.pointSum, 1.0f / static_cast<float>(acc.count));
    acc.normalSum = unit(acc.normalSum);
  }
  // Answering waits until every partner is known, because touchedCount divides the resting load.
  for (int32_t i = 0; i < world.touchedCount; ++i) {
    const ContactAccumulator& acc = records[world.touchedProps[i]];
    answerStatic(world, b, vStart, world.touchedProps[i], acc.normalSum, acc.pointSum, dt, false);
  }
}

void gatheredResponse(EnvPhysic& world, int32_t b, float dt, bool alternate) {
  Prop& body = *world.props[b];
  body.contactFlags = 0;
  world.contactCount = 0;
  // With restFrames at 0 resting is switched off and every body is handled. Otherwise a held body
  // runs no tests of its own and leaves with contactFlags at 0, so smoothOlder passes over it.
  const bool awake = world.restFrames == 0 || body.isStatic == 0;
  bool hit = false;
  for (int32_t j = 0; j < world.propCount && awake; ++j) {
    const int32_t pair = b + 64 * j;
    if (j == b || world.pairCandidates[pair] == 0 || world.pairSeparated[pair] != 0) continue;
    Prop& other = *world.props[j];
    if (body.linked != 0 && other.linked != 0 && body.chainIndex == other.chainIndex) continue;
    if (testPair(world, b, j, 1) != 0) {
      hit = true;
      // Touching a held body wakes it. If its turn in the order is still to come, it runs its own
      // tests in this same sub-step.
      if (world.restFrames != 0) other.isStatic = 0;
    } else {
      world.setPairSeparated(pair);
    }
  }
  if (hit) {
    body.contactFlags += kTouchedBody;
    world.lastStep.contacts += world.contactCount;
    answerGatheredBodyContacts(world, b, dt, alternate);
  }
  // The diagonal entry b + 64 * b says whether the body needs testing against planes and fixed
  // objects; for body 3 it is entry 195.
  if (world.pairCandidates[b * 65] == 0 || !awake) return;
  // The list is reused for static contacts, so the body contacts must be answered before this
  // point, and their number no longer enters the shares.
  world.contactCount = 0;
  bool staticHit = false;
  for (int32_t p = 0; p < world.planeCount; ++p)
    if (testPlane(world, b, p, 1) != 0) staticHit = true;
  for (int32_t f = 0; f < world.fixedObjectCount; ++f)
    if (testFixedObject(world, b, f, 1) != 0) staticHit = true;
  if (!staticHit) return;
  body.contactFlags += kTouchedStatic;
  world.lastStep.contacts += world.contactCount;
  gatheredStaticContacts(world, b, dt, alternate);
}

// The rest decision with the older measure of motion: speed, force against
// gravity and torque instead of corner speeds.
bool decideOlderRest(const EnvPhysic& world, Prop& body) {
  // The force is the one left by the last response. In free fall it equals gravity alone, which
  // exceeds the 0.8 limit, so the body counts as moving; on a support that cancels gravity it is
  // near zero.
  const bool moving = norm(body.velocity) >= 0.1f ||
                      norm(body.force) / body.mass >= 0.8f * world.gravity ||
                      norm(body.torque) >= 1.0f;
  return decideRestFor(world, body, moving);
}

void smoothOlder(EnvPhysic& world, float dt) {
  for (int32_t i = 0; i < world.propCount; ++i) {
    Prop& body = *world.props[i];
    if (body.contactFlags == 0) continue;
    const Vec3 s = sub(body.predictedPosition, body.previousPosition);
    const float sp = norm(body.velocity);
    if (sp < 0.6f) {
      // The slower the body, the more of the unclipped movement s is mixed back in. At speed 0 the
      // mix is 3 parts displacement to 1 part s; at 0.5 it is 3 to 0.25.
      const float w = (1.0f - sp) * (1.0f - sp);
      body.displacement =
          scale(add(scale(body.displacement, 3.0f), scale(s, w)), 1.0f / (w + 3.0f));
    }
    body.position = add(body.previousPosition, body.displacement);
    const float l1 = norm(s);
    const float l2 = norm(body.displacement);
    // The turn is cut by the same proportion as the travel: a movement of 0.1 reduced to 0.05
    // gives half the rotation. A body that was hardly moving anyway keeps its full turn, so it can
    // spin in place.
    float ratio = l2 > world.tolerances.point ? l2 / l1 : l2;
    if (l1 < world.tolerances.point) ratio = 1.0f;
    if (body.isStatic == 0)
      body.orientation =
          advanceOrientation(body.previousOrientation, body.angularVelocity, ratio * dt * 0.5f);
  }
}

void correctOlder(EnvPhysic& world) {
  for (int32_t i = 0; i < world.propCount; ++i) {
    if (world.pairCandidates[i * 65] == 0) continue;
    Prop& body = *world.props[i];
    for (int32_t p = 0; p < world.planeCount; ++p) {
      // Emptied before each test so that the depth belongs to this plane alone.
      world.contactCount = 0;
      if (testPlane(world, i, p, 1) == 0 || world.contactCount < 1) continue;
      const float depthMax = largestContactDepth(world);
      if (depthMax > 0.0f)
        body.position = add(body.position, scale(world.contactNormal[0], depthMax));
    }
    for (int32_t f = 0; f < world.fixedObjectCount; ++f) {
      world.contactCount = 0;
      if (testFixedObject(world, i, f, 1) == 0) continue;
      const int32_t count = world.contactCount < kMaxContacts ? world.contactCount : kMaxContacts;
      if (count < 1) continue;
      Vec3 direction{};
      const float a = meanContactDepth(world, count, direction);
      // Only a quarter of the mean depth is removed per sub-step. Depths of 0.04 and 0.02 have a
      // mean of 0.03 and push by 0.0075, while the planes above are left by the full largest
      // depth.
      if (a > 0.0f) body.position = add(body.position, scale(direction, a * 0.25f));
    }
  }
}

void integrateOlder(EnvPhysic& world, const StepOrderEntry* order, float dt) {
  for (int32_t o = 0; o < world.propCount; ++o) {
    Prop& p = *world.props[order[o].body];
    if (p.linked != 0) continue;
    saveSubstepStart(p);
    if (decideOlderRest(world, p)) {
      p.predictedPosition = p.position;
    } else {
      // Position moves with the old velocity before the force changes it, so a contact force
      // reaches the velocity in the next sub-step and the position in the one after.
      p.position = add(p.position, scale(p.velocity, dt));
      p.velocity = add(p.velocity, scale(scale(p.force, dt), 1.0f / p.mass));
      p.predictedPosition = p.position;
      p.angularAcceleration = times(p.torque, p.worldInverseInertia);
      p.angularVelocity = add(p.angularVelocity, scale(p.angularAcceleration, dt));
      p.orientation = advanceOrientation(p.orientation, p.angularVelocity, dt * 0.5f);
    }
    recordIntegratedState(p);
  }
}

void solveOlderChains(EnvPhysic& world, float dt) {
  for (int32_t c = 0; c < world.chainCount; ++c) {
    PropLink* head = world.chains[c];
    if (head == nullptr) continue;
    for (int32_t k = 0; k < head->bodyCount; ++k) {
      saveSubstepStart(*head->bodies[k]);
      // Set on every solve because the contact response and pair separation compare it to leave
      // bodies of the same chain alone.
      head->bodies[k]->chainIndex = c;
    }
    solveChain(*head, dt, true, world.tolerances);
    for (int32_t k = 0; k < head->bodyCount; ++k) recordIntegratedState(*head->bodies[k]);
  }
}

void separateOlderPairs(EnvPhysic& world) {
  for (int32_t i = 0; i < world.propCount; ++i)
    for (int32_t j = i + 1; j < world.propCount; ++j) {
      const Prop& a = *world.props[i];
      const Prop& b = *world.props[j];
      const bool sameChain = a.linked != 0 && b.linked != 0 && a.chainIndex == b.chainIndex;
      if (sameChain || world.pairCandidates[64 * j + i] == 0) continue;
      if (a.contactFlags != 0 || b.contactFlags != 0) separatePair(world, i, j);
    }
}

void runOlderStep(EnvPhysic& world, bool alternate) {
  // The order table here and the touch list of the body response have kMaxPairBodies entries,
  // indexed without further checks.
  if (world.propCount > kMaxPairBodies) return;  // insertProp never lets this happen
  int32_t n = world.substeps > 0 ? static_cast<int32_t>(world.substeps) : 1;
  float dt = world.stepLength / static_cast<float>(n);
  // Rows 8 to 63 keep their candidate marks from earlier steps.
  std::memset(world.pairCandidates, 0, kClearedCandidateBytes);
  contactMargin = kFirstSubstepMargin;
  for (int32_t f = 0; f < world.fixedObjectCount; ++f) world.fixedObjects[f].updateTransform(0);
  world.events.clear();
  // At most five doublings: starting from 4, n can grow to 128. dt is halved each time, so n x dt
  // remains the step length.
  const int64_t limit = 32 * static_cast<int64_t>(n);
  while (n < limit && countTooFastBodies(world, dt) > 0) {
    n *= 2;
    dt *= 0.5f;
  }
  world.lastStep = StepCounts{};
  world.lastStep.substeps = n;
  // The broad phase runs once per step; all sub-steps share its candidate marks.
  predictAndPairBodies(world);
  for (int32_t i = 0; i < world.propCount; ++i) world.props[i]->restingParent = nullptr;

  StepOrderEntry order[kMaxPairBodies];
  for (int32_t s = 0; s < n; ++s) {
    // All of pairSeparated: a pair once found apart must be tested again in
    // the next sub-step, whatever the bodies' indices.
    std::memset(world.pairSeparated, 0, sizeof(world.pairSeparated));
    refreshAllBodies(world, order);
    sortOrderTable(order, world.propCount, true);
    integrateOlder(world, order, dt);
    solveOlderChains(world, dt);
    // Runs after integration has used up the old forces and before any response, so all responses
    // read velocities from the same moment.
    for (int32_t i = 0; i < world.propCount; ++i) {
      Prop& p = *world.props[i];
      world.contactCount = 0;
      world.propVelocities[i] = p.velocity;
      p.torque = Vec3(0.0f, 0.0f, 0.0f);
      // A held body keeps its balanced force. It gets no response of its own, so a reset to bare
      // gravity would make decideOlderRest count it as moving in the next sub-step.
      if (world.restFrames == 0 || p.isStatic == 0)
        p.force = Vec3(0.0f, world.gravity * p.mass, 0.0f);
    }
    for (int32_t o = 0; o < world.propCount; ++o)
      gatheredResponse(world, order[o].body, dt, alternate);
    smoothOlder(world, dt);
    contactMargin = kLaterSubstepMargin;
    if (world.approximation != 0) separateOlderPairs(world);
    correctOlder(world);
  }
}

}  // namespace

void EnvPhysic::stepMode0() { runOlderStep(*this, false); }

void EnvPhysic::stepAlternate() { runOlderStep(*this, true); }

}  // namespace kro
