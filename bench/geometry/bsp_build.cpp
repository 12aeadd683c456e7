// BSP builds: solid trees of sheared-ellipsoid meshes (about 2,000 and 8,000
// distinct planes, a chain as deep as the planes) and 10,000 shadow trees, one
// per group of six faces as the World builds them. The builds are quadratic by definition; the figure is
// triangle-plane tests per second on one core, counted by a plain reference
// build over LinkedLists that also checks the trees have the same shape.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"

namespace {

using kro::BspPolygon;
using kro::BspTriangle;
using kro::LinkedList;
using kro::LinkedListNode;
using kro::Vec3;

using PolygonList = LinkedList<BspPolygon>;

// Appends a copy of a polygon holding only the given triangles, in their order. The original
// normal and point go along, so a cut piece still describes the plane of the whole polygon.
void copyPolygon(PolygonList& out, const Vec3& normal, const Vec3& point, const LinkedList<BspTriangle>& triangles) {
  BspPolygon& p = out.append()->payload;
  p.normal = normal;
  p.point = point;
  for (const LinkedListNode<BspTriangle>* t = triangles.head; t != nullptr; t = t->next) p.triangles.append(t->payload);
}

// One test is one triangle cut by one plane; one split node is one non-empty list.
struct Reference {
  int64_t tests = 0;
  int64_t splitNodes = 0;
};

// The build as written for one list at a time, counting the cuts. planeOf gives
// a, b, c, d of a splitting polygon; split cuts a triangle by it.
template <typename PlaneOf, typename Split>
Reference referenceBuild(const PolygonList& input, PlaneOf planeOf, Split split) {
  Reference r;
  std::vector<std::unique_ptr<PolygonList>> pending;
  // The head polygon supplies the plane and is not cut itself; the polygons after it are divided
  // into a front and a back list. Three one-triangle polygons, each wholly in front of the ones
  // before, cost 2 + 1 + 0 = 3 tests and give 3 split nodes.
  auto process = [&](const PolygonList& list) {
    if (list.count < 1) return;
    ++r.splitNodes;
    float plane[4];
    planeOf(list.head->payload, plane);
    auto front = std::make_unique<PolygonList>();
    auto back = std::make_unique<PolygonList>();
    for (const LinkedListNode<BspPolygon>* p = list.head->next; p != nullptr; p = p->next) {
      LinkedList<BspTriangle> f;
      LinkedList<BspTriangle> b;
      for (const LinkedListNode<BspTriangle>* t = p->payload.triangles.head; t != nullptr; t = t->next) {
        split(t->payload, plane, f, b);
        ++r.tests;
      }
      // A polygon that straddles the plane enters both lists. One without triangles on a side is
      // left out there, so a later head has a triangle from which the solid build's plane can be
      // taken.
      if (f.count > 0) copyPolygon(*front, p->payload.normal, p->payload.point, f);
      if (b.count > 0) copyPolygon(*back, p->payload.normal, p->payload.point, b);
    }
    // Empty lists are pushed too; process returns on them before counting a node.
    pending.push_back(std::move(front));
    pending.push_back(std::move(back));
  };
  process(input);
  while (!pending.empty()) {
    // The list is moved off the stack before processing, because process pushes onto the same
    // vector and may reallocate it.
    std::unique_ptr<PolygonList> list = std::move(pending.back());
    pending.pop_back();
    process(*list);
  }
  return r;
}

// Walks with its own stack instead of recursion, since a solid tree can be a chain thousands of
// nodes deep.
template <typename Node>
int64_t countSplitNodes(const Node* root, bool (*isSplit)(const Node&)) {
  int64_t count = 0;
  std::vector<const Node*> pending{root};
  while (!pending.empty()) {
    const Node* n = pending.back();
    pending.pop_back();
    // Null children and nodes that are not splits end a branch here, before front and back are
    // read.
    if (n == nullptr || !isSplit(*n)) continue;
    ++count;
    pending.push_back(n->front);
    pending.push_back(n->back);
  }
  return count;
}

// The coplanar groups of a sheared UV ellipsoid as solid-build polygons.
struct SolidInput {
  PolygonList polygons;
  int64_t triangles = 0;
};

// Turns a sphere into one polygon per coplanar group: the vertices are sheared, normals computed,
// faces numbered by group through their marks, and the triangles then gathered by that number.
void makeSolidInput(int segments, SolidInput& out) {
  kro::MeshObject mesh;
  mesh.makeSphere(1.0f, segments);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    Vec3& p = mesh.vertices[i].position;
    // The map is linear, so faces that were coplanar stay coplanar. The pole (0, 0, 1), for
    // example, lands on (10, 20, 35). The arguments are computed before set runs, so each uses the
    // old coordinates.
    p.set(100 * p.x + 30 * p.y + 10 * p.z, 60 * p.y + 20 * p.z, 35 * p.z);
  }
  // Normals have to follow the shear; taken earlier they would be those of the round sphere.
  mesh.computeNormals(kro::kAllFaces, kro::Tolerances{});
  mesh.clearMarks();
  {
    // Only the marks this build leaves on the faces are used afterwards, so the tree can go at the
    // end of the block.
    kro::SolidBsp grouping;
    grouping.buildFromMesh(mesh, 1.0f, -1.0f, kro::Tolerances{});  // leaves the group numbers in the marks
  }
  uint32_t groups = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) groups = mesh.faces[f].mark > groups ? mesh.faces[f].mark : groups;
  // One slot more than the largest mark lets a mark index the table directly: a largest mark of 7
  // needs 8 slots.
  std::vector<BspPolygon*> byGroup(groups + 1, nullptr);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const kro::MeshFace& face = mesh.faces[f];
    if (byGroup[face.mark] == nullptr) {
      // The first face of a group creates its polygon and gives it the normal. The table keeps a
      // pointer into the list, so list nodes must not move as more are appended.
      byGroup[face.mark] = &out.polygons.append()->payload;
      byGroup[face.mark]->normal = face.worldNormal;
    }
    byGroup[face.mark]->triangles.append(BspTriangle{{mesh.vertices[face.v[0]].worldPosition,
                                                      mesh.vertices[face.v[1]].worldPosition,
                                                      mesh.vertices[face.v[2]].worldPosition}});
    ++out.triangles;
  }
  // The triangles hold copies of the corner positions, so the mesh is no longer needed.
  mesh.freeMeshData();
}

// Sphere segments giving about 2,000 and 8,000 distinct planes.
constexpr int kSmallSegments = 46;
constexpr int kLargeSegments = 91;
constexpr int kShadowGroups = 10000;

// Builds each input on first use and keeps it, so the benchmark and the reference count in main
// work on the same polygons. Any size other than kSmallSegments uses the second slot, so a third
// size needs a slot of its own.
SolidInput& solidInput(int segments) {
  static SolidInput small;
  static SolidInput large;
  SolidInput& input = segments == kSmallSegments ? small : large;
  if (input.polygons.count == 0) makeSolidInput(segments, input);
  return input;
}

void solidBuild(benchmark::State& state) {
  const SolidInput& input = solidInput(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The -1.0f and the default tolerances must match those in solidReference, or the compared
    // trees would come from different settings.
    kro::SolidNode* root = kro::SolidBsp::buildNode(input.polygons, -1.0f, kro::Tolerances{});
    benchmark::DoNotOptimize(root);
    // The release is part of the timed loop here, unlike in shadowBuild.
    kro::SolidBsp::deleteNode(root);
  }
}
BENCHMARK(solidBuild)->Arg(kSmallSegments)->Arg(kLargeSegments)->Unit(benchmark::kMillisecond);

// The World's shadow volumes: a group of six coplanar faces (a hexagon fan at
// z = 0) lit from (0, 0, 20); a side polygon (two triangles) through the light
// for each boundary edge, in loop order, then the cap of the six faces. Every
// normal points into the volume.
void appendTriangle(BspPolygon& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  p.triangles.append(BspTriangle{{a, b, c}});
}

Vec3 sub(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Filled on the first call and returned unchanged afterwards, so the timed build and the reference
// see the same groups.
std::vector<std::unique_ptr<PolygonList>>& shadowGroups() {
  static std::vector<std::unique_ptr<PolygonList>> groups;
  if (!groups.empty()) return groups;
  const Vec3 light(0.0f, 0.0f, 20.0f);
  const float reach = 10.0f;  // how far the sides run past the group
  for (int g = 0; g < kShadowGroups; ++g) {
    // Centres lie 3 apart on a 100 by 100 grid, and the hexagons have radius 1, so groups do not
    // overlap. Group 205 is column 5, row 2, centred at (-135, -144).
    const Vec3 centre(static_cast<float>(g % 100) * 3.0f - 150.0f, static_cast<float>(g / 100) * 3.0f - 150.0f, 0.0f);
    Vec3 ring[6];
    for (int k = 0; k < 6; ++k) {
      // Steps of a sixth of a turn, clockwise seen from the light, plus a small turn of 0 to 0.1
      // radians that varies the planes between groups.
      const float angle = -static_cast<float>(k) * 1.0471976f + 0.01f * static_cast<float>(g % 11);
      ring[k] = Vec3(centre.x + std::cos(angle), centre.y + std::sin(angle), 0.0f);
    }
    auto list = std::make_unique<PolygonList>();
    for (int k = 0; k < 6; ++k) {
      const Vec3& a = ring[k];
      const Vec3& b = ring[(k + 1) % 6];
      // The far corners continue the ray from the light through the ring point. With the light at
      // z = 20 and the ring at z = 0, they end at z = -200.
      const Vec3 farA = a.plus((a.x - light.x) * reach, (a.y - light.y) * reach, (a.z - light.z) * reach);
      const Vec3 farB = b.plus((b.x - light.x) * reach, (b.y - light.y) * reach, (b.z - light.z) * reach);
      BspPolygon& side = list->append()->payload;
      appendTriangle(side, a, b, farB);
      appendTriangle(side, a, farB, farA);
      const Vec3 ab = sub(b, a);
      const Vec3 la = sub(a, light);
      // The cross product of the edge and the ray from the light is perpendicular to both, so the
      // side's plane contains the edge and the light.
      Vec3 n = ab.cross(la.x, la.y, la.z);
      // The centre lies inside the volume, so a normal facing away from it is flipped. Its length
      // is left as it comes.
      if (dot(n, sub(centre, a)) < 0.0f) n.negate();
      side.normal = n;
      side.point = a;
    }
    // The cap comes last because list order decides the splitting order: a build that takes the
    // head first cuts by the sides before it reaches the cap.
    BspPolygon& cap = list->append()->payload;
    for (int k = 0; k < 6; ++k) appendTriangle(cap, centre, ring[k], ring[(k + 1) % 6]);
    cap.normal = Vec3(0.0f, 0.0f, -1.0f);
    cap.point = centre;
    groups.push_back(std::move(list));
  }
  return groups;
}

void shadowBuild(benchmark::State& state) {
  const auto& groups = shadowGroups();
  kro::ShadowBsp set;
  for (auto _ : state) {
    for (const auto& list : groups) set.addTree(*list, kro::Tolerances{});
    state.PauseTiming();  // the figure is the build's; the release is timed by nothing here
    // Without this, the trees of one pass would still be in the set during the next.
    set.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(shadowBuild)->Unit(benchmark::kMillisecond);

bool solidSplit(const kro::SolidNode& n) { return n.kind == kro::kSolidNodeSplit; }
bool shadowSplit(const kro::ShadowNode& n) { return n.kind > 254; }

// Builds the real tree to count its split nodes into fastSplits, then returns the counts of the
// reference build on the same input.
Reference solidReference(const SolidInput& input, int64_t& fastSplits) {
  kro::SolidNode* root = kro::SolidBsp::buildNode(input.polygons, -1.0f, kro::Tolerances{});
  fastSplits = countSplitNodes(root, solidSplit);
  kro::SolidBsp::deleteNode(root);
  return referenceBuild(
      input.polygons,
      [](const BspPolygon& p, float plane[4]) {
        // A corner of the first remaining triangle fixes the plane, since makeSolidInput sets only
        // the normal and no point. With normal (0, 0, 1) and a corner at z = 5, the fourth value
        // is -5.
        const Vec3& c = p.triangles.head->payload.corners[0];
        plane[0] = p.normal.x;
        plane[1] = p.normal.y;
        plane[2] = p.normal.z;
        plane[3] = -(p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z);
      },
      [](const BspTriangle& t, const float plane[4], LinkedList<BspTriangle>& f, LinkedList<BspTriangle>& b) {
        kro::splitSolidPolygon(-1.0f, t, plane[0], plane[1], plane[2], plane[3], f, b, kro::Tolerances{});
      });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  bool same = true;
  for (const int segments : {kSmallSegments, kLargeSegments}) {
    const SolidInput& input = solidInput(segments);
    int64_t fastSplits = 0;
    const Reference r = solidReference(input, fastSplits);
    same = same && fastSplits == r.splitNodes;
    // The argument is part of the benchmark's name, so the small case is looked up as
    // solidBuild/46.
    const double seconds = collector.realSeconds("solidBuild/" + std::to_string(segments));
    std::printf("solid_bsp_%d_planes_build: %.3f ms (%lld triangles, %lld split nodes)\n", input.polygons.count,
                seconds * 1e3, static_cast<long long>(input.triangles), static_cast<long long>(fastSplits));
    // The tests come from the reference and the time from the measured build. 3 million tests in
    // 0.5 s would print as 6.0; without a positive time there is nothing to divide by.
    if (seconds > 0.0) {
      std::printf("solid_bsp_%d_planes_rate: %.1f million triangle-plane tests/s\n", input.polygons.count,
                  static_cast<double>(r.tests) / seconds * 1e-6);
    }
  }
  Reference shadow;
  int64_t fastShadowSplits = 0;
  for (const auto& list : shadowGroups()) {
    const Reference r = referenceBuild(
        *list,
        [](const BspPolygon& p, float plane[4]) {
          // Side normals are raw cross products, so a copy is brought to unit length to make plane
          // distances true lengths.
          Vec3 n = p.normal;
          n.normalize();
          plane[0] = n.x;
          plane[1] = n.y;
          plane[2] = n.z;
          plane[3] = -(n.x * p.point.x + n.y * p.point.y + n.z * p.point.z);
        },
        [](const BspTriangle& t, const float plane[4], LinkedList<BspTriangle>& f, LinkedList<BspTriangle>& b) {
          kro::splitShadowPolygon(t, plane[0], plane[1], plane[2], plane[3], f, b, kro::Tolerances{});
        });
    shadow.tests += r.tests;
    shadow.splitNodes += r.splitNodes;
    // This build is for counting only and lies outside the timed benchmark.
    kro::ShadowNode* root = kro::ShadowBsp::buildTree(*list, kro::Tolerances{});
    fastShadowSplits += countSplitNodes(root, shadowSplit);
    kro::ShadowBsp::deleteNode(root);
  }
  // The shadow trees are compared by their total over the groups, the solid trees separately for
  // each size.
  same = same && fastShadowSplits == shadow.splitNodes;
  const double shadowSeconds = collector.realSeconds("shadowBuild");
  std::printf("shadow_bsp_%d_groups_build: %.3f ms (%lld split nodes)\n", kShadowGroups, shadowSeconds * 1e3,
              static_cast<long long>(fastShadowSplits));
  if (shadowSeconds > 0.0) {
    std::printf("shadow_bsp_%d_groups_rate: %.1f million triangle-plane tests/s\n", kShadowGroups,
                static_cast<double>(shadow.tests) / shadowSeconds * 1e-6);
  }
  std::printf("bsp_build_same_trees_as_reference: %s\n", same ? "yes" : "no");
  // A tree mismatch fails the run just as a benchmark error does.
  return collector.errorCount() == 0 && same ? 0 : 1;
}
