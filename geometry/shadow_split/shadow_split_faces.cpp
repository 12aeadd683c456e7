// A mesh cut by one shadow tree. The faces that can be lit (turned to the
// light and still carrying its bit, or too thin to have a facing) are sampled
// against the tree; those with a shadowed sample are cut by every distinct plane
// of the tree and the pieces sorted into lit and shadowed. The result is built
// from the work lists: shadowed faces first, then lit ones.
#include <cstring>
#include <vector>

#include "foundation/math/matrix4.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/shadow_split/shadow_split_support.h"

namespace kro {

namespace {

// A face normal shorter than this has no facing: the face is sampled whatever
// its mark says.
constexpr float kDegenerateNormal = 0.1f;

// World positions from ROT and POS, face world normals from ROT; the vertex
// world normals are left as they are.
void placeForPointLight(MeshObject& mesh) {
  Matrix4 rotation{};
  rotation.setIdentity();
  rotation.rotateEulerDegrees(mesh.ROT.x, mesh.ROT.y, mesh.ROT.z);
  Matrix4 world = rotation;
  world.translate(mesh.POS.x, mesh.POS.y, mesh.POS.z);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    mesh.vertices[i].worldPosition = transformPoint(mesh.vertices[i].position, world);
  }
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].worldNormal = transformPoint(mesh.faces[f].normal, rotation);
}

// The carried properties but copyFlag, which a split mesh does not take over.
void copySplitProperties(MeshObject& to, const MeshObject& from) {
  const uint8_t copyFlag = to.copyFlag;
  to.copyCarriedProperties(from);
  to.copyFlag = copyFlag;
}

}  // namespace

MeshObject* ShadowBsp::splitFacesForPointLight(const ShadowNode* root, MeshObject& mesh, int32_t lightBit, float x,
                                               float y, float z, const Tolerances& t) {
  return splitFaces(root, mesh, lightBit, ShadowLight{false, Vec3(x, y, z)}, t);
}

MeshObject* ShadowBsp::splitFacesForDirectionalLight(const ShadowNode* root, MeshObject& mesh, int32_t lightBit,
                                                     float x, float y, float z, const Tolerances& t) {
  return splitFaces(root, mesh, lightBit, ShadowLight{true, Vec3(x, y, z)}, t);
}

MeshObject* ShadowBsp::splitFaces(const ShadowNode* root, MeshObject& mesh, int32_t lightBit,
                                  const ShadowLight& light, const Tolerances& t) {
  if (root == nullptr) return nullptr;
  const float sign = mesh.objectType != 0 ? -1.0f : 1.0f;
  if (light.directional) {
    mesh.updateWorldTransform();
  } else {
    placeForPointLight(mesh);
  }

  clearWork();
  std::vector<const MeshVertex*> corners(static_cast<size_t>(mesh.vertexCount));
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const MeshVertex& from = mesh.vertices[i];
    MeshVertex work{};
    work.position = from.position;
    work.worldPosition = from.worldPosition;
    work.uv0 = from.uv0;
    work.uv1 = from.uv1;
    corners[static_cast<size_t>(i)] = appendWorkVertex(work);
  }
  const uint16_t keepMark = static_cast<uint16_t>(~static_cast<uint32_t>(lightBit));
  std::vector<TriangulatedFace> candidates;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    TriangulatedFace work{};
    for (int k = 0; k < 3; ++k) {
      work.v[k] = face.v[k];
      work.vp[k] = corners[face.v[k]];
    }
    work.texture = static_cast<int16_t>(face.texture);
    work.uvMap0 = face.uvMap0;
    work.mark = static_cast<uint16_t>(face.mark);
    work.material = face.material;
    const bool degenerate = face.normal.length() < kDegenerateNormal;
    if (degenerate || ((face.mark & static_cast<uint32_t>(lightBit)) != 0 &&
                       light.faces(sign, face.worldNormal, work.vp[0]->worldPosition, work.vp[1]->worldPosition,
                                   work.vp[2]->worldPosition))) {
      candidates.push_back(work);
    } else {
      work.mark &= keepMark;
      unlitFaces.append(work);
    }
  }

  litFaces.clear();
  size_t shadowed = 0;
  for (const TriangulatedFace& face : candidates) {
    if (sampler.needsCut(root, face, t)) {
      candidates[shadowed++] = face;
    } else {
      litFaces.append(face);
    }
  }
  candidates.resize(shadowed);
  if (!candidates.empty()) {
    planes.clear();
    collectTreePlanes(root, t);
    const bool fits = splitFacesByPlanes(0, candidates, t);
    std::vector<TriangulatedFace>().swap(candidates);
    if (!fits) {
      clearWork();
      return nullptr;
    }
    classifyPolygonList(root, pieceFaces, lightBit, t);
    pieceFaces.clear();
  }

  MeshObject* result = nullptr;
  if (litFaces.count == 0 || unlitFaces.count == 0) {
    result = mesh.clone();
    if (litFaces.count == 0) {
      for (int32_t f = 0; f < result->faceCount; ++f) result->faces[f].mark &= ~static_cast<uint32_t>(lightBit);
    }
  } else {
    result = new MeshObject();
    result->allocateArrays(workVertices.count, unlitFaces.count + litFaces.count);
    int32_t i = 0;
    for (const LinkedListNode<MeshVertex>* node = workVertices.head; node != nullptr; node = node->next) {
      MeshVertex& to = result->vertices[i++];
      to = MeshVertex{};
      to.position = node->payload.position;
      to.uv0 = node->payload.uv0;
      to.uv1 = node->payload.uv1;
    }
    int32_t f = 0;
    for (const LinkedList<TriangulatedFace>* list : {&unlitFaces, &litFaces}) {
      for (const LinkedListNode<TriangulatedFace>* node = list->head; node != nullptr; node = node->next) {
        const TriangulatedFace& from = node->payload;
        MeshFace& to = result->faces[f++];
        to = MeshFace{};
        to.setIndices(from.v[0], from.v[1], from.v[2]);
        to.texture = static_cast<uint16_t>(from.texture);
        to.uvMap0 = from.uvMap0;
        // Light bits are 16 bits wide; the high bit comes back sign-extended.
        to.mark = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(from.mark)));
        to.material = from.material;
      }
    }
  }
  copySplitProperties(*result, mesh);
  result->resolveFaceVertexPointers();
  result->computeNormals(kAllFaces, t);
  clearWork();
  return result;
}

}  // namespace kro
