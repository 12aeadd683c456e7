// The poisoned new[] of the formats tests and the field-by-field record compare.
#include "tests/formats/poisoned_arrays.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// -1: new[] returns the bytes as the heap has them.
std::atomic<int> poisonValue{-1};

// Backs the throwing new[]. A request for 0 bytes becomes 1, because malloc(0) may return null and
// new[] must not; a real failure is thrown as bad_alloc.
void* poisonedAllocation(size_t bytes) {
  void* const p = std::malloc(bytes > 0 ? bytes : 1);
  if (p == nullptr) throw std::bad_alloc();
  // Relaxed order is enough, as the value is used by itself and no other data is published through
  // it.
  const int value = poisonValue.load(std::memory_order_relaxed);
  if (value >= 0) std::memset(p, value, bytes);
  return p;
}

}  // namespace

// The replaceable array forms: every new[] of the program, the engine's
// included, goes through the poison while one is set.
void* operator new[](size_t bytes) { return poisonedAllocation(bytes); }
// Repeats the steps of poisonedAllocation instead of calling it: that function throws when memory
// runs out, and an exception leaving a noexcept function ends the program. Here failure is
// returned as null, which must not be filled.
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  void* const p = std::malloc(bytes > 0 ? bytes : 1);
  const int value = poisonValue.load(std::memory_order_relaxed);
  if (p != nullptr && value >= 0) std::memset(p, value, bytes);
  return p;
}
// The array forms of delete are replaced together with those of new, since memory from malloc must
// go back through free. The size passed to the second form is not needed.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// Called by the language itself when a constructor throws during a nothrow new[].
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kro {

// A uint8_t is never negative, so no poison value, 0 included, can be taken for the -1 that means
// off.
ScopedArrayPoison::ScopedArrayPoison(uint8_t value) { poisonValue.store(value); }

// Switches the poison off instead of restoring an earlier value, so scopes do not nest: the end of
// an inner one also ends the outer one's poison. The value is shared by all threads.
ScopedArrayPoison::~ScopedArrayPoison() { poisonValue.store(-1); }

// Copies the records out, so they can be compared after the mesh is gone. Addresses inside the
// copied records still refer to the original and must not be followed then.
MeshRecords recordsOf(const MeshObject& mesh) {
  MeshRecords r;
  r.vertexCount = mesh.vertexCount;
  r.faceCount = mesh.faceCount;
  r.vertices.assign(mesh.vertices, mesh.vertices + mesh.vertexCount);
  r.faces.assign(mesh.faces, mesh.faces + mesh.faceCount);
  for (int32_t k = 0; k < mesh.morphKeyCount; ++k) {
    // A morph frame has no count of its own: it holds one record for each vertex of the mesh.
    r.morphKeys.emplace_back(mesh.morphKeys[k], mesh.morphKeys[k] + mesh.vertexCount);
  }
  return r;
}

namespace {

// Bitwise, so that a poison read as a NaN still compares.
#define EXPECT_SAME_FIELD(a, b, field, what, index)                                     \
  EXPECT_EQ(std::memcmp(&(a).field, &(b).field, sizeof((a).field)), 0)                  \
      << (what) << ": record " << (index) << ", field " #field

// Fields are compared one at a time because a memcmp of the whole record would include any
// padding, whose bytes may differ with the poison. It also lets a failure name the field.
void expectSameVertex(const MeshVertex& a, const MeshVertex& b, const char* what, size_t i) {
  EXPECT_SAME_FIELD(a, b, flag, what, i);
  EXPECT_SAME_FIELD(a, b, newIndex, what, i);
  EXPECT_SAME_FIELD(a, b, gridCell, what, i);
  EXPECT_SAME_FIELD(a, b, scratch, what, i);
  EXPECT_SAME_FIELD(a, b, position, what, i);
  EXPECT_SAME_FIELD(a, b, worldPosition, what, i);
  EXPECT_SAME_FIELD(a, b, normal, what, i);
  EXPECT_SAME_FIELD(a, b, worldNormal, what, i);
  EXPECT_SAME_FIELD(a, b, uv0, what, i);
  EXPECT_SAME_FIELD(a, b, uv1, what, i);
  EXPECT_SAME_FIELD(a, b, colour, what, i);
  EXPECT_SAME_FIELD(a, b, weights, what, i);
  EXPECT_SAME_FIELD(a, b, bones, what, i);
}

// The list is kept by hand: a field added to MeshFace is compared only once it has a line here.
void expectSameFace(const MeshFace& a, const MeshFace& b, const char* what, size_t i) {
  EXPECT_SAME_FIELD(a, b, v, what, i);
  EXPECT_SAME_FIELD(a, b, normal, what, i);
  EXPECT_SAME_FIELD(a, b, worldNormal, what, i);
  EXPECT_SAME_FIELD(a, b, uv, what, i);
  EXPECT_SAME_FIELD(a, b, extra, what, i);
  EXPECT_SAME_FIELD(a, b, neighbour, what, i);
  EXPECT_SAME_FIELD(a, b, mark, what, i);
  EXPECT_SAME_FIELD(a, b, drawScale, what, i);
  EXPECT_SAME_FIELD(a, b, gridCell, what, i);
  EXPECT_SAME_FIELD(a, b, radius, what, i);
  EXPECT_SAME_FIELD(a, b, texture, what, i);
  EXPECT_SAME_FIELD(a, b, texture2, what, i);
  EXPECT_SAME_FIELD(a, b, uvMap0, what, i);
  EXPECT_SAME_FIELD(a, b, uvMap1, what, i);
  EXPECT_SAME_FIELD(a, b, material, what, i);
  EXPECT_SAME_FIELD(a, b, drawn, what, i);
  EXPECT_SAME_FIELD(a, b, group, what, i);
}

void expectSameKey(const MorphKeyVertex& a, const MorphKeyVertex& b, const char* what, size_t i) {
  EXPECT_SAME_FIELD(a, b, position, what, i);
  EXPECT_SAME_FIELD(a, b, normal, what, i);
}

#undef EXPECT_SAME_FIELD

}  // namespace

void expectSameRecords(const MeshRecords& a, const MeshRecords& b, const char* what) {
  // The counts come first because the loops below take their bounds from a and index b with them.
  // A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_EQ(a.vertexCount, b.vertexCount) << what;
  ASSERT_EQ(a.faceCount, b.faceCount) << what;
  ASSERT_EQ(a.morphKeys.size(), b.morphKeys.size()) << what;
  for (size_t i = 0; i < a.vertices.size(); ++i) expectSameVertex(a.vertices[i], b.vertices[i], what, i);
  for (size_t i = 0; i < a.faces.size(); ++i) expectSameFace(a.faces[i], b.faces[i], what, i);
  for (size_t k = 0; k < a.morphKeys.size(); ++k) {
    // Equal vertex counts make the inner sizes equal too, for records built by recordsOf. The
    // index reported is the vertex, not the frame.
    for (size_t i = 0; i < a.morphKeys[k].size(); ++i) expectSameKey(a.morphKeys[k][i], b.morphKeys[k][i], what, i);
  }
}

}  // namespace kro
