// The welds, subdivision, connected fill and lightmap charting against plain
// all-pairs versions of their rules, on random meshes of up to a few thousand
// faces: coincident and duplicated vertices, pairs exactly at the tolerance,
// positions that are not numbers or infinite, flipped, repeated and degenerate
// faces. Every result must be the same to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "foundation/edge_table.h"
#include "geometry/geometry.h"
#include "geometry/vector_ops.h"
#include "render/textures/lightmap_pages.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// ---- random meshes ----

struct Shape {
  // Counts of quads, so the grid has (rows + 1) * (columns + 1) points before seams add theirs: 6
  // x 7 starts with 56.
  int rows;
  int columns;
  float step;        // grid spacing, a power of two so sums stay exact
  int seamPercent;   // quads that get their own four corners
  int oddPercent;    // faces flipped, repeated, degenerate or dropped
  int brokenPercent; // vertices moved to a non-finite position
};

// Draws one number even at 0 percent, which never succeeds; 100 percent always does.
bool chance(std::mt19937& rng, int percent) { return static_cast<int>(rng() % 100) < percent; }

// A terraced grid: heights come in few levels, so many neighbouring faces are
// coplanar, and some vertices sit half a step or a whole step off a neighbour.
void buildRandomMesh(MeshObject& mesh, std::mt19937& rng, const Shape& shape) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Vec3> points;
  // Points are stored row by row with columns + 1 to a row, so with 7 columns grid(1, 0) is 8.
  const auto grid = [&](int r, int c) { return static_cast<uint32_t>(r * (shape.columns + 1) + c); };
  for (int r = 0; r <= shape.rows; ++r) {
    for (int c = 0; c <= shape.columns; ++c) {
      // Integer division groups points into blocks of 4 rows by 5 columns. Blocks whose two
      // numbers add to a multiple of 3 draw a height of 0, 1 or 2 steps for each point; the rest
      // stay flat at 0.
      const float level = static_cast<float>((r / 4 + c / 5) % 3 == 0 ? rng() % 3 : 0);
      points.emplace_back(static_cast<float>(c) * shape.step, static_cast<float>(r) * shape.step, level * shape.step);
    }
  }
  std::vector<uint32_t> corners;
  for (int r = 0; r < shape.rows; ++r) {
    for (int c = 0; c < shape.columns; ++c) {
      uint32_t q[4] = {grid(r, c), grid(r, c + 1), grid(r + 1, c + 1), grid(r + 1, c)};
      if (chance(rng, shape.seamPercent)) {
        for (uint32_t& k : q) {
          // A copy, because moving the shared grid point itself would also move the corners of the
          // neighbouring quads.
          Vec3 p = points[k];
          // Duplicates lie on their original, half a step off or one step off.
          const int offset = static_cast<int>(rng() % 4);
          if (offset == 1) p.x += 0.5f * shape.step;
          if (offset == 2) p.y += shape.step;
          points.push_back(p);
          k = static_cast<uint32_t>(points.size() - 1);
        }
      }
      // Both halves share the diagonal q[0]-q[2] and run along it in opposite directions, as the
      // edge cancelling in the charting expects of neighbours.
      const uint32_t halves[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
      for (const auto& t : halves) {
        uint32_t a = t[0], b = t[1], c3 = t[2];
        // A repeated face is inserted here and once more below. The continue belongs to the loop
        // over the halves, so a dropped face skips that insertion.
        if (chance(rng, shape.oddPercent)) {
          switch (rng() % 4) {
            case 0: std::swap(b, c3); break;        // flipped
            case 1: corners.insert(corners.end(), {a, b, c3}); break;  // repeated
            case 2: c3 = a; break;                  // degenerate
            default: continue;                      // dropped
          }
        }
        corners.insert(corners.end(), {a, b, c3});
      }
    }
  }
  // Runs after the seams are cut, so one of two coincident vertices can be broken while the other
  // keeps its place.
  for (Vec3& p : points) {
    if (!chance(rng, shape.brokenPercent)) continue;
    const float bad[3] = {nan, inf, -inf};
    (rng() % 2 ? p.x : p.z) = bad[rng() % 3];
  }
  // Shuffled vertex numbers, so index order and position order differ.
  std::vector<uint32_t> order(points.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::shuffle(order.begin(), order.end(), rng);
  mesh.allocateArrays(static_cast<int32_t>(points.size()), static_cast<int32_t>(corners.size() / 3));
  for (size_t i = 0; i < points.size(); ++i) {
    // Point i lands at order[i], so the face corners below have to go through the same table.
    MeshVertex& v = mesh.vertices[order[i]];
    std::memset(&v, 0, sizeof(v));
    v.position = points[i];
    // With uv1 left at zero, only uv0 can keep two nearby vertices apart in the weld that compares
    // coordinates.
    v.uv0.set(static_cast<float>(rng() % 3) * 0.125f, 0.5f);
  }
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    std::memset(&mesh.faces[f], 0, sizeof(MeshFace));
    const uint32_t* k = &corners[3 * static_cast<size_t>(f)];
    mesh.faces[f].setIndices(order[k[0]], order[k[1]], order[k[2]]);
  }
  mesh.resolveFaceVertexPointers();
}

// In the last shape each quad gets its own corners, so its 1271 grid points stay in the mesh with
// no face using them, next to 4800 seam vertices. The third is the largest in faces, with 3600
// before the odd ones.
const Shape kShapes[] = {
    {6, 7, 0.25f, 50, 20, 5},
    {20, 30, 0.25f, 30, 10, 2},
    {40, 45, 0.5f, 20, 5, 1},
    {30, 40, 0.25f, 100, 0, 0},
};

// Runs the check on 12 meshes, three for each shape. The generator starts from a fixed seed in
// each call, so the tests all work on the same sequence of meshes, and a mesh changed by a check
// is not used again.
template <typename Check>
void forRandomMeshes(Check check) {
  std::mt19937 rng(20261214);
  for (const Shape& shape : kShapes) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.columns << " round " << round);
      OwnedMesh mesh;
      buildRandomMesh(mesh.mesh, rng, shape);
      check(mesh.mesh, shape);
    }
  }
}

// Comparing bytes lets a NaN match an identical NaN, which == would refuse, and tells -0 from +0.
bool sameDefinitionBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Non-finite positions can give a NaN distance. The callers test with < so that such a pair counts
// as apart.
double distance(const Vec3& a, const Vec3& b) { return a.minus(b.x, b.y, b.z).length(); }

// ---- welds ----

// The merge target of each vertex (its new index) and the kept count.
struct WeldMap {
  // For a dropped vertex this is the new index of the vertex it merged into.
  std::vector<int32_t> newIndex;
  std::vector<uint8_t> kept;
  int32_t keptCount = 0;
};

// Every vertex against every earlier one; the last within the tolerance decides.
WeldMap plainTolerantWeld(const MeshObject& mesh, float tolerance) {
  WeldMap map;
  map.newIndex.assign(static_cast<size_t>(mesh.vertexCount), 0);
  map.kept.assign(static_cast<size_t>(mesh.vertexCount), 1);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    // Dropped vertices still attract later ones, so merges chain. With x = 0, 1, 2 and tolerance
    // 1.5, vertex 1 joins 0, and vertex 2 joins through vertex 1 although it is 2 away from vertex
    // 0. There is no early exit, since a later match has to overwrite an earlier one.
    for (int32_t j = 0; j < i; ++j) {
      if (distance(mesh.vertices[i].position, mesh.vertices[j].position) < tolerance) {
        map.kept[i] = 0;
        map.newIndex[i] = map.newIndex[j];
      }
    }
    if (map.kept[i]) map.newIndex[i] = map.keptCount++;
  }
  return map;
}

// Squared distance; the caller compares it with the tolerance directly, without a root.
float uvSquared(const Vec2& a, const Vec2& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The first earlier kept vertex within the reach (and the coordinate sets) represents.
WeldMap plainExactWeld(const MeshObject& mesh, float reach, bool matchUv) {
  WeldMap map;
  map.newIndex.assign(static_cast<size_t>(mesh.vertexCount), 0);
  map.kept.assign(static_cast<size_t>(mesh.vertexCount), 1);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    // Stops at the first match. Because dropped vertices are passed over, nothing chains: with x =
    // 0, 1, 2 and reach 1.5, vertex 1 joins 0, but vertex 2 is kept and gets new index 1.
    for (int32_t j = 0; j < i && map.kept[i]; ++j) {
      const MeshVertex& w = mesh.vertices[j];
      // The negated < also skips a NaN distance; written as >= it would let such a pair merge.
      if (!map.kept[j] || !(distance(v.position, w.position) < reach)) continue;
      if (matchUv && !(uvSquared(v.uv0, w.uv0) < Tolerances{}.coplanar && uvSquared(v.uv1, w.uv1) < Tolerances{}.coplanar)) {
        continue;
      }
      map.kept[i] = 0;
      map.newIndex[i] = map.newIndex[j];
    }
    if (map.kept[i]) map.newIndex[i] = map.keptCount++;
  }
  return map;
}

// The welded mesh holds the kept vertices in source order and the faces the
// map leaves, dropped as the weld's rule says.
void expectWeld(const MeshObject& source, const MeshObject& welded, const WeldMap& map, bool dropOnAnyPair) {
  ASSERT_EQ(welded.vertexCount, map.keptCount);
  for (int32_t i = 0; i < source.vertexCount; ++i) {
    // The weld leaves its map in the flag and newIndex of the source vertices, so this has to run
    // after the weld and before another one overwrites them.
    ASSERT_EQ(source.vertices[i].flag, map.kept[i]) << "vertex " << i;
    ASSERT_EQ(source.vertices[i].newIndex, map.newIndex[i]) << "vertex " << i;
    if (map.kept[i]) {
      const Vec3& p = welded.vertices[map.newIndex[i]].position;
      ASSERT_TRUE(sameDefinitionBits(&p, &source.vertices[i].position, sizeof(Vec3)));
    }
  }
  int32_t next = 0;
  for (int32_t f = 0; f < source.faceCount; ++f) {
    const uint32_t* v = source.faces[f].v;
    const uint32_t a = static_cast<uint32_t>(map.newIndex[v[0]]);
    const uint32_t b = static_cast<uint32_t>(map.newIndex[v[1]]);
    const uint32_t c = static_cast<uint32_t>(map.newIndex[v[2]]);
    // Corners that map to (0, 0, 1) are dropped under the any-pair rule but survive the other,
    // which drops a face only when all three corners coincide.
    const bool dropped = dropOnAnyPair ? (a == b || b == c || c == a) : (a == b && b == c);
    if (dropped) continue;
    // Stops before the read below could pass the end of a result with too few faces; the count
    // check at the end finds one with too many.
    ASSERT_LT(next, welded.faceCount);
    const MeshFace& face = welded.faces[next++];
    EXPECT_EQ(face.v[0], a);
    EXPECT_EQ(face.v[1], b);
    EXPECT_EQ(face.v[2], c);
  }
  EXPECT_EQ(welded.faceCount, next);
}

TEST(PlainDefinitions, WeldedCopy) {
  forRandomMeshes([](MeshObject& mesh, const Shape& shape) {
    // Below the half step, exactly the half step (pairs at the tolerance
    // stay apart), and beyond the grid step.
    for (const float tolerance : {0.001f, 0.5f * shape.step, shape.step, 1.5f * shape.step}) {
      SCOPED_TRACE(tolerance);
      // At 1.5 steps even diagonal neighbours on flat ground, about 1.41 steps apart, are within
      // the tolerance, so long merge chains can form.
      const WeldMap map = plainTolerantWeld(mesh, tolerance);
      const OwnedResult welded(mesh.weldedCopy(tolerance));
      expectWeld(mesh, *welded.mesh, map, false);
    }
  });
}

TEST(PlainDefinitions, ExactWelds) {
  forRandomMeshes([](MeshObject& mesh, const Shape& shape) {
    // The scale that makes the reach exactly half a step, and a tiny one.
    for (const float scale : {0.5f * shape.step / Tolerances{}.point, 1.0f}) {
      // The mesh welds take the scale, while the plain one takes the resulting distance.
      const float reach = Tolerances{}.point * scale;
      {
        const WeldMap map = plainExactWeld(mesh, reach, false);
        const OwnedResult welded(mesh.weldByPosition(scale, Tolerances{}));
        expectWeld(mesh, *welded.mesh, map, true);
      }
      // The second weld runs on the same source, so it must replace the flags and new indices left
      // by the first.
      const WeldMap map = plainExactWeld(mesh, reach, true);
      const OwnedResult welded(mesh.weldByPositionAndUv(scale, Tolerances{}));
      expectWeld(mesh, *welded.mesh, map, true);
    }
  });
}

// ---- subdivision ----

TEST(PlainDefinitions, Subdivide) {
  forRandomMeshes([](MeshObject& mesh, const Shape&) {
    // The edge list searched from the start for every edge.
    EdgeTable table;
    // Room for the worst case, in which no two faces share an edge.
    table.capacity = 3 * mesh.faceCount;
    table.records = new EdgeRecord[table.capacity];
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
      const uint32_t* v = mesh.faces[f].v;
      for (int k = 0; k < 3; ++k) {
        const int32_t a = static_cast<int32_t>(v[k]);
        const int32_t b = static_cast<int32_t>(v[(k + 1) % 3]);
        // The order of first appearance matters: record k stands for the new vertex vertexCount +
        // k. A degenerate face (a, b, a) also adds the edge a-a.
        if (table.find(a, b) < 0) table.records[table.count++] = EdgeRecord{a, b, 0, 0};
      }
    }
    const OwnedResult split(mesh.subdivide());
    ASSERT_EQ(split->vertexCount, mesh.vertexCount + table.count);
    ASSERT_EQ(split->faceCount, 4 * mesh.faceCount);
    for (int32_t k = 0; k < table.count; ++k) {
      const Vec3& a = mesh.vertices[table.records[k].vertexA].position;
      const Vec3& b = mesh.vertices[table.records[k].vertexB].position;
      const Vec3 mid((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
      ASSERT_TRUE(sameDefinitionBits(&mid, &split->vertices[mesh.vertexCount + k].position, sizeof(Vec3))) << k;
    }
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
      const uint32_t* v = mesh.faces[f].v;
      // Midpoint of the edge from corner k to the next one, so mid(2) lies between v[2] and v[0].
      const auto mid = [&](int k) {
        return static_cast<uint32_t>(mesh.vertexCount +
                                     table.find(static_cast<int32_t>(v[k]), static_cast<int32_t>(v[(k + 1) % 3])));
      };
      // Child 0 keeps corner v[0], child 1 is the middle, and children 2 and 3 keep v[1] and v[2].
      // All four turn the same way as the parent, and those of face f start at 4 * f.
      const uint32_t expected[4][3] = {
          {v[0], mid(0), mid(2)}, {mid(2), mid(0), mid(1)}, {v[1], mid(1), mid(0)}, {v[2], mid(2), mid(1)}};
      for (int child = 0; child < 4; ++child) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(split->faces[4 * f + child].v[k], expected[child][k]);
      }
    }
    table.release();
  });
}

// ---- fills ----

// The fill as stated: mark, find the three neighbours by scanning every face,
// recurse into the first two, continue with the third.
template <typename Joins>
void plainFill(MeshObject& mesh, int32_t f, uint32_t mark, Joins joins) {
  // A negative f means there is no neighbour. The seed has to pass joins as well, so a fill can
  // end without marking anything.
  while (f >= 0 && mesh.faces[f].mark == 0 && joins(f)) {
    // Marked before the recursion, or two neighbours would call each other without end.
    mesh.faces[f].mark = mark;
    const int32_t n0 = mesh.faceAcrossEdge01(f);
    const int32_t n1 = mesh.faceAcrossEdge12(f);
    const int32_t n2 = mesh.faceAcrossEdge20(f);
    plainFill(mesh, n0, mark, joins);
    plainFill(mesh, n1, mark, joins);
    f = n2;
  }
}

std::vector<uint32_t> marksOf(const MeshObject& mesh) {
  std::vector<uint32_t> marks;
  for (int32_t f = 0; f < mesh.faceCount; ++f) marks.push_back(mesh.faces[f].mark);
  return marks;
}

TEST(PlainDefinitions, FloodFillConnectedLabelsThePieces) {
  forRandomMeshes([](MeshObject& mesh, const Shape&) {
    const auto label = [&](bool plain) {
      // Each run starts from cleared marks, so it does not matter which of the two calls in the
      // comparison is evaluated first.
      mesh.clearMarks();
      // A few faces marked beforehand stop the fills like walls.
      for (int32_t f = 5; f < mesh.faceCount; f += 37) mesh.faces[f].mark = 1;
      // 0 means unmarked and 1 is taken by the walls, so pieces count from 2.
      uint32_t piece = 2;
      for (int32_t f = 0; f < mesh.faceCount; ++f) {
        if (mesh.faces[f].mark != 0) continue;
        if (plain) {
          plainFill(mesh, f, piece++, [](int32_t) { return true; });
        } else {
          mesh.floodFillConnected(f, f, piece++);
        }
      }
      return marksOf(mesh);
    };
    EXPECT_EQ(label(false), label(true));
  });
}

// ---- lightmap charts ----

struct PlainFrame {
  // As a boundary edge, a is the start and b the end. As a chart frame, b is the corner where the
  // edges a-b and b-c meet.
  int32_t a, b, c;
};

// The charting as stated, every search a scan from the start.
LightmapChart* plainCharts(MeshObject& mesh, bool full) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].mark = 0;
  mesh.resolveFaceVertexPointers();
  // The fill compares normals, so they must be computed before the first one.
  mesh.computeNormals(kAllFaces, Tolerances{});
  const auto pos = [&](int32_t v) -> const Vec3& { return mesh.vertices[v].position; };
  const auto fill = [&](uint32_t k) {
    int32_t seed = 0;
    while (seed < mesh.faceCount && mesh.faces[seed].mark != 0) ++seed;
    if (seed == mesh.faceCount) return -1;
    const Vec3 n = mesh.faces[seed].normal;
    // Each face is compared with the seed's normal and not with its neighbour's, so a chart cannot
    // drift round a gentle curve. Faces with a very short normal join whatever chart reaches them.
    plainFill(mesh, seed, k, [&](int32_t g) {
      const Vec3& m = mesh.faces[g].normal;
      return dot3(m, n) > 1.0f - Tolerances{}.coplanar || m.length() < 0.1;
    });
    // A seed with a NaN normal fails its own test and stays unmarked by the fill. Without this
    // line the search would find it again each time and the counting loop would not end.
    mesh.faces[seed].mark = k;
    return seed;
  };
  uint32_t count = 0;
  while (fill(count + 1) >= 0) ++count;
  // Records are indexed by mark, so 0 and count + 1 stay zero, as do those of charts without a
  // frame. The test compares these too.
  LightmapChart* const charts = new LightmapChart[count + 2]();
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].mark = 0;
  for (uint32_t k = 1; k <= count; ++k) {
    // The marks were cleared after counting, so the same fills run again and chart k grows from
    // the same seed as before.
    const int32_t seed = fill(k);
    Vec3 n = mesh.faces[seed].normal;
    // No early exit: the last face of the chart with a normal longer than 0.5 decides, and the
    // seed's normal stays if there is none.
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
      if (mesh.faces[f].mark == k && mesh.faces[f].normal.length() > 0.5) n = mesh.faces[f].normal;
    }
    std::vector<PlainFrame> list;  // boundary edges; c unused
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
      if (mesh.faces[f].mark != k) continue;
      for (int e = 0; e < 3; ++e) {
        const int32_t from = static_cast<int32_t>(mesh.faces[f].v[e]);
        const int32_t to = static_cast<int32_t>(mesh.faces[f].v[(e + 1) % 3]);
        // An edge cancels the first one listed in the opposite direction. Faces (0, 1, 2) and (0,
        // 2, 3) leave 0-1, 1-2, 2-3, 3-0. Erasing keeps the order of the rest, which later settles
        // ties between equal scores.
        size_t i = 0;
        while (i < list.size() && !(list[i].a == to && list[i].b == from)) ++i;
        if (i < list.size()) {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          list.push_back(PlainFrame{from, to, 0});
        }
      }
    }
    if (list.size() < 3) continue;
    float bestScore = 0.0f;
    bool found = false;
    PlainFrame best{};
    for (size_t e = 0; e < list.size(); ++e) {
      const int32_t a = list[e].a;
      const int32_t b = list[e].b;
      size_t next = 0;
      while (next < list.size() && (next == e || list[next].a != b)) ++next;
      const Vec3 ab = sub3(pos(b), pos(a));
      // The negated comparison skips edges of NaN length as well as those of zero length.
      if (next == list.size() || !(ab.lengthSquared() > 0.0f)) continue;
      const int32_t c = list[next].b;
      // Points out of the chart: for a counter-clockwise square in the xy plane, with normal (0,
      // 0, -1), the edge along +x gives (0, -1, 0). An edge qualifies when no other outline vertex
      // lies further than the tolerance on that side.
      const Vec3 p = unit3(cross3(n, ab));
      bool oneSided = true;
      for (const PlainFrame& edge : list) {
        for (const int32_t v : {edge.a, edge.b}) {
          if (v != a && v != b && v != c && dot3(p, sub3(pos(v), pos(a))) > Tolerances{}.point) oneSided = false;
        }
      }
      const float score = static_cast<float>(sub3(pos(c), pos(a)).length()) + static_cast<float>(ab.length());
      // Strictly greater, so the earliest edge wins a tie. In a unit square each edge scores about
      // 1.41 + 1, and the first one is taken.
      if (oneSided && score > bestScore) {
        bestScore = score;
        best = PlainFrame{a, b, c};
        found = true;
      }
    }
    if (!found) continue;
    const Vec3 u = unit3(sub3(pos(best.a), pos(best.b)));
    const Vec3 v = unit3(cross3(n, u));
    // The minima start at 0, the position of best.b itself, so the origin moves only when some
    // outline vertex lies behind that corner.
    float minU = 0.0f, minV = 0.0f, maxU = 0.0f, maxV = 0.0f;
    for (const PlainFrame& edge : list) {
      for (const int32_t w : {edge.a, edge.b}) {
        const Vec3 d = sub3(pos(w), pos(best.b));
        if (dot3(d, u) < minU) minU = dot3(d, u);
        if (dot3(d, v) < minV) minV = dot3(d, v);
      }
    }
    const auto along = [](const Vec3& o, float s, const Vec3& axis) {
      return Vec3(o.x + s * axis.x, o.y + s * axis.y, o.z + s * axis.z);
    };
    const Vec3 origin = along(along(pos(best.b), minU, u), minV, v);
    for (const PlainFrame& edge : list) {
      for (const int32_t w : {edge.a, edge.b}) {
        const Vec3 d = sub3(pos(w), origin);
        if (absFloat(dot3(d, u)) > maxU) maxU = absFloat(dot3(d, u));
        if (absFloat(dot3(d, v)) > maxV) maxV = absFloat(dot3(d, v));
      }
    }
    LightmapChart& record = charts[k];
    record.origin = origin;
    record.uEnd = along(origin, maxU, u);
    record.vEnd = along(origin, maxV, v);
    record.normal = n;
    if (full) {
      const Vec2& uvA = mesh.vertices[best.a].uv0;
      const Vec2& uvB = mesh.vertices[best.b].uv0;
      const Vec2& uvC = mesh.vertices[best.c].uv0;
      record.uvToA = Vec3(uvA.x - uvB.x, uvA.y - uvB.y, 0.0f);
      record.uvToC = Vec3(uvC.x - uvB.x, uvC.y - uvB.y, 0.0f);
    }
    // The flags are rebuilt for each chart that gets this far, so the last such chart's flags
    // remain and are compared by the test.
    for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].flag = 0;
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
      if (mesh.faces[f].mark != k) continue;
      for (const uint32_t c : mesh.faces[f].v) mesh.vertices[c].flag = 1;
    }
    const float size = static_cast<float>(lightmapSize);
    // Without full, coordinates are inset by half a texel at both ends: a size of 4 would map 0..1
    // to 0.125..0.875.
    const float lo = full ? 0.0f : 0.5f / size;
    const float span = full ? 1.0f : (size - 0.5f) / size - lo;
    // A chart with no extent along an axis gets 0 there instead of a division by zero.
    const auto ratio = [](float x, float extent) { return extent != 0.0f ? x / extent : 0.0f; };
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
      MeshVertex& vertex = mesh.vertices[i];
      if (vertex.flag == 0) continue;
      const Vec3 d = sub3(vertex.position, origin);
      const float s = ratio(dot3(d, u), maxU);
      const float t = ratio(dot3(d, v), maxV);
      // A vertex shared by several charts keeps the coordinates of the last one.
      vertex.uv1 = full ? Vec2(s, t) : Vec2(lo + s * span, lo + t * span);
    }
  }
  return charts;
}

TEST(PlainDefinitions, LightmapCharts) {
  forRandomMeshes([](MeshObject& mesh, const Shape&) {
    for (const bool full : {true, false}) {
      // Cloned before the build changes the mesh. In the second pass both start with the uv1 left
      // by the first, so vertices outside any framed chart still compare equal.
      OwnedResult plainMesh(mesh.clone());
      LightmapChart* const expected = plainCharts(*plainMesh.mesh, full);
      LightmapChart* const charts = mesh.buildLightmapCharts(full ? 1 : 0, Tolerances{});
      const std::vector<uint32_t> marks = marksOf(mesh);
      ASSERT_EQ(marks, marksOf(*plainMesh.mesh));
      // The chart array carries no length, so the highest mark gives it. The marks were found
      // equal first, which makes the count valid for both arrays.
      const uint32_t count = marks.empty() ? 0 : *std::max_element(marks.begin(), marks.end());
      EXPECT_GT(count, 1u);
      EXPECT_TRUE(sameDefinitionBits(charts, expected, (count + 2) * sizeof(LightmapChart)));
      for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        ASSERT_TRUE(sameDefinitionBits(&mesh.vertices[i].uv1, &plainMesh->vertices[i].uv1, sizeof(Vec2))) << i;
        ASSERT_EQ(mesh.vertices[i].flag, plainMesh->vertices[i].flag) << i;
      }
      delete[] charts;
      delete[] expected;
    }
  });
}

}  // namespace
}  // namespace kro
