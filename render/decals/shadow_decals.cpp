// Renderer::drawMeshObject: the shadow one moving object casts from one light
// onto the static lightmapped faces of the scene, written as decal triangles
// in the receiver planes. The caster's faces turned away from the light are cut
// by each receiver cell's light volume (a SolidBsp kept in the cell), the
// pieces inside are projected from the light onto the cell's plane, and each
// group of cells sharing texture and lightmap blocks becomes one draw group
// whose lightmap is the layer of the receiver's other lights.
#include <algorithm>
#include <cstdint>

#include "foundation/math/matrix4.h"
#include "geometry/bsp/face_tree.h"
#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/fixed_object.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "geometry/vector_ops.h"
#include "physics/prop.h"
#include "render/decals/decal_work.h"
#include "render/renderer.h"

namespace kro {

namespace {

// Caster flag words: the world transform from the embedded body.
constexpr uint32_t kMatrixModeBody = 0x100;
// The lightmap layer of each three-bit light mask, as an offset from the
// cell's first block; -1: the mask has no layer and block 0 stands in.
constexpr int32_t kLayerOfMask[8] = {-1, 0, 2, 3, 4, 5, 6, 7};
// Receiver faces carry their light mask in the low three bits of the mark.
constexpr uint32_t kLightMaskBits = 0x7;
// The pyramid around the caster: its base corners lie this far beyond the
// caster's centre, through points this share of the radius off the centre.
constexpr float kPyramidReach = 5.0f;
constexpr float kPyramidSpread = 0.25f;
// Decal indices are 16-bit with no base vertex.
constexpr int32_t kIndexedVertexLimit = 65536;
// Work polygon states once cut: inside the light volume, or not.
constexpr uint16_t kPolygonInside = 1;
constexpr uint16_t kPolygonOutside = 0;

struct CasterTransform {
  Matrix4 position;
  Matrix4 normal;  // rotation only
};

CasterTransform casterTransform(const MeshObject& caster) {
  CasterTransform t{};
  if ((caster.matrixMode & kMatrixModeBody) != 0) {
    caster.prop.worldMatrix(t.position);
    caster.prop.rotationMatrix(t.normal);
  } else if ((caster.matrixMode & kMatrixModeStored) != 0) {
    t.position = caster.worldMatrix;
    t.normal = caster.rotationMatrix;
  } else {
    t.position.setIdentity();
    t.position.rotateEulerDegrees(caster.ROT.x, caster.ROT.y, caster.ROT.z);
    t.normal = t.position;
    t.position.translate(caster.POS.x, caster.POS.y, caster.POS.z);
  }
  return t;
}

bool cornersInMesh(const MeshObject& mesh, const MeshFace& face) {
  const uint32_t count = static_cast<uint32_t>(mesh.vertexCount);
  return face.v[0] < count && face.v[1] < count && face.v[2] < count;
}

Vec3 along(const Vec3& from, float s, const Vec3& direction) {
  return Vec3(from.x + s * direction.x, from.y + s * direction.y, from.z + s * direction.z);
}

// The receiver cells in the pyramid from just before the caster (towards the
// light) to the corners beyond it.
LinkedList<DrawCell*>* queryLightPyramid(FixedObject& receiver, const Vec3& centre, float radius, const Vec3& light,
                                         float pointTolerance) {
  const Vec3 d = unit3(sub3(light, centre));
  Vec3 up{};
  up.setPerpendicularAxis(d.x, d.y, d.z, 0, pointTolerance);
  Vec3 side{};
  side.setPerpendicularAxis(d.x, d.y, d.z, 1, pointTolerance);
  float points[15] = {};
  const Vec3 apex = along(centre, radius, d);
  points[0] = apex.x;
  points[1] = apex.y;
  points[2] = apex.z;
  const float signs[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}};
  for (int k = 0; k < 4; ++k) {
    const Vec3 offset(up.x * signs[k][0] + side.x * signs[k][1], up.y * signs[k][0] + side.y * signs[k][1],
                      up.z * signs[k][0] + side.z * signs[k][1]);
    const Vec3 n = unit3(sub3(along(centre, kPyramidSpread * radius, offset), light));
    const Vec3 corner = along(centre, kPyramidReach, n);
    points[3 + 3 * k] = corner.x;
    points[4 + 3 * k] = corner.y;
    points[5 + 3 * k] = corner.z;
  }
  return receiver.faceTree.queryPyramid(points, receiver.matrix);
}

// One call's pass over the grouped cells.
class DecalBuilder {
 public:
  DecalBuilder(Renderer& r, MeshObject& caster, MeshObject& receiver, int32_t lightNumber, DecalWork& work,
               int32_t firstVertex, int32_t firstTriangle, const Tolerances& tolerances)
      : r_(r),
        tolerances_(tolerances),
        out_(*r.meshContainer),
        caster_(caster),
        receiver_(receiver),
        lightNumber_(lightNumber),
        light_(r.lights[lightNumber].position),
        work_(work),
        vertex_(firstVertex),
        triangle_(firstTriangle),
        vertexLimit_(std::min(out_.vertexCount, kIndexedVertexLimit)),
        triangleLimit_(out_.indexCount > 0 ? out_.indexCount / 3 : 0) {}

  void markFacing();
  void buildGroups();
  int32_t vertexCount() const { return vertex_; }
  int32_t triangleCount() const { return triangle_; }

 private:
  // The lightmap pages and blending kind of the last cell of a group whose
  // blocks were found.
  struct GroupLook {
    int16_t pageB;
    int16_t pageA;
    int16_t kind;
  };

  const LightmapBlock* block(int64_t index);
  void addCell(DrawCell& cell, GroupLook& look);
  bool receives(const DrawCell& cell, const ReceiverFrame& frame);
  SolidBsp& volumeOf(DrawCell& cell);
  int32_t offerPolygons();
  void cut(SolidBsp& volume, int32_t offered, const Matrix4& shadow);
  void write(const ReceiverFrame& frame, int32_t pieces, int32_t vertexCount);

  Renderer& r_;
  const Tolerances tolerances_;
  VertexBufferContainer& out_;
  MeshObject& caster_;
  MeshObject& receiver_;
  const int32_t lightNumber_;
  const Vec3 light_;
  DecalWork& work_;
  int32_t vertex_;
  int32_t triangle_;
  const int32_t vertexLimit_;
  const int32_t triangleLimit_;
};

void DecalBuilder::markFacing() {
  const float third = 0.33333334f;
  for (int32_t i = 0; i < caster_.faceCount; ++i) {
    MeshFace& face = caster_.faces[i];
    face.drawn = 0;
    work_.casts[i] = 0;
    work_.facingAway[i] = 0;
    if (!cornersInMesh(caster_, face)) continue;
    const Vec3& g0 = caster_.vertices[face.v[0]].worldPosition;
    const Vec3& g1 = caster_.vertices[face.v[1]].worldPosition;
    const Vec3& g2 = caster_.vertices[face.v[2]].worldPosition;
    const Vec3 c((g0.x + g1.x + g2.x) * third, (g0.y + g1.y + g2.y) * third, (g0.z + g1.z + g2.z) * third);
    work_.facingAway[i] = dot3(face.worldNormal, sub3(c, light_)) >= 0.0f ? 1 : 0;
  }
}

// Block index of the atlas, or null when the list has no such block (the
// list's own walk would stop at an end instead).
const LightmapBlock* DecalBuilder::block(int64_t index) {
  if (index < 0 || index >= r_.lightmapBlocks.count) return nullptr;
  return &r_.lightmapBlocks.getAt(static_cast<int>(index))->payload;
}

void DecalBuilder::buildGroups() {
  size_t begin = 0;
  for (size_t g = 0; g < work_.groupKeys.size(); ++g) {
    const size_t end = static_cast<size_t>(work_.groupEnds[g]);
    const int32_t groupVertex = vertex_;
    const int32_t groupTriangle = triangle_;
    GroupLook look{0, 0, 0};
    for (size_t c = begin; c < end; ++c) addCell(*work_.cells[c], look);
    begin = end;
    if (triangle_ == groupTriangle) continue;
    DrawGroup group{};
    group.firstIndex = 3 * groupTriangle;
    group.endIndex = 3 * triangle_;
    group.firstVertex = groupVertex;
    group.endVertex = vertex_;
    group.textureId = static_cast<int16_t>(work_.groupKeys[g] & 0xFFFu);
    group.lightmapId = look.pageB;
    group.lightmapId2 = look.pageA;
    group.kind = look.kind;
    out_.drawGroups.append(group);
  }
}

void DecalBuilder::addCell(DrawCell& cell, GroupLook& look) {
  if (cell.faces.head == nullptr) return;
  const int32_t faceIndex = cell.faces.head->payload;
  if (faceIndex < 0 || faceIndex >= receiver_.faceCount) return;
  const MeshFace& face = receiver_.faces[faceIndex];

  // The layer of the face's other lights: this light's bit taken out of the mask.
  uint32_t mask = face.mark & kLightMaskBits;
  bool lit = false;
  for (int k = 0; k < 3; ++k) {
    const uint32_t bit = 1u << k;
    if (receiver_.lightSlots[k] == lightNumber_ && (mask & bit) != 0) {
      mask &= ~bit;
      lit = true;
    }
  }
  const int64_t first = cell.firstBlock;
  const LightmapBlock* const blockA = block(first + 1);
  const LightmapBlock* const blockB = kLayerOfMask[mask] < 0 ? block(0) : block(first + kLayerOfMask[mask]);
  if (blockA == nullptr || blockB == nullptr) return;
  look = GroupLook{static_cast<int16_t>(blockB->page), static_cast<int16_t>(blockA->page),
                   static_cast<int16_t>(face.material)};

  ReceiverFrame frame{};
  if (!lit || !frame.set(receiver_, face, *blockB, *blockA) || !receives(cell, frame)) return;
  SolidBsp& volume = volumeOf(cell);
  const int32_t offered = offerPolygons();
  if (offered == 0) return;
  Matrix4 shadow{};
  shadow.setShadowProjection(light_.x, light_.y, light_.z, 1.0f, frame.plane.a, frame.plane.b, frame.plane.c,
                             frame.plane.d);
  cut(volume, offered, shadow);
  write(frame, volume.polygonCount, volume.vertexCount);
  // The volume stays in the cell; the work arrays it was lent do not.
  volume.polygons = nullptr;
  volume.vertices = nullptr;
  volume.polygonCount = volume.vertexCount = 0;
  volume.polygonCapacity = volume.vertexCapacity = 0;
}

// The face faces the light, the render list is complete, and some caster
// vertex lies between the light and the plane (their between flags are set
// here, and the casts flags of the faces turned away from the light).
bool DecalBuilder::receives(const DrawCell& cell, const ReceiverFrame& frame) {
  if (dot3(frame.normal, sub3(frame.centroid, light_)) >= 0.0f) return false;
  if (cell.outlines == nullptr) return false;
  for (const LinkedListNode<CellOutline>* at = cell.outlines->head; at != nullptr; at = at->next) {
    if (at->payload.vertices == nullptr) return false;
  }
  const Plane& p = frame.plane;
  const float atLight = p.distance(light_.x, light_.y, light_.z);
  bool between = false;
  for (int32_t i = 0; i < caster_.vertexCount; ++i) {
    MeshVertex& v = caster_.vertices[i];
    const float atVertex = p.distance(v.worldPosition.x, v.worldPosition.y, v.worldPosition.z);
    const float t = -atLight / (atVertex - atLight);
    v.flag = t > 1.0f - tolerances_.point ? 1 : 0;
    between = between || v.flag != 0;
  }
  if (!between) return false;
  for (int32_t i = 0; i < caster_.faceCount; ++i) {
    const MeshFace& face = caster_.faces[i];
    work_.casts[i] = work_.facingAway[i] != 0 && (caster_.vertices[face.v[0]].flag != 0 ||
                                                  caster_.vertices[face.v[1]].flag != 0 ||
                                                  caster_.vertices[face.v[2]].flag != 0);
  }
  return true;
}

SolidBsp& DecalBuilder::volumeOf(DrawCell& cell) {
  for (KeyedListNode<SolidBsp>* at = cell.clips.head; at != nullptr; at = at->next) {
    if (at->key == lightNumber_) return at->payload;
  }
  cell.clips.append(lightNumber_);
  SolidBsp& volume = cell.clips.tail->payload;
  volume.buildFromOutlines(receiver_, *cell.outlines, -1.0f, 1.0f, light_.x, light_.y, light_.z, tolerances_);
  return volume;
}

// One polygon per caster face that is turned away, casts onto the plane and
// has not yet gone whole into an earlier cell's volume, while there is room.
int32_t DecalBuilder::offerPolygons() {
  for (int32_t i = 0; i < work_.casterVertexCount; ++i) work_.vertices[i].flag = 0;
  int32_t offered = 0;
  for (int32_t i = 0; i < caster_.faceCount && offered < work_.polygonCapacity; ++i) {
    const MeshFace& face = caster_.faces[i];
    if (work_.facingAway[i] == 0 || work_.casts[i] == 0 || face.drawn != 0) continue;
    TriangulatedFace& p = work_.polygons[offered];
    p = TriangulatedFace{};
    for (int k = 0; k < 3; ++k) {
      p.v[k] = face.v[k];
      p.vp[k] = &work_.vertices[face.v[k]];
    }
    p.mark = 0;  // waiting at the root, front side 0
    p.cut = 0;
    p.sourceFace = static_cast<uint16_t>(i);
    work_.polygonFace[offered] = i;
    ++offered;
  }
  return offered;
}

// Cuts the offered polygons by the volume, keeps the pieces inside and
// projects their corners from the light onto the receiver plane.
void DecalBuilder::cut(SolidBsp& volume, int32_t offered, const Matrix4& shadow) {
  volume.polygons = work_.polygons.get();
  volume.polygonCount = offered;
  volume.polygonCapacity = work_.polygonCapacity;
  volume.vertices = work_.vertices.get();
  volume.vertexCount = work_.casterVertexCount;
  volume.vertexCapacity = work_.vertexCapacity;
  volume.splitPolygons(0, 0, volume.root, -1.0f, tolerances_);

  MeshVertex* const vertices = work_.vertices.get();
  for (int32_t i = work_.casterVertexCount; i < volume.vertexCount; ++i) vertices[i].flag = 0;
  for (int32_t n = 0; n < volume.polygonCount; ++n) {
    TriangulatedFace& p = work_.polygons[n];
    if (p.mark != kSolidCutInside) {
      p.mark = kPolygonOutside;
      continue;
    }
    p.mark = kPolygonInside;
    for (int k = 0; k < 3; ++k) vertices[p.v[k]].flag = 1;
    // Whole inside: later cells of this call no longer offer the face.
    if (p.cut == 0 && n < offered) caster_.faces[work_.polygonFace[n]].drawn = 1;
  }
  const float(&m)[4][4] = shadow.m;
  for (int32_t i = 0; i < volume.vertexCount; ++i) {
    MeshVertex& v = vertices[i];
    if (v.flag == 0) continue;
    const Vec3& p = v.worldPosition;
    float q[4];
    for (int c = 0; c < 4; ++c) q[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    const Vec3 on(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
    work_.projected[i] = on;
    // Positive when the plane lies beyond the vertex as seen from the light.
    v.scratch = static_cast<float>(sub3(on, light_).length() - sub3(p, light_).length());
  }
}

// The projected corners in front of the plane into the container, then the
// pieces whose three corners were written, winding reversed.
void DecalBuilder::write(const ReceiverFrame& frame, int32_t pieces, int32_t vertexCount) {
  const float keep = -tolerances_.coarse;
  const bool thirdSet = (out_.flags & kContainerThirdCoords) != 0;
  for (int32_t i = 0; i < vertexCount; ++i) {
    work_.remap[i] = -1;
    const MeshVertex& v = work_.vertices[i];
    if (v.flag == 0 || !(v.scratch > keep) || vertex_ >= vertexLimit_) continue;
    const Vec3& at = work_.projected[i];
    Vec2 first{};
    Vec2 inB{};
    Vec2 inA{};
    frame.map(at, first, inB, inA);
    out_.setPosition(vertex_, at.x, at.y, at.z);
    out_.setUV(vertex_, first.x, first.y);
    out_.setUV2(vertex_, inB.x, inB.y);
    if (thirdSet) out_.setUV3(vertex_, inA.x, inA.y);
    work_.remap[i] = vertex_++;
  }
  for (int32_t n = 0; n < pieces && triangle_ < triangleLimit_; ++n) {
    const TriangulatedFace& p = work_.polygons[n];
    if (p.mark != kPolygonInside) continue;
    const int32_t a = work_.remap[p.v[0]];
    const int32_t b = work_.remap[p.v[1]];
    const int32_t c = work_.remap[p.v[2]];
    if (a < 0 || b < 0 || c < 0) continue;
    out_.setTriangle(triangle_++, static_cast<uint16_t>(a), static_cast<uint16_t>(c), static_cast<uint16_t>(b));
  }
}

}  // namespace

void Renderer::drawMeshObject(int32_t lightNumber, MeshObject* object, FixedObject* receiver, int32_t flags,
                              const Tolerances& t) {
  if (lightNumber < 0 || lightNumber >= kLightCount || device == nullptr || meshContainer == nullptr) return;
  if (object == nullptr || object->vertices == nullptr || object->faces == nullptr) return;
  if (receiver == nullptr || receiver->mesh == nullptr) return;
  DecalWork work;
  if (!work.allocate(*object)) return;
  MeshObject& caster = *object;
  MeshObject& receiverMesh = *receiver->mesh;
  VertexBufferContainer& out = *meshContainer;

  const bool replace = (flags & kDecalReplace) != 0;
  if (replace) {
    out.drawGroups.clear();
    out.hasDrawGroups = 0;
  }
  receiver->updateTransform(0);
  if (caster.boundRadius < 0.0f) caster.boundRadius = static_cast<float>(caster.boundingRadius());
  if (receiverMesh.boundRadius < 0.0f) receiverMesh.boundRadius = static_cast<float>(receiverMesh.boundingRadius());

  // The decal is written in world coordinates.
  const CasterTransform transform = casterTransform(caster);
  Matrix4 identity{};
  identity.setIdentity();
  setWorldMatrix(&identity.m[0][0]);
  caster.transformVertices(transform.position, transform.normal);

  const int32_t firstVertex = replace ? 0 : std::max(out.drawVertexCount, 0);
  const int32_t firstTriangle = replace ? 0 : std::max(out.drawIndexCount / 3, 0);
  DecalBuilder builder(*this, caster, receiverMesh, lightNumber, work, firstVertex, firstTriangle, t);
  builder.markFacing();
  const Vec3 centre(transform.position.m[3][0], transform.position.m[3][1], transform.position.m[3][2]);
  const LinkedList<DrawCell*>* const found =
      queryLightPyramid(*receiver, centre, caster.boundRadius, lights[lightNumber].position, t.point);

  out.lockVertices();
  out.lockIndices();
  for (int32_t i = 0; i < caster.vertexCount; ++i) {
    MeshVertex& w = work.vertices[i];
    w = MeshVertex{};
    w.position = caster.vertices[i].position;
    w.worldPosition = caster.vertices[i].worldPosition;
  }
  work.groupCells(*found);
  builder.buildGroups();
  out.unlockVertices();
  out.unlockIndices();
  out.hasDrawGroups = 1;
  out.drawVertexCount = builder.vertexCount();
  out.drawIndexCount = 3 * builder.triangleCount();
}

}  // namespace kro
