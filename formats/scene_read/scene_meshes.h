// Helpers the object groups of the scene reader share: the quantisation step
// of packed positions, zeroed mesh arrays, and the checks every mesh read from
// a file passes before anything uses its faces.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;
struct ByteStreamReader;

// Allocates the arrays with every record zeroed, so fields a file does not
// give hold 0 rather than what the heap held.
void allocateZeroedArrays(MeshObject& mesh, int32_t vertexCount, int32_t faceCount);

// Arrays of unset records for a mesh the reader fills whole, backed at once:
// a large load writes hundreds of megabytes of fresh records, and taking them
// page by page costs a fault for every 4 KiB.
void allocateReadArrays(MeshObject& mesh, int32_t vertexCount, int32_t faceCount);

// Every face names vertices below the vertex count.
bool faceIndicesValid(const MeshObject& mesh);

// freeMeshData, then delete; the pointer becomes null.
void releaseSceneMesh(MeshObject*& mesh);

// The +5 of files whose lightmap references count blocks from 0: every
// non-zero reference moves past the five default blocks.
int32_t rebaseLightmapReference(int32_t block);

}  // namespace kro
