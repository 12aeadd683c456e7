// The stages of a scene load that follow the file's sections: the post-load
// processing that turns the objects read into a World that can be drawn, and
// its vertex-buffer stage. loadScene runs them once the file is closed.
#pragma once

#include <cstdint>

namespace kro {

class Renderer;
class World;
struct LightmapBlock;

// Object kind of the open-air world objects (their kind-2 materials, the
// scene-wide shadow tree).
constexpr uint32_t kOpenAirKind = 2;

// Post-load processing of the World the sections filled. result is 1 when the
// lighting is to be completed here, 0 when the file's lightmap section held no
// lightmaps (the caller then builds lighting, layers and added objects step by
// step). Returns result.
uint8_t runScenePostLoad(World& w, uint32_t loadFlags, uint8_t result);

// The vertex-buffer stage: the layers' built-in effect slots, every world
// object's containers and every added object's build.
void createSceneVertexBuffers(World& w, uint32_t loadFlags);

// The Renderer's lightmap blocks in list order, with room for one entry more
// (null); the caller frees it with delete[].
LightmapBlock** lightmapBlockTable(Renderer& r);

// The atlas path's lightmap coordinates: each layer vertex's second coordinate
// set is moved from its chart's margin into the texel range of its block's
// level, for lightmaps of size texels per side.
void remapAtlasLightmapUv(World& w, int32_t size);

// The World's progress callback, when one is set.
void reportLoadProgress(const World& w, const char* text, float fraction);
// Object loops report before every max(1, n / 5)-th of their n objects.
bool loadProgressDue(int32_t i, int32_t n);

// The modelling program of the kind-2 overlays: three rounds of one-to-four
// subdivision of OBJ1, taken as the result.
extern const char* const tessellateProgram;

}  // namespace kro
