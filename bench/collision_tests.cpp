// The collision tests run for every candidate pair of every sub-step, so the
// step's budget rests on their cost per call. Measures, apart and touching, the
// tests the step calls most, on one core, with the cases built by the collision
// test fixture, and prints ns and heap allocations per call. Aims: box node
// against box node at most 100 ns in mode 0 and 1 us in mode 1; sphere against
// triangle and the box gate of mesh bodies at most 100 ns. Required: no
// allocation in any call; mesh against mesh of 2,000 faces touching at a patch
// at most 0.5 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "bench/summary/summary_collector.h"
#include "tests/physics/collision/allocation_counter.h"
#include "tests/physics/collision/collision_fixture.h"

using allocation_counter::allocationCount;

namespace kro {
namespace {

using namespace collision_fixture;

// One world holding every case: bodies 0 and 1 for the pair tests, the triangle
// face, box nodes, a mesh edge and the two sphere meshes of each size.
struct BenchWorld {
  CollisionWorld w;
  TriangleMesh triangles{1};
  TriangleMesh edge{1};
  const MeshFace* face = nullptr;
  ObbNode unitNode = boxNode(2, Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  ObbNode bigNode = boxNode(2, Vec3(0, 0, 0), Vec3(2, 2, 2));
  MeshObject spheres[2][2];

  BenchWorld() {
    face = triangles.set(0, Vec3(-3, -3, 0), Vec3(0, 4, 0), Vec3(3, -3, 0), 1u << 14);
  }
  EnvPhysic& env() { return *w.env; }
};

BenchWorld* world = nullptr;

// A sphere mesh of about the given face count, placed at x, with world data,
// face radii and edge owner flags (an edge belongs to the face that runs it from
// the lower vertex index to the higher one) filled in as the mesh body set-up does.
void buildSphereMesh(MeshObject& mesh, int rings, float x) {
  mesh.makeSphere(1.0f, rings);
  mesh.computeNormals(kAllFaces, Tolerances{});
  mesh.POS = Vec3(x, 0, 0);
  mesh.updateWorldTransform();
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    MeshFace& fc = mesh.faces[f];
    Vec3 g(0, 0, 0);
    for (const MeshVertex* v : fc.vp) g = g.plus(v->position.x, v->position.y, v->position.z);
    g = g.dividedBy(3.0f);
    fc.radius = 0.0f;
    for (int k = 0; k < 3; ++k) {
      const Vec3 d = fc.vp[k]->position.minus(g.x, g.y, g.z);
      fc.radius = std::fmax(fc.radius, static_cast<float>(d.length()));
      fc.neighbour[k] = fc.v[k] < fc.v[k == 2 ? 0 : k + 1] ? 1 : 0;
    }
  }
}

void meshBody(Prop& prop, MeshObject& mesh) {
  prop.shapeType = kShapeMesh;
  prop.exactMesh = 1;
  prop.mesh = &mesh;
  prop.boundingRadius = 1.0f;
  place(prop, mesh.POS, identityOrientation());
}

// Sets the two bodies up for a case; touching or apart by the offset given.
using Setup = std::function<void(BenchWorld&, bool touching)>;
using Call = std::function<uint32_t(BenchWorld&)>;

void runCase(benchmark::State& state, const Setup& setup, const Call& call, bool touching) {
  BenchWorld& b = *world;
  setup(b, touching);
  EnvPhysic& env = b.env();
  uint32_t found = 0;
  call(b);  // storage the world keeps may grow on this first call
  const long before = allocationCount;
  for (auto _ : state) {
    env.contactCount = 0;
    found += call(b);
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["allocs_per_call"] = static_cast<double>(allocationCount - before) / calls;
  state.counters["touch_rate"] = static_cast<double>(found) / calls;
}

struct Case {
  std::string name;
  Setup setup;
  Call call;
};

void twoSpheres(BenchWorld& b, bool touching) {
  makeSphere(b.w.bodies[0], Vec3(0, 0, 0), 1.0f);
  makeSphere(b.w.bodies[1], Vec3(touching ? 1.5f : 3.0f, 0.2f, 0.1f), 1.0f);
}

void boxOnBox(BenchWorld& b, bool touching) {
  place(b.w.bodies[0], Vec3(0, touching ? 2.495f : 4.0f, 0), turn(0, 1, 0, 0.3f));
  place(b.w.bodies[1], Vec3(0, 0, 0), identityOrientation());
}

void sphereOnBoxNode(BenchWorld& b, bool touching) {
  place(b.w.bodies[0], Vec3(0, 0, 0), identityOrientation());
  makeSphere(b.w.bodies[1], Vec3(0.1f, touching ? 0.95f : 3.0f, 0), 0.5f);
}

void boxOverTriangle(BenchWorld& b, bool touching) {
  place(b.w.bodies[0], Vec3(0.2f, 0.3f, touching ? 0.4f : 3.0f), turn(0, 0, 1, 0.4f));
}

void capsules(BenchWorld& b, bool touching) {
  makeCapsule(b.w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
  makeCapsule(b.w.bodies[1], Vec3(touching ? 0.8f : 3.0f, 0.1f, 0), turn(0, 0, 1, 0.2f),
              Vec3(0, 1, 0), 2.0f, 0.5f);
}

void sphereMeshes(BenchWorld& b, int size, bool touching) {
  MeshObject* pair = b.spheres[size];
  // Unit spheres 1.98 apart overlap in a small cap; 2.5 apart they do not touch.
  pair[1].POS = Vec3(touching ? 1.98f : 2.5f, 0, 0);
  pair[1].updateWorldTransform();
  meshBody(b.w.bodies[0], pair[0]);
  meshBody(b.w.bodies[1], pair[1]);
}

}  // namespace
}  // namespace kro

int main(int argc, char** argv) {
  using namespace kro;
  benchmark::Initialize(&argc, argv);
  BenchWorld benchWorld;
  world = &benchWorld;
  // Sphere meshes of about 200 and 2,000 faces.
  const int rings[2] = {10, 32};
  for (int s = 0; s < 2; ++s) {
    buildSphereMesh(benchWorld.spheres[s][0], rings[s], 0.0f);
    buildSphereMesh(benchWorld.spheres[s][1], rings[s], 1.98f);
  }
  const Case cases[] = {
      {"collideSphereSphere", twoSpheres,
       [](BenchWorld& b) { return b.env().collideSphereSphere(0, 1, 1); }},
      {"sphereVsTriangle",
       [](BenchWorld& b, bool t) { makeSphere(b.w.bodies[0], Vec3(0.3f, 0.2f, t ? 0.45f : 3.0f), 0.5f); },
       [](BenchWorld& b) {
         const Vec3& p = b.w.bodies[0].position;
         return b.env().sphereVsTriangle(p.x, p.y, p.z, 0.5f, b.face, 1);
       }},
      {"obbNodeVsObbNode_mode0", boxOnBox,
       [](BenchWorld& b) { return b.env().obbNodeVsObbNode(0, 1, &b.unitNode, &b.bigNode, 0); }},
      {"obbNodeVsObbNode_mode1", boxOnBox,
       [](BenchWorld& b) { return b.env().obbNodeVsObbNode(0, 1, &b.unitNode, &b.bigNode, 1); }},
      {"obbNodeVsSphereProp_mode1", sphereOnBoxNode,
       [](BenchWorld& b) { return b.env().obbNodeVsSphereProp(0, 1, &b.unitNode, 1); }},
      {"obbTreeTouchesTriangle", boxOverTriangle,
       [](BenchWorld& b) { return b.env().obbTreeTouchesTriangle(0, &b.unitNode, b.face); }},
      {"obbNodeVsTriangle", boxOverTriangle,
       [](BenchWorld& b) { return b.env().obbNodeVsTriangle(0, &b.unitNode, b.face, 1); }},
      {"capsuleVsSphere", capsules,
       [](BenchWorld& b) {
         const Vec3& p = b.w.bodies[1].position;
         return b.env().capsuleVsSphere(0, 1, p.x, p.y, p.z, 0.5f, 1);
       }},
      {"collideCapsuleCapsule", capsules,
       [](BenchWorld& b) { return b.env().collideCapsuleCapsule(0, 1, 1); }},
      {"collideMeshMesh_small", [](BenchWorld& b, bool t) { sphereMeshes(b, 0, t); },
       [](BenchWorld& b) { return b.env().collideMeshMesh(0, 1, 1); }},
      {"collideMeshMesh_large", [](BenchWorld& b, bool t) { sphereMeshes(b, 1, t); },
       [](BenchWorld& b) { return b.env().collideMeshMesh(0, 1, 1); }},
  };
  for (const Case& c : cases) {
    for (const bool touching : {false, true}) {
      const std::string name = c.name + (touching ? "_touching" : "_apart");
      benchmark::RegisterBenchmark(name.c_str(), [&c, touching](benchmark::State& state) {
        runCase(state, c.setup, c.call, touching);
      });
    }
  }
  // The mesh edge: crossing the face inside, and lying wholly in front of it.
  for (const bool touching : {false, true}) {
    const std::string name = std::string("meshEdgeVsTriangle") + (touching ? "_touching" : "_apart");
    benchmark::RegisterBenchmark(name.c_str(), [touching](benchmark::State& state) {
      runCase(
          state,
          [](BenchWorld& b, bool t) {
            b.edge.set(0, Vec3(0.2f, 0.1f, 0.3f), Vec3(0.3f, 0.2f, t ? -0.1f : 0.1f), Vec3(9, 9, 9),
                       0);
          },
          [](BenchWorld& b) {
            return b.env().meshEdgeVsTriangle(&b.edge.mesh, 0, 1, b.face, kContactTriangle,
                                              b.face->mark, 1);
          },
          touching);
    });
  }
  SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::string names[2 * 12];
  int count = 0;
  for (const Case& c : cases) {
    names[count++] = c.name + "_apart";
    names[count++] = c.name + "_touching";
  }
  names[count++] = "meshEdgeVsTriangle_apart";
  names[count++] = "meshEdgeVsTriangle_touching";
  for (int i = 0; i < count; ++i) {
    std::printf("%s: %.1f ns/call, %.2f allocations/call, touch rate %.0f\n", names[i].c_str(),
                collector.cpuSeconds(names[i]) * 1e9, collector.counter(names[i], "allocs_per_call"),
                collector.counter(names[i], "touch_rate"));
  }
  for (int s = 0; s < 2; ++s) {
    sphereMeshes(benchWorld, s, true);
    benchWorld.env().contactCount = 0;
    benchWorld.env().collideMeshMesh(0, 1, 1);
    std::printf("collideMeshMesh_%s: %d faces, candidates touching %zu and %zu\n",
                s == 0 ? "small" : "large", benchWorld.spheres[s][0].faceCount,
                benchWorld.env().meshCandidatesA.size(), benchWorld.env().meshCandidatesB.size());
  }
  std::printf("collideMeshMesh_large_touching: %.3f ms (at most 0.5)\n",
              collector.cpuSeconds("collideMeshMesh_large_touching") * 1e3);
  for (auto& pair : benchWorld.spheres) {
    for (MeshObject& mesh : pair) mesh.freeMeshData();
  }
  return 0;
}
