// Link chains of a world: the creators and the chain solve. Each solve sets up
// [M, -J^T; J, 0] [u; lambda] = [rhs; 0] over the chain's bodies (M their mass
// and world inertia blocks, J the joint rows), solves it for the new velocities,
// advances the bodies and then solves the same shape once more with the joints'
// position error as right-hand side, applied as a displacement.
#include <algorithm>
#include <cmath>

#include "geometry/tolerances.h"
#include "physics/collision/box_geometry.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "physics/step_stages.h"

namespace kro {
namespace {

PropLink* startChain(EnvPhysic& world) {
  if (world.chainCount < 0 || world.chainCount >= kMaxChains) return nullptr;
  PropLink* head = new PropLink;
  world.chains[world.chainCount] = head;
  world.chainCount += 1;
  return head;
}

// The unit vector of v when it is longer than the coplanar tolerance, else zero.
Vec3 dampingDirection(const Vec3& v, float coplanarTolerance) {
  const float length = norm(v);
  if (length > coplanarTolerance) return scale(v, 1.0f / length);
  return Vec3(0.0f, 0.0f, 0.0f);
}

bool allFinite(const MatrixN& m) {
  for (int32_t i = 0; i < m.rows * m.cols; ++i)
    if (!std::isfinite(m.data[i])) return false;
  return true;
}

// The body block of body k at (6k, 6k): the world inertia transposed and the
// mass, or the identity for a body the system must not move.
void putBodyBlock(MatrixN& k, int32_t body, const Prop* p) {
  const int32_t n = k.cols;
  float* const origin = k.data + 6 * body * n + 6 * body;
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t c = 0; c < 6; ++c) origin[r * n + c] = 0.0f;
  if (p == nullptr) {
    for (int32_t d = 0; d < 6; ++d) origin[d * n + d] = 1.0f;
    return;
  }
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) origin[j * n + i] = p->worldInertia.m[i][j];
  for (int32_t i = 0; i < 3; ++i) origin[(3 + i) * n + 3 + i] = p->mass;
}

// J below the body blocks and -J^T beside them, each row over its two bodies'
// columns (the system is zero elsewhere). A joint row that came out all zero
// (an arm of zero length gives one) gets a 1 on the diagonal: its multiplier
// is 0, as if the row were absent, and the system stays solvable.
void putJointRows(MatrixN& k, const MatrixN& j, int32_t bodyColumns,
                  const std::vector<JointRowSpan>& spans) {
  const int32_t n = k.cols;
  for (int32_t r = 0; r < j.rows; ++r) {
    bool empty = true;
    const JointRowSpan& span = spans[static_cast<size_t>(r)];
    for (int32_t c = span.first; c <= span.last; ++c) {
      const float value = j.data[r * j.cols + c];
      k.data[(bodyColumns + r) * n + c] = value;
      k.data[c * n + bodyColumns + r] = value * -1.0f;
      if (value != 0.0f) empty = false;
    }
    if (empty) k.data[(bodyColumns + r) * n + bodyColumns + r] = 1.0f;
  }
}

// The columns of each joint row's two bodies, from the links of the last
// build: rows are scanned only there.
void findJointRowSpans(const PropLink& head, LinkSolverStorage& s) {
  s.rowSpans.resize(static_cast<size_t>(head.solverRows));
  for (const PropLink* link = &head; link != nullptr; link = link->next) {
    const int32_t a = link->propA->chainNumber;
    const int32_t b = link->propB->chainNumber;
    const JointRowSpan span{6 * std::min(a, b), 6 * std::max(a, b) + 5};
    const int32_t start = head.solverRowStarts[link->linkNumber];
    for (int32_t r = 0; r < head.solverRowSizes[link->linkNumber]; ++r)
      s.rowSpans[static_cast<size_t>(start + r)] = span;
  }
}

// A joint row within this fraction of its own size of a combination of the rows
// before it counts as dependent. Float data of truly independent joints stay far
// above it; the elimination in float cannot resolve rows much closer than it.
constexpr double kDependentRowTolerance = 1e-4;
// A kept row's pivot is its first entry at least this fraction of its largest:
// chains number their bodies in link order, so the reduced rows stay as sparse
// as the joints themselves, and no multiplier exceeds 1 / kPivotThreshold.
constexpr double kPivotThreshold = 0.1;

// The position correction is a first-order step: turns much beyond a radian
// are not the turns it asks for, and joints that cannot all hold (a body
// pinned at three points out of reach) then ask for ever larger ones, until
// the orientation overflows. A correction turning any body further is scaled
// down as a whole to this turn (radians); the joints close over a few
// sub-steps instead of one.
constexpr float kLargestCorrectionTurn = 1.0f;

// Joint rows that are combinations of earlier rows (a body pinned twice, the
// twist rows of a closed loop) make the system singular: the elimination would
// divide by rounding noise and the bodies fly off. Such a row is cleared, so it
// gets a multiplier 0 as an all-zero row does and the joints before it hold.
// A joint touches two bodies, so each row is worked on only over the columns
// between its first and last entries.
void clearDependentRows(MatrixN& j, LinkSolverStorage& s) {
  const size_t width = static_cast<size_t>(j.cols);
  const size_t rows = static_cast<size_t>(j.rows);
  if (s.keptValues.size() < rows * width) s.keptValues.resize(rows * width);
  if (s.keptRows.size() < rows) s.keptRows.resize(rows);
  if (s.candidate.size() != width) s.candidate.assign(width, 0.0);
  double* const x = s.candidate.data();
  int32_t kept = 0;
  for (int32_t r = 0; r < j.rows; ++r) {
    float* const row = j.data + static_cast<size_t>(r) * width;
    int32_t first = s.rowSpans[static_cast<size_t>(r)].first;
    int32_t last = s.rowSpans[static_cast<size_t>(r)].last;
    while (first <= last && row[first] == 0.0f) ++first;
    if (first > last) continue;  // all zero already
    while (row[last] == 0.0f) --last;
    double size = 0.0;
    for (int32_t c = first; c <= last; ++c) {
      x[c] = row[c];
      size = std::max(size, std::fabs(x[c]));
    }
    // Kept rows are reduced against the ones before them, so one pass in
    // their order leaves x with zeros in every kept pivot column.
    for (int32_t k = 0; k < kept; ++k) {
      const KeptJointRow& basis = s.keptRows[k];
      if (basis.pivot < first || basis.pivot > last) continue;
      const double factor = x[basis.pivot];
      if (factor == 0.0) continue;
      const double* const values = s.keptValues.data() + static_cast<size_t>(k) * width;
      for (int32_t c = basis.first; c <= basis.last; ++c) x[c] -= factor * values[c];
      x[basis.pivot] = 0.0;
      first = std::min(first, basis.first);
      last = std::max(last, basis.last);
    }
    double left = 0.0;
    for (int32_t c = first; c <= last; ++c) left = std::max(left, std::fabs(x[c]));
    if (left <= kDependentRowTolerance * size) {
      for (int32_t c = 0; c < j.cols; ++c) row[c] = 0.0f;
    } else {
      int32_t pivot = first;
      while (std::fabs(x[pivot]) < kPivotThreshold * left) ++pivot;
      const double inverse = 1.0 / x[pivot];
      double* const values = s.keptValues.data() + static_cast<size_t>(kept) * width;
      for (int32_t c = first; c <= last; ++c) values[c] = x[c] * inverse;
      values[pivot] = 1.0;
      s.keptRows[kept] = KeptJointRow{pivot, first, last};
      ++kept;
    }
    for (int32_t c = first; c <= last; ++c) x[c] = 0.0;
  }
}

bool solveSystem(LinkSolverStorage& s) {
  return s.system.solveInto(s.rhs, s.solution, s.work) && allFinite(s.solution);
}

void putVec3(MatrixN& v, int32_t row, const Vec3& value) {
  v.data[row] = value.x;
  v.data[row + 1] = value.y;
  v.data[row + 2] = value.z;
}

Vec3 getVec3(const MatrixN& v, int32_t row) {
  return Vec3(v.data[row], v.data[row + 1], v.data[row + 2]);
}

// The position error of each joint as the correction's right-hand side.
void putJointErrors(const PropLink& head, MatrixN& v, int32_t bodyColumns, bool basic) {
  for (const PropLink* link = &head; link != nullptr; link = link->next) {
    const int32_t r0 = bodyColumns + head.solverRowStarts[link->linkNumber];
    const Prop& a = *link->propA;
    const Prop& b = *link->propB;
    const Vec3 pA = add(a.position, times(link->anchorA, a.rotation));
    const Vec3 pB = add(b.position, times(link->anchorB, b.rotation));
    if (link->kind == kLinkPoint) {
      putVec3(v, r0, sub(link->point, pA));
    } else if (link->kind == kLinkBodies || (link->kind == kLinkHinge && !basic)) {
      putVec3(v, r0, negated(sub(pA, pB)));
    }
    if (link->kind != kLinkHinge || basic) continue;
    const Vec3 wa = times(link->axisA, a.rotation);
    const Vec3 wb = times(link->axisB, b.rotation);
    const Vec3 c = scale(add(wa, wb), 0.5f);
    // The two components the hinge rows constrain, picked as the block does.
    int c1 = 2;
    int c2 = 1;
    if (absFloat(c.z) > absFloat(c.x) && absFloat(c.z) > absFloat(c.y)) {
      c1 = 0;
      c2 = 1;
    } else if (absFloat(c.y) > absFloat(c.x) && absFloat(c.y) > absFloat(c.z)) {
      c1 = 0;
      c2 = 2;
    }
    v.data[r0 + 3] = -(component(wa, c1) - component(wb, c1));
    v.data[r0 + 4] = -(component(wa, c2) - component(wb, c2));
  }
}

}  // namespace

PropLink* EnvPhysic::addLinkChain(Prop* a, Prop* b, float ax, float ay, float az, float bx,
                                  float by, float bz) {
  // A body linked to itself joins nothing: its two anchors cannot meet.
  if (a == nullptr || b == nullptr || a == b) return nullptr;
  PropLink* head = startChain(*this);
  if (head == nullptr) return nullptr;
  a->linked = 1;
  b->linked = 1;
  head->kind = kLinkBodies;
  head->propA = a;
  head->propB = b;
  head->anchorA = Vec3(ax, ay, az);
  head->anchorB = Vec3(bx, by, bz);
  return head;
}

PropLink* EnvPhysic::addPointLinkChain(float px, float py, float pz, Prop* a, float ax, float ay,
                                       float az) {
  if (a == nullptr) return nullptr;
  PropLink* head = startChain(*this);
  if (head == nullptr) return nullptr;
  a->linked = 1;
  head->kind = kLinkPoint;
  head->propA = a;
  head->anchorA = Vec3(ax, ay, az);
  head->point = Vec3(px, py, pz);
  head->propB = new Prop;
  head->propB->dummy = 1;
  return head;
}

void solveChain(PropLink& head, float dt, bool basic, const Tolerances& t) {
  LinkSolverStorage& s = head.storage();
  head.buildConstraintMatrixInto(s.jacobian, s.block, basic ? 0 : 1);
  findJointRowSpans(head, s);
  clearDependentRows(s.jacobian, s);
  const int32_t bodies = head.chainBodies;
  const int32_t bodyColumns = 6 * bodies;
  const int32_t n = head.solverRows + bodyColumns;
  if (s.system.rows != n || s.system.cols != n) s.system.resize(n, n);
  s.system.setZero();
  s.rhs.resize(n, 1);
  if (!basic && head.kind == kLinkHinge)
    for (const PropLink* link = &head; link != nullptr; link = link->next) {
      if (link->kind != kLinkHinge) continue;
      Vec3 axisA = times(link->axisA, link->propA->rotation);
      Vec3 axisB = times(link->axisB, link->propB->rotation);
      if (norm(axisA) > t.coplanar) axisA = scale(axisA, 1.0f / norm(axisA));
      if (norm(axisB) > t.coplanar) axisB = scale(axisB, 1.0f / norm(axisB));
      link->propA->dampingAxis = axisA;
      link->propB->dampingAxis = axisB;
    }
  for (int32_t k = 0; k < bodies; ++k) {
    const Prop& p = *head.bodies[k];
    if (p.dummy != 0) {
      putBodyBlock(s.system, k, nullptr);
      continue;  // its right-hand side stays zero
    }
    putBodyBlock(s.system, k, &p);
    Vec3 w = p.angularVelocity;
    if (!basic) {
      // Damping slows the spin about the damping axis only.
      const Vec3 u = p.dampingAxis;
      const float along = dot(w, u);
      w = add(scale(scale(u, along), 1.0f - p.damping), sub(w, scale(u, along)));
    }
    putVec3(s.rhs, 6 * k, add(times(w, p.worldInertia), scale(p.torque, dt)));
    putVec3(s.rhs, 6 * k + 3, add(scale(p.velocity, p.mass), scale(p.force, dt)));
  }
  putJointRows(s.system, s.jacobian, bodyColumns, s.rowSpans);
  // A system that still cannot be solved leaves the velocities as they were.
  const bool solved = solveSystem(s);
  for (int32_t k = 0; k < bodies; ++k) {
    Prop& p = *head.bodies[k];
    if (p.dummy != 0) continue;
    if (basic || head.kind != kLinkHinge) p.isStatic = 0;
    p.position = add(p.position, scale(p.velocity, dt));
    if (!basic) p.orientation = advanceOrientation(p.orientation, p.angularVelocity, dt * 0.5f);
    if (solved) {
      p.angularVelocity = getVec3(s.solution, 6 * k);
      p.velocity = getVec3(s.solution, 6 * k + 3);
    }
    if (basic) p.orientation = advanceOrientation(p.orientation, p.angularVelocity, dt * 0.5f);
  }
  for (int32_t k = 0; k < bodies; ++k)
    if (head.bodies[k]->dummy == 0) refreshBodyMatrices(*head.bodies[k]);
  if (!solved) return;

  // Position correction: velocities stay as solved.
  head.buildConstraintMatrixInto(s.jacobian, s.block, basic ? 0 : 1);
  findJointRowSpans(head, s);
  clearDependentRows(s.jacobian, s);
  s.rhs.setZero();
  putJointErrors(head, s.rhs, bodyColumns, basic);
  s.system.setZero();
  for (int32_t k = 0; k < bodies; ++k) {
    const Prop& p = *head.bodies[k];
    const bool fixed = p.dummy != 0 || (!basic && p.heldByLink != 0);
    putBodyBlock(s.system, k, fixed ? nullptr : &p);
  }
  putJointRows(s.system, s.jacobian, bodyColumns, s.rowSpans);
  if (!solveSystem(s)) return;
  float largestTurn = 0.0f;
  for (int32_t k = 0; k < bodies; ++k) {
    const Prop& p = *head.bodies[k];
    if (p.dummy != 0 || (!basic && p.heldByLink != 0)) continue;
    largestTurn = std::max(largestTurn, norm(getVec3(s.solution, 6 * k)));
  }
  if (largestTurn > kLargestCorrectionTurn) s.solution.scale(kLargestCorrectionTurn / largestTurn);
  for (int32_t k = 0; k < bodies; ++k) {
    Prop& p = *head.bodies[k];
    if (p.dummy != 0 || (!basic && p.heldByLink != 0)) continue;
    p.position = add(p.position, getVec3(s.solution, 6 * k + 3));
    p.orientation = advanceOrientation(p.orientation, getVec3(s.solution, 6 * k), 0.5f);
  }
}

void EnvPhysic::solveLinkChain(int32_t chain, float dt) {
  if (chain < 0 || chain >= chainCount || chains[chain] == nullptr) return;
  PropLink& head = *chains[chain];
  head.numberChain();
  bool needsSolve = false;
  for (int32_t k = 0; k < head.bodyCount; ++k) {
    Prop& p = *head.bodies[k];
    p.dampingAxis = dampingDirection(p.angularVelocity, tolerances.coplanar);
    p.heldByLink = 0;
    if (p.dummy != 0) continue;
    if (head.kind == kLinkHinge && p.isStatic != 0) {
      p.contactFlags = 1;
    } else {
      needsSolve = true;
    }
  }
  if (needsSolve) solveChain(head, dt, false, tolerances);
  restTestLinkedBodies(head, tolerances);
}

}  // namespace kro
