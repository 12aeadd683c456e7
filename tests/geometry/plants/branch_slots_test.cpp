#include "geometry/plants/branch_object.h"

#include <gtest/gtest.h>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/container_registry.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {
namespace {

MeshObject* newBox() {
  MeshObject* mesh = new MeshObject();
  mesh->makeBox(1.0f, 1.0f, 1.0f);
  return mesh;
}

// A container the registry knows, as a filled one would be.
VertexBufferContainer* newRegisteredContainer() {
  VertexBufferContainer* container = new VertexBufferContainer();
  containerRegistry.add(container);
  return container;
}

int registeredCount() { return containerRegistry.list.count; }

TEST(BranchSlots, ConstructorValues) {
  const BranchObject b;
  EXPECT_EQ(b.shared, 0u);
  EXPECT_EQ(b.renderer, nullptr);
  for (int i = 0; i < kBranchLevels; ++i) {
    EXPECT_EQ(b.meshes[i], nullptr);
    EXPECT_EQ(b.containers[i], nullptr);
    EXPECT_EQ(b.accumulators[i], nullptr);
  }
  EXPECT_EQ(b.parameters, nullptr);
  EXPECT_EQ(b.mergedMesh, nullptr);
  EXPECT_EQ(b.mode, 0);
  EXPECT_EQ(b.prepared, 0);
  EXPECT_EQ(b.shadowExcluded, 0u);
  EXPECT_EQ(b.faceTotal, 0);
  EXPECT_EQ(b.vertexTotal, 0);
  const Vec3 zero{};
  EXPECT_EQ(b.vector.x, zero.x);
  EXPECT_EQ(b.vector.y, zero.y);
  EXPECT_EQ(b.vector.z, zero.z);
  EXPECT_EQ(b.boundsMin.x, 100000.0f);
  EXPECT_EQ(b.boundsMin.y, 100000.0f);
  EXPECT_EQ(b.boundsMin.z, 100000.0f);
  EXPECT_EQ(b.boundsMax.x, -100000.0f);
  EXPECT_EQ(b.boundsMax.y, -100000.0f);
  EXPECT_EQ(b.boundsMax.z, -100000.0f);
}

// The World releases the meshes after the post-load build and the slots when
// the scene is freed: each mesh and container is freed once (AddressSanitizer
// reports a second free) and the containers leave the registry.
TEST(BranchSlots, ReleaseThenReleaseSlotsFreesEachOnce) {
  const int before = registeredCount();
  BranchObject b;
  b.meshes[0] = newBox();
  b.meshes[3] = newBox();
  b.mergedMesh = newBox();
  b.containers[0] = newRegisteredContainer();
  b.containers[3] = newRegisteredContainer();
  ASSERT_EQ(registeredCount(), before + 2);

  b.release();
  for (const MeshObject* mesh : b.meshes) EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(b.mergedMesh, nullptr);
  EXPECT_NE(b.containers[0], nullptr);  // release keeps the drawables

  b.releaseSlots();
  for (const VertexBufferContainer* container : b.containers) EXPECT_EQ(container, nullptr);
  EXPECT_EQ(registeredCount(), before);

  b.release();  // a third call finds nothing left
  b.releaseSlots();
}

// A plant sharing another's slots forgets them and frees nothing; the owner
// frees them once.
TEST(BranchSlots, SharedRecordForgetsWithoutFreeing) {
  const int before = registeredCount();
  BranchObject owner;
  owner.meshes[1] = newBox();
  owner.containers[1] = newRegisteredContainer();
  owner.boundsMin = Vec3{-1.0f, -2.0f, -3.0f};
  owner.boundsMax = Vec3{1.0f, 2.0f, 3.0f};
  BranchParameters parameters;
  BranchObject copy;
  copy.shareMeshesFrom(&parameters, owner);
  EXPECT_EQ(copy.shared, 1u);
  EXPECT_EQ(copy.parameters, &parameters);
  EXPECT_EQ(copy.meshes[1], owner.meshes[1]);
  EXPECT_EQ(copy.containers[1], owner.containers[1]);
  EXPECT_EQ(copy.boundsMin.y, -2.0f);
  EXPECT_EQ(copy.boundsMax.z, 3.0f);

  copy.release();
  EXPECT_EQ(copy.meshes[1], nullptr);
  copy.releaseSlots();
  EXPECT_EQ(copy.containers[1], nullptr);
  EXPECT_EQ(copy.shared, 0u);
  EXPECT_EQ(owner.meshes[1]->faceCount, 12);  // still alive
  EXPECT_EQ(registeredCount(), before + 1);

  owner.releaseSlots();
  EXPECT_EQ(registeredCount(), before);
}

}  // namespace
}  // namespace kro
