// The stages of the simulation step that its variants share: body matrices,
// the order table, the rest rules, the contact response, smoothing and the
// position corrections. Internal to physics/: the step files call them, the
// world's interface is EnvPhysic::step.
#pragma once

#include <cstdint>

#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"
#include "geometry/tolerances.h"

namespace kro {

class EnvPhysic;
class Prop;
struct PropLink;

// One entry of the order table the step rebuilds in every sub-step.
struct StepOrderEntry {
  float key;
  int32_t body;
};


// The narrow-phase calls of the step, counted in the world's lastStep.
uint32_t testPair(EnvPhysic& world, int32_t a, int32_t b, uint32_t mode);
uint32_t testFixedObject(EnvPhysic& world, int32_t body, int32_t fixedObject, uint32_t mode);
uint32_t testPlane(EnvPhysic& world, int32_t body, int32_t plane, uint32_t mode);
void separatePair(EnvPhysic& world, int32_t a, int32_t b);

// Orientation + quaternionRate(w, orientation) x scale, normalised.
Quaternion advanceOrientation(const Quaternion& orientation, const Vec3& w, float scale);

// rotation, world, worldInverseInertia and worldInertia from the body's
// orientation and position (R^T I R for both tensors).
void refreshBodyMatrices(Prop& body);

// Stage 10 over every body: matrices, the order table's entries (key y +
// radius) and the world positions of mesh bodies.
void refreshAllBodies(EnvPhysic& world, StepOrderEntry* order);

// Bodies that would move farther than their own size within dt.
int32_t countTooFastBodies(EnvPhysic& world, float dt);

// Stages 5 and 6: predicted positions, swept margins, the diagonal marks and
// the broad phase into pairCandidates.
void predictAndPairBodies(EnvPhysic& world);

// previous* := the current position, velocities and orientation.
void saveSubstepStart(Prop& body);
// predictedPosition and the integrated* copies, displacement from previousPosition.
void recordIntegratedState(Prop& body);

// Stage 12: the rest decision and integration of every unlinked body, in index order.
void integrateFreeBodies(EnvPhysic& world, float dt);

// Exchange sort of the order table: ascending, or descending for the older
// variants. Equal keys are never exchanged.
void sortOrderTable(StepOrderEntry* order, int32_t count, bool descending);

// Largest of the body's three corner speeds: v + w x p for the root box's half
// axes p turned by the body's rotation. A body without a root box reads |v|.
// Each corner speed goes to speeds when it is not null.
float largestCornerSpeed(const Prop& body, float* speeds);

// The rest decision of a free body before its integration: true when the body
// is held in this sub-step. Writes isStatic and restCounter. An awake body the
// last contact response found holding on nothing counts as moving: it is not
// put to rest in mid-air.
bool decideRest(const EnvPhysic& world, Prop& body);

// The rest table for a body found moving or not.
bool decideRestFor(const EnvPhysic& world, Prop& body, bool moving);

// The rest test of a chain's bodies after its solve.
void restTestLinkedBodies(const PropLink& head, const Tolerances& t);

// One solve of a chain (velocities, then the position correction). basic: the
// older variants' form, without damping, held bodies or hinge errors.
void solveChain(PropLink& head, float dt, bool basic, const Tolerances& t);

// The wake-up pass over all bodies (only when restFrames is not 0).
void wakeUpPass(EnvPhysic& world);

// contactFlags bits. A body can come to rest only on something that holds it
// up: a plane, a fixed object or a body that is itself at rest.
constexpr uint32_t kTouchedStatic = 1;
constexpr uint32_t kTouchedBody = 2;
constexpr uint32_t kTouchedRestingBody = 4;

// Appends an event when the world records them; subKind from the speed.
void recordImpact(EnvPhysic& world, uint8_t kind, const Vec3& point, int32_t body, int32_t other,
                  float speed);

// The arm from the body's centre to a contact point, kept within twice the
// body's reach along the same line. Contacts lie on the body or within the
// margin of it; a body far behind a plane or deep inside another gets points
// up to the overlap depth away (the plane tests put theirs on the plane), and
// friction at such an arm turned a small body faster in every sub-step,
// without bound.
Vec3 contactArm(const Prop& body, const Vec3& point);

// Takes out the part of the body's sub-step movement that goes into the
// contact normal n.
void clipDisplacement(Prop& body, const Vec3& n);

// The largest |depth| of the contact list.
float largestContactDepth(const EnvPhysic& world);

// The mean |depth| of the first count contacts, and the unit sum of their
// normals weighted by their signed depths (zero when it sums to zero).
float meanContactDepth(const EnvPhysic& world, int32_t count, Vec3& direction);

// Contacts of one body turned into force and torque for the next sub-step,
// with events and buoyancy.
void respondToContacts(EnvPhysic& world, int32_t body, float dt);

// The answer to the contact list of body b (its body contacts first, then its
// static ones): each approaching contact adds an impulse over dt, shared among
// the contacts of its group. restingParent is the last body partner or null.
// arriving: b touched no plane or fixed object in the sub-step before.
void answerContactList(EnvPhysic& world, int32_t b, float dt, int32_t bodyContacts,
                       int32_t staticContacts, bool arriving);

// The older variants' answer to the body contacts in the list of body b:
// gathered per partner (mean point and normal, one impulse each) or, for
// stepAlternate, contact by contact; each impulse shared among all contacts.
void answerGatheredBodyContacts(EnvPhysic& world, int32_t b, float dt, bool alternate);

// Smoothing of every touched body's movement, then the push out of planes and
// fixed objects, over all bodies in index order.
void smoothAndCorrectPositions(EnvPhysic& world, float dt);

// Depenetration of the unlinked candidate pairs with a body contact, in the
// order of the order table.
void separateTouchingPairs(EnvPhysic& world, const StepOrderEntry* order, int32_t count);

}  // namespace kro
