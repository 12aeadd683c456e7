// What the whole-container draw and the draw-group draw share: the index range
// of one draw call, the effect pass loop, the material of formats with
// normals, and the group walk that Renderer::renderWithMaterial hands over to.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/effect.h"

namespace kro {

class Renderer;
struct DrawGroup;
struct VertexBufferContainer;

// Flag bits of a container that choose how it is drawn.
constexpr uint32_t kContainerEnvironmentMap = 0x800;
constexpr uint32_t kContainerShadowVolume = 0x1000;

// The arguments of one DrawIndexedPrimitive of a triangle list.
struct IndexRange {
  INT baseVertex;  // added to every index; minIndex and vertexCount are relative to it
  UINT minIndex;
  UINT vertexCount;
  UINT startIndex;
  UINT triangleCount;
};

// The whole container: every declared vertex, drawIndexCount / 3 triangles.
IndexRange wholeContainer(const VertexBufferContainer& c);
// One draw group's indices and the vertex range they use (the whole buffer
// when the group's endVertex is negative).
IndexRange groupRange(const VertexBufferContainer& c, const DrawGroup& g);
void drawIndexed(IDirect3DDevice9* device, const IndexRange& range);

// Begin, then per pass the stencil-pass state (when the switch is on: REPLACE
// on the last pass, KEEP before it), Pass and the draw; End.
void runEffectPasses(IDirect3DDevice9* device, ID3DXEffect* effect, bool stencilSwitch, const IndexRange& range);

// The material of texture id's entry in the main manager when it has one, else
// white with power 20.
void setTextureMaterial(Renderer& r, int32_t textureId);

// The two keys of a tweened container in streams 0 and 1 for an effect's
// vertex program (the declaration is made on first use).
void setTweenEffectDeclaration(Renderer& r);

// While one lives, the blended draw groups (kind 1) add what they draw
// (source alpha, one) instead of covering it (source alpha, inverse source
// alpha). The baked particle draw holds one while its scene has chosen
// additive blending. The switch belongs to the one Renderer, so it is global.
class AdditiveBlendedGroups {
 public:
  explicit AdditiveBlendedGroups(bool on);
  ~AdditiveBlendedGroups();
  AdditiveBlendedGroups(const AdditiveBlendedGroups&) = delete;
  AdditiveBlendedGroups& operator=(const AdditiveBlendedGroups&) = delete;

  // Whether blended groups add now.
  static bool active();

 private:
  bool saved_;
};

// The container's draw groups, pass by pass (see container_draw_groups.cpp).
// False when a built-in effect could not be made: the draw ends at once.
bool drawContainerGroups(Renderer& r, VertexBufferContainer& c, bool stencilSwitch);

}  // namespace kro
