/*
 * Checks the operations that derive one mesh from another: extraction of faces by texture or mark,
 * inversion as a copy or in place, projection onto a sphere, and a two-sided copy. The tests first
 * build a small source whose field values encode their own indices, then run one operation and
 * read those values back to see which source element landed where. They also pin down what travels
 * along, since the operations differ in whether name, text, morph keys and carried properties come
 * with the geometry.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "geometry/geometry.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// Four separate triangles with textures 3, 5, 3 and 0xFFFF (read as -1) and
// marks 1, 2, 1, 2; two morph keys, a name, a text and carried properties.
void buildTextured(MeshObject& mesh) {
  buildMesh(mesh,
            {{0, 0, 0},
             {1, 0, 0},
             {0, 1, 0},
             {2, 0, 0},
             {3, 0, 0},
             {2, 1, 0},
             {4, 0, 0},
             {5, 0, 0},
             {4, 1, 0},
             {6, 0, 0},
             {7, 0, 0},
             {6, 1, 0}},
            {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}});
  const uint16_t textures[4] = {3, 5, 3, 0xFFFF};
  for (int f = 0; f < 4; ++f) {
    mesh.faces[f].texture = textures[f];
    // Marks alternate 1, 2, 1, 2, so mark 2 picks faces 1 and 3, which are not adjacent in the
    // array and force a renumbering of vertices.
    mesh.faces[f].mark = static_cast<uint32_t>(f % 2 + 1);
    mesh.faces[f].uvMap0 = f + 100;
    mesh.faces[f].uvMap1 = f + 200;
    // Set to a non-zero value so that a 0 in an extracted face proves the field was left behind.
    mesh.faces[f].group = 77;
  }
  for (int i = 0; i < 12; ++i) {
    // uv0.x holds the vertex's own index and so identifies the source vertex after an extraction
    // has renumbered it.
    mesh.vertices[i].uv0.set(static_cast<float>(i), 0.0f);
    mesh.vertices[i].weights[3] = 0.5f;
    mesh.vertices[i].bones[0] = 2;
  }
  std::strcpy(mesh.name, "PIECES");
  mesh.objectType = 55;
  mesh.ROT.set(0, 90, 0);
  // "SPEED 2" is 7 characters, which with the terminator fills the 8 bytes exactly; a longer text
  // needs a larger block.
  mesh.objectText = static_cast<char*>(std::calloc(8, 1));
  std::strcpy(mesh.objectText, "SPEED 2");
  mesh.morphKeyCount = 2;
  for (int k = 0; k < 2; ++k) {
    // One entry per mesh vertex. Position (k, i, 0) names the key and the vertex, so a wrongly
    // mapped entry shows up in the comparison.
    mesh.morphKeys[k] = new MorphKeyVertex[12];
    for (int i = 0; i < 12; ++i) {
      mesh.morphKeys[k][i].position.set(static_cast<float>(k), static_cast<float>(i), 0.0f);
      mesh.morphKeys[k][i].normal.set(0, 0, 1);
    }
  }
}

// An id of 0 or more keeps the faces with that texture, while a negative id keeps those whose
// texture differs from -id - 1. So -4 drops texture 3 and leaves faces 1 and 3, and -6 drops
// texture 5 and leaves three faces. -1 keeps all four, although the last face's texture also reads
// as -1. INT_MIN is listed because negating it directly would overflow an int.
TEST(ExtractFacesByTexture, ChoosesByTextureId) {
  struct Case {
    int32_t id;
    int32_t faces;
    uint32_t firstCorner0Source;  // source vertex behind the first kept face's corner 0
  };
  const Case kCases[] = {
      {3, 2, 0},
      {5, 1, 3},
      {-4, 2, 3},
      {-6, 3, 0},
      {-1, 4, 0},
      {7, 0, 0},
      // The texture word reads signed, so 0xFFFF is never id 65535.
      {65535, 0, 0},
      {INT_MIN, 4, 0},
  };
  for (const Case& c : kCases) {
    OwnedMesh source;
    buildTextured(source.mesh);
    const OwnedResult part(source.mesh.extractFacesByTexture(c.id));
    ASSERT_EQ(part->faceCount, c.faces) << c.id;
    // The source triangles share no vertices, so each kept face brings exactly three.
    EXPECT_EQ(part->vertexCount, 3 * c.faces) << c.id;
    // With no face kept there is no faces[0] to read. For id 5 the first kept face is source face
    // 1, whose corner 0 is vertex 3, so uv0.x must be 3.
    if (c.faces > 0) {
      EXPECT_FLOAT_EQ(part->faces[0].vp[0]->uv0.x, static_cast<float>(c.firstCorner0Source));
      // The source weight is 0.5, so a 0 here shows that this extraction leaves the weights out,
      // unlike extractMarkedFaces.
      EXPECT_EQ(part->vertices[0].weights[3], 0.0f);
    }
    expectPointersInto(*part.mesh);
    // No name, no carried properties, no keys, no text.
    EXPECT_STREQ(part->name, "");
    EXPECT_EQ(part->objectType, 0u);
    expectVec(part->ROT, 0, 0, 0);
    EXPECT_EQ(part->morphKeyCount, 0);
    EXPECT_EQ(part->objectText, nullptr);
  }
}

// Faces 1 and 3 become 0 and 1, and source vertices 3..5 and 9..11 become 0..5. Kept face 1 is
// therefore source face 3: it starts at new vertex 3, and its uvMap0 is 100 + 3.
TEST(ExtractMarkedFaces, KeepsSurfaceFieldsKeysAndText) {
  OwnedMesh source;
  buildTextured(source.mesh);
  const OwnedResult part(source.mesh.extractMarkedFaces(2));
  ASSERT_EQ(part->faceCount, 2);
  ASSERT_EQ(part->vertexCount, 6);
  EXPECT_EQ(part->faces[1].v[0], 3u);
  EXPECT_EQ(part->faces[1].texture, 0xFFFF);
  EXPECT_EQ(part->faces[1].uvMap0, 103);
  EXPECT_EQ(part->faces[1].uvMap1, 203);
  EXPECT_EQ(part->faces[1].mark, 2u);
  // group is not one of the copied fields.
  EXPECT_EQ(part->faces[1].group, 0u);
  EXPECT_FLOAT_EQ(part->vertices[3].uv0.x, 9.0f);
  EXPECT_FLOAT_EQ(part->vertices[3].weights[3], 0.5f);
  EXPECT_EQ(part->vertices[3].bones[0], 2);
  ASSERT_EQ(part->morphKeyCount, 2);
  EXPECT_NE(part->morphKeys[1], source.mesh.morphKeys[1]);
  // New vertex 3 was source vertex 9, so its entry in key 1 reads (1, 9, 0); keys are reduced with
  // the same vertex mapping as the mesh.
  expectVec(part->morphKeys[1][3].position, 1, 9, 0);
  EXPECT_STREQ(part->name, "PIECES");
  EXPECT_EQ(part->objectType, 55u);
  ASSERT_NE(part->objectText, nullptr);
  EXPECT_NE(part->objectText, source.mesh.objectText);
  EXPECT_STREQ(part->objectText, "SPEED 2");
}

TEST(ExtractMarkedFaces, UnusedMarkGivesEmptyMeshWithKeysAndName) {
  OwnedMesh source;
  buildTextured(source.mesh);
  const OwnedResult part(source.mesh.extractMarkedFaces(42));
  EXPECT_EQ(part->vertexCount, 0);
  EXPECT_EQ(part->faceCount, 0);
  // The key count follows the source even when no vertex is left for the keys to describe.
  EXPECT_EQ(part->morphKeyCount, 2);
  EXPECT_STREQ(part->name, "PIECES");
  EXPECT_STREQ(part->objectText, "SPEED 2");
}

// One triangle with distinct corner coordinates and a stored normal.
void buildTriangle(MeshObject& mesh) {
  buildMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  for (int k = 0; k < 3; ++k) mesh.faces[0].uv[k].set(static_cast<float>(k), 0.5f);
  // Corners 0, 1, 2 run so that the normal is -z by the convention computeNormals uses, so the
  // stored normal agrees with the winding.
  mesh.faces[0].normal.set(0, 0, -1);
  for (int i = 0; i < 3; ++i) {
    mesh.vertices[i].normal.set(0, 0, -1);
    // Differs from the normal so that the inversion test can tell a field that is kept from one
    // that is negated.
    mesh.vertices[i].worldNormal.set(1, 0, 0);
  }
  std::strcpy(mesh.name, "TRI");
  mesh.effectFlag = 1;
}

// Inversion swaps corners 1 and 2 together with their uv, and negates face and vertex normals, but
// leaves worldNormal alone. Since a swap and a negation each undo themselves, a second inversion
// must give back the source values.
TEST(InvertedCopy, ReversesAndTwiceRestores) {
  OwnedMesh source;
  buildTriangle(source.mesh);
  const OwnedResult once(source.mesh.invertedCopy());
  const MeshFace& f = once->faces[0];
  EXPECT_EQ(f.v[0], 0u);
  EXPECT_EQ(f.v[1], 2u);
  EXPECT_EQ(f.v[2], 1u);
  EXPECT_FLOAT_EQ(f.uv[1].x, 2.0f);
  EXPECT_FLOAT_EQ(f.uv[2].x, 1.0f);
  expectVec(f.normal, 0, 0, 1);
  expectVec(once->vertices[1].normal, 0, 0, 1);
  expectVec(once->vertices[1].worldNormal, 1, 0, 0);
  EXPECT_STREQ(once->name, "TRI");
  EXPECT_EQ(once->effectFlag, 1u);
  expectPointersInto(*once.mesh);

  const OwnedResult twice(once->invertedCopy());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(twice->faces[0].v[k], source.mesh.faces[0].v[k]);
    EXPECT_FLOAT_EQ(twice->faces[0].uv[k].x, source.mesh.faces[0].uv[k].x);
  }
  expectVec(twice->faces[0].normal, 0, 0, -1);
  expectVec(twice->vertices[0].normal, 0, 0, -1);
}

TEST(InvertedCopyInto, DestinationTakesTheNewArrays) {
  OwnedMesh source;
  buildTriangle(source.mesh);
  OwnedMesh destination;
  // Both values differ from a new record's 1 and -1, so the checks below can see that they were
  // reset.
  destination.mesh.castsShadow = 0;
  destination.mesh.boundRadius = 5.0f;
  MeshObject* const returned = source.mesh.invertedCopyInto(destination.mesh);
  EXPECT_EQ(returned, &destination.mesh);
  ASSERT_EQ(destination.mesh.faceCount, 1);
  EXPECT_EQ(destination.mesh.faces[0].v[1], 2u);
  EXPECT_STREQ(destination.mesh.name, "TRI");
  // The rest of the record is a fresh one's.
  EXPECT_EQ(destination.mesh.castsShadow, 1u);
  EXPECT_FLOAT_EQ(destination.mesh.boundRadius, -1.0f);
  expectPointersInto(destination.mesh);
}

// Same reversal as the copying forms, done on the mesh's own arrays.
TEST(InvertWithNormals, ReversesInPlace) {
  OwnedMesh mesh;
  buildTriangle(mesh.mesh);
  mesh.mesh.invertWithNormals();
  EXPECT_EQ(mesh.mesh.faces[0].v[1], 2u);
  expectVec(mesh.mesh.faces[0].normal, 0, 0, 1);
  expectVec(mesh.mesh.vertices[2].normal, 0, 0, 1);
  expectPointersInto(mesh.mesh);
}

// The radius is the largest distance from the origin, here 2 from vertex 1. Vertex 2 has length 1,
// so (0, 0.6, 0.8) is scaled by 2 to (0, 1.2, 1.6), while its normal is copied unchanged.
TEST(NormalisedCopy, MovesVerticesOntoTheBoundingSphere) {
  OwnedMesh source;
  buildMesh(source.mesh, {{1, 0, 0}, {0, -2, 0}, {0, 0.6f, 0.8f}, {0, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
  source.mesh.vertices[2].normal.set(0, 1, 0);
  source.mesh.lightSlots[0] = 3;
  const OwnedResult sphere(source.mesh.normalisedCopy());
  expectVec(sphere->vertices[0].position, 2, 0, 0);
  expectVec(sphere->vertices[1].position, 0, -2, 0);
  expectVec(sphere->vertices[2].position, 0, 1.2f, 1.6f);
  expectVec(sphere->vertices[2].normal, 0, 1, 0);
  // A vertex at the origin has no direction and stays where it is.
  expectVec(sphere->vertices[3].position, 0, 0, 0);
  EXPECT_EQ(sphere->faceCount, 2);
  EXPECT_EQ(sphere->lightSlots[0], 3);
  expectPointersInto(*sphere.mesh);
}

// The second side uses vertices 3..5, so corners 0, 1, 2 become 3, 5, 4. It needs its own vertices
// because a shared vertex could hold only one of the two opposite normals.
TEST(DoubleSidedCopy, SecondSideIsReversedOnItsOwnVertices) {
  OwnedMesh source;
  buildTriangle(source.mesh);
  const OwnedResult both(source.mesh.doubleSidedCopy());
  ASSERT_EQ(both->vertexCount, 6);
  ASSERT_EQ(both->faceCount, 2);
  EXPECT_EQ(both->faces[1].v[0], 3u);
  EXPECT_EQ(both->faces[1].v[1], 5u);
  EXPECT_EQ(both->faces[1].v[2], 4u);
  // The uv stay in their corner slots here, whereas invertedCopy gives 2 for the same corner.
  EXPECT_FLOAT_EQ(both->faces[1].uv[1].x, 1.0f);
  expectVec(both->faces[0].normal, 0, 0, -1);
  expectVec(both->faces[1].normal, 0, 0, 1);
  expectVec(both->vertices[0].normal, 0, 0, -1);
  expectVec(both->vertices[4].normal, 0, 0, 1);
  EXPECT_STREQ(both->name, "TRI");
  expectPointersInto(*both.mesh);
}

}  // namespace
}  // namespace kro
