// The pieces of the mosaic scene: one world object welded and mapped onto a
// palette picture, every face coloured by the palette index under it, cut
// into its connected pieces, each piece a tile in a container of its own.
// Used by runMosaicScene (demo/scenes/mosaic/mosaic_scene.cpp) and its tests.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/vec.h"

namespace kro {

class MeshObject;
class Renderer;
struct VertexBufferContainer;

// Palette indices 0 to 16, each with a 16 x 16 colour texture from id 10 on.
constexpr int32_t kMosaicColours = 17;
constexpr int32_t kMosaicFirstColourTexture = 10;
// The colour value of a face over the background index.
constexpr uint32_t kMosaicBackgroundValue = 666;

// A palette picture read with its indices kept, one byte per pixel.
struct MosaicPalette {
  const uint8_t* indices;
  int32_t width;
  int32_t height;
  uint8_t background;  // the index around the pieces
};

// The palette index of pixel i. Indices the picture may hold beyond the 17 the
// scene has textures for count as the background.
uint8_t mosaicIndexAt(const MosaicPalette& palette, int32_t i);

// For each index, the position of its first pixel in the picture; -1 when it
// has none.
void findFirstPixels(const MosaicPalette& palette, int32_t (&table)[kMosaicColours]);

// The welded copy of a world object that the pieces are cut from, mirrored in
// z and turned inside out so that it faces the mosaic's camera, with texture
// coordinates spanning its x and z extent (0 across an empty extent), blend
// weights growing from u = 0.5 outwards and normals (u, 1, v) normalised.
// The caller owns it (releaseMesh).
MeshObject* weldMosaicSource(MeshObject& object);

// Each face's group := the palette index at the mean of its corners' pixels,
// or kMosaicBackgroundValue over the background index.
void colourMosaicFaces(MeshObject& source, const MosaicPalette& palette);

// The colour textures 10 to 26: 16 x 16, each index's colour at its first
// pixel of the RGBA picture with alpha 128; black for an index the picture
// does not hold.
constexpr int32_t kMosaicColourTextureSize = 16;
using MosaicColourTexels = uint8_t[kMosaicColourTextureSize * kMosaicColourTextureSize * 4];
void fillMosaicColourTexels(const uint8_t* rgba, int32_t firstPixel, MosaicColourTexels& texels);
void makeMosaicColourTextures(Renderer& r, const uint8_t* rgba, const int32_t (&firstPixels)[kMosaicColours]);

struct MosaicPiece {
  uint32_t colour;  // a palette index, or kMosaicBackgroundValue when every face lies over the background
  Vec3 centre;
  VertexBufferContainer* container;  // null for a piece of a single face
};

// Marks the connected pieces of the source 1, 2, ... and makes each piece's
// tile; pieces of more than one face get a container sharing the holder's
// effect. The source keeps the piece numbers in its face marks.
std::vector<MosaicPiece> cutMosaicPieces(MeshObject& source, Renderer& r, VertexBufferContainer* effectHolder);

// Destroys and deletes the pieces' containers and empties the list.
void releaseMosaicPieces(std::vector<MosaicPiece>& pieces);

// The drawable tile of one piece: welded, with the mosaic-wide blend weights,
// smooth normals and spherical texture coordinates, recentred on its bounding
// box, whose centre goes to POS. The caller owns it (releaseMesh).
MeshObject* buildMosaicTile(MeshObject* mesh);

}  // namespace kro
