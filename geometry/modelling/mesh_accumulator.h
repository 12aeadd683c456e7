// MeshAccumulator: a merged mesh under construction in arrays that its owner
// sizes and hands over with attach (the World's pools, the modelling language,
// the plants). Meshes are appended in local or world coordinates, welded, per
// plane or per face; the gathering then gets adjacency and region marks in
// place, or becomes a new MeshObject.
#pragma once

#include <cstdint>

#include "geometry/mesh/mesh_records.h"
#include "geometry/modelling/accumulator_search.h"
#include "geometry/tolerances.h"

namespace kro {

class MeshObject;

struct MeshAccumulator {
  int32_t vertexCount = 0;
  int32_t faceCount = 0;
  MeshVertex* vertices = nullptr;  // owned by whoever allocated it
  MeshFace* faces = nullptr;
  // Room in the two arrays. 0 until attach, so an owner that never attached
  // its arrays has every append refused.
  int32_t vertexCapacity = 0;
  int32_t faceCapacity = 0;

  MeshAccumulator() = default;
  // The search structures describe one record's arrays only.
  MeshAccumulator(const MeshAccumulator&) = delete;
  MeshAccumulator& operator=(const MeshAccumulator&) = delete;

  // Hands the record its arrays and their room and empties it. A negative room
  // or a null array counts as no room.
  void attach(MeshVertex* vertexArray, MeshFace* faceArray, int32_t vertexRoom, int32_t faceRoom);
  // Empties the record for a new gathering; the arrays and their room stay.
  void reset();
  // Deletes both arrays (allocated with new[]) and leaves the record empty with
  // no room.
  void releaseArrays();

  // Each append returns false and leaves the counts and the gathered records as
  // they were when the result would not fit in the room left. Fields of the
  // gathered records that an append does not take over are zero.

  // The mesh in its local coordinates, skin weights included.
  bool appendMesh(const MeshObject& mesh);
  // The mesh in world coordinates; the caller has run updateWorldTransform.
  bool appendWorldMesh(const MeshObject& mesh);
  // A copy of the mesh welded within the tolerance, without its morph keys and
  // in world coordinates; each vertex reuses the last gathered vertex nearer
  // than the tolerance, and faces that collapse or turn over are dropped. The
  // mesh itself is left as it was.
  bool appendWorldMeshWelded(const MeshObject& mesh, float tolerance, const Tolerances& t);
  // Plane by plane, each plane with vertices of its own (shared within the
  // plane); faces are copied whole with their new indices. Rewrites the mesh's
  // face group and vertex flag and newIndex words (the groups also when the
  // append is refused). Faces share a plane within the tolerances of t.
  bool appendMeshByPlaneGroups(MeshObject& mesh, const Tolerances& t);
  // Every face with three vertices of its own, uv0 shifted per face by
  // truncate(smallest) + 1 in u and in v. Rewrites the same work words.
  bool appendMeshPerFaceRebasedUv(MeshObject& mesh);

  // Points each gathered face's vp at the gathered vertices its v names.
  void resolveFaceVertexPointers();
  // A new mesh at position and rotation 0 with copies of the gathered records;
  // the caller owns it (freeMeshData, then delete).
  MeshObject* buildMesh() const;

  // Runs a modelling program (model_script.h) over copies of up to four meshes,
  // OBJ1..OBJ4, null for none; the meshes themselves are not changed. At END
  // the program's current object is appended here in world coordinates; a
  // text that ends before END appends nothing. The program's welds and
  // re-triangulations use the tolerances of t.
  void runModelScript(const char* text, const MeshObject* mesh1, const MeshObject* mesh2, const MeshObject* mesh3,
                      const MeshObject* mesh4, const Tolerances& t);
  // The program with the mesh as OBJ1 and no other inputs.
  void runModelScriptOnMesh(const char* text, const MeshObject* mesh, const Tolerances& t);

  // Fills the neighbour words of every gathered face: the face across each
  // edge with the edge reversed, kNoFace for none.
  void buildFaceAdjacency();
  // Marks with mark the faces connected to f through neighbour words whose mark
  // is 0 and whose normal lies within the coplanar tolerance of the seed's.
  void floodFillCoplanar(int f, int seed, uint32_t mark, const Tolerances& t);
  // The lowest other gathered face holding edge 0-1 (1-2, 2-0) of face f
  // reversed, or -1.
  int32_t faceAcrossEdge01(int f);
  int32_t faceAcrossEdge12(int f);
  int32_t faceAcrossEdge20(int f);

 private:
  bool hasRoom(int64_t newVertices, int64_t newFaces) const;
  // Starts a new gathering: the search structures no longer describe it.
  void beginGathering();
  int32_t faceAcrossEdge(int f, int k);
  // Appends the mesh's face groups 1..groupCount, each on vertices of its own.
  bool appendGroups(MeshObject& mesh, uint32_t groupCount, bool rebaseUv);

  // Bumped by attach, reset and releaseArrays; the vertex grid and the edge
  // index are valid only for the generation they were built in.
  uint64_t generation = 0;
  AccumulatorVertexGrid vertexGrid;
  AccumulatorEdgeIndex edgeIndex;
};

// True when one corner of the face has two edges of at least 0.001 and a
// non-zero cross product; the face's normal then receives that corner's unit
// normal. Otherwise false and the face is untouched.
bool faceIsNonDegenerate(MeshFace& face, const MeshVertex* vertices);

}  // namespace kro
