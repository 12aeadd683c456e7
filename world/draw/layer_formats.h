// Flag words of the containers the layer and added-object builds make, and
// the limits those builds keep. The draws read the same containers.
#pragma once

#include <cstdint>

namespace kro {

// Layer containers: position, colour and three coordinate sets (format 7).
constexpr uint32_t kLayerFlags = 0x200687;
// Added to kLayerFlags for subdivided layers: normals and a fourth set (format 9).
constexpr uint32_t kSubdividedLayerExtra = 0x40008;
// Position, normal and one coordinate set (format 5): bump layers and the
// light-direction containers.
constexpr uint32_t kBumpLayerFlags = 0x20008d;
// Main container of an added object drawn with the bump effect, and the bit
// added when the object has morph keys.
constexpr uint32_t kAddedBumpFlags = 0x21008d;
constexpr uint32_t kMorphedExtra = 0x2000;
// Main container of a copyFlag added object, drawn without an effect; not static.
constexpr uint32_t kAddedCopyFlags = 0x88d;
// Position, colour and one coordinate set (format 3).
constexpr uint32_t kPlainFlags = 0x200087;
// Stencil shadow volumes: position, face normal, extrusion mark.
constexpr uint32_t kShadowVolumeFlags = 0x20100d;

// Objects above these counts get no layers.
constexpr int32_t kMaxLayerVertices = 32768;
constexpr int32_t kMaxLayerFaces = 32768;
// A compiled container indexes its vertices with 16 bits.
constexpr int64_t kMaxContainerVertices = 65536;

// Texture ids: the bump map of material n is n + kBumpTextureOffset; kNoTextureId draws untextured.
constexpr int32_t kBumpTextureOffset = 128;
constexpr uint16_t kNoTextureId = 1023;

}  // namespace kro
