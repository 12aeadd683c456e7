// DrawGroup: one index range of a container with its textures, lightmap pages,
// blending kind and tag. The mesh compiler and the shadow decals append them to
// a container's drawGroups; the group draw walks them pass by pass.
#pragma once

#include <cstdint>

namespace kro {

struct DrawGroup {
  int32_t firstIndex;
  int32_t endIndex;     // (endIndex - firstIndex) / 3 triangles
  int32_t firstVertex;
  int32_t endVertex;    // exclusive; negative declares the whole vertex buffer
  int16_t textureId;    // before the Renderer's textureIdBase is added
  int16_t textureId2;
  int16_t lightmapId;   // page id in the lightmap texture manager
  int16_t lightmapId2;
  int16_t unused;       // not read by the draw
  int16_t kind;         // 0 opaque, 1 alpha-blended: the pass that draws the group
  int16_t tag;          // handed to the callbacks; the world keeps a light mask here
  // Added to every index of the group: lets a group of a 16-bit index buffer
  // reach vertices past 65,535. The vertex range above is absolute.
  int32_t baseVertex = 0;
};

}  // namespace kro
