// MeshObject: the one editable mesh of the engine. World objects, added objects,
// clones, primitives, plants, metaballs and the physics copies are all of it.
// Made with new and the constructor, sized with allocateArrays, filled by its
// producer; released with freeMeshData, then the destructor and delete.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"
#include "foundation/math/plane.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"
#include "geometry/mesh/collision_data.h"
#include "geometry/mesh/face_grid.h"
#include "geometry/mesh/lightmap_charts.h"
#include "geometry/mesh/mesh_records.h"
#include "geometry/tolerances.h"
#include "physics/prop.h"

namespace kro {

constexpr int kMaxMorphKeys = 512;
// Entries per vertex of vertexAdjacency: up to 31 indices and the -1 end mark.
constexpr int kAdjacencyStride = 32;
// The tag of the normal operations that selects every face.
constexpr uint32_t kAllFaces = 0xFFFFFFFF;
// matrixMode: worldMatrix holds the world transform and its writer keeps it current.
constexpr uint32_t kMatrixModeStored = 512;

class MeshObject {
 public:
  char name[128]{};
  uint32_t matrixMode{};
  int32_t vertexCount{};
  int32_t faceCount{};
  Vec3 POS{};
  Vec3 ROT{};  // Euler degrees
  Quaternion orientation{};  // w x y z; the rotation of a 3D object file's mesh node
  MeshVertex* vertices{};  // owned, new[]
  MeshFace* faces{};       // owned, new[]
  // Bone-influence records of the 3D object loader; not owned here.
  void* vertexInfluences{};
  Matrix4 worldMatrix{};     // used when matrixMode is kMatrixModeStored
  Matrix4 rotationMatrix{};  // its rotation-only part
  float boundRadius{};       // below 0: not computed yet
  float boundVolume{};
  Vec3 lightPosition{};  // the carried light of an added object
  Vec4 lightColour{};
  float lightIntensity{};  // -1: no carried light
  float lightRange{};
  uint8_t lightFlag{};
  CollisionData* collision{};  // owned
  Prop prop{};
  // Owned C-runtime block of kAdjacencyStride ints per vertex.
  int32_t* vertexAdjacency{};
  uint32_t castsShadow{};
  // Owned stand-ins: for the CSG's second operand and for the draw.
  MeshObject* childA{};
  MeshObject* childB{};
  int32_t lightSlots[16]{};
  Vec3 localBoundsMin{};
  Vec3 localBoundsMax{};
  // Slots 0..morphKeyCount-1 each own an array of vertexCount records (new[]).
  MorphKeyVertex* morphKeys[kMaxMorphKeys]{};
  int32_t morphKeyCount{};
  uint32_t objectType{};
  uint32_t effectFlag{};
  int32_t worldIndex{};
  uint32_t visible{};
  uint32_t reflectFlag{};
  float worldBounds[6]{};  // min x, max x, min y, max y, min z, max z
  Plane mirrorPlane{};
  float surfaceParams[20]{};
  int32_t mirror{};
  int32_t hitFace{};
  Vec3 hitPoint{};
  uint8_t geometryChanged{};
  uint8_t dynamic{};
  uint8_t copyFlag{};
  uint32_t visibilityDepth{};
  char* objectText{};  // owned C-runtime copy
  float spareFloat{};
  uint8_t drawFlags[8]{};
  // The script layer's link record; not owned here.
  void* links{};

  // An empty record: no arrays, identity matrices, the body constructed. Every
  // field without a stated start value is zero.
  MeshObject();
  // Destroys the embedded body only; owners call freeMeshData first.
  ~MeshObject();
  // The arrays are owned through raw pointers: copies go through clone().
  MeshObject(const MeshObject&) = delete;
  MeshObject& operator=(const MeshObject&) = delete;

  // --- record (mesh_object.cpp) ---
  // New arrays of unset records; whatever the record held before is not released.
  void allocateArrays(int32_t newVertexCount, int32_t newFaceCount);
  void resolveFaceVertexPointers();
  void setFaceTexture(uint16_t id);
  // A deep copy of geometry, morph keys, object text, name and the carried
  // properties; everything else has the constructor's values. The caller owns it.
  MeshObject* clone() const;
  // The fields every mesh derived from another takes over: POS, ROT, the mirror
  // plane and surface values, mirror, the light slots, objectType, effectFlag,
  // worldIndex and copyFlag.
  void copyCarriedProperties(const MeshObject& source);
  // Releases the arrays, morph keys, collision block, object text and both
  // children; a second call does nothing. vertexAdjacency is left alone.
  void freeMeshData();

  // --- transforms, bounds and marks (mesh_transform.cpp, mesh_bounds.cpp) ---
  void updateWorldTransform();
  void transformVertices(const Matrix4& positionMatrix, const Matrix4& normalMatrix);
  void applyTransform(Matrix4 positionMatrix, Matrix4 normalMatrix);
  Vec3& boundingBoxCentre(Vec3& out) const;
  void recentreOnBoundingBox();
  Vec3& centroid(Vec3& out) const;
  void recentreOnCentroid();
  double boundingRadius() const;
  double boundingBoxVolume() const;
  void flipWinding(uint32_t negateNormals);
  void clearMarks();
  void fillVertexParameter(int slot, char mode);
  void addQuad(int i, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

  // --- adjacency and flood fills (mesh_adjacency.cpp) ---
  int32_t faceAcrossEdge01(int f) const;
  int32_t faceAcrossEdge12(int f) const;
  int32_t faceAcrossEdge20(int f) const;
  void floodFillConnected(int f, int seed, uint32_t mark);
  void floodFillCoplanarTag(int f, int seed, uint32_t mark, const Tolerances& t);
  void floodFillCoplanarRegion(int f, int seed, uint32_t group, uint32_t mark, const Tolerances& t);
  void markCoplanarRegion(int f, uint32_t mark, const Tolerances& t);
  void markPlaneGroup(int f, uint32_t group, const Tolerances& t);
  // Lists for every vertex the vertices within t.coplanar of it.
  void buildVertexAdjacency(const Tolerances& t);
  void freeVertexAdjacency();

  // --- normals (mesh_normals.cpp) ---
  // The smooth passes give a face's normal to every vertex within t.point of a
  // corner (or in the corner's adjacency list); the morph keys' normals come
  // from smooth passes over adjacency built with t.coplanar.
  bool accumulateFaceNormal(MeshFace& face);
  void accumulateFaceNormalAdjacency(MeshFace& face, const Tolerances& t);
  void accumulateFaceNormalAlt(MeshFace& face, const Tolerances& t);
  void computeNormals(uint32_t tag, const Tolerances& t);
  // computeNormals for a record without morph keys, such as a primitive just
  // filled: no tolerance is read.
  void computeNormalsWithoutMorphKeys(uint32_t tag);
  void computeNormalsWithAdjacency(uint32_t tag, const Tolerances& t);
  void smoothNormalsByGroup(uint32_t tag, const Tolerances& t);
  void smoothNormalsByGroupAlt(uint32_t tag, const Tolerances& t);
  void computeNormalsPerGroup(const Tolerances& t);
  void computeNormalsPerGroupAlt(const Tolerances& t);

  // --- welding and derived copies (mesh_weld.cpp, mesh_derived_copies.cpp) ---
  // Each returns a new record owned by the caller; the source keeps its
  // geometry but its vertex flag and newIndex words are used as work fields.
  // Vertices closer than the tolerance merge into the last earlier vertex
  // within it; faces whose three corners merge are dropped. Each face's group
  // holds its source face index.
  MeshObject* weldedCopy(float tolerance);
  MeshObject* weldedCopyDefault(const Tolerances& t);
  // Merge vertices within t.point * scale that also share both texture
  // coordinate sets; faces with two merged corners are dropped, face uv cleared
  // and normals recomputed.
  MeshObject* weldByPositionAndUv(float scale, const Tolerances& t);
  // As weldByPositionAndUv on position alone; morph keys follow the kept vertices.
  MeshObject* weldByPosition(float scale, const Tolerances& t);
  MeshObject* extractMarkedFaces(uint32_t mark);
  // id >= 0: the faces of texture id; id < 0: every face not of texture -id - 1.
  MeshObject* extractFacesByTexture(int32_t id);
  // Every face reversed, every face and vertex normal negated.
  MeshObject* invertedCopy() const;
  // The inverted copy moved into the destination record, whose previous arrays
  // are not released; returns the destination.
  MeshObject* invertedCopyInto(MeshObject& destination) const;
  void invertWithNormals();
  // Every vertex moved onto the sphere of the bounding radius.
  MeshObject* normalisedCopy() const;
  // A reversed second face on its own vertices for every face.
  MeshObject* doubleSidedCopy() const;

  // --- subdivision (mesh_subdivision.cpp) ---
  // New records in which the chosen faces are split one-to-four through their
  // edge midpoints, the children in place of the parent. Split edges share one
  // midpoint; unsplit neighbours keep their edge (T-junctions stay). Every face
  // mark and group of the result is 0; normals are not recomputed.
  MeshObject* subdivide() const;
  MeshObject* subdivideMarked(uint32_t mark) const;
  // Splits the faces with an edge longer than maxLength; the source faces'
  // group becomes 2 where split and 0 elsewhere.
  MeshObject* subdivideLongEdges(float maxLength);
  // A plain copy when the mesh has more than limit faces.
  MeshObject* subdivideLongEdgesLimited(float maxLength, int limit);

  // --- coplanar re-triangulation (mesh_retriangulate.cpp) ---
  // Each returns a new mesh owned by the caller in which every connected
  // coplanar region (seeded by a face whose normal is longer than 0.5) is
  // triangulated afresh from its outline, with the seed's texture, lightmap
  // blocks and material. The source's face mark, group and neighbour words are
  // used as work fields; its face normals must be set.
  // Regions are formed per mark value 0 .. markCount - 1 and keep it; chains
  // that do not close are left out. The triangulator's failed flag tells of a
  // triangle turned against its region.
  MeshObject* retriangulateRegions(int32_t markCount, const Tolerances& t);
  // Every outline chain becomes a loop; marks of the result are 0.
  MeshObject* retriangulateRegionsAfterCsg(const Tolerances& t);
  // retriangulateRegionsAfterCsg on a copy welded by position and texture
  // coordinates, which is released.
  MeshObject* weldAndRetriangulate(const Tolerances& t);

  // --- lightmap charts (lightmap_charts.cpp) ---
  // Charts numbered 1..N into the face marks, uv1 set over each chart's frame
  // (0..1 when fullRecords, else inset by half a lightmap texel). Returns N + 2
  // zeroed records, record k written for chart k when it got a frame; the
  // caller owns the array (delete[]).
  LightmapChart* buildLightmapCharts(int fullRecords, const Tolerances& t);

  // --- primitives (primitives.cpp, primitive_spheres.cpp) ---
  // Each fills an empty record and names it "OBJ". Counts below a primitive's
  // minimum, or so large that its arrays could not be indexed, leave it empty.
  void makeBox(float w, float h, float d);
  void makeSharedVertexBox(float w, float h, float d);
  void makePlane(float s);
  void makeCylinder(float height, float radius, int n);
  void makeSphere(float radius, int n);
  // Smooth normals over the vertices within t.point of each other.
  void makeAsinSphere(float radius, int n, int mirrorU, const Tolerances& t);
  void makeAsinSphereLinearU(float radius, int n, const Tolerances& t);
  void makeTube(float height, float r1, float r2, int n);
  // With exactly 3 segments the bottom ring draws three values from kro::rand.
  void makeFlaredTube(float height, float r1, float r2, int n);
  void applySphericalUv();
  void scaleUv(float su, float sv);

  // --- segment hits and collision data (segment_hits.cpp, collision_data.cpp, face_grid.cpp) ---
  // World space: true when the segment's ends lie strictly on opposite sides of
  // the face's plane and the crossing is inside the face or on an edge; the
  // crossing goes to hitPoint.
  bool segmentHitsFace(const Vec3& start, const Vec3& end, const MeshFace& face);
  // True when the segment crosses a face farther from start than reference;
  // hitFace is then the first such face in index order (not the nearest), and
  // otherwise the last crossed face, if any.
  bool findSegmentHit(const Vec3& start, const Vec3& end, const Vec3& reference);
  // True when a vertex of this mesh lies closer than 0.1 to one of the other
  // (world positions). A pair that is not finite never counts. Both worldBounds
  // must hold their mesh's vertices: boxes apart on any axis end the test.
  bool boundsOverlap(const MeshObject& other) const;
  // Rebuilds collision (the edge list over vertices welded within
  // t.point), the face radii and the edge-owner flags in neighbour.
  void buildCollisionData(const Tolerances& t);
  // A new grid of at most 4 cells per axis over the local box, with `cells`
  // along the longest side; assigns every vertex and face its cell. The caller
  // owns the grid (a body keeps it in Prop::faceGrid).
  FaceGrid* buildFaceGrid(int32_t cells);
};

// Frees the mesh's vertex adjacency when the scope ends, however it ends: a
// pass that builds the adjacency keeps it in the mesh, where freeMeshData
// leaves it, so an allocation that fails inside the pass must not strand it.
// Made before buildVertexAdjacency, which can fail after taking its block.
struct VertexAdjacencyRelease {
  MeshObject& mesh;
  ~VertexAdjacencyRelease() { mesh.freeVertexAdjacency(); }
};

// Frees a mesh's data and deletes the mesh its owner made with new, leaving
// the owner's pointer null, so a second release does nothing.
inline void releaseMesh(MeshObject*& mesh) {
  if (mesh == nullptr) return;
  mesh->freeMeshData();
  delete mesh;
  mesh = nullptr;
}

}  // namespace kro
