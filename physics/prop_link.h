// PropLink: one link of a link chain, the joints of a physics world. A chain is
// a singly linked list of links; its first link (the head) also carries the
// chain's body numbering and the solver's row layout. The world's chain table
// holds the heads and owns the chains (EnvPhysic::clear releases them).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/matrix_n.h"
#include "foundation/math/vec.h"

namespace kro {

class Prop;

// Distinct bodies a chain may number, the dummy bodies of its point links included.
constexpr int32_t kMaxChainBodies = 32;

// Values of PropLink::kind.
enum PropLinkKind : uint32_t {
  kLinkBodies = 1,  // two bodies at one attachment point on each
  kLinkPoint = 2,   // a body to a fixed world point
  kLinkHinge = 3,   // a hinge between two bodies; no creator makes one
};

// A joint row kept by the independence test of the chain solve: reduced
// against the rows kept before it, 1 at its pivot column, zero outside the
// columns first..last.
struct KeptJointRow {
  int32_t pivot;
  int32_t first;
  int32_t last;
};

// The columns of a joint row's two bodies: its entries lie between them.
struct JointRowSpan {
  int32_t first;
  int32_t last;
};

// The matrices of one chain solve, kept by the head so that a chain whose size
// does not change solves without allocating.
struct LinkSolverStorage {
  MatrixN jacobian;
  MatrixN system;
  MatrixN block;
  MatrixN rhs;
  MatrixN solution;
  MatrixNSolveWork work;
  // The independence test of the joint rows: the values of the rows kept so
  // far (one full width each), their records, and the row under test (zero
  // between tests).
  std::vector<double> keptValues;
  std::vector<KeptJointRow> keptRows;
  std::vector<double> candidate;
  // Per joint row, the columns of the bodies its link joins.
  std::vector<JointRowSpan> rowSpans;
};

struct PropLink {
  uint32_t kind{};  // PropLinkKind
  int32_t linkNumber{};   // position in the chain, 0 for the head; rewritten by every build
  int32_t chainBodies{};  // head: distinct bodies, rewritten by every build
  int32_t chainLinks{};   // head: links, rewritten by every build
  Prop* bodies[kMaxChainBodies]{};  // head: the distinct bodies in numbering order
  int32_t bodyCount{};              // head: entries used in bodies
  Vec3 point{};  // kLinkPoint: the fixed point, world
  Prop* propA{};  // first body; the moving body of a point link
  Prop* propB{};  // second body; a point link's own dummy, owned by the chain
  // Attachment points in the bodies' own frames: offsets from their positions
  // before rotation, used unchanged as lever arms (never normalised).
  Vec3 anchorA{};
  Vec3 anchorB{};
  Vec3 axisA{};  // kLinkHinge: a vector fixed in propA's frame
  Vec3 axisB{};  // kLinkHinge: the matching vector in propB's frame
  PropLink* next{};  // null ends the chain
  // Head: per link its first constraint row and its number of rows (4; 5 for a
  // hinge). Arrays of new[], freed by EnvPhysic::clear with delete[].
  int32_t* solverRowStarts{};
  int32_t* solverRowSizes{};
  int32_t solverRows{};  // head: total constraint rows
  // Head: entries allocated in the two row arrays; a build for a chain that has
  // grown past them reallocates both.
  int32_t solverRowCapacity{};
  LinkSolverStorage* solverStorage{};  // head: made by the first solve, owned

  PropLink() = default;
  // Frees the solver storage; EnvPhysic::clear frees the rest of the chain.
  ~PropLink() { delete solverStorage; }
  PropLink(const PropLink&) = delete;
  PropLink& operator=(const PropLink&) = delete;

  // Append a link to the chain this link belongs to (walking to its last link)
  // and return it; null, with no linked byte set, for a body linked to itself or
  // when the chain would number more than kMaxChainBodies bodies. Anchors are
  // in the bodies' own frames.
  PropLink* appendLink(Prop* a, Prop* b, float ax, float ay, float az, float bx, float by,
                       float bz);
  PropLink* appendPointLink(float px, float py, float pz, Prop* a, float ax, float ay, float az);

  // Head: numbers the chain's distinct bodies into bodies; returns their count.
  int32_t numberChain();
  // Head: the constraint matrix J of the chain (rows solverRows, 6 columns per
  // body); withContacts lets a hinge leave out the block of a body in contact.
  // The caller owns the result.
  MatrixN* buildConstraintMatrix(int32_t withContacts);
  MatrixN* buildBasicConstraintMatrix();
  // The same build into matrices the caller keeps (block: room for one link's rows).
  void buildConstraintMatrixInto(MatrixN& j, MatrixN& block, int32_t withContacts);
  // Head: the solver storage, made on first use.
  LinkSolverStorage& storage();
};

// Distinct bodies the chain of head would number with a link of extraA and
// extraB added (a point link adds its own dummy instead of extraB).
int32_t countChainBodies(const PropLink* head, const Prop* extraA, const Prop* extraB,
                         bool extraIsPoint);

}  // namespace kro
