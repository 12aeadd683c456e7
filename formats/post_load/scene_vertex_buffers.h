// The per-object parts of the scene load's vertex-buffer stage, shared by its
// files: the render layer, the kind-2 layer with its overlay, the single-layer
// copy with its shadow volume, and the marked faces.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;
class World;
struct LightmapBlock;

// Every vertex colour of m becomes white with the alpha given.
void setWhiteVertexColours(MeshObject& m, float alpha);

// World object i's layer containers (layerBuffer, layerDraw)
// compiled from mesh: the bump path when the object is bump-mapped, else the
// plain path, which places lightmap coordinates through table.
void compileLayerContainers(World& w, int32_t i, MeshObject& mesh, LightmapBlock** table);

// The kind-2 path of world object i: without a kind-2 material its layer as
// the plain and bump paths make it; with one, the layer without that
// material's faces and the material's faces three times subdivided as an
// overlay drawn with the overlay effect (overlayBuffer).
void buildKind2Layer(World& w, int32_t i, LightmapBlock** table);

// The overlay effect's wave coordinates: each vertex colour becomes its
// position's place in the mesh's box, x in red and z in green (0 on an axis
// of no extent), with blue and alpha 1.
void colourOverlayByBox(MeshObject& overlay);

// A copy of world object i for the single-layer draw (lightDirBuffer,
// plainBuffer) and, with the shadow-volume load flag, its stencil shadow
// volume (shadowVolume).
void buildSingleLayer(World& w, int32_t i, uint32_t loadFlags);

// The layer faces of an open-air world object whose mark has bit 0 set,
// compiled into markedFaceBuffer when the marked-faces load flag asks.
void buildMarkedFaces(World& w, int32_t i, uint32_t loadFlags);

}  // namespace kro
