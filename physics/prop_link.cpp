/*
 * Builds chains of linked bodies and lays out the constraint matrix for their solve. The append
 * methods count the bodies a chain would have before they allocate anything, then hang the new
 * link on the end of the list. A matrix build starts at the head: it numbers links and bodies
 * afresh, gives each link its rows and each body six columns, and writes the links' blocks where
 * they cross. The numbers live in the links and bodies themselves, so they hold only until the
 * next build.
 */
#include "physics/prop_link.h"

#include "physics/collision/collision_math.h"
#include "physics/prop.h"

namespace kro {
namespace {

// Numbers body into bodies (searching the first count entries unless it is a
// point link's dummy, which is never shared); returns its number, or -1 when
// the list is full.
int32_t numberBody(Prop* body, bool search, Prop** bodies, int32_t& count) {
  if (search)
    for (int32_t i = 0; i < count; ++i)
      if (bodies[i] == body) return i;
  if (count >= kMaxChainBodies) return -1;
  bodies[count] = body;
  return count++;
}

bool hasSecondBody(uint32_t kind) { return kind == kLinkBodies || kind == kLinkHinge; }

PropLink* lastLink(PropLink* link) {
  while (link->next != nullptr) link = link->next;
  return link;
}

}  // namespace

int32_t countChainBodies(const PropLink* head, const Prop* extraA, const Prop* extraB,
                         bool extraIsPoint) {
  // Two places beyond the limit take what one new link can add, so a chain already at the limit is
  // still counted exactly.
  const Prop* seen[kMaxChainBodies + 2] = {};
  int32_t count = 0;
  int32_t extraCount = 0;  // bodies beyond the list: never searched again
  auto note = [&](const Prop* body, bool search) {
    if (search)
      for (int32_t i = 0; i < count; ++i)
        if (seen[i] == body) return;
    if (count < kMaxChainBodies + 2) {
      seen[count++] = body;
    } else {
      // Once the list is full, a body that is not in it counts again each time it appears. The
      // total is then above the limit anyway, so the append methods still refuse.
      ++extraCount;
    }
  };
  for (const PropLink* link = head; link != nullptr; link = link->next) {
    note(link->propA, true);
    note(link->propB, hasSecondBody(link->kind));
  }
  if (extraA != nullptr) note(extraA, true);
  if (extraIsPoint) {
    note(nullptr, false);  // the new link's own dummy
  } else if (extraB != nullptr) {
    note(extraB, true);
  }
  return count + extraCount;
}

LinkSolverStorage& PropLink::storage() {
  if (solverStorage == nullptr) solverStorage = new LinkSolverStorage;
  return *solverStorage;
}

PropLink* PropLink::appendLink(Prop* a, Prop* b, float ax, float ay, float az, float bx, float by,
                               float bz) {
  // With 32 bodies in the chain, a link from one of them to a new body counts 33 and is refused,
  // while a link between two of them adds none and passes.
  if (a == nullptr || b == nullptr || a == b ||
      countChainBodies(this, a, b, false) > kMaxChainBodies)
    return nullptr;
  PropLink* link = new PropLink;
  a->linked = 1;
  b->linked = 1;
  link->kind = kLinkBodies;
  link->propA = a;
  link->propB = b;
  link->anchorA = Vec3(ax, ay, az);
  link->anchorB = Vec3(bx, by, bz);
  lastLink(this)->next = link;
  return link;
}

PropLink* PropLink::appendPointLink(float px, float py, float pz, Prop* a, float ax, float ay,
                                    float az) {
  // The dummy takes a place of its own even when a is already in the chain, so each point link
  // uses up at least one.
  if (a == nullptr || countChainBodies(this, a, nullptr, true) > kMaxChainBodies) return nullptr;
  PropLink* link = new PropLink;
  a->linked = 1;
  link->kind = kLinkPoint;
  link->propA = a;
  link->anchorA = Vec3(ax, ay, az);
  link->point = Vec3(px, py, pz);
  // numberChain and the matrix build dereference propB of every link, so a point link needs a body
  // here too.
  link->propB = new Prop;
  link->propB->dummy = 1;
  lastLink(this)->next = link;
  return link;
}

int32_t PropLink::numberChain() {
  bodyCount = 0;
  for (PropLink* link = this; link != nullptr; link = link->next) {
    // Links A-B and B-C number A 0, B 1 and C 2: B is found again and keeps its number. A body
    // that finds no room keeps its old chainNumber.
    const int32_t a = numberBody(link->propA, true, bodies, bodyCount);
    if (a >= 0) link->propA->chainNumber = a;
    const int32_t b = numberBody(link->propB, hasSecondBody(link->kind), bodies, bodyCount);
    if (b >= 0) link->propB->chainNumber = b;
  }
  return bodyCount;
}

MatrixN* PropLink::buildConstraintMatrix(int32_t withContacts) {
  MatrixN* j = new MatrixN;
  MatrixN block;
  buildConstraintMatrixInto(*j, block, withContacts);
  return j;
}

MatrixN* PropLink::buildBasicConstraintMatrix() { return buildConstraintMatrix(0); }

void PropLink::buildConstraintMatrixInto(MatrixN& j, MatrixN& block, int32_t withContacts) {
  int32_t links = 0;
  // This has to come before the row arrays are filled, because linkNumber is their index.
  for (PropLink* link = this; link != nullptr; link = link->next) link->linkNumber = links++;
  const int32_t n = numberChain();
  // Links come any time, also after the first build: the row arrays grow with them.
  if (solverRowStarts == nullptr || solverRowCapacity < links) {
    // Nothing is copied over, since both arrays are refilled from the head below.
    delete[] solverRowStarts;
    delete[] solverRowSizes;
    solverRowStarts = new int32_t[links];
    solverRowSizes = new int32_t[links];
    solverRowCapacity = links;
  }
  int32_t total = 0;
  for (PropLink* link = this; link != nullptr; link = link->next) {
    // Running sum of the sizes: a body link, a hinge and a point link start at rows 0, 4 and 9, 13
    // rows in all.
    solverRowStarts[link->linkNumber] = total;
    solverRowSizes[link->linkNumber] = link->kind == kLinkHinge ? 5 : 4;
    total += solverRowSizes[link->linkNumber];
  }
  solverRows = total;
  chainBodies = n;
  chainLinks = links;
  j.resize(total, 6 * n);
  for (PropLink* link = this; link != nullptr; link = link->next) {
    Prop& a = *link->propA;
    Prop& b = *link->propB;
    a.heldByLink = 0;
    b.heldByLink = 0;
    const int32_t row = solverRowStarts[link->linkNumber];
    const Vec3 rA = times(link->anchorA, a.rotation);
    const Vec3 rB = times(link->anchorB, b.rotation);
    if (link->kind == kLinkHinge) {
      const Vec3 aA = times(link->axisA, a.rotation);
      const Vec3 aB = times(link->axisB, b.rotation);
      const Vec3 c = scale(add(aA, aB), 0.5f);
      bool placeA = true;
      bool placeB = true;
      // A block is left out only when exactly one of the two bodies has contact flags; with both
      // or neither in contact, both blocks are placed.
      if (withContacts != 0 && (a.contactFlags != 0) != (b.contactFlags != 0)) {
        Prop& held = a.contactFlags != 0 ? a : b;
        held.heldByLink = 1;
        placeA = &held != &a;
        placeB = &held != &b;
      }
      if (placeA) {
        block.setConstraintBlock5x6(rA.x, rA.y, rA.z, aA.x, aA.y, aA.z, c.x, c.y, c.z, 1.0f);
        j.setBlock(row, 6 * a.chainNumber, block);
      }
      if (placeB) {
        block.setConstraintBlock5x6(rB.x, rB.y, rB.z, aB.x, aB.y, aB.z, c.x, c.y, c.z, -1.0f);
        j.setBlock(row, 6 * b.chainNumber, block);
      }
      continue;
    }
    block.setConstraintBlock4x6(rA.x, rA.y, rA.z, 1.0f);
    j.setBlock(row, 6 * a.chainNumber, block);
    // A point link writes no block for its dummy, though the dummy still has six columns in the
    // matrix.
    if (link->kind == kLinkBodies) {
      block.setConstraintBlock4x6(rB.x, rB.y, rB.z, -1.0f);
      j.setBlock(row, 6 * b.chainNumber, block);
    }
  }
}

}  // namespace kro
