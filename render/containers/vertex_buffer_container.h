// VertexBufferContainer: the engine's one drawable. A vertex buffer and a 16-bit
// index buffer in one of the vertex format codes, optional extra vertex buffers,
// system-memory copies for rebuilding after a reset, texture-slot names and an
// effect. Every 3D draw of the engine goes through one.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/effect.h"
#include "render/containers/draw_group.h"

namespace kro {

class MeshObject;
class Renderer;
class ShaderTranslator;
struct MeshVertex;

// Flag bits of VertexBufferContainer::flags that the buffer code reads.
constexpr uint32_t kContainerColour = 0x2;
constexpr uint32_t kContainerTexCoords = 0x4;
constexpr uint32_t kContainerNormals = 0x8;
constexpr uint32_t kContainerTwoTexCoords = 0x40;
constexpr uint32_t kContainerLightmapCoords = 0x200;
constexpr uint32_t kContainerThirdCoords = 0x400;
constexpr uint32_t kContainerVertexTexCoords = 0x80;
constexpr uint32_t kContainerWorldSpace = 0x100;
constexpr uint32_t kContainerColourAlpha = 0x20;
constexpr uint32_t kContainerOwnsEffect = 0x4000;
constexpr uint32_t kContainerSkinned = 0x8000;
constexpr uint32_t kContainerFourCoords = 0x40000;
constexpr uint32_t kContainerExtraBuffers = 0x80000;
constexpr uint32_t kContainerNoCaps = 0x100000;
constexpr uint32_t kContainerStatic = 0x200000;

// Skinned formats carry a 20-byte block (four weights, four bone bytes) after
// the position and add this to the base code.
constexpr int32_t kSkinnedFormatOffset = 32;
constexpr int32_t kSkinningBlockBytes = 20;

// The elements a vertex may carry besides its position.
enum VertexElement { kElementNormal, kElementColour, kElementUv0, kElementUv1, kElementUv2, kElementUv3 };

struct VertexBufferContainer {
  uint32_t flags;
  int32_t vertexCount;
  int32_t indexCount;
  VertexBufferContainer* tweenSource;
  uint32_t stride;
  uint8_t hasDrawGroups;
  int32_t drawVertexCount;
  int32_t drawIndexCount;
  int32_t formatCode;
  LinkedList<DrawGroup> drawGroups;
  Vec3 envReference;
  Vec3 envDirection;
  int32_t lightIndex;
  float drawParameter;
  int32_t* vertexSource;
  int32_t* vertexAux;
  ShaderTranslator* translator;
  Renderer* renderer;
  const char* textureSlotNames[8];
  int32_t extraLightIndices[3];
  int32_t lockedBufferIndex;
  float tweenFactor;
  int32_t effectShared;
  int32_t dynamic;
  ID3DXEffect* effect;
  int32_t boundTextureCount;
  IDirect3DBaseTexture9* boundTextures[6];
  uint8_t* lockedVertices;
  uint16_t* lockedIndices;
  uint8_t* systemVertices;
  uint16_t* systemIndices;
  IDirect3DVertexBuffer9** extraBuffers;
  int32_t extraBufferCount;
  IDirect3DVertexBuffer9* vertexBuffer;
  IDirect3DIndexBuffer9* indexBuffer;
  IDirect3DDevice9* device;

  // Everything zero or null but lightIndex and lockedBufferIndex (-1); the user
  // sets flags afterwards. Allocates nothing and does not register the container.
  VertexBufferContainer();
  VertexBufferContainer(const VertexBufferContainer&) = delete;
  VertexBufferContainer& operator=(const VertexBufferContainer&) = delete;

  void bindRenderer(Renderer* r);
  // Derives the format from flags, creates the buffers (and the system copies
  // under hardware vertex processing), registers the container and makes every
  // coloured vertex opaque white. Refused without a device.
  void create(int32_t newVertexCount, int32_t newIndexCount, int32_t extraCount);
  void createBuffers(int32_t newVertexCount, int32_t newIndexCount);
  // Releases and frees what the container holds and unregisters it; flags,
  // format, counts, renderer, device and slot names stay.
  void destroy();

  void lockVertices();
  void unlockVertices();
  // Locks extra buffer n into lockedVertices; nothing when there is no such buffer.
  void lockVertexBufferAt(int32_t n);
  void unlockVertexBufferAt();
  void lockIndices();
  void unlockIndices();

  // Element writers: each writes into the locked memory and the same bytes of
  // the system copy. A format without the element is left unchanged, and so
  // is a vertex or triangle outside the buffer. While an extra buffer is
  // locked the system copy (of the main buffer) is left alone.
  void setPosition(int32_t i, float x, float y, float z);
  void setNormal(int32_t i, float x, float y, float z);
  // Colour with alpha 255; channels wrap past 1.0 (x 255, low eight bits).
  void setColour(int32_t i, float r, float g, float b);
  void setColourAlpha(int32_t i, float r, float g, float b, float a);
  void setUV(int32_t i, float u, float v);
  void setUV2(int32_t i, float u, float v);
  void setUV3(int32_t i, float u, float v);
  void setUV4(int32_t i, float u, float v);
  // Blend weight k (0..3) and bone index k of a skinned format; other formats
  // have no skinning block and are left unchanged.
  void setWord(int32_t i, int32_t k, uint32_t value);
  void setByte(int32_t i, int32_t k, uint8_t value);
  void setTriangle(int32_t t, uint16_t a, uint16_t b, uint16_t c);
  // The blend weights and bone indices of a mesh vertex into vertex i.
  void setSkinning(int32_t i, const MeshVertex& source);

  // Sets flags and builds the buffers from the mesh's vertices and faces.
  void fillFromMesh(MeshObject* mesh, uint32_t newFlags);
  // An edge-1 cube centred on the origin, for containers that only need an
  // effect. Defined with the mesh code (geometry/mesh/default_cube.cpp).
  void makeDefaultCube();
  // The shadow volume of the mesh: a quad per edge, pinned or pushable per
  // face, and a cap per face unless kContainerNoCaps is set.
  void fillShadowVolume(MeshObject* mesh, uint32_t newFlags);

  // Container effects and texture binding
  // Translates a shader description and compiles it into the container's own
  // effect with technique "T0"; null on success, else "ERROR Create Effect" or
  // "ERROR effect=NULL". A container that already has a translator compiles nothing.
  const char* loadEffect(const char* description);
  // Borrows other's effect and translator; the owner keeps and releases them.
  void shareEffect(VertexBufferContainer* other);
  // Effect parameters by name; without an effect every setter does nothing.
  void setMatrix(const char* name, Matrix4 matrix);
  // The parameter named name followed by index, as an element of a matrix palette.
  void setMatrixAt(const char* name, int32_t index, Matrix4 matrix);
  // View x projection as the device holds them.
  void setViewProjMatrix(const char* name);
  void setWorldMatrixParam(const char* name);
  void setVector(const char* name, float x, float y, float z);
  void setScalar(const char* name, float s);
  // Hands a texture of the main manager (or, for ids -1 to -10, an off-screen
  // target) to the effect through device stage 0; the reference taken is
  // released by the next draw.
  void bindTexture(const char* name, int32_t id);
  // The same for a page of the lightmap manager.
  void bindLightmap(const char* name, int32_t id);
  // The name is kept, not copied; answers slot.
  int32_t setTextureSlot(const char* name, int32_t slot);
  void clearTextureSlots();
  // Gives back the references bindTexture and bindLightmap took.
  void releaseBoundTextures();
};

// Destroys and deletes a container its owner made with new, and leaves the
// owner's pointer null, so a second release does nothing.
inline void releaseContainer(VertexBufferContainer*& container) {
  if (container == nullptr) return;
  container->destroy();
  delete container;
  container = nullptr;
}

// The format code that create derives from a flag word (skinned codes included).
int32_t vertexFormatCode(uint32_t flags);
// Bytes per vertex of a format code; 0 for a code that is never produced.
int32_t vertexStride(int32_t code);
// The fixed-function vertex format of a code; 0 for a code never produced.
DWORD vertexFvf(int32_t code);
// Byte offset of an element within a vertex of the code; -1 when the format
// has no such element or the code is never produced.
int32_t vertexElementOffset(int32_t code, VertexElement element);
// One CreateVertexBuffer of vertexCount vertices of the base code (plus the
// skinning block when skinned); true when the device made it.
bool createVertexBuffer(int32_t vertexCount, IDirect3DDevice9* device, IDirect3DVertexBuffer9** out,
                        bool skinned, int32_t baseCode, bool defaultPool, bool dynamic);

}  // namespace kro
