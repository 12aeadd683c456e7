// Welding, colouring and cutting the mosaic's world object into tiles.
#include "demo/scenes/mosaic/mosaic_pieces.h"

#include <cmath>

#include "foundation/math/float_to_int.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

// Positions, normals, per-vertex texture coordinates and the skinning block
// (blend weights): the tile's vertex format. Bit 0 asks for positions.
constexpr uint32_t kTileFlags =
    kContainerStatic | kContainerSkinned | kContainerVertexTexCoords | kContainerNormals | kContainerTexCoords | 0x1;

// Blend weights growing from the picture's vertical middle line outwards.
void setCentreWeights(MeshVertex& v) {
  v.weights[1] = std::fabs(v.uv0.x - 0.5f) * 2.0f;
  v.weights[0] = 1.0f - v.weights[1];
}

// (value - low) / span, 0 across an empty span so that no coordinate is NaN.
float spanShare(float value, float low, float high) {
  const float span = high - low;
  return span > 0.0f ? (value - low) / span : 0.0f;
}

// A picture column or row for a texture coordinate, wrapped into 0..size - 1.
// A NaN coordinate (from a damaged vertex) gives column 0, one beyond the int
// range the wrap of its limit; the wrap takes the remainder first, so no int
// arithmetic can overflow.
int32_t pixelOf(float coordinate, int32_t size) {
  const int32_t p = truncateFloatToInt(coordinate * static_cast<float>(size)) % size;
  return p < 0 ? p + size : p;
}

}  // namespace

uint8_t mosaicIndexAt(const MosaicPalette& palette, int32_t i) {
  const uint8_t index = palette.indices[i];
  return index < kMosaicColours ? index : palette.background;
}

void findFirstPixels(const MosaicPalette& palette, int32_t (&table)[kMosaicColours]) {
  for (int32_t& entry : table) entry = -1;
  const int32_t pixels = palette.width * palette.height;
  for (int32_t i = 0; i < pixels; ++i) {
    int32_t& entry = table[mosaicIndexAt(palette, i)];
    if (entry == -1) entry = i;
  }
}

void fillMosaicColourTexels(const uint8_t* rgba, int32_t firstPixel, MosaicColourTexels& texels) {
  constexpr uint8_t kAlpha = 128;
  const uint8_t* const colour = firstPixel >= 0 ? rgba + static_cast<size_t>(firstPixel) * 4 : nullptr;
  for (size_t t = 0; t < sizeof texels; t += 4) {
    for (size_t c = 0; c < 3; ++c) texels[t + c] = colour != nullptr ? colour[c] : 0;
    texels[t + 3] = kAlpha;
  }
}

void makeMosaicColourTextures(Renderer& r, const uint8_t* rgba, const int32_t (&firstPixels)[kMosaicColours]) {
  constexpr int32_t kSize = kMosaicColourTextureSize;
  MosaicColourTexels texels{};
  for (int32_t v = 0; v < kMosaicColours; ++v) {
    fillMosaicColourTexels(rgba, firstPixels[v], texels);
    r.createTexture(kMosaicFirstColourTexture + v, kSize, kSize, texels, kSize, kSize, kTextureAlpha, sizeof texels);
  }
}

MeshObject* weldMosaicSource(MeshObject& object) {
  MeshObject* const m = object.weldByPositionAndUv(1.0f, world.tolerances);
  for (int32_t i = 0; i < m->vertexCount; ++i) m->vertices[i].position.z = -m->vertices[i].position.z;
  m->invertWithNormals();
  float minX = 100000.0f;
  float maxX = -100000.0f;
  float minZ = 100000.0f;
  float maxZ = -100000.0f;
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    const Vec3& p = m->vertices[i].position;
    minX = std::fmin(minX, p.x);
    maxX = std::fmax(maxX, p.x);
    minZ = std::fmin(minZ, p.z);
    maxZ = std::fmax(maxZ, p.z);
  }
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    MeshVertex& v = m->vertices[i];
    const float u = spanShare(v.position.x, minX, maxX);
    const float w = 1.0f - spanShare(v.position.z, minZ, maxZ);
    v.uv0.set(u, w);
    setCentreWeights(v);
    v.normal = Vec3(u, 1.0f, w);
    v.normal.normalize();
  }
  return m;
}

void colourMosaicFaces(MeshObject& source, const MosaicPalette& palette) {
  for (int32_t f = 0; f < source.faceCount; ++f) {
    MeshFace& face = source.faces[f];
    int32_t cx = 0;
    int32_t cy = 0;
    for (const uint32_t corner : face.v) {
      const Vec2& uv = source.vertices[corner].uv0;
      cx += pixelOf(uv.x, palette.width);
      cy += pixelOf(uv.y, palette.height);
    }
    const uint8_t index = mosaicIndexAt(palette, (cy / 3) * palette.width + cx / 3);
    face.group = index == palette.background ? kMosaicBackgroundValue : index;
  }
}

std::vector<MosaicPiece> cutMosaicPieces(MeshObject& source, Renderer& r, VertexBufferContainer* effectHolder) {
  for (int32_t f = 0; f < source.faceCount; ++f) {
    MeshFace& face = source.faces[f];
    face.mark = 0;
    face.neighbour[0] = static_cast<uint32_t>(source.faceAcrossEdge01(f));
    face.neighbour[1] = static_cast<uint32_t>(source.faceAcrossEdge12(f));
    face.neighbour[2] = static_cast<uint32_t>(source.faceAcrossEdge20(f));
  }
  // Pieces are numbered in the order of their first face; a piece takes the
  // value of its last face that is not over the background.
  std::vector<MosaicPiece> pieces;
  for (int32_t f = 0; f < source.faceCount; ++f) {
    if (source.faces[f].mark != 0) continue;
    const uint32_t piece = static_cast<uint32_t>(pieces.size() + 1);
    source.floodFillConnected(f, f, piece);
    uint32_t colour = source.faces[f].group;
    for (int32_t g = f; g < source.faceCount; ++g) {
      const MeshFace& face = source.faces[g];
      if (face.mark == piece && face.group != kMosaicBackgroundValue) colour = face.group;
    }
    pieces.push_back(MosaicPiece{colour, Vec3(0.0f, 0.0f, 0.0f), nullptr});
  }
  for (size_t p = 0; p < pieces.size(); ++p) {
    MeshObject* faces = source.extractMarkedFaces(static_cast<uint32_t>(p + 1));
    for (int32_t f = 0; f < faces->faceCount; ++f) faces->faces[f].mark = 0;
    MeshObject* tile = buildMosaicTile(faces);
    if (tile->faceCount > 1) {
      pieces[p].centre = tile->POS;
      VertexBufferContainer* const c = new VertexBufferContainer();
      c->bindRenderer(&r);
      c->fillFromMesh(tile, kTileFlags);
      c->shareEffect(effectHolder);
      pieces[p].container = c;
    }
    releaseMesh(faces);
    releaseMesh(tile);
  }
  return pieces;
}

void releaseMosaicPieces(std::vector<MosaicPiece>& pieces) {
  for (MosaicPiece& piece : pieces) releaseContainer(piece.container);
  pieces.clear();
}

MeshObject* buildMosaicTile(MeshObject* mesh) {
  MeshObject* const tile = mesh->weldByPositionAndUv(1.0f, world.tolerances);
  for (int32_t i = 0; i < tile->vertexCount; ++i) {
    MeshVertex& v = tile->vertices[i];
    setCentreWeights(v);
    v.bones[0] = 0;
    v.bones[1] = 0;
  }
  tile->resolveFaceVertexPointers();
  tile->computeNormals(kAllFaces, world.tolerances);
  tile->applySphericalUv();
  tile->boundingBoxCentre(tile->POS);
  tile->recentreOnBoundingBox();
  return tile;
}

}  // namespace kro
