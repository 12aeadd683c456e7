// The contact stage of a sub-step: each body's contacts become force and torque
// for the next integration; then smoothing and the push out of planes and fixed
// objects. Only the answering body's accumulators change: its partners answer
// from their own contacts when their turn in the order comes.
#include "foundation/math/math_globals.h"
#include "geometry/tolerances.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/solid_overlap.h"
#include "physics/step_stages.h"

namespace kro {

// Events below this speed carry the slow code.
constexpr float kSlowImpactSpeed = 0.1f;

CollisionEvent& EnvPhysic::recordCollisionEvent() {
  // The caller fills every field.
  return events.append()->payload;
}

void recordImpact(EnvPhysic& world, uint8_t kind, const Vec3& point, int32_t body, int32_t other,
                  float speed) {
  if (world.eventsEnabled == 0) return;
  CollisionEvent& event = world.recordCollisionEvent();
  event.kind = kind;
  // Approaching contacts are recorded, whose speed is negative: every event
  // carries the slow code. Nothing reads it.
  event.subKind = speed < kSlowImpactSpeed ? kEventSlow : kEventImpact;
  event.point[0] = point.x;
  event.point[1] = point.y;
  event.point[2] = point.z;
  event.body = body;
  event.other = other;
  event.speed = speed;
}

Vec3 contactArm(const Prop& body, const Vec3& point) {
  // The farthest a point of the body's own shape lies from its centre.
  float reach = body.boundingRadius;
  if (body.shapeType == kShapeCapsule) reach += 0.5f * body.capsuleLength;
  const Vec3 arm = sub(point, body.position);
  const float limit = 2.0f * reach;
  const float length = norm(arm);
  return length > limit ? scale(arm, limit / length) : arm;
}

void clipDisplacement(Prop& body, const Vec3& n) {
  const float s = dot(n, body.displacement);
  if (s < 0.0f) body.displacement = sub(body.displacement, scale(n, s));
}

float largestContactDepth(const EnvPhysic& world) {
  float largest = 0.0f;
  const int32_t count = world.contactCount < kMaxContacts ? world.contactCount : kMaxContacts;
  for (int32_t c = 0; c < count; ++c)
    if (absFloat(world.contactDepth[c]) > largest) largest = absFloat(world.contactDepth[c]);
  return largest;
}

float meanContactDepth(const EnvPhysic& world, int32_t count, Vec3& direction) {
  float depthSum = 0.0f;
  direction = Vec3(0.0f, 0.0f, 0.0f);
  for (int32_t c = 0; c < count; ++c) {
    depthSum += absFloat(world.contactDepth[c]);
    direction = add(direction, scale(world.contactNormal[c], world.contactDepth[c]));
  }
  direction = unit(direction);
  return depthSum / static_cast<float>(count);
}

namespace {

// A body arriving from free flight whose movement into a plane or fixed object
// is held there did not fall in that sub-step: the approach speed its velocity
// gained in it goes with the movement. Kept, it came back as rebound from a
// point the body never left, and a bounce climbed above the height the body
// fell from. A body already resting is left alone: its contacts also carry
// the push of what rests on it.
void keepHeldApproach(Prop& body, const Vec3& n) {
  if (!(dot(n, body.displacement) < 0.0f)) return;
  const float vn = dot(n, body.velocity);
  float held = dot(n, body.previousVelocity);
  if (held > 0.0f) held = 0.0f;
  if (vn < held) body.velocity = add(body.velocity, scale(n, held - vn));
}

// The speed a plane or fixed object gives back (before the restitution) to a
// body arriving from free flight: the approach speed less what gravity adds
// along the normal in one sub-step. The first sub-step of a step applies no
// gravity, so the rise can run up to a sub-step out of phase with the fall
// and gain up to a sub-step of travel in height; bounce after bounce that
// added up. A body already touching keeps its whole rebound.
float reboundFromStatic(const EnvPhysic& world, const Vec3& n, float vn, float dt,
                        bool arriving) {
  if (!arriving) return -vn;
  const float into = -n.y > 0.0f ? -n.y : 0.0f;  // gravity pulls along +y
  const float rebound = -vn - world.gravity * dt * into;
  return rebound > 0.0f ? rebound : 0.0f;
}

// The two sides of one contact as the answer sees them.
struct ContactPartner {
  const Prop* body;  // the partner body when it is awake, else null (immovable)
  Vec3 rB;
  float restitution;
  float friction;
  uint8_t eventKind;
  int32_t eventOther;
};

// Fills the partner of contact c; false when the contact names nothing the
// world holds (then it is not answered).
bool findPartner(EnvPhysic& world, Prop& body, int32_t c, const Vec3& vA, const Vec3& point,
                 Vec3& vrel, ContactPartner& partner) {
  const uint32_t other = world.contactOther[c];
  partner.body = nullptr;
  vrel = vA;
  switch (world.contactKind[c]) {
    case kContactBody: {
      if (other >= static_cast<uint32_t>(world.propCount)) return false;
      const Prop& b = *world.props[other];
      body.restingParent = world.props[other];
      partner.restitution = b.restitution;
      partner.friction = b.isStatic == 0 ? b.friction * 3.0f : b.friction;
      partner.eventKind = kEventBody;
      partner.eventOther = static_cast<int32_t>(other);
      if (b.isStatic == 0) {
        partner.body = &b;
        partner.rB = sub(point, b.position);
        vrel = sub(vA, add(world.propVelocities[other], cross(b.angularVelocity, partner.rB)));
      }
      return true;
    }
    case kContactPlane:
      if (other >= static_cast<uint32_t>(world.planeCount)) return false;
      partner.restitution = world.planeRestitution[other];
      partner.friction = world.planeFriction[other];
      partner.eventKind = kEventPlane;
      partner.eventOther = static_cast<int32_t>(other);
      return true;
    default: {
      const uint32_t record = other >> kFixedObjectTagShift;
      if (record >= static_cast<uint32_t>(world.fixedObjectCount)) return false;
      partner.restitution = world.fixedObjects[record].restitution;
      partner.friction = world.fixedObjects[record].friction;
      partner.eventKind = kEventFixedObject;
      partner.eventOther = static_cast<int32_t>(record);
      return true;
    }
  }
}

void answerContact(EnvPhysic& world, int32_t b, int32_t c, const Vec3& vStart, float dt,
                   int32_t bodyContacts, int32_t staticContacts, bool arriving) {
  Prop& body = *world.props[b];
  const Vec3 n = world.contactNormal[c];
  const Vec3 p = world.contactPoint[c];
  const Vec3 rA = contactArm(body, p);
  clipDisplacement(body, n);
  const Vec3 vA = add(vStart, cross(body.angularVelocity, rA));
  Vec3 vrel{};
  ContactPartner partner{};
  if (!findPartner(world, body, c, vA, p, vrel, partner)) return;
  const float vn = dot(n, vrel);
  if (!(vn < 0.0f)) return;
  recordImpact(world, partner.eventKind, p, b, partner.eventOther, vn);
  // Friction tilts the impulse against the sliding direction; the slide is
  // clipped to unit length, so friction does not grow with the sliding speed.
  Vec3 vt = sub(vrel, scale(n, vn));
  const float slide = norm(vt);
  if (slide > 1.0f) vt = scale(vt, 1.0f / slide);
  Vec3 d = sub(n, scale(vt, partner.friction));
  const float dLength = norm(d);
  if (dLength > 0.0f) d = scale(d, 1.0f / dLength);
  float k = dot(n, d) / body.mass +
            dot(n, cross(times(cross(rA, n), body.worldInverseInertia), rA));
  if (partner.body != nullptr) {
    const Prop& other = *partner.body;
    k += dot(n, d) / other.mass +
         dot(d, cross(times(cross(partner.rB, n), other.worldInverseInertia), partner.rB));
  }
  const float rebound = world.contactKind[c] == kContactBody
                            ? -vn
                            : reboundFromStatic(world, n, vn, dt, arriving);
  const float j = (-vn + partner.restitution * rebound) / k;
  const int32_t shared = world.contactKind[c] == kContactBody ? bodyContacts : staticContacts;
  const Vec3 f = scale(scale(d, j), 1.0f / (static_cast<float>(shared) * dt));
  body.force = add(body.force, f);
  body.torque = add(body.torque, cross(rA, f));
}

}  // namespace

void answerContactList(EnvPhysic& world, int32_t b, float dt, int32_t bodyContacts,
                       int32_t staticContacts, bool arriving) {
  Prop& body = *world.props[b];
  const int32_t count = world.contactCount < kMaxContacts ? world.contactCount : kMaxContacts;
  if (arriving)
    for (int32_t c = 0; c < count; ++c)
      if (world.contactKind[c] != kContactBody) keepHeldApproach(body, world.contactNormal[c]);
  const Vec3 vStart = body.velocity;
  body.restingParent = nullptr;
  world.lastStep.contacts += count;
  for (int32_t c = 0; c < count; ++c)
    answerContact(world, b, c, vStart, dt, bodyContacts, staticContacts, arriving);
}

void respondToContacts(EnvPhysic& world, int32_t b, float dt) {
  Prop& body = *world.props[b];
  const bool arriving = (body.contactFlags & kTouchedStatic) == 0;
  body.contactFlags = 0;
  world.contactCount = 0;
  const bool active = world.restFrames == 0 || body.isStatic == 0;
  bool bodyHit = false;
  bool restsOnBody = false;
  if (active) {
    for (int32_t j = 0; j < world.propCount; ++j) {
      const int32_t pair = b + 64 * j;
      if (j == b || world.pairCandidates[pair] == 0 || world.pairSeparated[pair] != 0) continue;
      if (body.linked != 0 && world.props[j]->linked != 0) continue;
      if (testPair(world, b, j, 1) != 0) {
        bodyHit = true;
        if (world.props[j]->isStatic != 0) restsOnBody = true;
      } else {
        world.setPairSeparated(pair);
      }
    }
  }
  if (bodyHit) {
    body.heldByLink += 1;
    body.contactFlags += kTouchedBody;
    if (restsOnBody) body.contactFlags += kTouchedRestingBody;
  }
  const int32_t bodyContacts = world.contactCount;
  bool staticHit = false;
  if (body.collidesWithWorld != 0 && active) {
    for (int32_t p = 0; p < world.planeCount; ++p)
      if (world.planeRestitution[p] >= 0.0f && testPlane(world, b, p, 1) != 0)
        staticHit = true;
    for (int32_t f = 0; f < world.fixedObjectCount; ++f)
      if (testFixedObject(world, b, f, 1) != 0) staticHit = true;
    if (staticHit) body.contactFlags += kTouchedStatic;
  }
  if (bodyHit || staticHit)
    answerContactList(world, b, dt, bodyContacts, world.contactCount - bodyContacts, arriving);
  if (body.collidesWithWorld != 0 && body.isStatic == 0)
    for (int32_t p = 0; p < world.planeCount; ++p)
      if (world.planeRestitution[p] < 0.0f && testPlane(world, b, p, 0) != 0) {
        const float fraction = world.submergedFraction(b, p);
        body.force.y += -(world.gravity * body.mass * fraction);
      }
}

namespace {

// The sub-step's movement blended towards the contact-clipped one, and the
// rotation redone in proportion. The angular velocity keeps to the turn made:
// kept whole while the contacts held the turn back, it grew unseen on a body
// resting on one contact (from the rounding of that contact's arm alone) and
// came back through the contact answers as a sideways push, so a box resting
// off-centre on another slid until it fell. A move too short to measure
// against the coplanar tolerance keeps its whole turn, unless the contacts held
// back most of it: a box on a sleeping one keeps a small approach speed that
// never moves it, and turning at full ratio it tipped over its single contact.
void smoothBody(Prop& body, float dt, const Tolerances& t) {
  const Vec3 s = sub(body.predictedPosition, body.previousPosition);
  const float letThrough = norm(body.displacement);  // before the blend below
  const float sp = norm(body.velocity);
  if (sp < 0.6f) {
    const float w = (1.0f - sp) * (1.0f - sp);
    body.displacement = scale(add(scale(body.displacement, 3.0f), scale(s, w)), 1.0f / (w + 3.0f));
  }
  const Vec3 smoothed = add(body.previousPosition, body.displacement);
  body.positionCorrection = sub(smoothed, body.position);
  body.position = smoothed;
  const float l1 = norm(s);
  const float l2 = norm(body.displacement);
  float ratio = l2 > t.coplanar ? l2 / l1 : l2;
  if (l1 < t.coplanar) ratio = letThrough < 0.5f * l1 ? letThrough / l1 : 1.0f;
  if (ratio > 1.0f) ratio = 1.0f;
  body.orientation =
      advanceOrientation(body.previousOrientation, body.angularVelocity, ratio * dt * 0.5f);
  body.angularVelocity = scale(body.angularVelocity, ratio);
}

void moveBy(Prop& body, const Vec3& delta) {
  body.positionCorrection = add(body.positionCorrection, delta);
  body.position = add(body.position, delta);
}

void correctFromPlanes(EnvPhysic& world, int32_t i) {
  Prop& body = *world.props[i];
  for (int32_t p = 0; p < world.planeCount; ++p) {
    world.contactCount = 0;
    if (testPlane(world, i, p, 1) == 0 || world.contactCount < 1) continue;
    const float depthMax = largestContactDepth(world);
    if (depthMax > 0.0f) moveBy(body, scale(world.contactNormal[0], depthMax * 0.125f));
  }
}

// The share of a contact's depth the box rule pushes a body out by in one
// sub-step: a third while the box's support point (0.9 of its half extents
// towards the contact) still lies beyond the contact, as for a box resting on
// its margin; an eighth, as the average rule pushes, where it does not.
constexpr float kBoxShellPush = 0.33f;
constexpr float kDeepPush = 0.125f;

// Pushes a box-rooted body out along each contact it moves into (or that holds
// it up), shared among the contacts. Where the support point no longer lies
// beyond the contact, the body is deeper than a tenth of its box, or its shape
// is smaller than its box (a sphere in a box over its whole mesh): the
// contact's own depth still pushes it. Left unpushed there, a box that landed
// deep, and a ball resting on the floor, crept through.
void correctByBox(EnvPhysic& world, Prop& body, int32_t count) {
  const Vec3 h = body.obbTree->halfExtents;
  const Vec3 e1 = times(Vec3(0.9f * h.x, 0.0f, 0.0f), body.rotation);
  const Vec3 e2 = times(Vec3(0.0f, 0.9f * h.y, 0.0f), body.rotation);
  const Vec3 e3 = times(Vec3(0.0f, 0.0f, 0.9f * h.z), body.rotation);
  for (int32_t c = 0; c < count; ++c) {
    Vec3 n = world.contactNormal[c];
    const float length = norm(n);
    if (length > 0.0f) n = scale(n, 1.0f / length);
    const float dd = (1.0f - world.tolerances.coplanar) * absFloat(world.contactDepth[c]);
    float r = absFloat(dot(n, e1));
    if (absFloat(dot(n, e2)) > r) r = absFloat(dot(n, e2));
    if (absFloat(dot(n, e3)) > r) r = absFloat(dot(n, e3));
    const Vec3 q = sub(body.position, scale(n, r));
    if (!(dd > world.tolerances.point) || !(dot(n, body.displacement) < 0.0f || n.y < 0.5f)) continue;
    const float share = dot(n, sub(q, world.contactPoint[c])) > 0.0f ? kBoxShellPush : kDeepPush;
    moveBy(body, scale(scale(n, dd * share), 1.0f / static_cast<float>(count)));
  }
}

void correctFromFixedObjects(EnvPhysic& world, int32_t i) {
  Prop& body = *world.props[i];
  for (int32_t f = 0; f < world.fixedObjectCount; ++f) {
    world.contactCount = 0;
    if (testFixedObject(world, i, f, 1) == 0) continue;
    const int32_t count = world.contactCount < kMaxContacts ? world.contactCount : kMaxContacts;
    if (count < 1) continue;
    if (body.obbTree != nullptr && body.obbDepthCorrection != 0) {
      correctByBox(world, body, count);
      continue;
    }
    Vec3 direction{};
    const float a = meanContactDepth(world, count, direction);
    if (a > world.tolerances.point) moveBy(body, scale(direction, a * 0.125f));
  }
}

// Pushes a body out of the bodies it touched by an eighth of the overlap per
// sub-step, as planes push; a partner that moves pushes itself out by the
// other half. The contact answer leaves two bodies in resting contact a
// steady approach speed, and smoothing lets part of it through in every
// sub-step: without this push a body sank through the one it rests on.
void correctFromBodies(EnvPhysic& world, int32_t i) {
  Prop& body = *world.props[i];
  if (body.linked != 0 || (body.contactFlags & kTouchedBody) == 0) return;
  for (int32_t j = 0; j < world.propCount; ++j) {
    const int32_t pair = i + 64 * j;
    if (j == i || world.pairCandidates[pair] == 0 || world.pairSeparated[pair] != 0) continue;
    const Prop& partner = *world.props[j];
    float depth = 0.0f;
    Vec3 direction{};
    if (!solidOverlap(body, partner, depth, direction)) continue;
    const bool sharesThePush = partner.isStatic == 0 && partner.linked == 0;
    moveBy(body, scale(direction, depth * (sharesThePush ? 0.0625f : 0.125f)));
  }
}

}  // namespace

void smoothAndCorrectPositions(EnvPhysic& world, float dt) {
  for (int32_t i = 0; i < world.propCount; ++i) {
    Prop& body = *world.props[i];
    body.positionCorrection = Vec3(0.0f, 0.0f, 0.0f);
    if (body.contactFlags != 0 && body.isStatic == 0) smoothBody(body, dt, world.tolerances);
  }
  for (int32_t i = 0; i < world.propCount; ++i) {
    if (world.pairCandidates[i * 65] == 0) continue;
    if (world.props[i]->collidesWithWorld != 0) {
      correctFromPlanes(world, i);
      correctFromFixedObjects(world, i);
    }
    correctFromBodies(world, i);
  }
}

void separateTouchingPairs(EnvPhysic& world, const StepOrderEntry* order, int32_t count) {
  for (int32_t a = 0; a < count; ++a)
    for (int32_t b = a + 1; b < count; ++b) {
      const int32_t i = order[a].body;
      const int32_t j = order[b].body;
      const Prop& first = *world.props[i];
      const Prop& second = *world.props[j];
      if (first.linked != 0 || second.linked != 0 || world.pairCandidates[j * 64 + i] == 0)
        continue;
      if ((first.contactFlags & kTouchedBody) != 0 || (second.contactFlags & kTouchedBody) != 0)
        separatePair(world, i, j);
    }
}

}  // namespace kro
