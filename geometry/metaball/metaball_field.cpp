// MetaballField: the field and its gradient, edge crossings, and the surface
// inside one tetrahedron of a cell with its shared output vertices.
#include "geometry/metaball/metaball_field.h"

#include <algorithm>
#include <cmath>

namespace kro {

namespace {

// Output vertices closer than this on every axis are one vertex.
constexpr float kVertexMatch = 1e-6f;
// Bisection steps of an edge crossing after the first midpoint.
constexpr int kBisectionSteps = 5;

}  // namespace

MetaballField::MetaballField() {
  for (MetaballBall& ball : balls) ball.negative = 0;
}

int32_t MetaballField::activeBallCount() const { return std::clamp(ballCount, 0, kMaxMetaballs); }

void MetaballField::setThreshold(float newIsoLevel, float percent) {
  isoLevel = newIsoLevel;
  tolerance = percent * 0.01f;
}

float MetaballField::fieldValue(const Vec3& p) const {
  float sum = 0.0f;
  const int32_t count = activeBallCount();
  for (int32_t n = 0; n < count; ++n) {
    const MetaballBall& ball = balls[n];
    const float dx = p.x - ball.x;
    const float dy = p.y - ball.y;
    const float dz = p.z - ball.z;
    const float term = ball.strength / (dx * dx + dy * dy + dz * dz);
    sum = ball.negative != 0 ? sum - term : sum + term;
  }
  return sum;
}

Vec3 MetaballField::normalAt(const Vec3& p) const {
  Vec3 g(0.0f, 0.0f, 0.0f);
  const int32_t count = activeBallCount();
  for (int32_t n = 0; n < count; ++n) {
    const MetaballBall& ball = balls[n];
    const Vec3 toCentre(ball.x - p.x, ball.y - p.y, ball.z - p.z);
    const float d2 = toCentre.lengthSquared();
    float scale = 2.0f * ball.strength / (d2 * d2);
    if (ball.negative != 0) scale = -scale;
    g = g.plus(toCentre.x * scale, toCentre.y * scale, toCentre.z * scale);
  }
  g.normalize();
  // The gradient points into rising field; the normal leaves the surface.
  if (fieldValue(p.plus(0.1f * g.x, 0.1f * g.y, 0.1f * g.z)) > fieldValue(p)) g.negate();
  return g;
}

Vec3 MetaballField::edgeCrossing(const Vec3& a, const Vec3& b, float fa, float fb) const {
  if (fa < 0.0f) fa = fieldValue(a);
  if (fb < 0.0f) fb = fieldValue(b);
  const bool aHigh = fa >= isoLevel;
  Vec3 high = aHigh ? a : b;
  Vec3 low = aHigh ? b : a;
  const float fHigh = aHigh ? fa : fb;
  const float fLow = aHigh ? fb : fa;
  if (!(fHigh > isoLevel && fLow < isoLevel)) return high;

  Vec3 mid((high.x + low.x) * 0.5f, (high.y + low.y) * 0.5f, (high.z + low.z) * 0.5f);
  float f = fieldValue(mid);
  for (int step = 0; step < kBisectionSteps && std::fabs(f - isoLevel) > tolerance; ++step) {
    if (f < isoLevel) {
      low = mid;
    } else {
      high = mid;
    }
    mid.set((high.x + low.x) * 0.5f, (high.y + low.y) * 0.5f, (high.z + low.z) * 0.5f);
    f = fieldValue(mid);
  }
  return mid;
}

Vec3 MetaballField::cachedEdgeVertex(int i, int j) {
  if (crossingComputed[i][j] == 0) {
    const Vec3 point = edgeCrossing(cornerPosition[i], cornerPosition[j], cornerValue[i], cornerValue[j]);
    crossing[i][j] = point;
    crossing[j][i] = point;
    crossingComputed[i][j] = 1;
    crossingComputed[j][i] = 1;
  }
  edgeUsed[i][j] = 1;
  edgeUsed[j][i] = 1;
  return crossing[i][j];
}

int32_t MetaballField::findOrAddVertex(const Vec3& p) {
  for (int32_t n = std::max(slabStart, 0); n < outputVertexCount; ++n) {
    const Vec3& q = outputVertices[n].position;
    if (std::fabs(q.x - p.x) < kVertexMatch && std::fabs(q.y - p.y) < kVertexMatch &&
        std::fabs(q.z - p.z) < kVertexMatch) {
      return n;
    }
  }
  if (outputVertexCount >= kMaxMetaballVertices) return -1;
  outputVertices[outputVertexCount] = MetaballVertex{p, normalAt(p)};
  return outputVertexCount++;
}

namespace {

// A pair of cell corners.
struct Edge {
  int from;
  int to;
};

// Appends one triangle unless a corner is missing or the output is full.
void addTriangle(MetaballField& field, int32_t a, int32_t b, int32_t c) {
  if (a < 0 || b < 0 || c < 0 || field.outputTriangleCount >= kMaxMetaballTriangles) return;
  int32_t* t = field.outputTriangles[field.outputTriangleCount++];
  t[0] = a;
  t[1] = b;
  t[2] = c;
}

}  // namespace

// The winding follows the side of the reference corner; a mirrored cell
// turns every tetrahedron inside out, so an odd mirror parity turns it back.
bool MetaballField::windsForward(int ref) const {
  return (cornerValue[ref] < isoLevel) != ((mirrorParity & 1) != 0);
}

void MetaballField::emitTriangle(int ref, const Vec3& p, const Vec3& q, const Vec3& r) {
  const int32_t ip = findOrAddVertex(p);
  const int32_t iq = findOrAddVertex(q);
  const int32_t ir = findOrAddVertex(r);
  if (windsForward(ref)) {
    addTriangle(*this, ip, iq, ir);
  } else {
    addTriangle(*this, ip, ir, iq);
  }
}

void MetaballField::emitQuad(int ref, const Vec3& p, const Vec3& q, const Vec3& r, const Vec3& s) {
  const int32_t ip = findOrAddVertex(p);
  const int32_t iq = findOrAddVertex(q);
  const int32_t ir = findOrAddVertex(r);
  const int32_t is = findOrAddVertex(s);
  if (windsForward(ref)) {
    addTriangle(*this, ip, iq, ir);
    addTriangle(*this, ip, ir, is);
  } else {
    addTriangle(*this, ip, ir, iq);
    addTriangle(*this, ip, is, ir);
  }
}

int MetaballField::polygoniseTetrahedron(int a, int b, int c, int d) {
  // A corner exactly at the iso level is on neither side.
  const auto crosses = [this](int x, int y) {
    const float fx = cornerValue[x];
    const float fy = cornerValue[y];
    return (fx > isoLevel && fy < isoLevel) || (fx < isoLevel && fy > isoLevel);
  };
  const bool ab = crosses(a, b);
  const bool ac = crosses(a, c);
  const bool ad = crosses(a, d);

  if (ab && ac && ad) {
    if (edgeUsed[a][b] != 0 || edgeUsed[a][c] != 0 || edgeUsed[a][d] != 0) return -1;
    const Vec3 p = cachedEdgeVertex(a, b);
    const Vec3 q = cachedEdgeVertex(a, c);
    const Vec3 r = cachedEdgeVertex(a, d);
    emitTriangle(a, p, q, r);
    return a;
  }
  if (static_cast<int>(ab) + static_cast<int>(ac) + static_cast<int>(ad) != 2) return -1;

  // a's two crossing edges, ordered so that P, Q, R, S run round the quad.
  Edge pEdge{a, b};
  Edge qEdge{a, c};
  if (ab && ad) {
    pEdge = {a, d};
    qEdge = {a, b};
  } else if (ac && ad) {
    pEdge = {a, c};
    qEdge = {a, d};
  }
  // The far edges that cross, with the reference corner on a's side.
  int ref = -1;
  Edge rEdge{0, 0};
  Edge sEdge{0, 0};
  if (crosses(b, c) && crosses(c, d)) {
    ref = c;
    rEdge = {b, c};
    sEdge = {c, d};
  } else if (crosses(d, b) && crosses(c, d)) {
    ref = d;
    rEdge = {c, d};
    sEdge = {d, b};
  } else if (crosses(d, b) && crosses(b, c)) {
    ref = b;
    rEdge = {d, b};
    sEdge = {b, c};
  }
  if (ref < 0) return -1;
  for (const Edge& e : {pEdge, qEdge, rEdge, sEdge}) {
    if (edgeUsed[e.from][e.to] != 0) return -1;
  }
  const Vec3 p = cachedEdgeVertex(pEdge.from, pEdge.to);
  const Vec3 q = cachedEdgeVertex(qEdge.from, qEdge.to);
  const Vec3 r = cachedEdgeVertex(rEdge.from, rEdge.to);
  const Vec3 s = cachedEdgeVertex(sEdge.from, sEdge.to);
  emitQuad(ref, p, q, r, s);
  return ref;
}

}  // namespace kro
